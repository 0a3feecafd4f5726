// The day archive file: golden bytes of a scripted run over a small project holding every
// record type, the change blocks (index widths, the 255-value split, invalid runs, empty
// passes), a run restarted within its shift, a shift longer than a day, a file that cannot be
// written and the buffer's limits, the file held against a second writer while the shift is
// open (another process) and read by others all the while.
#include "korvo/archive/DayFile.h"

#include "korvo/archive/ArchiveQueue.h"
#include "korvo/model/ArchiveRecord.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
constexpr LONGLONG kDayBase = 1706709600; // 2024-01-31 14:00:00
constexpr LONGLONG kShiftEnd = kDayBase + 8 * 3600;

// A time word: the value's low 19 bits and the type in the upper bits of the third byte.
ArchiveBytes& TimeWord(ArchiveBytes& out, unsigned type, unsigned value)
{
    return out.U8(value & 0xFF).U8((value >> 8) & 0xFF).U8(((value >> 16) & 7) | type);
}

// A bit stream, least significant bit first, padded to whole bytes.
Bytes Pack(const std::vector<std::pair<unsigned long long, int>>& fields)
{
    Bytes out;
    int bit = 0;
    for (const auto& [value, count] : fields)
        for (int i = 0; i < count; ++i, ++bit)
        {
            if (bit % 8 == 0)
                out.push_back(0);
            if ((value >> i) & 1)
                out.back() |= static_cast<BYTE>(1 << (bit % 8));
        }
    return out;
}

// Where two byte strings part: empty when equal.
std::string Difference(const Bytes& actual, const Bytes& expected)
{
    if (actual == expected)
        return "";
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    std::string text = "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
                       ", first difference at " + std::to_string(at) + ":";
    for (std::size_t i = at; i < at + 12; ++i)
        text += " " + (i < actual.size() ? std::to_string(actual[i]) : "-") + "/" +
                (i < expected.size() ? std::to_string(expected[i]) : "-");
    return text;
}

// Writes past `bytes` fail while it lives, as on a full disk: the process's file size limit
// (its signal ignored). The day file holds its file open all the shift, so no other opener
// can make its writes fail.
class WriteLimit
{
public:
    explicit WriteLimit(std::size_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~WriteLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
};

ArchiveBytes& Text(ArchiveBytes& out, const std::string& text)
{
    out.Raw(Bytes(text.begin(), text.end()));
    return out.U8(0);
}

class TestDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return m_project; }
    BOOL GetPageListOption() const override { return m_pageList; }
    void WritePageList(CArchive& ar) const override
    {
        CStringArray pages;
        pages.Add("Main");
        ar.WriteObject(&pages);
    }
    CString GetDataFilePath() const override { return m_dataFile; }
    BOOL GetCurrentRecipe(CString& recipe, CString& variant) const override
    {
        recipe = "Bread";
        variant = "Rye";
        return m_recipe;
    }

    CString m_project = "\\plant\\Line.KPR";
    CString m_dataFile = "\\plant\\Line.KDF";
    BOOL m_pageList = FALSE;
    BOOL m_recipe = FALSE;
};

struct Queued
{
    int kind; // 1 values, 2 time mark, 3 value block, 4 async, 5 events
    Bytes bytes;
    int count;
    Bytes groups;
};

class RecordingQueue : public ArchiveQueue
{
public:
    void QueueValues(const BYTE* r, int n, WORD, BOOL) override { Add(1, r, n); }
    void QueueTimeMark(const BYTE* r, int n, WORD, BOOL) override { Add(2, r, n); }
    void QueueValueBlock(const BYTE* r, int n, WORD, const BYTE* list, int listCount, BOOL) override
    {
        Add(3, r, n);
        if (list)
            m_queued.back().groups.assign(list, list + listCount);
    }
    void QueueAsyncValues(const BYTE* r, int n, WORD, BOOL) override { Add(4, r, n); }
    void QueueEvents(const BYTE* buffer, DWORD length, BOOL) override
    {
        m_queued.push_back({5, Bytes(buffer, buffer + length), 0, {}});
    }
    LONG GetQueueLength() const override { return 0; }
    void SetDiscard(BOOL) override {}

    void Add(int kind, const BYTE* r, int n)
    {
        m_queued.push_back({kind, Bytes(r, r + static_cast<std::size_t>(n) * ArchiveRecord::kSize), n, {}});
    }
    std::vector<Queued> m_queued;
};

class DayFileTest : public testing::Test
{
protected:
    DayFileTest()
    {
        korvo::test::LoadEnglishLanguageLibrary();
        m_folder = korvo::test::NewTestFolder();
        m_path = SystemPath(m_folder + "/20240131.2");
        SetCurrentCycleTime(static_cast<LONG>(kDayBase + 100));
    }

    // A variable archived to the day file: an internal long (raw, 32 bits) by default.
    CPMaker& Add(const char* name, BYTE type = 0x81, BOOL dayFile = TRUE, BOOL database = FALSE)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->PMakerType = type;
        variable->Flags.Store = dayFile ? 1 : 0;
        variable->Flags.StoreOdbc = database ? 1 : 0;
        variable->SetArchive(new CPMArchSimple);
        variable->PrepareForRun(FALSE, {});
        variable->SetStoredQuality(CPMaker::kQualityGood);
        m_variables.push_back(std::move(variable));
        return *m_variables.back();
    }

    std::vector<CPMaker*> Variables() const
    {
        std::vector<CPMaker*> list;
        for (const auto& v : m_variables)
            list.push_back(v.get());
        return list;
    }

    // Run start up to the access-level record, as run start and the day change do it.
    void Start(BOOL newFile = TRUE)
    {
        DayFileRunOptions options;
        options.dayFile = TRUE;
        options.database.database = m_database;
        options.database.eventsRaised = m_database;
        options.database.eventsComments = m_database;
        m_file.StartRun(options, m_recordOptions, &m_document, &m_queue);
        m_file.BuildArchiveLists(Variables(), Definitions(), 0);
        m_file.SetShift(m_path, kDayBase, kShiftEnd, kShiftEnd);
        m_started = m_file.StartDayFile(newFile);
    }

    std::vector<CErrorMessage*> Definitions() const
    {
        std::vector<CErrorMessage*> list;
        for (const auto& d : m_definitions)
            list.push_back(d.get());
        return list;
    }

    void Cycle(LONGLONG t)
    {
        SetCurrentCycleTime(static_cast<LONG>(t));
        m_file.UpdateDayFileTimeBase();
    }

    Bytes FileBytes() const { return korvo::test::ReadBytes(m_folder + "/20240131.2"); }

    // The file's header: the mark, the shift and the names of levels 2 to 19.
    static Bytes Header(const std::vector<std::string>& names = {})
    {
        ArchiveBytes out;
        Text(out, "KAF107").U32(kDayBase).U32(kShiftEnd);
        for (int i = 0; i < 18; ++i)
        {
            Bytes field(32, 0);
            if (i < static_cast<int>(names.size()))
                std::copy(names[i].begin(), names[i].end(), field.begin());
            out.Raw(field);
        }
        return out.Get();
    }

    std::string m_folder;
    CString m_path;
    std::vector<std::unique_ptr<CPMaker>> m_variables;
    std::vector<std::unique_ptr<CErrorMessage>> m_definitions;
    TestDocument m_document;
    RecordingQueue m_queue;
    ArchiveRecordOptions m_recordOptions;
    BOOL m_database = FALSE;
    BOOL m_started = FALSE;
    CDayFile m_file;
};

// The whole file of a scripted run that writes every record type: header, day marker and
// file-opened record, the shift-start block with its end offset and page list, the data-file
// event and recipe, run start, access level, a change block, an invalid run, a message text,
// raised event, acknowledgement and comment, an operator value change with its comment, an
// operator text, data-file and recipe events, a time mark, an event cleared and run stop.
TEST_F(DayFileTest, GoldenBytesOfAScriptedRun)
{
    GetMainFrameState().m_accessLevel = 5;
    std::strcpy(GetMainFrameState().m_levelRecords[0].name, "Operator");
    std::strcpy(GetMainFrameState().m_levelRecords[17].name, "Guest");
    m_document.m_pageList = TRUE;
    m_document.m_recipe = TRUE;

    CPMaker& counter = Add("Counter"); // raw item, 32 bits
    counter.SetLong(0x12345678);
    counter.SetText(kTextComment, "Pieces");
    CPMaker& bit = Add("Motor", 0); // raw bit
    bit.SetLong(1);
    CPMaker& level = Add("Level", 2); // smoothed: the value as a float
    level.Flags.ConstType = kValueFloat;
    level.Flags.SmoothType = 3;
    level.SetSmooth(new CPMSmooth);
    level.GetSmooth()->m_output = 1.5f;
    level.Compk = 2.0f;
    level.Compq = -1.0f;
    Add("Flow", 0x81, FALSE, TRUE); // database only: an index, nothing in the file
    auto definition = std::make_unique<CErrorMessage>();
    definition->m_flags |= CErrorMessage::kFlagArchive;
    definition->m_flags &= static_cast<BYTE>(~CErrorMessage::kFlagTextFromVariable);
    definition->m_groupMask = 0x0003;
    definition->m_kind = CErrorMessage::kKindHi;
    definition->SetText(CErrorMessage::kTextMessage, "Pump fault");
    m_definitions.push_back(std::move(definition));
    auto unrecorded = std::make_unique<CErrorMessage>();
    unrecorded->m_flags &= static_cast<BYTE>(~CErrorMessage::kFlagArchive);
    unrecorded->SetText(CErrorMessage::kTextMessage, "Not recorded");
    m_definitions.push_back(std::move(unrecorded));

    Start();
    EXPECT_TRUE(m_started);
    EXPECT_EQ(m_file.GetIndexBits(), 3);
    EXPECT_EQ(m_file.GetFirstDatabaseIndex(), 3);

    Cycle(kDayBase + 160);
    m_file.BeginChangeBlock();
    m_file.RecordValue(counter, FALSE, FALSE, 0, FALSE, TRUE);
    m_file.RecordInvalid(bit);
    m_file.RecordValue(level, FALSE, FALSE, 0, FALSE, TRUE);
    m_file.RecordValue(*m_variables[3], TRUE, FALSE, 0, FALSE, TRUE);
    m_file.EndChangeBlock();
    CErrorMessage& fault = *m_definitions[0];
    m_file.RecordEvent(fault, TRUE, TRUE);
    m_file.RecordEvent(*m_definitions[1], TRUE, TRUE);
    m_file.RecordEventComment(fault, "checked", TRUE, kDayBase + 160, 0);
    m_file.RecordValueChange(counter, "set by hand");
    m_file.WriteOperatorText("Shift note");
    m_file.RecordDataFileEvent(TRUE);
    m_file.WriteTimeMark();
    Cycle(kDayBase + 170);
    m_file.RecordEvent(fault, FALSE, FALSE);
    m_file.StopRun();

    ArchiveBytes expected;
    expected.Raw(
        Header({"Operator", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "Guest"}));
    TimeWord(expected, 0x90, 0);
    TimeWord(expected, 0x18, 100).U16(107);
    const std::size_t blockStart = expected.Get().size();
    TimeWord(expected, 0x20, 100).Str("\\plant\\Line.KPR").U16(4);
    expected.Str("Counter").Str("Pieces").U8(0x81).U8(1).F32(1.0f).F32(0.0f).U8(kValueLong);
    expected.Str("Motor").Str("").U8(0).U8(1).F32(1.0f).F32(0.0f).U8(kValueLong);
    expected.Str("Level").Str("").U8(2).U8(0).F32(2.0f).F32(-1.0f).U8(kValueFloat);
    expected.Str("Flow").Str("").U8(0x81).U8(1).F32(1.0f).F32(0.0f).U8(kValueLong);
    expected.U16(1).U16(0x0003).U8(CErrorMessage::kKindHi).U8(3);
    expected.U16(1);
    ArchiveBytes pages;
    pages.Object("CStringArray").Count(1).Str("Main");
    const std::size_t blockEnd = expected.Get().size() + 4 + pages.Get().size();
    expected.U32(blockEnd).Raw(pages.Get());
    ASSERT_GT(blockEnd, blockStart);
    TimeWord(expected, 0xD0, 100).U16(0).U16(16);
    Text(expected, "\\plant\\Line.KDF");
    TimeWord(expected, 0xB0, 100).Str("Bread").Str("Rye");
    TimeWord(expected, 0x00, 100);
    TimeWord(expected, 0xA0, 100).U8(5);
    // The pass: Counter, then the run of Motor, then Level.
    TimeWord(expected, 0x40, 160).U8(1).Raw(Pack({{0, 3}, {0x5678, 16}, {0x1234, 16}}));
    TimeWord(expected, 0x60, 160).U8(1).U8(1);
    const DWORD half = std::bit_cast<DWORD>(1.5f);
    TimeWord(expected, 0x40, 160).U8(1).Raw(Pack({{2, 3}, {half & 0xFFFF, 16}, {half >> 16, 16}}));
    TimeWord(expected, 0x48, 160).U8(0);
    Text(expected, "Pump fault");
    TimeWord(expected, 0x70, 160).U8(0);
    TimeWord(expected, 0x28, 160).U8(0);
    TimeWord(expected, 0x38, 160);
    Text(expected, "checked");
    TimeWord(expected, 0x50, 160).U8(0).U32(0x12345678);
    TimeWord(expected, 0xF0, 160);
    Text(expected, "set by hand");
    TimeWord(expected, 0x08, 160);
    Text(expected, "Shift note");
    TimeWord(expected, 0xD0, 160).U16(1).U16(16);
    Text(expected, "\\plant\\Line.KDF");
    TimeWord(expected, 0xE0, 160).U16(1).U16(10);
    Text(expected, "Bread\tRye");
    TimeWord(expected, 0x30, 160);
    TimeWord(expected, 0x80, 170).U8(0);
    TimeWord(expected, 0x10, 170);
    EXPECT_EQ(Difference(FileBytes(), expected.Get()), "");
}

// A pass in which nothing changed leaves nothing; a restarted run appends to its shift's
// file without a second header.
TEST_F(DayFileTest, EmptyPassesAndARestartWithinTheShift)
{
    Add("A");
    Start();
    const Bytes first = FileBytes();
    Cycle(kDayBase + 200);
    m_file.BeginChangeBlock();
    m_file.EndChangeBlock();
    m_file.FlushDayFile();
    EXPECT_EQ(FileBytes(), first);
    m_file.StopRun();

    CDayFile again;
    DayFileRunOptions options;
    options.dayFile = TRUE;
    SetCurrentCycleTime(static_cast<LONG>(kDayBase + 300));
    again.StartRun(options, m_recordOptions, &m_document, nullptr);
    again.BuildArchiveLists(Variables(), {}, 0);
    again.SetShift(m_path, kDayBase, kShiftEnd, kShiftEnd);
    ASSERT_TRUE(again.OpenDayFile());
    EXPECT_TRUE(again.IsStarted());
    again.BeginDayFile();
    const Bytes restarted = FileBytes();
    ASSERT_GT(restarted.size(), first.size());
    // Only a day marker and the file-opened record were appended behind the stop record.
    ArchiveBytes tail;
    TimeWord(tail, 0x10, 200);
    TimeWord(tail, 0x90, 0);
    TimeWord(tail, 0x18, 300).U16(107);
    EXPECT_EQ(Bytes(restarted.begin() + static_cast<long>(first.size()), restarted.end()), tail.Get());
    EXPECT_EQ(Bytes(restarted.begin(), restarted.begin() + 7), (Bytes{'K', 'A', 'F', '1', '0', '7', 0}));
    // A continuing run finds its shift's times in the header.
    LONGLONG dayBase = 0;
    LONGLONG shiftEnd = 0;
    ASSERT_TRUE(CDayFile::ReadDayFileShift(m_path, dayBase, shiftEnd));
    EXPECT_EQ(dayBase, kDayBase);
    EXPECT_EQ(shiftEnd, kShiftEnd);
    korvo::test::WriteText(m_folder + "/other", "KRP323 is no day file");
    EXPECT_FALSE(CDayFile::ReadDayFileShift(SystemPath(m_folder + "/other"), dayBase, shiftEnd));
}

// Index widths and blocks: 200 variables take 8-bit indexes and one-byte run fields, 256 take
// 9 bits and two bytes; 300 changes make blocks of 255 and 45; variables 10-12 invalid and 13
// good make one run (10, 3) and a block that goes on with 13.
TEST_F(DayFileTest, IndexWidthsBlocksAndRuns)
{
    struct Case
    {
        int variables;
        int bits;
    };
    for (const Case c : {Case{200, 8}, Case{256, 9}, Case{300, 9}})
    {
        SCOPED_TRACE(c.variables);
        m_variables.clear();
        korvo::test::WriteBytes(m_folder + "/20240131.2", {});
        CFile::Remove(m_path);
        for (int i = 0; i < c.variables; ++i)
        {
            CPMaker& v = Add(("V" + std::to_string(i)).c_str(), 1); // one byte raw
            v.SetLong(i & 0xFF);
        }
        Start();
        EXPECT_EQ(m_file.GetIndexBits(), c.bits);
        const std::size_t before = FileBytes().size();
        Cycle(kDayBase + 500);
        m_file.BeginChangeBlock();
        for (int i = 0; i < c.variables; ++i)
        {
            CPMaker& v = *m_variables[static_cast<std::size_t>(i)];
            if (i >= 10 && i <= 12)
                m_file.RecordInvalid(v);
            else
                m_file.RecordValue(v, FALSE, FALSE, 0, FALSE, TRUE);
        }
        m_file.EndChangeBlock();
        m_file.FlushDayFile();
        const Bytes all = FileBytes();
        const Bytes pass(all.begin() + static_cast<long>(before), all.end());

        ArchiveBytes expected;
        std::vector<std::pair<unsigned long long, int>> fields;
        auto block = [&](int from, int to) {
            fields.clear();
            for (int i = from; i < to; ++i)
            {
                fields.push_back({static_cast<unsigned>(i), c.bits});
                fields.push_back({static_cast<unsigned>(i & 0xFF), 8});
            }
            TimeWord(expected, 0x40, 500).U8(static_cast<unsigned>(to - from)).Raw(Pack(fields));
        };
        block(0, 10);
        TimeWord(expected, 0x60, 500);
        if (c.bits < 9)
            expected.U8(10).U8(3);
        else
            expected.U16(10).U16(3);
        // After the run the next block holds up to 255 values.
        int from = 13;
        while (from < c.variables)
        {
            const int to = std::min(from + 255, c.variables);
            block(from, to);
            from = to;
        }
        EXPECT_EQ(pass, expected.Get());
        m_file.StopRun();
    }
}

// 300 values in one pass without a run: a block of 255 and one of 45.
TEST_F(DayFileTest, ThreeHundredChangesMakeTwoBlocks)
{
    for (int i = 0; i < 300; ++i)
        Add(("V" + std::to_string(i)).c_str(), 0).SetLong(i & 1);
    Start();
    const std::size_t before = FileBytes().size();
    Cycle(kDayBase + 600);
    m_file.BeginChangeBlock();
    for (auto& v : m_variables)
        m_file.RecordValue(*v, FALSE, FALSE, 0, FALSE, TRUE);
    m_file.EndChangeBlock();
    m_file.FlushDayFile();
    const Bytes all = FileBytes();
    const std::size_t firstBits = 255 * 10;
    const std::size_t firstSize = 4 + (firstBits + 7) / 8;
    ASSERT_EQ(all.size(), before + firstSize + 4 + (45 * 10 + 7) / 8);
    EXPECT_EQ(all[before + 3], 255);
    EXPECT_EQ(all[before + 2], 0x40);
    EXPECT_EQ(all[before + firstSize + 3], 45);
    // The second block starts with variable 255's entry: index 255 in 9 bits, then its bit.
    CArchiveRecordReader reader(all.data() + before + firstSize + 4, 2, 9);
    EXPECT_EQ(reader.ReadPackedItemNumber(), 255);
    EXPECT_EQ(reader.ReadBits(1), 1u);
}

// A shift longer than a day: a day marker with day number 1 when the second day begins, and
// the times start at 0 again.
TEST_F(DayFileTest, ShiftLongerThanADay)
{
    Add("A").SetLong(7);
    Start();
    const std::size_t before = FileBytes().size();
    Cycle(kDayBase + 86400 + 5);
    EXPECT_EQ(m_file.GetDayNumber(), 1u);
    EXPECT_EQ(m_file.GetSecondOfDay(), 5u);
    m_file.WriteTimeMark();
    const Bytes all = FileBytes();
    ArchiveBytes expected;
    TimeWord(expected, 0x90, 1);
    TimeWord(expected, 0x30, 5);
    EXPECT_EQ(Bytes(all.begin() + static_cast<long>(before), all.end()), expected.Get());
}

// A clock set back before the shift's start never wraps a record time.
TEST_F(DayFileTest, AClockSetBackKeepsTheShiftStart)
{
    korvo::test::LogCapture log;
    Add("A");
    Start();
    Cycle(kDayBase - 50);
    EXPECT_EQ(m_file.GetSecondOfDay(), 0u);
    EXPECT_EQ(m_file.GetDayNumber(), 0u);
    EXPECT_NE(log.Text().find("before the start of the shift"), std::string::npos);
}

// The file cannot be written (the disk is full): records accumulate until the buffer holds
// more than 6000 bytes, then the day file stops with 30479 and writes nothing more.
TEST_F(DayFileTest, AFileThatCannotBeWrittenStopsTheDayFileAt6000Bytes)
{
    korvo::test::LogCapture log;
    for (int i = 0; i < 4; ++i)
        Add(("V" + std::to_string(i)).c_str());
    Start();
    const Bytes before = FileBytes();
    auto full = std::make_unique<WriteLimit>(before.size());
    int passes = 0;
    while (m_file.IsActive() && passes < 1000)
    {
        Cycle(kDayBase + 200 + passes);
        m_file.BeginChangeBlock();
        for (auto& v : m_variables)
            m_file.RecordValue(*v, FALSE, FALSE, 0, FALSE, TRUE);
        m_file.EndChangeBlock();
        m_file.WriteOperatorText("note written while the file is locked");
        ++passes;
        EXPECT_LE(m_file.GetBytePosition(), CDayFile::kBufferSize);
    }
    EXPECT_FALSE(m_file.IsActive());
    EXPECT_GT(passes, 50);
    EXPECT_NE(log.Text().find("could not be written for too long"), std::string::npos) << log.Text();
    full.reset();
    m_file.WriteOperatorText("after the stop");
    m_file.FlushDayFile();
    EXPECT_EQ(FileBytes(), before);
}

// A file that could not be written for too long is written again at the next time mark once
// it can be: the records the buffer held come first, then a new file-opened record and
// shift-start block, and the run cycle is asked for a full record. While it still cannot be
// written, the attempts say nothing more.
TEST_F(DayFileTest, AStoppedFileIsWrittenAgainAtTheNextTimeMarkWithWhatTheBufferHeld)
{
    korvo::test::LogCapture log;
    for (int i = 0; i < 4; ++i)
        Add(("V" + std::to_string(i)).c_str());
    Start();
    const Bytes before = FileBytes();
    auto full = std::make_unique<WriteLimit>(before.size());
    int passes = 0;
    while (m_file.IsActive() && passes < 1000)
    {
        Cycle(kDayBase + 200 + passes);
        m_file.BeginChangeBlock();
        for (auto& v : m_variables)
        {
            v->SetLong(passes);
            m_file.RecordValue(*v, FALSE, FALSE, 0, FALSE, TRUE);
        }
        m_file.EndChangeBlock();
        ++passes;
    }
    ASSERT_FALSE(m_file.IsActive());
    const std::size_t held = m_file.GetBytePosition();
    ASSERT_GT(held, CDayFile::kStopAbove);
    const int stopLines = log.Count();
    EXPECT_NE(m_file.GetLastFailure().Find("20240131.2"), -1) << m_file.GetLastFailure().GetString();

    // Still full: the time mark tries, fails and says nothing.
    m_file.m_fullRecord = FALSE;
    Cycle(kDayBase + 1300);
    m_file.WriteTimeMark();
    EXPECT_FALSE(m_file.IsActive());
    EXPECT_EQ(log.Count(), stopLines);
    EXPECT_EQ(FileBytes(), before);

    full.reset();
    Cycle(kDayBase + 1360);
    m_file.WriteTimeMark();
    EXPECT_TRUE(m_file.IsActive());
    EXPECT_TRUE(m_file.m_fullRecord);
    EXPECT_NE(log.Text().find("written again"), std::string::npos) << log.Text();
    const Bytes after = FileBytes();
    ASSERT_GT(after.size(), before.size() + held);
    // What the buffer held follows the old end unchanged (its first record is the first
    // change block of the outage, at second 200); then the day marker and the file-opened
    // record of the resumption.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    const std::size_t resumed = before.size() + held;
    EXPECT_EQ(after[before.size() + 2] & 0xF8, 0x40);
    EXPECT_EQ(after[resumed + 2] & 0xF8, 0x90);
    EXPECT_EQ(after[resumed + 5] & 0xF8, 0x18);
    // And later records are written as they come.
    const std::size_t size = after.size();
    m_file.WriteOperatorText("after the outage");
    m_file.FlushDayFile();
    EXPECT_GT(FileBytes().size(), size);
}

// The held file removed and another put at its path: from the next cycle second on the
// records go to the file at the path, not to the removed one.
TEST_F(DayFileTest, AHeldFileRemovedIsLetGoByTheNextSecond)
{
    Add("A");
    Start();
    Cycle(kDayBase + 200);
    m_file.WriteOperatorText("before");
    m_file.FlushDayFile();
    ASSERT_GT(FileBytes().size(), CDayFile::kHeaderSize);
    std::filesystem::remove(m_folder + "/20240131.2");
    korvo::test::WriteBytes(m_folder + "/20240131.2", {});
    Cycle(kDayBase + 201);
    m_file.WriteOperatorText("after");
    m_file.FlushDayFile();
    const Bytes bytes = FileBytes();
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("after"), std::string::npos);
    EXPECT_EQ(text.find("before"), std::string::npos);
}

// A stopped file that is gone from its folder when it is tried again begins anew with its
// header and shift-start block; the records the buffer held for the old file are dropped
// (said), since a reader would meet them before any shift start.
TEST_F(DayFileTest, AStoppedFileThatIsGoneBeginsAnewWithoutTheHeldRecords)
{
    korvo::test::LogCapture log;
    for (int i = 0; i < 4; ++i)
        Add(("V" + std::to_string(i)).c_str());
    Start();
    {
        const WriteLimit full(FileBytes().size());
        for (int pass = 0; m_file.IsActive() && pass < 1000; ++pass)
        {
            Cycle(kDayBase + 200 + pass);
            m_file.BeginChangeBlock();
            for (auto& v : m_variables)
            {
                v->SetLong(pass);
                m_file.RecordValue(*v, FALSE, FALSE, 0, FALSE, TRUE);
            }
            m_file.EndChangeBlock();
        }
        ASSERT_FALSE(m_file.IsActive());
    }
    std::filesystem::remove(m_folder + "/20240131.2");
    Cycle(kDayBase + 1360);
    m_file.WriteTimeMark();
    ASSERT_TRUE(m_file.IsActive());
    EXPECT_NE(log.Text().find("is gone"), std::string::npos) << log.Text();
    const Bytes bytes = FileBytes();
    ASSERT_GT(bytes.size(), CDayFile::kHeaderSize + 10);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + CDayFile::kHeaderSize), Header());
    // Day marker, file-opened record, then the shift-start block.
    EXPECT_EQ(bytes[CDayFile::kHeaderSize + 2] & 0xF8, 0x90);
    EXPECT_EQ(bytes[CDayFile::kHeaderSize + 5] & 0xF8, 0x18);
    EXPECT_EQ(bytes[CDayFile::kHeaderSize + 10] & 0xF8, 0x20);
}

// A day file whose folder was missing at the start gets its header and shift-start block at
// the first time mark after the folder exists.
TEST_F(DayFileTest, AFileThatCouldNotBeCreatedIsCreatedOnceItsFolderExists)
{
    korvo::test::LogCapture log;
    Add("A").SetLong(3);
    const std::string folder = m_folder + "/made later";
    m_path = SystemPath(folder + "/20240131.2");
    Start();
    EXPECT_FALSE(m_started);
    EXPECT_NE(m_file.GetLastFailure().Find("could not be created"), -1);
    Cycle(kDayBase + 160);
    m_file.WriteTimeMark();
    EXPECT_FALSE(m_file.IsActive());
    EXPECT_EQ(log.Count(), 1);

    std::filesystem::create_directories(folder);
    Cycle(kDayBase + 220);
    m_file.WriteTimeMark();
    ASSERT_TRUE(m_file.IsActive());
    const Bytes bytes = korvo::test::ReadBytes(folder + "/20240131.2");
    ASSERT_GT(bytes.size(), CDayFile::kHeaderSize + 10);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{'K', 'A', 'F', '1', '0', '7'}));
    // Day marker, file-opened record, then the shift-start block.
    EXPECT_EQ(bytes[CDayFile::kHeaderSize + 2] & 0xF8, 0x90);
    EXPECT_EQ(bytes[CDayFile::kHeaderSize + 5] & 0xF8, 0x18);
    EXPECT_EQ(bytes[CDayFile::kHeaderSize + 10] & 0xF8, 0x20);
}

// A text longer than the buffer goes to the file right after the buffer, in order.
TEST_F(DayFileTest, ATextLongerThanTheBufferFollowsAFlush)
{
    Add("A").SetLong(3);
    Start();
    Cycle(kDayBase + 200);
    m_file.WriteOperatorText("short");
    const std::string longText(12000, 'x');
    m_file.WriteOperatorText(longText.c_str());
    m_file.WriteOperatorText("after");
    m_file.FlushDayFile();
    const Bytes all = FileBytes();
    ArchiveBytes tail;
    TimeWord(tail, 0x08, 200);
    Text(tail, "short");
    TimeWord(tail, 0x08, 200);
    Text(tail, longText);
    TimeWord(tail, 0x08, 200);
    Text(tail, "after");
    ASSERT_GT(all.size(), tail.Get().size());
    EXPECT_EQ(Bytes(all.end() - static_cast<long>(tail.Get().size()), all.end()), tail.Get());
}

// A file that cannot be created: 30481 with the system's text, the day file inactive, every
// encoder silent; no shift: nothing at all.
TEST_F(DayFileTest, FailuresStopTheDayFile)
{
    korvo::test::LogCapture log;
    Add("A");
    m_path = SystemPath(m_folder + "/missing folder/20240131.2");
    Start();
    EXPECT_FALSE(m_started);
    EXPECT_FALSE(m_file.IsActive());
    EXPECT_NE(log.Text().find("could not be created"), std::string::npos) << log.Text();
    m_file.WriteOperatorText("nothing");
    m_file.SetFailed();
    m_file.RecordValueChange(*m_variables[0], "nothing");
    EXPECT_EQ(m_file.GetBytePosition(), 0u);
}
} // namespace

namespace
{
// Each record written straight to the file stops the day file with its own message when the
// file cannot be written for it (here: the disk is full).
TEST_F(DayFileTest, EachDirectRecordHasItsMessage)
{
    struct Case
    {
        const char* text;
        int step; // the step that finds the file held: 1 file opened, 2 shift start, 3 run mark, 4 level
    };
    const Case cases[] = {
        {"could not be opened: it stops", 1},
        {"opened for the start of the shift", 2},
        {"opened for the run mark", 3},
        {"opened for the access level", 4},
    };
    Add("A");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        korvo::test::LogCapture log;
        DayFileRunOptions options;
        options.dayFile = TRUE;
        m_file.StartRun(options, m_recordOptions, &m_document, nullptr);
        m_file.BuildArchiveLists(Variables(), {}, 0);
        m_file.SetShift(m_path, kDayBase, kShiftEnd, kShiftEnd);
        ASSERT_TRUE(m_file.OpenDayFile());
        std::unique_ptr<WriteLimit> full;
        for (int step = 1; step <= 4; ++step)
        {
            if (step == c.step)
                full = std::make_unique<WriteLimit>(FileBytes().size());
            if (step == 1)
                m_file.BeginDayFile();
            else if (step == 2)
                m_file.WriteShiftStart(FALSE);
            else if (step == 3)
                m_file.WriteRunMark(TRUE);
            else
                m_file.WriteAccessLevel();
            EXPECT_EQ(m_file.IsActive(), step < c.step ? TRUE : FALSE);
        }
        full.reset();
        EXPECT_NE(log.Text().find(c.text), std::string::npos) << log.Text();
        EXPECT_EQ(log.Count(), 1);
    }
}

// From 256 archived variables an index takes two bytes in value changes and invalid runs;
// from 256 recorded definitions a message index takes two bytes. A 16-bit raw value takes two
// bytes in a value change, a 4-bit one a byte.
TEST_F(DayFileTest, WideIndexesInRecords)
{
    for (int i = 0; i < 256; ++i)
        Add(("V" + std::to_string(i)).c_str(), 8).SetLong(i & 0x0F); // four bits
    CPMaker& word = Add("W", 2);
    word.SetLong(0x1234);
    for (int i = 0; i < 256; ++i)
    {
        auto definition = std::make_unique<CErrorMessage>();
        definition->m_flags &= static_cast<BYTE>(~CErrorMessage::kFlagTextFromVariable);
        m_definitions.push_back(std::move(definition));
    }
    Start();
    const std::size_t before = FileBytes().size();
    Cycle(kDayBase + 300);
    m_file.RecordValueChange(word, "");
    m_file.RecordValueChange(*m_variables[3], nullptr);
    m_file.RecordEvent(*m_definitions[255], TRUE, FALSE);
    m_file.FlushDayFile();
    const Bytes all = FileBytes();
    ArchiveBytes expected;
    TimeWord(expected, 0x50, 300).U16(256).U16(0x1234);
    TimeWord(expected, 0x50, 300).U16(3).U8(3);
    TimeWord(expected, 0x70, 300).U16(255);
    EXPECT_EQ(Difference(Bytes(all.begin() + static_cast<long>(before), all.end()), expected.Get()), "");
}
} // namespace

namespace
{
// What another process meets when it opens the file: -1 refused, else the bytes it read
// (none when it opened for writing).
struct Opened
{
    bool opened = false;
    Bytes read;
};

Opened OpenInAnotherProcess(const CString& path, UINT flags)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(channel[0]);
        CFile file;
        const char opened = file.Open(path, flags) ? '1' : '0';
        (void)!::write(channel[1], &opened, 1);
        if (opened == '1' && (flags & 3) == CFile::modeRead)
        {
            char buffer[4096];
            for (UINT n; (n = file.Read(buffer, sizeof buffer)) > 0;)
                (void)!::write(channel[1], buffer, n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    Opened result;
    char flag = '0';
    if (::read(channel[0], &flag, 1) == 1)
        result.opened = flag == '1';
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.read.insert(result.read.end(), buffer, buffer + n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return result;
}
} // namespace

// From the shift's first record until the run stops, the file is held: another process that
// opens it for writing (a second instance, the report generator asking for write access) is
// refused, whatever it denies others; one that reads it as the report generator does reads
// every record flushed so far. Once the run has stopped, writers may open it again.
TEST_F(DayFileTest, ASecondWriterIsRefusedWhileTheShiftIsOpenAndReadersReadOn)
{
    struct Case
    {
        const char* opener;
        UINT flags;
        bool whileHeld;
    };
    const Case cases[] = {
        {"writer denying others writing", CFile::modeReadWrite | CFile::shareDenyWrite, false},
        {"writer denying nothing", CFile::modeWrite | CFile::shareDenyNone, false},
        {"exclusive writer", CFile::modeReadWrite | CFile::shareExclusive, false},
        {"reader denying nothing", CFile::modeRead | CFile::shareDenyNone, true},
    };
    Add("A").SetLong(3);
    Start();
    ASSERT_TRUE(m_started);
    Cycle(kDayBase + 200);
    m_file.WriteOperatorText("written while held");
    m_file.FlushDayFile();
    for (const bool held : {true, false})
    {
        if (!held)
            m_file.StopRun();
        const Bytes written = FileBytes();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.opener) + (held ? ", shift open" : ", run stopped"));
            const Opened other = OpenInAnotherProcess(m_path, c.flags);
            EXPECT_EQ(other.opened, held ? c.whileHeld : true);
            if ((c.flags & 3) == CFile::modeRead)
            {
                EXPECT_EQ(other.read, written);
            }
        }
    }
    // The day file went on untouched by the refused writers.
    const Bytes after = FileBytes();
    ASSERT_GT(after.size(), CDayFile::kHeaderSize);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + CDayFile::kHeaderSize), Header());
}

// A program killed while it writes leaves a file that ends with a whole flush: every flush is
// one write of whole records at the end the writer keeps. The child flushes a pass of four
// values and a text again and again and says the file's size after each; it is killed at
// several points, and the file's growth is whole flushes.
TEST_F(DayFileTest, AKilledWriterLeavesWholeFlushes)
{
    for (int i = 0; i < 4; ++i)
        Add(("V" + std::to_string(i)).c_str());
    for (const int flushesBeforeKill : {2, 7, 40})
    {
        SCOPED_TRACE(flushesBeforeKill);
        std::filesystem::remove(m_folder + "/20240131.2");
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::close(channel[0]);
            Start();
            // One second for every pass: a new minute would add its time mark to one flush, and
            // the child may write a few passes more before the kill reaches it.
            Cycle(kDayBase + 200);
            for (int pass = 0;; ++pass)
            {
                m_file.BeginChangeBlock();
                for (auto& v : m_variables)
                {
                    v->SetLong(pass);
                    m_file.RecordValue(*v, FALSE, FALSE, 0, FALSE, TRUE);
                }
                m_file.EndChangeBlock();
                m_file.WriteOperatorText("a text of the pass");
                m_file.FlushDayFile();
                const auto size = static_cast<long long>(std::filesystem::file_size(m_folder + "/20240131.2"));
                if (::write(channel[1], &size, sizeof size) != sizeof size)
                    ::_exit(1);
            }
        }
        ::close(channel[1]);
        std::vector<long long> sizes;
        long long size = 0;
        while (static_cast<int>(sizes.size()) < flushesBeforeKill &&
               ::read(channel[0], &size, sizeof size) == sizeof size)
            sizes.push_back(size);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(channel[0]);
        ASSERT_EQ(static_cast<int>(sizes.size()), flushesBeforeKill);
        ASSERT_TRUE(WIFSIGNALED(status));
        // A flush: a change block of four 32-bit values and the text (its 22 bytes).
        const long long flush = sizes[1] - sizes[0];
        EXPECT_GT(flush, 22 + 4 + 16);
        const long long start = sizes[0] - flush;
        const auto final = static_cast<long long>(FileBytes().size());
        EXPECT_GE(final, sizes.back());
        EXPECT_EQ((final - start) % flush, 0) << final << " bytes after a start of " << start;
        for (std::size_t i = 1; i < sizes.size(); ++i)
            EXPECT_EQ(sizes[i] - sizes[i - 1], flush);
    }
}
