// The month sheet of the date picker: the day grid, its painting, the highlight mark, the
// navigation steps against the picker's limits, keys, the mouse with the arrows' auto-repeat,
// the today button, and committing a pick.
#include "korvo/util/CalSheet.h"

#include "korvo/util/Calendar.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/RollWnd.h"

#include "platform/ui/Button.h"
#include "platform/ui/DC.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Paint.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CCalSheet, CWnd)

BEGIN_MESSAGE_MAP(CCalSheet, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_KILLFOCUS()
ON_WM_DRAWITEM()
ON_BN_CLICKED(kCalendarTodayButtonId, OnTodayButton)
END_MESSAGE_MAP()

namespace
{
// The timers' ids; StepMonth, OnMouseMove and OnTimer tell the two arrows apart by them. The
// period is in milliseconds, so a held arrow makes about five steps a second.
constexpr UINT_PTR kBackTimer = 1;
constexpr UINT_PTR kForwardTimer = 2;
constexpr UINT kRepeatPeriod = 200;

// Cuts towards zero. Layout positions are products of the font's width or height with a fraction,
// and painting and hit-testing must cut them the same way to agree on a pixel.
int Trunc(double value)
{
    return static_cast<int>(value);
}

// Splits a time into local year, month 1 to 12 and day. A time that cannot be converted gives 1
// January 1970, so the three outputs are set on both paths.
void LocalDate(CTime time, int& year, int& month, int& day)
{
    struct tm fields
    {};
    if (CLocaleTime(time).GetLocalTm(&fields))
    {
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

// Goes back one month across the year's end: January 2000 becomes December 1999. The day is not
// looked at, so callers must deal with one that the new month lacks.
void PreviousMonth(int& year, int& month)
{
    if (--month < 1)
    {
        month = 12;
        --year;
    }
}

void NextMonth(int& year, int& month)
{
    if (++month > 12)
    {
        month = 1;
        ++year;
    }
}

// Forces an index into the grid before it addresses a cell array; a negative value becomes the
// first cell.
int ClampCell(int cell)
{
    return std::clamp(cell, 0, kCalendarCells - 1);
}

// Registers a class without a background brush: Windows does not erase the sheet, so PaintSheet
// has to fill each area itself.
LPCSTR SheetClass()
{
    return AfxRegisterWndClass(0);
}
} // namespace

// Takes the first `count` characters of a UTF-8 text without cutting one in half. Each character
// is a lead byte and the bytes of the form 10xxxxxx that follow it, so two characters, the first
// of them two bytes long, come out as three bytes. A shorter text comes back whole.
CString FirstCharacters(const CString& text, int count)
{
    const char* p = text;
    int bytes = 0;
    const int length = text.GetLength();
    for (int seen = 0; bytes < length && seen < count; ++seen)
    {
        ++bytes;
        while (bytes < length && (static_cast<unsigned char>(p[bytes]) & 0xC0) == 0x80)
            ++bytes;
    }
    return text.Left(bytes);
}

// Counts the bytes that are not UTF-8 continuation bytes, which is one for each character.
int CharacterCount(const CString& text)
{
    int count = 0;
    for (const char* p = text; *p; ++p)
    {
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

int SheetDaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2)
        return year % 4 == 0 ? 29 : 28;
    // The clamp keeps the table index valid for a month outside 1 to 12.
    return days[std::clamp(month, 1, 12) - 1];
}

// Gives 1 for Sunday up to 7 for Saturday in the Gregorian calendar. For 5 December 1999 the sum
// is 1999 + 499 - 19 + 4 + 4 + 5 = 2492, which 7 divides, so the result is 1. January and February
// count with the year before, so that a leap day takes effect only from March on.
int CalendarWeekday(int year, int month, int day)
{
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    const int sunday0 = (year + year / 4 - year / 100 + year / 400 + offsets[(month - 1) % 12] + day) % 7;
    return sunday0 + 1;
}

// The number of cells before the 1st. A month starting on Sunday to Wednesday gets a whole extra
// week in front, so the result is 4 to 10 with Sunday first and 3 to 9 with Monday first. The
// previous month therefore shows at least three days, and 10 + 31 cells still fit in six rows.
int LeadingCells(int year, int month, BOOL sundayFirst)
{
    const int wd = CalendarWeekday(year, month, 1);
    const int extra = wd <= 4 ? 1 : 0;
    // With Monday first a Sunday 1st has column -1: it always brings the extra week, so it
    // lands in the seventh column of the first row.
    const int column = sundayFirst ? wd - 1 : wd - 2;
    return column + 7 * extra;
}

// Fills the grid with the end of the previous month, the shown month and the start of the next,
// and marks the shown month's cells. December 1999 with Sunday first starts on a Wednesday: 3 + 7
// = 10 leading cells, so cell 0 is 30 - 10 + 1 = 21 November, cell 10 is 1 December and cell 41 is
// 1 January.
int BuildDayGrid(int year, int month, BOOL sundayFirst, CalendarCell cells[kCalendarCells])
{
    const int leading = LeadingCells(year, month, sundayFirst);
    int prevYear = year, prevMonth = month;
    PreviousMonth(prevYear, prevMonth);
    const int prevDays = SheetDaysInMonth(prevYear, prevMonth);
    const int days = SheetDaysInMonth(year, month);
    for (int k = 0; k < kCalendarCells; ++k)
    {
        const int offset = k - leading;
        if (offset < 0)
            cells[k] = {static_cast<WORD>(prevDays + offset + 1), 0};
        else if (offset < days)
            cells[k] = {static_cast<WORD>(offset + 1), 1};
        else
            cells[k] = {static_cast<WORD>(offset - days + 1), 0};
    }
    return leading;
}

// Finds the month a cell's day number belongs to. Days of the previous month end by cell 9, in row
// 1, and those of the next start at cell 3 + 28 = 31 at the earliest, in row 4, so the row alone
// tells the two apart.
void CellMonth(int shownYear, int shownMonth, int cell, BOOL inMonth, int& year, int& month)
{
    year = shownYear;
    month = shownMonth;
    if (inMonth)
        return;
    if (cell / 7 <= 2)
        PreviousMonth(year, month);
    else
        NextMonth(year, month);
}

// Builds the sheet in a fixed order: the grid font is measured first, the window is sized in units
// of that font, and the grid and button are placed in the resulting client area. The owner must
// already have its window and its value, since its position, its device context and m_time are
// read here.
CCalSheet::CCalSheet(CCalendar* owner) : m_pOwner(owner)
{
    const LONG units = ::GetDialogBaseUnits();
    // The high word of the dialog base units is the system font's height.
    const int fontHeight = HIWORD(units) - 3;
    m_fontGrid.CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, EASTEUROPE_CHARSET, 0, 2, PROOF_QUALITY,
                          FIXED_PITCH, "Courier");
    {
        // The sheet has no window yet, so the font is measured on the owner's.
        CClientDC dc(owner);
        CFont* old = dc.SelectObject(&m_fontGrid);
        TEXTMETRIC metrics{};
        dc.GetTextMetrics(&metrics);
        dc.SelectObject(old);
        m_nUnitWidth = metrics.tmAveCharWidth;
        m_nUnitHeight = metrics.tmHeight;
    }
    // A tall font gets its width unit from its height in place of the measured average: a height
    // of 20 gives 12.
    if (m_nUnitHeight > 15)
        m_nUnitWidth = Trunc(0.6 * m_nUnitHeight);
    m_fontText.CreateFont(m_nUnitHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, EASTEUROPE_CHARSET, 0, 2, PROOF_QUALITY,
                          VARIABLE_PITCH, "MS Sans Serif");

    const int w = m_nUnitWidth;
    const int h = m_nUnitHeight;
    CRect edit;
    owner->GetWindowRect(&edit);
    // The sheet hangs below the field with the right edges in line. With a unit of 8 by 15 it is
    // 160 wide and 185 high: 187 less the gap of 2.
    const CRect place(edit.right - 20 * w, edit.bottom + 2, edit.right, edit.bottom + Trunc(12.5 * h));
    CreateEx(0, SheetClass(), "Calendar", WS_POPUP, place, owner, 0);
    SetSelection(owner->m_time);

    CRect client;
    GetClientRect(&client);
    const int cw = client.Width();
    const int ch = client.Height();
    // In the same example the grid runs from x 16 to 144 and y 48 to 148, which is 100 high and
    // leaves room for six rows of 15.
    m_rectGrid.SetRect(2 * w, Trunc(3.2 * h), cw - 2 * w, ch - Trunc(2.5 * h));
    m_pTodayButton = new CButton;
    m_pTodayButton->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                           CRect(cw / 2 - 25, ch - Trunc(2.3 * h), cw / 2 + 25, ch - Trunc(0.7 * h)), this,
                           kCalendarTodayButtonId);
    // Used by MoveMark for the red box only; TodayAction asks the clock again.
    m_timeToday = CLocaleTime::GetCurrentTime();
}

CCalSheet::~CCalSheet()
{
    m_fontGrid.DeleteObject();
    m_fontText.DeleteObject();
    // The window goes while the object is still a CCalSheet, so messages sent during the
    // destruction still find this class's members.
    DestroyWindow();
}

// Takes over the date without a limit check and without painting; the mark on the screen moves
// with the next MoveMark.
void CCalSheet::SetSelection(CTime time)
{
    LocalDate(time, m_nYear, m_nMonth, m_nDay);
    const int cell = SelectedCell();
    m_nSelColumn = cell % 7;
    m_nSelRow = cell / 7;
}

// The selected day's cell in the shown month. m_nDay may be larger than the month's length after a
// month step, for example 31 in April; the cell is then one of the next month's.
int CCalSheet::SelectedCell() const
{
    return ClampCell(LeadingCells(m_nYear, m_nMonth, m_pOwner->m_bSundayFirst) + m_nDay - 1);
}

// Brings the sheet back to its idle state: no auto-repeat, no drag, no focus on the today button
// and the mark allowed again. Setting m_bFullRepaint makes the next paint draw the frame and
// weekday names too. The selected date is left alone.
void CCalSheet::ResetState()
{
    StopRepeatTimer(kBackTimer);
    StopRepeatTimer(kForwardTimer);
    m_nRepeat = 0;
    m_bTracking = FALSE;
    m_bTodayFocus = FALSE;
    m_bRolling = FALSE;
    m_bFullRepaint = TRUE;
    m_bMarkShown = TRUE;
    m_nHoverCell = -1;
}

void CCalSheet::StopRepeatTimer(int timer)
{
    // KillTimer needs a window. Stopping a timer that is not running does no harm, so callers need
    // not know which one is active.
    if (m_hWnd)
        KillTimer(static_cast<UINT_PTR>(timer));
}

// Both limits can be picked themselves. The comparison is of full times, not of dates alone, so
// the time of day in a limit counts.
BOOL CCalSheet::WithinLimits(CTime date) const
{
    return date >= m_pOwner->m_timeMin && date <= m_pOwner->m_timeMax;
}

// Builds its own grid instead of reading m_cells, so it holds for the shown month even when
// nothing has been painted since the last step.
CTime CCalSheet::CellDate(int cell) const
{
    cell = ClampCell(cell);
    CalendarCell cells[kCalendarCells];
    BuildDayGrid(m_nYear, m_nMonth, m_pOwner->m_bSundayFirst, cells);
    int year, month;
    CellMonth(m_nYear, m_nMonth, cell, cells[cell].inMonth, year, month);
    return CalendarDate(year, month, cells[cell].day);
}

CString CCalSheet::MonthTitle(int year, int month) const
{
    // The 1st exists in each month, so the title cannot slip into the next one as it could with a
    // selected 31st.
    return CLocaleTime(CalendarDate(year, month, 1)).Format("%B %Y");
}

// ---- Navigation ----

BOOL CCalSheet::StepYear(int direction)
{
    int limitYear, limitMonth, limitDay;
    if (direction < 0)
    {
        LocalDate(m_pOwner->m_timeMin, limitYear, limitMonth, limitDay);
        if (m_nYear == limitYear || CalendarDate(m_nYear - 1, m_nMonth, m_nDay) < m_pOwner->m_timeMin)
            return FALSE;
        --m_nYear;
    }
    else
    {
        LocalDate(m_pOwner->m_timeMax, limitYear, limitMonth, limitDay);
        if (m_nYear == limitYear || CalendarDate(m_nYear + 1, m_nMonth, m_nDay) > m_pOwner->m_timeMax)
            return FALSE;
        ++m_nYear;
    }
    return TRUE;
}

// Moves one month and keeps the day. When that day would pass the limit, the selection lands on
// the limit itself: with a minimum of 15 March, a step back from 10 April gives 15 March. FALSE
// comes only when the limit's month is already shown.
BOOL CCalSheet::StepMonth(int direction)
{
    int limitYear, limitMonth, limitDay;
    if (direction < 0)
    {
        LocalDate(m_pOwner->m_timeMin, limitYear, limitMonth, limitDay);
        if (m_nYear == limitYear && m_nMonth == limitMonth)
        {
            // An arrow may still be held down; without this the timer would go on firing with
            // nothing left to step to.
            StopRepeatTimer(kBackTimer);
            return FALSE;
        }
        int year = m_nYear, month = m_nMonth;
        PreviousMonth(year, month);
        // The test uses m_nDay, so a caller that changes the day as well must set it before the
        // call.
        if (CalendarDate(year, month, m_nDay) >= m_pOwner->m_timeMin)
        {
            m_nYear = year;
            m_nMonth = month;
        }
        else
        {
            m_nYear = limitYear;
            m_nMonth = limitMonth;
            m_nDay = limitDay;
        }
    }
    else
    {
        LocalDate(m_pOwner->m_timeMax, limitYear, limitMonth, limitDay);
        if (m_nYear == limitYear && m_nMonth == limitMonth)
        {
            StopRepeatTimer(kForwardTimer);
            return FALSE;
        }
        int year = m_nYear, month = m_nMonth;
        NextMonth(year, month);
        if (CalendarDate(year, month, m_nDay) <= m_pOwner->m_timeMax)
        {
            m_nYear = year;
            m_nMonth = month;
        }
        else
        {
            m_nYear = limitYear;
            m_nMonth = limitMonth;
            m_nDay = limitDay;
        }
    }
    return TRUE;
}

// Moves the selection one day and goes through StepMonth at a month's edge. FALSE means that the
// limit stopped it and the selection is unchanged.
BOOL CCalSheet::StepDay(int direction)
{
    const CTime selected = CalendarDate(m_nYear, m_nMonth, m_nDay);
    if (direction < 0)
    {
        if (selected <= m_pOwner->m_timeMin)
            return FALSE;
        if (m_nDay == 1)
        {
            int year = m_nYear, month = m_nMonth;
            PreviousMonth(year, month);
            // The day is set before StepMonth, which tests the new month with it: from 1 May the
            // date tested is 30 April, not 1 April.
            m_nDay = SheetDaysInMonth(year, month);
            StepMonth(-1);
        }
        else
        {
            --m_nDay;
        }
    }
    else
    {
        // The next day itself must not pass the maximum: the default maximum is a midnight,
        // so a day before it at 01:00 still has a next day that cannot be picked.
        if (selected >= m_pOwner->m_timeMax ||
            CalendarDate(m_nYear, m_nMonth, m_nDay + 1) > m_pOwner->m_timeMax)
            return FALSE;
        // A selected day past the month's end (kept from a longer month) goes on to the
        // next month too, so that the day never grows beyond the grid.
        if (m_nDay >= SheetDaysInMonth(m_nYear, m_nMonth))
        {
            // Set first for the same reason: from 31 January the date tested is 1 February, not a
            // 31st that February lacks.
            m_nDay = 1;
            StepMonth(1);
        }
        else
        {
            ++m_nDay;
        }
    }
    return TRUE;
}

// Works out the target date in local variables and checks it against the limit before any member
// changes, so a refused step leaves the selection as it was.
BOOL CCalSheet::StepWeek(int direction)
{
    int year = m_nYear, month = m_nMonth;
    int day = m_nDay;
    if (direction < 0)
    {
        if (day < 8)
        {
            PreviousMonth(year, month);
            // From 3 March 2001 this gives 3 + 28 - 7 = 24, the 24th of February.
            day = day + SheetDaysInMonth(year, month) - 7;
        }
        else
        {
            day -= 7;
        }
        if (CalendarDate(year, month, day) < m_pOwner->m_timeMin)
            return FALSE;
        m_nDay = day;
        if (month != m_nMonth)
            StepMonth(-1);
    }
    else
    {
        const int days = SheetDaysInMonth(year, month);
        day += 7;
        if (day > days)
        {
            // From 28 January: 28 + 7 = 35, less 31 is 4 February.
            day -= days;
            NextMonth(year, month);
        }
        if (CalendarDate(year, month, day) > m_pOwner->m_timeMax)
            return FALSE;
        // The day goes in before StepMonth, as in StepDay. The month differs only when the week
        // crossed a month's edge.
        m_nDay = day;
        if (month != m_nMonth)
            StepMonth(1);
    }
    return TRUE;
}

// For steps that change the shown month or year: the title and all the cells change, so the sheet
// is painted again, and PaintSheet sets the mark.
void CCalSheet::AfterMonthStep()
{
    const int cell = SelectedCell();
    m_nSelColumn = cell % 7;
    m_nSelRow = cell / 7;
    Invalidate(FALSE);
}

// For steps inside the shown month: the numbers stay, so only the mark moves and nothing else is
// painted.
void CCalSheet::AfterDayStep()
{
    const int cell = SelectedCell();
    m_nSelColumn = cell % 7;
    m_nSelRow = cell / 7;
    MoveMark(cell);
}

// ---- Commit and today ----

void CCalSheet::Commit()
{
    CTime& value = m_pOwner->m_time;
    struct tm old
    {};
    // The old time of day is read before `value`, which refers to the owner's own m_time, is
    // overwritten.
    CLocaleTime(value).GetLocalTm(&old);
    // The picked day keeps the old value's time of day; the comparison is of the dates the
    // two stand for, so a day carried into the next month counts as that month's.
    const CTime picked(m_nYear, m_nMonth, m_nDay, old.tm_hour, old.tm_min, old.tm_sec, -1);
    // A day outside the limits is never picked (the roll keeps the selected day in a month
    // where that day may lie beyond a limit).
    if (!WithinLimits(CalendarDate(m_nYear, m_nMonth, m_nDay)))
        return;
    int py, pm, pd, vy, vm, vd;
    LocalDate(picked, py, pm, pd);
    LocalDate(value, vy, vm, vd);
    if (py != vy || pm != vm || pd != vd)
    {
        value = picked;
        // The field shows the picked date before its parent hears of it: a parent that reads
        // the field then (its data exchange does) takes the picked date, not the one before.
        if (m_pOwner->m_hWnd)
            m_pOwner->SetWindowText(m_pOwner->TextOfValue());
        // SendMessage returns only after the parent has dealt with the notification, so the sheet
        // is not yet closed while the parent's handler runs.
        if (CWnd* parent = m_pOwner->GetParent())
            parent->SendMessage(WM_COMMAND,
                                MAKEWPARAM(static_cast<WORD>(m_pOwner->GetDlgCtrlID()), CALN_DATECHANGE),
                                reinterpret_cast<LPARAM>(m_pOwner->m_hWnd));
    }
    ::ReleaseCapture();
    m_pOwner->CloseSheet();
}

// Picks today's date by the clock at this moment, not by m_timeToday, which may be from the day
// before. When today is outside the limits nothing happens and the sheet stays open.
void CCalSheet::TodayAction()
{
    int year, month, day;
    LocalDate(CLocaleTime::GetCurrentTime(), year, month, day);
    if (!WithinLimits(CalendarDate(year, month, day)))
        return;
    m_nYear = year;
    m_nMonth = month;
    m_nDay = day;
    Commit();
}

// The way out without a pick: m_time keeps its value and the parent is not told. The capture is
// given back first, so that the mouse is free for other windows.
void CCalSheet::CloseUnchanged()
{
    ::ReleaseCapture();
    m_pOwner->CloseSheet();
}

void CCalSheet::OnTodayButton()
{
    TodayAction();
}

// ---- Painting ----

void CCalSheet::DrawCellNumber(CDC& dc, int cell, COLORREF colour) const
{
    const int w = m_nUnitWidth;
    const int h = m_nUnitHeight;
    const int c = cell % 7;
    const int r = cell / 7;
    CString number;
    number.Format("%d", m_cells[cell].day);
    dc.SetTextColor(colour);
    dc.TextOut(m_rectGrid.left + w + 1 + Trunc(2.6 * w * c), m_rectGrid.top + h * r, number);
}

// Draws a cell without the mark: window text colour in the shown month, grey for its neighbours
// and an embossed number for a day outside the limits. The background must already be cleared.
void CCalSheet::DrawCellPlain(CDC& dc, int cell)
{
    int year, month;
    CellMonth(m_nYear, m_nMonth, cell, m_cells[cell].inMonth, year, month);
    BOOL inMonth = m_cells[cell].inMonth;
    // The grid of January 1970 begins with days of December 1969. They are tested with the year
    // 1970, so no date before 1970 is built, and are drawn grey.
    if (year < 1970)
    {
        year = 1970;
        inMonth = FALSE;
    }
    const CTime date = CalendarDate(year, month, m_cells[cell].day);
    if (!WithinLimits(date))
    {
        const int w = m_nUnitWidth;
        const int h = m_nUnitHeight;
        const int x = m_rectGrid.left + w + 1 + Trunc(2.6 * w * (cell % 7));
        const int y = m_rectGrid.top + h * (cell / 7);
        CString number;
        number.Format("%d", m_cells[cell].day);
        // The number is drawn light first and then in shadow colour one pixel up and left. Without
        // the transparent mode the second text's background would wipe out the first.
        const int oldMode = dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(::GetSysColor(COLOR_3DLIGHT));
        dc.TextOut(x, y, number);
        dc.SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
        dc.TextOut(x - 1, y - 1, number);
        dc.SetBkMode(oldMode);
        return;
    }
    dc.SetBkColor(::GetSysColor(COLOR_WINDOW));
    DrawCellNumber(dc, cell, ::GetSysColor(inMonth ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
}

// Takes the mark off the last marked cell and puts it on `cell`; the selection itself does not
// change. PaintSheet passes its own device context, other callers leave it out and get one for the
// client area. Nothing is drawn while m_bMarkShown is off.
void CCalSheet::MoveMark(int cell, CDC* dcIn)
{
    if (!m_bMarkShown || !m_hWnd)
        return;
    cell = ClampCell(cell);
    BuildDayGrid(m_nYear, m_nMonth, m_pOwner->m_bSundayFirst, m_cells);
    std::unique_ptr<CClientDC> own;
    CDC* dc = dcIn;
    if (!dc)
    {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    const int w = m_nUnitWidth;
    const int h = m_nUnitHeight;
    // The mark is two units wide around the number. With a unit width of 8 it spans -6 to 10 from
    // the grid's left edge in column 0, and the number ends at 9. Trunc(2.6 * w * column) is the
    // same step that DrawCellNumber uses, so both stay together in each column.
    const auto markRect = [&](int k) {
        const int left = m_rectGrid.left - Trunc(0.8 * w) + Trunc(2.6 * w * (k % 7));
        const int top = m_rectGrid.top + h * (k / 7) - 1;
        return CRect(left, top, left + 2 * w, top + h + 1);
    };
    CFont* oldFont = dc->SelectObject(&m_fontGrid);
    const UINT oldAlign = dc->SetTextAlign(TA_RIGHT);
    const int old = ClampCell(m_nMarkedCell);
    // The old cell is restored before the new one is marked; when both are the same cell, the mark
    // is what remains.
    dc->FillSolidRect(markRect(old), ::GetSysColor(COLOR_WINDOW));
    DrawCellPlain(*dc, old);
    dc->FillSolidRect(markRect(cell), ::GetSysColor(COLOR_HIGHLIGHT));
    dc->SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
    DrawCellNumber(*dc, cell, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    m_nMarkedCell = cell;

    int ty, tm, td;
    LocalDate(m_timeToday, ty, tm, td);
    // The red box comes after the two fills, which would otherwise cover it, and only while
    // today's month is shown.
    if (ty == m_nYear && tm == m_nMonth)
    {
        const int today = ClampCell(LeadingCells(m_nYear, m_nMonth, m_pOwner->m_bSundayFirst) + td - 1);
        CRect box = markRect(today);
        box.OffsetRect(-1, 0);
        CBrush red;
        red.CreateSolidBrush(RGB(255, 0, 0));
        dc->FrameRect(&box, &red);
    }
    dc->SetTextAlign(oldAlign);
    dc->SelectObject(oldFont);
}

// Paints the sheet from back to front. The grid, title, arrows and mark are drawn each time, the
// frame and the weekday names only when m_bFullRepaint asks for them. m_cells is rebuilt first,
// because the drawing of the cells reads it.
void CCalSheet::PaintSheet(CDC& dc)
{
    const int w = m_nUnitWidth;
    const int h = m_nUnitHeight;
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width();
    const int ch = client.Height();
    const int H = Trunc(1.8 * h);

    BuildDayGrid(m_nYear, m_nMonth, m_pOwner->m_bSundayFirst, m_cells);
    const BOOL full = m_bFullRepaint;
    if (full)
    {
        dc.FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
        // Weekday pairs, Sunday first; a Monday week puts Sunday's pair last.
        CFont* oldFont = dc.SelectObject(&m_fontText);
        const UINT oldAlign = dc.SetTextAlign(TA_CENTER);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(::GetSysColor(COLOR_WINDOW));
        for (int k = 0; k < 7; ++k)
        {
            int weekday = m_pOwner->m_bSundayFirst ? k : (k + 1) % 7;
            // 5 December 1999 was a Sunday.
            const CString name = CLocaleTime(CalendarDate(1999, 12, 5 + weekday)).Format("%a");
            dc.TextOut(Trunc(2.2 * w) + k * Trunc(2.7 * w), Trunc(1.9 * h), FirstCharacters(name, 2));
        }
        dc.SetTextAlign(oldAlign);
        dc.SelectObject(oldFont);
        // The frame: a button-face band inside a raised edge, a sunken edge within.
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        dc.FillSolidRect(0, 0, cw, 4, face);
        dc.FillSolidRect(0, ch - 4, cw, 4, face);
        dc.FillSolidRect(0, 0, 4, ch, face);
        dc.FillSolidRect(cw - 4, 0, 4, ch, face);
        dc.Draw3dRect(0, 0, cw, ch, RGB(255, 255, 255), RGB(0, 0, 0));
        dc.Draw3dRect(4, 4, cw - 10, ch - 10, RGB(0, 0, 0), RGB(255, 255, 255));
    }
    // Clears the last month's numbers inside the frame; a month step paints without the full fill
    // above.
    dc.FillSolidRect(6, m_rectGrid.top, cw - 12, m_rectGrid.Height(), ::GetSysColor(COLOR_WINDOW));

    CFont* oldFont = dc.SelectObject(&m_fontGrid);
    UINT oldAlign = dc.SetTextAlign(TA_RIGHT);
    for (int k = 0; k < kCalendarCells; ++k)
        DrawCellPlain(dc, k);
    dc.SetTextAlign(oldAlign);

    // Header band with the title between the arrows.
    dc.FillSolidRect(6, 6, cw - 11, H - 6, ::GetSysColor(COLOR_BTNFACE));
    dc.SelectObject(&m_fontText);
    oldAlign = dc.SetTextAlign(TA_CENTER);
    dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    dc.SetBkColor(::GetSysColor(COLOR_BTNFACE));
    dc.TextOut(cw / 2, H / 2 - h / 3, MonthTitle(m_nYear, m_nMonth));
    dc.SetTextAlign(oldAlign);
    dc.SelectObject(oldFont);

    CBrush arrowBrush;
    arrowBrush.CreateSolidBrush(::GetSysColor(COLOR_BTNTEXT));
    CBrush* oldBrush = dc.SelectObject(&arrowBrush);
    // The arrows lie inside the areas that OnLButtonDown tests, x 5 to 17 and y 5 to 24 on the
    // left and the mirror image on the right. Whoever moves one must move the other, and the same
    // test in OnMouseMove.
    const POINT back[3] = {{13, 11}, {13, 17}, {8, 14}};
    const POINT forward[3] = {{cw - 14, 11}, {cw - 14, 17}, {cw - 9, 14}};
    dc.Polygon(back, 3);
    dc.Polygon(forward, 3);
    dc.SelectObject(oldBrush);

    {
        CPen black(PS_SOLID, 1, RGB(0, 0, 0));
        CPen white(PS_SOLID, 1, RGB(255, 255, 255));
        CPen face(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
        CPen* oldPen = dc.SelectObject(&black);
        dc.MoveTo(5, H);
        dc.LineTo(cw - 5, H);
        dc.LineTo(cw - 5, 3);
        dc.MoveTo(cw - 5, H - 1);
        dc.LineTo(5, H - 1);
        dc.SelectObject(&white);
        dc.MoveTo(5, 5);
        dc.LineTo(cw - 5, 5);
        dc.SelectObject(&face);
        // These two lines enclose the six rows: with a height unit of 15 they are at y 45 and 142,
        // and the rows run from 48 to 138.
        dc.MoveTo(w, 3 * h);
        dc.LineTo(cw - w, 3 * h);
        dc.MoveTo(w, Trunc(9.5 * h));
        dc.LineTo(cw - w, Trunc(9.5 * h));
        dc.SelectObject(oldPen);
    }

    const int cell = SelectedCell();
    m_nSelColumn = cell % 7;
    m_nSelRow = cell / 7;
    // The mark comes last, since the fill of the grid has removed it.
    MoveMark(cell, &dc);

    if (full)
    {
        // Cleared only after a full paint, so later month steps skip the frame until ResetState
        // sets it again.
        m_bFullRepaint = FALSE;
        CreateRoll();
    }
}

// Makes the roll window once and keeps it. The month list is tested on its own, so that an
// existing roll without a list gets a new one.
void CCalSheet::CreateRoll()
{
    if (!m_pRollWnd)
        m_pRollWnd = new CRollWnd(this);
    if (!m_pRollWnd->m_pMonthList)
        m_pRollWnd->BuildMonthList();
}

void CCalSheet::OnPaint()
{
    // CPaintDC also marks the area as painted; without it Windows would go on sending paint
    // messages.
    CPaintDC dc(this);
    PaintSheet(dc);
}

// ---- Keys ----

void CCalSheet::RedrawTodayButton()
{
    if (m_pTodayButton && m_pTodayButton->m_hWnd)
        m_pTodayButton->Invalidate(FALSE);
}

// The arrow keys move by a day or a week, the page keys by a month or, with Control, a year. These
// steps only move the selection; Return commits it, and Return or Space acts as the today button
// while m_bTodayFocus is set.
void CCalSheet::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags)
{
    (void)repeatCount;
    const BOOL extended = (flags & KF_EXTENDED) != 0;
    const BOOL control = ::GetKeyState(VK_CONTROL) < 0;
    switch (nChar)
    {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        // The keypad's keys without NumLock come without the extended flag and do nothing.
        if (!extended)
            return;
        m_bTodayFocus = FALSE;
        RedrawTodayButton();
        const int direction = nChar == VK_PRIOR || nChar == VK_LEFT || nChar == VK_UP ? -1 : 1;
        if (nChar == VK_PRIOR || nChar == VK_NEXT)
        {
            if (control ? StepYear(direction) : StepMonth(direction))
                AfterMonthStep();
        }
        else
        {
            const CTime before = CalendarDate(m_nYear, m_nMonth, m_nDay);
            const int shownYear = m_nYear, shownMonth = m_nMonth;
            const BOOL moved =
                nChar == VK_LEFT || nChar == VK_RIGHT ? StepDay(direction) : StepWeek(direction);
            (void)before;
            if (!moved)
                return;
            // A day or week step may have crossed into another month, which needs the whole sheet
            // painted; otherwise moving the mark is enough.
            if (shownYear != m_nYear || shownMonth != m_nMonth)
                AfterMonthStep();
            else
                AfterDayStep();
        }
        return;
    }
    case VK_RETURN:
        if (m_bTodayFocus)
            TodayAction();
        else
            Commit();
        return;
    case VK_ESCAPE:
        CloseUnchanged();
        return;
    case VK_TAB:
        // Tab flips a flag and no window takes the focus, so the keys keep coming to this handler.
        m_bTodayFocus = !m_bTodayFocus;
        RedrawTodayButton();
        return;
    case VK_SPACE:
        if (m_bTodayFocus)
            TodayAction();
        return;
    default:
        return;
    }
}

// Alt or F10 closes the sheet without a pick, after the base class has had the key.
void CCalSheet::OnSysKeyDown(UINT nChar, UINT repeatCount, UINT flags)
{
    CWnd::OnSysKeyDown(nChar, repeatCount, flags);
    CloseUnchanged();
}

// Closes the sheet when the focus leaves it, except for the today button, the owner's drop button
// and, while m_bRolling is set, the roll window. A null `newWnd`, as when another program takes
// the focus, closes it too.
void CCalSheet::OnKillFocus(CWnd* newWnd)
{
    CWnd::OnKillFocus(newWnd);
    // A sheet that is already hidden needs no closing.
    if (!IsWindowVisible())
        return;
    const HWND to = newWnd ? newWnd->m_hWnd : nullptr;
    if (to && m_pTodayButton && to == m_pTodayButton->m_hWnd)
        return;
    if (to && m_pOwner->m_pDropButton && to == m_pOwner->m_pDropButton->m_hWnd)
        return;
    if (to && m_bRolling && m_pRollWnd && to == m_pRollWnd->m_hWnd)
        return;
    CloseUnchanged();
}

// ---- Mouse ----

int CCalSheet::HitCell(CPoint point) const
{
    const int w = m_nUnitWidth;
    const int h = m_nUnitHeight;
    const double gw = m_rectGrid.Width();
    int column = 6 - Trunc((gw + 2.5 * w - 0.99 * point.x) / (2.5 * w));
    int row = (point.y - m_rectGrid.top) / h;
    column = std::clamp(column, 0, 6);
    row = std::clamp(row, 0, 5);
    return row * 7 + column;
}

// Handles the arrows, the title, the grid and clicks outside, in that order. A press in the grid
// only moves the mark; the day is picked in OnLButtonUp.
void CCalSheet::OnLButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    BuildDayGrid(m_nYear, m_nMonth, m_pOwner->m_bSundayFirst, m_cells);
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width();
    const int w = m_nUnitWidth;
    const int h = m_nUnitHeight;
    if (point.x >= 5 && point.x <= 17 && point.y >= 5 && point.y <= 24)
    {
        // m_nRepeat is 1 or 2 while the back or forward arrow repeats, the same number negated
        // while the mouse has left the held arrow, and 0 otherwise.
        m_nRepeat = 1;
        // The timer starts before the first step, so that StepMonth can stop it at once when the
        // limit's month is already shown.
        SetTimer(kBackTimer, kRepeatPeriod, nullptr);
        if (StepMonth(-1))
            AfterMonthStep();
        return;
    }
    if (point.x >= cw - 17 && point.x <= cw - 5 && point.y >= 5 && point.y <= 24)
    {
        m_nRepeat = 2;
        SetTimer(kForwardTimer, kRepeatPeriod, nullptr);
        if (StepMonth(1))
            AfterMonthStep();
        return;
    }
    if (point.x > 20 && point.x < cw - 20 && point.y > 5 && point.y < 24)
    {
        // The roll may not exist before the first full paint, so it is made here if needed.
        CreateRoll();
        if (!m_pRollWnd->IsWindowVisible())
            m_pRollWnd->Open();
        return;
    }
    if (point.x >= m_rectGrid.left - w / 2 && point.x <= m_rectGrid.right + w / 2 &&
        point.y >= m_rectGrid.top - h / 4 && point.y <= m_rectGrid.bottom - h)
    {
        m_bTracking = TRUE;
        const int cell = HitCell(point);
        if (WithinLimits(CellDate(cell)))
            MoveMark(cell);
        return;
    }
    // While the sheet has the capture, clicks outside it arrive here as well, and they close it.
    if (!client.PtInRect(point))
        CloseUnchanged();
}

// Pauses and resumes the arrows' auto-repeat, lets the mark follow a drag in the grid, and hands
// the mouse capture over between the sheet and the today button.
void CCalSheet::OnMouseMove(UINT flags, CPoint point)
{
    (void)flags;
    BuildDayGrid(m_nYear, m_nMonth, m_pOwner->m_bSundayFirst, m_cells);
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width();
    const int ch = client.Height();
    const int w = m_nUnitWidth;
    const int h = m_nUnitHeight;
    const BOOL onBack = point.x >= 5 && point.x <= 17 && point.y >= 5 && point.y <= 24;
    const BOOL onForward = point.x >= cw - 17 && point.x <= cw - 5 && point.y >= 5 && point.y <= 24;
    // Leaving a held arrow stops its timer but keeps the sign of it in m_nRepeat, so coming back
    // with the button still down goes on stepping.
    if (m_nRepeat == 1 && !onBack)
    {
        KillTimer(kBackTimer);
        m_nRepeat = -1;
    }
    else if (m_nRepeat == -1 && onBack)
    {
        SetTimer(kBackTimer, kRepeatPeriod, nullptr);
        m_nRepeat = 1;
    }
    else if (m_nRepeat == 2 && !onForward)
    {
        KillTimer(kForwardTimer);
        m_nRepeat = -2;
    }
    else if (m_nRepeat == -2 && onForward)
    {
        SetTimer(kForwardTimer, kRepeatPeriod, nullptr);
        m_nRepeat = 2;
    }

    if (m_bTracking && point.x >= m_rectGrid.left - w / 2 && point.x <= m_rectGrid.right + w / 2 &&
        point.y >= m_rectGrid.top && point.y <= m_rectGrid.bottom - h)
    {
        const int cell = HitCell(point);
        int year, month;
        CellMonth(m_nYear, m_nMonth, cell, m_cells[cell].inMonth, year, month);
        int day = m_cells[cell].day;
        if (day < 1 || day > 31)
            day = 1;
        // Days of December 1969 are passed over, so no date before 1970 is built from them.
        if (year > 1969)
        {
            const CTime date = CalendarDate(year, month, day);
            // Days outside the limits never get the mark, and staying on the same cell does not
            // draw it again.
            if (WithinLimits(date) && cell != m_nHoverCell)
            {
                m_nHoverCell = cell;
                // A release on a day that cannot be picked has turned the mark off; dragging to
                // one that can brings it back.
                m_bMarkShown = TRUE;
                MoveMark(cell);
            }
        }
    }
    // Outside the sheet the mark returns to the selected day.
    if (!client.PtInRect(point))
        MoveMark(SelectedCell());

    const CRect todayArea(cw / 2 - 25, ch - Trunc(1.8 * h), cw / 2 + 25, ch - Trunc(0.7 * h));
    if (todayArea.PtInRect(point))
    {
        // The button is a child window and gets no mouse messages while the sheet has the capture,
        // so over it the capture is given up. Elsewhere it is taken back, unless the sheet is
        // hidden or the roll is in use.
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    else if (::GetCapture() != m_hWnd && IsWindowVisible() && !m_bRolling)
    {
        SetCapture();
    }
}

void CCalSheet::OnLButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    BuildDayGrid(m_nYear, m_nMonth, m_pOwner->m_bSundayFirst, m_cells);
    // The drag and the auto-repeat end before the position is tested, so they stop wherever the
    // button is released.
    m_bTracking = FALSE;
    if (m_nRepeat != 0)
    {
        StopRepeatTimer(kBackTimer);
        StopRepeatTimer(kForwardTimer);
        m_nRepeat = 0;
    }
    const int w = m_nUnitWidth;
    if (!(point.x >= m_rectGrid.left - w / 2 && point.x <= m_rectGrid.right + w / 2 &&
          point.y >= m_rectGrid.top && point.y <= m_rectGrid.bottom))
        return;
    const int cell = HitCell(point);
    int year, month;
    CellMonth(m_nYear, m_nMonth, cell, m_cells[cell].inMonth, year, month);
    if (year == 1969)
        year = 1970;
    const CTime date = CalendarDate(year, month, m_cells[cell].day);
    if (!WithinLimits(date))
    {
        // The sheet stays open; MoveMark draws nothing until the mark is allowed again.
        m_bMarkShown = FALSE;
        return;
    }
    // The day goes in before StepMonth, which tests the neighbouring month with it. A grey cell in
    // the first three rows is the previous month's, as in CellMonth.
    m_nDay = m_cells[cell].day;
    if (!m_cells[cell].inMonth)
        StepMonth(cell / 7 <= 2 ? -1 : 1);
    Commit();
}

void CCalSheet::OnRButtonDown(UINT flags, CPoint point)
{
    CWnd::OnRButtonDown(flags, point);
    CloseUnchanged();
}

// Repeats the held arrow's step. StepMonth stops the timer itself in the limit's month.
void CCalSheet::OnTimer(UINT_PTR id)
{
    if (id == kBackTimer)
    {
        if (StepMonth(-1))
            AfterMonthStep();
    }
    else if (id == kForwardTimer)
    {
        if (StepMonth(1))
            AfterMonthStep();
    }
}

// ---- The today button ----

void CCalSheet::OnDrawItem(int controlId, LPDRAWITEMSTRUCT drawItem)
{
    if (controlId != static_cast<int>(kCalendarTodayButtonId) || !drawItem)
        return;
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    if (!dc)
        return;
    const CRect rect(drawItem->rcItem);
    const int bw = rect.Width();
    const int bh = rect.Height();
    const BOOL pressed = (drawItem->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
    CString caption;
    // Shown when the owner's caption string cannot be loaded, so the button is never blank.
    if (!caption.LoadString(m_pOwner->m_nTodayCaptionId))
        caption = "???";
    CFont* oldFont = dc->SelectObject(&m_fontText);
    const UINT oldAlign = dc->SetTextAlign(TA_CENTER);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(drawItem->itemState == ODS_DISABLED ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    // A pressed button moves its caption one pixel right and down.
    const int shift = pressed ? 1 : 0;
    dc->TextOut(rect.left + bw / 2 + shift, rect.top + bh / 2 - Trunc(0.6 * m_nUnitHeight) + shift, caption);
    dc->SetBkMode(oldMode);
    dc->SetTextAlign(oldAlign);
    dc->SelectObject(oldFont);
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    if (pressed)
    {
        dc->Draw3dRect(rect.left, rect.top, bw, bh, text, text);
        dc->Draw3dRect(rect.left + 1, rect.top + 1, bw - 2, bh - 2, shadow, shadow);
    }
    else
    {
        dc->Draw3dRect(rect.left, rect.top, bw, bh, ::GetSysColor(COLOR_BTNHIGHLIGHT), text);
        dc->Draw3dRect(rect.left + 1, rect.top + 1, bw - 2, bh - 2, ::GetSysColor(COLOR_BTNFACE), shadow);
    }
    if (m_bTodayFocus)
    {
        CRect focus = rect;
        focus.DeflateRect(2, 2);
        // DrawFocusRect inverts the pixels, so a second call on the same spot would remove the
        // frame; the fill at the start of each paint prevents that.
        dc->DrawFocusRect(&focus);
    }
}
