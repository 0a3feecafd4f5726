// The name of a pasted report asked again until it is free (case counts, only OK leaves the
// dialog, 63 characters at most), and the database's time stamps as the engine's times through
// the configured zone.
#include "korvorep/core/DbTimestamp.h"
#include "korvorep/core/ReportNameDlg.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/TimeZone.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// The user's answers, one per wait of a name dialog: a name then OK, or Cancel.
struct Answer
{
    // When false the dialog gets Cancel and the name is not used.
    bool ok;
    std::string name;
};

// Drives the modal name dialog without a user. A test queues its answers first and then calls
// AskFreeReportName, whose dialog waits in the message loop, where the hook fills in the name and
// presses the button.
class ReportNameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        // Makes "Shift" a taken name in the document, so that asking for it opens the dialog.
        m_document.GetReport(0)->m_strName = "Shift";
    }
    // The hook belongs to the whole message loop, not to the fixture, and would otherwise go on
    // answering in later tests.
    void TearDown() override { SetMessageLoopBlockHook({}); }

    // Runs the answers; returns the names each new dialog showed.
    std::shared_ptr<std::vector<std::string>> Answer(std::vector<::Answer> answers)
    {
        // The hook runs after this function has returned, so what it works on is shared by
        // pointer. The test reads the shown names through the same pointer once the dialogs are
        // closed.
        auto shown = std::make_shared<std::vector<std::string>>();
        auto queue = std::make_shared<std::vector<::Answer>>(std::move(answers));
        auto last = std::make_shared<HWND>(nullptr);
        auto picture = std::make_shared<bool>(false);
        SetMessageLoopBlockHook([shown, queue, last, picture] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            // The loop can also block while another window is active. Only a dialog with the name
            // field is answered, and only while answers are left.
            if (!dialog || !dialog->GetDlgItem(IDC_REP_REPORT_NAME) || queue->empty())
                return;
            // A dialog that stays open after Cancel keeps its handle, so its name is noted once
            // and not at every wait.
            if (dialog->m_hWnd != *last)
            {
                *last = dialog->m_hWnd;
                CString text;
                dialog->GetDlgItemText(IDC_REP_REPORT_NAME, text);
                shown->push_back(text.Str());
                if (!*picture)
                {
                    *picture = true;
                    dialog->UpdateWindow();
                    SaveScreenshot(dialog->m_hWnd, "k88-report-name-dialog.png");
                }
            }
            // The answer leaves the queue before the command is sent. SendMessage returns only
            // when the dialog has handled it, and a wait during that time must find the next
            // answer.
            const ::Answer answer = queue->front();
            queue->erase(queue->begin());
            if (answer.ok)
            {
                dialog->SetDlgItemText(IDC_REP_REPORT_NAME, answer.name.c_str());
                dialog->SendMessage(WM_COMMAND, IDOK, 0);
            }
            else
                dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        return shown;
    }

    CKorvolibDoc m_document;
};
} // namespace

TEST_F(ReportNameTest, ATakenNameIsAskedAgainUntilItIsFree)
{
    // Four answers serve two dialogs. The first ignores Cancel and closes on "Shift", which is
    // taken, so a second one opens with that name. It ignores Cancel too and closes on "shift",
    // which is free.
    auto shown = Answer({{false, ""}, {true, "Shift"}, {false, ""}, {true, "shift"}});
    CString name = "Shift";
    AskFreeReportName(nullptr, m_document, name);
    EXPECT_EQ(name, "shift") << "names that differ in case are different";
    EXPECT_EQ(*shown, (std::vector<std::string>{"Shift", "Shift"})) << "Cancel left the first one open";

    // A free name asks nothing.
    CString free = "Night";
    // The four answers are used up by now, so a dialog opened here by mistake would not be
    // answered.
    AskFreeReportName(nullptr, m_document, free);
    EXPECT_EQ(free, "Night");
}

TEST_F(ReportNameTest, TheNameKeepsAtMost63Characters)
{
    // The limit counts bytes: 62 letters and the two bytes of the last character make 64. A plain
    // cut at 63 would keep half of that character.
    const struct
    {
        std::string typed;
        std::string kept;
    } cases[] = {
        {std::string(70, 'a'), std::string(63, 'a')},
        {std::string(63, 'b'), std::string(63, 'b')},
        // A two-byte character across the limit is left out whole.
        {std::string(62, 'c') + "\xC3\xA9", std::string(62, 'c')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed.size());
        // Each round puts a new hook with its own single answer in place of the last one. The list
        // of shown names is not needed here.
        Answer({{true, c.typed}});
        CString name = "Shift";
        AskFreeReportName(nullptr, m_document, name);
        EXPECT_EQ(name.Str(), c.kept);
    }
}

TEST(TimestampToTimeTest, LocalStampsThroughTheConfiguredZone)
{
    // In the POSIX form -1 means one hour ahead of universal time. Daylight time runs from the
    // last Sunday of March at 2:00 to the last Sunday of October at 3:00.
    TimeZone central = *ParsePosixZone("CET-1CEST,M3.5.0,M10.5.0/3");
    TimeZone noDaylight = central;
    noDaylight.parameters.daylight = 0;
    noDaylight.parameters.daylightBias = 0;
    // Nothing is checked here, so that impossible dates such as month 0 reach TimestampToTime as
    // they are.
    const auto stamp = [](int y, int mo, int d, int h, int mi, int s, unsigned fraction = 0) {
        SQL_TIMESTAMP_STRUCT t{};
        t.year = static_cast<SQLSMALLINT>(y);
        t.month = static_cast<SQLUSMALLINT>(mo);
        t.day = static_cast<SQLUSMALLINT>(d);
        t.hour = static_cast<SQLUSMALLINT>(h);
        t.minute = static_cast<SQLUSMALLINT>(mi);
        t.second = static_cast<SQLUSMALLINT>(s);
        t.fraction = fraction;
        return t;
    };
    // Noon on 1 July 2024 is 1719835200 in universal time. The central zone takes off 7200 seconds
    // in summer, and 3600 with daylight saving off. The last time accepted is 2^32 - 1; one second
    // later, like a date before 1970 or a zero month or day, gives -1.
    const struct
    {
        const char* what;
        const TimeZone* zone;
        SQL_TIMESTAMP_STRUCT stamp;
        LONGLONG time;
    } cases[] = {
        {"summer: daylight saving", &central, stamp(2024, 7, 1, 12, 0, 0), 1719828000},
        {"winter: standard time", &central, stamp(2024, 1, 15, 12, 0, 0), 1705316400},
        {"the fraction is ignored", &central, stamp(2024, 7, 1, 12, 0, 0, 999999999), 1719828000},
        {"daylight saving off", &noDaylight, stamp(2024, 7, 1, 12, 0, 0), 1719831600},
        {"the default zone is universal time", nullptr, stamp(2024, 7, 1, 12, 0, 0), 1719835200},
        {"the spring gap: 02:30 does not exist; the dates say daylight time", &central,
         stamp(2024, 3, 31, 2, 30, 0), 1711845000},
        {"the autumn hour twice: one of the two", &central, stamp(2024, 10, 27, 2, 30, 0), 0},
        {"the last second the engine holds", nullptr, stamp(2106, 2, 7, 6, 28, 15), 4294967295LL},
        {"after it", nullptr, stamp(2106, 2, 7, 6, 28, 16), -1},
        {"before 1970", nullptr, stamp(1969, 12, 31, 23, 59, 59), -1},
        {"month 0", nullptr, stamp(2024, 0, 10, 12, 0, 0), -1},
        {"day 0", nullptr, stamp(2024, 5, 0, 12, 0, 0), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetConfiguredZone(c.zone ? *c.zone : TimeZone{});
        const LONGLONG time = TimestampToTime(c.stamp);
        // The 0 in the table stands for the doubled hour, not for a time. 02:30 on that night is
        // 00:30 universal time under daylight time and 01:30 under standard time, 3600 seconds
        // apart, and either is accepted.
        if (c.time == 0)
            EXPECT_TRUE(time == 1729989000 || time == 1729992600) << time;
        else
            EXPECT_EQ(time, c.time);
    }
    // The configured zone is global, so it is set back for the tests that follow.
    SetConfiguredZone(TimeZone{});
}
