// Stations: defaults, the newest record, the server settings of older files (built from the
// legacy profile), the home computer fields of each layout, and deep copies.
#include "korvo/model/Station.h"

#include "korvo/model/Dbs.h"
#include "korvo/util/FileVersions.h"
#include "korvo/model/PMaker.h"
#include "korvo/util/RegistrySettings.h"
#include "korvo/model/SysDescription.h"

#include "platform/base/Profile.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/FreshInstallation.h"

#include <gtest/gtest.h>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
class StationTest : public testing::Test
{
protected:
    void SetUp() override { korvo::test::StartFromFreshInstallation(); }

    // The record carries no version of its own, so the scope must be in force while the bytes are
    // read; it alone decides which layout the station expects.
    static void Load(CStation& station, const Bytes& bytes, int version)
    {
        CSystemFileVersionScope scope(version);
        LoadBytes(station, bytes);
    }

    // Name, optional server name, attributes (below 206 with a fifth word) and an empty block
    // array: the start of the layouts below 320.
    static ArchiveBytes LegacyHead(int v, const std::string& server)
    {
        ArchiveBytes b;
        b.Str("ST1");
        // Below 206 the server name is left out altogether rather than written empty, so the
        // argument has no effect there.
        if (v >= 206)
            b.Str(server);
        b.U16(1).U16(2).U16(3).U16(4);
        // The fifth word must be consumed before the array begins. Its value differs from the
        // fourth, so the later check that StAttr4 is 4 also shows that it does not overwrite that
        // attribute.
        if (v < 206)
            b.U16(5);
        b.Object("CObArray").Count(0);
        return b;
    }
};
} // namespace

TEST_F(StationTest, NewStationTalksToProcessMemory)
{
    CStation station;
    EXPECT_EQ(station.GetObjectKind(), kKindStation);
    // Asserted rather than expected, because the next lines dereference the pointer.
    ASSERT_NE(station.GetDescription(), nullptr);
    EXPECT_EQ(station.GetDescription()->GetKind(), SysDescription::kProcessMemory);
    EXPECT_EQ(station.GetDescription()->GetName(), "_Memory");
    EXPECT_EQ(station.SwitchAuto, 1);
    EXPECT_EQ(station.TypeComm, 0);
    EXPECT_EQ(station.GetOffset(), 0xFFFF);
    EXPECT_EQ(station.GetBit(), 0xFF);
    EXPECT_FALSE(station.IsConverted());
}

// Compares a filled station with bytes put together by hand, then reads those bytes into a second
// station and stores it again, so that writer and reader are both held to the same layout.
TEST_F(StationTest, RecordHasTheNewestLayout)
{
    CStation station;
    station.StationName = "PLANT";
    station.StAttr1 = 1;
    station.StAttr2 = 2;
    station.StAttr3 = 3;
    station.StAttr4 = 0xFFFF;
    station.CompHome.Add("HOST1");
    station.CompHome.Add("HOST2");
    station.CompBridge = "BRIDGE";
    // Both values differ from a new station's (0 and 1), so a byte written from a default would
    // not match.
    station.TypeComm = 7;
    station.SwitchAuto = 0;
    auto* block = new CDbs;
    block->BufferName = "B";
    station.AddDbs(block);

    ArchiveBytes b;
    b.Str("PLANT").U16(1).U16(2).U16(3).U16(0xFFFF);
    b.Object("CObArray").Count(1).Object("CDbs");
    b.Str("B").U16(0).U16(0).U16(0).U32(0).F32(0.0f).Object("CObArray").Count(0).I32(0).U8(0);
    // The description's bytes are taken from its own storing, so this test fixes only its place
    // between the blocks and the home computers. Its inner layout is checked in the tests of
    // SysDescription.
    b.Object("SysDescription").Raw(StoredBytes(*station.GetDescription()));
    b.Count(2).Str("HOST1").Str("HOST2").Str("BRIDGE").U8(7).U8(0);
    const Bytes stored = StoredBytes(station);
    EXPECT_EQ(stored, b.Get());

    CStation back;
    Load(back, stored, kSystemFileVersion);
    EXPECT_EQ(StoredBytes(back), stored);
    ASSERT_EQ(back.GetDbsCount(), 1);
    // The owner is a pointer and not part of the stored bytes, so the byte comparison above cannot
    // notice when loading fails to set it.
    EXPECT_EQ(back.GetDbs(0)->GetOwner(), &back);
    EXPECT_EQ(back.GetDescription()->GetKind(), SysDescription::kProcessMemory);
}

// Rebuilds the server description from a bare server name. The internal names give their own
// kinds; other names are looked up in the profile, and from 254 on the record also carries a kind
// that takes precedence.
TEST_F(StationTest, OlderFilesNamedTheirServerOnly)
{
    const char* ini = CRegistrySettings::kProgramProfile;
    WritePrivateProfileString("PLC1", "Type", "0", ini);
    WritePrivateProfileString("PLC1", "ServerName", "VALDEX", ini);
    WritePrivateProfileString("OPC1", "Type", "4", ini);
    const struct
    {
        int v;
        const char* server;
        // Written only from 254 on; in the rows for 205 and 210 this value never reaches the
        // record.
        LONG legacyKind;
        int kind;
        // Set where the description could not simply be taken over: the stored kind 1 contradicts
        // the profile's type 0 for PLC1, GONE has no section, and the 205 record names no server.
        bool converted;
        const char* name;
    } cases[] = {
        {210, "_System", 0, SysDescription::kSystemValues, false, "_System"},
        {210, "_Memory", 0, SysDescription::kProcessMemory, false, "_Memory"},
        {210, "PLC1", 0, SysDescription::kBlockServer, false, "PLC1"},
        {254, "PLC1", 0, SysDescription::kBlockServer, false, "PLC1"},
        {254, "PLC1", 1, SysDescription::kDdeServer, true, "PLC1"}, // the stored kind wins
        {300, "GONE", 4, SysDescription::kOpcServer, true, "GONE"}, // no longer in the profile
        {300, "OPC1", 4, SysDescription::kOpcServer, false, "OPC1"},
        {205, "", 0, SysDescription::kBlockServer, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v << " " << c.server << " kind " << c.legacyKind);
        ArchiveBytes b = LegacyHead(c.v, c.server);
        if (c.v >= 254)
            b.I32(c.legacyKind);
        CStation station;
        Load(station, b.Get(), c.v);
        EXPECT_EQ(station.StationName, "ST1");
        EXPECT_EQ(station.StAttr4, 4);
        EXPECT_EQ(station.GetDescription()->GetName(), c.name);
        EXPECT_EQ(station.GetDescription()->GetKind(), c.kind);
        // BOOL is an integer, so it is reduced to true or false first; otherwise a nonzero value
        // other than 1 would not equal true.
        EXPECT_EQ(station.IsConverted() ? true : false, c.converted);
    }
    // The table checks only name and kind. This station shows that the profile's other entries
    // arrive too: ServerName of section PLC1 becomes the server of variant 0.
    CStation fromProfile;
    ArchiveBytes b = LegacyHead(300, "PLC1");
    b.I32(0);
    Load(fromProfile, b.Get(), 300);
    EXPECT_EQ(fromProfile.GetDescription()->GetVariantText(SysDescription::kVariantServer, 0), "VALDEX");
}

TEST_F(StationTest, HomeComputersBridgeAndSwitchesByLayout)
{
    auto record = [](int v, const char* home) {
        ArchiveBytes b;
        b.Str("ST").U16(0).U16(0).U16(0).U16(0).Object("CObArray").Count(0);
        // The process memory description in the layout of the version.
        b.Object("SysDescription").Str("_Memory").I32(2).I32(1);
        // Four station items and two block items, all empty.
        for (int i = 0; i < 6; ++i)
            b.Str("");
        // This switch belongs to the description and is 1, while the station's own at the end of
        // the record is 0. Mixing up the two would give the 332 row the wrong SwitchAuto.
        if (v >= 332)
            b.U8(1);
        // From here on each list has one entry, matching the variant count of 1 written above.
        b.Count(1).Str("_Memory");
        for (int i = 0; i < 4; ++i)
            b.Count(1).Str("");
        b.Count(1).U8(0).Count(1).U8(0).Count(1).Str("");
        if (v >= 335)
            b.Count(1).Str("");
        // Versions 325 to 331 hold one home computer as a plain text, and 332 onwards a counted
        // list. The bridge follows in both forms.
        if (v > 324)
        {
            if (v < 332)
                b.Str(home);
            else
                b.Count(2).Str("A").Str("B");
            b.Str("BR");
        }
        // TypeComm is stored from 327 on, so the 325 row expects the default 0 although its record
        // already has a bridge.
        if (v > 326)
            b.U8(3);
        if (v >= 332)
            b.U8(0);
        return b.Get();
    };
    // An empty home text in version 328 must give an empty list, not a list with one empty entry.
    // The 332 row ignores its home text and expects the two list entries.
    const struct
    {
        int v;
        const char* home;
        std::vector<std::string> homes;
        const char* bridge;
        int typeComm;
        int switchAuto;
    } cases[] = {
        {320, "", {}, "", 0, 1},
        {324, "", {}, "", 0, 1},
        {325, "HOST", {"HOST"}, "BR", 0, 1},
        {328, "", {}, "BR", 3, 1},
        {328, "HOST", {"HOST"}, "BR", 3, 1},
        {332, "", {"A", "B"}, "BR", 3, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v << " '" << c.home << "'");
        CStation station;
        Load(station, record(c.v, c.home), c.v);
        std::vector<std::string> homes;
        for (int i = 0; i < station.CompHome.GetSize(); ++i)
            homes.emplace_back(station.CompHome.GetAt(i).GetString());
        EXPECT_EQ(homes, c.homes);
        EXPECT_EQ(station.CompBridge, c.bridge);
        EXPECT_EQ(station.TypeComm, c.typeComm);
        EXPECT_EQ(station.SwitchAuto, c.switchAuto);
    }
}

TEST_F(StationTest, CopiesCarryEveryBlockAndVariable)
{
    CStation station;
    station.StationName = "SRC";
    station.CompHome.Add("H");
    // These two members are not stored, so equal bytes say nothing about them; the value 77 is
    // therefore checked on the copy directly.
    station.m_unstoredFlag = 1;
    station.m_unstoredValue = 77;
    station.GetDescription()->SetName("srv");
    for (int i = 0; i < 2; ++i)
    {
        auto* block = new CDbs;
        block->BufferName = FormatString("B%d", i);
        // Names from V00 to V12 are all different, so a variable copied into the wrong block or
        // position changes the stored bytes.
        for (int j = 0; j < 3; ++j)
        {
            auto* variable = new CPMaker;
            variable->SetText(kPMakerName, FormatString("V%d%d", i, j));
            block->AddVariable(variable);
        }
        station.AddDbs(block);
    }
    CStation copy(station);
    EXPECT_EQ(StoredBytes(copy), StoredBytes(station));
    // Equal bytes would also result from sharing the pointers, so the description, the blocks and
    // the variables must each be different objects as well.
    EXPECT_NE(copy.GetDescription(), station.GetDescription());
    EXPECT_EQ(copy.m_unstoredValue, 77u);
    ASSERT_EQ(copy.GetDbsCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        CDbs* block = copy.GetDbs(i);
        EXPECT_NE(block, station.GetDbs(i));
        EXPECT_EQ(block->GetOwner(), &copy);
        ASSERT_EQ(block->GetVariableCount(), 3);
        for (int j = 0; j < 3; ++j)
        {
            // The owner chain must stay inside the copy: the variable points to the copied block,
            // and that block to the copied station.
            EXPECT_EQ(block->GetVariable(j)->GetOwner(), block);
            EXPECT_NE(block->GetVariable(j), station.GetDbs(i)->GetVariable(j));
        }
    }
    // Every block gets 5 first, so the -1 below can only come from the reset.
    for (int i = 0; i < copy.GetDbsCount(); ++i)
        copy.GetDbs(i)->SetNewestChangeTime(5);
    copy.ResetBlockChangeTimes();
    EXPECT_EQ(copy.GetDbs(1)->GetNewestChangeTime(), -1);
}

TEST_F(StationTest, ServerDescriptionMustBeANewDescription)
{
    auto head = [] {
        ArchiveBytes b;
        b.Str("ST").U16(0).U16(0).U16(0).U16(0).Object("CObArray").Count(0);
        return b;
    };
    // A null and a reference to an earlier object both give badIndex, a new object of another
    // class badClass. The archive numbers classes and objects together: CObArray takes 1 and the
    // array itself 2, hence the back reference 2.
    const struct
    {
        const char* what;
        Bytes bytes;
        int cause;
    } cases[] = {
        {"none", head().Null().Get(), CArchiveException::badIndex},
        {"a data block instead", head().Object("CDbs").Get(), CArchiveException::badClass},
        {"the block array again", head().BackReference(2).Get(), CArchiveException::badIndex},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CStation station;
        try
        {
            CSystemFileVersionScope scope(kSystemFileVersion);
            LoadBytes(station, c.bytes, false);
            // Reached only when the damaged record was read without an exception, which would
            // otherwise go unnoticed.
            ADD_FAILURE() << "read";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
        EXPECT_NE(station.GetDescription(), nullptr); // never left without one
    }
}
