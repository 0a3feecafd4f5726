// The test run of real schedules: a day at an hourly step visits 24 times, an empty span and
// unreadable texts are refused with their messages, a step of 0:00 is one second, the span is
// kept between openings, and the run goes into a real file appended to or replaced.
#include "korvo/events/PMakerCalendarTestDlg.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/SharedUtilities.h"

#include "tests/korvo/tools/MultiTabFixture.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowStyles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using korvo::test::MakeItem;

namespace
{
// Builds the text a field shows or takes from the same locale formats for typing and for
// comparing, so no expectation depends on a fixed date layout.
CString TimeText(LONGLONG time)
{
    const CLocaleTime local(time);
    return local.FormatShortDate() + " " + local.FormatTime(TRUE, TRUE, FALSE, FALSE);
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2. The run markers end in a space, so a longer row of ">" still counts once.
int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class PMakerCalendarTestDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        BuildLocaleFormats();
        // The variable is added before the item that names it, and binding comes last, when both
        // exist.
        m_variables.Add("TANK");
        // One value an hour: a run at an hourly step therefore prints TANK once per hour of the
        // span.
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK", .period = "1:00:00", .values = "7"}));
        m_root.BindVariables(FALSE, FALSE, nullptr);
        m_from = korvo::test::LocalTime(2026, 3, 10, 0, 0, 0);
        ASSERT_TRUE(
            m_owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 40, 40, 700, 500, nullptr, nullptr));
        m_dialog.m_pSchedules = &m_root;
        // Message boxes are answered here instead of waiting for a user, and each text is
        // recorded, so the size of m_messages is the number of boxes shown. The low four bits of
        // the type hold the button set; icon flags lie above them and are masked off before the
        // comparison.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            // The replace question of the save dialog is answered Yes.
            return (request.type & 0x0F) == MB_YESNO ? IDYES : IDOK;
        });
    }
    // The hooks go first, because they capture the fixture or locals of a test that has already
    // returned. The dialog window is destroyed before its owner, and its handle is checked because
    // a failed Create leaves none.
    void TearDown() override
    {
        SetMessageBoxHook({});
        SetFileDialogHook({});
        if (m_dialog.m_hWnd)
            m_dialog.DestroyWindow();
        m_owner.DestroyWindow();
    }
    // A failed ASSERT returns from this helper only; the calling test goes on.
    void Open() { ASSERT_TRUE(m_dialog.Create(IDD_SCHEDULE_TEST, &m_owner)); }
    void Type(int id, const CString& text) { m_dialog.SetDlgItemText(id, text); }
    CString Field(int id)
    {
        CString text;
        m_dialog.GetDlgItemText(id, text);
        return text;
    }

    korvo::test::ScheduleVariables m_variables;
    CPMCalendarItemSetArray m_root;
    LONGLONG m_from = 0;
    CWnd m_owner;
    // Declared after m_owner and m_root, which it points to; members are destroyed in reverse
    // order, so the dialog goes first.
    CPMakerCalendarTestDlg m_dialog{&m_owner};
    std::vector<CString> m_messages;
};

TEST_F(PMakerCalendarTestDlgTest, ADayAtAnHourlyStepAndTheRefusedSpans)
{
    // The clock stands at 5 h + 1234 s, which is 05:20:34, given in milliseconds. The default
    // start must drop the 20:34 and show 05:00.
    ManualClock clock((m_from + 5 * 3600 + 1234) * 1000, 1000);
    SetClock(&clock);
    Open();
    // Unset, the span is the day from the current whole hour.
    EXPECT_EQ(Field(IDC_SCHEDULE_TEST_FROM), TimeText(m_from + 5 * 3600));
    EXPECT_EQ(Field(IDC_SCHEDULE_TEST_TO), TimeText(m_from + 5 * 3600 + 86400));
    EXPECT_EQ(Field(IDC_SCHEDULE_TEST_STEP), CPMakerCalendarTestDlg::FormatStep(3600));
    // The manual clock is a local of this test, so it is taken out before it goes out of scope.
    SetClock(nullptr);

    Type(IDC_SCHEDULE_TEST_FROM, TimeText(m_from));
    Type(IDC_SCHEDULE_TEST_TO, TimeText(m_from + 86400));
    {
        // Checks first that a formatted time parses back to the same second; otherwise a failure
        // of the run below could come from the texts alone.
        CLocaleTime probe;
        EXPECT_TRUE(probe.ParseDateTime(TimeText(m_from), TRUE, TRUE, TRUE, FALSE))
            << TimeText(m_from).GetString();
        EXPECT_EQ(probe.GetTime(), m_from) << Field(IDC_SCHEDULE_TEST_FROM).GetString();
    }
    EXPECT_TRUE(m_dialog.RunTest(CPMakerCalendarTestDlg::kToBox));
    const std::string result = Field(IDC_SCHEDULE_TEST_RESULT).GetString();
    // 86400 / 3600 = 24 visits: only one end of the span is counted, as both would give 25.
    EXPECT_EQ(Count(result, "TANK"), 24) << result;
    EXPECT_EQ(Count(result, ">>>>>>>>> "), 1);
    EXPECT_EQ(Count(result, "<<<<<<<<< "), 1);
    EXPECT_TRUE(m_messages.empty());

    // Each row spoils one thing only, so the message shown identifies the check that refused the
    // run.
    struct Case
    {
        const char* from;
        const char* to;
        const char* step;
        UINT message;
    } cases[] = {
        {"", "", "1:00:00", IDS_SCHEDULE_TEST_EMPTY_SPAN}, // to = from
        {"garbage", nullptr, "1:00:00", IDS_SCHEDULE_TEST_BAD_FROM},
        {nullptr, "garbage", "1:00:00", IDS_SCHEDULE_TEST_BAD_TO},
        {nullptr, nullptr, "x:y", IDS_SCHEDULE_TEST_BAD_STEP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        m_messages.clear();
        // null: a good text; "": the same time as "from".
        const CString good = TimeText(m_from);
        // For "from", null and "" both give midnight. The first row thus has midnight in both
        // fields, an empty span, while a null "to" gives the next midnight. All three fields are
        // typed again for each row, so nothing carries over from the row before.
        Type(IDC_SCHEDULE_TEST_FROM, c.from && *c.from ? CString(c.from) : good);
        Type(IDC_SCHEDULE_TEST_TO, c.to ? (*c.to ? CString(c.to) : good) : TimeText(m_from + 86400));
        Type(IDC_SCHEDULE_TEST_STEP, c.step);
        EXPECT_FALSE(m_dialog.RunTest(CPMakerCalendarTestDlg::kToBox));
        // ASSERT rather than EXPECT, because the first message is read below.
        ASSERT_EQ(m_messages.size(), 1u);
        CString expected;
        expected.LoadString(c.message);
        EXPECT_EQ(m_messages[0], expected);
    }
    // An unreadable field shows its previous text again.
    EXPECT_EQ(Field(IDC_SCHEDULE_TEST_FROM), TimeText(m_from));
}

TEST_F(PMakerCalendarTestDlgTest, StepTexts)
{
    // "1-0:01:00" is one day and one minute, 86400 + 60 = 86460. A bare number is seconds, and
    // "0:30" is minutes and seconds. Zero becomes 1, as a step of nothing would not move the time
    // on.
    struct Case
    {
        const char* typed;
        DWORD step;
    } cases[] = {{"0:00", 1}, {"1:00:00", 3600}, {"1-0:01:00", 86460}, {"90", 90}, {"0:30", 30}};
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Type(IDC_SCHEDULE_TEST_STEP, c.typed);
        // Setting the text does not move the focus, so the notification that makes the dialog read
        // the field is sent by hand, packed as Windows does: control id in the low word, code in
        // the high word.
        m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_TEST_STEP, EN_KILLFOCUS),
                             reinterpret_cast<LPARAM>(m_dialog.GetDlgItem(IDC_SCHEDULE_TEST_STEP)->m_hWnd));
        EXPECT_EQ(m_dialog.m_nStep, c.step);
        EXPECT_EQ(Field(IDC_SCHEDULE_TEST_STEP), CPMakerCalendarTestDlg::FormatStep(c.step));
    }
    // The span and step stay for the next opening.
    Type(IDC_SCHEDULE_TEST_FROM, TimeText(m_from));
    m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_TEST_FROM, EN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(m_dialog.GetDlgItem(IDC_SCHEDULE_TEST_FROM)->m_hWnd));
    // Only the window goes; the C++ object and its members live on and fill the fields at the next
    // Create.
    m_dialog.DestroyWindow();
    Open();
    EXPECT_EQ(Field(IDC_SCHEDULE_TEST_FROM), TimeText(m_from));
    // 30 comes from the last row of the table above, so reordering the rows changes this
    // expectation.
    EXPECT_EQ(m_dialog.m_nStep, 30u);
}

TEST_F(PMakerCalendarTestDlgTest, AppendingAndReplacingARealFile)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string path = folder + "/test.txt";
    {
        // The inner scope closes the stream, so the line is on disk before the dialog opens the
        // file.
        std::ofstream before(path);
        before << "kept line\n";
    }
    std::vector<DWORD> flags;
    // Stands in for the save dialog: it picks the path, returns TRUE for a confirmed choice and
    // keeps the flags for the checks on the overwrite prompt.
    SetFileDialogHook([&](FileDialogRequest& request) {
        flags.push_back(request.flags);
        request.chosen = {path};
        return TRUE;
    });
    Open();
    Type(IDC_SCHEDULE_TEST_FROM, TimeText(m_from));
    // The step is left at its default of an hour, so three hours give three visits.
    Type(IDC_SCHEDULE_TEST_TO, TimeText(m_from + 3 * 3600));
    m_dialog.CheckDlgButton(IDC_SCHEDULE_TEST_APPEND, BST_CHECKED);
    EXPECT_TRUE(m_dialog.RunTest(CPMakerCalendarTestDlg::kToFile));
    auto read = [&] {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::string text = read();
    // rfind with position 0 can match only at the start, so this means "begins with": the old
    // line, then directly the opening marker of the run.
    EXPECT_EQ(text.rfind("kept line\n>>>>>>>>> ", 0), 0u) << text;
    EXPECT_EQ(Count(text, "TANK"), 3);
    EXPECT_EQ(Count(text, "\r"), 0);
    // Appending destroys nothing, so the dialog must not ask about overwriting; the replacing run
    // below must.
    EXPECT_FALSE(flags.back() & OFN_OVERWRITEPROMPT);

    m_dialog.CheckDlgButton(IDC_SCHEDULE_TEST_APPEND, BST_UNCHECKED);
    EXPECT_TRUE(m_dialog.RunTest(CPMakerCalendarTestDlg::kToFile));
    text = read();
    EXPECT_EQ(text.rfind(">>>>>>>>> ", 0), 0u);
    EXPECT_EQ(Count(text, "kept line"), 0);
    // Three and not six: the appended run is gone along with the kept line.
    EXPECT_EQ(Count(text, "TANK"), 3);
    EXPECT_TRUE(flags.back() & OFN_OVERWRITEPROMPT);

    // A file that cannot be opened (here a folder of that name) is named in the message, and
    // nothing is written.
    const std::string blocked = folder + "/blocked.txt";
    // A folder of that name makes opening the file for writing fail.
    std::filesystem::create_directory(blocked);
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {blocked};
        return TRUE;
    });
    m_messages.clear();
    EXPECT_FALSE(m_dialog.RunTest(CPMakerCalendarTestDlg::kToFile));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(std::string(m_messages[0].GetString()).find("blocked.txt"), std::string::npos);
    korvo::test::SavePicture(m_dialog.m_hWnd, "schedule-test.png");
}
// Plays the main window: counts the run cycle commands it receives and leaves other commands to
// the base class.
class CRunCycleCounter : public CWnd
{
public:
    int cycles = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) != ID_RUN_CYCLE)
            return CWnd::OnCommand(wParam, lParam);
        ++cycles;
        return TRUE;
    }
};

TEST_F(PMakerCalendarTestDlgTest, AWaitingBoxKeepsTheRunCycleTurningInRunModeOnly)
{
    CRunCycleCounter main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    m_dialog.m_pMainWindow = &main;
    Open();
    for (const bool running : {false, true})
    {
        GetMainFrameState().m_runFlag = running ? 1 : 0;
        // The counter is never reset, so each pass compares with its value just before the
        // message.
        const int before = main.cycles;
        // Windows sends this message to the owner of a modal box whose queue has run empty. The
        // pump afterwards lets a queued cycle command arrive before the count is checked.
        m_dialog.SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
        PumpWaitingMessages();
        EXPECT_EQ(main.cycles, before + (running ? 1 : 0)) << running;
    }
    // The run flag is global state, so it is put back to stopped for the tests that follow.
    GetMainFrameState().m_runFlag = 0;
    main.DestroyWindow();
}
TEST_F(PMakerCalendarTestDlgTest, ButtonsDoNothingWhileARunPumpsMessages)
{
    Open();
    m_dialog.ShowWindow(SW_SHOW);
    Type(IDC_SCHEDULE_TEST_FROM, TimeText(m_from));
    Type(IDC_SCHEDULE_TEST_TO, TimeText(m_from + 2 * 3600));
    // Waiting in the queue, these arrive while the run pumps its messages.
    m_dialog.PostMessage(WM_COMMAND, IDCANCEL, 0);
    // Posted, not sent: a sent command would be handled at once, before the run had started.
    m_dialog.PostMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(m_dialog.RunTest(CPMakerCalendarTestDlg::kToBox));
    EXPECT_FALSE(m_dialog.IsRunning());
    EXPECT_TRUE(::IsWindow(m_dialog.m_hWnd));
    EXPECT_TRUE(m_dialog.IsWindowVisible());
    const std::string result = Field(IDC_SCHEDULE_TEST_RESULT).GetString();
    // A single opening marker shows that the queued OK started no second run; two hours at the
    // hourly step give two visits.
    EXPECT_EQ(Count(result, ">>>>>>>>> "), 1);
    EXPECT_EQ(Count(result, "TANK"), 2);
}
} // namespace
