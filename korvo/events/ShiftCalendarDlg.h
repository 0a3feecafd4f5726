// CShiftCalendarDlg: the shift calendar "shiftcal.dat" of the program folder, for the current
// and the following year. A month grid selects the day; the day's plan is edited on the right,
// only for days after today. The constructor loads the calendar (rolling it forward first, or
// offering to make one from the week templates when there is none); the opener shows the
// dialog only when it is loaded. OK writes the whole calendar; Cancel writes nothing.
#pragma once

#include "korvo/model/ShiftCalendarFile.h"

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GdiObject.h"

#include <memory>

class CShiftCalendarDlg : public CDialog
{
public:
    static constexpr UINT kHelpId = 1157;
    static constexpr int kCellCount = 42;

    CShiftCalendarDlg(CWnd* parent, const char* programFolder);
    ~CShiftCalendarDlg() override;

    // Whether the calendar could be loaded or made; a calendar whose completion mark is 0 is
    // as good as any other.
    BOOL IsLoaded() const { return m_bLoaded; }
    const ShiftCalendar& GetCalendar() const { return *m_pCalendar; }

    // The selected date (month 0-11) and its index among the calendar's days.
    int m_nDay = 1;
    int m_nMonth = 0;
    int m_nYear = 0;
    int GetSelectedIndex() const;
    // Today's index: this day and the ones before it are shown read only.
    int m_nTodayIndex = 0;

    // The displayed month: the day number of every cell (0 for an empty cell), the column of
    // the 1st and the cell of the selected day.
    int m_cells[kCellCount] = {};
    int m_nFirstColumn = 0;
    int m_nMonthDays = 0;
    int m_nSelectedCell = 0;
    // 0 Sunday or 1 Monday: the weekday of the grid's first column.
    int m_nFirstDay = 0;

    // The moves of the navigation buttons and of a click (a cell without a day selects
    // nothing); each repaints what changed and shows the selected day again.
    void MoveYear(int step);
    void MoveMonth(int step);
    void MoveDay(int step);
    void SelectMonth(int month);
    void SelectCell(int cell);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnEnterIdle(UINT why, CWnd* who);
    DECLARE_MESSAGE_MAP()

private:
    void Load();
    void ComputeGrid();
    void ShowDay();
    BOOL IsEditable() const;
    CRect CellRect(int id) const;
    void InvalidateCell(int id);
    // Selects a date and repaints by what changed.
    void Select(int year, int month, int day);

    CString m_strFolder;
    std::unique_ptr<ShiftCalendar> m_pCalendar;
    BOOL m_bLoaded = FALSE;
    CFont m_font;
};
