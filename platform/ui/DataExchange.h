// Dialog data exchange and validation: CDataExchange carries the direction of one
// UpdateData; the DDX_ functions move one member to or from one control, the DDV_ functions
// check a member after it was read. Text that is no number, or a value outside its range,
// shows the class library's message (the AFX_IDP_PARSE_* texts of the current resource
// module), puts the focus back on the control (its text selected) and makes UpdateData fail.
//
// Numbers are read as the class library reads them: blanks before and after, an optional
// sign, digits, nothing else; floating-point values in the "C" form ("2.5", "1e-3"), written
// with 6 significant digits for float and 15 for double ("%.*g"). A value that does not fit
// its member is refused rather than wrapped.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Wnd.h"

class CDataExchange
{
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    // The control with that id; remembered as the one a failure points at.
    HWND PrepareCtrl(int id);
    // The same for an edit, whose text is selected when the focus comes back to it.
    HWND PrepareEditCtrl(int id);
    // After the message was shown: the focus goes to the last prepared control and the
    // exchange stops (a CUserException that UpdateData catches).
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    UINT m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
};

// ---- Text of edits (and of any control with a window text) ----
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
// int serves LONG too (both are 32-bit), UINT serves DWORD.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, double& value);

// ---- Buttons ----
// The check state: 0, 1 or 2 (indeterminate).
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked radio button of the group that starts at `id` (-1: none).
void DDX_Radio(CDataExchange* dx, int id, int& value);

// ---- Combo and list boxes ----
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// The text: the edit field, or the item; set by selecting the first item that starts with it
// (an edit field takes the text when none does).
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_LBStringExact(CDataExchange* dx, int id, CString& value);

// ---- Scroll bars and sliders ----
void DDX_Scroll(CDataExchange* dx, int id, int& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);

// ---- Window objects ----
// Makes `control` the control's own object (SubclassWindow) the first time.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// ---- Validation (after the DDX_ of the same control) ----
// More characters than allowed fail; when filling the controls, the edit's limit is set.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minValue, BYTE maxValue);
void DDV_MinMaxShort(CDataExchange* dx, short value, short minValue, short maxValue);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxLong(CDataExchange* dx, LONG value, LONG minValue, LONG maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minValue, DWORD maxValue);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);

// The parsers DDX_Text uses, for code that reads numbers the same way: FALSE for text that
// is no number of that kind or does not fit.
BOOL AfxParseSignedText(const char* text, long long minValue, long long maxValue, long long& value);
BOOL AfxParseUnsignedText(const char* text, unsigned long long maxValue, unsigned long long& value);
BOOL AfxParseRealText(const char* text, double& value);
