// Dialog data exchange and validation.
#include "platform/ui/DataExchange.h"

#include "platform/base/Exception.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Only a space or a tab counts as blank, so a line break in the text makes the number parsers
// refuse it.
bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// Asks for the length, then copies, and the count copied decides: the string is cut to it, so
// neither the terminator nor unused room stays in it. A count of 0 or less gives an empty string.
CString TextOf(HWND hwnd)
{
    const int length = ::GetWindowTextLength(hwnd);
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = ::GetWindowText(hwnd, buffer.data(), length + 1);
    buffer.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return CString(buffer);
}

// Characters, not bytes: a limit is what the user can type.
int CharacterCount(const CString& text)
{
    int count = 0;
    for (char ch : text.Str())
    {
        // The text is taken as UTF-8, where a continuation byte has the form 10xxxxxx and is not
        // counted. An "é" is the bytes C3 A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does
        // not, so two bytes make one character.
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// The message is shown first because Fail throws. As this never returns, callers can use the
// parsed value right after the check without an else.
[[noreturn]] void FailWith(CDataExchange* dx, UINT promptId)
{
    ::AfxMessageBox(promptId, MB_OK | MB_ICONEXCLAMATION, promptId);
    dx->Fail();
}

// The limits arrive as finished text, so the integer and the real checks can share one way of
// building the prompt.
[[noreturn]] void FailRange(CDataExchange* dx, UINT promptId, const CString& minText, const CString& maxText)
{
    CString prompt;
    AfxFormatString2(prompt, promptId, minText, maxText);
    ::AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION, promptId);
    dx->Fail();
}

// The bounds passed in must lie within the range of T, because the cast after the parse checks
// nothing. When the text is refused, FailWith throws before the assignment and the member keeps
// its old value.
template <class T>
void ExchangeSigned(CDataExchange* dx, int id, T& value, long long minValue, long long maxValue,
                    UINT promptId)
{
    const HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
    {
        long long parsed = 0;
        if (!AfxParseSignedText(TextOf(control), minValue, maxValue, parsed))
            FailWith(dx, promptId);
        value = static_cast<T>(parsed);
    }
    else
    {
        CString text;
        text.Format("%lld", static_cast<long long>(value));
        ::SetWindowText(control, text);
    }
}

// No lower bound is passed: AfxParseUnsignedText takes no minus sign, so 0 is the least it can
// give.
template <class T>
void ExchangeUnsigned(CDataExchange* dx, int id, T& value, unsigned long long maxValue, UINT promptId)
{
    const HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
    {
        unsigned long long parsed = 0;
        if (!AfxParseUnsignedText(TextOf(control), maxValue, parsed))
            FailWith(dx, promptId);
        value = static_cast<T>(parsed);
    }
    else
    {
        CString text;
        // The cast matches the argument to %llu whatever the width of T; a BYTE of 65 is written
        // as "65".
        text.Format("%llu", static_cast<unsigned long long>(value));
        ::SetWindowText(control, text);
    }
}

CString RealText(double value, int digits)
{
    CString text;
    // The precision comes from the caller. A float 0.1 widened to double is about 0.100000001, and
    // with 6 digits it is still written as "0.1".
    text.Format("%.*g", digits, value);
    return text;
}
} // namespace

// ---- Parsing ----

BOOL AfxParseSignedText(const char* text, long long minValue, long long maxValue, long long& value)
{
    if (!text)
        return FALSE;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    // Either sign is stepped over, but only '-' sets the flag. What follows must be a digit, so "-
    // 5" and "+-5" are refused.
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    // At least one digit is required; empty text, blanks alone or a lone sign are refused rather
    // than read as 0.
    if (*p < '0' || *p > '9')
        return FALSE;
    unsigned long long magnitude = 0;
    while (*p >= '0' && *p <= '9')
    {
        magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        if (magnitude > (1ULL << 63))
            return FALSE;
        ++p;
    }
    while (IsBlank(*p))
        ++p;
    // Whatever is left after the trailing blanks refuses the whole text: "12a", "1 2" and "3.5"
    // all end here.
    if (*p)
        return FALSE;
    long long result = 0;
    // 2^63 has no positive long long, so it is mapped straight to LLONG_MIN; casting and negating
    // work only for smaller magnitudes.
    if (negative)
        result = magnitude == (1ULL << 63) ? LLONG_MIN : -static_cast<long long>(magnitude);
    else
    {
        if (magnitude > static_cast<unsigned long long>(LLONG_MAX))
            return FALSE;
        result = static_cast<long long>(magnitude);
    }
    if (result < minValue || result > maxValue)
        return FALSE;
    // The output is written only once every check has passed, so on FALSE the caller's variable is
    // untouched.
    value = result;
    return TRUE;
}

// A leading '+' is accepted but no '-', so even "-0" is refused. As in the signed parser, value
// changes only on success.
BOOL AfxParseUnsignedText(const char* text, unsigned long long maxValue, unsigned long long& value)
{
    if (!text)
        return FALSE;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    if (*p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return FALSE;
    unsigned long long result = 0;
    while (*p >= '0' && *p <= '9')
    {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        // Tested before multiplying, so that result * 10 + digit stays within maxValue. With 255
        // and result 25, digit 5 gives 250 / 10 = 25 and passes; digit 6 gives 249 / 10 = 24, so
        // 256 is refused. The subtraction is unsigned, so maxValue must not be less than a digit;
        // DDX_Text passes 255 or UINT_MAX.
        if (result > (maxValue - digit) / 10)
            return FALSE;
        result = result * 10 + digit;
        ++p;
    }
    while (IsBlank(*p))
        ++p;
    if (*p)
        return FALSE;
    value = result;
    return TRUE;
}

// strtod does the conversion; the checks around it narrow the forms it would accept and turn a
// partly read text into a refusal.
BOOL AfxParseRealText(const char* text, double& value)
{
    if (!text)
        return FALSE;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    // Decimal numbers only: no "inf", "nan" or hexadecimal forms.
    for (const char* q = p; *q; ++q)
    {
        const char ch = *q;
        if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'e' || ch == 'E' ||
              IsBlank(ch)))
            return FALSE;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an ERANGE left from
    // earlier would refuse a good number.
    errno = 0;
    const double result = std::strtod(p, &end);
    // end == p means that nothing was converted, as for "" or "e5". A text such as "1e999"
    // overflows and is caught by ERANGE.
    if (end == p || errno == ERANGE || !std::isfinite(result))
        return FALSE;
    while (IsBlank(*end))
        ++end;
    // The character filter lets "1-2" through; strtod reads the 1 and stops, and the "-2" left
    // over refuses it here.
    if (*end)
        return FALSE;
    value = result;
    return TRUE;
}

// ---- CDataExchange ----

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{}

// A missing control means that the exchange code and the dialog do not match, which no user input
// can cure, so it throws CNotSupportedException instead of going through Fail. The id is stored
// only once the control is found.
HWND CDataExchange::PrepareCtrl(int id)
{
    const HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control)
    {
        std::fprintf(stderr, "dialog data exchange: no control %d\n", id);
        throw CNotSupportedException();
    }
    m_idLastControl = static_cast<UINT>(id);
    // Cleared on each call, so that a combo box prepared after an edit is not sent edit messages
    // by Fail or DDV_MaxChars.
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    const HWND control = PrepareCtrl(id);
    // Must come after PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return control;
}

// The focus moves only while saving, and only if some control was prepared; the exception is
// thrown in both directions.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_idLastControl != 0 && m_pDlgWnd)
    {
        const HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, static_cast<int>(m_idLastControl));
        if (control)
        {
            ::SetFocus(control);
            // The range 0 to -1 selects the whole text, so the user's next typing replaces the
            // refused entry.
            if (m_bEditLastControl)
                ::SendMessage(control, EM_SETSEL, 0, -1);
        }
    }
    AfxThrowUserException();
}

// ---- Text ----

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    // The text is taken as it is, without any check. Preparing the control as an edit also lets a
    // DDV_MaxChars that follows find it.
    const HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = TextOf(control);
    else
        ::SetWindowText(control, value);
}

void DDX_Text(CDataExchange* dx, int id, BYTE& value)
{
    ExchangeUnsigned(dx, id, value, 255, AFX_IDP_PARSE_BYTE);
}

void DDX_Text(CDataExchange* dx, int id, short& value)
{
    ExchangeSigned(dx, id, value, SHRT_MIN, SHRT_MAX, AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    ExchangeSigned(dx, id, value, INT_MIN, INT_MAX, AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    ExchangeUnsigned(dx, id, value, UINT_MAX, AFX_IDP_PARSE_UINT);
}

void DDX_Text(CDataExchange* dx, int id, float& value)
{
    const HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
    {
        double parsed = 0;
        // The limit is tested while the number is still a double: "1e39" is a finite double but
        // exceeds FLT_MAX, about 3.4e38, and must not reach the cast to float.
        if (!AfxParseRealText(TextOf(control), parsed) || std::fabs(parsed) > FLT_MAX)
            FailWith(dx, AFX_IDP_PARSE_REAL);
        value = static_cast<float>(parsed);
    }
    else
        ::SetWindowText(control, RealText(value, FLT_DIG));
}

// A double is written with 15 digits: 1.0 / 3 appears as 0.333333333333333, and a later save
// parses that text.
void DDX_Text(CDataExchange* dx, int id, double& value)
{
    const HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
    {
        double parsed = 0;
        if (!AfxParseRealText(TextOf(control), parsed))
            FailWith(dx, AFX_IDP_PARSE_REAL);
        value = parsed;
    }
    else
        ::SetWindowText(control, RealText(value, DBL_DIG));
}

// ---- Buttons ----

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
    else
    {
        // value is a reference, so the correction reaches the caller: a member holding 3 is 0
        // after the controls were filled.
        if (value < 0 || value > 2)
            value = 0;
        ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// Walks the sibling windows from the first button until one with WS_GROUP or the end. Only radio
// buttons advance the index, so with a button, a label and a second button that is checked, the
// result is 1.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    // Stays -1 if no button is checked. When filling, a value of -1 matches no index, so every
    // button of the group is unchecked.
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    // The WS_GROUP test comes after the body because the first button normally has that style
    // itself; testing it first would end the walk at once.
    do
    {
        if (::SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
        {
            if (dx->m_bSaveAndValidate)
            {
                // The walk goes on after a hit, so if several buttons are checked the last one
                // counts.
                if (::SendMessage(control, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
                    value = index;
            }
            else
                ::SendMessage(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            ++index;
        }
        control = ::GetWindow(control, GW_HWNDNEXT);
    } while (control && !(::GetWindowLong(control, GWL_STYLE) & WS_GROUP));
}

// ---- Combo and list boxes ----

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    // No selection is -1 in both directions: CB_GETCURSEL returns CB_ERR, which is -1, and
    // CB_SETCURSEL with -1 clears the selection.
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
    {
        value = TextOf(control);
        return;
    }
    // Starting at -1 searches from the first item. The message finds and selects in one step and
    // ignores case, so "ap" selects "Apple".
    if (::SendMessage(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR)
        ::SetWindowText(control, value);
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
    {
        value = TextOf(control);
        return;
    }
    // Here the whole item must match, though case is still ignored: "ap" does not find "Apple".
    // This message only finds, so the selection needs a second one.
    const LRESULT found = ::SendMessage(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(value.GetString()));
    if (found == CB_ERR)
        ::SetWindowText(control, value);
    else
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    // As with combo boxes, -1 stands for no selection when reading and clears it when filling.
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(control, LB_GETCURSEL, 0, 0));
    else
        ::SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace
{
// Shared by both list string functions; findMessage matters only when filling and decides whether
// a prefix is enough. Reading takes the text of the selected item.
void ExchangeListString(CDataExchange* dx, int id, CString& value, UINT findMessage)
{
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
    {
        const LRESULT index = ::SendMessage(control, LB_GETCURSEL, 0, 0);
        // Emptied first, so a list without a selection gives an empty string and not the member's
        // old text.
        value.Empty();
        if (index != LB_ERR)
        {
            const LRESULT length = ::SendMessage(control, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
            // LB_GETTEXT takes no buffer size, so there must be room for the full text and its
            // terminator. An error result of -1 counts as length 0.
            std::string buffer(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
            ::SendMessage(control, LB_GETTEXT, static_cast<WPARAM>(index),
                          reinterpret_cast<LPARAM>(buffer.data()));
            value = CString(buffer.c_str());
        }
        return;
    }
    // A list box has no edit field to take an unmatched text, so without a match the selection is
    // cleared.
    const LRESULT found = ::SendMessage(control, findMessage, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(value.GetString()));
    ::SendMessage(control, LB_SETCURSEL,
                  found == LB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(found), 0);
}
} // namespace

void DDX_LBString(CDataExchange* dx, int id, CString& value)
{
    ExchangeListString(dx, id, value, LB_FINDSTRING);
}

void DDX_LBStringExact(CDataExchange* dx, int id, CString& value)
{
    ExchangeListString(dx, id, value, LB_FINDSTRINGEXACT);
}

// ---- Scroll bars and sliders ----

void DDX_Scroll(CDataExchange* dx, int id, int& value)
{
    constexpr UINT kGetPos = 0x00E1;
    constexpr UINT kSetPos = 0x00E0;
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, kGetPos, 0, 0));
    else
        ::SendMessage(control, kSetPos, static_cast<WPARAM>(value), TRUE);
}

// The position travels in lParam and the redraw flag in wParam, the reverse of DDX_Scroll.
void DDX_Slider(CDataExchange* dx, int id, int& value)
{
    const HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, TBM_GETPOS, 0, 0));
    else
        ::SendMessage(control, TBM_SETPOS, TRUE, value);
}

// ---- Window objects ----

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // The exchange runs again on each UpdateData, but a window can be attached only once. Later
    // passes return before PrepareCtrl and leave the last prepared control unchanged.
    if (control.m_hWnd)
        return;
    const HWND hwnd = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(hwnd))
    {
        std::fprintf(stderr, "dialog data exchange: control %d has an object already\n", id);
        throw CNotSupportedException();
    }
}

// ---- Validation ----

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    if (dx->m_bSaveAndValidate)
    {
        if (CharacterCount(value) > maxChars)
        {
            CString count;
            count.Format("%d", maxChars);
            CString prompt;
            AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, count);
            ::AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
            dx->Fail();
        }
        return;
    }
    // Filling the controls: the edit takes the limit.
    if (dx->m_idLastControl != 0 && dx->m_bEditLastControl && dx->m_pDlgWnd)
    {
        // The limit goes to whichever control was prepared last, so the call must directly follow
        // the DDX_Text of the same member.
        const HWND control = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, static_cast<int>(dx->m_idLastControl));
        if (control)
            ::SendMessage(control, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    }
}

namespace
{
// Both limits are allowed values. When filling the controls nothing is checked: a member out of
// range is shown as it is and refused only on saving.
void CheckSigned(CDataExchange* dx, long long value, long long minValue, long long maxValue)
{
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue))
        return;
    CString minText;
    CString maxText;
    minText.Format("%lld", minValue);
    maxText.Format("%lld", maxValue);
    FailRange(dx, AFX_IDP_PARSE_INT_RANGE, minText, maxText);
}

void CheckUnsigned(CDataExchange* dx, unsigned long long value, unsigned long long minValue,
                   unsigned long long maxValue)
{
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue))
        return;
    CString minText;
    CString maxText;
    minText.Format("%llu", minValue);
    maxText.Format("%llu", maxValue);
    FailRange(dx, AFX_IDP_PARSE_INT_RANGE, minText, maxText);
}

void CheckReal(CDataExchange* dx, double value, double minValue, double maxValue, int digits)
{
    // Written as a test for being inside the range, so a NaN, for which both comparisons are
    // false, is refused. digits affects only how the limits look in the prompt.
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue))
        return;
    FailRange(dx, AFX_IDP_PARSE_REAL_RANGE, RealText(minValue, digits), RealText(maxValue, digits));
}
} // namespace

void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minValue, BYTE maxValue)
{
    CheckUnsigned(dx, value, minValue, maxValue);
}

void DDV_MinMaxShort(CDataExchange* dx, short value, short minValue, short maxValue)
{
    CheckSigned(dx, value, minValue, maxValue);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue)
{
    CheckSigned(dx, value, minValue, maxValue);
}

void DDV_MinMaxLong(CDataExchange* dx, LONG value, LONG minValue, LONG maxValue)
{
    CheckSigned(dx, value, minValue, maxValue);
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue)
{
    CheckUnsigned(dx, value, minValue, maxValue);
}

void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minValue, DWORD maxValue)
{
    CheckUnsigned(dx, value, minValue, maxValue);
}

void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue)
{
    // Widening float to double is exact, so the comparison gives the same answer as in float.
    CheckReal(dx, value, minValue, maxValue, FLT_DIG);
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue)
{
    CheckReal(dx, value, minValue, maxValue, DBL_DIG);
}
