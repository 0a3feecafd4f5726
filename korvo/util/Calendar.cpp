// The date picker: its value and limits, the text in the user's date order, reading typed
// text, the drop button, opening and closing the month sheet, and the data exchange.
#include "korvo/util/Calendar.h"

#include "korvo/util/CalSheet.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/RollWnd.h"

#include "platform/ui/Button.h"
#include "platform/ui/DC.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/LocaleInfo.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <climits>
#include <cstring>

// Ties an edit field's text, a stored time and a drop-down sheet together, with m_time as the
// value that text is written from. Typed text does not change m_time by itself: it is parsed when
// the sheet opens or when DDX_Calendar saves. The first paint creates the button and the sheet, so
// code that can run earlier checks their pointers. OpenSheet sets the value, hands it to the
// sheet, places the sheet and takes focus and capture; CloseSheet writes the value back as text
// and hides the sheet. Parsing and writing share the separator and the day/month order read in the
// constructor, so the field can read back what it shows.
IMPLEMENT_DYNCREATE(CCalendar, CEdit)

BEGIN_MESSAGE_MAP(CCalendar, CEdit)
ON_WM_DRAWITEM()
ON_WM_ENABLE()
ON_WM_SYSKEYDOWN()
ON_BN_CLICKED(kCalendarDropButtonId, OnDropButton)
END_MESSAGE_MAP()

namespace
{
// Typing is limited to 20 characters; reading looks at 19.
constexpr int kTextLimit = 20;
constexpr int kReadLength = 19;

// A number as the runtime's atoi reads it: blanks, a sign, digits up to the first other
// character, 0 without digits. Kept within int instead of overflowing.
int ReadNumber(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        // Digits stop being added once the value reaches INT_MAX. The largest value still
        // multiplied is INT_MAX - 1, and ten times that plus 9 fits easily in a long long.
        if (value < INT_MAX)
            value = value * 10 + (*p - '0');
    }
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(negative ? -value : value);
}

// Splits text at the first separator: the field before it, and the rest from one character
// after where the separator begins. FALSE (the whole text as the field) without a separator.
BOOL SplitField(const CString& text, const CString& separator, CString& field, CString& rest)
{
    // An empty separator, as LocaleText gives on failure, counts as not found, so the text stays
    // in one piece.
    const int at = separator.IsEmpty() ? -1 : text.Find(separator);
    if (at < 0)
    {
        field = text;
        rest.Empty();
        return FALSE;
    }
    field = text.Left(at);
    rest = text.Mid(at + 1);
    return TRUE;
}

// GetLocaleInfo returns the length including the terminating zero, or 0 on failure, which becomes
// an empty string here.
CString LocaleText(LCTYPE type)
{
    char buffer[80] = {};
    if (::GetLocaleInfo(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer) <= 0)
        return CString();
    return CString(buffer);
}

// Splits a time into its local calendar date. The three outputs are set in either case: if the
// conversion fails they become 1 January 1970, so callers may pass uninitialised variables.
void LocalDate(CTime time, int& year, int& month, int& day)
{
    struct tm fields
    {};
    if (CLocaleTime(time).GetLocalTm(&fields))
    {
        // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 2 is March 2024.
        year = fields.tm_year + 1900;
        month = fields.tm_mon + 1;
        day = fields.tm_mday;
    }
    else
    {
        year = 1970;
        month = 1;
        day = 1;
    }
}
} // namespace

CTime CalendarDate(int year, int month, int day)
{
    // The final -1 leaves it to the time conversion to decide whether daylight saving applies on
    // that day.
    return CTime(year, month, day, 1, 0, 0, -1);
}

CString CalendarDateText(int year, int month, int day, const CString& separator, BOOL monthFirst)
{
    CString text;
    if (monthFirst)
        text.Format("%d%s%d%s%d", month, static_cast<const char*>(separator), day,
                    static_cast<const char*>(separator), year);
    else
        text.Format("%d%s%d%s%d", day, static_cast<const char*>(separator), month,
                    static_cast<const char*>(separator), year);
    return text;
}

int ParseCalendarText(const char* text, const CString& separator, BOOL monthFirst, int& year, int& month,
                      int& day)
{
    CString all(text ? text : "");
    // The cut comes before the leading characters are skipped, so a long prefix uses up part of
    // the 19 characters.
    all = all.Left(kReadLength);
    int start = 0;
    // A leading zero is skipped like any other prefix: "05.03.2024" goes on as "5.03.2024". Zeros
    // in the later fields are left to ReadNumber.
    while (start < all.GetLength() && !(all[start] >= '1' && all[start] <= '9'))
        ++start;
    if (start >= all.GetLength())
        return -2;
    all = all.Mid(start);

    CString first, rest;
    // With separator "." and day first, "5.3.24" splits into "5" and "3.24", then into "3" and
    // "24". The year 24 is below 70 and becomes 2024, while "70" would become 1970.
    SplitField(all, separator, first, rest);
    if (monthFirst && !rest.IsEmpty())
        month = ReadNumber(first);
    else
        day = ReadNumber(first);
    CString second, third;
    // "5.3." has no year either: an empty third part is no year 2000.
    const BOOL hasYear = SplitField(rest, separator, second, third) && !third.IsEmpty();
    if (monthFirst)
        day = ReadNumber(second);
    else
        month = ReadNumber(second);
    if (!hasYear)
        return -2;
    year = ReadNumber(third);
    // The test is on the length of the text, not on the number, so trailing characters count too.
    if (third.GetLength() != 4)
        year += year < 70 ? 2000 : 1900;
    // The day is checked against 31 only, not against the month's length. "31.2.2023" passes, and
    // CalendarDate then carries it to 3 March 2023.
    if (year < 1970 || year > 2038 || month < 1 || month > 12 || day < 1 || day > 31)
        return -2;
    return 0;
}

CCalendar::CCalendar()
{
    const CString shortDate = LocaleText(LOCALE_SSHORTDATE);
    // Only a short date pattern that starts with d puts the day first. Every other pattern, one
    // that starts with the year or an empty one included, makes the field month first.
    m_bMonthFirst = !(shortDate.GetLength() > 0 && (shortDate[0] == 'd' || shortDate[0] == 'D'));
    // The week starts on Monday only when the user's language is Czech.
    m_bSundayFirst = LocaleText(LOCALE_SENGLANGUAGE) != "Czech";
    m_strSeparator = LocaleText(LOCALE_SDATE);
    m_timeMin = CalendarDate(1970, 1, 1);
    m_timeMax = CTime(2037, 12, 31, 0, 0, 0, -1);
    m_time = m_timeMin;
}

CCalendar::~CCalendar()
{
    // The sheet's children first (the roll with its list, the today button), then the sheet
    // and the drop button.
    if (m_pSheet)
    {
        // The roll's list goes before the roll that points to it, and the pointers are cleared
        // while the sheet still exists, so its destructor finds no pointer to a deleted object.
        if (m_pSheet->m_pRollWnd)
        {
            delete m_pSheet->m_pRollWnd->m_pMonthList;
            m_pSheet->m_pRollWnd->m_pMonthList = nullptr;
            delete m_pSheet->m_pRollWnd;
            m_pSheet->m_pRollWnd = nullptr;
        }
        delete m_pSheet->m_pTodayButton;
        m_pSheet->m_pTodayButton = nullptr;
        delete m_pSheet;
    }
    delete m_pDropButton;
}

CString CCalendar::TextOfValue() const
{
    int year, month, day;
    LocalDate(m_time, year, month, day);
    return CalendarDateText(year, month, day, m_strSeparator, m_bMonthFirst);
}

BOOL CCalendar::SetDate(int year, int month, int day)
{
    // The limits are compared with the carried date, not with the numbers passed in. Since the
    // text is written from m_time, SetDate(2023, 2, 31) shows 3 March.
    const CTime date = CalendarDate(year, month, day);
    if (date < m_timeMin || date > m_timeMax)
        return FALSE;
    m_time = date;
    if (m_hWnd)
        SetWindowText(TextOfValue());
    return TRUE;
}

BOOL CCalendar::SetTime(CTime time)
{
    // Stored before the limits are checked. On success SetDate replaces it with 01:00 of the same
    // day, so 15:30 does not survive; on failure the full time remains.
    m_time = time;
    int year, month, day;
    LocalDate(time, year, month, day);
    return SetDate(year, month, day);
}

BOOL CCalendar::SetMinDate(CTime time)
{
    if (time > m_timeMax)
        return FALSE;
    int year, month, day;
    LocalDate(time, year, month, day);
    m_timeMin = CalendarDate(year, month, day);
    return TRUE;
}

BOOL CCalendar::SetMaxDate(CTime time)
{
    if (time < m_timeMin)
        return FALSE;
    int year, month, day;
    LocalDate(time, year, month, day);
    m_timeMax = CalendarDate(year, month, day);
    return TRUE;
}

int CCalendar::ParseText(int& year, int& month, int& day)
{
    CString text;
    // Without a window the text stays empty and the result is -2.
    if (m_hWnd)
        GetWindowText(text);
    const int result = ParseCalendarText(text, m_strSeparator, m_bMonthFirst, year, month, day);
    if (result != 0)
        return result;
    // A year outside 1970 to 2038 has already returned -2 above and never gives 1 or -1. With a
    // maximum in 2037, 1 January 2038 gives 1 but 1 January 2039 gives -2.
    const CTime date = CalendarDate(year, month, day);
    if (date > m_timeMax)
        return 1;
    if (date < m_timeMin)
        return -1;
    return 0;
}

void CCalendar::CreateSheet()
{
    if (!m_pSheet)
        m_pSheet = new CCalSheet(this);
}

void CCalendar::CreateDropButton()
{
    // WM_PAINT calls this each time. The flag lets only the first call with a window through, so
    // there is one button and the text limit is set once.
    if (!m_bFirstPaint || !m_hWnd)
        return;
    m_bFirstPaint = FALSE;
    CRect r;
    GetWindowRect(&r);
    ScreenToClient(&r);
    const LONG units = ::GetDialogBaseUnits();
    const int bx = LOWORD(units);
    m_pDropButton = new CButton;
    // The button sits inside the field's right edge and is 2 * bx - 1 pixels wide: 15 for a base
    // unit of 8.
    m_pDropButton->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                          CRect(r.right - 2 * bx - 1, r.top + 1, r.right - 2, r.bottom - 2), this,
                          kCalendarDropButtonId);
    m_pDropButton->ShowWindow(SW_SHOW);
    LimitText(kTextLimit);
    // Keeps the edit control's own painting from running over the button.
    ModifyStyle(0, WS_CLIPCHILDREN);
    CreateSheet();
}

void CCalendar::RedrawDropButton()
{
    if (m_pDropButton && m_pDropButton->m_hWnd)
    {
        // UpdateWindow makes the button paint at once instead of waiting for its next paint
        // message. Being owner-drawn, it then asks the field for its picture through OnDrawItem.
        m_pDropButton->Invalidate(FALSE);
        m_pDropButton->UpdateWindow();
    }
}

LRESULT CCalendar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
        CreateDropButton();
        RedrawDropButton();
        return CEdit::WindowProc(message, wParam, lParam);
    case WM_NCPAINT:
    case WM_ERASEBKGND: {
        // The frame or background is drawn first and the button redrawn after it, so the button
        // ends up on top.
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        RedrawDropButton();
        return result;
    }
    default:
        return CEdit::WindowProc(message, wParam, lParam);
    }
}

void CCalendar::OnEnable(BOOL enable)
{
    CEdit::OnEnable(enable);
    if (!m_pDropButton || !m_pDropButton->m_hWnd)
        return;
    // The button window itself is not disabled along with the field, so its new look is drawn here
    // directly, with a hand-made draw request sent through the usual WM_DRAWITEM path.
    CClientDC dc(m_pDropButton);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = kCalendarDropButtonId;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = enable ? ODS_DEFAULT : ODS_DISABLED;
    item.hwndItem = m_pDropButton->m_hWnd;
    item.hDC = dc.m_hDC;
    m_pDropButton->GetClientRect(&item.rcItem);
    SendMessage(WM_DRAWITEM, kCalendarDropButtonId, reinterpret_cast<LPARAM>(&item));
}

void CCalendar::OnDrawItem(int controlId, LPDRAWITEMSTRUCT drawItem)
{
    if (controlId != static_cast<int>(kCalendarDropButtonId) || !drawItem)
        return;
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    if (!dc)
        return;
    const CRect rect(drawItem->rcItem);
    const LONG units = ::GetDialogBaseUnits();
    const int bx = LOWORD(units);
    const int by = HIWORD(units);
    const BOOL pressed = (drawItem->itemState & ODS_SELECTED) != 0;
    // The field's own state is asked as well, because an ordinary repaint of the button does not
    // report the field as disabled.
    const BOOL disabled = drawItem->itemState == ODS_DISABLED || !IsWindowEnabled();
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    dc->FillSolidRect(&rect, face);
    const int w = rect.Width();
    const int h = rect.Height();
    if (pressed && !disabled)
    {
        dc->Draw3dRect(rect.left, rect.top, w, h, shadow, shadow);
    }
    else if (disabled)
    {
        dc->Draw3dRect(rect.left, rect.top, w, h, shadow, shadow);
    }
    else
    {
        // Raised: light top and left, text colour bottom and right, shadow inside it.
        dc->Draw3dRect(rect.left, rect.top, w, h, light, text);
        dc->Draw3dRect(rect.left + 1, rect.top + 1, w - 2, h - 2, face, shadow);
    }
    // The arrow is a stack of lines, each one pixel shorter at both ends. With base units 8 by 16
    // and a button 15 wide there are 16 / 3 - 1 = 4 lines, starting 7 pixels down. LineTo leaves
    // out its end point, so they are 7, 5, 3 and 1 pixels long.
    const int lines = by / 3 - 1;
    const int shift = pressed && !disabled ? 1 : 0;
    const auto arrow = [&](COLORREF colour, int dx, int dy) {
        CPen pen(PS_SOLID, 1, colour);
        CPen* old = dc->SelectObject(&pen);
        for (int i = 0; i < lines; ++i)
        {
            const int y = rect.top + by / 2 - 1 + i + dy;
            dc->MoveTo(rect.left + bx / 2 + i + dx, y);
            dc->LineTo(rect.right - bx / 2 - i + dx, y);
        }
        // The old pen goes back before the local one is destroyed, since a pen must not be deleted
        // while it is selected into a DC.
        dc->SelectObject(old);
    };
    if (disabled)
    {
        // Etched: a highlight line along the lower right slope under the grey arrow.
        CPen pen(PS_SOLID, 1, light);
        CPen* old = dc->SelectObject(&pen);
        for (int i = 0; i < lines; ++i)
        {
            const int y = rect.top + by / 2 - 1 + i;
            dc->MoveTo(rect.right - bx / 2 - i, y + 1);
            // LineTo stops before its end point, so each pass sets a single pixel.
            dc->LineTo(rect.right - bx / 2 - i + 1, y + 1);
        }
        dc->SelectObject(old);
        arrow(::GetSysColor(COLOR_GRAYTEXT), 0, 0);
    }
    else
    {
        arrow(text, shift, shift);
    }
}

void CCalendar::OnSysKeyDown(UINT nChar, UINT repeatCount, UINT flags)
{
    (void)repeatCount;
    (void)flags;
    // Alt+Down opens; every other system key in the field does nothing.
    if (nChar == VK_DOWN && (!m_pSheet || !m_pSheet->IsWindowVisible()))
        OpenSheet();
}

void CCalendar::OnDropButton()
{
    if (m_pSheet && m_pSheet->IsWindowVisible())
    {
        ::ReleaseCapture();
        CloseSheet();
        return;
    }
    OpenSheet();
}

void CCalendar::OpenSheet()
{
    CreateSheet();
    int year = 0, month = 0, day = 0;
    // A readable date within the limits wins over the stored value. Otherwise the current time is
    // taken if it lies between the limits, then the limit that the typed date passed. With no
    // readable date and the current time outside the limits, m_time keeps its value.
    const int parsed = ParseText(year, month, day);
    if (parsed == 0)
    {
        m_time = CalendarDate(year, month, day);
    }
    else
    {
        const CTime now = CLocaleTime::GetCurrentTime();
        if (now > m_timeMin && now < m_timeMax)
            m_time = now;
        else if (parsed == -1)
            m_time = m_timeMin;
        else if (parsed == 1)
            m_time = m_timeMax;
    }
    m_pSheet->SetSelection(m_time);

    // Today again at every opening, so that the red box follows midnight.
    m_pSheet->m_timeToday = CLocaleTime::GetCurrentTime();
    int ty, tm, td;
    LocalDate(m_pSheet->m_timeToday, ty, tm, td);
    // Today is brought to 01:00 like the dates set as limits, so a limit that falls on today still
    // leaves the button enabled. The raw clock time would already be past such a maximum.
    const CTime today = CalendarDate(ty, tm, td);
    if (m_pSheet->m_pTodayButton)
        m_pSheet->m_pTodayButton->EnableWindow(today >= m_timeMin && today <= m_timeMax);

    const int w = m_pSheet->UnitWidth();
    const int h = m_pSheet->UnitHeight();
    const int height = static_cast<int>(12.5 * h);
    CRect edit;
    GetWindowRect(&edit);
    CRect place;
    // The sheet goes below the field, or above it when its height would pass the bottom of the
    // usable screen. For h = 16 that height is 200 pixels.
    if (edit.bottom + height > ::GetSystemMetrics(SM_CYFULLSCREEN))
    {
        place.top = edit.top - height;
        place.bottom = edit.top + 2;
    }
    else
    {
        place.top = edit.bottom + 2;
        place.bottom = edit.bottom + height;
    }
    // Right edges line up unless the sheet would leave the screen. With w = 8 the sheet is 160
    // wide: a field ending at 120 would put its left edge at -40, so it is moved to 0 to 160.
    place.left = edit.right - 20 * w;
    place.right = edit.right;
    if (place.left <= 0)
    {
        place.left = 0;
        place.right = 20 * w;
    }
    else if (edit.right >= ::GetSystemMetrics(SM_CXFULLSCREEN))
    {
        place.right = ::GetSystemMetrics(SM_CXFULLSCREEN) - 2;
        place.left = place.right - 20 * w;
    }
    m_pSheet->ResetState();
    m_pSheet->MoveWindow(&place, FALSE);
    m_pSheet->ShowWindow(SW_SHOW);
    m_pSheet->Invalidate(TRUE);
    m_pSheet->SetFocus();
    // With the capture set, clicks outside the sheet reach it too. The capture has to be released
    // before CloseSheet, as OnDropButton does.
    m_pSheet->SetCapture();
    if (CWnd* parent = GetParent())
        parent->FlashWindow(TRUE);
}

void CCalendar::CloseSheet()
{
    // Whatever was typed is replaced by the value's text, even when there is no sheet.
    if (m_hWnd)
        SetWindowText(TextOfValue());
    if (!m_pSheet)
        return;
    m_pSheet->ResetState();
    // The focus is read before hiding, because hiding a window can move it. It returns to the
    // field only if the sheet or one of its children had it, so a focus already moved elsewhere is
    // left alone.
    const HWND focus = ::GetFocus();
    const BOOL hadFocus = focus && (focus == m_pSheet->m_hWnd || ::IsChild(m_pSheet->m_hWnd, focus));
    m_pSheet->ShowWindow(SW_HIDE);
    // The field gets the keyboard back from the hidden sheet.
    if (hadFocus && m_hWnd)
        SetFocus();
    if (CWnd* parent = GetParent())
        parent->FlashWindow(FALSE);
}

void DDX_Calendar(CDataExchange* pDX, int nIDC, CTime& value)
{
    const HWND hwnd = pDX->PrepareEditCtrl(nIDC);
    // If the control is not attached to a CCalendar object, the exchange does nothing and value
    // stays unchanged.
    auto* control = dynamic_cast<CCalendar*>(CWnd::FromHandlePermanent(hwnd));
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate)
    {
        control->SetTime(value);
        return;
    }
    // The field's text is what the user sees: a typed date counts without the sheet.
    int year = 0, month = 0, day = 0;
    if (control->ParseText(year, month, day) != 0)
    {
        ::AfxMessageBox(AFX_IDP_PARSE_DATETIME, MB_OK | MB_ICONEXCLAMATION, AFX_IDP_PARSE_DATETIME);
        pDX->Fail();
    }
    CString text;
    control->GetWindowText(text);
    // The comparison is between texts, not dates. Typing "05.03.2024" over "5.3.2024" therefore
    // sets the same day again at 01:00, while an untouched text keeps the stored time of day.
    if (text != control->TextOfValue())
        control->m_time = CalendarDate(year, month, day);
    value = control->m_time;
}
