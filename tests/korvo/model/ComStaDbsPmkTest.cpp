// The common base of the process objects: kind codes, names, addresses and the order of
// siblings by address.
#include "korvo/model/ComStaDbsPmk.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ComStaDbsPmkTest, KindsNamesAndAddresses)
{
    CStation station;
    station.StationName = "ST";
    CDbs block;
    block.BufferName = "DB";
    CPMakerConf conf;
    conf.SetText(kPMakerName, "VAR");
    conf.Offset = 12;
    conf.Flags.PropBit = 5;
    CPMaker variable;
    CPMakerExtend extended;

    const struct
    {
        // The calls go through the base pointer, so it is the object's own class that answers.
        CComStaDbsPmk* object;
        int kind;
        const char* name;
        // Stations and blocks have no address and answer 0xFFFF and 0xFF. A new variable answers 0
        // and 0, which is an ordinary address.
        WORD offset;
        BYTE bit;
    } cases[] = {
        {&station, 1, "ST", 0xFFFF, 0xFF}, {&block, 2, "DB", 0xFFFF, 0xFF}, {&conf, 3, "VAR", 12, 5},
        {&variable, 4, "", 0, 0},          {&extended, 5, "", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.object->GetObjectKind(), c.kind);
        EXPECT_STREQ(c.object->GetNameText(), c.name);
        EXPECT_EQ(c.object->GetName(), c.name);
        EXPECT_EQ(c.object->GetOffset(), c.offset);
        EXPECT_EQ(c.object->GetBit(), c.bit);
        EXPECT_TRUE(c.object->IsKindOf(RUNTIME_CLASS(CArgLFBase)));
    }
    // The variable classes build on each other, so a test for CPMakerConf also matches kinds 4 and
    // 5; GetObjectKind tells them apart.
    EXPECT_TRUE(extended.IsKindOf(RUNTIME_CLASS(CPMaker)));
    EXPECT_TRUE(variable.IsKindOf(RUNTIME_CLASS(CPMakerConf)));
    EXPECT_EQ(variable.Exists(), 1);
    EXPECT_EQ(station.Exists(), 0); // stations and blocks keep the base's value operations
}

TEST(ComStaDbsPmkTest, VariableNamesShareOneBufferPerThread)
{
    CPMakerConf first, second;
    first.SetText(kPMakerName, "FIRST");
    second.SetText(kPMakerName, "SECOND");
    const CString& a = first.GetNameString();
    const CString& b = second.GetNameString();
    // Both references name the same buffer, and the second call has overwritten FIRST. A caller
    // that needs two names at once must copy the first.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a, "SECOND");

    const CString* other = nullptr;
    // The thread has ended when the pointer is compared, so only the address is used and never the
    // text behind it.
    std::thread([&] { other = &first.GetNameString(); }).join();
    EXPECT_NE(other, &a);
    EXPECT_EQ(a, "SECOND");
}

TEST(ComStaDbsPmkTest, SiblingsOrderByOffsetBitAndName)
{
    auto make = [](WORD offset, BYTE bit, const char* name) {
        auto conf = std::make_unique<CPMakerConf>();
        conf->Offset = offset;
        conf->Flags.PropBit = bit;
        conf->SetText(kPMakerName, name);
        return conf;
    };
    // Has the highest bit and the last name but still comes first, because offset 2 is below 3.
    // The bit decides only between equal offsets, and the name only between equal addresses.
    const auto a = make(2, 7, "Z");
    const auto b = make(3, 0, "A");
    const auto c = make(3, 1, "A");
    const auto d = make(3, 1, "B");
    EXPECT_LT(CompareAddresses(*a, *b), 0);
    EXPECT_LT(CompareAddresses(*b, *c), 0);
    EXPECT_LT(CompareAddresses(*c, *d), 0);
    EXPECT_GT(CompareAddresses(*d, *a), 0);
    EXPECT_EQ(CompareAddresses(*d, *d), 0);
}
