// Archiving of a process variable: the simple decision (periodic gate, changes of validity
// and time stamp, the archive dead band), the traffic check, the decisions that depend on a
// master variable, the value in byte-aligned and bit-packed records (golden bytes, both
// ways), and the short descriptions in archive files, the project file and data files.
#include "korvo/model/PMaker.h"

#include "korvo/model/ArchiveRecord.h"
#include "korvo/model/Dbs.h"
#include "korvo/util/FileVersions.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/model/RunCycleState.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
// Fixes the two message texts for the tests; for another id the function returns FALSE and leaves
// `out` as it was. Both texts end in a colon and a space because the log line goes on with the
// variable's name.
BOOL TrafficTexts(UINT id, CString& out)
{
    if (id != 30404 && id != 30547)
        return FALSE;
    out = id == 30404 ? "Value band raised: " : "Archive band raised: ";
    return TRUE;
}

// The string loader and the program log are process-wide, so the constructor installs the test's
// own and the destructor takes them out while m_log still exists. Each test starts with an empty
// log and can index its messages from 0.
class PMakerArchiveTest : public testing::Test
{
protected:
    PMakerArchiveTest()
    {
        m_previousLoader = GetStringLoader();
        SetStringLoader(TrafficTexts);
        SetProgramLog(&m_log);
    }
    ~PMakerArchiveTest() override
    {
        SetStringLoader(m_previousLoader);
        SetProgramLog(nullptr);
    }

    // An internal long variable with archiving settings, prepared for the run at `now`.
    template <class Settings = CPMArchSimple> Settings* Archived(CPMaker& variable, LONG interval, LONG now)
    {
        SetCurrentCycleTime(now);
        variable.PMakerType = 0x81;
        variable.SetText(kPMakerName, "VAR");
        auto* settings = new Settings;
        settings->Interval = interval;
        variable.SetArchive(settings);
        variable.PrepareForRun(FALSE, {});
        // Set after PrepareForRun; a test that prepares a second time sets the quality again.
        // Decisions depend on it: a stamp or master variable with quality 0x00 brings no record
        // and no trigger.
        variable.SetStoredQuality(0xC0);
        return settings;
    }

    // Writes a value at a time, as an operator would.
    static void WriteAt(CPMaker& variable, LONG value, LONG now)
    {
        SetCurrentCycleTime(now);
        variable.WriteLong(value);
    }

    // Cuts the line after its first tab, so that comparisons cover the message alone. Without a
    // tab, find gives npos, npos + 1 wraps to 0 and the whole line comes back.
    std::string LogText(int i) const
    {
        const std::string line = m_log.GetAt(i).Str();
        return line.substr(line.find('\t') + 1);
    }

    CLogErrorArray m_log;
    StringLoader m_previousLoader = nullptr;
};

template <class Action> Bytes Stored(Action action)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        action(ar);
        // The archive buffers its output, so the file is complete only after Close has flushed it.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Feeds the bytes to a loading action. An exception from the action passes through to the caller,
// which lets the tests wrap the call in EXPECT_THROW for cut or damaged input.
template <class Action> void Loaded(const Bytes& bytes, Action action)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    action(ar);
}
} // namespace

TEST_F(PMakerArchiveTest, PeriodicGatePermitsOneRecordPerInterval)
{
    CPMaker variable;
    Archived(variable, 60, 1000);
    std::vector<LONG> records;
    // The value changes every second.
    for (LONG now = 1000; now <= 1200; ++now)
    {
        WriteAt(variable, now, now);
        if (variable.IsArchiveDue(now))
            records.push_back(now);
    }
    // The first decision records at once, at 1000. After that the gate opens at whole multiples of
    // the interval, not 60 seconds after the last record: 1020 = 17 x 60, then 1080, 1140 and
    // 1200. The next opening, 1260, falls in the loop below and gives no record because the value
    // is still 1200.
    EXPECT_EQ(records, (std::vector<LONG>{1000, 1020, 1080, 1140, 1200}));
    // An unchanged value is not recorded when the minute comes.
    for (LONG now = 1201; now <= 1300; ++now)
        EXPECT_FALSE(variable.IsArchiveDue(now)) << now;

    // All bits set: no periodic records; a forced record passes.
    CPMaker never;
    Archived(never, -1, 1000);
    WriteAt(never, 5, 1000);
    EXPECT_FALSE(never.IsArchiveDue(1000));
    // Forcing works once: the decision that lets the record through also clears the force bits.
    never.ForceArchiveRecord();
    EXPECT_TRUE(never.IsArchiveDue(1001));
    EXPECT_EQ(never.GetArchiveForceBits(), 0);
}

TEST_F(PMakerArchiveTest, ValidityAndTimeStampChangesForceRecords)
{
    CDbs block;
    block.BufferSize = 4;
    block.AllocateBuffers();
    auto* device = new CPMaker;
    device->PMakerType = 1;
    block.AddVariable(device);
    auto* settings = new CPMArchSimple;
    settings->Interval = 0;
    settings->DeadBandArch.SetLong(10);
    device->SetArchive(settings);
    device->PrepareForRun(FALSE, {});
    // The time stamp of the device variable follows the block's merge time, which moves when
    // ProcessCycle runs with kRunNewData, and not the `now` of the decision. So 601 to 606 bring
    // no new stamp, while the second ProcessCycle gives a record at 701 although the value is
    // still 33.
    block.SetRunFlags(CDbs::kRunNewData);
    block.ProcessCycle(500);

    auto decide = [&](BYTE value, BYTE runFlags, LONG now) {
        block.CurrentImage()[0] = value;
        block.SetRunFlags(runFlags);
        // The byte goes straight into the block's image, so the variable has to be told to read it
        // again before it decides.
        device->MarkForRefresh();
        return device->IsArchiveDue(now) != 0;
    };
    EXPECT_TRUE(decide(20, 0, 600));                     // the first decision: a new time stamp
    EXPECT_FALSE(decide(21, 0, 601));                    // inside the archive band
    EXPECT_TRUE(decide(21, CDbs::kRunFailureSeen, 602)); // valid to failed
    // The state is kept with the record, so the decision at 603 compares failure with failure and
    // sees no change.
    EXPECT_EQ(device->GetArchivedState(), CPMaker::kStateByProgram);
    EXPECT_FALSE(decide(21, CDbs::kRunFailureSeen, 603));
    EXPECT_TRUE(decide(22, 0, 604)); // failed to valid, still inside the band
    EXPECT_FALSE(decide(29, 0, 605));
    EXPECT_TRUE(decide(33, 0, 606)); // 33 - 22 > 10
    block.SetRunFlags(CDbs::kRunNewData);
    block.ProcessCycle(700);
    EXPECT_TRUE(decide(33, 0, 701)); // a new merge time

    device->Flags.RegardlessOfValid = 1;
    EXPECT_FALSE(decide(33, CDbs::kRunFailureSeen, 702));
    EXPECT_FALSE(decide(34, 0, 703));
}

TEST_F(PMakerArchiveTest, TimeVariableStampsForceRecords)
{
    CPMaker variable;
    Archived(variable, 0, 100);
    CPMaker stamp;
    stamp.PMakerType = 0x81;
    stamp.SetStoredQuality(0xC0);
    stamp.SetLong(5000);
    variable.SetTimeVariable(&stamp);
    // The value of `variable` is never written in this test, so the records come from the stamp
    // alone: 5000 is new at 100 and already recorded at 101.
    EXPECT_TRUE(variable.IsArchiveDue(100));
    EXPECT_FALSE(variable.IsArchiveDue(101));
    stamp.SetLong(5001);
    EXPECT_TRUE(variable.IsArchiveDue(102));
    stamp.SetStoredQuality(0x00); // no time: no record
    // Forcing does not replace a missing time: even a forced record is refused while the stamp's
    // quality is 0x00.
    variable.ForceArchiveRecord();
    EXPECT_FALSE(variable.IsArchiveDue(103));
}

TEST_F(PMakerArchiveTest, TrafficCheckRaisesTheBandAndLogsOnce)
{
    CPMaker variable;
    variable.Flags.CheckArchTraffic = 1;
    variable.DeadBand.SetLong(2);
    auto* settings = Archived<CPMArchComplex>(variable, 0, 1000);
    settings->ArchCheckTime = 60;
    settings->ArchCheckQuant = 10;
    // Archived prepared the variable before the check time and count were set, so it is prepared
    // again with the full settings.
    variable.PrepareForRun(FALSE, {});
    variable.SetStoredQuality(0xC0);

    LONG now = 1000;
    int records = 0;
    auto recordOnce = [&]() {
        ++now;
        // Successive values lie 100 apart, far beyond the bands of 2, 4 and 6 reached here, so the
        // dead band does not hold back these writes.
        WriteAt(variable, now * 100, now);
        records += variable.IsArchiveDue(now) ? 1 : 0;
    };
    for (int i = 0; i < 10; ++i)
        recordOnce();
    EXPECT_EQ(records, 10);
    EXPECT_EQ(m_log.GetSize(), 0);
    // Ten records are still allowed; the check acts when the count exceeds ArchCheckQuant. The
    // first increment equals the dead band itself, so the logged band is 2 + 2 = 4.
    recordOnce(); // the eleventh within the minute
    EXPECT_EQ(records, 11);
    ASSERT_EQ(m_log.GetSize(), 1);
    EXPECT_EQ(LogText(0), "Value band raised: VAR : 4");
    EXPECT_EQ(settings->m_trafficIncrement.Long(), 2);
    EXPECT_EQ(GetMainFrameState().m_archiveTrafficRaised, 1);
    // The window restarted with this record: ten more overrun again and double.
    for (int i = 0; i < 10; ++i)
        recordOnce();
    // The record that overran counts as the first of the new window, which is why ten more are
    // enough. The increment goes from 2 to 4 and the logged band is 2 + 4 = 6.
    ASSERT_EQ(m_log.GetSize(), 2);
    EXPECT_EQ(LogText(1), "Value band raised: VAR : 6");
    EXPECT_EQ(settings->m_trafficIncrement.Long(), 4);
    // The raised band now holds back the value itself: 2 + 4.
    WriteAt(variable, now * 100 + 6, now + 1);
    // A change equal to the band does not pass: the write of 6 more is dropped and the old value
    // stays. The increment thus acts on the write itself, before an archive decision is made.
    EXPECT_EQ(variable.GetLong(), now * 100);

    // A new window after a quiet minute.
    now += 120;
    recordOnce();
    EXPECT_EQ(settings->m_trafficCount, 1);

    // The increment stops at the largest long instead of overflowing.
    settings->m_trafficIncrement.SetLong(0x40000000);
    // One more record makes eleven and doubles the increment. 0x40000000 doubled is 0x80000000,
    // one more than a LONG can hold, so it stops at 2147483647. The sum with the dead band of 2 is
    // capped in the same way, as the log line shows.
    settings->m_trafficCount = 10;
    variable.ForceArchiveRecord(); // the value itself no longer passes its band
    EXPECT_TRUE(variable.IsArchiveDue(++now));
    EXPECT_EQ(settings->m_trafficIncrement.Long(), INT32_MAX);
    EXPECT_EQ(LogText(m_log.GetSize() - 1), "Value band raised: VAR : 2147483647");
}

TEST_F(PMakerArchiveTest, TrafficCheckOfTheArchiveBandOnly)
{
    CPMaker variable;
    variable.Flags.ConstType = kValueFloat;
    variable.Flags.CheckArchTraffic = 1;
    // With this flag the increment widens the archive band instead of the value's dead band, and
    // the message is the one for the archive band.
    variable.Flags.ChangeOnlyArchDead = 1;
    auto* settings = Archived<CPMArchComplex>(variable, 0, 1000);
    settings->DeadBandArch.SetFloat(0.5f);
    settings->ArchCheckTime = 60;
    // One record per window is allowed, so the second already overruns. The increment starts as
    // the band itself, 0.5, and the log shows the sum, 1.
    settings->ArchCheckQuant = 1;
    variable.PrepareForRun(FALSE, {});
    variable.SetStoredQuality(0xC0);
    variable.WriteFloat(1.0f);
    EXPECT_TRUE(variable.IsArchiveDue(1001));
    variable.WriteFloat(2.0f);
    EXPECT_TRUE(variable.IsArchiveDue(1002)); // the second in the window: overrun
    ASSERT_EQ(m_log.GetSize(), 1);
    EXPECT_EQ(LogText(0), "Archive band raised: VAR : 1");
    EXPECT_EQ(settings->m_trafficIncrement.Float(), 0.5f);
    // The archive band is now 1.0: a change of 1.0 is not enough, 1.01 is.
    variable.WriteFloat(3.0f);
    EXPECT_FALSE(variable.IsArchiveDue(1003));
    // The comparison is with the last archived value, 2.0, and not with the last written one, 3.0:
    // 3.01 - 2.0 = 1.01 exceeds the band of 1.0, while 3.01 - 3.0 would not.
    variable.WriteFloat(3.01f);
    EXPECT_TRUE(variable.IsArchiveDue(1004));
    settings->m_trafficIncrement.SetFloat(FLT_MAX);
    settings->m_trafficCount = 5;
    variable.WriteFloat(1e30f);
    // A step to 1e30 lies far inside a band near FLT_MAX, so the record has to be forced. Doubling
    // FLT_MAX would give infinity; the increment stays where it is.
    variable.ForceArchiveRecord();
    EXPECT_TRUE(variable.IsArchiveDue(1005));
    EXPECT_EQ(settings->m_trafficIncrement.Float(), FLT_MAX);
}

TEST_F(PMakerArchiveTest, TriggeredByTheMasterCondition)
{
    // The archive settings keep the bare address of the master. Declared before `variable`, it is
    // destroyed after it.
    CPMaker master;
    master.PMakerType = 0x81;
    master.SetStoredQuality(0xC0);
    CPMaker variable;
    variable.Flags.Dependent = 1;
    variable.Flags.StoringSel = 3;
    auto* settings = Archived<CPMArchComplex>(variable, 0, 100);
    settings->m_pMaster = &master;
    settings->MinRange.SetLong(0);
    settings->MaxRange.SetLong(10);

    // The range condition is true outside 0 to 10, and the trigger reports only its change from
    // false to true. 20 leaves the range and triggers, 25 is still outside and does not, 5 goes
    // back in, and -3 leaves it again at the lower end.
    const struct
    {
        LONG value;
        bool triggered;
    } range[] = {{5, false}, {20, true}, {25, false}, {5, false}, {-3, true}};
    for (const auto& step : range)
    {
        master.SetLong(step.value);
        EXPECT_EQ(variable.IsArchiveTriggered() != 0, step.triggered) << step.value;
    }
    variable.Flags.ActivatedBy = 1; // any change of the master
    // The last master value is remembered across the switch of condition: the range steps ended
    // with -3, so the first step here is no change.
    const struct
    {
        LONG value;
        bool triggered;
    } change[] = {{-3, false}, {4, true}, {4, false}, {9, true}};
    for (const auto& step : change)
    {
        master.SetLong(step.value);
        EXPECT_EQ(variable.IsArchiveTriggered() != 0, step.triggered) << step.value;
    }
    master.SetStoredQuality(0x00);
    master.SetLong(50);
    EXPECT_FALSE(variable.IsArchiveTriggered());
    // With StoringSel at 0 there is no trigger, even with the master's quality restored.
    variable.Flags.StoringSel = 0;
    master.SetStoredQuality(0xC0);
    EXPECT_FALSE(variable.IsArchiveTriggered());
}

TEST_F(PMakerArchiveTest, RecordsWhileTheMasterConditionHolds)
{
    CPMaker master;
    master.PMakerType = 0x81;
    master.SetStoredQuality(0xC0);
    CPMaker variable;
    variable.Flags.Dependent = 1;
    variable.Flags.StoringSel = 2;
    // An interval of -1 keeps the periodic gate shut, so a record in the master steps must come
    // from the condition.
    auto* settings = Archived<CPMArchComplex>(variable, -1, 100);
    settings->m_pMaster = &master;
    settings->MinRange.SetLong(0);
    settings->MaxRange.SetLong(10);
    // The regular activation times are whole multiples of 30, so after the records at 101 and 110
    // come 120, 150 and 180, not 131 or 140.
    settings->ActivInterval = 30;

    auto decide = [&](LONG masterValue, LONG value, LONG now) {
        master.SetLong(masterValue);
        WriteAt(variable, value, now);
        return variable.IsDependentArchiveDue(now) != 0;
    };
    EXPECT_FALSE(decide(5, 1, 100)); // condition false: the periodic gate, which is shut
    // kStateArchive0 is set while the periodic gate decides and cleared once the master's
    // condition takes over.
    EXPECT_TRUE(variable.GetStateBits() & CPMaker::kStateArchive0);
    EXPECT_TRUE(decide(20, 2, 101)); // condition true: recorded at once
    EXPECT_FALSE(variable.GetStateBits() & CPMaker::kStateArchive0);
    EXPECT_TRUE(decide(20, 3, 110));  // the first activation time: from now on every 30 s
    EXPECT_FALSE(decide(20, 4, 115)); // before the next one (120)
    EXPECT_TRUE(decide(20, 5, 120));
    EXPECT_FALSE(decide(20, 6, 149));
    EXPECT_TRUE(decide(20, 7, 150));
    EXPECT_FALSE(decide(20, 7, 180)); // due, but the value did not change
    EXPECT_FALSE(decide(3, 8, 181));  // condition false again

    // Without a master or without Dependent, the periodic gate and the value decide.
    CPMaker plain;
    Archived<CPMArchComplex>(plain, 0, 200);
    WriteAt(plain, 1, 200);
    EXPECT_TRUE(plain.IsDependentArchiveDue(200));
    EXPECT_FALSE(plain.IsDependentArchiveDue(201));
    WriteAt(plain, 2, 202);
    EXPECT_TRUE(plain.IsDependentArchiveDue(202));
}

TEST_F(PMakerArchiveTest, RecordsStartingWithTheMasterCondition)
{
    CPMaker master;
    master.PMakerType = 0x81;
    master.SetStoredQuality(0xC0);
    CPMaker variable;
    variable.Flags.Dependent = 1;
    // This selection is started by the master but ended by time: the rise at 100 opens a phase of
    // ArchPeriod, 40 seconds, with records at multiples of ActivInterval. The master stays at 1
    // afterwards, so no second rise renews the phase.
    variable.Flags.StoringSel = 1;
    variable.Flags.ActivatedBy = 2; // the master rises
    auto* settings = Archived<CPMArchComplex>(variable, 60, 100);
    settings->m_pMaster = &master;
    settings->ArchPeriod = 40;
    settings->ActivInterval = 10;

    auto decide = [&](LONG masterValue, LONG value, LONG now) {
        master.SetLong(masterValue);
        WriteAt(variable, value, now);
        return variable.IsDependentArchiveDue(now) != 0;
    };
    EXPECT_TRUE(decide(1, 1, 100)); // the master rose from 0: activation
    EXPECT_FALSE(decide(1, 2, 105));
    EXPECT_TRUE(decide(1, 3, 110)); // the next activation interval
    EXPECT_FALSE(decide(1, 4, 115));
    // ArchPeriod after the activation: periodic mode, gate at whole minutes.
    EXPECT_TRUE(decide(1, 5, 140));
    // The gate lets a record through at 140 although that is no multiple of 60, as it did at 1000
    // in the periodic test. Then it keeps to the multiples: shut at 150, open at 180 = 3 x 60.
    EXPECT_TRUE(variable.GetStateBits() & CPMaker::kStateArchive0);
    EXPECT_FALSE(decide(1, 6, 150));
    EXPECT_TRUE(decide(1, 7, 180));
}

TEST_F(PMakerArchiveTest, ByteAlignedRecords)
{
    struct Case
    {
        const char* name;
        BYTE code;
        int itemBits;
        DWORD raw;
        Bytes expected;
    };
    // The item number takes one byte for up to 8 item bits and two bytes beyond that, and
    // multi-byte parts go low byte first. In the word case 12 bits turn 42 into 2A 00, and 0x1234
    // follows as 34 12. Code 50 has no value part, so its record ends after the item number.
    const Case cases[] = {
        {"bit", 0, 8, 1, {0x2A, 0x01}},
        {"byte", 1, 8, 0xFE, {0x2A, 0xFE}},
        {"word", 2, 12, 0x1234, {0x2A, 0x00, 0x34, 0x12}},
        {"double word", 12, 16, 0x04030201, {0x2A, 0x00, 0x01, 0x02, 0x03, 0x04}},
        {"item", 0x81, 9, 0x89ABCDEF, {0x2A, 0x00, 0xEF, 0xCD, 0xAB, 0x89}},
        {"no data type", 50, 8, 0, {0x2A}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDbs block;
        block.BufferSize = 4;
        block.AllocateBuffers();
        auto* variable = new CPMaker;
        variable->PMakerType = c.code;
        block.AddVariable(variable);
        for (int i = 0; i < 4; ++i)
            block.CurrentImage()[static_cast<std::size_t>(i)] = static_cast<BYTE>(c.raw >> (8 * i));
        // A variable with code 0x81 holds its own value and does not take it from the block's
        // image.
        if (c.code == 0x81)
            variable->SetLong(static_cast<LONG>(c.raw));
        variable->MarkForRefresh();
        auto* settings = new CPMArchSimple;
        variable->SetArchive(settings);

        CArchiveRecordWriter writer(c.itemBits);
        writer.SetItemNumber(42);
        variable->WriteArchiveValue(writer);
        EXPECT_EQ(writer.GetBuffer(), c.expected);
        EXPECT_EQ(settings->m_lastValue.bits, c.raw & (c.code == 0 ? 1u : 0xFFFFFFFFu));

        // The reader belongs to no block, so its raw value can come only from the record. Its code
        // must be set first, because the record does not store it.
        CPMaker reader;
        reader.PMakerType = c.code;
        reader.MarkForRefresh();
        CArchiveRecordReader in(writer.GetBuffer().data(), writer.GetBuffer().size(), c.itemBits);
        EXPECT_EQ(in.ReadItemNumber(), 42);
        reader.ReadRawValue(in);
        EXPECT_EQ(reader.GetRawValue(), variable->GetRawValue());
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(reader.GetCacheBits(), 0); // decoded afresh, not read from a source
    }

    // Smoothed values are recorded as the value, four bytes.
    CPMaker smoothed;
    smoothed.PMakerType = 2;
    smoothed.Flags.ConstType = kValueFloat;
    smoothed.Flags.SmoothType = 3;
    smoothed.SetSmooth(new CPMSmooth);
    smoothed.GetSmooth()->m_output = 1.5f;
    smoothed.SetArchive(new CPMArchSimple);
    CArchiveRecordWriter writer(4);
    writer.SetItemNumber(3);
    smoothed.WriteArchiveValue(writer);
    // Code 2 alone would give two bytes. With smoothing, the filter's output is written as a float
    // instead: 1.5 is 0x3FC00000, low byte first 00 00 C0 3F.
    EXPECT_EQ(writer.GetBuffer(), (Bytes{0x03, 0x00, 0x00, 0xC0, 0x3F}));
    EXPECT_EQ(smoothed.GetArchive()->m_lastValue.Float(), 1.5f);
}

TEST_F(PMakerArchiveTest, BitPackedRecords)
{
    CPMaker item, pair, bit, word;
    item.PMakerType = 0x81;
    pair.PMakerType = 7;
    pair.SetLong(2);
    bit.PMakerType = 0;
    bit.SetLong(1);
    word.PMakerType = 2;
    // As a signed word 0xABCD is -21555. Only its low 16 bits are packed, and the raw value read
    // back below is 0xABCD without the sign extension.
    word.SetLong(static_cast<int16_t>(0xABCD));

    CArchiveRecordWriter writer(3);
    writer.SetItemNumber(5);
    writer.WritePackedItemNumber();
    pair.WritePackedArchiveValue(writer);
    // The item number of each value is written with it: here only the first is wanted, so
    // the others are written by hand for the golden bytes below.
    CArchiveRecordWriter golden(3);
    golden.SetItemNumber(5);
    golden.WritePackedItemNumber();
    golden.WriteBits(2, 2);
    golden.WriteBits(1, 1);
    golden.WriteBits(0xABCD, 16);
    // item 101, pair 01, bit 1, then 0xABCD from its least significant bit.
    EXPECT_EQ(golden.GetBuffer(), (Bytes{0x75, 0xF3, 0x2A}));
    // 3 + 2 + 1 + 16 = 22 bits fill two bytes and 6 bits of the third.
    EXPECT_EQ(golden.GetBytePosition(), 2u);
    EXPECT_EQ(golden.GetBitPosition(), 6);

    CArchiveRecordWriter values(3);
    values.SetItemNumber(5);
    pair.WritePackedArchiveValue(values); // 101 01
    // WritePackedArchiveValue puts the current item number in front of the value, so the number
    // has to be set before the call.
    values.SetItemNumber(0);
    bit.WritePackedArchiveValue(values); // 000 1
    values.SetItemNumber(7);
    word.WritePackedArchiveValue(values); // 111 and 16 bits
    // Bits: 1,0,1, 0,1, 0,0,0, 1, 1,1,1, then 0xABCD.
    EXPECT_EQ(values.GetBuffer(), (Bytes{0x05 | 0x10, 0x01 | 0x0E | 0xD0, 0xBC, 0x0A}));

    CArchiveRecordReader in(values.GetBuffer().data(), values.GetBuffer().size(), 3);
    CPMaker back;
    // The code decides how many bits are read: 2 for code 7, 1 for code 0, 16 for code 2. The
    // record holds no widths, so a wrong code would shift everything after it.
    back.PMakerType = 7;
    EXPECT_EQ(in.ReadPackedItemNumber(), 5);
    back.ReadPackedRawValue(in);
    EXPECT_EQ(back.GetLong(), 2);
    EXPECT_EQ(in.ReadPackedItemNumber(), 0);
    back.PMakerType = 0;
    back.ReadPackedRawValue(in);
    EXPECT_EQ(back.GetLong(), 1);
    EXPECT_EQ(in.ReadPackedItemNumber(), 7);
    back.PMakerType = 2;
    back.ReadPackedRawValue(in);
    EXPECT_EQ(back.GetRawValue(), 0xABCDu);
    // The rest of the last byte holds zeros; past it the record ends.
    EXPECT_EQ(in.ReadBits(4), 0u);
    // The values took 3 + 2 + 3 + 1 + 3 + 16 = 28 bits, which left just the 4 bits read above.
    EXPECT_THROW(in.ReadBits(1), CArchiveException);

    // Four-byte codes go as two halves, the low one first.
    CPMaker longValue;
    longValue.PMakerType = 4;
    longValue.SetLong(0x01020304);
    CArchiveRecordWriter wide(16);
    wide.SetItemNumber(0x0102);
    longValue.WritePackedArchiveValue(wide);
    // The item number 0x0102 gives 02 01, the low half 0x0304 gives 04 03 and the high half 0x0102
    // gives 02 01.
    EXPECT_EQ(wide.GetBuffer(), (Bytes{0x02, 0x01, 0x04, 0x03, 0x02, 0x01}));
}

TEST_F(PMakerArchiveTest, DamagedRecordsEndInArchiveErrors)
{
    const Bytes record{0x2A, 0x34};
    CPMaker variable;
    variable.PMakerType = 4;
    CArchiveRecordReader in(record.data(), record.size(), 8);
    EXPECT_EQ(in.ReadItemNumber(), 0x2A);
    EXPECT_THROW(variable.ReadRawValue(in), CArchiveException);
    CArchiveRecordReader packed(record.data(), record.size(), 12);
    // The low 12 bits of 0x342A are 0x42A. Four bits remain, too few for the first 16-bit half of
    // a four-byte code.
    EXPECT_EQ(packed.ReadPackedItemNumber(), 0x42A);
    EXPECT_THROW(variable.ReadPackedRawValue(packed), CArchiveException);
    // A null buffer counts as empty even with a size of 5: the read throws instead of following
    // the pointer.
    CArchiveRecordReader empty(nullptr, 5, 8);
    EXPECT_THROW(empty.ReadItemNumber(), CArchiveException);
}

TEST_F(PMakerArchiveTest, DescriptionsInArchiveFiles)
{
    CPMaker variable;
    variable.SetText(kPMakerName, "V1");
    variable.SetText(kTextComment, "Tank");
    variable.PMakerType = 4;
    variable.Flags.Compute = 1;
    variable.Compk = 2.0f;
    variable.Compq = -1.0f;
    const Bytes plain = ArchiveBytes().Str("V1").Str("Tank").U8(4).U8(1).F32(2.0f).F32(-1.0f).U8(1).Get();
    EXPECT_EQ(Stored([&](CArchive& ar) { variable.SerializeForArchive(ar, 107); }), plain);
    // A smoothed variable is described by how its records look, not by its own code 4: they hold
    // the finished four-byte value, so the code becomes 129 (0x81) and the scaling flag 0. The
    // factors are still written, and the last byte gives the value type, 2 for float.
    variable.Flags.SmoothType = 2;
    variable.Flags.ConstType = kValueFloat;
    EXPECT_EQ(Stored([&](CArchive& ar) { variable.SerializeForArchive(ar, 107); }),
              ArchiveBytes().Str("V1").Str("Tank").U8(129).U8(0).F32(2.0f).F32(-1.0f).U8(2).Get());

    struct Case
    {
        int version;
        Bytes bytes;
        const char* comment;
        int valueType;
    };
    // Each version adds one field: 105 has neither comment nor value type and loads as a long, 106
    // appends the value type, and 107 puts the comment after the name.
    const Case cases[] = {
        {105, ArchiveBytes().Str("V1").U8(4).U8(1).F32(2.0f).F32(-1.0f).Get(), "", kValueLong},
        {106, ArchiveBytes().Str("V1").U8(4).U8(1).F32(2.0f).F32(-1.0f).U8(2).Get(), "", kValueFloat},
        {107, plain, "Tank", kValueLong},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        CPMaker loaded;
        Loaded(c.bytes, [&](CArchive& ar) { loaded.SerializeForArchive(ar, c.version); });
        EXPECT_STREQ(loaded.GetNameText(), "V1");
        EXPECT_STREQ(loaded.GetText(kTextComment), c.comment);
        EXPECT_EQ(loaded.PMakerType, 4);
        EXPECT_EQ(loaded.Flags.Compute, 1);
        EXPECT_EQ(loaded.Compk, 2.0f);
        EXPECT_EQ(loaded.Compq, -1.0f);
        EXPECT_EQ(loaded.GetValueType(), c.valueType);
        // Each description is cut at every length short of the full one, from no bytes up to one
        // missing, and each cut must throw rather than load in part.
        for (std::size_t length = 0; length < c.bytes.size(); ++length)
        {
            CPMaker cut;
            const Bytes part(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_THROW(Loaded(part, [&](CArchive& ar) { cut.SerializeForArchive(ar, c.version); }),
                         CArchiveException);
        }
    }
    CPMaker damaged;
    // The last byte is the value type, and 7 is none of the known ones.
    EXPECT_THROW(Loaded(ArchiveBytes().Str("V1").Str("T").U8(4).U8(1).F32(0).F32(0).U8(7).Get(),
                        [&](CArchive& ar) { damaged.SerializeForArchive(ar, 107); }),
                 CArchiveException);
    // In UTF-8 the byte E2 opens a three-byte sequence, of which only two bytes are there, so the
    // name is refused.
    EXPECT_THROW(Loaded(ArchiveBytes().Str("V\xE2\x82").U8(4).U8(1).F32(0).F32(0).Get(),
                        [&](CArchive& ar) { damaged.SerializeForArchive(ar, 105); }),
                 CArchiveException);

    const Bytes scaling = ArchiveBytes().Str("V1").F32(2.0f).F32(-1.0f).Get();
    EXPECT_EQ(Stored([&](CArchive& ar) { variable.SerializeScaling(ar); }), scaling);
    CPMaker scaled;
    Loaded(scaling, [&](CArchive& ar) { scaled.SerializeScaling(ar); });
    EXPECT_STREQ(scaled.GetNameText(), "V1");
    EXPECT_EQ(scaled.Compq, -1.0f);
}

TEST_F(PMakerArchiveTest, CurrentValuesInDataFiles)
{
    CPMaker longVariable;
    longVariable.PMakerType = 0x81;
    longVariable.SetText(kPMakerName, "L");
    longVariable.SetLong(-5);
    longVariable.Lconst.SetLong(77);
    longVariable.Sconst = "seventy-seven";
    CPMaker floatVariable;
    floatVariable.PMakerType = 0x81;
    floatVariable.SetText(kPMakerName, "F");
    floatVariable.Flags.ConstType = kValueFloat;
    floatVariable.SetFloat(0.5f);
    CPMaker textVariable;
    textVariable.PMakerType = 0x81;
    textVariable.SetText(kPMakerName, "T");
    textVariable.Flags.ConstType = kValueText;
    textVariable.SetValueText("open");
    CPMakerConf configuration;
    configuration.SetText(kPMakerName, "C");
    configuration.Lconst.SetLong(9);
    CPMakerExtend copy(longVariable, nullptr);

    EXPECT_EQ(Stored([&](CArchive& ar) { longVariable.SerializeCurrentValue(ar, FALSE); }),
              ArchiveBytes().Str("L").I32(-5).U8(1).Str("").Get());
    // TRUE stores the constants Lconst and Sconst in place of the current value. The layout stays
    // the same: name, four-byte number, value type, text.
    EXPECT_EQ(Stored([&](CArchive& ar) { longVariable.SerializeCurrentValue(ar, TRUE); }),
              ArchiveBytes().Str("L").I32(77).U8(1).Str("seventy-seven").Get());
    EXPECT_EQ(Stored([&](CArchive& ar) { floatVariable.SerializeCurrentValue(ar, FALSE); }),
              ArchiveBytes().Str("F").F32(0.5f).U8(2).Str("").Get());
    EXPECT_EQ(Stored([&](CArchive& ar) { textVariable.SerializeCurrentValue(ar, FALSE); }),
              ArchiveBytes().Str("T").I32(0).U8(3).Str("open").Get());
    // Neither a configuration object nor the copy below has a current value to give: both store 0,
    // despite the Lconst of 9 here and the -5 of the variable that was copied.
    EXPECT_EQ(Stored([&](CArchive& ar) { configuration.SerializeCurrentValue(ar, FALSE); }),
              ArchiveBytes().Str("C").I32(0).U8(1).Str("").Get());
    EXPECT_EQ(Stored([&](CArchive& ar) { copy.SerializeCurrentValue(ar, FALSE); }),
              ArchiveBytes().Str("L").I32(0).U8(1).Str("").Get());

    struct Case
    {
        int version;
        Bytes bytes;
        LONG value;
        int valueType;
        const char* text;
    };
    // At version 233 the number has two bytes, and the byte after it selects the sign instead of
    // the value type: FFFE is -2 with 0 and 65534 with 1. At 300 the number has four bytes and a
    // value type follows; at 314 a text comes last.
    const Case cases[] = {
        {233, ArchiveBytes().Str("A").U16(0xFFFE).U8(0).Get(), -2, kValueLong, ""},
        {233, ArchiveBytes().Str("A").U16(0xFFFE).U8(1).Get(), 0xFFFE, kValueLong, ""},
        {300, ArchiveBytes().Str("A").I32(-70000).U8(1).Get(), -70000, kValueLong, ""},
        {314, ArchiveBytes().Str("A").I32(3).U8(3).Str("text").Get(), 3, kValueText, "text"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // SerializeCurrentValue has no version parameter and goes by this global setting, so it
        // must be set before the load.
        SetSystemFileVersion(c.version);
        CPMakerConf loaded;
        Loaded(c.bytes, [&](CArchive& ar) { loaded.SerializeCurrentValue(ar, FALSE); });
        EXPECT_STREQ(loaded.GetNameText(), "A");
        EXPECT_EQ(loaded.Lconst.Long(), c.value);
        EXPECT_EQ(loaded.GetValueType(), c.valueType);
        EXPECT_EQ(loaded.Sconst, c.text);
    }
    SetSystemFileVersion(314);
    CPMakerConf damaged;
    // Value types 1 to 3 are long, float and text; 4 is refused.
    EXPECT_THROW(Loaded(ArchiveBytes().Str("A").I32(3).U8(4).Str("").Get(),
                        [&](CArchive& ar) { damaged.SerializeCurrentValue(ar, FALSE); }),
                 CArchiveException);
    // C0 80 is an overlong form of the zero character, which UTF-8 forbids, so the text is refused
    // although the number and the type are valid.
    EXPECT_THROW(Loaded(ArchiveBytes().Str("A").I32(3).U8(3).Str("\xC0\x80").Get(),
                        [&](CArchive& ar) { damaged.SerializeCurrentValue(ar, FALSE); }),
                 CArchiveException);
}
