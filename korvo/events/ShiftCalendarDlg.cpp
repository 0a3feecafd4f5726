// The shift calendar dialog.
#include "korvo/events/ShiftCalendarDlg.h"

#include "korvo/events/ShiftDayFields.h"
#include "korvo/events/ShiftTemplateDlg.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/ShiftDayEditing.h"
#include "korvo/screens/MessageDialog.h"

#include "lang/Resource.h"
#include "lang/ids/Events.h"

#include "platform/base/Clock.h"
#include "platform/base/TimeZone.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <ctime>

// Shows one month of a two-year shift calendar as a painted grid and edits the shift plan of the
// selected day. The constructor fixes the date, loads or builds the calendar and counts today's
// index, all before a window exists. Buttons and mouse clicks that change the date end in Select,
// which recomputes the grid, invalidates the cells and shows the day's plan. A field's text enters
// the calendar in memory when the field loses the focus, and OK encodes the calendar for its file.
// Date and plan are tied by a day index counted from 1 January of firstYear.
static_assert(IDD_SHIFT_CALENDAR == 619);
// Cells are addressed as IDC_SHIFT_DAY_FIRST + cell, so the ids must span exactly kCellCount
// numbers.
static_assert(IDC_SHIFT_DAY_LAST - IDC_SHIFT_DAY_FIRST + 1 == CShiftCalendarDlg::kCellCount);

BEGIN_MESSAGE_MAP(CShiftCalendarDlg, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

namespace
{
constexpr COLORREF kSelected = RGB(0, 255, 0);
constexpr COLORREF kSunday = RGB(255, 0, 0);
constexpr COLORREF kDay = RGB(255, 255, 255);
constexpr COLORREF kGridArea = RGB(192, 192, 192);

// Days from 1 January of `firstYear` to a date (month 0-11).
int DayIndex(int firstYear, int year, int month, int day)
{
    // The month is 0-11 here while DaysOfMonth takes 1-12, so the second loop adds just the full
    // months before the date. For 1 March 2025 counted from 2024: 366 + 31 + 28 + 1 - 1 = 425.
    int index = 0;
    for (int y = firstYear; y < year; ++y)
        index += DaysInYear(y);
    for (int m = 1; m <= month; ++m)
        index += DaysOfMonth(year, m);
    return index + day - 1;
}
} // namespace

// The order matters: ComputeGrid needs the first weekday and the date, Load compares the
// calendar's year with the current one, and today's index is counted from the year that Load
// brought.
CShiftCalendarDlg::CShiftCalendarDlg(CWnd* parent, const char* programFolder)
    : CDialog(IDD_SHIFT_CALENDAR, parent), m_strFolder(programFolder ? programFolder : ""),
      m_pCalendar(std::make_unique<ShiftCalendar>())
{
    m_nIDHelp = kHelpId;
    m_font.CreateFont(-13, 0, 0, 0, 700, FALSE, FALSE, FALSE, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                      "MS Sans Serif");
    m_nFirstDay = ShiftFirstDayOfWeek();
    struct tm local = {};
    if (ConfiguredLocalTime(GetCalendarTime(), local))
    {
        m_nYear = local.tm_year + 1900;
        m_nMonth = local.tm_mon;
        m_nDay = local.tm_mday;
    }
    ComputeGrid();
    Load();
    // A firstYear of 0 would start the count at year 0, so the current year takes its place.
    m_nTodayIndex =
        DayIndex(m_pCalendar->firstYear ? m_pCalendar->firstYear : m_nYear, m_nYear, m_nMonth, m_nDay);
}

CShiftCalendarDlg::~CShiftCalendarDlg() = default;

// Sets m_bLoaded only with a calendar that begins in the current year, read from the file or made
// from the week template; the other exits leave a blank one. The messages go to the parent window
// because this dialog has none of its own yet.
void CShiftCalendarDlg::Load()
{
    UpdateShiftCalendarFile(m_strFolder, FALSE, m_nYear);
    const CString path = GetShiftCalendarPath(m_strFolder);
    ShiftCalendar& calendar = *m_pCalendar;
    if (ReadShiftCalendarFile(path, calendar))
    {
        if (calendar.firstYear == m_nYear)
        {
            m_bLoaded = TRUE;
            return;
        }
        calendar = ShiftCalendar();
        ShowMessageDialogId(m_pParentWnd, IDP_SHIFT_CALENDAR_OLD, MB_OK);
        return;
    }
    calendar = ShiftCalendar();
    if (ShowMessageDialogId(m_pParentWnd, IDP_SHIFT_CALENDAR_MISSING, MB_OKCANCEL | MB_ICONEXCLAMATION) !=
        IDOK)
        return;
    CShiftTemplateDlg templates(m_pParentWnd, m_strFolder);
    ShiftWeek week{};
    // The week is taken from the template file, not from the dialog object, so both the OK and the
    // reading have to succeed.
    if (templates.DoModal() != IDOK || !ReadShiftTemplateFile(GetShiftTemplatePath(m_strFolder), week))
        return;
    // Written only by this dialog's OK.
    calendar = MakeShiftCalendar(m_nYear, week);
    m_bLoaded = TRUE;
}

int CShiftCalendarDlg::GetSelectedIndex() const
{
    return DayIndex(m_pCalendar->firstYear, m_nYear, m_nMonth, m_nDay);
}

// Strictly after today: the current day and those before it are shown but take no input.
BOOL CShiftCalendarDlg::IsEditable() const
{
    return GetSelectedIndex() > m_nTodayIndex;
}

// Needs the year, month, day and first weekday to be set. A 0 in m_cells marks a cell without a
// day.
void CShiftCalendarDlg::ComputeGrid()
{
    std::fill(std::begin(m_cells), std::end(m_cells), 0);
    m_nMonthDays = DaysOfMonth(m_nYear, m_nMonth + 1);
    // The 7 keeps the remainder from going negative. With weekday 0 on the 1st and weeks starting
    // on weekday 1, (0 - 1 + 7) % 7 = 6: day 1 goes to cell 6 and day 10 to cell 15.
    m_nFirstColumn = (WeekdayOfDate(m_nYear, m_nMonth + 1, 1) - m_nFirstDay + 7) % 7;
    for (int day = 1; day <= m_nMonthDays && m_nFirstColumn + day - 1 < kCellCount; ++day)
        m_cells[m_nFirstColumn + day - 1] = day;
    m_nSelectedCell = m_nFirstColumn + m_nDay - 1;
}

BOOL CShiftCalendarDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowDay();
    return TRUE;
}

void CShiftCalendarDlg::ShowDay()
{
    if (!::IsWindow(m_hWnd))
        return;
    const int index = GetSelectedIndex();
    // A day outside the calendar gets a blank plan with its fields closed, so `days` is not read
    // past its end.
    const BOOL inCalendar = index >= 0 && index < ShiftCalendarDayCount(*m_pCalendar);
    ShowShiftDayPlan(*this, inCalendar ? m_pCalendar->days[index] : ShiftDayPlan{},
                     IsEditable() && inCalendar, FALSE);
}

// Painting and hit testing both take their rectangles from the dialog's controls, so they agree
// with each other. A missing control gives an empty rectangle, which contains no point.
CRect CShiftCalendarDlg::CellRect(int id) const
{
    CRect rect(0, 0, 0, 0);
    if (CWnd* cell = GetDlgItem(id))
    {
        cell->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

void CShiftCalendarDlg::InvalidateCell(int id)
{
    if (!::IsWindow(m_hWnd))
        return;
    const CRect rect = CellRect(id);
    InvalidateRect(&rect, FALSE);
}

// The day is cut to the length of the target month: from 31 January one month on gives 28 or 29
// February, and another month on keeps that shorter day in March.
void CShiftCalendarDlg::Select(int year, int month, int day)
{
    // Taken before the date changes, because ComputeGrid overwrites m_nSelectedCell and the
    // comparison needs the old year and month.
    const int oldCell = m_nSelectedCell;
    const int oldMonth = m_nMonth;
    const bool sameMonth = year == m_nYear && month == m_nMonth;
    m_nYear = year;
    m_nMonth = month;
    m_nDay = std::min(day, DaysOfMonth(year, month + 1));
    ComputeGrid();
    if (sameMonth)
    {
        // Within a month only the two cells that swap their colour need painting.
        InvalidateCell(IDC_SHIFT_DAY_FIRST + oldCell);
        InvalidateCell(IDC_SHIFT_DAY_FIRST + m_nSelectedCell);
    }
    else
    {
        // In another month the day numbers move to other cells, so the whole grid is painted
        // again, with both month cells and the year.
        for (int cell = 0; cell < kCellCount; ++cell)
            InvalidateCell(IDC_SHIFT_DAY_FIRST + cell);
        InvalidateCell(IDC_SHIFT_MONTH_FIRST + oldMonth);
        InvalidateCell(IDC_SHIFT_MONTH_FIRST + m_nMonth);
        InvalidateCell(IDC_SHIFT_YEAR);
    }
    ShowDay();
}

void CShiftCalendarDlg::MoveYear(int step)
{
    const int year = m_nYear + step;
    // The calendar covers firstYear and the year after it; a step beyond is ignored and the
    // selection stays.
    if (year < m_pCalendar->firstYear || year > m_pCalendar->firstYear + 1)
        return;
    Select(year, m_nMonth, m_nDay);
}

void CShiftCalendarDlg::MoveMonth(int step)
{
    int year = m_nYear;
    int month = m_nMonth + step;
    // The steps are 1 or -1, so at most one turn of the year is crossed: month 11 + 1 = 12 becomes
    // month 0 of the next year.
    if (month < 0)
    {
        month = 11;
        --year;
    }
    else if (month > 11)
    {
        month = 0;
        ++year;
    }
    if (year < m_pCalendar->firstYear || year > m_pCalendar->firstYear + 1)
        return;
    Select(year, month, m_nDay);
}

void CShiftCalendarDlg::MoveDay(int step)
{
    int year = m_nYear;
    int month = m_nMonth;
    int day = m_nDay + step;
    if (day < 1)
    {
        // The month goes back before its length is asked for, since the day before 1 March is the
        // last one of February.
        if (--month < 0)
        {
            month = 11;
            --year;
        }
        day = DaysOfMonth(year, month + 1);
    }
    else if (day > DaysOfMonth(year, month + 1))
    {
        day = 1;
        if (++month > 11)
        {
            month = 0;
            ++year;
        }
    }
    // Checked after the carry: one day back from 1 January of firstYear gives 31 December of the
    // year before, which is refused here.
    if (year < m_pCalendar->firstYear || year > m_pCalendar->firstYear + 1)
        return;
    Select(year, month, day);
}

void CShiftCalendarDlg::SelectMonth(int month)
{
    if (month >= 0 && month < 12)
        Select(m_nYear, month, m_nDay);
}

// The cells before the 1st and after the month's last day hold 0 and cannot be selected.
void CShiftCalendarDlg::SelectCell(int cell)
{
    if (cell >= 0 && cell < kCellCount && m_cells[cell] != 0)
        Select(m_nYear, m_nMonth, m_cells[cell]);
}

BOOL CShiftCalendarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (IsShiftDayField(id))
    {
        // Only the loss of focus takes the text over, so a half-typed value does not reach the
        // calendar with each keystroke.
        if (code == EN_KILLFOCUS)
        {
            const int index = GetSelectedIndex();
            const int count = ShiftCalendarDayCount(*m_pCalendar);
            if (IsEditable() && index >= 0 && index < count)
            {
                // The day before supplies the lower bound for the input, and an accepted change is
                // followed by a pass over the day and both neighbours. Null stands for a neighbour
                // beyond either end of the calendar.
                ShiftDayPlan* previous = index > 0 ? &m_pCalendar->days[index - 1] : nullptr;
                ShiftDayPlan* following = index + 1 < count ? &m_pCalendar->days[index + 1] : nullptr;
                ShiftDayPlan& day = m_pCalendar->days[index];
                if (ApplyShiftDayField(*this, id, day, ShiftStartLowerBound(previous)))
                    NormalizeShiftNeighbours(previous, day, following);
            }
            // The fields are filled from the calendar again whether or not the input was accepted.
            ShowDay();
        }
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (id)
    {
    case IDC_SHIFT_NEXT_YEAR:
        MoveYear(1);
        return TRUE;
    case IDC_SHIFT_PREVIOUS_YEAR:
        MoveYear(-1);
        return TRUE;
    case IDC_SHIFT_NEXT_MONTH:
        MoveMonth(1);
        return TRUE;
    case IDC_SHIFT_PREVIOUS_MONTH:
        MoveMonth(-1);
        return TRUE;
    case IDC_SHIFT_NEXT_DAY:
        MoveDay(1);
        return TRUE;
    case IDC_SHIFT_PREVIOUS_DAY:
        MoveDay(-1);
        return TRUE;
    case IDC_SHIFT_FILL: {
        ShiftWeek week{};
        const BOOL read = ReadShiftTemplateFile(GetShiftTemplatePath(m_strFolder), week);
        // Changes the calendar in memory only. Null, not the zeroed week, tells the fill that no
        // template could be read.
        FillShiftDaysFromWeek(*m_pCalendar, m_nTodayIndex, read ? &week : nullptr);
        ShowDay();
        return TRUE;
    }
    case IDOK: {
        // The field with the focus has not given its text yet.
        if (CWnd* focus = GetFocus(); focus && IsShiftDayField(focus->GetDlgCtrlID()))
            OnCommand(MAKEWPARAM(focus->GetDlgCtrlID(), EN_KILLFOCUS), 0);
        // Encoded only after the pending field has been applied, or the value typed last would
        // miss the file.
        const auto data = EncodeShiftCalendar(*m_pCalendar);
        WriteShiftFileShown(GetShiftCalendarPath(m_strFolder), data.data(), data.size());
        EndDialog(IDOK);
        return TRUE;
    }
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CShiftCalendarDlg::OnLButtonDown(UINT flags, CPoint point)
{
    for (int cell = 0; cell < kCellCount; ++cell)
        if (CellRect(IDC_SHIFT_DAY_FIRST + cell).PtInRect(point))
        {
            // A click on a cell without a day ends here too; SelectCell ignores it.
            SelectCell(cell);
            return;
        }
    for (int month = 0; month < 12; ++month)
        if (CellRect(IDC_SHIFT_MONTH_FIRST + month).PtInRect(point))
        {
            SelectMonth(month);
            return;
        }
    CDialog::OnLButtonDown(flags, point);
}

void CShiftCalendarDlg::OnPaint()
{
    CPaintDC dc(this);
    CFont* oldFont = m_font.m_hObject ? dc.SelectObject(&m_font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CBrush frame(RGB(0, 0, 0));

    // The grid's area, header included, two pixels wider on every side.
    CRect area = CellRect(IDC_SHIFT_WEEKDAY_FIRST);
    const CRect last = CellRect(IDC_SHIFT_DAY_LAST);
    area.UnionRect(&area, &last);
    area.InflateRect(2, 2);
    // Filled before the cells, because it covers the weekday and day cells drawn afterwards.
    dc.FillSolidRect(&area, kGridArea);

    const auto drawCell = [&](int id, COLORREF fill, const CString& text, UINT format) {
        CRect rect = CellRect(id);
        // A cell in the grid's own colour already has its background from the area fill and gets
        // just its frame and text.
        if (fill != kGridArea)
            dc.FillSolidRect(&rect, fill);
        dc.FrameRect(&rect, &frame);
        if (text.IsEmpty())
            return;
        CRect inner = rect;
        inner.DeflateRect(2, 0);
        dc.DrawText(text, &inner, format | DT_SINGLELINE | DT_VCENTER);
    };

    CString text;
    text.Format("%d", m_nYear);
    drawCell(IDC_SHIFT_YEAR, kDay, text, DT_CENTER);
    for (int month = 0; month < 12; ++month)
        drawCell(IDC_SHIFT_MONTH_FIRST + month, month == m_nMonth ? kSelected : kDay, ShiftMonthName(month),
                 DT_LEFT);
    for (int column = 0; column < 7; ++column)
        drawCell(IDC_SHIFT_WEEKDAY_FIRST + column, kGridArea,
                 ShiftWeekdayAbbreviation((column + m_nFirstDay) % 7), DT_CENTER);
    // The column for which (column + m_nFirstDay) % 7 is 0: a first day of 1 gives 6, and a first
    // day of 0 gives 7 % 7 = 0.
    const int sundayColumn = (7 - m_nFirstDay) % 7;
    for (int cell = 0; cell < kCellCount; ++cell)
    {
        COLORREF fill = kGridArea;
        text.Empty();
        if (m_cells[cell] != 0)
        {
            // The selection is tested first, so a selected Sunday appears in the selection colour.
            fill = cell == m_nSelectedCell ? kSelected : cell % 7 == sundayColumn ? kSunday : kDay;
            text.Format("%d", m_cells[cell]);
        }
        drawCell(IDC_SHIFT_DAY_FIRST + cell, fill, text, DT_CENTER);
    }
    // The font must not stay selected in the device context when the context is released at the
    // end of the method.
    if (oldFont)
        dc.SelectObject(oldFont);
}

void CShiftCalendarDlg::OnEnterIdle(UINT why, CWnd* who)
{
    CDialog::OnEnterIdle(why, who);
    // The run cycle keeps turning while the dialog waits.
    CWnd* main = AfxGetMainWnd();
    // Posted, not sent, so this handler returns to the modal loop at once and user input gets its
    // turn between two cycles.
    if (GetMainFrameState().IsRunning() && main && ::IsWindow(main->m_hWnd))
        main->PostMessage(WM_COMMAND, ID_RUN_CYCLE, 0);
}
