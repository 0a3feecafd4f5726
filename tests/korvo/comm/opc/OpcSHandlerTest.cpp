// The handler of process variables through its own operations: items made outside run mode,
// their binding, sampling and detaching, the time stamp an item keeps at run stop, the server
// state, the list of item IDs, writes under the installation's rule for peers and their record,
// and the trace level from the registry.
#include "korvo/comm/ExternalWrites.h"
#include "korvo/comm/opc/OPCGroupItem.h"
#include "korvo/comm/opc/OPCTransactionBase.h"
#include "korvo/comm/opc/OpcServerItems.h"
#include "korvo/model/Dbs.h"
#include "korvo/util/RegistrySettings.h"
#include "tests/korvo/comm/RecordedWrites.h"
#include "tests/korvo/comm/opc/OpcTestServer.h"
#include "tests/support/LogCapture.h"

#include "platform/base/Registry.h"

using namespace korvo::test;

namespace
{
// What one ReadItem call hands out. The value has no initialiser, so it must pass through
// VariantInit before use, and whoever holds a Read of a text item has to free its string with
// VariantClear.
struct Read
{
    VARTYPE type = VT_EMPTY;
    VARIANT value;
    FILETIME time{};
    WORD quality = 0;
    LONG counter = 0;
};

// Reads through the handler, as a client's request would, rather than from the item's members. A
// ReadItem that returns false is recorded with EXPECT, since the ASSERT macros cannot be used in a
// function that returns a value; the caller then goes on with whatever was filled in.
Read ReadOf(COpcSHandler& handler, CObject* item)
{
    Read read;
    VariantInit(&read.value);
    EXPECT_TRUE(handler.ReadItem(item, &read.type, &read.value, &read.time, &read.quality, &read.counter));
    return read;
}

// Creates the key if it is missing and overwrites an earlier value, so table rows can call it
// repeatedly. A failed ASSERT leaves only this helper, not the test that called it.
void SetHklmDword(const char* key, const char* name, DWORD value)
{
    HKEY opened = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(opened);
}
} // namespace

// Four variables that differ in what an item derives from them: a long with a real range, a long
// whose range is empty, a text, and a float that peers may only read. They exist before a test
// makes its handler, because items are looked up by variable name.
class OpcSHandlerTest : public ::testing::Test
{
protected:
    OpcSHandlerTest()
    {
        m_level = m_project.Add("Level", kValueLong);
        m_level->MinEngineer = LongOrFloat::FromLong(0);
        m_level->MaxEngineer = LongOrFloat::FromLong(100);
        m_flat = m_project.Add("Flat", kValueLong);
        // Both ends are 5, so there is no usable range: the item reports 0 to 0, not 5 to 5.
        m_flat->MinEngineer = m_flat->MaxEngineer = LongOrFloat::FromLong(5);
        m_text = m_project.Add("Text", kValueText);
        m_barred = m_project.Add("Barred", kValueFloat);
        // This flag takes the write right away: the item's access rights become 1 (readable)
        // instead of 3 (readable 1 plus writeable 2).
        m_barred->Flags.DdeReadonly = 1;
    }

    OpcTestProject m_project;
    CPMaker* m_level;
    CPMaker* m_flat;
    CPMaker* m_text;
    CPMaker* m_barred;
};

TEST_F(OpcSHandlerTest, ItemsMadeOutsideRunModeKnowTheirVariableButReadOutOfService)
{
    COpcSHandler handler;
    const struct
    {
        const char* name;
        VARTYPE type;
        DWORD rights;
        double low, high;
    } cases[] = {{"Level", VT_I4, 3, 0, 100},
                 {"Flat", VT_I4, 3, 0, 0},
                 {"Text", VT_BSTR, 3, 0, 0},
                 {"Barred", VT_R4, 1, 0, 0}};
    for (const auto& c : cases)
    {
        CObject* item = handler.AddItemRef(c.name);
        ASSERT_NE(item, nullptr) << c.name;
        auto* served = static_cast<COpcServerItems*>(item);
        EXPECT_EQ(served->m_type, c.type) << c.name;
        EXPECT_EQ(served->m_accessRights, c.rights) << c.name;
        // Starting values that no row expects, so a 0 in the result proves that GetItemRange has
        // written it.
        double low = -1, high = -1;
        handler.GetItemRange(item, &low, &high);
        EXPECT_EQ(low, c.low) << c.name;
        EXPECT_EQ(high, c.high) << c.name;
        Read read = ReadOf(handler, item);
        // 0x1C is the OPC quality "out of service". Knowing the variable is not enough for a
        // value; that takes binding and a sampling.
        EXPECT_EQ(read.quality, 0x1C) << c.name;
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.counter, COpcServerItems::kCounterNew);
        if (c.type == VT_I4)
        {
            EXPECT_EQ(read.value.lVal, 0);
        }
        VariantClear(&read.value);
        handler.ReleaseItem(item);
    }
    // An unknown name gives null and leaves no item behind, as the count of 0 shows. That count
    // also proves that each release in the loop deleted its item.
    EXPECT_EQ(handler.AddItemRef("Nothing"), nullptr);
    EXPECT_EQ(handler.GetExposedItemCount(), 0);

    // One item per name, counted; the last release deletes it.
    CObject* first = handler.AddItemRef("Level");
    EXPECT_EQ(handler.AddItemRef("Level"), first);
    handler.ReleaseItem(first);
    EXPECT_EQ(handler.GetExposedItemCount(), 1);
    handler.ReleaseItem(first);
    EXPECT_EQ(handler.GetExposedItemCount(), 0);
}

TEST_F(OpcSHandlerTest, SamplingFollowsTheRunCycle)
{
    COpcSHandler handler;
    CObject* level = handler.AddItemRef("Level");
    CObject* text = handler.AddItemRef("Text");
    // Written before the binding on purpose: the values are there, yet the items show them only
    // after the first UpdateItems.
    m_level->WriteLong(17);
    m_text->WriteText("on");
    handler.BindItems();
    EXPECT_TRUE(handler.IsBound());
    EXPECT_EQ(ReadOf(handler, level).quality, 0x1C); // not sampled yet
    handler.UpdateItems();
    Read read = ReadOf(handler, level);
    EXPECT_EQ(read.counter, 0);
    EXPECT_EQ(read.value.lVal, 17);
    EXPECT_EQ(read.quality, m_level->GetQuality());
    read = ReadOf(handler, text);
    EXPECT_EQ(std::u16string(read.value.bstrVal), u"on");
    VariantClear(&read.value);
    // The second argument is the counter the caller saw last. The item still stands at 0, so
    // nothing is new; after the change to 18 it stands at 1 and the same question gives true.
    EXPECT_FALSE(handler.HasItemChanged(level, 0));

    // Unchanged: the counter stays; a change counts one up.
    handler.UpdateItems();
    EXPECT_EQ(ReadOf(handler, level).counter, 0);
    m_level->WriteLong(18);
    handler.UpdateItems();
    EXPECT_TRUE(handler.HasItemChanged(level, 0));
    EXPECT_EQ(ReadOf(handler, level).counter, 1);

    // A variable without a valid value keeps the item's last value; the quality follows.
    m_level->SetQuality(static_cast<WORD>(CPMaker::kQualityByProgram | 0x40));
    // Read back instead of assumed: the checks below run only if the variable has kept the flag,
    // and they compare with the quality it really reports.
    const WORD flagged = m_level->GetQuality();
    if (flagged & CPMaker::kQualityByProgram)
    {
        handler.UpdateItems();
        read = ReadOf(handler, level);
        EXPECT_EQ(read.value.lVal, 18);
        EXPECT_EQ(read.quality, flagged);
        // The value stayed 18, so the step from 1 to 2 comes from the quality alone.
        EXPECT_EQ(read.counter, 2);
    }

    // Run stop: every item out of service with the value 0; the next start samples anew.
    handler.UnbindItems();
    read = ReadOf(handler, level);
    EXPECT_EQ(read.quality, 0x1C);
    EXPECT_EQ(read.value.lVal, 0);
    EXPECT_EQ(read.counter, COpcServerItems::kCounterDetached);
    handler.UpdateItems(); // nothing bound: nothing sampled
    EXPECT_EQ(ReadOf(handler, level).counter, COpcServerItems::kCounterDetached);
    // Gives the variable a good quality again, so that the next run can sample a valid value.
    m_level->SetQuality(0xC0);
    handler.BindItems();
    handler.UpdateItems();
    // A new run counts from 0; it does not go on from the 2 reached before the stop.
    EXPECT_EQ(ReadOf(handler, level).counter, 0);
    read = ReadOf(handler, text);
    EXPECT_EQ(read.counter, 0);
    VariantClear(&read.value);
    handler.ReleaseItem(level);
    handler.ReleaseItem(text);
}

TEST_F(OpcSHandlerTest, AtRunStopTheTimeStampSaysWhenTheValueExpires)
{
    COpcSHandler handler;
    CTimeZoneConverter converter;
    CObject* level = handler.AddItemRef("Level");
    handler.BindItems();
    m_level->WriteLong(3);
    handler.UpdateItems();
    ASSERT_GE(m_level->GetLastChange(), 0);
    // The stamp is the newest change plus the expiry time: 1699999000 + 600 = 1699999600. An
    // expiry of 0 gives the current cycle time instead, and a value that never expires, or a
    // newest change of -1, leaves the stamp zero.
    const struct
    {
        LONG expiry;
        LONG newest;
        LONGLONG expected; // -1: no time stamp
    } cases[] = {{0, 1699999000, GetCurrentCycleTime()},
                 {CDbs::kExpireNever, 1699999000, -1},
                 {600, 1699999000, 1699999600},
                 {600, -1, -1}};
    for (const auto& c : cases)
    {
        m_project.m_block->ExpireTime = c.expiry;
        handler.BindItems();
        // Another value in each round (4, 5, 6, 7), so that every run samples a real change before
        // it stops.
        m_level->WriteLong(m_level->GetLong() + 1);
        handler.UpdateItems();
        // Set last, after the write and the sampling, so that UnbindItems finds exactly the time
        // of this row.
        m_project.m_block->SetNewestChangeTime(c.newest);
        handler.UnbindItems();
        const Read read = ReadOf(handler, level);
        const FILETIME expected =
            c.expected >= 0 ? converter.TimeToFileTime(static_cast<LONG>(c.expected)) : FILETIME{};
        EXPECT_EQ(read.time.dwLowDateTime, expected.dwLowDateTime) << c.expiry << " " << c.newest;
        EXPECT_EQ(read.time.dwHighDateTime, expected.dwHighDateTime) << c.expiry << " " << c.newest;
    }
    handler.ReleaseItem(level);
}

TEST_F(OpcSHandlerTest, ServerStateAndItemIds)
{
    COpcSHandler handler;
    EXPECT_EQ(handler.GetServerState(), OPC_STATUS_SUSPENDED);
    m_project.m_running = true;
    EXPECT_EQ(handler.GetServerState(), OPC_STATUS_RUNNING);
    // Still marked as running: a project that is not loaded outranks the run state.
    m_project.m_loaded = false;
    EXPECT_EQ(handler.GetServerState(), OPC_STATUS_NOCONFIG);
    std::vector<std::u16string> ids;
    EXPECT_EQ(handler.ListFlatItemIDs(ids), S_FALSE);
    EXPECT_TRUE(ids.empty());
    m_project.m_loaded = true;
    EXPECT_EQ(handler.ListFlatItemIDs(ids), S_OK);
    // Sorted by name, not in the order in which the fixture added them.
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"Barred", u"Flat", u"Level", u"Text"}));
    EXPECT_EQ(handler.ListLeafItemIDs(ids), S_OK);
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(handler.ListBranchItemIDs(ids), S_OK);
    // The list still held the four leaves, so this also shows that the call empties it. The names
    // are flat: every ID is a leaf and there are no branches.
    EXPECT_TRUE(ids.empty());
    LPWSTR copy = nullptr;
    EXPECT_EQ(handler.CloneStringW(u"Level", &copy), S_OK);
    EXPECT_EQ(std::u16string(copy), u"Level");
    // The copy belongs to the caller and comes from the COM task allocator.
    CoTaskMemFree(copy);
    EXPECT_EQ(handler.Reserved32(nullptr, nullptr, nullptr), 0);
}

TEST_F(OpcSHandlerTest, PeerWritesFollowTheInstallationRule)
{
    LogCapture log;
    m_project.Add("Clock", kValueLong, 220); // a system variable's code
    const struct
    {
        DWORD setting;
        HRESULT level;
        HRESULT system;
    } cases[] = {{kExternalWritesNone, OPC_E_BADRIGHTS, OPC_E_BADRIGHTS},
                 {kExternalWritesExceptSystem, S_OK, OPC_E_BADRIGHTS},
                 {kExternalWritesAll, S_OK, S_OK}};
    for (const auto& c : cases)
    {
        // Written before the handler is made, and each row gets a new handler, so the result does
        // not depend on when the handler reads the setting.
        SetHklmDword("SOFTWARE\\HALM\\Korvo", "ExternalWrites", c.setting);
        COpcSHandler handler;
        handler.BindItems();
        const char* names[2] = {"Level", "Clock"};
        for (int i = 0; i < 2; ++i)
        {
            // A write entry of a group item outside any group.
            auto* item = new COPCGroupItem(nullptr, &handler);
            // The group item takes over this reference: the test never calls ReleaseItem, and the
            // exposed count is back at 0 once the group items are released.
            item->SetHandlerItem(handler.AddItemRef(names[i]));
            auto* transaction = new COPCTransactionBase(&handler, COPCTransactionBase::kWrite, true, nullptr);
            transaction->SetCaller("process 4711 (tester)");
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_I4;
            value.lVal = 9;
            ASSERT_EQ(transaction->AddEntry(item, &value), S_OK);
            // Queueing alone writes nothing yet; ProcessWrites carries the entry out. The test
            // keeps its own reference, which is why it can still ask for the result afterwards.
            handler.QueueTransaction(transaction);
            handler.ProcessWrites();
            EXPECT_EQ(transaction->GetEntryResult(0), i == 0 ? c.level : c.system) << c.setting << " " << i;
            EXPECT_EQ(item->GetLastWriteResult(), transaction->GetEntryResult(0));
            transaction->Release();
            item->Release();
        }
        handler.UnbindItems();
        EXPECT_EQ(handler.GetExposedItemCount(), 0);
    }
    EXPECT_EQ(m_level->GetLong(), 9);
    const std::string text = log.Text();
    // The log spans all three settings: Clock was refused under the first two, Level only under
    // the first.
    EXPECT_NE(text.find("refused a write of Clock by process 4711 (tester)"), std::string::npos) << text;
    EXPECT_NE(text.find("refused a write of Level by process 4711 (tester)"), std::string::npos) << text;
}

// Access levels do not guard OPC writes: each write the handler performs is recorded with its
// caller, the value before and the value written; a refused one is not.
TEST_F(OpcSHandlerTest, PerformedWritesAreRecordedWithTheirCallerAndBothValues)
{
    RecordedWrites writes;
    m_project.Add("Clock", kValueLong, 220); // a system variable, refused by default
    // The value before the write, which the record must show as 4 ahead of the 9.
    m_level->WriteLong(4);
    COpcSHandler handler;
    handler.BindItems();
    const struct
    {
        const char* name;
        const char* caller;
        VARTYPE type;
        LONG number;
        const char16_t* text;
    } cases[] = {{"Level", "process 4711 (tester)", VT_I4, 9, nullptr},
                 {"Text", "", VT_BSTR, 0, u"zu\nfake line"},
                 {"Clock", "10.0.0.7:5000 (network)", VT_I4, 1, nullptr}};
    // An empty caller is recorded as "another program", and the line break inside the text stays
    // within its one entry.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* item = new COPCGroupItem(nullptr, &handler);
        item->SetHandlerItem(handler.AddItemRef(c.name));
        auto* transaction = new COPCTransactionBase(&handler, COPCTransactionBase::kWrite, true, nullptr);
        transaction->SetCaller(c.caller);
        VARIANT value;
        VariantInit(&value);
        value.vt = c.type;
        if (c.type == VT_BSTR)
            value.bstrVal = SysAllocString(c.text);
        else
            value.lVal = c.number;
        ASSERT_EQ(transaction->AddEntry(item, &value), S_OK);
        // The test's string is freed before the write is carried out, so the transaction needs a
        // copy of its own; the recorded text shows that it has one.
        VariantClear(&value);
        handler.QueueTransaction(transaction);
        handler.ProcessWrites();
        transaction->Release();
        item->Release();
    }
    handler.UnbindItems();
    EXPECT_EQ(writes.lines, (std::vector<std::string>{"Level|OPC|process 4711 (tester)|4|9",
                                                      "Text|OPC|another program||zu\nfake line"}));
}

TEST_F(OpcSHandlerTest, TheTraceLevelComesFromTheRegistry)
{
    const struct
    {
        DWORD trace;
        DWORD extend;
        // The extended trace counts only on top of the plain one: 0 with 1 gives level 0, 1 with 0
        // gives 1, and both give 2.
        int level;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {1, 1, 2}};
    for (const auto& c : cases)
    {
        SetHklmDword("SOFTWARE\\HALM\\Korvo\\Trace\\OPC", "TraceServer", c.trace);
        SetHklmDword("SOFTWARE\\HALM\\Korvo\\Trace\\OPC", "ExtendTraceServer", c.extend);
        // The settings come from the key of an installation that names its program folder.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &key), ERROR_SUCCESS);
        // Five bytes: the four characters of the path and the closing zero.
        RegSetValueEx(key, "ExeFile", 0, REG_SZ, reinterpret_cast<const BYTE*>("/tmp"), 5);
        RegCloseKey(key);
        CRegistrySettings settings;
        // The settings are loaded before the handler is built from them, and being declared first
        // they also outlive it.
        settings.LoadRegistrySettings();
        COpcSHandler handler(&settings);
        EXPECT_EQ(handler.GetLogLevel(), c.level) << c.trace << c.extend;
    }
    // Without settings the level is 0, although the registry still holds the last row's values,
    // which gave 2.
    COpcSHandler plain;
    EXPECT_EQ(plain.GetLogLevel(), 0);
}
