// CMessageDialog: the program's own message box. The type is laid out as a Windows message
// box type: the buttons in the low four bits, the icon in the next four, the rest ignored.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CMessageDialog : public CDialog
{
public:
    CMessageDialog(CWnd* parent, const char* text, UINT type);

    CString m_strText;
    int m_nResult1 = 0;
    int m_nResult2 = 0;
    int m_nResult3 = 0;
    DWORD m_nIcon = 0;
    DWORD m_nButtons = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowIcon();
    void CentreButtons();
    void ShowButtons();
};

// Shows the text of string `stringId` in a CMessageDialog over `parent`; the button pressed.
// The fourth value of the callers is not used.
int ShowMessageDialogId(CWnd* parent, UINT stringId, UINT type, int unused = -1);
// The same with the text given.
int ShowMessageDialog(CWnd* parent, const char* text, UINT type, int unused = -1);
