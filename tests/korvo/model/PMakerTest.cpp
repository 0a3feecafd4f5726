// The run-time variable's part of this layer: construction and copies of the value, encoding
// of written values (with the linear conversion and for text variables), and sending values
// into the data block's image or to the items of DDE and OPC variables.
#include "korvo/model/PMaker.h"

#include "korvo/model/CommLinks.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/ValueTexts.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{
// Stands in for a DDE or OPC item and records the variables that ask for a write. It keeps plain
// pointers, so the variables must outlive the checks on the list.
class FakeItem : public PMakerItemLink
{
public:
    BOOL IsWritable() const override { return writable; }
    void RequestWrite(CPMaker& variable) override { written.push_back(&variable); }
    BOOL writable = TRUE;
    std::vector<CPMaker*> written;
};

class PMakerTest : public testing::Test
{
};
} // namespace

TEST_F(PMakerTest, NewVariablesHaveNoValueYet)
{
    CPMaker variable;
    EXPECT_EQ(variable.GetObjectKind(), kKindPMaker);
    // -1 means no change so far, which keeps a fresh variable distinct from one changed at cycle
    // time 0.
    EXPECT_EQ(variable.GetLastChange(), -1);
    EXPECT_EQ(variable.GetRawValue(), 0u);
    EXPECT_EQ(variable.GetStoredQuality(), 0);
    EXPECT_EQ(variable.IsLng(), 1);
    CPMakerExtend extended;
    EXPECT_EQ(extended.GetObjectKind(), kKindPMakerExtend);
    // The lookup by name works only while both classes are registered under exactly these strings.
    EXPECT_EQ(CRuntimeClass::FromName("CPMakerExtend"), RUNTIME_CLASS(CPMakerExtend));
    EXPECT_EQ(CRuntimeClass::FromName("CPMaker"), RUNTIME_CLASS(CPMaker));
}

TEST_F(PMakerTest, WrittenValuesAreScaledBackAndEncoded)
{
    CPMaker variable;
    variable.PMakerType = 2;
    variable.Flags.Compute = 1;
    variable.Compk = 0.5f;
    variable.Compq = 10.0f;
    variable.SetLong(20); // (20 - 10) / 0.5 = 20
    EXPECT_EQ(variable.GetRawValue(), 20u);
    // (9 - 10) / 0.5 = -2, kept as the 16-bit pattern 0xFFFE with the upper half of the raw value
    // zero, not sign-extended to 32 bits.
    variable.SetFloat(9.0f); // -2
    EXPECT_EQ(variable.GetRawValue(), 0xFFFEu);
    variable.Flags.Compute = 0;
    // Without the conversion the value is only rounded: -2.6 becomes -3, or 0xFFFD.
    variable.SetFloat(-2.6f);
    EXPECT_EQ(variable.GetRawValue(), 0xFFFDu);
    // Writing must drop the cached values, or later reads would return the number from before the
    // write.
    EXPECT_EQ(variable.GetCacheBits() & CPMaker::kCacheValues, 0);

    CPMaker text;
    text.PMakerType = 0x81;
    text.Flags.ConstType = kValueText;
    // A text variable keeps a written number as text, and its raw value stays 0.
    text.SetLong(-12);
    EXPECT_EQ(text.GetStoredValueText(), "-12");
    text.SetFloat(0.5f);
    EXPECT_EQ(text.GetStoredValueText(), "0.5");
    EXPECT_EQ(text.GetRawValue(), 0u);

    CPMaker item;
    item.PMakerType = 0x7F;
    item.Flags.ConstType = kValueFloat;
    // For an item variable ConstType picks the encoding: the long 3 is converted to 3.0f, and the
    // raw value holds the bits of that float, not the integer 3.
    item.SetLong(3);
    EXPECT_EQ(std::bit_cast<float>(item.GetRawValue()), 3.0f);
}

TEST_F(PMakerTest, SentValuesGoIntoTheBlockImage)
{
    SetCurrentCycleTime(777);
    CDbs block;
    block.BufferSize = 6;
    block.AllocateBuffers();
    auto* bits = new CPMaker;
    bits->PMakerType = 7; // two bits at bit 3 of byte 1
    bits->Offset = 1;
    bits->Flags.PropBit = 3;
    block.AddVariable(bits);
    auto* dword = new CPMaker;
    dword->PMakerType = 12;
    dword->Offset = 2;
    block.AddVariable(dword);
    // Offset 6 is past BufferSize, but the image holds eight bytes, two more than BufferSize, as
    // the comparison of the whole vector below shows.
    auto* outside = new CPMaker;
    outside->PMakerType = 4;
    outside->Offset = 6;
    block.AddVariable(outside);

    // Starting from all ones makes a wrong mask visible. The two bits at bit 3 cover 0x18;
    // clearing them gives 0xE7, and the value 1 shifted by 3 adds 0x08, making 0xEF.
    block.CurrentImage()[1] = 0xFF;
    bits->SetLong(1);
    bits->SendValue(0xC0);
    EXPECT_EQ(block.CurrentImage()[1], 0xEF); // bits 3-4 now 01
    // The hold mask marks just the bits that were sent, so neighbours in the same byte stay
    // unmarked.
    EXPECT_EQ(block.HoldMask2()[1], 0x18);
    EXPECT_EQ(bits->GetLastChange(), 777);
    EXPECT_TRUE(bits->GetCacheBits() & CPMaker::kCacheRefresh);
    EXPECT_TRUE(bits->GetStateBits() & CPMaker::kStateStale);

    dword->SetLong(0x01020304);
    // Multi-byte values enter the image with the highest byte first, so 0x01 lands at the
    // variable's own offset 2.
    dword->SendValue(0xC0);
    EXPECT_EQ(block.CurrentImage(), (std::vector<BYTE>{0, 0xEF, 1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(block.HoldMask2(), (std::vector<BYTE>{0, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));

    // A bad quality is stored but not sent; an address past the image writes nothing.
    dword->SetLong(0);
    dword->SendValue(0x00);
    EXPECT_EQ(block.CurrentImage()[2], 1);
    EXPECT_EQ(dword->GetStoredQuality(), 0);
    // -1 fills its bytes with 0xFF, which tells written bytes from the zeros the image held there
    // before.
    outside->SetLong(-1);
    outside->SendValue(0xC0);
    EXPECT_EQ(block.CurrentImage()[6], 0xFF);
    EXPECT_EQ(block.CurrentImage()[7], 0xFF);
    EXPECT_EQ(block.HoldMask2()[7], 0xFF);

    // A failed source keeps the quality it reported.
    block.SetRunFlags(CDbs::kRunFailureSeen);
    CPMaker* fresh = new CPMaker;
    fresh->PMakerType = 1;
    block.AddVariable(fresh);
    fresh->SetStoredQuality(0x18);
    // The quality passed in and the quality in force are kept apart: 0xC0 is recorded as written
    // while the stored 0x18 stays.
    fresh->SendValue(0xC0);
    EXPECT_EQ(fresh->GetStoredQuality(), 0x18);
    EXPECT_EQ(fresh->GetWrittenQuality(), 0xC0);
}

TEST_F(PMakerTest, NothingIsSentWhileRestoringOrForInternalVariables)
{
    CDbs block;
    block.BufferSize = 4;
    block.AllocateBuffers();
    auto* device = new CPMaker;
    device->PMakerType = 1;
    block.AddVariable(device);
    // The restore phase is set by a free function, not on the block, so it must be switched off
    // again or the sends that follow would be suppressed too.
    SetRestorePhase(TRUE);
    device->SetLong(9);
    device->SendValue(0xC0);
    EXPECT_EQ(block.CurrentImage()[0], 0);
    // Value and quality are still taken over during the restore; just the image and the refresh
    // request are left alone.
    EXPECT_EQ(device->GetStoredQuality(), 0xC0);
    EXPECT_FALSE(device->GetCacheBits() & CPMaker::kCacheRefresh);
    SetRestorePhase(FALSE);

    auto* internal = new CPMaker;
    // The restore phase is off again, so here it is the type 0x81 that stops the send. Even the
    // block's run flags stay 0.
    internal->PMakerType = 0x81;
    block.AddVariable(internal);
    internal->SetLong(5);
    internal->SendValue(0xC0);
    EXPECT_EQ(block.GetRunFlags(), 0);
    EXPECT_FALSE(internal->GetCacheBits() & CPMaker::kCacheRefresh);
}

TEST_F(PMakerTest, ItemVariablesAskTheirItemsToWrite)
{
    FakeItem item;
    CPMaker opc;
    opc.PMakerType = 0x7F;
    // The link is a plain pointer to a local object, and both variables below share it, so a
    // variable must not delete its item.
    opc.SetItemLink(&item);
    // An OPC variable passes on good quality only, so 0x40 doesn't reach the item and 0xC0 does.
    opc.SendValue(0x40); // uncertain: not written
    EXPECT_TRUE(item.written.empty());
    opc.SendValue(0xC0);
    ASSERT_EQ(item.written.size(), 1u);

    CPMaker dde;
    dde.PMakerType = 0x80;
    dde.SetItemLink(&item);
    dde.SendValue(0x00); // any quality, while the item can be written
    EXPECT_EQ(item.written.size(), 2u);
    EXPECT_EQ(item.written.back(), &dde);
    // For DDE the item decides: once it can't be written, even good quality causes no request and
    // the count stays at 2.
    item.writable = FALSE;
    dde.SendValue(0xC0);
    EXPECT_EQ(item.written.size(), 2u);
}

TEST_F(PMakerTest, CopiesTakeTheCurrentValueOrStartAfresh)
{
    CPMaker variable;
    variable.PMakerType = 4;
    variable.SetText(kPMakerName, "V");
    variable.SetLong(99);
    variable.SetStoredQuality(0xC0);
    // A made-up address that is only compared. Building and destroying the copies must therefore
    // store the owner without following the pointer.
    auto* owner = reinterpret_cast<CDbs*>(0x10);
    CPMaker copy(variable, owner);
    EXPECT_EQ(copy.GetOwner(), owner);
    EXPECT_EQ(copy.GetRawValue(), 99u);
    EXPECT_EQ(copy.GetStoredQuality(), 0xC0);
    EXPECT_STREQ(copy.GetNameText(), "V");

    // The cast selects the constructor that takes a configuration. It copies the name and other
    // settings but not the value, so the raw value is 0 and the last change -1.
    CPMaker fromConfiguration(static_cast<const CPMakerConf&>(variable), owner);
    EXPECT_EQ(fromConfiguration.GetRawValue(), 0u);
    EXPECT_EQ(fromConfiguration.GetLastChange(), -1);
    EXPECT_STREQ(fromConfiguration.GetNameText(), "V");

    // The source is passed as a run-time variable, so the extended copy takes its value, 99, yet
    // reports its own kind.
    CPMakerExtend extended(variable, owner);
    EXPECT_EQ(extended.GetObjectKind(), kKindPMakerExtend);
    EXPECT_EQ(extended.GetRawValue(), 99u);
}

TEST_F(PMakerTest, TypeNamesAndQualityPhrases)
{
    CPMaker variable;
    variable.PMakerType = 17;
    // Comparing addresses shows that the variable returns the shared text itself and not a copy.
    EXPECT_EQ(&variable.GetTypeName(), &GetTypeNameText(17));
    // The low byte 0x18 is the OPC code for bad with communication failure; the bits above it,
    // 0x300, add the last phrase.
    EXPECT_EQ(CPMaker::FormatQuality(0x318), "Bad, comm failure, by korvo");
}
