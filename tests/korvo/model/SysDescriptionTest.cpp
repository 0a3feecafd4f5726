// Server descriptions: defaults and the internal kinds, the stored record in each layout,
// damaged records, the registry and legacy profile forms, the clearing of unused texts, DDE
// service and topic names, variant switching on fake links, and the comparisons.
#include "korvo/model/SysDescription.h"

#include "korvo/model/CommLinks.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/RegistrySettings.h"

#include "platform/base/Clock.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/FreshInstallation.h"

#include <gtest/gtest.h>

#include <optional>

#include <map>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
// Plays the DDE client for a description: the test sets the connection flags, and the fake records
// what the description asks of it.
class FakeDdeLink : public DdeServerLink
{
public:
    BOOL IsConnected() const override { return connected; }
    BOOL HasConversation() const override { return conversation; }
    BOOL HasDataArrived() const override { return connected; }
    void Disconnect() override
    {
        // Both flags fall together, so after a disconnect the description reports no connection,
        // and a further variant change finds no conversation to close.
        conversation = FALSE;
        connected = FALSE;
        ++disconnects;
    }
    void UpdateServiceTopic(BOOL advance) override
    {
        // The names are fetched from the description at the moment of the call, so they show which
        // variant was current then. The owner must be set before a description uses this link, as
        // it is dereferenced without a check.
        service = owner->GetDdeService();
        topic = owner->GetDdeTopic();
        advanced = advance;
    }
    void SetLastConnectAttempt(DWORD tick) override { lastAttempt = tick; }

    SysDescription* owner = nullptr;
    BOOL connected = FALSE;
    BOOL conversation = FALSE;
    int disconnects = 0;
    // Neither TRUE nor FALSE, so a later comparison with FALSE holds only if UpdateServiceTopic
    // was really called.
    BOOL advanced = -1;
    CString service, topic;
    DWORD lastAttempt = 0;
};

// Plays the OPC client, whose status word is shared under a lock. Tests set the status, server and
// state directly, and the fake watches how the description locks.
class FakeOpcLink : public OpcServerLink
{
public:
    void Lock() override { ++locks; }
    void Unlock() override { --locks; }
    WORD GetStatus() const override { return status; }
    void SetStatus(WORD value) override
    {
        // Exactly 1 is demanded, so the check fails for a write without the lock as well as for
        // one under a nested lock.
        EXPECT_EQ(locks, 1) << "status set outside the lock";
        status = value;
    }
    BOOL HasServer() const override { return server; }
    int GetServerState() const override { return state; }

    // The depth of the lock: 1 inside a locked section, and 0 again once each Lock has had its
    // Unlock.
    int locks = 0;
    WORD status = 0;
    BOOL server = FALSE;
    int state = 0;
};

// LoadTestString is installed as a plain function and can carry no state, so it shares its texts
// with the fixture through this static map, which is built on first use.
std::map<UINT, CString>& Strings()
{
    static std::map<UINT, CString> strings;
    return strings;
}

BOOL LoadTestString(UINT id, CString& out)
{
    auto it = Strings().find(id);
    // An unknown identifier leaves the output as it was and reports failure.
    if (it == Strings().end())
        return FALSE;
    out = it->second;
    return TRUE;
}

class SysDescriptionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::StartFromFreshInstallation();
        // The texts in 20302 are chosen by the server state, counted from 1: state 2 gives
        // "running" and state 5 "suspended". State 9 lies beyond the five entries and gives the
        // text 20303.
        Strings() = {{20302, "unknown|running|failed|no configuration|suspended"},
                     {20303, "strange"},
                     {30653, "Cannot save the server: "}};
        m_strings.emplace(&LoadTestString);
    }
    void TearDown() override { m_strings.reset(); }
    // An optional, because the loader is installed by its construction: SetUp creates it after the
    // texts are in place and TearDown destroys it, which ties it to a single test.
    std::optional<CScopedStringLoader> m_strings;

    // RegCreateKeyEx opens a key that already exists, so this serves both for preparing entries
    // and for looking at saved ones. The caller must close the key.
    static HKEY ServerKey(const char* name)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                                 (std::string(SysDescription::kServersKey) + "\\" + name).c_str(), 0, nullptr,
                                 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    static void SetText(HKEY key, const char* name, const char* text)
    {
        // The size of a REG_SZ value counts the terminating zero, so "n" is written as 2 bytes.
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                      static_cast<DWORD>(std::strlen(text) + 1));
    }
    static void SetDword(HKEY key, const char* name, DWORD value)
    {
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

    // A description of three variants: 0 local, 1 on the network, 2 local again.
    static void MakeThreeVariants(SysDescription& d, int kind)
    {
        d.SetName("PLC");
        d.SetKind(kind);
        // The count has to be set before the texts and flags, since setting a text for an index
        // outside the variants does nothing.
        d.SetVariantCount(3);
        for (int i = 0; i < 3; ++i)
        {
            d.SetVariantText(SysDescription::kVariantName, i, FormatString("variant %d", i));
            d.SetVariantText(SysDescription::kVariantServer, i, FormatString("SERVER%d", i));
            d.SetVariantText(SysDescription::kVariantTopic, i, FormatString("TOPIC%d", i));
        }
        // Two separate flags: the option allows a variant to use the network, the other says that
        // it does. Together they give the letter N; the option alone gives L, and neither gives X.
        d.SetNetworkOption(1, TRUE);
        d.SetVariantNet(1, TRUE);
        d.SetVariantText(SysDescription::kVariantComputer, 1, "PLANT1");
        d.SetVariantText(SysDescription::kVariantShare, 1, "DATA");
    }
};
} // namespace

TEST_F(SysDescriptionTest, DefaultsAndTheInternalDescriptions)
{
    SysDescription plain;
    EXPECT_EQ(plain.GetKind(), SysDescription::kBlockServer);
    EXPECT_EQ(plain.GetVariantCount(), 1);
    EXPECT_EQ(plain.GetCurrentVariant(), 0);
    EXPECT_EQ(plain.ServerSwitchAuto, 1);
    EXPECT_EQ(plain.GetVariantText(SysDescription::kVariantName, 0), "");

    SysDescription memory(SysDescription::kProcessMemory);
    EXPECT_EQ(memory.GetName(), "_Memory");
    EXPECT_EQ(memory.GetVariantText(SysDescription::kVariantName, 0), "_Memory");
    EXPECT_TRUE(memory.IsInternal());
    SysDescription system(SysDescription::kSystemValues);
    EXPECT_EQ(system.GetName(), "_System");
    EXPECT_EQ(system.GetKind(), SysDescription::kSystemValues);
    // The constructor adopts only the two internal kinds shown above; an OPC kind passed to it
    // still gives an unnamed block server.
    SysDescription other(SysDescription::kOpcServer);
    EXPECT_EQ(other.GetKind(), SysDescription::kBlockServer);
    EXPECT_EQ(other.GetName(), "");

    // Outside the variants every text is empty and every flag clear.
    EXPECT_EQ(plain.GetVariantText(SysDescription::kVariantServer, 5), "");
    EXPECT_FALSE(plain.GetVariantNet(-1));
    // Writing beyond the variants is ignored and does not add any: the count stays at 1.
    plain.SetVariantText(SysDescription::kVariantServer, 9, "ignored");
    EXPECT_EQ(plain.GetVariantCount(), 1);
}

// Checks the stored bytes against a record built by hand, then reads that record in several older
// layouts to see which values fall back to their defaults and how old names are converted.
TEST_F(SysDescriptionTest, RecordHasTheNewestLayoutAndOlderOnesConvert)
{
    SysDescription d;
    MakeThreeVariants(d, SysDescription::kOpcServer);
    d.SetVariantText(SysDescription::kVariantCLSID, 2, "{CLSID}");
    d.SetStationItem(3, "ST3");
    d.SetBlockItem(1, "BF1");
    d.ServerSwitchAuto = 0;

    auto record = [](int v, const std::string& name) {
        ArchiveBytes b;
        b.Str(name).I32(4).I32(3);
        // Four station items followed by two block items, so ST3 stands at index 3 of the first
        // group and BF1 at index 1 of the second.
        b.Str("").Str("").Str("").Str("ST3").Str("").Str("BF1");
        if (v >= 332)
            b.U8(0);
        // Variants are stored as parallel lists, one per property, not one after another. Each
        // list repeats its own count, which has to match the variant count written above.
        b.Count(3).Str("variant 0").Str("variant 1").Str("variant 2");
        b.Count(3).Str("SERVER0").Str("SERVER1").Str("SERVER2");
        b.Count(3).Str("").Str("DATA").Str("");
        b.Count(3).Str("").Str("").Str("");
        b.Count(3).Str("TOPIC0").Str("TOPIC1").Str("TOPIC2");
        b.Count(3).U8(0).U8(1).U8(0);
        b.Count(3).U8(0).U8(1).U8(0);
        b.Count(3).Str("").Str("PLANT1").Str("");
        if (v >= 335)
            b.Count(3).Str("").Str("").Str("{CLSID}");
        return b.Get();
    };
    const Bytes stored = StoredBytes(d);
    EXPECT_EQ(stored, record(kSystemFileVersion, "PLC"));

    // Up to version 330 the name loses everything through its first dot: "x.PLC1" becomes "PLC1"
    // and "a.b.c" becomes "b.c", while "NODOT" stays whole. From 331 on dots are kept. Below 332
    // the switch takes its default 1, and below 335 the class identifiers stay empty.
    const struct
    {
        int v;
        const char* storedName;
        const char* name;
        int switchAuto;
        const char* clsid;
    } cases[] = {
        {330, "x.PLC1", "PLC1", 1, ""},
        {330, "NODOT", "NODOT", 1, ""},
        {331, "x.PLC1", "x.PLC1", 1, ""},
        {332, "PLC", "PLC", 0, ""},
        {334, "PLC", "PLC", 0, ""},
        {335, "PLC", "PLC", 0, "{CLSID}"},
        {337, "a.b.c", "a.b.c", 0, "{CLSID}"},
        {320, "a.b.c", "b.c", 1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v << " " << c.storedName);
        SysDescription back;
        {
            // The scope must enclose the read, because the layout follows from the version in
            // force and not from the bytes.
            CSystemFileVersionScope scope(c.v);
            LoadBytes(back, record(c.v, c.storedName));
        }
        EXPECT_EQ(back.GetName(), c.name);
        EXPECT_EQ(back.GetKind(), SysDescription::kOpcServer);
        EXPECT_EQ(back.GetVariantCount(), 3);
        EXPECT_EQ(back.ServerSwitchAuto, c.switchAuto);
        EXPECT_EQ(back.GetVariantText(SysDescription::kVariantCLSID, 2), c.clsid);
        EXPECT_EQ(back.GetVariantText(SysDescription::kVariantComputer, 1), "PLANT1");
        EXPECT_EQ(back.GetNetworkLetter(1), 'N');
        EXPECT_EQ(back.GetStationItem(3), "ST3");
    }
}

TEST_F(SysDescriptionTest, ListsThatDisagreeWithTheVariantCountAreDamage)
{
    // The announced count, the length of the six text lists and the length of the two flag lists
    // are set independently, so each can contradict the others.
    auto record = [](LONG count, int nameEntries, int netEntries) {
        ArchiveBytes b;
        b.Str("S").I32(0).I32(count);
        for (int i = 0; i < 6; ++i)
            b.Str("");
        b.U8(1);
        b.Count(static_cast<unsigned>(nameEntries));
        for (int i = 0; i < nameEntries; ++i)
            b.Str("n");
        for (int list = 0; list < 4; ++list)
        {
            b.Count(static_cast<unsigned>(nameEntries));
            for (int i = 0; i < nameEntries; ++i)
                b.Str("");
        }
        b.Count(static_cast<unsigned>(netEntries));
        for (int i = 0; i < netEntries; ++i)
            b.U8(0);
        b.Count(static_cast<unsigned>(netEntries));
        for (int i = 0; i < netEntries; ++i)
            b.U8(0);
        b.Count(static_cast<unsigned>(nameEntries));
        for (int i = 0; i < nameEntries; ++i)
            b.Str("");
        return b.Get();
    };
    // Zero variants are refused even though the lists agree with that count, because a description
    // has at least one. The huge count must be rejected by comparing it with the one entry
    // present; version 334 has no identifier list that could reveal the mismatch.
    const struct
    {
        const char* what;
        Bytes bytes;
        int version;
    } cases[] = {
        {"more variants than entries", record(5, 2, 2), 334},
        {"no variants", record(0, 0, 0), 334},
        {"a negative count", record(-1, 1, 1), 334},
        {"short flag lists", record(2, 2, 1), 334},
        {"huge count without entries (the identifiers are not stored yet)", record(0x7FFFFFFF, 1, 1), 334},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SysDescription d;
        try
        {
            CSystemFileVersionScope scope(c.version);
            LoadBytes(d, c.bytes, false);
            // Marks a damaged record that was accepted; without it a row that throws nothing would
            // pass.
            ADD_FAILURE() << "read";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, CArchiveException::generic);
        }
    }
    // The same builder with matching numbers loads, which shows that the refusals above come from
    // the counts and not from the rest of the record.
    SysDescription good;
    {
        CSystemFileVersionScope scope(334);
        LoadBytes(good, record(2, 2, 2));
    }
    EXPECT_EQ(good.GetVariantCount(), 2);
    EXPECT_EQ(good.GetVariantText(SysDescription::kVariantCLSID, 1), "");
}

// A server's key holds one set of values per variant, with the variant's index at the end of each
// name. Missing or unsuitable values are replaced or dropped, and an entry without a usable type
// or count is refused as a whole.
TEST_F(SysDescriptionTest, RegistryEntriesLoadByTheirTypeLetter)
{
    HKEY key = ServerKey("OPC1");
    // A whole word in lower case is accepted as the OPC type, just as the "n" below is accepted
    // for the network.
    SetText(key, "Type", "opc server");
    SetDword(key, "VariantCount", 2);
    SetText(key, "VariantName0", "main");
    SetText(key, "Server0", "Vendor.OPC.1");
    SetText(key, "CLSID0", "{1234}");
    SetText(key, "ExeFile0", "dropped.exe");
    SetText(key, "Network1", "n");
    SetText(key, "Server1", "Vendor.OPC.1");
    RegCloseKey(key);

    SysDescription d;
    d.SetName("OPC1");
    ASSERT_TRUE(d.LoadFromRegistry());
    EXPECT_EQ(d.GetKind(), SysDescription::kOpcServer);
    EXPECT_EQ(d.GetVariantCount(), 2);
    EXPECT_EQ(d.GetVariantText(SysDescription::kVariantName, 0), "main");
    EXPECT_EQ(d.GetVariantText(SysDescription::kVariantName, 1), "OPC1"); // missing: the server's name
    EXPECT_EQ(d.GetVariantText(SysDescription::kVariantCLSID, 0), "{1234}");
    EXPECT_EQ(d.GetVariantText(SysDescription::kVariantEXE, 0), ""); // an OPC server starts no program
    // Variant 0 has no Network0 value, which counts as no network use at all.
    EXPECT_EQ(d.GetNetworkLetter(0), 'X');
    EXPECT_EQ(d.GetNetworkLetter(1), 'N');
    EXPECT_EQ(d.GetVariantText(SysDescription::kVariantServer, 1), "Vendor.OPC.1");

    // Each row has one flaw: an unknown type letter, no type, no count, a count of 0, or a count
    // far above what is accepted.
    const struct
    {
        const char* name;
        const char* type;
        long count; // -1: no value
    } refused[] = {
        {"XSERVER", "X", 1}, {"NOTYPE", nullptr, 1}, {"NOCOUNT", "B", -1},
        {"ZERO", "D", 0},    {"HUGE", "B", 100000},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        HKEY k = ServerKey(r.name);
        // A null type or a count of -1 leaves the value out of the key, so the row tests a missing
        // value and not an empty or odd one.
        if (r.type)
            SetText(k, "Type", r.type);
        if (r.count >= 0)
            SetDword(k, "VariantCount", static_cast<DWORD>(r.count));
        RegCloseKey(k);
        SysDescription s;
        s.SetName(r.name);
        EXPECT_FALSE(s.LoadFromRegistry());
    }
    // The internal names, the empty name and a name with a backslash cannot stand for a server's
    // key: in the registry a backslash separates a key from its subkey. The last name is valid but
    // has no key.
    for (const char* name : {"_System", "_Memory", "", "A\\B", "MISSING"})
    {
        SCOPED_TRACE(name);
        SysDescription s;
        s.SetName(name);
        EXPECT_FALSE(s.LoadFromRegistry());
    }
}

TEST_F(SysDescriptionTest, SavedDescriptionsLoadBackFromTheRegistry)
{
    SysDescription d;
    MakeThreeVariants(d, SysDescription::kBlockServer);
    d.SetVariantText(SysDescription::kVariantEXE, 0, "server.exe");
    d.SetNetworkOption(2, TRUE); // local variant that may use the network
    for (int i = 0; i < 4; ++i)
        d.SetStationItem(i, FormatString("S%d", i));
    d.SetBlockItem(0, "B0");
    // Drops the texts that a block server does not use, such as the topics set by
    // MakeThreeVariants. The comparison after loading then covers only what belongs to this kind.
    d.ClearUnusedEntries();
    // Serves as input and output: it says whether a failure may be shown, and a successful save
    // leaves it TRUE.
    BOOL show = TRUE;
    ASSERT_TRUE(d.SaveToRegistry(&show));
    EXPECT_TRUE(show);

    HKEY key = ServerKey("PLC");
    char network[8] = {};
    DWORD size = sizeof network;
    // Reads the raw value as well as loading it back, because a wrong letter used alike by saving
    // and loading would survive the round trip. Variant 2 may use the network but is local, hence
    // L.
    ASSERT_EQ(RegQueryValueEx(key, "Network2", nullptr, nullptr, reinterpret_cast<BYTE*>(network), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(network, "L");
    RegCloseKey(key);

    SysDescription back;
    back.SetName("PLC");
    ASSERT_TRUE(back.LoadFromRegistry());
    EXPECT_EQ(back.GetKind(), SysDescription::kBlockServer);
    ASSERT_EQ(back.GetVariantCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        for (int which = 0; which < SysDescription::kVariantTextCount; ++which)
        {
            if (which == SysDescription::kVariantComputer)
                continue; // the computer belongs to the project's stations
            const auto text = static_cast<SysDescription::VariantText>(which);
            EXPECT_EQ(back.GetVariantText(text, i), d.GetVariantText(text, i)) << i << " " << which;
        }
        EXPECT_EQ(back.GetNetworkLetter(i), d.GetNetworkLetter(i));
    }
    EXPECT_EQ(back.GetStationItem(2), "S2");
    EXPECT_EQ(back.GetBlockItem(0), "B0");
}

TEST_F(SysDescriptionTest, AFailedSaveIsShownOncePerList)
{
    // Collects the messages instead of showing them, so that their number and text can be checked.
    struct Recording : ServerSaveErrorLink
    {
        void ShowSaveError(const CString& text) override { shown.push_back(text); }
        std::vector<CString> shown;
    } link;
    CSeam<ServerSaveErrorLink>::CScoped installed(&link);
    std::vector<CString>& shown = link.shown;
    // The backslash makes the name unusable as a key, so saving fails without any preparation of
    // the registry.
    SysDescription bad;
    bad.SetName("A\\B");
    // A caller saving several servers passes the same flag each time. The first failure shows its
    // message and clears the flag; the second still returns FALSE but stays silent, leaving one
    // message.
    BOOL show = TRUE;
    EXPECT_FALSE(bad.SaveToRegistry(&show));
    EXPECT_FALSE(show);
    EXPECT_FALSE(bad.SaveToRegistry(&show));
    ASSERT_EQ(shown.size(), 1u);
    // The prefix from string 30653 is 24 characters long, including the final blank. The length
    // check below only requires that some reason follows, without fixing its wording.
    EXPECT_EQ(shown[0].Left(24), "Cannot save the server: ");
    EXPECT_GT(shown[0].GetLength(), 24);
}

// The old profile has just two general texts per variant, ServerName and ServerSpec. Which
// property each one fills depends on the server kind and on whether the variant is on the network.
TEST_F(SysDescriptionTest, LegacyProfileSectionsPlaceTheirTextsByKind)
{
    const char* ini = CRegistrySettings::kProgramProfile;
    // Variant 0 uses the names without a number, later variants append their index: ServerName
    // belongs to variant 0 and ServerName1 to variant 1.
    WritePrivateProfileString("BLOCK", "Type", "0", ini);
    WritePrivateProfileString("BLOCK", "VariantCount", "2", ini);
    WritePrivateProfileString("BLOCK", "ServerName", "VALDEX", ini);
    WritePrivateProfileString("BLOCK", "ServerSpec", "valdex.exe", ini);
    WritePrivateProfileString("BLOCK", "VariantName1", "backup", ini);
    WritePrivateProfileString("BLOCK", "ServerName1", "PLANT2", ini);
    WritePrivateProfileString("BLOCK", "ServerSpec1", "SHARE2", ini);
    // Being on the network changes the meaning of variant 1's texts: ServerName1 is then the
    // computer and ServerSpec1 the share, where variant 0 reads them as server and program.
    WritePrivateProfileString("BLOCK", "Network1", "1", ini);
    WritePrivateProfileString("BLOCK", "St2", "STATION_ITEM", ini);
    WritePrivateProfileString("DDE", "Type", "1", ini);
    WritePrivateProfileString("DDE", "ServerName", "EXCEL", ini);
    WritePrivateProfileString("DDE", "ServerSpec", "Sheet1", ini);
    WritePrivateProfileString("OPC", "Type", "4", ini);
    WritePrivateProfileString("OPC", "ServerName", "HOST", ini);
    WritePrivateProfileString("OPC", "ServerSpec", "Vendor.OPC", ini);
    // For this networked OPC server, ServerName is the computer and ServerSpec the server.
    WritePrivateProfileString("OPC", "Network", "1", ini);

    SysDescription block;
    block.SetName("BLOCK");
    ASSERT_TRUE(block.LoadFromProfile());
    EXPECT_EQ(block.GetKind(), SysDescription::kBlockServer);
    ASSERT_EQ(block.GetVariantCount(), 2);
    EXPECT_EQ(block.GetVariantText(SysDescription::kVariantName, 0), "BLOCK");
    EXPECT_EQ(block.GetVariantText(SysDescription::kVariantServer, 0), "VALDEX");
    EXPECT_EQ(block.GetVariantText(SysDescription::kVariantEXE, 0), "valdex.exe");
    // A block server's variant without a Network entry in the profile loads as L, whereas the
    // registry form above gives X for a missing value.
    EXPECT_EQ(block.GetNetworkLetter(0), 'L');
    EXPECT_EQ(block.GetVariantText(SysDescription::kVariantName, 1), "backup");
    EXPECT_EQ(block.GetVariantText(SysDescription::kVariantComputer, 1), "PLANT2");
    EXPECT_EQ(block.GetVariantText(SysDescription::kVariantShare, 1), "SHARE2");
    EXPECT_EQ(block.GetNetworkLetter(1), 'N');
    // Items missing from a block server's section default to their own entry names. A DDE server
    // gets no such default, as its empty item below shows.
    EXPECT_EQ(block.GetStationItem(0), "St0");
    EXPECT_EQ(block.GetStationItem(2), "STATION_ITEM");
    EXPECT_EQ(block.GetBlockItem(1), "Bf1");

    SysDescription dde;
    dde.SetName("DDE");
    ASSERT_TRUE(dde.LoadFromProfile());
    EXPECT_EQ(dde.GetVariantText(SysDescription::kVariantServer, 0), "EXCEL");
    EXPECT_EQ(dde.GetVariantText(SysDescription::kVariantTopic, 0), "Sheet1");
    EXPECT_EQ(dde.GetStationItem(0), "");

    SysDescription opc;
    opc.SetName("OPC");
    ASSERT_TRUE(opc.LoadFromProfile());
    EXPECT_EQ(opc.GetVariantText(SysDescription::kVariantComputer, 0), "HOST");
    EXPECT_EQ(opc.GetVariantText(SysDescription::kVariantServer, 0), "Vendor.OPC");

    SysDescription missing;
    missing.SetName("NOWHERE");
    EXPECT_FALSE(missing.LoadFromProfile());
}

TEST_F(SysDescriptionTest, UnusedTextsAreClearedByKindAndNetworkMode)
{
    for (int kind : {SysDescription::kBlockServer, SysDescription::kDdeServer, SysDescription::kOpcServer})
    {
        SCOPED_TRACE(kind);
        SysDescription d;
        d.SetKind(kind);
        d.SetVariantCount(3);
        for (int i = 0; i < 3; ++i)
        {
            // Every text is filled first, so whatever is empty after the call was cleared by it.
            for (int which = 0; which < SysDescription::kVariantTextCount; ++which)
                d.SetVariantText(static_cast<SysDescription::VariantText>(which), i, "t");
        }
        // The three variants cover the three network modes: 0 without the option, 1 allowed but
        // local, and 2 on the network.
        d.SetNetworkOption(1, TRUE);
        d.SetNetworkOption(2, TRUE);
        d.SetVariantNet(2, TRUE);
        d.ClearUnusedEntries();
        auto kept = [&d](SysDescription::VariantText which, int i) {
            return !d.GetVariantText(which, i).IsEmpty();
        };
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const bool opc = kind == SysDescription::kOpcServer;
            // An OPC server keeps its server text in every mode, so all its variants count as
            // local here. For the other kinds only the networked variant 2 does not.
            const bool local = i != 2 || opc;
            EXPECT_EQ(kept(SysDescription::kVariantCLSID, i), opc);
            EXPECT_EQ(kept(SysDescription::kVariantTopic, i), kind == SysDescription::kDdeServer && local);
            EXPECT_EQ(kept(SysDescription::kVariantEXE, i), !opc && local);
            EXPECT_EQ(kept(SysDescription::kVariantServer, i), local);
            // Variant 1, which has the option but is local, loses its share; variants 0 and 2 keep
            // theirs. For an OPC server the share is cleared in every mode.
            EXPECT_EQ(kept(SysDescription::kVariantShare, i), !opc && i != 1);
            EXPECT_TRUE(kept(SysDescription::kVariantComputer, i));
            EXPECT_TRUE(kept(SysDescription::kVariantName, i));
        }
    }
}

TEST_F(SysDescriptionTest, DdeServiceAndTopicOfTheCurrentVariant)
{
    SysDescription d;
    MakeThreeVariants(d, SysDescription::kDdeServer);
    EXPECT_EQ(d.GetDdeService(), "SERVER0");
    EXPECT_EQ(d.GetDdeTopic(), "TOPIC0");
    d.SelectNextVariant();
    // Variant 1 is on the network, so the service is built from its computer and the topic is its
    // share; SERVER1 and TOPIC1 are not used.
    EXPECT_EQ(d.GetDdeService(), "\\\\PLANT1\\NDDE$");
    EXPECT_EQ(d.GetDdeTopic(), "DATA");
    // A computer already entered in the complete form is taken as it is and not wrapped a second
    // time.
    d.SetVariantText(SysDescription::kVariantComputer, 1, "\\\\PLANT1\\NDDE$");
    EXPECT_EQ(d.GetDdeService(), "\\\\PLANT1\\NDDE$");
    d.SelectNextVariant();
    d.SelectNextVariant();
    EXPECT_EQ(d.GetCurrentVariant(), 0); // after the last, the first

    SysDescription block;
    MakeThreeVariants(block, SysDescription::kBlockServer);
    // A block server has a fixed topic and does not use the TOPIC0 stored in its variant.
    EXPECT_EQ(block.GetDdeTopic(), "valdex");
}

// Selecting a variant limits the index, closes an open conversation, hands the link the new names
// and sets the last connection attempt back in time, so that the next attempt need not wait.
TEST_F(SysDescriptionTest, SelectingAVariantMakesTheDdeLinkReconnectAtOnce)
{
    // The manual clock holds the tick at 100000, which makes the time of the last attempt below an
    // exact number.
    ManualClock clock(0, 100000);
    SetClock(&clock);
    SysDescription d;
    MakeThreeVariants(d, SysDescription::kDdeServer);
    FakeDdeLink link;
    link.owner = &d;
    link.connected = link.conversation = TRUE;

    d.SelectVariant(1); // no link yet: nothing
    EXPECT_EQ(d.GetCurrentVariant(), 0);
    d.SetDdeLink(&link);
    EXPECT_TRUE(d.IsConnected());
    EXPECT_EQ(d.GetStatusText(), "OK");

    // With three variants the last index is 2, so 7 is limited to it.
    d.SelectVariant(7);
    EXPECT_EQ(d.GetCurrentVariant(), 2);
    EXPECT_EQ(link.disconnects, 1);
    EXPECT_EQ(link.advanced, FALSE);
    EXPECT_EQ(link.service, "SERVER2");
    EXPECT_EQ(link.topic, "TOPIC2");
    // 100000 - 30001 gives 69999: the last attempt appears to lie 30001 ticks back.
    EXPECT_EQ(link.lastAttempt, 100000u - 30001u);
    EXPECT_EQ(d.GetStatusText(), "!!!");

    d.SelectVariant(-4);
    EXPECT_EQ(d.GetCurrentVariant(), 0);
    EXPECT_EQ(link.disconnects, 1); // no conversation to close
    // Selecting the variant that is already current is allowed, and the link then holds that
    // variant's names.
    d.SelectVariant(0);
    EXPECT_EQ(link.service, "SERVER0");

    SysDescription single;
    single.SetKind(SysDescription::kDdeServer);
    single.SetDdeLink(&link);
    // With a single variant, index 1 is out of range and the description stays at 0.
    single.SelectVariant(1);
    EXPECT_EQ(single.GetCurrentVariant(), 0);
    // The clock was set globally and points to a local object, so it must be taken back before the
    // test returns.
    SetClock(nullptr);
}

TEST_F(SysDescriptionTest, SelectingAVariantRaisesTheOpcRequestsUnderTheLock)
{
    SysDescription d;
    MakeThreeVariants(d, SysDescription::kOpcServer);
    FakeOpcLink link;
    d.SetOpcLink(&link);
    // A link alone does not mean a connection: its status is still 0 and it holds no server.
    EXPECT_FALSE(d.IsConnected());
    EXPECT_EQ(d.GetStatusText(), "???");
    // Only a failed attempt (or the client's own disconnect) is a failure; a disconnect
    // request alone is not.
    link.status = OpcServerLink::kFailure;
    EXPECT_EQ(d.GetStatusText(), "???");
    link.status = OpcServerLink::kAttemptFailed;
    EXPECT_EQ(d.GetStatusText(), "!!!");

    // kVariantSelected is set beforehand so that its removal can be seen. After the selection the
    // status must keep kRunning, lose this flag and gain the two request flags.
    link.status = OpcServerLink::kRunning | OpcServerLink::kVariantSelected;
    link.server = TRUE;
    link.state = 2;
    EXPECT_TRUE(d.IsConnected());
    EXPECT_EQ(d.GetStatusText(), "running");
    link.state = 5;
    EXPECT_EQ(d.GetStatusText(), "suspended");
    link.state = 9;
    EXPECT_EQ(d.GetStatusText(), "strange");

    d.SelectVariant(1);
    EXPECT_EQ(d.GetCurrentVariant(), 1);
    EXPECT_EQ(link.status, OpcServerLink::kRunning | OpcServerLink::kReconnectRequest |
                               OpcServerLink::kSwitchVariantRequest);
    // The selection has released the lock as often as it took it.
    EXPECT_EQ(link.locks, 0);

    // Process memory needs no link: it always counts as connected and has no status text.
    SysDescription memory(SysDescription::kProcessMemory);
    EXPECT_TRUE(memory.IsConnected());
    EXPECT_EQ(memory.GetStatusText(), "");
}

// The status text of an OPC description: the server's state while the client holds a server
// (flag 0x0001 and the server), whatever its disconnect flag 0x0200 says; otherwise "!!!" after
// a failed attempt, "???" before.
TEST_F(SysDescriptionTest, TheOpcStatusTextShowsTheStateWhileTheClientHoldsItsServer)
{
    SysDescription d;
    MakeThreeVariants(d, SysDescription::kOpcServer);
    FakeOpcLink link;
    d.SetOpcLink(&link);
    const struct
    {
        WORD status;
        BOOL server;
        const char* text;
    } cases[] = {
        {OpcServerLink::kRunning, TRUE, "running"},
        {OpcServerLink::kRunning | OpcServerLink::kFailure, TRUE, "running"},
        {OpcServerLink::kRunning | OpcServerLink::kFailure | OpcServerLink::kAttemptFailed, TRUE, "running"},
        {OpcServerLink::kRunning, FALSE, "???"},
        {OpcServerLink::kRunning | OpcServerLink::kAttemptFailed, FALSE, "!!!"},
        {OpcServerLink::kFailure, TRUE, "???"},
        {OpcServerLink::kAttemptFailed, TRUE, "!!!"},
    };
    // A fixed state for all rows, so "running" appears exactly when the server state was
    // consulted.
    link.state = 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.status << " server " << c.server);
        link.status = c.status;
        link.server = c.server;
        EXPECT_EQ(d.GetStatusText(), c.text);
        // Reading the status text must also leave the lock released, whichever branch it took.
        EXPECT_EQ(link.locks, 0);
    }
}

// Three comparisons of different strictness, then the copying of network settings. The steps build
// on each other: each change to b stays in place for the following checks.
TEST_F(SysDescriptionTest, SameServerCompatibilityAndNetworkSettings)
{
    SysDescription a, b;
    MakeThreeVariants(a, SysDescription::kBlockServer);
    MakeThreeVariants(b, SysDescription::kBlockServer);
    EXPECT_TRUE(a.IsSameServer(b, TRUE));
    b.SetVariantText(SysDescription::kVariantComputer, 1, "PLANT9");
    EXPECT_FALSE(a.IsSameServer(b, TRUE));
    // The second argument decides whether the computers count; with FALSE the different computer
    // of variant 1 is overlooked. The name counts in either case.
    EXPECT_TRUE(a.IsSameServer(b, FALSE));
    b.SetName("OTHER");
    EXPECT_FALSE(a.IsSameServer(b, FALSE));

    // Compatibility disregards names and computers, which already differ here. What it compares is
    // shown by the next steps: the network use of variants that both sides allow on the network,
    // the kind and the number of variants.
    EXPECT_TRUE(a.IsCompatible(b));
    b.SetVariantNet(1, FALSE);
    EXPECT_FALSE(a.IsCompatible(b));
    b.SetNetworkOption(1, FALSE); // the other variant may not use the network: not compared
    EXPECT_TRUE(a.IsCompatible(b));
    SysDescription memory(SysDescription::kProcessMemory);
    EXPECT_FALSE(memory.IsCompatible(SysDescription()));
    b.SetVariantCount(2);
    EXPECT_FALSE(a.IsCompatible(b));

    b.ServerSwitchAuto = 0;
    b.SetVariantText(SysDescription::kVariantComputer, 0, "NEW");
    b.SetVariantNet(0, TRUE);
    // Takes over the switch, the computers and the network flags but not the servers' names.
    // Variant 1 of a becomes local because b's flag was cleared further up.
    a.CopyNetworkSettings(b);
    EXPECT_EQ(a.ServerSwitchAuto, 0);
    EXPECT_EQ(a.GetVariantText(SysDescription::kVariantComputer, 0), "NEW");
    EXPECT_TRUE(a.GetVariantNet(0));
    EXPECT_FALSE(a.GetVariantNet(1));
    EXPECT_EQ(a.GetVariantText(SysDescription::kVariantComputer, 2), ""); // beyond the other's variants

    SysDescription copy(a);
    EXPECT_EQ(StoredBytes(copy), StoredBytes(a));
    a.AddSharingStation("S1");
    a.AddSharingStation("S2");
    EXPECT_EQ(a.GetSharingStations(), "S1,S2");
    // The list of sharing stations is not carried over by copying, so the copy starts with none
    // although a has two.
    SysDescription second(a);
    EXPECT_EQ(second.GetSharingStations(), "");
    EXPECT_EQ(second.GetCurrentVariant(), 0);
}
