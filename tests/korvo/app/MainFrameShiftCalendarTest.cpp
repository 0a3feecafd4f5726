// The shift calendar and its week templates as the main window opens them, over real
// "shiftcal.dat" and "shifttem.dat" files of the program folder: the defaults without a template
// file and their stored bytes, the week that wraps from Saturday to Sunday, a calendar made
// from the templates when there is none, a calendar of another year refused, a calendar with
// mark 0 opened, today and the past read only, the fill from the templates, the navigation's
// ends, and the shift the run cycle's lookup finds after OK, in universal time and in a zone
// with daylight saving.
#include "korvo/app/MainFrame.h"
#include "korvo/archive/ShiftLookup.h"
#include "korvo/events/ShiftCalendarDlg.h"
#include "korvo/events/ShiftDayFields.h"
#include "korvo/events/ShiftTemplateDlg.h"
#include "korvo/model/ShiftDayEditing.h"
#include "korvo/screens/MessageDialog.h"
#include "korvo/util/LanguageLibrary.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/PngPicture.h"
#include "tests/support/ScheduleFixtures.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
class MainFrameShiftCalendarTest : public korvo::test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        // Tuesday, 10 March 2026, 10:00 in the configured zone.
        SetToday();
    }
    void SetToday() { clock.Set(korvo::test::LocalTime(2026, 3, 10, 10, 0, 0) * 1000, 1000); }

    static CWnd* Active() { return CWnd::FromHandlePermanent(::GetActiveWindow()); }
    static void Press(CWnd* dialog, int id)
    {
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // Types into a field and leaves it.
    static void Type(CWnd* dialog, int id, const char* text)
    {
        dialog->SetDlgItemText(id, text);
        CWnd* field = dialog->GetDlgItem(id);
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(field ? field->m_hWnd : nullptr));
    }
    static CString Field(CWnd* dialog, int id)
    {
        CString text;
        dialog->GetDlgItemText(id, text);
        return text;
    }
    static bool Enabled(CWnd* dialog, int id)
    {
        CWnd* field = dialog->GetDlgItem(id);
        return field && field->IsWindowEnabled();
    }
    // The message dialog on top: its text, then the button pressed.
    static std::string AnswerMessage(int button)
    {
        auto* message = dynamic_cast<CMessageDialog*>(Active());
        if (!message)
            return "no message";
        const std::string text = message->m_strText.GetString();
        Press(message, button);
        return text;
    }
    static std::string Text(UINT id)
    {
        CString text;
        text.LoadString(id);
        return text.GetString();
    }

    std::string CalendarPath() const { return HostPath(GetShiftCalendarPath(frame->m_exeFile).GetString()); }
    std::string TemplatePath() const { return HostPath(GetShiftTemplatePath(frame->m_exeFile).GetString()); }
    void Open(UINT command) { frame->SendMessage(WM_COMMAND, command, 0); }
};

std::vector<unsigned char> Hex(const std::string& text)
{
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}
} // namespace

TEST_F(MainFrameShiftCalendarTest, WithoutATemplateFileTheDefaultsAreShownAndOkWritesThem)
{
    for (const BOOL monday : {FALSE, TRUE})
    {
        SCOPED_TRACE(monday ? "Monday first" : "Sunday first");
        std::filesystem::remove(TemplatePath());
        SetFirstDayOfWeekMonday(monday);
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            auto* dialog = dynamic_cast<CShiftTemplateDlg*>(Active());
            ASSERT_NE(dialog, nullptr);
            // The first radio is the first day of the user's week, and it is selected.
            EXPECT_EQ(Field(dialog, IDC_SHIFT_WEEKDAY_FIRST), monday ? "Mo" : "Su");
            EXPECT_EQ(Field(dialog, IDC_SHIFT_WEEKDAY_LAST), monday ? "Su" : "Sa");
            EXPECT_EQ(dialog->IsDlgButtonChecked(IDC_SHIFT_WEEKDAY_FIRST), BST_CHECKED);
            EXPECT_EQ(dialog->m_nWeekday, monday ? 1 : 0);
            // Monday: three eight-hour shifts from 06:00; the fourth slot empty and disabled.
            Press(dialog, IDC_SHIFT_WEEKDAY_FIRST + (monday ? 0 : 1));
            EXPECT_EQ(Field(dialog, IDC_SHIFT_COUNT), "3");
            EXPECT_EQ(Field(dialog, IDC_SHIFT_START_FIRST), FormatShiftClock(360));
            EXPECT_EQ(Field(dialog, IDC_SHIFT_LENGTH_FIRST + 2), FormatShiftLength(480));
            EXPECT_EQ(Field(dialog, IDC_SHIFT_END_FIRST + 2), FormatShiftClock(360));
            EXPECT_EQ(Field(dialog, IDC_SHIFT_START_FIRST + 3), "");
            EXPECT_FALSE(Enabled(dialog, IDC_SHIFT_START_FIRST + 3));
            EXPECT_TRUE(Enabled(dialog, IDC_SHIFT_START_FIRST + 2));
            if (monday)
                korvo::test::SaveScreenshot(dialog->m_hWnd, "shift-template.png");
            // Saturday: none.
            Press(dialog, IDC_SHIFT_WEEKDAY_FIRST + (monday ? 5 : 6));
            EXPECT_EQ(Field(dialog, IDC_SHIFT_COUNT), "0");
            EXPECT_FALSE(Enabled(dialog, IDC_SHIFT_START_FIRST));
            Press(dialog, IDOK);
        });
        Open(CMainFrame::kCmdShiftTemplate);
        EXPECT_TRUE(steps.Done());
        const std::string none(36, '0');
        const std::string workday = "030068014803280500"
                                    "00e001e001e0010000";
        EXPECT_EQ(korvo::test::ReadBytes(TemplatePath()),
                  Hex(none + workday + workday + workday + workday + workday + none));
    }
}

TEST_F(MainFrameShiftCalendarTest, TheWeekWrapsFromSaturdayToSundayAndCancelWritesNothing)
{
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CWnd* dialog = Active();
        // Sunday 00:00-08:00, then Saturday 22:00 for eight hours: Sunday now begins at 06:00.
        Press(dialog, IDC_SHIFT_WEEKDAY_FIRST);
        Type(dialog, IDC_SHIFT_COUNT, "1");
        Type(dialog, IDC_SHIFT_LENGTH_FIRST, "8:00");
        Press(dialog, IDC_SHIFT_WEEKDAY_LAST);
        Type(dialog, IDC_SHIFT_COUNT, "1");
        Type(dialog, IDC_SHIFT_START_FIRST, "22");
        Type(dialog, IDC_SHIFT_LENGTH_FIRST, "8:00");
        EXPECT_EQ(Field(dialog, IDC_SHIFT_END_FIRST), FormatShiftClock(360));
        Press(dialog, IDC_SHIFT_WEEKDAY_FIRST);
        EXPECT_EQ(Field(dialog, IDC_SHIFT_START_FIRST), FormatShiftClock(360));
        EXPECT_EQ(Field(dialog, IDC_SHIFT_LENGTH_FIRST), FormatShiftLength(120));
        // Text that is no number changes nothing and is shown as it was.
        Type(dialog, IDC_SHIFT_COUNT, "many");
        EXPECT_EQ(Field(dialog, IDC_SHIFT_COUNT), "1");
        Press(dialog, IDOK);
    });
    Open(CMainFrame::kCmdShiftTemplate);
    ShiftWeek week{};
    ASSERT_TRUE(ReadShiftTemplateFile(GetShiftTemplatePath(frame->m_exeFile), week));
    EXPECT_EQ(week[0].count, 1);
    EXPECT_EQ(week[0].start[0], 360);
    EXPECT_EQ(week[0].length[0], 120);
    EXPECT_EQ(week[6].start[0], 1320);
    EXPECT_EQ(week[6].length[0], 480);

    const auto before = korvo::test::ReadBytes(TemplatePath());
    korvo::test::ModalSteps cancel;
    cancel.Add([&] {
        CWnd* dialog = Active();
        Type(dialog, IDC_SHIFT_COUNT, "4");
        Press(dialog, IDCANCEL);
    });
    Open(CMainFrame::kCmdShiftTemplate);
    EXPECT_EQ(korvo::test::ReadBytes(TemplatePath()), before);
}

TEST_F(MainFrameShiftCalendarTest, WithoutACalendarOneIsMadeFromTheTemplatesWhenAsked)
{
    // Cancel at the question: nothing opens, nothing is written.
    std::vector<std::string> seen;
    {
        korvo::test::ModalSteps steps;
        steps.Add([&] { seen.push_back(AnswerMessage(IDCANCEL)); });
        frame->m_dayFileRetry = 7;
        Open(CMainFrame::kCmdShiftCalendar);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(frame->m_dayFileRetry, 7u);
    }
    // OK: the week templates open; their OK makes the calendar, written only by its own OK.
    {
        korvo::test::ModalSteps steps;
        steps.Add([&] { seen.push_back(AnswerMessage(IDC_MESSAGE_BUTTON1)); });
        steps.Add([&] {
            CWnd* dialog = Active();
            seen.push_back(dynamic_cast<CShiftTemplateDlg*>(dialog) ? "templates" : "other");
            Press(dialog, IDOK);
        });
        steps.Add([&] {
            auto* dialog = dynamic_cast<CShiftCalendarDlg*>(Active());
            ASSERT_NE(dialog, nullptr);
            seen.push_back("calendar");
            EXPECT_FALSE(std::filesystem::exists(CalendarPath()));
            EXPECT_EQ(dialog->GetCalendar().mark, ShiftCalendar::kComplete);
            EXPECT_EQ(dialog->GetCalendar().firstYear, 2026);
            EXPECT_EQ(dialog->GetCalendar().lastYear, 2027);
            EXPECT_EQ(dialog->GetCalendar().days[68], GetDefaultShiftWeek()[2]); // Tuesday
            Press(dialog, IDCANCEL);
        });
        Open(CMainFrame::kCmdShiftCalendar);
        EXPECT_TRUE(steps.Done());
    }
    const std::string question = Text(IDP_SHIFT_CALENDAR_MISSING);
    EXPECT_EQ(seen, (std::vector<std::string>{question, question, "templates", "calendar"}));
    EXPECT_FALSE(std::filesystem::exists(CalendarPath()));
    EXPECT_TRUE(std::filesystem::exists(TemplatePath()));
}

TEST_F(MainFrameShiftCalendarTest, ACalendarOfAnotherYearIsRefusedAndOneWithMarkZeroOpens)
{
    // Two years old and no templates to roll it forward with.
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(frame->m_exeFile),
                                       MakeShiftCalendar(2024, GetDefaultShiftWeek())));
    std::vector<std::string> seen;
    {
        korvo::test::ModalSteps steps;
        steps.Add([&] { seen.push_back(AnswerMessage(IDC_MESSAGE_BUTTON1)); });
        Open(CMainFrame::kCmdShiftCalendar);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(seen, std::vector<std::string>{Text(IDP_SHIFT_CALENDAR_OLD)});

    // This year's calendar whose following year was never generated (mark 0): it opens.
    ShiftCalendar current = MakeShiftCalendar(2026, GetDefaultShiftWeek());
    current.mark = 0;
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(frame->m_exeFile), current));
    bool opened = false;
    {
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            auto* dialog = dynamic_cast<CShiftCalendarDlg*>(Active());
            ASSERT_NE(dialog, nullptr);
            opened = true;
            EXPECT_EQ(dialog->GetCalendar().mark, 0);
            Press(dialog, IDCANCEL);
        });
        Open(CMainFrame::kCmdShiftCalendar);
    }
    EXPECT_TRUE(opened);
}

TEST_F(MainFrameShiftCalendarTest, OnlyDaysAfterTodayAreEditedAndTheLookupFindsTheEditAfterOk)
{
    for (const bool daylightSaving : {false, true})
    {
        SCOPED_TRACE(daylightSaving ? "daylight saving zone" : "universal time");
        std::optional<korvo::test::DaylightSavingZone> zone;
        if (daylightSaving)
            zone.emplace();
        SetToday();
        SetFirstDayOfWeekMonday(TRUE);
        ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(frame->m_exeFile),
                                           MakeShiftCalendar(2026, GetDefaultShiftWeek())));
        // Templates of one 08:00 shift of ten hours every day.
        ShiftWeek week{};
        for (ShiftDayPlan& day : week)
        {
            day.count = 1;
            day.start[0] = 480;
            day.length[0] = 600;
        }
        ASSERT_TRUE(WriteShiftTemplateFile(GetShiftTemplatePath(frame->m_exeFile), week));
        const int today = 31 + 28 + 9; // 10 March

        korvo::test::ModalSteps steps;
        steps.Add([&] {
            auto* dialog = dynamic_cast<CShiftCalendarDlg*>(Active());
            ASSERT_NE(dialog, nullptr);
            // Monday first: 1 March 2026, a Sunday, is in the seventh column, which is the red one.
            EXPECT_EQ(dialog->m_nFirstColumn, 6);
            EXPECT_EQ(dialog->m_cells[6], 1);
            EXPECT_EQ(dialog->m_cells[7], 2);
            EXPECT_EQ(dialog->m_cells[15], 10);
            EXPECT_EQ(dialog->m_nSelectedCell, 15);
            EXPECT_EQ(dialog->GetSelectedIndex(), today);
            if (!daylightSaving)
            {
                const korvo::test::PngPicture picture(
                    korvo::test::SaveScreenshot(dialog->m_hWnd, "shift-calendar.png"));
                ASSERT_FALSE(picture.IsEmpty());
                // Inside each cell's frame: an empty cell shows the grey area, the Sundays are
                // red, today (selected) green, other days white.
                const auto inside = [&](int cell) {
                    CRect rect;
                    dialog->GetDlgItem(IDC_SHIFT_DAY_FIRST + cell)->GetWindowRect(&rect);
                    dialog->ScreenToClient(&rect);
                    return picture.Pixel(rect.left + 2, rect.top + 2);
                };
                EXPECT_EQ(inside(0), 0xC0C0C0u);
                EXPECT_EQ(inside(6), 0xFF0000u);  // Sunday 1 March
                EXPECT_EQ(inside(13), 0xFF0000u); // Sunday 8 March
                EXPECT_EQ(inside(15), 0x00FF00u); // today
                EXPECT_EQ(inside(14), 0xFFFFFFu); // Monday 9 March
            }

            // Today and yesterday are read only; tomorrow is not.
            EXPECT_FALSE(Enabled(dialog, IDC_SHIFT_COUNT));
            EXPECT_FALSE(Enabled(dialog, IDC_SHIFT_START_FIRST));
            EXPECT_EQ(Field(dialog, IDC_SHIFT_COUNT), "3");
            Press(dialog, IDC_SHIFT_PREVIOUS_DAY);
            EXPECT_FALSE(Enabled(dialog, IDC_SHIFT_LENGTH_FIRST));
            // A click on the cell of the 11th.
            CWnd* cell = dialog->GetDlgItem(IDC_SHIFT_DAY_FIRST + 16);
            ASSERT_NE(cell, nullptr);
            CRect rect;
            cell->GetWindowRect(&rect);
            dialog->ScreenToClient(&rect);
            ::SendMessage(dialog->m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(rect.left + 3, rect.top + 3));
            EXPECT_EQ(dialog->m_nDay, 11);
            EXPECT_TRUE(Enabled(dialog, IDC_SHIFT_COUNT));

            // The fill overwrites the days after today only.
            Press(dialog, IDC_SHIFT_FILL);
            EXPECT_EQ(dialog->GetCalendar().days[today], GetDefaultShiftWeek()[2]);
            EXPECT_EQ(dialog->GetCalendar().days[today + 1], week[3]);
            EXPECT_EQ(dialog->GetCalendar().days[729], week[0]);
            EXPECT_EQ(Field(dialog, IDC_SHIFT_START_FIRST), FormatShiftClock(480));

            // Typing into today's fields changes nothing.
            Press(dialog, IDC_SHIFT_PREVIOUS_DAY);
            const ShiftDayPlan todayBefore = dialog->GetCalendar().days[today];
            Type(dialog, IDC_SHIFT_COUNT, "1");
            EXPECT_EQ(dialog->GetCalendar().days[today], todayBefore);
            Press(dialog, IDC_SHIFT_NEXT_DAY);
            Type(dialog, IDC_SHIFT_START_FIRST, "9:00");

            // The moves stop at both ends of the two years.
            Press(dialog, IDC_SHIFT_PREVIOUS_YEAR);
            EXPECT_EQ(dialog->m_nYear, 2026);
            for (int i = 0; i < 3; ++i)
                Press(dialog, IDC_SHIFT_PREVIOUS_MONTH);
            EXPECT_EQ(dialog->m_nMonth, 0);
            EXPECT_EQ(dialog->m_nYear, 2026);
            for (int i = 0; i < 12; ++i)
                Press(dialog, IDC_SHIFT_PREVIOUS_DAY);
            EXPECT_EQ(dialog->GetSelectedIndex(), 0);
            Press(dialog, IDC_SHIFT_NEXT_YEAR);
            Press(dialog, IDC_SHIFT_NEXT_YEAR);
            EXPECT_EQ(dialog->m_nYear, 2027);
            for (int i = 0; i < 13; ++i)
                Press(dialog, IDC_SHIFT_NEXT_MONTH);
            EXPECT_EQ(dialog->m_nMonth, 11);
            EXPECT_EQ(dialog->m_nYear, 2027);
            for (int i = 0; i < 40; ++i)
                Press(dialog, IDC_SHIFT_NEXT_DAY);
            EXPECT_EQ(dialog->m_nDay, 31);
            EXPECT_EQ(dialog->GetSelectedIndex(), 729);
            // The day of the month is kept where the month has it: 31 December to February.
            Press(dialog, IDC_SHIFT_PREVIOUS_YEAR);
            dialog->SelectMonth(1);
            EXPECT_EQ(dialog->m_nDay, 28);
            Press(dialog, IDOK);
        });
        frame->m_dayFileRetry = 7;
        Open(CMainFrame::kCmdShiftCalendar);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(frame->m_dayFileRetry, 0u);

        ShiftCalendar written;
        ASSERT_TRUE(ReadShiftCalendarFile(GetShiftCalendarPath(frame->m_exeFile), written));
        EXPECT_EQ(written.mark, ShiftCalendar::kComplete);
        EXPECT_EQ(written.days[today + 1].start[0], 540);
        EXPECT_EQ(written.days[today + 1].length[0], 600);
        // The run cycle's lookup finds the edited shift.
        ShiftInForce found;
        ASSERT_TRUE(FindDayFile(frame->m_exeFile, korvo::test::LocalTime(2026, 3, 11, 9, 30, 0), found));
        EXPECT_EQ(found.month, 2);
        EXPECT_EQ(found.day, 11);
        EXPECT_EQ(found.shift, 1);
        EXPECT_EQ(found.dayBase, korvo::test::LocalTime(2026, 3, 11, 9, 0, 0));
    }
}

TEST_F(MainFrameShiftCalendarTest, AFailedWriteIsShownAndLoggedAndKeepsTheOldFile)
{
    korvo::test::LogCapture log;
    // A folder where the file should be: the new file cannot replace it.
    std::filesystem::create_directories(TemplatePath());
    korvo::test::ModalSteps steps;
    steps.Add([&] { Press(Active(), IDOK); });
    Open(CMainFrame::kCmdShiftTemplate);
    EXPECT_TRUE(steps.Done());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(log.Text().find(boxes[0]), std::string::npos) << log.Text();
    EXPECT_TRUE(std::filesystem::is_directory(TemplatePath()));
}
