// The date picker: reading typed dates in three regional orders (in universal time and in a
// daylight-saving zone), the value and its limits, opening and closing the month sheet with
// real windows, the mouse and the keys, the notification, the data exchange, and pictures.
#include "korvo/util/Calendar.h"

#include "korvo/util/CalSheet.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/RollWnd.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/TimeZone.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/res/DialogTemplate.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace calendar_test
{
using korvo::test::DaylightSavingZone;

constexpr UINT kFieldId = 101;

std::string D(CTime time)
{
    struct tm f
    {};
    if (!CLocaleTime(time).GetLocalTm(&f))
        return "none";
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.tm_year + 1900, f.tm_mon + 1,
                  f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
    return text;
}

// The regional settings the picker reads: day first with ".", month first with "/", year
// first with "-".
enum class Order
{
    dayFirst,
    monthFirst,
    yearFirst
};

void SetRegional(Order order)
{
    const char* shortDate = order == Order::dayFirst     ? "d.M.yyyy"
                            : order == Order::monthFirst ? "M/d/yyyy"
                                                         : "yyyy-MM-dd";
    const char* separator = order == Order::dayFirst ? "." : order == Order::monthFirst ? "/" : "-";
    ASSERT_TRUE(WriteProfileString("intl", "sShortDate", shortDate));
    ASSERT_TRUE(WriteProfileString("intl", "sDate", separator));
}

// A dialog with one edit that the picker takes over, recording the picker's notifications.
class CPickerDlg : public CDialog
{
public:
    std::vector<std::pair<UINT, LPARAM>> notifications;
    CTime value;
    CCalendar calendar;

    BOOL Make(int x = 40, int y = 40)
    {
        DialogTemplate t;
        t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
        t.x = static_cast<SHORT>(x);
        t.y = static_cast<SHORT>(y);
        t.cx = 160;
        t.cy = 60;
        t.caption = "Range";
        t.pointSize = 8;
        t.faceName = "MS Sans Serif";
        DialogItemTemplate edit;
        edit.className = "Edit";
        edit.id = kFieldId;
        edit.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
        edit.x = 10;
        edit.y = 10;
        edit.cx = 70;
        edit.cy = 12;
        t.items.push_back(edit);
        DialogItemTemplate ok;
        ok.className = "Button";
        ok.text = ResourceKey::FromName("OK");
        ok.id = IDOK;
        ok.style = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;
        ok.x = 100;
        ok.y = 10;
        ok.cx = 50;
        ok.cy = 14;
        t.items.push_back(ok);
        if (!CreateIndirect(t))
            return FALSE;
        ShowWindow(SW_SHOW);
        return TRUE;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, kFieldId, calendar);
        DDX_Calendar(pDX, kFieldId, value);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == kFieldId && HIWORD(wParam) == CALN_DATECHANGE)
            notifications.emplace_back(HIWORD(wParam), lParam);
        return CDialog::OnCommand(wParam, lParam);
    }
};

void Pump()
{
    AfxPumpWaitingMessages();
}

LPARAM Point(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

void Key(CWnd& window, UINT vk, bool extended = true)
{
    window.SendMessage(WM_KEYDOWN, vk, 1 | (extended ? KF_EXTENDED_BIT : 0));
}

// Calendar seconds of a local time in the configured zone (milliseconds for the clock).
LONGLONG Ms(int year, int month, int day, int hour = 12)
{
    return CTime(year, month, day, hour, 0, 0, -1).GetTime() * 1000;
}

// The picture in a new folder of the test (its path comes back for probes), and a copy where
// KORVO_SCREENSHOT_DIR names a folder.
std::string KeepPicture(HWND hwnd, const std::string& name)
{
    const std::string path = korvo::test::NewTestFolder() + "/" + name;
    EXPECT_TRUE(SaveWindowToPng(hwnd, SystemPath(path)));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(hwnd, SystemPath(std::string(keep) + "/" + name));
    return path;
}

// Every test in universal time and in Central European time with its daylight saving.
class CalendarTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        if (GetParam())
            m_zone = std::make_unique<DaylightSavingZone>();
        SetRegional(Order::dayFirst);
        m_clock.Set(Ms(2005, 3, 10, 12), 1000);
        SetClock(&m_clock);
    }
    void TearDown() override
    {
        if (m_dialog && m_dialog->m_hWnd)
            m_dialog->DestroyWindow();
        m_dialog.reset();
        SetClock(nullptr);
        m_zone.reset();
    }
    CPickerDlg& Dialog()
    {
        if (!m_dialog)
        {
            m_dialog = std::make_unique<CPickerDlg>();
            // The dialog's first exchange takes the field over (DDX_Control).
            EXPECT_TRUE(m_dialog->Make());
            EXPECT_EQ(CWnd::FromHandlePermanent(m_dialog->GetDlgItem(kFieldId)->m_hWnd), &m_dialog->calendar);
            Pump();
        }
        return *m_dialog;
    }
    CCalSheet& OpenSheet(const char* text)
    {
        CCalendar& c = Dialog().calendar;
        c.SetWindowText(text);
        c.SendMessage(WM_SYSKEYDOWN, VK_DOWN, 1u << 29);
        EXPECT_NE(c.m_pSheet, nullptr);
        Pump();
        return *c.m_pSheet;
    }
    std::string Shown(const CCalSheet& s) const
    {
        return std::to_string(s.m_nYear) + "-" + std::to_string(s.m_nMonth) + "-" + std::to_string(s.m_nDay);
    }

    ManualClock m_clock;
    std::unique_ptr<DaylightSavingZone> m_zone;
    std::unique_ptr<CPickerDlg> m_dialog;
};

INSTANTIATE_TEST_SUITE_P(Zones, CalendarTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("DaylightSaving") : std::string("Universal");
                         });

TEST_P(CalendarTest, TypedDatesInTheThreeRegionalOrders)
{
    struct Case
    {
        const char* day;
        const char* month;
        const char* year; // null: the text has two fields only
        int result;
        const char* date; // the date it stands for (normalised)
    };
    const Case cases[] = {
        {"5", "3", "05", 0, "2005-03-05"},     {"5", "3", "1969", -2, nullptr},
        {"5", "3", nullptr, -2, nullptr},      {"0005", "3", "2005", 0, "2005-03-05"},
        {"31", "2", "2005", 0, "2005-03-03"},  {"31", "2", "2004", 0, "2004-03-02"},
        {"29", "2", "2000", 0, "2000-02-29"},  {"29", "2", "2004", 0, "2004-02-29"},
        {"29", "2", "2005", 0, "2005-03-01"},  {"31", "4", "2005", 0, "2005-05-01"},
        {"5", "3", "99", 0, "1999-03-05"},     {"5", "3", "69", -2, nullptr},
        {"5", "3", "123", 0, "2023-03-05"},    {"5", "3", "x", 0, "2000-03-05"},
        {"0", "3", "2005", -2, nullptr},       {"31", "12", "2037", 1, "2037-12-31"},
        {"1", "1", "1970", 0, "1970-01-01"},   {"32", "1", "2005", -2, nullptr},
        {"1", "13", "2005", -2, nullptr},      {" 7", "11", "2038", 1, "2038-11-07"},
        {"5", "3", "", -2, nullptr},           {"27", "3", "2005", 0, "2005-03-27"},
        {"30", "10", "2005", 0, "2005-10-30"}, // the days the clock moves
    };
    for (const Order order : {Order::dayFirst, Order::monthFirst, Order::yearFirst})
    {
        SetRegional(order);
        CCalendar calendar;
        ASSERT_TRUE(calendar.CreateEx(0, "Edit", "", WS_POPUP, CRect(0, 0, 100, 20), nullptr, 0));
        EXPECT_EQ(calendar.m_bMonthFirst, order == Order::dayFirst ? FALSE : TRUE);
        const CString sep = calendar.m_strSeparator;
        for (const Case& c : cases)
        {
            std::string text = order == Order::dayFirst ? std::string(c.day) + sep.GetString() + c.month
                                                        : std::string(c.month) + sep.GetString() + c.day;
            if (c.year)
                text += std::string(sep.GetString()) + c.year;
            SCOPED_TRACE(text);
            calendar.SetWindowText(text.c_str());
            int year = 0, month = 0, day = 0;
            EXPECT_EQ(calendar.ParseText(year, month, day), c.result);
            if (c.date)
            {
                EXPECT_EQ(D(CalendarDate(year, month, day)), std::string(c.date) + " 01:00:00");
            }
        }
        // A year-first text reads month, day, year, so its leading year is no month.
        if (order == Order::yearFirst)
        {
            calendar.SetWindowText("2005-03-05");
            int year = 0, month = 0, day = 0;
            EXPECT_EQ(calendar.ParseText(year, month, day), -2);
        }
        calendar.DestroyWindow();
    }
}

TEST_P(CalendarTest, TheValueItsTextAndTheLimits)
{
    // Dialogs may make the control from its run-time class.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CCalendar)->CreateObject());
    ASSERT_NE(dynamic_cast<CCalendar*>(made.get()), nullptr);
    EXPECT_EQ(D(static_cast<CCalendar*>(made.get())->m_time), "1970-01-01 01:00:00");
    CCalendar& c = Dialog().calendar;
    EXPECT_EQ(D(c.m_timeMin), "1970-01-01 01:00:00");
    EXPECT_EQ(D(c.m_timeMax), "2037-12-31 00:00:00");
    // The last day cannot be set: the maximum is its midnight.
    EXPECT_FALSE(c.SetDate(2037, 12, 31));
    EXPECT_TRUE(c.SetDate(2037, 12, 30));
    EXPECT_TRUE(c.SetDate(1970, 1, 1));
    CString text;
    c.GetWindowText(text);
    EXPECT_EQ(std::string(text), "1.1.1970");
    EXPECT_TRUE(c.SetDate(2005, 3, 5));
    c.GetWindowText(text);
    EXPECT_EQ(std::string(text), "5.3.2005");

    // A time within the limits is reduced to its day at 01:00.
    EXPECT_TRUE(c.SetTime(CTime(2005, 7, 14, 17, 30, 0)));
    EXPECT_EQ(D(c.m_time), "2005-07-14 01:00:00");
    // A time outside stays stored as it is, and the text keeps the date it showed.
    EXPECT_FALSE(c.SetTime(CTime(2040, 1, 2, 3, 4, 5)));
    EXPECT_EQ(D(c.m_time), "2040-01-02 03:04:05");
    c.GetWindowText(text);
    EXPECT_EQ(std::string(text), "14.7.2005");

    // Limits become days at 01:00 and never pass each other.
    EXPECT_TRUE(c.SetMinDate(CTime(2004, 6, 15, 18, 0, 0)));
    EXPECT_EQ(D(c.m_timeMin), "2004-06-15 01:00:00");
    EXPECT_FALSE(c.SetMaxDate(CTime(2004, 6, 14, 12, 0, 0)));
    EXPECT_TRUE(c.SetMaxDate(CTime(2005, 6, 30, 12, 0, 0)));
    EXPECT_EQ(D(c.m_timeMax), "2005-06-30 01:00:00");
    EXPECT_FALSE(c.SetMinDate(CTime(2005, 7, 1, 0, 0, 0)));
    EXPECT_FALSE(c.SetDate(2004, 6, 14));
    EXPECT_TRUE(c.SetDate(2004, 6, 15));
    // The text of the value in the other two orders.
    for (const auto& [order, expected] :
         {std::pair{Order::monthFirst, "6/15/2004"}, std::pair{Order::yearFirst, "6-15-2004"}})
    {
        SetRegional(order);
        CCalendar other;
        other.m_time = c.m_time;
        EXPECT_EQ(std::string(other.TextOfValue()), expected);
    }
}

TEST(CalendarGridTest, LeadingCellsAndTheFirstsCellUnderBothWeekStarts)
{
    struct Case
    {
        int year, month;
        int weekday; // of the 1st, 1 Sunday .. 7 Saturday
        int sundayLeading, mondayLeading;
        int firstCellDay; // the day in cell 0 under a Sunday start
    };
    const Case cases[] = {
        {2005, 5, 1, 7, 6, 24}, {2005, 8, 2, 8, 7, 24}, {2005, 2, 3, 9, 8, 23}, {2005, 6, 4, 10, 9, 22},
        {2005, 9, 5, 4, 3, 28}, {2005, 4, 6, 5, 4, 27}, {2005, 1, 7, 6, 5, 26}, {2000, 2, 3, 9, 8, 23},
        {2004, 2, 1, 7, 6, 25}, {2037, 2, 1, 7, 6, 25}, {1970, 1, 5, 4, 3, 28}, {2037, 12, 3, 9, 8, 22},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        EXPECT_EQ(CalendarWeekday(c.year, c.month, 1), c.weekday);
        CalendarCell cells[kCalendarCells];
        for (const BOOL sundayFirst : {TRUE, FALSE})
        {
            const int leading = BuildDayGrid(c.year, c.month, sundayFirst, cells);
            EXPECT_EQ(leading, sundayFirst ? c.sundayLeading : c.mondayLeading);
            EXPECT_GE(leading, 3);
            EXPECT_LE(leading, 10);
            // The previous month's days end with its last day just before the 1st.
            int py = c.year, pm = c.month - 1;
            if (pm == 0)
            {
                pm = 12;
                --py;
            }
            EXPECT_EQ(cells[leading - 1].day, SheetDaysInMonth(py, pm));
            EXPECT_EQ(cells[leading - 1].inMonth, 0u);
            EXPECT_EQ(cells[leading].day, 1);
            EXPECT_EQ(cells[leading].inMonth, 1u);
            const int days = SheetDaysInMonth(c.year, c.month);
            EXPECT_EQ(cells[leading + days - 1].day, days);
            EXPECT_EQ(cells[leading + days].day, 1);
            EXPECT_EQ(cells[leading + days].inMonth, 0u);
            if (sundayFirst)
            {
                EXPECT_EQ(cells[0].day, c.firstCellDay);
            }
        }
    }
    // A Monday week with a Sunday 1st: the previous month's last six days, then the 1st in
    // the seventh column.
    CalendarCell may[kCalendarCells];
    EXPECT_EQ(BuildDayGrid(2005, 5, FALSE, may), 6);
    EXPECT_EQ(may[0].day, 25);
    EXPECT_EQ(may[5].day, 30);
    EXPECT_EQ(may[6].day, 1);
    // February has 29 days exactly when the C library's calendar says so, 1970 to 2038.
    for (int year = 1970; year <= 2038; ++year)
        for (int month = 1; month <= 12; ++month)
            ASSERT_EQ(SheetDaysInMonth(year, month), DaysInMonth(year, month - 1)) << year << "-" << month;
}

TEST_P(CalendarTest, OpeningTakesTheTextTodayOrTheNearerLimit)
{
    CCalendar& c = Dialog().calendar;
    // A date within the limits.
    CCalSheet* s = &OpenSheet("5.3.2005");
    EXPECT_TRUE(s->IsWindowVisible());
    EXPECT_EQ(::GetCapture(), s->m_hWnd);
    EXPECT_EQ(D(c.m_time), "2005-03-05 01:00:00");
    EXPECT_EQ(Shown(*s), "2005-3-5");
    Key(*s, VK_ESCAPE);
    EXPECT_FALSE(s->IsWindowVisible());
    EXPECT_EQ(::GetCapture(), nullptr);

    // No date: today, with its time of day, when it lies within the limits.
    s = &OpenSheet("tomorrow");
    EXPECT_EQ(D(c.m_time), D(CTime(m_clock.CalendarMilliseconds() / 1000)));
    Key(*s, VK_ESCAPE);
    // Today outside the limits: the nearer limit for a date outside, no change for no date.
    c.SetMinDate(CTime(2006, 1, 1, 0, 0, 0));
    c.SetMaxDate(CTime(2006, 12, 31, 0, 0, 0));
    s = &OpenSheet("5.3.2005");
    EXPECT_EQ(D(c.m_time), "2006-01-01 01:00:00");
    EXPECT_FALSE(s->m_pTodayButton->IsWindowEnabled());
    Key(*s, VK_ESCAPE);
    s = &OpenSheet("5.3.2008");
    EXPECT_EQ(D(c.m_time), "2006-12-31 01:00:00");
    Key(*s, VK_ESCAPE);
    const CTime before = c.m_time;
    s = &OpenSheet("nothing");
    EXPECT_EQ(c.m_time, before);
    // With today outside the limits Tab, Enter and Space on the today button do nothing.
    Key(*s, VK_TAB);
    EXPECT_TRUE(s->m_bTodayFocus);
    Key(*s, VK_RETURN);
    Key(*s, VK_SPACE);
    EXPECT_TRUE(s->IsWindowVisible());
    Key(*s, VK_ESCAPE);
    EXPECT_TRUE(Dialog().notifications.empty());
}

TEST_P(CalendarTest, APickNotifiesOnceAndTheSameDateNever)
{
    CPickerDlg& dlg = Dialog();
    CCalendar& c = dlg.calendar;
    c.SetTime(CTime(2005, 3, 5, 0, 0, 0));
    c.m_time = CTime(2005, 3, 5, 13, 45, 10);
    CCalSheet& s = OpenSheet("5.3.2005");
    // Opening on a valid text takes the date at 01:00.
    EXPECT_EQ(D(c.m_time), "2005-03-05 01:00:00");
    c.m_time = CTime(2005, 3, 5, 13, 45, 10);
    // The same date: closes without a word.
    Key(s, VK_RETURN);
    EXPECT_FALSE(s.IsWindowVisible());
    EXPECT_TRUE(dlg.notifications.empty());

    // Another day by the mouse: press and release on the cell of the 17th.
    OpenSheet("5.3.2005");
    c.m_time = CTime(2005, 3, 5, 13, 45, 10);
    const int cell = LeadingCells(2005, 3, c.m_bSundayFirst) + 16;
    const CRect& g = s.m_rectGrid;
    const int w = s.UnitWidth();
    const int h = s.UnitHeight();
    const int x = g.left + static_cast<int>(2.6 * w * (cell % 7)) + w / 2;
    const int y = g.top + h * (cell / 7) + h / 2;
    EXPECT_EQ(s.HitCell(CPoint(x, y)), cell);
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    s.SendMessage(WM_LBUTTONUP, 0, Point(x, y));
    EXPECT_FALSE(s.IsWindowVisible());
    ASSERT_EQ(dlg.notifications.size(), 1u);
    EXPECT_EQ(dlg.notifications[0].first, CALN_DATECHANGE);
    EXPECT_EQ(dlg.notifications[0].second, reinterpret_cast<LPARAM>(c.m_hWnd));
    // The picked day keeps the old time of day.
    EXPECT_EQ(D(c.m_time), "2005-03-17 13:45:10");
    CString text;
    c.GetWindowText(text);
    EXPECT_EQ(std::string(text), "17.3.2005");

    // A cell of the next month moves there first; the today button picks today.
    OpenSheet("17.3.2005");
    const int next = LeadingCells(2005, 3, c.m_bSundayFirst) + 31 + 1; // 2 April, the last cell
    const int nx = g.left + static_cast<int>(2.6 * w * (next % 7)) + w / 2;
    const int ny = g.top + h * (next / 7) + h / 2;
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(nx, ny));
    s.SendMessage(WM_LBUTTONUP, 0, Point(nx, ny));
    EXPECT_EQ(next, kCalendarCells - 1);
    EXPECT_EQ(D(c.m_time).substr(0, 10), "2005-04-02");
    OpenSheet("2.4.2005");
    s.SendMessage(WM_COMMAND, MAKEWPARAM(kCalendarTodayButtonId, BN_CLICKED),
                  reinterpret_cast<LPARAM>(s.m_pTodayButton->m_hWnd));
    EXPECT_EQ(D(c.m_time).substr(0, 10), "2005-03-10");
    EXPECT_EQ(dlg.notifications.size(), 3u);

    // Across the night the clock moves forward the picked day keeps the wall-clock time.
    OpenSheet("26.3.2005");
    c.m_time = CTime(2005, 3, 26, 13, 45, 0);
    Key(s, VK_RIGHT);
    Key(s, VK_RETURN);
    EXPECT_EQ(D(c.m_time), "2005-03-27 13:45:00");
}

TEST_P(CalendarTest, EveryOtherWayOutClosesWithoutChange)
{
    CPickerDlg& dlg = Dialog();
    CCalendar& c = dlg.calendar;
    const std::vector<std::pair<const char*, std::function<void(CCalSheet&)>>> ways = {
        {"Escape", [](CCalSheet& s) { Key(s, VK_ESCAPE); }},
        {"click outside", [](CCalSheet& s) { s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(-5, -5)); }},
        {"right button", [](CCalSheet& s) { s.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, Point(40, 60)); }},
        {"system key", [](CCalSheet& s) { s.SendMessage(WM_SYSKEYDOWN, 'X', 1u << 29); }},
        {"drop button",
         [&c](CCalSheet&) {
             c.SendMessage(WM_COMMAND, MAKEWPARAM(kCalendarDropButtonId, BN_CLICKED),
                           reinterpret_cast<LPARAM>(c.m_pDropButton->m_hWnd));
         }},
    };
    for (const auto& [name, close] : ways)
    {
        SCOPED_TRACE(name);
        CCalSheet& s = OpenSheet("5.3.2005");
        Key(s, VK_RIGHT); // the mark moves, nothing is picked yet
        EXPECT_EQ(s.m_nDay, 6);
        close(s);
        EXPECT_FALSE(s.IsWindowVisible());
        EXPECT_NE(::GetCapture(), s.m_hWnd);
        EXPECT_EQ(D(c.m_time), "2005-03-05 01:00:00");
        CString text;
        c.GetWindowText(text);
        EXPECT_EQ(std::string(text), "5.3.2005");
    }
    EXPECT_TRUE(dlg.notifications.empty());
    // Other system keys in the field do nothing; the drop button opens as Alt+Down does.
    c.SendMessage(WM_SYSKEYDOWN, VK_UP, 1u << 29);
    EXPECT_FALSE(c.m_pSheet->IsWindowVisible());
    c.SendMessage(WM_COMMAND, MAKEWPARAM(kCalendarDropButtonId, BN_CLICKED),
                  reinterpret_cast<LPARAM>(c.m_pDropButton->m_hWnd));
    EXPECT_TRUE(c.m_pSheet->IsWindowVisible());
    Key(*c.m_pSheet, VK_ESCAPE);
}

TEST_P(CalendarTest, DayAndWeekStepsAcrossMonthAndYearEnds)
{
    struct Case
    {
        const char* from;
        UINT key;
        const char* to;
    };
    const Case cases[] = {
        {"31.12.2004", VK_RIGHT, "2005-1-1"}, {"1.1.2005", VK_LEFT, "2004-12-31"},
        {"28.12.2004", VK_DOWN, "2005-1-4"},  {"3.1.2005", VK_UP, "2004-12-27"},
        {"28.2.2004", VK_RIGHT, "2004-2-29"}, {"1.3.2004", VK_LEFT, "2004-2-29"},
        {"22.2.2005", VK_DOWN, "2005-3-1"},   {"15.3.2005", VK_UP, "2005-3-8"},
        {"31.3.2005", VK_NEXT, "2005-4-31"},  {"31.1.2005", VK_PRIOR, "2004-12-31"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " key " + std::to_string(c.key));
        CCalSheet& s = OpenSheet(c.from);
        Key(s, c.key);
        EXPECT_EQ(Shown(s), c.to);
        // The keypad's arrows and pages without NumLock come without the extended flag.
        Key(s, c.key, false);
        EXPECT_EQ(Shown(s), c.to);
        Key(s, VK_ESCAPE);
    }
}

TEST_P(CalendarTest, PageUpFromTheThirtyFirstOfMarchAndItsCommit)
{
    for (const auto& [year, expected] : {std::pair{2004, "2004-03-02"}, std::pair{2005, "2005-03-03"}})
    {
        SCOPED_TRACE(year);
        CCalendar& c = Dialog().calendar;
        CCalSheet& s = OpenSheet(("31.3." + std::to_string(year)).c_str());
        Key(s, VK_PRIOR);
        EXPECT_EQ(Shown(s), std::to_string(year) + "-2-31");
        // The mark sits where 31 February would fall, on the cell that shows the March day.
        const int cell = s.SelectedCell();
        EXPECT_EQ(cell, LeadingCells(year, 2, c.m_bSundayFirst) + 30);
        EXPECT_EQ(D(s.CellDate(cell)).substr(0, 10), expected);
        Key(s, VK_RETURN);
        EXPECT_EQ(D(c.m_time).substr(0, 10), expected);
    }
}

TEST_P(CalendarTest, StepsAreRefusedOrEndAtTheLimits)
{
    CCalendar& c = Dialog().calendar;
    ASSERT_TRUE(c.SetMinDate(CTime(2004, 6, 15, 1, 0, 0)));
    CCalSheet& s = OpenSheet("10.3.2005");
    // Year steps are refused, not clamped.
    Key(s, VK_PRIOR); // Ctrl is not held: a month
    EXPECT_EQ(Shown(s), "2005-2-10");
    s.SendMessage(WM_KEYDOWN, VK_CONTROL, 1);
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    Key(s, VK_PRIOR);
    EXPECT_EQ(Shown(s), "2005-2-10");
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    for (const char* expected : {"2005-1-10", "2004-12-10", "2004-11-10", "2004-10-10", "2004-9-10",
                                 "2004-8-10", "2004-7-10", "2004-6-15", "2004-6-15"})
    {
        Key(s, VK_PRIOR);
        EXPECT_EQ(Shown(s), expected);
    }
    // At the minimum: no earlier day, no earlier week.
    Key(s, VK_LEFT);
    EXPECT_EQ(Shown(s), "2004-6-15");
    Key(s, VK_UP);
    EXPECT_EQ(Shown(s), "2004-6-15");
    Key(s, VK_ESCAPE);

    // The default upper limit: December 2037 ends the steps; its last day cannot be reached.
    CCalendar& other = c;
    other.SetMinDate(CTime(1970, 1, 1, 1, 0, 0));
    CCalSheet& t = OpenSheet("30.12.2037");
    Key(t, VK_RIGHT);
    EXPECT_EQ(Shown(t), "2037-12-30");
    Key(t, VK_NEXT);
    EXPECT_EQ(Shown(t), "2037-12-30");
    Key(t, VK_ESCAPE);
    CCalSheet& u = OpenSheet("20.11.2037");
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    Key(u, VK_NEXT);
    EXPECT_EQ(Shown(u), "2037-11-20");
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    Key(u, VK_ESCAPE);
    // The first day can be picked.
    CCalSheet& v = OpenSheet("1.1.1970");
    Key(v, VK_RETURN);
    EXPECT_EQ(D(c.m_time), "1970-01-01 01:00:00");
}

TEST_P(CalendarTest, TheArrowRepeatsEveryTwoHundredMillisecondsWhileThePointerStaysOnIt)
{
    CCalSheet& s = OpenSheet("15.6.2005");
    const auto advance = [this](int ms) {
        m_clock.Advance(static_cast<ULONGLONG>(ms));
        Pump();
    };
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 12));
    EXPECT_EQ(Shown(s), "2005-5-15");
    EXPECT_EQ(s.m_nRepeat, 1);
    advance(199);
    EXPECT_EQ(Shown(s), "2005-5-15");
    advance(1);
    EXPECT_EQ(Shown(s), "2005-4-15");
    advance(200);
    EXPECT_EQ(Shown(s), "2005-3-15");
    // Off the arrow: paused.
    s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(60, 12));
    EXPECT_EQ(s.m_nRepeat, -1);
    advance(1000);
    EXPECT_EQ(Shown(s), "2005-3-15");
    // Back on it: resumed.
    s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(12, 14));
    EXPECT_EQ(s.m_nRepeat, 1);
    advance(200);
    EXPECT_EQ(Shown(s), "2005-2-15");
    // Released anywhere: ended for good.
    s.SendMessage(WM_LBUTTONUP, 0, Point(60, 12));
    EXPECT_EQ(s.m_nRepeat, 0);
    advance(1000);
    s.SendMessage(WM_MOUSEMOVE, 0, Point(12, 14));
    advance(1000);
    EXPECT_EQ(Shown(s), "2005-2-15");
    // The forward arrow stops at the maximum's month.
    CRect client;
    s.GetClientRect(&client);
    Dialog().calendar.SetMaxDate(CTime(2005, 4, 20, 0, 0, 0));
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(client.Width() - 10, 12));
    advance(1000);
    EXPECT_EQ(Shown(s), "2005-4-15");
    s.SendMessage(WM_LBUTTONUP, 0, Point(client.Width() - 10, 12));
    Key(s, VK_ESCAPE);
}

TEST_P(CalendarTest, TheRedBoxFollowsTodayAcrossMidnight)
{
    CCalSheet* s = &OpenSheet("5.3.2005");
    EXPECT_EQ(D(s->m_timeToday).substr(0, 10), "2005-03-10");
    Key(*s, VK_ESCAPE);
    m_clock.Set(Ms(2005, 3, 11, 0) + 60000, 5000);
    s = &OpenSheet("5.3.2005");
    EXPECT_EQ(D(s->m_timeToday).substr(0, 10), "2005-03-11");
    Key(*s, VK_ESCAPE);
}

TEST_P(CalendarTest, TheSheetOpensAboveTheFieldNearTheScreensBottom)
{
    CPickerDlg& dlg = Dialog();
    CCalendar& c = dlg.calendar;
    CCalSheet& s = OpenSheet("5.3.2005");
    CRect field, sheet;
    c.GetWindowRect(&field);
    s.GetWindowRect(&sheet);
    EXPECT_EQ(sheet.top, field.bottom + 2);
    EXPECT_EQ(sheet.right, field.right);
    EXPECT_EQ(sheet.Width(), 20 * s.UnitWidth());
    Key(s, VK_ESCAPE);
    const int bottom = ::GetSystemMetrics(SM_CYFULLSCREEN);
    CRect frame;
    dlg.GetWindowRect(&frame);
    dlg.MoveWindow(frame.left, bottom - 40, frame.Width(), frame.Height());
    OpenSheet("5.3.2005");
    c.GetWindowRect(&field);
    s.GetWindowRect(&sheet);
    EXPECT_EQ(sheet.bottom, field.top + 2);
    Key(s, VK_ESCAPE);

    // At the screen's left edge the sheet starts at 0; past its right edge it ends 2 pixels
    // before the edge.
    dlg.MoveWindow(-frame.Width() + 40, 50, frame.Width(), frame.Height());
    c.GetWindowRect(&field);
    ASSERT_LE(field.right - 20 * s.UnitWidth(), 0);
    OpenSheet("5.3.2005");
    s.GetWindowRect(&sheet);
    EXPECT_EQ(sheet.left, 0);
    EXPECT_EQ(sheet.right, 20 * s.UnitWidth());
    Key(s, VK_ESCAPE);
    const int right = ::GetSystemMetrics(SM_CXFULLSCREEN);
    dlg.MoveWindow(right - 40, 50, frame.Width(), frame.Height());
    c.GetWindowRect(&field);
    ASSERT_GE(field.right, right);
    OpenSheet("5.3.2005");
    s.GetWindowRect(&sheet);
    EXPECT_EQ(sheet.right, right - 2);
    EXPECT_EQ(sheet.Width(), 20 * s.UnitWidth());
    Key(s, VK_ESCAPE);
}

TEST_P(CalendarTest, TheExchangeTakesATypedDateAndRefusesAnInvalidOne)
{
    std::vector<MessageBoxRequest> boxes;
    SetMessageBoxHook([&boxes](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });
    CPickerDlg& dlg = Dialog();
    dlg.value = CTime(2005, 3, 5, 13, 45, 0);
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    CString text;
    dlg.calendar.GetWindowText(text);
    EXPECT_EQ(std::string(text), "5.3.2005");
    // Its own text keeps the value as it is.
    dlg.calendar.m_time = CTime(2005, 3, 5, 13, 45, 0);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(D(dlg.value), "2005-03-05 13:45:00");
    // A typed date counts without the sheet.
    dlg.calendar.SetWindowText("17.4.2005");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(D(dlg.value), "2005-04-17 01:00:00");
    EXPECT_TRUE(boxes.empty());
    // No date, or one outside the limits: the message, the focus on the field, no value.
    for (const char* bad : {"17.4.", "31.12.2037", "soon"})
    {
        SCOPED_TRACE(bad);
        dlg.calendar.SetWindowText(bad);
        EXPECT_FALSE(dlg.UpdateData(TRUE));
        EXPECT_EQ(D(dlg.value), "2005-04-17 01:00:00");
        EXPECT_EQ(::GetFocus(), dlg.calendar.m_hWnd);
    }
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(std::string(boxes[0].text), "Enter a valid date within the allowed range.");
    SetMessageBoxHook({});
}

TEST(CalendarGridTest, NamesAreCutAndCountedByCharacters)
{
    struct Case
    {
        const char* text;
        int count;
        const char* first2;
    };
    const Case cases[] = {
        {"Mon", 3, "Mo"},       {"úterý", 5, "út"}, {"Čt", 2, "Čt"},
        {"září 2005", 9, "zá"}, {"", 0, ""},        {"Ш", 1, "Ш"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CharacterCount(c.text), c.count);
        EXPECT_EQ(std::string(FirstCharacters(c.text, 2)), c.first2);
    }
}

TEST(CalendarRollTest, MonthIndicesAndTheScrollBands)
{
    EXPECT_EQ(RollIndex(1970, 2), 0);
    EXPECT_EQ(RollIndex(2037, 12), 814);
    EXPECT_EQ(RollIndex(1970, 1), -1);
    for (int index = 0; index < kRollMonths; ++index)
    {
        int year, month;
        RollMonth(index, year, month);
        ASSERT_EQ(RollIndex(year, month), index);
    }
    int year, month;
    RollMonth(11, year, month);
    EXPECT_EQ(year * 100 + month, 197101); // month 13 is the next year's January
    struct Band
    {
        int y;
        int timer;
    };
    const int ch = 100;
    const Band bands[] = {{101, 1},  {119, 1}, {120, -1}, {121, 2},  {159, 2}, {160, -1},
                          {161, 3},  {-1, 4},  {-19, 4},  {-20, -1}, {-21, 5}, {-59, 5},
                          {-60, -1}, {-61, 6}, {0, -1},   {100, -1}, {50, -1}};
    for (const Band& b : bands)
    {
        SCOPED_TRACE(b.y);
        EXPECT_EQ(CRollWnd::ScrollTimerFor(b.y, ch), b.timer);
    }
}

TEST_P(CalendarTest, TheRollScrollsWithinItsBoundsAndShowsOnlyMonthsWithinTheLimits)
{
    CCalSheet& s = OpenSheet("15.12.2037");
    ASSERT_NE(s.m_pRollWnd, nullptr);
    CRollWnd& roll = *s.m_pRollWnd;
    ASSERT_NE(roll.m_pMonthList, nullptr);
    EXPECT_EQ(roll.m_pMonthList->size(), static_cast<std::size_t>(kRollMonths));
    EXPECT_EQ(std::string((*roll.m_pMonthList)[0]), "February 1970");
    EXPECT_EQ(std::string((*roll.m_pMonthList)[814]), "December 2037");
    EXPECT_EQ(roll.m_nLongest, 14); // "September 1970"

    CRect client;
    s.GetClientRect(&client);
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(client.Width() / 2, 12));
    EXPECT_TRUE(roll.IsWindowVisible());
    EXPECT_TRUE(s.m_bRolling);
    EXPECT_EQ(::GetCapture(), roll.m_hWnd);
    EXPECT_EQ(roll.m_nMiddle, 814); // three blank lines below
    // Scrolling towards later months stops one past the maximum's month.
    for (int i = 0; i < 5; ++i)
        roll.SendMessage(WM_TIMER, 1);
    EXPECT_EQ(roll.m_nMiddle, 815);
    // Towards earlier ones it stops two after the minimum's month.
    ASSERT_TRUE(Dialog().calendar.SetMinDate(CTime(2004, 6, 15, 0, 0, 0)));
    roll.m_nMiddle = RollIndex(2004, 6) + 5;
    for (int i = 0; i < 5; ++i)
        roll.SendMessage(WM_TIMER, 6);
    EXPECT_EQ(roll.m_nMiddle, RollIndex(2004, 6) + 2);
    // With the default minimum the middle never goes above the fourth line.
    ASSERT_TRUE(Dialog().calendar.SetMinDate(CTime(1970, 1, 1, 1, 0, 0)));
    roll.m_nMiddle = -1;
    EXPECT_EQ(roll.MiddleIndex(), 3);
    ASSERT_TRUE(Dialog().calendar.SetMinDate(CTime(2004, 6, 15, 0, 0, 0)));

    // The pointer below the roll starts the slow timer; 250 ms later one month on.
    CRect rc;
    roll.GetClientRect(&rc);
    roll.m_nMiddle = RollIndex(2005, 6);
    roll.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(rc.Width() / 2, rc.Height() + 10));
    EXPECT_EQ(roll.m_nScrollTimer, 1);
    m_clock.Advance(250);
    Pump();
    EXPECT_EQ(roll.m_nMiddle, RollIndex(2005, 7));
    roll.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(rc.Width() / 2, -70));
    EXPECT_EQ(roll.m_nScrollTimer, 6);
    roll.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(rc.Width() / 2, 5));
    EXPECT_EQ(roll.m_nScrollTimer, 0);
    EXPECT_EQ(roll.m_nHotLine, 0);

    // Releasing on a line within the limits shows that month, keeping the selected day.
    const int h = s.UnitHeight();
    roll.m_nMiddle = RollIndex(2005, 6);
    roll.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(rc.Width() / 2, h * 4 + 2));
    EXPECT_EQ(roll.m_nHotLine, 4);
    roll.SendMessage(WM_LBUTTONUP, 0, Point(rc.Width() / 2, h * 4 + 2));
    EXPECT_EQ(Shown(s), "2005-7-15");
    EXPECT_FALSE(roll.IsWindowVisible());
    EXPECT_FALSE(s.m_bRolling);
    EXPECT_EQ(::GetCapture(), s.m_hWnd);

    // A line outside the limits, or a release outside the roll, only closes.
    Dialog().calendar.SetMaxDate(CTime(2005, 7, 31, 0, 0, 0));
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(client.Width() / 2, 12));
    roll.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(rc.Width() / 2, h * 4 + 2)); // August
    roll.SendMessage(WM_LBUTTONUP, 0, Point(rc.Width() / 2, h * 4 + 2));
    EXPECT_EQ(Shown(s), "2005-7-15");
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(client.Width() / 2, 12));
    roll.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(rc.Width() / 2, h * 2 + 2)); // June
    roll.SendMessage(WM_LBUTTONUP, 0, Point(rc.Width() + 30, h * 2 + 2));
    EXPECT_EQ(Shown(s), "2005-7-15");
    EXPECT_EQ(::GetCapture(), s.m_hWnd);
    // After a release with a timer running, reopening does not scroll by itself.
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(client.Width() / 2, 12));
    roll.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(rc.Width() / 2, rc.Height() + 70));
    EXPECT_EQ(roll.m_nScrollTimer, 3);
    roll.SendMessage(WM_LBUTTONUP, 0, Point(rc.Width() / 2, rc.Height() + 70));
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(client.Width() / 2, 12));
    const int middle = roll.m_nMiddle;
    m_clock.Advance(1000);
    Pump();
    EXPECT_EQ(roll.m_nMiddle, middle);
    roll.SendMessage(WM_LBUTTONUP, 0, Point(-5, -5));
    Key(s, VK_ESCAPE);
}

TEST_P(CalendarTest, PicturesOfTheSheetTheRollAndTheDropButton)
{
    if (GetParam())
        GTEST_SKIP() << "the pictures are the same in either zone";
    CPickerDlg& dlg = Dialog();
    CCalendar& c = dlg.calendar;
    // Limits that etch days on both sides of March 2005.
    c.SetMinDate(CTime(2005, 3, 4, 0, 0, 0));
    c.SetMaxDate(CTime(2005, 3, 24, 0, 0, 0));
    for (const BOOL sundayFirst : {TRUE, FALSE})
    {
        c.m_bSundayFirst = sundayFirst;
        CCalSheet& s = OpenSheet("15.3.2005");
        s.UpdateWindow();
        Pump();
        const std::string name = sundayFirst ? "calendar-sheet-sunday.png" : "calendar-sheet-monday.png";
        // Today (the 10th) has its red box; the selected 15th is highlighted.
        KeepPicture(s.m_hWnd, name);
        // Probes of the sheet's own image.
        CClientDC picture(&s);
        const int w = s.UnitWidth();
        const int h = s.UnitHeight();
        const auto markLeft = [&](int cell) {
            return s.m_rectGrid.left - static_cast<int>(0.8 * w) + static_cast<int>(2.6 * w * (cell % 7));
        };
        const auto markTop = [&](int cell) { return s.m_rectGrid.top + h * (cell / 7) - 1; };
        const int leading = LeadingCells(2005, 3, sundayFirst);
        const int today = leading + 9;
        EXPECT_EQ(picture.GetPixel(markLeft(today) - 1, markTop(today) + h / 2), RGB(255, 0, 0));
        const int selected = leading + 14;
        const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
        EXPECT_EQ(picture.GetPixel(markLeft(selected) + 1, markTop(selected) + 1), highlight);
        EXPECT_EQ(s.m_bFullRepaint, FALSE);
        Key(s, VK_ESCAPE);
    }
    CCalSheet& s = OpenSheet("15.3.2005");
    CRect client;
    s.GetClientRect(&client);
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(client.Width() / 2, 12));
    CRect rc;
    s.m_pRollWnd->GetClientRect(&rc);
    s.m_pRollWnd->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(rc.Width() / 2, s.UnitHeight() * 3 + 3));
    Pump();
    KeepPicture(s.m_pRollWnd->m_hWnd, "calendar-roll.png");
    s.m_pRollWnd->SendMessage(WM_LBUTTONUP, 0, Point(-5, -5));
    Key(s, VK_ESCAPE);

    // The drop button up, pressed and disabled.
    CButton& drop = *c.m_pDropButton;
    Pump();
    KeepPicture(dlg.m_hWnd, "calendar-field.png");
    KeepPicture(drop.m_hWnd, "calendar-drop-up.png");
    drop.SendMessage(BM_SETSTATE, TRUE);
    Pump();
    KeepPicture(drop.m_hWnd, "calendar-drop-pressed.png");
    drop.SendMessage(BM_SETSTATE, FALSE);
    c.EnableWindow(FALSE);
    Pump();
    KeepPicture(drop.m_hWnd, "calendar-drop-disabled.png");
    KeepPicture(dlg.m_hWnd, "calendar-field-disabled.png");
    c.EnableWindow(TRUE);
}
} // namespace calendar_test

namespace calendar_test
{
TEST_P(CalendarTest, TheUsersOwnClicksAndKeysOpenPickAndClose)
{
    CPickerDlg& dlg = Dialog();
    CCalendar& c = dlg.calendar;
    c.SetWindowText("5.3.2005");
    ASSERT_NE(c.m_pDropButton, nullptr);
    CRect button;
    c.m_pDropButton->GetClientRect(&button);
    ASSERT_TRUE(SimulateClick(c.m_pDropButton->m_hWnd, CPoint(button.Width() / 2, button.Height() / 2)));
    Pump();
    ASSERT_NE(c.m_pSheet, nullptr);
    CCalSheet& s = *c.m_pSheet;
    EXPECT_TRUE(s.IsWindowVisible());
    EXPECT_EQ(::GetCapture(), s.m_hWnd);
    EXPECT_EQ(::GetFocus(), s.m_hWnd);
    // The cursor block's keys come as extended keys.
    ASSERT_TRUE(SimulateKey(s.m_hWnd, VK_RIGHT));
    ASSERT_TRUE(SimulateKey(s.m_hWnd, VK_NEXT));
    Pump();
    EXPECT_EQ(Shown(s), "2005-4-6");
    ASSERT_TRUE(SimulateKey(s.m_hWnd, VK_RETURN));
    Pump();
    EXPECT_FALSE(s.IsWindowVisible());
    EXPECT_EQ(::GetCapture(), nullptr);
    CString text;
    c.GetWindowText(text);
    EXPECT_EQ(std::string(text), "6.4.2005");
    EXPECT_EQ(dlg.notifications.size(), 1u);
    EXPECT_EQ(::GetFocus(), c.m_hWnd);

    // A click beside the sheet, on the dialog, reaches the sheet that holds the capture and
    // closes it unchanged.
    ASSERT_TRUE(SimulateClick(c.m_pDropButton->m_hWnd, CPoint(button.Width() / 2, button.Height() / 2)));
    Pump();
    EXPECT_TRUE(s.IsWindowVisible());
    CRect frame;
    dlg.GetClientRect(&frame);
    ASSERT_TRUE(SimulateClick(dlg.m_hWnd, CPoint(frame.right - 3, 3)));
    Pump();
    EXPECT_FALSE(s.IsWindowVisible());
    EXPECT_EQ(dlg.notifications.size(), 1u);
}
} // namespace calendar_test

namespace calendar_test
{
TEST_P(CalendarTest, LosingTheFocusClosesTheSheetExceptToItsOwnButtonsAndTheRoll)
{
    CPickerDlg& dlg = Dialog();
    CCalendar& c = dlg.calendar;
    CCalSheet& s = OpenSheet("5.3.2005");
    EXPECT_EQ(::GetFocus(), s.m_hWnd);
    // To the today button, the drop button and, while it is open, the roll: the sheet stays.
    s.m_pTodayButton->SetFocus();
    EXPECT_TRUE(s.IsWindowVisible());
    s.SetFocus();
    c.m_pDropButton->SetFocus();
    EXPECT_TRUE(s.IsWindowVisible());
    s.SetFocus();
    CRect client;
    s.GetClientRect(&client);
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(client.Width() / 2, 12));
    ASSERT_TRUE(s.m_bRolling);
    s.m_pRollWnd->SetFocus();
    EXPECT_TRUE(s.IsWindowVisible());
    s.m_pRollWnd->SendMessage(WM_LBUTTONUP, 0, Point(-5, -5));
    s.SetFocus();
    // To any other window: closed without change, the capture let go.
    Key(s, VK_RIGHT);
    dlg.GetDlgItem(IDOK)->SetFocus();
    EXPECT_FALSE(s.IsWindowVisible());
    EXPECT_NE(::GetCapture(), s.m_hWnd);
    EXPECT_EQ(D(c.m_time), "2005-03-05 01:00:00");
    EXPECT_TRUE(dlg.notifications.empty());
}
} // namespace calendar_test

namespace calendar_test
{
TEST_P(CalendarTest, PressMoveAndReleaseInTheGridAndOverTheTodayButton)
{
    CPickerDlg& dlg = Dialog();
    CCalendar& c = dlg.calendar;
    c.SetMaxDate(CTime(2005, 3, 20, 0, 0, 0));
    CCalSheet& s = OpenSheet("10.3.2005");
    const int w = s.UnitWidth();
    const int h = s.UnitHeight();
    const auto centre = [&](int day) {
        const int cell = LeadingCells(2005, 3, c.m_bSundayFirst) + day - 1;
        return Point(s.m_rectGrid.left + static_cast<int>(2.6 * w * (cell % 7)) + w / 2,
                     s.m_rectGrid.top + h * (cell / 7) + h / 2);
    };
    const int cell12 = LeadingCells(2005, 3, c.m_bSundayFirst) + 11;
    // Press on the 12th: the mark goes there; hovering over the 25th (beyond the maximum)
    // leaves it; releasing there picks nothing and hides the mark moves.
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre(12));
    EXPECT_TRUE(s.m_bTracking);
    EXPECT_EQ(s.m_nMarkedCell, cell12);
    s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, centre(25));
    EXPECT_EQ(s.m_nMarkedCell, cell12);
    s.SendMessage(WM_LBUTTONUP, 0, centre(25));
    EXPECT_TRUE(s.IsWindowVisible());
    EXPECT_FALSE(s.m_bMarkShown);
    EXPECT_EQ(Shown(s), "2005-3-10");
    // Keys still step the selection, undrawn.
    Key(s, VK_RIGHT);
    EXPECT_EQ(Shown(s), "2005-3-11");
    EXPECT_EQ(s.m_nMarkedCell, cell12);
    // Pressed again and hovering over an allowed day shows the marks again.
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre(14));
    s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, centre(15));
    EXPECT_TRUE(s.m_bMarkShown);
    EXPECT_EQ(s.m_nMarkedCell, cell12 + 3);
    // Off the sheet the mark goes back to the selected day.
    s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(-10, -10));
    EXPECT_EQ(s.m_nMarkedCell, cell12 - 1);
    EXPECT_TRUE(s.IsWindowVisible());

    // Over the today button the sheet lets the capture go, so that the button gets the click;
    // elsewhere it takes it back.
    CRect client;
    s.GetClientRect(&client);
    s.SendMessage(WM_MOUSEMOVE, 0, Point(client.Width() / 2, client.Height() - static_cast<int>(1.2 * h)));
    EXPECT_EQ(::GetCapture(), nullptr);
    s.SendMessage(WM_MOUSEMOVE, 0, Point(client.Width() / 2, client.Height() / 2));
    EXPECT_EQ(::GetCapture(), s.m_hWnd);
    // A release on an allowed day picks it.
    s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre(18));
    s.SendMessage(WM_LBUTTONUP, 0, centre(18));
    EXPECT_FALSE(s.IsWindowVisible());
    EXPECT_EQ(D(c.m_time).substr(0, 10), "2005-03-18");
    EXPECT_EQ(dlg.notifications.size(), 1u);
    // Reopened, the marks are drawn again.
    OpenSheet("18.3.2005");
    EXPECT_TRUE(s.m_bMarkShown);
    Key(s, VK_ESCAPE);
}
} // namespace calendar_test

namespace calendar_test
{
TEST(CalendarLocaleTest, WeeksStartOnMondayForCzechOnly)
{
    const char* saved = std::getenv("LC_ALL");
    const std::string previous = saved ? saved : "";
    struct Case
    {
        const char* locale;
        BOOL sundayFirst;
    };
    // Whatever the locale's own first day of the week: German weeks start on Monday there.
    const Case cases[] = {{"cs_CZ.UTF-8", FALSE}, {"de_DE.UTF-8", TRUE}, {"en_US.UTF-8", TRUE}, {"C", TRUE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.locale);
        ::setenv("LC_ALL", c.locale, 1);
        CCalendar calendar;
        EXPECT_EQ(calendar.m_bSundayFirst, c.sundayFirst);
    }
    if (saved)
        ::setenv("LC_ALL", previous.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}
} // namespace calendar_test
