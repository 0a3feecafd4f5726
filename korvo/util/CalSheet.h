// CCalSheet: the month sheet that the date picker drops from its field. It shows one month
// in six weeks, steps through months and years within the picker's limits, opens the month
// roll from its title and commits the day the user picks. Also the day grid of a month, on
// its own so that it can be checked without a window.
#pragma once

#include "platform/base/Time.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Wnd.h"

class CButton;
class CCalendar;
class CRollWnd;

// One cell of the 6 x 7 day grid.
struct CalendarCell
{
    WORD day = 0;
    DWORD inMonth = 0;
};

constexpr int kCalendarCells = 42;

// February has 29 days in every year divisible by 4, which is exact for 1970 to 2038.
int SheetDaysInMonth(int year, int month);
// The weekday of a date, 1 Sunday to 7 Saturday.
int CalendarWeekday(int year, int month, int day);
// The cells before the 1st: its column, plus a whole week when the 1st falls on Sunday to
// Wednesday, so 3 to 10.
int LeadingCells(int year, int month, BOOL sundayFirst);
// The six weeks around the month: the previous month's last days, the month, the next
// month's first days. The number of leading cells comes back.
int BuildDayGrid(int year, int month, BOOL sundayFirst, CalendarCell cells[kCalendarCells]);
// The month a cell belongs to: the shown month for its own days, the previous one for other
// cells of rows 0-2 and the next one for rows 3-5.
void CellMonth(int shownYear, int shownMonth, int cell, BOOL inMonth, int& year, int& month);

// Names are UTF-8: the first `count` characters of a text, never cut inside one, and the
// number of characters of a text.
CString FirstCharacters(const CString& text, int count);
int CharacterCount(const CString& text);

class CCalSheet : public CWnd
{
    DECLARE_DYNAMIC(CCalSheet)
public:
    explicit CCalSheet(CCalendar* owner);
    ~CCalSheet() override;

    // The shown month and the selected day become the time's local date.
    void SetSelection(CTime time);
    // The cell of the selected day in the shown month, limited to the grid.
    int SelectedCell() const;
    // The transient state a closing resets.
    void ResetState();
    // The sheet's size for the picker's placement: 20 units wide, 12.5 high.
    int UnitWidth() const { return m_nUnitWidth; }
    int UnitHeight() const { return m_nUnitHeight; }

    // Navigation steps 1 to 8 (previous/next year, month, day, week).
    BOOL StepYear(int direction);
    BOOL StepMonth(int direction);
    BOOL StepDay(int direction);
    BOOL StepWeek(int direction);
    // Picks the shown year, month and selected day; notifies the owner's parent when that is
    // another date than the value held.
    void Commit();
    // Today (taken anew) when it lies within the limits: shows it and commits.
    void TodayAction();
    // Moves the highlight mark to a cell (while marks are shown).
    void MoveMark(int cell, CDC* dc = nullptr);
    // The cell under a point, limited to the grid.
    int HitCell(CPoint point) const;
    // The date (at 01:00) that a cell of the shown month's grid stands for.
    CTime CellDate(int cell) const;
    BOOL WithinLimits(CTime date) const;
    // The title, month names and weekday pairs in the process's time locale.
    CString MonthTitle(int year, int month) const;
    void PaintSheet(CDC& dc);
    void CreateRoll();

    CCalendar* m_pOwner;
    CRollWnd* m_pRollWnd = nullptr;
    CButton* m_pTodayButton = nullptr;
    CTime m_timeToday;
    int m_nYear = 1970;
    int m_nMonth = 1;
    int m_nDay = 1;
    int m_nSelColumn = 0;
    int m_nSelRow = 0;
    int m_nUnitWidth = 0;
    int m_nUnitHeight = 0;
    CFont m_fontGrid;
    CFont m_fontText;
    int m_nRepeat = 0;
    BOOL m_bMarkShown = TRUE;
    BOOL m_bRolling = FALSE;
    BOOL m_bTodayFocus = FALSE;
    BOOL m_bFullRepaint = TRUE;
    BOOL m_bTracking = FALSE;
    CRect m_rectGrid;
    CalendarCell m_cells[kCalendarCells];
    // The cell marked last and the one hovered last.
    int m_nMarkedCell = 0;
    int m_nHoverCell = -1;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags);
    void OnSysKeyDown(UINT nChar, UINT repeatCount, UINT flags);
    void OnKillFocus(CWnd* newWnd);
    void OnDrawItem(int controlId, LPDRAWITEMSTRUCT drawItem);
    void OnTodayButton();
    DECLARE_MESSAGE_MAP()

private:
    void CloseUnchanged();
    void AfterMonthStep();
    void AfterDayStep();
    void DrawCellNumber(CDC& dc, int cell, COLORREF colour) const;
    void DrawCellPlain(CDC& dc, int cell);
    void RedrawTodayButton();
    void StopRepeatTimer(int timer);
};
