// The program log: the exact line, the cut of long lines in the list, the bounded list, the
// trimmed file, lines kept while the file is held by another opener, many threads, and the
// lines of the platform layers.
#include "korvo/util/ProgramLog.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/Utilities.h"

#include "platform/base/Clock.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
class ProgramLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both settings must be in the profile before BuildLocaleFormats runs, because the exact
        // lines expected below depend on them.
        WriteProfileString("intl", "sShortDate", "d.M.yyyy");
        WriteProfileString("intl", "sTime", ":");
        BuildLocaleFormats();
        m_folder = korvo::test::NewTestFolder();
        // The first number is the size at which the file gets trimmed, the second the size a trim
        // keeps.
        m_log.SetLogFile(SystemPath(m_folder), 150000, 100000);
    }

    std::string FileText() const { return korvo::test::ReadText(m_folder + "/korvo.log"); }

    // Splits the file at CR LF and reports any text that has no line end, so a partly written line
    // shows up in each test that reads the lines.
    std::vector<std::string> FileLines() const
    {
        std::vector<std::string> lines;
        const std::string text = FileText();
        std::size_t start = 0;
        while (start < text.size())
        {
            const std::size_t end = text.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "a line without its CR LF";
            // Without this exit the search would go on from npos + 2, which wraps round to 1, and
            // might never end.
            if (end == std::string::npos)
                break;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    std::vector<std::string> ListLines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < m_log.m_logError.GetSize(); ++i)
            lines.push_back(m_log.m_logError.GetAt(i).Str());
        return lines;
    }

    // CTime takes these parts as local time, and the log prints local time, so the expected texts
    // hold in any time zone.
    static LONGLONG At(int h, int m, int s) { return CTime(2005, 3, 15, h, m, s).GetTime(); }

    std::string m_folder;
    CProgramLog m_log;
};

std::string Text(int i)
{
    return "line " + std::to_string(i);
}
} // namespace

TEST_F(ProgramLogTest, LinesHaveTheExactFormatInTheListAndTheFile)
{
    m_log.m_logError.AddError("Connection lost", At(12, 30, 45));
    m_log.m_logError.AddError("Run started", At(9, 5, 0));
    EXPECT_EQ(ListLines(), (std::vector<std::string>{" 15.3.2005 12:30:45 \tConnection lost",
                                                     " 15.3.2005 09:05:00 \tRun started"}));
    EXPECT_EQ(FileText(), " 15.3.2005 12:30:45 \tConnection lost\r\n 15.3.2005 09:05:00 \tRun started\r\n");
    // The time part takes 21 characters. With "Connection lost" that makes 36 and one more for the
    // line, 37; with "Run started" it is 32 and one, 33.
    EXPECT_EQ(m_log.m_logError.GetTotalSize(), 37u + 33u); // characters and one per line

    // The manual clock counts milliseconds. The 999 extra ones must not round the time up to
    // 23:59:59.
    ManualClock clock(At(23, 59, 58) * 1000 + 999, 0);
    SetClock(&clock);
    m_log.m_logError.AddError("now");
    SetClock(nullptr);
    EXPECT_EQ(ListLines().back(), " 15.3.2005 23:59:58 \tnow");
}

TEST_F(ProgramLogTest, LongLinesAreCutInTheListOnlyAndNeverInsideACharacter)
{
    const std::string prefix = " 15.3.2005 12:30:45 \t"; // 21 characters
    // Together with the prefix this gives exactly 1000 characters, the longest line that stays
    // uncut.
    const std::string fits(1000 - prefix.size(), 'a');
    const std::string longer(1000, 'b'); // with the prefix: 1021 characters
    // 978 letters and the prefix make 999 bytes, so the two-byte character added next would lie
    // across the limit of 1000.
    std::string wide(1000 - prefix.size() - 1, 'c');
    wide += "\xC4\x8D"; // the 1000th and 1001st bytes
    m_log.m_logError.AddError(fits.c_str(), At(12, 30, 45));
    m_log.m_logError.AddError(longer.c_str(), At(12, 30, 45));
    m_log.m_logError.AddError(wide.c_str(), At(12, 30, 45));
    const auto list = ListLines();
    EXPECT_EQ(list[0], prefix + fits);
    EXPECT_EQ(list[1], (prefix + longer).substr(0, 1000) + "........");
    // Both bytes of the character are dropped, which leaves 999 bytes before the dots; cutting at
    // 1000 would leave half a character.
    EXPECT_EQ(list[2], prefix + wide.substr(0, wide.size() - 2) + "........");
    const auto file = FileLines();
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[1], prefix + longer);
    EXPECT_EQ(file[2], prefix + wide);
}

TEST_F(ProgramLogTest, TheListKeepsItsNewestLinesWithinThirtyThousandCharacters)
{
    for (int i = 0; i < 1000; ++i)
        m_log.m_logError.AddError((Text(i) + std::string(70, '.')).c_str(), At(1, 2, 3));
    const auto list = ListLines();
    DWORD total = 0;
    for (const auto& line : list)
        total += static_cast<DWORD>(line.size()) + 1;
    // The running total must match a fresh sum over the lines that are left, so removing old lines
    // has to subtract exactly what adding them had counted.
    EXPECT_EQ(m_log.m_logError.GetTotalSize(), total);
    EXPECT_LE(total, CLogErrorArray::kMaxTotalSize);
    // One more line of the same length would not have fit, so no more old lines were dropped than
    // necessary.
    EXPECT_GT(total + list.back().size() + 1, CLogErrorArray::kMaxTotalSize);
    EXPECT_NE(list.back().find(Text(999)), std::string::npos);
    // The thousand lines come to about 101000 bytes, below the trim size of 150000 set in the
    // fixture.
    EXPECT_EQ(FileLines().size(), 1000u); // the file has them all
}

TEST_F(ProgramLogTest, TheFileIsTrimmedToItsNewestWholeLines)
{
    // Trim size and kept size are equal here, so trimming sets in early and repeats often.
    m_log.SetLogFile(SystemPath(m_folder), 1000, 1000);
    for (int i = 0; i < 60; ++i)
    {
        m_log.m_logError.AddError(Text(i).c_str(), At(1, 2, 3));
        const std::string text = FileText();
        // Trimmed before each line is added: at most the normal size and the new line.
        EXPECT_LE(text.size(), 1000u + 30u);
        // Each line begins with the date, so a file beginning with it was cut at the start of a
        // line.
        ASSERT_EQ(text.rfind(" 15.3.2005", 0), 0u) << "the file starts inside a line";
    }
    const auto lines = FileLines();
    EXPECT_EQ(lines.back(), " 15.3.2005 01:02:03 \t" + Text(59));
    // Consecutive newest lines.
    for (std::size_t i = 1; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].substr(21), Text(static_cast<int>(60 - lines.size() + i)));
    }

    // A larger maximum keeps more; the normal size is what the trim keeps.
    m_log.SetLogFile(SystemPath(m_folder), 5000, 2000);
    // These 200 lines take 6090 bytes, enough to pass the maximum of 5000 and force a trim.
    for (int i = 0; i < 200; ++i)
        m_log.m_logError.AddError(Text(i).c_str(), At(1, 2, 3));
    EXPECT_LE(FileText().size(), 5000u + 30u);
}

TEST_F(ProgramLogTest, LinesWaitWhileTheFileIsHeldAndFollowInOrder)
{
    const CString path = SystemPath(m_folder + "/korvo.log");
    {
        CFile holder;
        // Exclusive sharing keeps the log from opening the file, and modeCreate leaves it empty.
        ASSERT_TRUE(holder.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
        m_log.m_logError.AddError("A", At(1, 0, 0));
        m_log.m_logError.AddError("B", At(2, 0, 0));
        // Two and not four: the reports about the failed writes go to the list but do not wait for
        // the file themselves.
        EXPECT_EQ(m_log.GetPendingCount(), 2u);
        m_log.FlushLog(); // the timer's flush: still held, nothing recorded
        EXPECT_EQ(m_log.GetPendingCount(), 2u);
    }
    const auto list = ListLines();
    ASSERT_EQ(list.size(), 4u); // each failed line is followed by the report
    EXPECT_NE(list[1].find(path.GetString()), std::string::npos);
    EXPECT_NE(list[3].find(path.GetString()), std::string::npos);
    // Releasing the file does not write anything by itself; the waiting lines need another line or
    // a flush.
    EXPECT_EQ(FileText(), "");

    // The new line first lets the waiting ones out, so the file stays in the order in which the
    // lines were added.
    m_log.m_logError.AddError("C", At(3, 0, 0));
    EXPECT_EQ(m_log.GetPendingCount(), 0u);
    EXPECT_EQ(FileLines(), (std::vector<std::string>{" 15.3.2005 01:00:00 \tA", " 15.3.2005 02:00:00 \tB",
                                                     " 15.3.2005 03:00:00 \tC"}));
}

TEST_F(ProgramLogTest, TheTimersFlushWritesThePendingLines)
{
    m_log.FlushLog(); // nothing pending: no file
    EXPECT_FALSE(korvo::test::ReadText(m_folder + "/korvo.log").size());
    {
        CFile holder;
        ASSERT_TRUE(holder.Open(SystemPath(m_folder + "/korvo.log"),
                                CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
        m_log.m_logError.AddError("waiting", At(1, 0, 0));
    }
    m_log.FlushLog();
    EXPECT_EQ(m_log.GetPendingCount(), 0u);
    EXPECT_EQ(FileLines(), (std::vector<std::string>{" 15.3.2005 01:00:00 \twaiting"}));

    m_log.m_logWritable = FALSE; // while the writer reports: nothing is written
    m_log.m_logError.AddError("quiet", At(1, 0, 0));
    m_log.m_logWritable = TRUE;
    EXPECT_EQ(FileLines().size(), 1u);
}

TEST_F(ProgramLogTest, AtMostSixHundredLinesWaitAndTheNewestAreKept)
{
    {
        CFile holder;
        ASSERT_TRUE(holder.Open(SystemPath(m_folder + "/korvo.log"),
                                CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
        // Five lines more than may wait, so numbers 0 to 4 are pushed out.
        for (int i = 0; i < 605; ++i)
            m_log.m_logError.AddError(Text(i).c_str(), At(1, 0, 0));
        EXPECT_EQ(m_log.GetPendingCount(), 600u);
    }
    m_log.m_logError.AddError("after", At(1, 0, 0));
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 601u);
    EXPECT_EQ(lines.front().substr(21), Text(5));
    EXPECT_EQ(lines[599].substr(21), Text(604));
    EXPECT_EQ(lines.back().substr(21), "after");
}

TEST_F(ProgramLogTest, WithoutAProgramFolderLinesWait)
{
    // An empty folder leaves the log without a file to write, and the line waits as it does for a
    // locked file.
    m_log.SetLogFile("", 150000, 100000);
    m_log.m_logError.AddError("x", At(1, 0, 0));
    EXPECT_EQ(m_log.GetPendingCount(), 1u);
    m_log.SetLogFile(SystemPath(m_folder), 150000, 100000);
    m_log.FlushLog();
    EXPECT_EQ(FileLines(), (std::vector<std::string>{" 15.3.2005 01:00:00 \tx"}));
}

TEST_F(ProgramLogTest, LinesFromManyThreadsStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value, because the loop changes t while the threads are
        // running.
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i)
                m_log.m_logError.AddError(("thread " + std::to_string(t) + " " + Text(i)).c_str(),
                                          At(4, 5, 6));
        });
    }
    // Both the file and the list are read only after every writer has ended.
    for (auto& thread : threads)
        thread.join();
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    for (const auto& line : lines)
    {
        std::istringstream in(line.substr(21));
        std::string word, lineWord;
        int thread = -1, index = -1;
        in >> word >> thread >> lineWord >> index;
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        // Lines of different threads may mix freely, but within one thread the numbers must run
        // from 0 without a gap.
        EXPECT_EQ(index, next[thread]++) << "lines of one thread out of order";
    }
    // The 600 lines have at most 39 characters each with the line's own one, 23400 in all, so the
    // list's limit removes none.
    EXPECT_EQ(m_log.m_logError.GetSize(), kThreads * kLines);
}

TEST(ProgramLogPublishingTest, TheProgramsLogIsPublishedByItsOwner)
{
    EXPECT_EQ(GetProgramLog(), nullptr);
    CProgramLog log;
    // What gets published is a pointer to the error list inside the log, not a copy. It has to be
    // withdrawn before the log goes out of scope.
    SetProgramLog(&log.m_logError);
    EXPECT_EQ(GetProgramLog(), &log.m_logError);
    SetProgramLog(nullptr);
}

// The platform layers write their lines from threads of their own, which end without the
// program's worker cleanup: a line from such a thread leaves no time cache there, while the
// thread that published the log keeps its own; without a log the line is refused.
TEST(ProgramLogPublishingTest, ALayersLineLeavesNoTimeCacheOnAThreadOfItsOwn)
{
    UtilitiesStart();
    CProgramLog log;
    SetProgramLog(&log.m_logError);
    EXPECT_TRUE(AddLayerLine("from the program's thread"));
    // The publishing thread used its cache for the line above and must still have it afterwards.
    EXPECT_TRUE(GetThreadTimeCache()->valid) << "the publishing thread's cache went";
    bool added = false;
    bool freshThere = false;
    std::thread([&] {
        added = AddLayerLine("from a layer's thread") != FALSE;
        // Asking for the cache may itself set one up on this thread, so the sign of a cleaned
        // thread is a cache that is not valid yet. The call below then frees it before the thread
        // ends.
        freshThere = !GetThreadTimeCache()->valid;
        FreeThreadTimeCache();
    }).join();
    // The thread was joined, so its two results can be read here without a lock.
    EXPECT_TRUE(added);
    EXPECT_TRUE(freshThere) << "the layer thread's cache was kept";
    SetProgramLog(nullptr);
    EXPECT_FALSE(AddLayerLine("without a log"));
    std::string lines;
    // Gathers the list into one text, since the checks care about which messages arrived and not
    // about their times.
    for (int i = 0; i < log.m_logError.GetSize(); ++i)
        lines += log.m_logError.GetAt(i).Str() + "\n";
    for (const char* line : {"from the program's thread", "from a layer's thread"})
        EXPECT_NE(lines.find(line), std::string::npos) << lines;
    EXPECT_EQ(lines.find("without a log"), std::string::npos);
    UtilitiesStop();
    FreeThreadTimeCache();
    SetThreadTimeCacheSource(nullptr);
}
