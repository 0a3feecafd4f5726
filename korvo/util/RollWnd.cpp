// The month roll: its captions, placement over the sheet's title, the highlighted line, the
// scroll timers by the pointer's distance, and the release that shows a month in the sheet.
#include "korvo/util/RollWnd.h"

#include "korvo/util/CalSheet.h"
#include "korvo/util/Calendar.h"
#include "korvo/util/LocaleTime.h"

#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>

// Shows seven month captions around a middle index and lets a held left button pick one. Open
// builds the captions on first use, takes the mouse capture and centres on the sheet's month;
// mouse moves then set the hot line or start a scroll timer, and each tick shifts the middle
// index. Painting and the release both compute a line's month as middle + line - 3, so they agree
// on what the user sees. The release writes the month into the sheet and hands the capture back.
BEGIN_MESSAGE_MAP(CRollWnd, CWnd)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace
{
// The scroll timers: 1-3 towards later months, 4-6 towards earlier ones, slow to fast.
constexpr UINT kScrollPeriods[7] = {0, 250, 85, 40, 250, 85, 40};

// When the time cannot be converted this gives January 1970, whose list index is -1, one before
// the first caption.
int MonthOfTime(CTime time, int& year)
{
    struct tm fields
    {};
    if (!CLocaleTime(time).GetLocalTm(&fields))
    {
        year = 1970;
        return 1;
    }
    year = fields.tm_year + 1900;
    return fields.tm_mon + 1;
}
} // namespace

// February 1970 gives 0 * 12 + 2 - 2 = 0, and January 1971 gives 12 + 1 - 2 = 11.
int RollIndex(int year, int month)
{
    return (year - 1970) * 12 + month - 2;
}

// Index 11 gives 1970 and 11 + 2 = 13, which becomes January 1971.
void RollMonth(int index, int& year, int& month)
{
    year = 1970 + index / 12;
    month = index % 12 + 2;
    if (month == 13)
    {
        month = 1;
        ++year;
    }
}

CRollWnd::CRollWnd(CCalSheet* sheet) : m_pSheet(sheet)
{
    CreateEx(0, AfxRegisterWndClass(0), "Spec", WS_POPUP, CRect(0, 0, 0, 0), sheet, 0);
}

CRollWnd::~CRollWnd()
{
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // OnPaint returns early on a null list, so the pointer is cleared before the window is
    // destroyed.
    delete m_pMonthList;
    m_pMonthList = nullptr;
    DestroyWindow();
}

void CRollWnd::BuildMonthList()
{
    auto* list = new std::vector<CString>;
    list->reserve(kRollMonths);
    int longest = 0;
    for (int i = 0; i < kRollMonths; ++i)
    {
        int year, month;
        RollMonth(i, year, month);
        // Captions are whole strings: a long month name in a multi-byte language is never cut.
        list->push_back(CLocaleTime(CalendarDate(year, month, 1)).Format("%B %Y"));
        longest = std::max(longest, CharacterCount(list->back()));
    }
    delete m_pMonthList;
    m_pMonthList = list;
    m_nLongest = longest;
}

int CRollWnd::MinIndex() const
{
    int year;
    const int month = MonthOfTime(m_pSheet->m_pOwner->m_timeMin, year);
    return RollIndex(year, month);
}

int CRollWnd::MaxIndex() const
{
    int year;
    const int month = MonthOfTime(m_pSheet->m_pOwner->m_timeMax, year);
    return RollIndex(year, month);
}

int CRollWnd::MiddleIndex()
{
    // With a middle of at least 3, the top line's index, middle - 3, is never negative; the
    // highlight and the release rely on this.
    m_nMiddle = std::max(m_nMiddle, 3);
    return m_nMiddle;
}

void CRollWnd::Open()
{
    if (!m_pMonthList)
        BuildMonthList();
    m_pSheet->m_bRolling = TRUE;
    ::ReleaseCapture();
    SetCapture();
    CRect s;
    m_pSheet->GetWindowRect(&s);
    const int w = m_pSheet->UnitWidth();
    const int h = m_pSheet->UnitHeight();
    const int cx = s.left + (s.right - s.left) / 2;
    const int half = m_nLongest / 2 * w;
    // The middle line starts three line heights down, so it lies at the sheet's top + 5 whatever
    // the line height. The width is even: 15 characters of 7 pixels give 7 * 7 = 49 for half and
    // 98 in all.
    MoveWindow(cx - half, s.top - 3 * h + 5, 2 * half, 8 * h - 10, FALSE);
    m_nMiddle = RollIndex(m_pSheet->m_nYear, m_pSheet->m_nMonth);
    m_nHotLine = -1;
    Invalidate(TRUE);
    ShowWindow(SW_SHOWNA);
}

void CRollWnd::StopScrollTimer()
{
    if (m_nScrollTimer != 0)
    {
        KillTimer(static_cast<UINT_PTR>(m_nScrollTimer));
        m_nScrollTimer = 0;
    }
}

// For a height of 118, y = 130 gives 1, 150 gives 2 and 200 gives 3. A y within the list's height,
// or exactly on a band's edge such as 138, gives -1.
int CRollWnd::ScrollTimerFor(int y, int clientHeight)
{
    const int ch = clientHeight;
    if (y > ch && y < ch + 20)
        return 1;
    if (y > ch + 20 && y < ch + 60)
        return 2;
    if (y > ch + 60)
        return 3;
    if (y > -20 && y < 0)
        return 4;
    if (y > -60 && y < -20)
        return 5;
    if (y < -60)
        return 6;
    return -1;
}

void CRollWnd::OnPaint()
{
    CPaintDC dc(this);
    MiddleIndex();
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width();
    const int ch = client.Height();
    const int h = m_pSheet->UnitHeight();
    dc.FillSolidRect(1, 1, cw - 2, ch - 2, ::GetSysColor(COLOR_WINDOW));
    CBrush black;
    black.CreateSolidBrush(RGB(0, 0, 0));
    dc.FrameRect(&client, &black);
    if (!m_pMonthList)
        return;
    CFont* oldFont = dc.SelectObject(&m_pSheet->m_fontText);
    const UINT oldAlign = dc.SetTextAlign(TA_CENTER);
    const int count = static_cast<int>(m_pMonthList->size());
    for (int k = 0; k < 7; ++k)
    {
        const int index = m_nMiddle + k - 3;
        // Lines beyond either end of the list stay blank.
        if (index >= 0 && index < count)
            dc.TextOut(cw / 2, h * k + 2, (*m_pMonthList)[static_cast<std::size_t>(index)]);
    }
    if (m_nHotLine >= 0 && m_nHotLine <= 6)
    {
        const int index = m_nMiddle + m_nHotLine - 3;
        // Months outside the owner's limits are still listed but never highlighted.
        if (index >= MinIndex() && index <= MaxIndex() && index < count)
        {
            dc.FillSolidRect(1, h * m_nHotLine + 1, cw - 1, h + 1, ::GetSysColor(COLOR_HIGHLIGHT));
            dc.SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
            dc.SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
            dc.TextOut(cw / 2, h * m_nHotLine + 1, (*m_pMonthList)[static_cast<std::size_t>(index)]);
        }
    }
    dc.SetTextAlign(oldAlign);
    dc.SelectObject(oldFont);
}

void CRollWnd::OnMouseMove(UINT flags, CPoint point)
{
    (void)flags;
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width();
    const int ch = client.Height();
    const int h = std::max(1, m_pSheet->UnitHeight());
    const int oldHot = m_nHotLine;
    if (point.x > 0 && point.x < cw && point.y > 0 && point.y < ch)
    {
        StopScrollTimer();
        const int line = point.y / h;
        m_nHotLine = line >= 0 && line <= 6 ? line : -1;
        if (m_nHotLine != oldHot)
            Invalidate(FALSE);
        return;
    }
    m_nHotLine = -1;
    if (oldHot != -1)
        Invalidate(FALSE);
    const int timer = ScrollTimerFor(point.y, ch);
    if (timer < 0)
        return;
    // A timer already running for the same band is left alone, since setting it again at every
    // move would restart its period and delay the next tick.
    if (m_nScrollTimer != 0 && m_nScrollTimer != timer)
        StopScrollTimer();
    if (m_nScrollTimer == 0)
    {
        SetTimer(static_cast<UINT_PTR>(timer), kScrollPeriods[timer], nullptr);
        m_nScrollTimer = timer;
    }
}

void CRollWnd::OnTimer(UINT_PTR id)
{
    MiddleIndex();
    if (id >= 1 && id <= 3)
    {
        // Scrolling stops with the latest allowed month one line above the middle, and in the
        // other direction with the earliest two lines above it, unless MiddleIndex raises the
        // middle to 3.
        if (m_nMiddle < MaxIndex() + 1)
            ++m_nMiddle;
    }
    else if (id >= 4 && id <= 6)
    {
        if (m_nMiddle > MinIndex() + 2)
            --m_nMiddle;
    }
    Invalidate(TRUE);
}

void CRollWnd::OnLButtonUp(UINT flags, CPoint point)
{
    (void)flags;
    StopScrollTimer();
    CRect client;
    GetClientRect(&client);
    if (point.x > 0 && point.x < client.Width() && point.y > 0 && point.y < client.Height() &&
        m_nHotLine >= 0)
    {
        const int index = MiddleIndex() + m_nHotLine - 3;
        int year, month;
        RollMonth(index, year, month);
        int minYear, maxYear;
        const int minMonth = MonthOfTime(m_pSheet->m_pOwner->m_timeMin, minYear);
        const int maxMonth = MonthOfTime(m_pSheet->m_pOwner->m_timeMax, maxYear);
        // Year * 12 + month grows by one each month, so December 2023 (24288) and January 2024
        // (24289) compare correctly across the year's end.
        const int picked = year * 12 + month;
        if (picked >= minYear * 12 + minMonth && picked <= maxYear * 12 + maxMonth)
        {
            m_pSheet->m_nYear = year;
            m_pSheet->m_nMonth = month;
            const int cell = m_pSheet->SelectedCell();
            // Cells count row by row in sevens: cell 17 is column 3, row 2.
            m_pSheet->m_nSelColumn = cell % 7;
            m_pSheet->m_nSelRow = cell / 7;
            m_pSheet->Invalidate(TRUE);
        }
    }
    ::ReleaseCapture();
    // This runs for every release, so letting go outside the list or on a month beyond the limits
    // closes the roll and leaves the sheet's month as it was.
    m_pSheet->m_bRolling = FALSE;
    m_pSheet->m_bFullRepaint = TRUE;
    ShowWindow(SW_HIDE);
    m_pSheet->SetCapture();
}
