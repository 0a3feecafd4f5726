// The run-time value of a process variable: refresh from the data block, decoding and
// scaling, the strict dead band, limits of the engineering range, smoothing and filtering,
// the quality word and value state, the time of the value, writes from outside with their
// dead band, access checks and the run-start reset.
#include "korvo/model/PMaker.h"

#include "korvo/model/CommLinks.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <string>

namespace
{
class FakeItem : public PMakerItemLink
{
public:
    BOOL IsWritable() const override { return writable; }
    BOOL ServerForbidsWrite() const override { return forbidden; }
    void RequestWrite(CPMaker& variable) override { ++writes; }
    BOOL writable = TRUE;
    BOOL forbidden = FALSE;
    int writes = 0;
};

class PMakerValueTest : public testing::Test
{
protected:
    PMakerValueTest()
    {
        m_block.BufferSize = 8;
        m_block.AllocateBuffers();
    }
    void TearDown() override { SetClock(nullptr); }

    CPMaker* Device(BYTE type, WORD offset)
    {
        auto* variable = new CPMaker;
        variable->PMakerType = type;
        variable->Offset = offset;
        m_block.AddVariable(variable);
        variable->MarkForRefresh();
        return variable;
    }

    // An internal long variable holding `value` with a good quality.
    static void Hold(CPMaker& variable, LONG value)
    {
        variable.SetLong(value);
        variable.SetStoredQuality(0xC0);
    }

    void SetImage(WORD offset, std::initializer_list<BYTE> bytes)
    {
        for (BYTE b : bytes)
            m_block.CurrentImage()[offset++] = b;
    }

    CDbs m_block;
};
} // namespace

TEST_F(PMakerValueTest, DeviceVariablesReadTheBlockImageOnRefresh)
{
    CPMaker* word = Device(3, 1); // signed 16-bit, most significant byte first
    CPMaker* bits = Device(7, 0); // two bits at bit 5
    bits->Flags.PropBit = 5;
    CPMaker* outside = Device(4, 6); // four bytes at 6 lie outside the 8-byte image
    SetImage(0, {0xE0, 0xFF, 0x38, 0, 0, 0, 0xAA, 0xBB});

    EXPECT_EQ(word->GetLong(), -200);
    EXPECT_EQ(bits->GetLong(), 3);
    EXPECT_EQ(outside->GetLong(), 0);
    EXPECT_EQ(outside->GetRawValue(), 0u);
    EXPECT_FALSE(word->GetCacheBits() & CPMaker::kCacheRefresh);
    EXPECT_TRUE(word->GetCacheBits() & CPMaker::kCacheLong);

    // The same bytes again keep the cached value; a changed byte drops it.
    word->MarkForRefresh();
    word->UpdateRawValue();
    EXPECT_TRUE(word->GetCacheBits() & CPMaker::kCacheLong);
    SetImage(2, {0x39});
    word->MarkForRefresh();
    word->UpdateRawValue();
    EXPECT_FALSE(word->GetCacheBits() & CPMaker::kCacheLong);
    EXPECT_EQ(word->GetLong(), -199);

    // Without a block nothing is read.
    CPMaker orphan;
    orphan.PMakerType = 1;
    orphan.MarkForRefresh();
    EXPECT_EQ(orphan.GetLong(), 0);
}

TEST_F(PMakerValueTest, DeadBandIsStrict)
{
    struct Case
    {
        const char* name;
        LONG band;
        std::vector<LONG> values;
        std::vector<LONG> expected;
    };
    const Case cases[] = {
        {"band 2", 2, {10, 11, 12, 13}, {10, 10, 10, 13}},
        {"downwards", 2, {10, 8, 7, 12}, {10, 10, 7, 12}},
        {"no band", 0, {10, 11, 11, 13}, {10, 11, 11, 13}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPMaker variable;
        variable.PMakerType = 0x81;
        variable.DeadBand.SetLong(c.band);
        for (std::size_t i = 0; i < c.values.size(); ++i)
        {
            variable.SetLong(c.values[i]);
            EXPECT_EQ(variable.GetLong(), c.expected[i]) << "value " << c.values[i];
        }
    }

    CPMaker floating;
    floating.PMakerType = 0x81;
    floating.Flags.ConstType = kValueFloat;
    floating.DeadBand.SetFloat(0.5f);
    const float values[] = {1.0f, 1.5f, 1.25f, 1.5001f, 0.9f};
    const float expected[] = {1.0f, 1.0f, 1.0f, 1.5001f, 0.9f};
    for (int i = 0; i < 5; ++i)
    {
        floating.SetFloat(values[i]);
        EXPECT_EQ(floating.GetFloat(), expected[i]) << "value " << values[i];
    }

    // While archived values are restored, a Dearch variable takes every value.
    CPMaker restored;
    restored.PMakerType = 0x81;
    restored.DeadBand.SetLong(5);
    restored.Flags.Dearch = 1;
    SetRestorePhase(TRUE);
    restored.SetLong(3);
    EXPECT_EQ(restored.GetLong(), 3);
}

// The dead band judges the new value against the last one before the engineering range
// limits it, and a float variable read as a long keeps a long value of its own with the band
// rounded to a long.
TEST_F(PMakerValueTest, TheDeadBandComesBeforeTheEngineeringLimits)
{
    struct Case
    {
        const char* name;
        BYTE valueType;
        bool readAsLong;
        float band;
        std::vector<double> values;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // Maximum 100, band 5: 98, then 120 (22 away) is taken and limited to 100.
        {"long limited", kValueLong, true, 5, {98, 120, 103, 90}, {98, 100, 100, 90}},
        {"float limited", kValueFloat, false, 5, {98, 120, 103, 90}, {98, 100, 100, 90}},
        // Band 2.0: 10.0, then 12.3 is 12 as a long, which is not more than 2 away from 10.
        {"float as long", kValueFloat, true, 2.0f, {10.0, 12.3, 13.2}, {10, 10, 13}},
        // A band of 2.6 is 3 as a long: 13 is not more than 3 away from 10.
        {"float band rounded", kValueFloat, true, 2.6f, {10.0, 13.2, 13.6}, {10, 10, 14}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPMaker variable;
        variable.PMakerType = 0x81;
        variable.Flags.ConstType = c.valueType;
        variable.Flags.FitValueHi = 1;
        if (c.valueType == kValueFloat)
        {
            variable.DeadBand.SetFloat(c.band);
            variable.MaxEngineer.SetFloat(100.0f);
        }
        else
        {
            variable.DeadBand.SetLong(static_cast<LONG>(c.band));
            variable.MaxEngineer.SetLong(100);
        }
        for (std::size_t i = 0; i < c.values.size(); ++i)
        {
            if (c.valueType == kValueFloat)
                variable.SetFloat(static_cast<float>(c.values[i]));
            else
                variable.SetLong(static_cast<LONG>(c.values[i]));
            if (c.readAsLong)
                EXPECT_EQ(variable.GetLong(), static_cast<LONG>(c.expected[i])) << "value " << c.values[i];
            else
                EXPECT_FLOAT_EQ(variable.GetFloat(), static_cast<float>(c.expected[i]))
                    << "value " << c.values[i];
        }
    }

    // The float and the long value of a float variable keep their own last values: the float
    // follows 12.3 while the long stays at 10.
    CPMaker both;
    both.PMakerType = 0x81;
    both.Flags.ConstType = kValueFloat;
    both.DeadBand.SetFloat(2.0f);
    both.SetFloat(10.0f);
    EXPECT_EQ(both.GetLong(), 10);
    EXPECT_FLOAT_EQ(both.GetFloat(), 10.0f);
    both.SetFloat(12.3f);
    EXPECT_FLOAT_EQ(both.GetFloat(), 12.3f);
    EXPECT_EQ(both.GetLong(), 10);
}

TEST_F(PMakerValueTest, ScalingRoundingAndEngineeringLimits)
{
    CPMaker* raw = Device(2, 0);
    raw->Flags.Compute = 1;
    raw->Compk = 0.5f;
    raw->Compq = 10.0f;
    SetImage(0, {5, 0});           // 5 * 0.5 + 10 = 12.5
    EXPECT_EQ(raw->GetLong(), 12); // 12.5 + 0.49 cut
    EXPECT_DOUBLE_EQ(raw->DecodeRawValue(), 12.5);
    EXPECT_FLOAT_EQ(raw->GetFloat(), 12.0f);
    EXPECT_EQ(raw->GetValueText(), "12");

    CPMaker* floating = Device(5, 4);
    floating->Flags.ConstType = kValueFloat;
    floating->Flags.FitValueHi = 1;
    floating->Flags.FitValueLo = 1;
    floating->MaxEngineer.SetFloat(100.0f);
    floating->MinEngineer.SetFloat(-1.5f);
    const float readings[] = {250.0f, -3.0f, 42.25f};
    const float clamped[] = {100.0f, -1.5f, 42.25f};
    for (int i = 0; i < 3; ++i)
    {
        const DWORD bits = std::bit_cast<DWORD>(readings[i]);
        SetImage(4, {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits >> 16),
                     static_cast<BYTE>(bits >> 24)});
        floating->MarkForRefresh();
        EXPECT_EQ(floating->GetFloat(), clamped[i]);
    }
    // The long value of a float variable is its clamped float value rounded.
    EXPECT_EQ(floating->GetLong(), 42);
    EXPECT_EQ(floating->GetValueText(), "42.25");
    EXPECT_DOUBLE_EQ(floating->GetDouble(), 42.25);

    // A long variable over a float raw form rounds, and is clamped as a long.
    CPMaker* longOverFloat = Device(5, 4);
    longOverFloat->Flags.FitValueHi = 1;
    longOverFloat->MaxEngineer.SetLong(40);
    EXPECT_EQ(longOverFloat->GetLong(), 40);

    CPMaker text;
    text.PMakerType = 0x81;
    text.Flags.ConstType = kValueText;
    text.SetValueText("open");
    EXPECT_EQ(text.GetLong(), 0);
    EXPECT_EQ(text.GetFloat(), 0.0f);
    EXPECT_EQ(text.GetValueText(), "open");
}

TEST_F(PMakerValueTest, QualityFollowsSourceBlockAndValidityRange)
{
    CPMaker* device = Device(1, 0);
    EXPECT_EQ(device->GetQuality(), 0xC0);
    m_block.SetRunFlags(CDbs::kRunFailureSeen);
    EXPECT_EQ(device->GetQuality(), 0x318);
    EXPECT_EQ(device->GetBaseQuality(), 0x300);
    EXPECT_EQ(device->GetValueState(), CPMaker::kStateByProgram);
    EXPECT_EQ(device->GetQualityText(), "Bad, comm failure, by korvo");
    // A failed source keeps reporting its failure through a write.
    device->SendValue(0xC0);
    EXPECT_EQ(device->GetQuality(), 0x318);
    // A quality written while the source worked counts until the block delivers again.
    m_block.SetRunFlags(0);
    device->SendValue(0x18);
    m_block.SetRunFlags(CDbs::kRunFailureSeen);
    EXPECT_EQ(device->GetQuality(), 0x18);
    SetRestorePhase(TRUE);
    device->SetStoredQuality(0x54);
    EXPECT_EQ(device->GetQuality(), 0x54);
    SetRestorePhase(FALSE);

    CPMaker item;
    item.PMakerType = 0x7F;
    item.SetStoredQuality(0x18);
    EXPECT_EQ(item.GetQuality(), 0x18);
    item.SetStoredQuality(0xD8);
    EXPECT_EQ(item.GetQuality(), 0xD8);

    struct Case
    {
        LONG validMin, validMax, value;
        WORD quality;
    };
    const Case cases[] = {
        {0, 100, 50, 0xC0}, {0, 100, 0, 0xC0}, {0, 100, -1, 0x55}, {0, 100, 101, 0x56}, {10, 0, 5, 0x54},
        {10, 0, 15, 0xC0},  {10, 0, -1, 0xC0}, {10, 0, 10, 0xC0},  {10, 0, 0, 0xC0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.validMin << ".." << c.validMax << " value " << c.value);
        CPMaker checked;
        checked.PMakerType = 0x81;
        checked.Flags.CheckValid = 1;
        checked.ValidMin.SetLong(c.validMin);
        checked.ValidMax.SetLong(c.validMax);
        Hold(checked, c.value);
        EXPECT_EQ(checked.GetQuality(), c.quality);
        EXPECT_EQ(checked.GetBaseQuality(), 0xC0);
    }
}

TEST_F(PMakerValueTest, ValueStateOfQualities)
{
    struct Case
    {
        WORD quality;
        BYTE uncertainMask;
        int state;
    };
    const Case cases[] = {
        {0xC0, 0, 0},    {0xD8, 0, 0},    {0x00, 0, 2},    {0x18, 0, 2},    {0x318, 0, 1},   {0x200, 0, 1},
        {0x100, 0, 2},   {0x80, 0, 2},    {0x54, 0x08, 0}, {0x54, 0x17, 2}, {0x40, 0x01, 0}, {0x44, 0x02, 0},
        {0x50, 0x04, 0}, {0x58, 0x10, 0}, {0x48, 0xFF, 2}, {0x5C, 0xFF, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.quality << " mask " << int(c.uncertainMask));
        CPMaker variable;
        variable.PMakerType = 0x7F;
        variable.OPC_Unc_Mask = c.uncertainMask;
        variable.SetStoredQuality(c.quality);
        EXPECT_EQ(variable.GetValueState(), c.state);
        EXPECT_EQ(variable.IsValid(), c.state == 0 ? 1 : 0);
    }

    // The validity state knows no accepted uncertain qualities; a copy knows only Good.
    CPMaker uncertain;
    uncertain.PMakerType = 0x7F;
    uncertain.OPC_Unc_Mask = 0x08;
    uncertain.SetStoredQuality(0x54);
    EXPECT_EQ(uncertain.GetValidityState(), 2);
    CPMakerExtend copy(uncertain, nullptr);
    EXPECT_EQ(copy.GetValueState(), 2);
    EXPECT_FALSE(copy.IsValid());
    copy.SetStoredQuality(0xC3);
    EXPECT_EQ(copy.GetValueState(), 0);
    EXPECT_EQ(copy.GetBaseValueState(), 0);
}

TEST_F(PMakerValueTest, ValidityVariableInvalidatesAndMarksTheChange)
{
    CPMaker enable;
    enable.PMakerType = 0x81;
    Hold(enable, 1);
    CPMaker* device = Device(1, 0);
    device->SetStoredQuality(0xC0);
    device->SetValidityVariable(&enable);
    device->Flags.UseDdeExtValid = 1;
    SetCurrentCycleTime(500);
    EXPECT_EQ(device->GetQuality(), 0xC0);
    EXPECT_EQ(device->GetLastChange(), 500); // from the start's 0 to good
    EXPECT_EQ(m_block.GetNewestChangeTime(), 500);

    SetCurrentCycleTime(600);
    Hold(enable, 0);
    EXPECT_EQ(device->GetQuality(), 0x00);
    EXPECT_EQ(device->GetLastChange(), 600);
    EXPECT_TRUE(device->GetStateBits() & CPMaker::kStateStale);
    EXPECT_FALSE(device->IsValid());
    // Asking again is no change; a base quality in between is none either.
    SetCurrentCycleTime(700);
    EXPECT_EQ(device->GetBaseQuality(), 0xC0);
    EXPECT_EQ(device->GetQuality(), 0x00);
    EXPECT_EQ(device->GetLastChange(), 600);

    // An invalid validity variable invalidates too.
    Hold(enable, 1);
    EXPECT_EQ(device->GetQuality(), 0xC0);
    enable.SetStoredQuality(0x00);
    EXPECT_EQ(device->GetQuality(), 0x00);
}

TEST_F(PMakerValueTest, ValidityVariablesThatReferToEachOtherEnd)
{
    CPMaker a;
    CPMaker b;
    a.PMakerType = b.PMakerType = 0x81;
    Hold(a, 1);
    Hold(b, 1);
    a.SetValidityVariable(&b);
    b.SetValidityVariable(&a);
    const WORD quality = a.GetQuality(); // no endless recursion
    EXPECT_TRUE(quality == 0xC0 || quality == 0x00);
    CPMaker self;
    self.PMakerType = 0x81;
    Hold(self, 1);
    self.SetValidityVariable(&self);
    self.GetQuality();
}

TEST_F(PMakerValueTest, TimeOfTheValue)
{
    SetCurrentCycleTime(1000);
    CPMaker* device = Device(1, 0);
    m_block.SetRunFlags(CDbs::kRunNewData);
    m_block.ProcessCycle(900);
    EXPECT_EQ(device->GetValueTime(), 900);
    device->SendValue(0xC0); // stale: the time of the write
    EXPECT_EQ(device->GetValueTime(), 1000);

    CPMaker system;
    system.PMakerType = 252;
    EXPECT_EQ(system.GetValueTime(), 1000);
    CPMaker internal;
    internal.PMakerType = 0x81;
    EXPECT_EQ(internal.GetValueTime(), -1);

    CPMaker stamp;
    stamp.PMakerType = 0x81;
    Hold(stamp, 12345);
    internal.SetTimeVariable(&stamp);
    EXPECT_EQ(internal.GetValueTime(), 12345);
    Hold(stamp, -20);
    EXPECT_EQ(internal.GetValueTime(), -1);
    Hold(stamp, 5);
    stamp.SetStoredQuality(0x00);
    EXPECT_EQ(internal.GetValueTime(), -1);
}

TEST_F(PMakerValueTest, WritesSendOnlyOutsideTheDeadBand)
{
    SetCurrentCycleTime(100);
    CPMaker* device = Device(2, 0);
    device->DeadBand.SetLong(2);
    SetImage(0, {10, 0});
    ASSERT_EQ(device->GetLong(), 10);

    // The current value and values inside the band send nothing; the block still notes the
    // moment.
    LONG now = 100;
    for (LONG value : {10, 12, 8})
    {
        SetCurrentCycleTime(++now);
        device->WriteLong(value);
        EXPECT_EQ(m_block.HoldMask2()[0], 0) << value;
        EXPECT_EQ(m_block.GetNewestChangeTime(), now);
        EXPECT_EQ(device->GetWrittenQuality(), 0);
    }
    device->WriteLong(13);
    EXPECT_EQ(m_block.CurrentImage()[0], 13);
    EXPECT_EQ(m_block.HoldMask2()[0], 0xFF);
    EXPECT_EQ(device->GetWrittenQuality(), 0xC0);

    // An invalid variable takes any written value.
    CPMaker* failed = Device(1, 4);
    failed->DeadBand.SetLong(100);
    failed->SetStoredQuality(0x00);
    failed->SendValue(0x00);
    failed->WriteLong(1);
    EXPECT_EQ(m_block.CurrentImage()[4], 1);

    // Read-only variables and Dearch variables while restoring take nothing.
    CPMaker* readOnly = Device(1, 5);
    readOnly->Flags.Readonly = 1;
    readOnly->WriteLong(7);
    EXPECT_EQ(m_block.CurrentImage()[5], 0);
    CPMaker* dearch = Device(1, 6);
    dearch->Flags.Dearch = 1;
    SetRestorePhase(TRUE);
    dearch->WriteLong(7);
    EXPECT_EQ(dearch->GetRawValue(), 0u);
}

TEST_F(PMakerValueTest, WrittenFloatsAndTexts)
{
    CPMaker floating;
    floating.PMakerType = 0x81;
    floating.Flags.ConstType = kValueFloat;
    floating.SetStoredQuality(0xC0);
    floating.DeadBand.SetFloat(0.5f);
    floating.WriteFloat(2.0f);
    EXPECT_EQ(floating.GetFloat(), 2.0f);
    floating.WriteFloat(2.5f); // exactly the band: not sent
    EXPECT_EQ(floating.GetFloat(), 2.0f);
    floating.WriteFloat(2.51f);
    EXPECT_EQ(floating.GetFloat(), 2.51f);
    EXPECT_EQ(floating.GetWrittenQuality(), 0xC0);

    // A text that differs from a long variable's text sets 0 and sends it.
    CPMaker number;
    number.PMakerType = 0x81;
    Hold(number, 42);
    number.WriteText("42");
    EXPECT_EQ(number.GetWrittenQuality(), 0);
    number.WriteText("forty-two");
    EXPECT_EQ(number.GetLong(), 0);
    EXPECT_EQ(number.GetWrittenQuality(), 0xC0);

    CPMaker text;
    text.PMakerType = 0x81;
    text.Flags.ConstType = kValueText;
    text.SetStoredQuality(0xC0);
    text.WriteText("open");
    EXPECT_EQ(text.GetValueText(), "open");
    text.ClearValue("closed");
    EXPECT_EQ(text.GetValueText(), "closed");
    number.ClearValue("ignored");
    EXPECT_EQ(number.GetLong(), 0);
}

TEST_F(PMakerValueTest, InvalidatingAndSettingTheQuality)
{
    CPMaker variable;
    variable.PMakerType = 0x81;
    Hold(variable, 5);
    variable.SetQuality(0xC0); // the same: nothing sent
    EXPECT_EQ(variable.GetWrittenQuality(), 0);
    variable.SetInvalid();
    EXPECT_EQ(variable.GetWrittenQuality(), 0);
    EXPECT_EQ(variable.GetStoredQuality(), 0);
    EXPECT_FALSE(variable.IsValid());
    variable.SetQuality(0x58);
    EXPECT_EQ(variable.GetStoredQuality(), 0x58);
}

TEST_F(PMakerValueTest, WhoMayWrite)
{
    struct Case
    {
        WORD passLevel;
        WORD level;
        bool readOnly;
        bool notAccessible;
        bool mayWrite;
    };
    const Case cases[] = {
        {0, 19, false, false, true},       {0x0001, 0, false, false, true},
        {0x0001, 1, false, false, true},   {0x0001, 2, false, false, true},
        {0x0001, 3, false, false, false},  {0x8000, 17, false, false, true},
        {0x7FFF, 17, false, false, false}, {0xFFFF, 18, false, false, false},
        {0xFFFF, 19, false, false, false}, {0, 0, true, false, false},
        {0, 0, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.passLevel << " level " << c.level);
        GetMainFrameState().m_accessLevel = c.level;
        CPMaker variable;
        variable.PassLevel = c.passLevel;
        variable.Flags.Readonly = c.readOnly;
        variable.Flags.NotAccesible = c.notAccessible;
        EXPECT_EQ(variable.CanUserWrite() != 0, c.mayWrite);
    }

    FakeItem item;
    CPMaker opc;
    opc.PMakerType = 0x7F;
    opc.SetItemLink(&item);
    EXPECT_FALSE(opc.IsReadOnly());
    item.forbidden = TRUE;
    EXPECT_TRUE(opc.IsReadOnly());
    CPMaker dde;
    dde.PMakerType = 0x80;
    EXPECT_FALSE(dde.IsReadOnly());
    dde.SetItemLink(&item);
    item.writable = FALSE;
    EXPECT_TRUE(dde.IsReadOnly());
}

TEST_F(PMakerValueTest, AveragingOverTimeWindows)
{
    CPMaker* average = Device(1, 0);
    average->Flags.SmoothType = 2;
    auto* smooth = new CPMSmooth;
    smooth->SetAverragePer(10);
    average->SetSmooth(smooth);
    SetCycleTimeMilliseconds(1'000'000);
    average->PrepareForRun(FALSE, {});

    auto cycle = [&](LONGLONG ms, BYTE value) {
        SetCycleTimeMilliseconds(ms);
        SetImage(0, {value});
        average->MarkForRefresh();
        average->MarkSmoothingDue();
        return average->GetQuality();
    };
    EXPECT_EQ(cycle(1'000'000, 10), 0x00); // the first window has no data yet
    EXPECT_EQ(cycle(1'004'000, 10), 0x00);
    EXPECT_EQ(cycle(1'007'000, 40), 0x00);
    // At the window's end: (4000 * 10 + 3000 * 40) / 7000.
    EXPECT_EQ(cycle(1'010'000, 0), 0xC0);
    EXPECT_EQ(average->GetLong(), 23);     // 22.857 rounded
    EXPECT_EQ(average->GetFloat(), 23.0f); // a long variable
    // A failed block gives no samples: the first window without any is empty.
    m_block.SetRunFlags(CDbs::kRunFailureSeen);
    EXPECT_EQ(cycle(1'015'000, 99), 0xC0);
    EXPECT_EQ(cycle(1'020'000, 99), 0xC0); // the sample at 1'010'000 falls into this window
    EXPECT_EQ(average->GetLong(), 0);
    EXPECT_EQ(cycle(1'030'000, 99), 0x00);
}

TEST_F(PMakerValueTest, ExponentialFilterOnTheTickCount)
{
    ManualClock clock(0, 1000);
    SetClock(&clock);
    CPMaker* filtered = Device(1, 0);
    filtered->Flags.SmoothType = 3;
    filtered->Flags.ConstType = kValueFloat;
    auto* smooth = new CPMSmooth;
    smooth->SetTimeFiltr(1000.0f);
    filtered->SetSmooth(smooth);
    filtered->PrepareForRun(FALSE, {});

    auto cycle = [&](BYTE value) {
        SetImage(0, {value});
        filtered->MarkForRefresh();
        filtered->MarkSmoothingDue();
        return filtered->GetFloat();
    };
    EXPECT_EQ(cycle(100), 100.0f); // the first sample is taken as it is
    clock.Advance(1000);
    const double k = std::exp(-1.0);
    EXPECT_NEAR(cycle(0), 100.0 * k, 1e-4);
    // Without a new cycle the step does not run again.
    filtered->MarkForRefresh();
    EXPECT_NEAR(filtered->GetFloat(), 100.0 * k, 1e-4);

    // A filter time of 0 passes the input through.
    smooth->SetTimeFiltr(0.0f);
    EXPECT_EQ(cycle(77), 77.0f);
}

TEST_F(PMakerValueTest, RunStartResetsTheValueAndResolvesReferences)
{
    CPMaker limit;
    CPMaker enable;
    CPMaker stamp;
    std::map<std::string, CPMaker*> names = {{"LIMIT", &limit}, {"ENABLE", &enable}, {"STAMP", &stamp}};
    auto find = [&names](const char* name) -> CPMaker* {
        auto it = names.find(name);
        return it == names.end() ? nullptr : it->second;
    };

    SetCurrentCycleTime(4000);
    CPMaker* device = Device(1, 0);
    device->SetText(kHiName, "LIMIT");
    device->SetText(kLoName, "MISSING");
    device->SetText(kValidPMakerName, "ENABLE");
    device->SetText(kTimePmakerName, "STAMP");
    device->SetStoredQuality(0xC0);
    device->Flags.CheckArchTraffic = 1;
    auto* archive = new CPMArchComplex;
    archive->m_trafficIncrement.SetLong(50);
    archive->m_referenceValue = 77;
    device->SetArchive(archive);
    device->PrepareForRun(TRUE, find);

    EXPECT_EQ(device->GetConstantMask(), 0xFF & ~0x06);
    EXPECT_EQ(device->GetParameterVariable(CPMaker::kParamHi), &limit);
    EXPECT_EQ(device->GetParameterVariable(CPMaker::kParamLo), nullptr);
    EXPECT_EQ(device->GetStoredQuality(), 0);
    EXPECT_EQ(device->GetLastChange(), -1);
    EXPECT_EQ(device->GetCacheBits(), CPMaker::kCacheRefresh);
    EXPECT_EQ(device->GetStateBits(), CPMaker::kStateFirstSample | CPMaker::kStateWindowEmpty);
    EXPECT_EQ(archive->m_referenceValue, 0);
    EXPECT_EQ(archive->m_trafficIncrement.Long(), 0);
    EXPECT_EQ(archive->m_trafficWindowStart, 4000);
    Hold(stamp, 3999);
    EXPECT_EQ(device->GetValueTime(), 3999);

    CPMaker system;
    system.PMakerType = 246;
    system.PrepareForRun(FALSE, {});
    EXPECT_EQ(system.GetStoredQuality(), 0xC0);
    CPMaker internal;
    internal.PMakerType = 0x81;
    internal.SetStoredQuality(0x58);
    internal.PrepareForRun(FALSE, {});
    EXPECT_EQ(internal.GetStoredQuality(), 0x58);
    EXPECT_EQ(internal.GetLastChange(), 4000);
}
