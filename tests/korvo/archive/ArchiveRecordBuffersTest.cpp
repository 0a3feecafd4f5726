// The run's records for the archive writer, as the day file's operations hand them over:
// golden bytes of value records with and without the byte-order option, a file-archive record
// without a time, event entries (a 124-byte entry, an acknowledgement without comment, a
// cleared event's stamp), start records, time marks and the heartbeat, whole groups in one
// block, and the event buffer handed on before 6000 bytes.
#include "korvo/archive/detail/ArchiveRecordBuffers.h"

#include "korvo/archive/ArchiveQueue.h"
#include "korvo/archive/DayFile.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
constexpr LONGLONG kNow = 1706709760; // 2024-01-31 14:02:40

ArchiveBytes& F64(ArchiveBytes& out, double value, bool bigEndian = false)
{
    unsigned long long bits = 0;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        out.U8(static_cast<unsigned>(bits >> (8 * (bigEndian ? 7 - i : i))) & 0xFF);
    return out;
}

ArchiveBytes& BigU32(ArchiveBytes& out, unsigned long value)
{
    return out.U8((value >> 24) & 0xFF).U8((value >> 16) & 0xFF).U8((value >> 8) & 0xFF).U8(value & 0xFF);
}

// The time, date and timestamp structures of a moment.
ArchiveBytes& Structures(ArchiveBytes& out, int y, int mo, int d, int h, int mi, int s)
{
    out.U16(h).U16(mi).U16(s).U16(y).U16(mo).U16(d);
    return out.U16(y).U16(mo).U16(d).U16(h).U16(mi).U16(s).U32(0);
}

ArchiveBytes& Name(ArchiveBytes& out, const std::string& name)
{
    Bytes field(32, 0);
    std::copy(name.begin(), name.end(), field.begin());
    return out.Raw(field);
}

struct Queued
{
    int kind;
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

class ArchiveRecordBuffersTest : public testing::Test
{
protected:
    ArchiveRecordBuffersTest() { SetCycleTimeMilliseconds(kNow * 1000 + 5); }

    CPMaker& Add(const char* name, DWORD id, BYTE group = 0)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->PMakerType = 0x81;
        variable->PMakerID = id;
        variable->Flags.StoreOdbc = 1;
        variable->Flags.ConstType = kValueFloat;
        auto* archive = new CPMArchSimple;
        archive->ArchTableNum = group;
        variable->SetArchive(archive);
        variable->PrepareForRun(FALSE, {});
        variable->SetStoredQuality(CPMaker::kQualityGood);
        variable->SetFloat(1.0f);
        m_variables.push_back(std::move(variable));
        return *m_variables.back();
    }

    // A run with the database side only.
    void Start(int groupCount = 0)
    {
        DayFileRunOptions options;
        options.database.database = TRUE;
        options.database.fileArchive = TRUE;
        options.database.eventsRaised = TRUE;
        options.database.eventsComments = TRUE;
        m_file.StartRun(options, m_options, nullptr, &m_queue);
        std::vector<CPMaker*> list;
        for (auto& v : m_variables)
            list.push_back(v.get());
        std::vector<CErrorMessage*> definitions;
        for (auto& d : m_definitions)
            definitions.push_back(d.get());
        m_file.BuildArchiveLists(list, definitions, groupCount);
        m_file.SetShift("\\none", kNow - 1000, kNow + 1000, kNow + 1000);
    }

    CErrorMessage& Definition(const char* name, const char* message)
    {
        auto definition = std::make_unique<CErrorMessage>();
        definition->m_flags = static_cast<BYTE>(CErrorMessage::kFlagArchive | (1 << 2));
        definition->m_kind = CErrorMessage::kKindLo;
        definition->SetText(CErrorMessage::kTextKey, name);
        definition->SetText(CErrorMessage::kTextMessage, message);
        m_definitions.push_back(std::move(definition));
        return *m_definitions.back();
    }

    std::vector<std::unique_ptr<CPMaker>> m_variables;
    std::vector<std::unique_ptr<CErrorMessage>> m_definitions;
    ArchiveRecordOptions m_options;
    RecordingQueue m_queue;
    CDayFile m_file;
};

// A good value 1.0: 00 .. F0 3F at 70 without the byte-order option, 3F F0 00 .. with it,
// where the number, the time and the cycle's number within its second are big-endian too.
TEST_F(ArchiveRecordBuffersTest, ValueRecordsWithAndWithoutTheByteOrderOption)
{
    for (BOOL byteOrder : {FALSE, TRUE})
    {
        SCOPED_TRACE(byteOrder);
        m_variables.clear();
        m_queue.m_queued.clear();
        m_options.byteOrder = byteOrder;
        m_options.valueBlockSize = 1;
        CPMaker& temp = Add("Temp", 7);
        Start();
        m_file.RecordValue(temp, TRUE, FALSE, 0, FALSE, TRUE);
        ASSERT_EQ(m_queue.m_queued.size(), 1u);
        EXPECT_EQ(m_queue.m_queued[0].kind, 3);

        ArchiveBytes expected;
        expected.Raw(Bytes(6, 0));
        Structures(expected, 2024, 1, 31, 14, 2, 40);
        Name(expected, "Temp");
        if (byteOrder)
        {
            BigU32(expected, 7);
            F64(expected, 1.0, true).U16(1);
            BigU32(expected, kNow);
            BigU32(expected, kNow).U8(0).U8(5).U16(0).U32(0);
        }
        else
        {
            expected.U32(7);
            F64(expected, 1.0).U16(1).U32(kNow);
            F64(expected, kNow * 1000.0 + 5).U32(0);
        }
        expected.Raw(Bytes(8, 0));
        EXPECT_EQ(m_queue.m_queued[0].bytes, expected.Get());
        EXPECT_EQ(Bytes(expected.Get().begin() + 70, expected.Get().begin() + 78),
                  byteOrder ? Bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}) : Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    }
}

// A file-archive record of a variable without a value time: 1970-01-01 00:00:00, time 0,
// stamp 0.0; handed on when the block is full and at the flush.
TEST_F(ArchiveRecordBuffersTest, FileArchiveRecordWithoutATime)
{
    m_options.fileArchiveBlockSize = 2;
    CPMaker& level = Add("Level", 9);
    level.Flags.StoreWithTime = 1;
    level.SetValueTime(-1);
    Start();
    CArchiveRecordBuffers& records = m_file.Records();
    records.RecordFileArchive(level);
    EXPECT_TRUE(m_queue.m_queued.empty());
    records.RecordFileArchive(level);
    records.RecordFileArchive(level);
    ASSERT_EQ(m_queue.m_queued.size(), 1u);
    EXPECT_EQ(m_queue.m_queued[0].kind, 4);
    EXPECT_EQ(m_queue.m_queued[0].count, 2);
    records.FlushFileArchive();
    ASSERT_EQ(m_queue.m_queued.size(), 2u);
    EXPECT_EQ(m_queue.m_queued[1].count, 1);

    ArchiveBytes expected;
    expected.Raw(Bytes(6, 0));
    Structures(expected, 1970, 1, 1, 0, 0, 0);
    Name(expected, "Level").U32(9);
    F64(expected, 1.0).U16(1).U32(0);
    F64(expected, 0.0).U32(0).Raw(Bytes(8, 0));
    EXPECT_EQ(Bytes(m_queue.m_queued[1].bytes), expected.Get());
}

// A raised event with a 5-character name and a 9-character message: 122 bytes and 2 of
// padding; the acknowledgement without comment carries "-//-" and state 2; the cleared event
// carries the stored raise time with its stamp.
TEST_F(ArchiveRecordBuffersTest, EventEntries)
{
    m_options.settingsNumber = 3;
    CPMaker& pump = Add("Pump", 12);
    CErrorMessage& alarm = Definition("Alarm", "Overheat!");
    alarm.SetVariable(&pump);
    Start();
    m_file.RecordEvent(alarm, TRUE, TRUE);
    SetCycleTimeMilliseconds((kNow + 20) * 1000 + 2);
    m_file.RecordEventComment(alarm, "", FALSE, kNow, 5);
    m_file.RecordEvent(alarm, FALSE, TRUE);
    m_file.Records().FlushEventRecords();
    ASSERT_EQ(m_queue.m_queued.size(), 1u);
    const Bytes& buffer = m_queue.m_queued[0].bytes;

    ArchiveBytes raised;
    raised.U32(124).U32(124).Raw(Bytes(6, 0));
    Structures(raised, 2024, 1, 31, 14, 2, 40).U32(kNow);
    F64(raised, kNow * 1000.0 + 5);
    Structures(raised, 2024, 1, 31, 14, 2, 40).U32(kNow);
    F64(raised, kNow * 1000.0 + 5).U32(12).U8(CErrorMessage::kKindLo - 3).U8(0).U32(3).U16(6);
    raised.Raw(Bytes{'A', 'l', 'a', 'r', 'm', 0, 'O', 'v', 'e', 'r', 'h', 'e', 'a', 't', '!', 0, 0, 0});
    ASSERT_GE(buffer.size(), 124u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 124), raised.Get());

    std::size_t at = 124;
    const std::size_t length = CheckArchiveEventEntry(buffer.data() + at, buffer.size() - at);
    ASSERT_NE(length, 0u);
    ArchiveEventFields comment = ReadArchiveEventEntry(buffer.data() + at);
    EXPECT_EQ(comment.state, ArchiveEvent::kStateComment);
    EXPECT_EQ(comment.text, "-//-");
    EXPECT_EQ(comment.raisedSeconds, kNow);
    EXPECT_EQ(comment.raisedOrdinal, 5);
    EXPECT_EQ(comment.loggedSeconds, kNow + 20);
    at += length;
    ArchiveEventFields cleared = ReadArchiveEventEntry(buffer.data() + at);
    EXPECT_EQ(cleared.state, ArchiveEvent::kStateCleared);
    EXPECT_EQ(cleared.raisedSeconds, kNow);
    EXPECT_EQ(cleared.raisedOrdinal, 5);
    EXPECT_EQ(cleared.text, "Overheat!");
}

// The event buffer is handed on before an entry would take it past 6000 bytes; a text that
// alone would is cut at a character boundary, with a log line.
TEST_F(ArchiveRecordBuffersTest, TheEventBufferIsHandedOnBefore6000Bytes)
{
    korvo::test::LogCapture log;
    CErrorMessage& alarm = Definition("A", "m");
    Start();
    const std::string comment(1000, 'c');
    for (int i = 0; i < 6; ++i)
        m_file.RecordEventComment(alarm, comment.c_str(), TRUE, kNow, 0);
    ASSERT_EQ(m_queue.m_queued.size(), 1u);
    EXPECT_EQ(m_queue.m_queued[0].bytes.size(), 5u * 1112);
    EXPECT_EQ(m_file.Records().GetEventBytes(), 1112u);

    std::string huge(7000, 'x');
    huge += "\xC3\xA9"; // a two-byte character at the end
    huge.insert(5887, "\xC3\xA9");
    m_file.RecordEventComment(alarm, huge.c_str(), TRUE, kNow, 0);
    ASSERT_EQ(m_queue.m_queued.size(), 2u);
    const std::size_t entry = m_file.Records().GetEventBytes();
    EXPECT_LE(entry, 6000u);
    EXPECT_NE(log.Text().find("was too long"), std::string::npos);
    m_file.Records().FlushEventRecords();
    const Bytes& last = m_queue.m_queued.back().bytes;
    ASSERT_NE(CheckArchiveEventEntry(last.data(), last.size()), 0u);
    const ArchiveEventFields read = ReadArchiveEventEntry(last.data());
    // Never half a character.
    EXPECT_EQ(read.text.GetLength(), 5887);
}

// Whole groups travel in one block: a group that does not fit into the rest of the block sends
// the block first, with one table byte per group.
TEST_F(ArchiveRecordBuffersTest, AGroupThatDoesNotFitStartsTheNextBlock)
{
    m_options.groupArchiving = TRUE;
    m_options.valueBlockSize = 4;
    for (int i = 0; i < 3; ++i)
        Add(("A" + std::to_string(i)).c_str(), 1 + i, 0);
    for (int i = 0; i < 3; ++i)
        Add(("B" + std::to_string(i)).c_str(), 10 + i, 1);
    Start(2);
    EXPECT_EQ(m_file.GetGroupIndex("B2"), (1 << 24) | 2);
    EXPECT_EQ(m_file.GetArchiveGroup(*m_variables[4]), 1);
    for (int group = 0; group < 2; ++group)
        for (int i = 0; i < 3; ++i)
            m_file.RecordValue(*m_variables[static_cast<std::size_t>(group * 3 + i)], FALSE, TRUE, group,
                               i == 0, i == 2);
    ASSERT_EQ(m_queue.m_queued.size(), 1u);
    EXPECT_EQ(m_queue.m_queued[0].count, 3);
    EXPECT_EQ(m_queue.m_queued[0].groups, Bytes{0});
    m_file.FlushArchiveBuffers();
    ASSERT_EQ(m_queue.m_queued.size(), 2u);
    EXPECT_EQ(m_queue.m_queued[1].count, 3);
    EXPECT_EQ(m_queue.m_queued[1].groups, Bytes{1});
    EXPECT_EQ(ReadArchiveValueRecord(m_queue.m_queued[1].bytes.data(), ArchiveRecord::kValueBlock, {}).name,
              "B0");
}

// Start records at a new file and time marks: the settings number at 92, the stamp option, the
// asynchronous-archive time with its settings save; the heartbeat instead of time marks.
TEST_F(ArchiveRecordBuffersTest, StartRecordsTimeMarksAndTheHeartbeat)
{
    m_options.timeMarks = TRUE;
    m_options.stamp = TRUE;
    m_options.asyncArchive = TRUE;
    m_options.settingsNumber = 4;
    Add("A", 1);
    Add("B", 2);
    Start();
    int saved = 0;
    m_file.Records().m_saveSettings = [&] { ++saved; };
    m_file.WriteShiftStart(TRUE);
    ASSERT_EQ(m_queue.m_queued.size(), 1u);
    EXPECT_EQ(m_queue.m_queued[0].kind, 1);
    EXPECT_EQ(m_queue.m_queued[0].count, 2);
    const ArchiveValueFields start =
        ReadArchiveValueRecord(m_queue.m_queued[0].bytes.data() + 104, ArchiveRecord::kTimeMarkSet, {});
    EXPECT_EQ(start.name, "B");
    EXPECT_EQ(start.computerId, 4);
    EXPECT_EQ(start.seconds, kNow);
    EXPECT_EQ(m_file.Records().GetAsyncArchiveTime(), kNow);

    SetCycleTimeMilliseconds((kNow + 60) * 1000 + 7);
    m_file.WriteTimeMark();
    ASSERT_EQ(m_queue.m_queued.size(), 2u);
    const Bytes& mark = m_queue.m_queued[1].bytes;
    EXPECT_EQ(m_queue.m_queued[1].kind, 2);
    EXPECT_EQ(ReadLittleDword(mark.data() + 80), 0u); // the stamp instead of the seconds
    ArchiveBytes stamp;
    F64(stamp, (kNow + 60) * 1000.0 + 7).U32(4);
    EXPECT_EQ(Bytes(mark.begin() + 84, mark.begin() + 96), stamp.Get());
    EXPECT_EQ(m_file.Records().GetAsyncArchiveTime(), kNow + 60);
    EXPECT_EQ(saved, 1);

    // Without time marks, the heartbeat: a value record of the first database variable.
    m_options.timeMarks = FALSE;
    m_options.heartbeat = TRUE;
    m_queue.m_queued.clear();
    Start();
    m_file.WriteShiftStart(TRUE);
    EXPECT_EQ(m_file.Records().GetValueCount(), 1);
    m_file.WriteTimeMark();
    EXPECT_EQ(m_file.Records().GetValueCount(), 2);
    m_file.FlushArchiveBuffers();
    ASSERT_EQ(m_queue.m_queued.size(), 1u);
    EXPECT_EQ(ReadArchiveValueRecord(m_queue.m_queued[0].bytes.data(), ArchiveRecord::kValueBlock, {}).name,
              "");
    EXPECT_EQ(
        ReadArchiveValueRecord(m_queue.m_queued[0].bytes.data() + 104, ArchiveRecord::kValueBlock, {}).name,
        "A");
}

// Records without a value at the asynchronous-archive time; an invalid variable's record has
// value 0.0 and validity 0; a name too long for the record is left out with one log line.
TEST_F(ArchiveRecordBuffersTest, RecordsWithoutAValueInvalidValuesAndLongNames)
{
    korvo::test::LogCapture log;
    m_options.valueBlockSize = 10;
    CPMaker& a = Add("A", 1);
    CPMaker& longName = Add("A_name_that_is_longer_than_31_bytes", 2);
    Start();
    m_file.Records().SetAsyncArchiveTime(static_cast<LONG>(kNow + 60));
    m_file.Records().QueueAsyncRecord(a);
    a.SetStoredQuality(CPMaker::kQualityBad);
    m_file.RecordInvalid(a);
    m_file.RecordValue(longName, TRUE, FALSE, 0, FALSE, TRUE);
    m_file.RecordValue(longName, TRUE, FALSE, 0, FALSE, TRUE);
    EXPECT_EQ(m_file.GetFirstDatabaseIndex(), 0);
    EXPECT_EQ(m_file.GetArchiveIndex(longName), 1); // still in the day file's lists
    m_file.FlushArchiveBuffers();
    ASSERT_EQ(m_queue.m_queued.size(), 1u);
    ASSERT_EQ(m_queue.m_queued[0].count, 2);
    const ArchiveValueFields noValue =
        ReadArchiveValueRecord(m_queue.m_queued[0].bytes.data(), ArchiveRecord::kValueBlock, {});
    EXPECT_EQ(noValue.seconds, kNow + 60);
    EXPECT_EQ(noValue.ordinal, 0);
    EXPECT_FALSE(noValue.valid);
    const ArchiveValueFields invalid =
        ReadArchiveValueRecord(m_queue.m_queued[0].bytes.data() + 104, ArchiveRecord::kValueBlock, {});
    EXPECT_EQ(invalid.seconds, kNow);
    EXPECT_EQ(invalid.value, 0.0);
    EXPECT_FALSE(invalid.valid);
    EXPECT_EQ(log.Count(), 1);
}

TEST_F(ArchiveRecordBuffersTest, OptionsFromTheProjectsSettings)
{
    ArchiveSettings settings;
    settings.WideValueTables = TRUE;
    settings.BinaryRecords = TRUE;
    settings.MillisecondTime = TRUE;
    settings.ComputerId = 9;
    settings.ValuesPerTransaction = 25;
    const ArchiveRecordOptions options = ArchiveRecordOptionsFromSettings(settings);
    EXPECT_TRUE(options.groupArchiving);
    EXPECT_TRUE(options.byteOrder);
    EXPECT_TRUE(options.stamp);
    EXPECT_EQ(options.settingsNumber, 9);
    EXPECT_EQ(options.valueBlockSize, 25);
}
} // namespace

namespace
{
// The run cycle's count of cycles within the second stamps the records once it is told.
TEST_F(ArchiveRecordBuffersTest, TheCyclesInTheSecondStampTheRecords)
{
    m_options.valueBlockSize = 1;
    CPMaker& a = Add("A", 1);
    CErrorMessage& alarm = Definition("Alarm", "text");
    Start();
    m_file.Records().SetCyclesInSecond(9);
    m_file.RecordValue(a, TRUE, FALSE, 0, FALSE, TRUE);
    m_file.RecordEvent(alarm, TRUE, TRUE);
    m_file.Records().FlushEventRecords();
    ASSERT_EQ(m_queue.m_queued.size(), 2u);
    EXPECT_EQ(
        ReadArchiveValueRecord(m_queue.m_queued[0].bytes.data(), ArchiveRecord::kValueBlock, {}).ordinal, 9);
    const ArchiveEventFields event = ReadArchiveEventEntry(m_queue.m_queued[1].bytes.data());
    EXPECT_EQ(event.raisedOrdinal, 9);
    EXPECT_EQ(event.loggedOrdinal, 9);
}
} // namespace
