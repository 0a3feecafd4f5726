// Data blocks: buffer sizes, the clamps by server kind, the per-cycle merge under the hold
// masks, constants written into the image, the stored record in every layout, copies, and
// damaged variable arrays.
#include "korvo/model/Dbs.h"

#include "korvo/model/CommLinks.h"
#include "korvo/util/FileVersions.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
// The link between a block and its server, reduced to two plain members that a test can set and
// inspect. With counter at 1 the block merges a delivery under its hold masks; with counter and
// flags both 0 the delivery replaces the image whole. In the other direction, ApplyConstants
// reports through flags that it has written something.
class FakeDbsLink : public DbsLink
{
public:
    BYTE GetFlags() const override { return flags; }
    void SetFlags(BYTE value) override { flags = value; }
    DWORD GetCounter() const override { return counter; }
    BYTE flags = 0;
    DWORD counter = 0;
};

// The fixture holds no state, only helpers, so each test builds its own block and the order of the
// tests does not matter for it.
class DbsTest : public testing::Test
{
protected:

    // A block of 8 bytes with two device variables: a word at offset 0, a byte at 4.
    static CPMaker* AddVariable(CDbs& block, BYTE type, WORD offset, const char* name)
    {
        auto* variable = new CPMaker;
        variable->PMakerType = type;
        variable->Offset = offset;
        variable->SetText(kPMakerName, name);
        block.AddVariable(variable);
        return variable;
    }

    // The buffer must have been allocated first: at() throws when there are more bytes than room,
    // instead of writing past the end. Bytes beyond the list keep their old value.
    static void Fill(std::vector<BYTE>& buffer, std::initializer_list<BYTE> bytes)
    {
        std::size_t i = 0;
        for (BYTE b : bytes)
            buffer.at(i++) = b;
    }
};
} // namespace

TEST_F(DbsTest, AllocatedSizeIsWholeWordsOfTheBlock)
{
    // The size is rounded up to a multiple of 4, with one word as the minimum: 0 gives 4, 5 gives
    // 8, 9 gives 12. The result needs a DWORD, since 65535 rounds up to 65536, which no longer
    // fits a WORD.
    const struct
    {
        WORD size;
        DWORD allocated;
    } cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {65535, 65536}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        CDbs block;
        block.BufferSize = c.size;
        // Three bytes of 7 are left in the image so that the checks below prove both a new size
        // and cleared contents, not just a fresh vector.
        block.CurrentImage().assign(3, 7);
        block.AllocateBuffers();
        EXPECT_EQ(block.GetAllocatedSize(), c.allocated);
        for (auto* buffer :
             {&block.CurrentImage(), &block.IncomingImage(), &block.HoldMask1(), &block.HoldMask2()})
        {
            EXPECT_EQ(buffer->size(), c.allocated);
            // As many zeros as there are bytes means that the whole buffer is cleared.
            EXPECT_EQ(std::count(buffer->begin(), buffer->end(), 0), static_cast<long>(c.allocated));
        }
        // Freeing drops the incoming image and the two masks but keeps the current image, so the
        // last values stay readable.
        block.FreeBuffers();
        EXPECT_TRUE(block.IncomingImage().empty());
        EXPECT_TRUE(block.HoldMask1().empty());
        EXPECT_TRUE(block.HoldMask2().empty());
        EXPECT_EQ(block.CurrentImage().size(), c.allocated);
    }
}

TEST_F(DbsTest, SettingsAreClampedByTheKindOfTheServer)
{
    // NaN compares false with both limits, so a clamp made of plain comparisons could let it
    // through. The last case requires 0 for it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A block server limits the period to 65535 and leaves the hysterezis of 150 alone. The DDE,
    // process memory and system value kinds end with period, expire time and size at 0. An OPC
    // server keeps a period of 70000 but holds the hysterezis within 0 to 100. Its expire time
    // stops at 43200000, so 43200001 is cut by one, while 0x7FFFFFFF passes unchanged as a special
    // value.
    const struct
    {
        int kind;
        DWORD period;
        float hysterezis;
        LONG expire;
        WORD size;
        DWORD expectedPeriod;
        float expectedHysterezis;
        LONG expectedExpire;
        WORD expectedSize;
    } cases[] = {
        {SysDescription::kBlockServer, 70000, 150.0f, 50000000, 10, 65535, 150.0f, 43200000, 10},
        {SysDescription::kDdeServer, 70000, 5.0f, -4, 10, 0, 5.0f, 0, 0},
        {SysDescription::kProcessMemory, 100, 5.0f, 1000, 10, 0, 5.0f, 0, 0},
        {SysDescription::kSystemValues, 100, 5.0f, 0x7FFFFFFF, 10, 0, 5.0f, 0, 0},
        {SysDescription::kOpcServer, 70000, 150.0f, 0x7FFFFFFF, 10, 70000, 100.0f, 0x7FFFFFFF, 10},
        {SysDescription::kOpcServer, 100, -3.0f, 43200001, 10, 100, 0.0f, 43200000, 10},
        {SysDescription::kOpcServer, 100, nan, 43200000, 10, 100, 0.0f, 43200000, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " hysterezis " << c.hysterezis);
        CStation station;
        // The block finds the kind through its station's description, so it has to be set before
        // ValidateSettings. The station is declared first and therefore outlives the block.
        station.GetDescription()->SetKind(c.kind);
        CDbs block(&station);
        block.Period = c.period;
        block.Hysterezis = c.hysterezis;
        block.ExpireTime = c.expire;
        block.BufferSize = c.size;
        block.ValidateSettings();
        EXPECT_EQ(block.Period, c.expectedPeriod);
        EXPECT_EQ(block.Hysterezis, c.expectedHysterezis);
        EXPECT_EQ(block.ExpireTime, c.expectedExpire);
        EXPECT_EQ(block.BufferSize, c.expectedSize);
    }
    // A block without a station has no server kind to go by, yet a negative expire time is still
    // raised to 0.
    CDbs orphan;
    orphan.ExpireTime = -1;
    orphan.ValidateSettings();
    EXPECT_EQ(orphan.ExpireTime, 0);
}

TEST_F(DbsTest, NewDataIsMergedUnderTheHoldMasks)
{
    FakeDbsLink link;
    link.counter = 1;
    CDbs block;
    block.BufferSize = 8;
    block.SetLink(&link);
    block.AllocateBuffers();
    CPMaker* word = AddVariable(block, 2, 0, "WORD");
    // A quality other than 0xC0 is planted so that the check after the cycle shows the merge
    // itself setting it.
    word->SetStoredQuality(0x18);
    Fill(block.CurrentImage(), {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
    Fill(block.IncomingImage(), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    // A set bit in either mask keeps the current bit, a clear one takes the incoming bit. Byte 0:
    // 0xAA & 0xF0 gives 0xA0, 0x11 & 0x0F gives 0x01, together 0xA1. Byte 1 is held completely by
    // the second mask and stays 0xAA.
    Fill(block.HoldMask1(), {0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01});
    Fill(block.HoldMask2(), {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    block.SetRunFlags(CDbs::kRunNewData);
    block.ProcessCycle(1000);
    const std::vector<BYTE> merged = {0xA1, 0xAA, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88 & 0xFE};
    EXPECT_EQ(block.CurrentImage(), merged);
    // The cycle consumes the new-data flag and leaves the merged flag in its place.
    EXPECT_EQ(block.GetRunFlags(), CDbs::kRunMerged);
    EXPECT_EQ(block.GetLastMergeTime(), 1000);
    EXPECT_EQ(block.GetNewestChangeTime(), 1000);
    EXPECT_TRUE(word->GetCacheBits() & CPMaker::kCacheRefresh);
    EXPECT_EQ(word->GetStoredQuality(), 0xC0);

    // Without counter and written bits the delivered image replaces the current one whole.
    link.counter = 0;
    Fill(block.IncomingImage(), {1, 2, 3, 4, 5, 6, 7, 8});
    block.SetRunFlags(CDbs::kRunNewData);
    // The cycle time goes backwards on purpose, to separate the two times: the merge time follows
    // the cycle down to 900.
    block.ProcessCycle(900);
    EXPECT_EQ(block.CurrentImage(), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(block.GetLastMergeTime(), 900);
    EXPECT_EQ(block.GetNewestChangeTime(), 1000); // only a newer time raises it
}

TEST_F(DbsTest, InvalidationAndFailuresReachTheVariables)
{
    CDbs block;
    block.BufferSize = 4;
    block.AllocateBuffers();
    CPMaker* variable = AddVariable(block, 1, 0, "B");
    variable->SetLong(5);
    variable->SendValue(0xC0); // written: stale mark set, run flag 1 requested
    ASSERT_TRUE(variable->GetStateBits() & CPMaker::kStateStale);
    EXPECT_EQ(block.GetRunFlags(), CDbs::kRunInvalidate);

    // Invalidate together with new data: the variables are refreshed once, with quality
    // good, and the written value's stale mark stays until the next delivery.
    variable->SetStoredQuality(0);
    block.SetRunFlags(CDbs::kRunInvalidate | CDbs::kRunNewData);
    block.ProcessCycle(10);
    EXPECT_EQ(variable->GetStoredQuality(), 0xC0);
    EXPECT_TRUE(variable->GetStateBits() & CPMaker::kStateStale);
    // Both requests are used up by the one cycle; neither is left for the next.
    EXPECT_EQ(block.GetRunFlags(), CDbs::kRunMerged);

    // A failed delivery: the first cycle that sees it clears the stale marks and takes the time.
    block.SetRunFlags(CDbs::kRunFailed | CDbs::kRunInvalidate);
    block.ProcessCycle(20);
    EXPECT_FALSE(variable->GetStateBits() & CPMaker::kStateStale);
    EXPECT_EQ(block.GetLastMergeTime(), 20);
    // The failure and invalidate flags stay set, so the added seen flag is what tells later cycles
    // that this failure has been handled. That is why the cycle at 30 leaves the merge time at 20.
    EXPECT_EQ(block.GetRunFlags(), CDbs::kRunFailed | CDbs::kRunInvalidate | CDbs::kRunFailureSeen);
    block.ProcessCycle(30);
    EXPECT_EQ(block.GetLastMergeTime(), 20);
    // With the failure flag gone, the seen flag alone is dropped by the next cycle, so a later
    // failure counts as a new one.
    block.SetRunFlags(CDbs::kRunFailureSeen);
    block.ProcessCycle(40);
    EXPECT_EQ(block.GetRunFlags(), 0);
}

TEST_F(DbsTest, ConstantsAreWrittenIntoTheImageAndKeptByTheNextMerge)
{
    // ApplyConstants takes no time argument. The change times of 5000 expected below come from
    // this global cycle time.
    SetCurrentCycleTime(5000);
    FakeDbsLink link;
    // A counter other than 0 makes the later merge respect the hold masks; otherwise the delivery
    // would overwrite the constants.
    link.counter = 1;
    CDbs block;
    block.BufferSize = 8;
    block.SetLink(&link);
    block.AllocateBuffers();
    // The high byte goes first: 0x1234 at offset 2 puts 0x12 into byte 2 and 0x34 into byte 3.
    CPMaker* constant = AddVariable(block, 3, 2, "CONST_WORD"); // big-endian word at 2
    constant->Flags.Const = 1;
    constant->Lconst.SetLong(0x1234);
    CPMaker* bit = AddVariable(block, 0, 6, "SEND_BIT");
    // SendToSys without Const: ApplyConstants(FALSE) passes this variable over,
    // ApplyConstants(TRUE) writes it. Bit 5 of byte 6 is the value 0x20.
    bit->Flags.SendToSys = 1;
    bit->Flags.PropBit = 5;
    bit->Lconst.SetLong(1);
    // A text constant goes into the variable's own stored value. Although its offset is 0, bytes 0
    // and 1 of the image stay 0.
    CPMaker* text = AddVariable(block, 129, 0, "TEXT");
    text->Flags.Const = 1;
    text->Flags.ConstType = kValueText;
    text->Sconst = "on";
    // Neither flag is set, so the 9 must reach the image in neither call.
    CPMaker* untouched = AddVariable(block, 1, 7, "PLAIN");
    untouched->Lconst.SetLong(9);

    block.ApplyConstants(FALSE);
    EXPECT_EQ(block.CurrentImage(), (std::vector<BYTE>{0, 0, 0x12, 0x34, 0, 0, 0, 0}));
    // The mask covers exactly the bits that were written, here the two bytes of the word, so the
    // rest of the block stays open to the server.
    EXPECT_EQ(block.HoldMask2(), (std::vector<BYTE>{0, 0, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(link.flags, 1);
    EXPECT_EQ(block.GetRunFlags(), CDbs::kRunInvalidate);
    EXPECT_EQ(constant->GetStoredQuality(), 0xC0);
    EXPECT_EQ(constant->GetWrittenQuality(), 0xC0);
    EXPECT_EQ(constant->GetLastChange(), 5000);
    EXPECT_EQ(block.GetNewestChangeTime(), 5000);
    EXPECT_EQ(text->GetStoredValueText(), "on");
    // -1 stands for a variable that has not changed yet.
    EXPECT_EQ(bit->GetLastChange(), -1);

    block.ApplyConstants(TRUE);
    EXPECT_EQ(block.CurrentImage()[6], 0x20);
    EXPECT_EQ(block.HoldMask2()[6], 0x20);
    EXPECT_EQ(untouched->GetLastChange(), -1);

    // The server's next image keeps the written bits.
    Fill(block.IncomingImage(), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    block.SetRunFlags(CDbs::kRunNewData);
    block.ProcessCycle(5001);
    // Bytes 2 and 3 show the hold at work: the delivery brings 0x33 0x44, the image keeps 0x12
    // 0x34. Bytes outside the masks take the delivered values.
    EXPECT_EQ(block.CurrentImage(),
              (std::vector<BYTE>{0x11, 0x22, 0x12, 0x34, 0x55, 0x66, 0x20 | (0x77 & ~0x20), 0x88}));
}

TEST_F(DbsTest, RecordHasTheNewestLayout)
{
    CDbs block;
    block.BufferName = "DB10";
    block.BuffAttr1 = 0x0102;
    block.BuffAttr2 = 0x0304;
    block.BufferSize = 20;
    block.Period = 250;
    block.Hysterezis = 0.5f;
    block.ExpireTime = 60000;
    block.BlockFlags = CDbs::kConvert_VT_BOOL;
    auto* variable = new CPMaker;
    variable->SetText(kPMakerName, "V1");
    block.AddVariable(variable);
    block.AddVariable(new CPMakerConf);

    ArchiveBytes b;
    // The size is stored between the two attributes, not after them. Three different values make a
    // swapped pair visible.
    b.Str("DB10").U16(0x0102).U16(20).U16(0x0304).U32(250).F32(0.5f);
    b.Object("CObArray").Count(2);
    // The variable's own bytes are taken from a separate store, so this test pins the block's
    // layout and the class headers without repeating the layout of a variable.
    b.Object("CPMaker").Raw(StoredBytes(*variable));
    CPMakerConf plain;
    b.Object("CPMakerConf").Raw(StoredBytes(plain));
    // The expire time and the flags come after the array, where later versions of the layout added
    // them.
    b.I32(60000).U8(1);
    const Bytes stored = StoredBytes(block);
    EXPECT_EQ(stored, b.Get());

    CDbs back;
    {
        // The record carries no version number. The loader takes it from the surrounding system
        // file, so the version must be in force before the load.
        CSystemFileVersionScope scope(kSystemFileVersion);
        LoadBytes(back, stored);
    }
    // Storing the loaded block again compares all stored fields and both variables at once.
    EXPECT_EQ(StoredBytes(back), stored);
    ASSERT_EQ(back.GetVariableCount(), 2);
    EXPECT_EQ(back.GetVariable(0)->GetObjectKind(), kKindPMaker);
    EXPECT_EQ(back.GetVariable(1)->GetObjectKind(), kKindPMakerConf);
    // The owner is not part of the record; loading has to point each variable at the block that
    // now holds it.
    EXPECT_EQ(back.GetVariable(0)->GetOwner(), &back);
    EXPECT_EQ(back.CurrentImage().size(), 20u);
}

TEST_F(DbsTest, OlderLayoutsConvert)
{
    // The expected values by version. Below 315 the period has 16 bits and there is no hysterezis.
    // The versions 312 and 315 do hold the 77, but it is read past and the expire time becomes 0;
    // from 316 on it counts. The flags byte begins with 336.
    const struct
    {
        int v;
        DWORD period;
        float hysterezis;
        LONG expire;
        BYTE flags;
    } cases[] = {
        {310, 0x1234, 0.0f, 0, 0},      {312, 0x1234, 0.0f, 0, 0},      {315, 0x12345678, 2.5f, 0, 0},
        {316, 0x12345678, 2.5f, 77, 0}, {335, 0x12345678, 2.5f, 77, 0}, {336, 0x12345678, 2.5f, 77, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.v);
        ArchiveBytes b;
        b.Str("OLD").U16(1).U16(6).U16(2);
        if (c.v < 315)
            b.U16(0x1234);
        else
            b.U32(0x12345678).F32(2.5f);
        b.Object("CObArray").Count(0);
        // The number must be consumed even where its value is dropped, or the reader would be out
        // of step with the record.
        if (c.v > 310)
            b.I32(77);
        if (c.v >= 336)
            b.U8(1);
        CDbs block;
        // Values other than the defaults are planted so that a field absent from an old record is
        // seen to be reset: 9.0 has to become 0 below version 315, and the flags 0 below 336.
        block.Hysterezis = 9.0f;
        block.BlockFlags = 1;
        {
            CSystemFileVersionScope scope(c.v);
            LoadBytes(block, b.Get());
        }
        EXPECT_EQ(block.BufferName, "OLD");
        EXPECT_EQ(block.BufferSize, 6);
        EXPECT_EQ(block.Period, c.period);
        EXPECT_EQ(block.Hysterezis, c.hysterezis);
        EXPECT_EQ(block.ExpireTime, c.expire);
        EXPECT_EQ(block.BlockFlags, c.flags);
        // Loading sizes the image to the exact 6 bytes, whereas AllocateBuffers would round up to
        // 8.
        EXPECT_EQ(block.CurrentImage().size(), 6u);
    }
}

TEST_F(DbsTest, CopiesTakeSettingsImageAndVariables)
{
    CStation station;
    CDbs block(&station);
    block.BufferName = "SRC";
    block.BufferSize = 4;
    block.Period = 9;
    block.ExpireTime = 3;
    block.BlockFlags = 1;
    block.AllocateBuffers();
    block.CurrentImage()[1] = 0x55;
    // This time, like the link below, belongs to the running source block; the copy must start
    // with -1 and no link.
    block.SetNewestChangeTime(99);
    FakeDbsLink link;
    block.SetLink(&link);
    CPMaker* variable = AddVariable(block, 4, 0, "RUN");
    variable->SetLong(42);
    auto* configuration = new CPMakerConf;
    configuration->SetText(kPMakerName, "CONF");
    block.AddVariable(configuration);
    auto* extended = new CPMakerExtend;
    block.AddVariable(extended);

    CStation other;
    CDbs copy(block, &other, TRUE);
    EXPECT_EQ(copy.GetOwner(), &other);
    EXPECT_EQ(copy.BufferName, "SRC");
    EXPECT_EQ(copy.Period, 9u);
    EXPECT_EQ(copy.ExpireTime, 3);
    EXPECT_EQ(copy.BlockFlags, 1);
    EXPECT_EQ(copy.GetAllocatedSize(), 4u);
    EXPECT_EQ(copy.CurrentImage(), block.CurrentImage());
    // The copy gets the current image but neither an incoming image nor masks, so it needs
    // AllocateBuffers before it can take part in merging.
    EXPECT_TRUE(copy.IncomingImage().empty());
    EXPECT_TRUE(copy.HoldMask2().empty());
    EXPECT_EQ(copy.GetLink(), nullptr);
    EXPECT_EQ(copy.GetNewestChangeTime(), -1);
    ASSERT_EQ(copy.GetVariableCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // The variables are duplicated, not shared: different addresses, each owned by the copy.
        // Shared ones would have two blocks responsible for them.
        EXPECT_NE(copy.GetVariable(i), block.GetVariable(i));
        EXPECT_EQ(copy.GetVariable(i)->GetOwner(), &copy);
    }
    EXPECT_EQ(copy.GetVariable(0)->GetObjectKind(), kKindPMaker);
    // The run-time value travels with the variable, not just its settings.
    EXPECT_EQ(static_cast<CPMaker*>(copy.GetVariable(0))->GetRawValue(), 42u);
    EXPECT_EQ(copy.GetVariable(1)->GetObjectKind(), kKindPMakerConf);
    EXPECT_STREQ(copy.GetVariable(1)->GetNameText(), "CONF");
    EXPECT_EQ(copy.GetVariable(2)->GetObjectKind(), kKindPMaker); // any run-time variable copies as one

    CDbs settingsOnly(block, &other, FALSE);
    EXPECT_EQ(settingsOnly.GetVariableCount(), 0);
}

TEST_F(DbsTest, DamagedVariableArraysEndInArchiveErrors)
{
    // Writes the valid fields in front of the array in the newest layout. Each call returns a new
    // builder, so the cases do not add to one another's bytes.
    auto head = [] {
        ArchiveBytes b;
        b.Str("B").U16(0).U16(0).U16(0).U32(0).F32(0.0f);
        return b;
    };
    CPMakerConf plain;
    const Bytes plainRecord = StoredBytes(plain);
    // Counting as the archive does, the array's class is 1, the array 2, the variable's class 3
    // and the variable 4. So reference 4 repeats the variable, and reference 2 names the array
    // that is still being read. The station has no body behind its class header: the class must be
    // refused before any field is read. A 16-bit count of 0xFFFF announces a 32-bit count, here a
    // huge one with no data after it.
    const struct
    {
        const char* what;
        Bytes bytes;
        int cause;
    } cases[] = {
        {"a station among the variables", head().Object("CObArray").Count(1).Object("CStation").Get(),
         CArchiveException::badClass},
        {"another kind of array", head().Object("CStringArray").Count(0).Get(), CArchiveException::badClass},
        {"no array", head().Null().Get(), CArchiveException::badIndex},
        {"a null variable", head().Object("CObArray").Count(1).Null().Get(), CArchiveException::badIndex},
        {"the same variable twice",
         head().Object("CObArray").Count(2).Object("CPMakerConf").Raw(plainRecord).BackReference(4).Get(),
         CArchiveException::badIndex},
        {"the array inside itself", head().Object("CObArray").Count(1).BackReference(2).Get(),
         CArchiveException::badIndex},
        {"a count beyond the data", head().Object("CObArray").U16(0xFFFF).U32(0x7FFFFFFF).Get(),
         CArchiveException::endOfFile},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDbs block;
        try
        {
            CSystemFileVersionScope scope(kSystemFileVersion);
            LoadBytes(block, c.bytes, false);
            ADD_FAILURE() << "read";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}
