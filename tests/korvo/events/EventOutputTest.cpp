// The event output: the line counter, the print and file buffers with their golden bytes, the
// file written above 5000 bytes and at every flush, events.log created and appended, nothing lost
// while events.log or the printer fails, the raw job of the online printer, the writers of the
// event log's lines with their switches and rights, and the writes of other programs.
#include "korvo/events/EventOutput.h"

#include "korvo/events/EventLines.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/RegistrySettings.h"
#include "lang/ids/Events.h"

#include "platform/base/Clock.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"
#include "platform/ui/RawPrint.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using korvo::test::ReadText;

class EventOutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        WriteProfileString("intl", "sShortDate", "d.M.yyyy");
        WriteProfileString("intl", "sTime", ":");
        BuildLocaleFormats();
        SetClock(&clock);
        archiveFolder = korvo::test::NewTestFolder();
        folders.m_archiveFile = SystemPath(archiveFolder);
        output.m_printerQueue = [this] { return queue; };
    }
    void TearDown() override { SetClock(nullptr); }

    std::string LogFile() const { return archiveFolder + "/events.log"; }
    bool LogFileExists() const { return std::filesystem::exists(LogFile()); }
    // A line of exactly `bytes` bytes in the file (with its CR LF).
    static CString LineOfFileSize(int bytes) { return CString(std::string(bytes - 2, 'x') + "\n"); }

    const LONGLONG now = CTime(2024, 3, 5, 14, 7, 9).GetTime();
    ManualClock clock{now * 1000};
    std::string archiveFolder;
    CRegistrySettings folders;
    CMainFrameState state;
    CEventOutput output{folders, state};
    CString queue = "Office";
    korvo::test::LogCapture log;
};

// The counter runs 0 to 9998 and wraps; the print buffer keeps the line feeds, the file gets
// CR LF; one flush sends the print buffer as one job "Korvo" and appends the file buffer.
TEST_F(EventOutputTest, GoldenBytesAcrossTheCounterWrap)
{
    state.SetEventPrintSwitch(TRUE);
    state.SetEventFileSwitch(TRUE);
    state.SetEventLinesSwitch(TRUE);
    output.m_lineCounter = 9997;
    CErrorMessage definition;
    definition.SetText(CErrorMessage::kTextMessage, "Boiler pressure high");
    definition.m_flags = CErrorMessage::kFlagAcknowledge | (2 << 2); // class 2, its own message text
    EXPECT_TRUE(output.AddEventLogLine(definition, now, IDS_EVENT_LINE_RAISED, -1));
    EXPECT_TRUE(output.AddCommentLine(now + 1, "Checked"));
    EXPECT_TRUE(output.AddEventLogLine(definition, now + 2, IDS_EVENT_LINE_ENDED, 9997));
    EXPECT_TRUE(output.AddEventLogLine(definition, now + 3, IDS_EVENT_LINE_ACKNOWLEDGED, 9997));
    EXPECT_EQ(output.m_lineCounter, 2);

    const std::string lines[] = {
        "9997 5.3.2024 14:07:09 -      RAISED 2 - Boiler pressure high",
        "9998 5.3.2024 14:07:10 -      Checked",
        "   0 5.3.2024 14:07:11 - 9997 ENDED 2 - Boiler pressure high",
        "   1 5.3.2024 14:07:12 - 9997 ACKNOWLEDGED 2 - Boiler pressure high",
    };
    std::string printed;
    std::string filed;
    for (const std::string& line : lines)
    {
        printed += line + "\n";
        filed += line + "\r\n";
    }
    EXPECT_TRUE(output.m_printPending);
    EXPECT_EQ(output.m_printBuffer, printed.c_str());
    EXPECT_EQ(output.m_fileBuffer, filed.c_str());
    EXPECT_FALSE(LogFileExists()); // below the threshold: nothing written yet

    korvo::ui::FileRawPrintSink sink(SystemPath(korvo::test::NewTestFolder()));
    korvo::ui::ScopedRawPrintSink installed(&sink);
    output.FlushEventOutput();
    ASSERT_EQ(sink.GetJobs().size(), 1u);
    EXPECT_EQ(sink.GetJobs()[0].title, "Korvo");
    EXPECT_EQ(sink.GetJobs()[0].queue, "Office");
    EXPECT_EQ(ReadText(HostPath(sink.GetJobs()[0].path.View())), printed);
    EXPECT_EQ(ReadText(LogFile()), filed);
    EXPECT_FALSE(output.m_printPending);
    EXPECT_TRUE(output.m_printBuffer.IsEmpty());
    EXPECT_TRUE(output.m_fileBuffer.IsEmpty());

    // Nothing pending: a flush sends nothing and writes nothing.
    output.FlushEventOutput();
    EXPECT_EQ(sink.GetJobs().size(), 1u);
    EXPECT_EQ(ReadText(LogFile()), filed);
    EXPECT_EQ(log.Count(), 0);
}

// The file buffer is written the moment it holds more than 5000 bytes, not at 5000.
TEST_F(EventOutputTest, TheFileIsWrittenAbove5000BytesNotAt5000)
{
    state.SetEventFileSwitch(TRUE);
    const struct
    {
        int first;
        int second;
        bool written;
    } cases[] = {{2500, 2500, false}, {2500, 2501, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        std::filesystem::remove(LogFile());
        output.m_fileBuffer.Empty();
        output.AddEventLine(LineOfFileSize(c.first));
        output.AddEventLine(LineOfFileSize(c.second));
        EXPECT_EQ(LogFileExists(), c.written);
        EXPECT_EQ(output.m_fileBuffer.GetLength(), c.written ? 0 : c.first + c.second);
        if (c.written)
        {
            EXPECT_EQ(std::filesystem::file_size(LogFile()), static_cast<std::uintmax_t>(c.first + c.second));
        }
    }
}

// With both outputs off the counter still advances, so a later log shows the gap; a line
// without its line feed gets one.
TEST_F(EventOutputTest, LinesWithBothSwitchesOffLeaveGapsInTheNumbers)
{
    state.SetEventLinesSwitch(TRUE);
    output.AddCommentLine(now, "one");
    output.AddCommentLine(now, "two");
    EXPECT_EQ(output.m_lineCounter, 2);
    EXPECT_FALSE(output.m_printPending);
    EXPECT_TRUE(output.m_fileBuffer.IsEmpty());
    state.SetEventFileSwitch(TRUE);
    output.AddCommentLine(now, "three");
    output.AddEventLine("raw line without its end");
    output.FlushEventOutput();
    EXPECT_EQ(ReadText(LogFile()), "   2 5.3.2024 14:07:09 -      three\r\nraw line without its end\r\n");
    EXPECT_EQ(output.m_lineCounter, 4);
}

// A missing events.log is made whole through a temporary file; an existing one is only appended
// to, and another writer is kept out while a block goes in.
TEST_F(EventOutputTest, EventsLogIsCreatedThenOnlyAppended)
{
    EXPECT_TRUE(output.WriteEventLogFile("first\r\n"));
    EXPECT_EQ(ReadText(LogFile()), "first\r\n");
    EXPECT_TRUE(output.WriteEventLogFile("second\r\n"));
    EXPECT_EQ(ReadText(LogFile()), "first\r\nsecond\r\n");
    // Nothing but events.log is left in the folder.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(archiveFolder))
        ++files;
    EXPECT_EQ(files, 1);
    EXPECT_EQ(output.GetEventLogPath(), folders.m_archiveFile + "\\events.log");
}

// events.log that cannot be written (no archive folder; another writer holds it) loses nothing:
// the block is kept, noted once, and written exactly once after the fault is gone.
TEST_F(EventOutputTest, AnUnwritableEventsLogLosesNothing)
{
    state.SetEventFileSwitch(TRUE);
    for (const char* fault : {"missing folder", "another writer"})
    {
        SCOPED_TRACE(fault);
        const bool missingFolder = std::string(fault) == "missing folder";
        const std::string folder = korvo::test::NewTestFolder() + (missingFolder ? "/archive" : "");
        folders.m_archiveFile = SystemPath(folder);
        CFile holder;
        if (!missingFolder)
        {
            korvo::test::WriteText(folder + "/events.log", "old\r\n");
            ASSERT_TRUE(
                holder.Open(SystemPath(folder + "/events.log"), CFile::modeWrite | CFile::shareDenyNone));
        }
        const int logBefore = log.Count();
        std::string expected = missingFolder ? "" : "old\r\n";
        for (int i = 0; i < 3; ++i)
        {
            output.AddEventLine(LineOfFileSize(3000)); // each second line crosses the threshold
            expected += std::string(2998, 'x') + "\r\n";
        }
        output.FlushEventOutput();
        EXPECT_EQ(output.m_fileBuffer, expected.substr(missingFolder ? 0 : 5).c_str());
        EXPECT_EQ(log.Count(), logBefore + 1); // the first failure only
        EXPECT_NE(log.Text().find("cannot be written"), std::string::npos);

        if (missingFolder)
            std::filesystem::create_directory(folder);
        else
            holder.Close();
        output.FlushEventOutput();
        EXPECT_TRUE(output.m_fileBuffer.IsEmpty());
        EXPECT_EQ(ReadText(folder + "/events.log"), expected);
        EXPECT_EQ(log.Count(), logBefore + 2);
        EXPECT_NE(log.Text().find("is written again"), std::string::npos);
        output.FlushEventOutput();
        EXPECT_EQ(ReadText(folder + "/events.log"), expected);
    }
}

// An append that the file system stops part way is cut back: the file keeps only whole blocks,
// and the block is written whole later.
TEST_F(EventOutputTest, AnInterruptedAppendIsCutBackToThePreviousLength)
{
    korvo::test::WriteText(LogFile(), "old line\r\n");
    const std::string block(4000, 'b');
    struct rlimit previous
    {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writes past the limit fail with EFBIG instead of ending the process.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    limited.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const BOOL written = output.WriteEventLogFile(block.c_str());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadText(LogFile()), "old line\r\n");
    EXPECT_TRUE(output.WriteEventLogFile(block.c_str()));
    EXPECT_EQ(ReadText(LogFile()), "old line\r\n" + block);
}

// While events.log fails, at most 4 MiB of lines wait; the oldest go, and the flush logs how
// many.
TEST_F(EventOutputTest, KeptLinesStayWithinTheirLimitOldestFirst)
{
    folders.m_archiveFile = SystemPath(archiveFolder + "/missing");
    state.SetEventFileSwitch(TRUE);
    state.SetEventPrintSwitch(TRUE);
    const int lineBytes = 1000;
    const int lines = CEventOutput::kMaxKeptBytes / lineBytes + 10;
    for (int i = 0; i < lines; ++i)
    {
        CString line = FormatString("%06d", i);
        line += CString(std::string(lineBytes - 8, 'z') + "\n");
        output.AddEventLine(line);
    }
    EXPECT_LE(output.m_fileBuffer.GetLength(), CEventOutput::kMaxKeptBytes);
    EXPECT_LE(output.m_printBuffer.GetLength(), CEventOutput::kMaxKeptBytes);
    // Whole lines only: the newest is the last, the oldest kept follows the dropped ones.
    const int keptFile = output.m_fileBuffer.GetLength() / lineBytes;
    EXPECT_EQ(output.m_fileBuffer.Left(6), FormatString("%06d", lines - keptFile));
    EXPECT_EQ(output.m_fileBuffer.Right(2), "\r\n");
    const int keptPrint = output.m_printBuffer.GetLength() / (lineBytes - 1);
    EXPECT_EQ(output.m_printBuffer.Left(6), FormatString("%06d", lines - keptPrint));
    queue.Empty(); // no printer: the print buffer is dropped at the flush
    output.FlushEventOutput();
    EXPECT_NE(log.Text().find(FormatString("%d event lines for", lines - keptFile).GetString()),
              std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find(FormatString("%d event lines for the printer", lines - keptPrint).GetString()),
              std::string::npos)
        << log.Text();
}

// A port on which nothing listens.
int ClosedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
}

// The real printing service without a server keeps the print buffer; once a job goes through
// it holds every line exactly once.
TEST_F(EventOutputTest, APrinterFailureKeepsTheBufferUntilAJobGoesThrough)
{
    const std::string server = "127.0.0.1:" + std::to_string(ClosedPort());
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    state.SetEventPrintSwitch(TRUE);
    output.AddEventLine("first\n");
    output.FlushEventOutput();
    output.AddEventLine("second\n");
    output.FlushEventOutput();
    ::unsetenv("CUPS_SERVER");
    EXPECT_TRUE(output.m_printPending);
    EXPECT_EQ(output.m_printBuffer, "first\nsecond\n");
    EXPECT_EQ(log.Count(), 1) << log.Text();
    EXPECT_NE(log.Text().find("cannot be printed on Office"), std::string::npos) << log.Text();

    korvo::ui::FileRawPrintSink sink(SystemPath(korvo::test::NewTestFolder()));
    korvo::ui::ScopedRawPrintSink installed(&sink);
    output.FlushEventOutput();
    ASSERT_EQ(sink.GetJobs().size(), 1u);
    EXPECT_EQ(ReadText(HostPath(sink.GetJobs()[0].path.View())), "first\nsecond\n");
    EXPECT_FALSE(output.m_printPending);
    EXPECT_EQ(log.Count(), 2);
    EXPECT_NE(log.Text().find("printed on Office again"), std::string::npos);
}

// Without a printer (or with the PDF one) the print buffer is dropped, noted once per run.
TEST_F(EventOutputTest, WithoutAPrinterTheBufferIsDroppedWithOneLinePerRun)
{
    korvo::ui::FileRawPrintSink sink(SystemPath(korvo::test::NewTestFolder()));
    korvo::ui::ScopedRawPrintSink installed(&sink);
    state.SetEventPrintSwitch(TRUE);
    for (const char* printer : {"", "PDF"})
    {
        SCOPED_TRACE(printer);
        queue = printer;
        const int before = log.Count();
        for (int flush = 0; flush < 3; ++flush)
        {
            output.AddEventLine("line\n");
            output.FlushEventOutput(flush == 2); // the last flush is the run's end
            EXPECT_FALSE(output.m_printPending);
            EXPECT_TRUE(output.m_printBuffer.IsEmpty());
        }
        EXPECT_EQ(log.Count(), before + 1);
    }
    EXPECT_TRUE(sink.GetJobs().empty());
}

// Each writer writes only with its switches: the event lines switch for all of them, and the
// value change and operator text lines their own as well; operator texts need their right.
TEST_F(EventOutputTest, TheLineWritersFollowTheirSwitchesAndRights)
{
    state.SetEventFileSwitch(TRUE);
    CErrorMessage definition;
    definition.SetText(CErrorMessage::kTextMessage, "Door open");
    definition.m_flags = 3 << 2; // class 3, its own message text
    CPMaker variable;
    variable.SetText(kPMakerName, "DOOR_1");
    CPMaker commented;
    commented.SetText(kPMakerName, "TEMP_4");
    commented.SetText(kTextComment, "Kiln temperature");
    commented.Flags.Confirm = 1;

    EXPECT_FALSE(output.AddEventLogLine(definition, now, IDS_EVENT_LINE_MOMENTARY, -1));
    EXPECT_FALSE(output.AddCommentLine(now, "c"));
    state.m_accessLevel = 0;
    EXPECT_FALSE(output.AddOperatorTextLine("t"));
    EXPECT_FALSE(output.AddValueChangeLines(variable, "1", "why"));
    EXPECT_EQ(output.m_lineCounter, 0);

    state.SetEventLinesSwitch(TRUE);
    EXPECT_TRUE(output.AddEventLogLine(definition, now, IDS_EVENT_LINE_MOMENTARY, -1));
    EXPECT_FALSE(output.AddOperatorTextLine("no operator text switch"));
    EXPECT_FALSE(output.AddValueChangeLines(variable, "1", "no value change switch"));
    state.SetOperatorTextLinesSwitch(TRUE);
    state.SetValueChangeLinesSwitch(TRUE);
    EXPECT_TRUE(output.AddOperatorTextLine("Shift handed over"));
    // A variable whose changes are not confirmed has no comment line.
    EXPECT_TRUE(output.AddValueChangeLines(variable, "1", "not a confirmed change"));
    EXPECT_TRUE(output.AddValueChangeLines(commented, "840", "Checked"));
    // Restricted to confirmed changes, the others get no line at all.
    state.SetValueChangeCommentSwitch(TRUE);
    EXPECT_TRUE(output.AddValueChangeLines(commented, "850", "Raised for the glaze"));
    EXPECT_FALSE(output.AddValueChangeLines(variable, "0", ""));
    EXPECT_TRUE(output.AddValueChangeLines(commented, "860", ""));

    // Below full rights the operator text needs its right; a refusal writes nothing of the text.
    state.m_accessLevel = 5;
    EXPECT_FALSE(output.AddOperatorTextLine("secret words"));
    EXPECT_EQ(log.Text(), "Refused at access level 5: enter an operator text\n");
    state.GetLevelRecord(5)->rights[CMainFrameState::kRightOperatorText] = 1;
    EXPECT_TRUE(output.AddOperatorTextLine("Granted"));

    output.FlushEventOutput();
    EXPECT_EQ(ReadText(LogFile()), "   0 5.3.2024 14:07:09 -      EVENT 3 - Door open\r\n"
                                   "   1 5.3.2024 14:07:09 -      Shift handed over\r\n"
                                   "   2 5.3.2024 14:07:09 -      DOOR_1 set to 1\r\n"
                                   "   3 5.3.2024 14:07:09 -      Kiln temperature set to 840\r\n"
                                   "   4 5.3.2024 14:07:09 -      Checked\r\n"
                                   "   5 5.3.2024 14:07:09 -      Kiln temperature set to 850\r\n"
                                   "   6 5.3.2024 14:07:09 -      Raised for the glaze\r\n"
                                   "   7 5.3.2024 14:07:09 -      Kiln temperature set to 860\r\n"
                                   "   8 5.3.2024 14:07:09 -      Granted\r\n");
}

// Writes of other programs reach the log whatever the line switches say (the output switches
// still decide), with the variable's name, the value written and the one before, the channel
// and the peer; a line break in a peer's text or value makes no second line. The output
// records them from its construction to its end.
TEST_F(EventOutputTest, WritesOfOtherProgramsAreLoggedWhateverTheLineSwitchesSay)
{
    state.SetEventFileSwitch(TRUE);
    CPMaker variable;
    variable.SetText(kPMakerName, "PUMP_SP");
    variable.SetText(kTextComment, "Pump set point");
    ASSERT_EQ(CSeam<ExternalWriteLog>::Get(), &output);
    CSeam<ExternalWriteLog>::Get()->RecordExternalWrite(variable, "DDE", "10.0.0.7:5000 (network)", "40",
                                                        "42");
    CSeam<ExternalWriteLog>::Get()->RecordExternalWrite(variable, "OPC", "process 4711 (x\r\ny)", "42",
                                                        "4\n3");
    output.FlushEventOutput();
    EXPECT_EQ(
        ReadText(LogFile()),
        "   0 5.3.2024 14:07:09 -      PUMP_SP set to 42 (was 40; DDE write by 10.0.0.7:5000 (network))\r\n"
        "   1 5.3.2024 14:07:09 -      PUMP_SP set to 4 3 (was 42; OPC write by process 4711 (x  y))\r\n");
    {
        CEventOutput other(folders, state);
        EXPECT_EQ(CSeam<ExternalWriteLog>::Get(), &other);
    }
    EXPECT_EQ(CSeam<ExternalWriteLog>::Get(), nullptr);
}

TEST_F(EventOutputTest, TheRunningProgramsOutputIsPublished)
{
    EXPECT_EQ(CSeam<CEventOutput>::Get(), nullptr);
    {
        CEventOutput published(folders, state);
        CSeam<CEventOutput>::Install(&published);
        EXPECT_EQ(CSeam<CEventOutput>::Get(), &published);
    }
    // An output that goes takes its installation with it.
    EXPECT_EQ(CSeam<CEventOutput>::Get(), nullptr);
}
} // namespace
