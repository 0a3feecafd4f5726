// System variables: the parts of the cycle time, the run-state flags and counters of the main
// window, the access level with its names, the page on screen, a station's connection and a
// data block's update rate, and what writing them does (opening a page, switching a
// variant, changing a rate, blocking operator actions, setting the clock through a fake).
#include "korvo/model/PMaker.h"

#include "korvo/model/CommLinks.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/SystemClock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// 2024-02-29 13:45:07.250 universal time, a Thursday.
constexpr LONGLONG kCycleMilliseconds = 1709214307250LL;

// Stands in for the string table: it answers only the two ids that name levels 0 and 1. Any other
// id returns FALSE and leaves out untouched, so the remaining level names have to come from the
// level records.
BOOL LevelNames(UINT id, CString& out)
{
    if (id != 30628 && id != 30629)
        return FALSE;
    out = id == 30628 ? "Administrator" : "Engineer";
    return TRUE;
}

// Page source with one openable page: asking for number 7 finds index 3, any other number finds
// -1. Because the two numbers differ, a test can tell the requested page number from the index
// that gets stored. A post is only counted, nothing is opened.
class FakePages : public PageNavigator
{
public:
    int GetActivePageNumber() const override { return active; }
    CString GetActivePageName() const override { return active < 0 ? "" : "Overview"; }
    int FindPageToOpen(int number) const override { return number == 7 ? 3 : -1; }
    void PostOpenPageCommand() override { ++posted; }
    int active = -1;
    int posted = 0;
};

// One flag drives both IsConnected and HasDataArrived, so clearing it takes the station from fully
// connected to fully disconnected in one step.
class FakeDdeLink : public DdeServerLink
{
public:
    BOOL IsConnected() const override { return connected; }
    BOOL HasConversation() const override { return FALSE; }
    BOOL HasDataArrived() const override { return connected; }
    void Disconnect() override {}
    void UpdateServiceTopic(BOOL) override {}
    void SetLastConnectAttempt(DWORD) override {}
    BOOL connected = TRUE;
};

// Counts group update requests and otherwise reports an idle link without a server, so the count
// shows when a rate change was passed on.
class FakeOpcLink : public OpcServerLink
{
public:
    void Lock() override {}
    void Unlock() override {}
    WORD GetStatus() const override { return 0; }
    void SetStatus(WORD) override {}
    BOOL HasServer() const override { return FALSE; }
    int GetServerState() const override { return 0; }
    void RequestGroupUpdate() override { ++groupUpdates; }
    int groupUpdates = 0;
};

// Has no behaviour of its own: a block merely needs some group attached for a rate change to be
// passed on to the link.
class FakeOpcGroup : public OpcGroupLink
{};

// Holds plain pointers and frees nothing; the test deletes the stations itself. GetStation does
// not check its index, which must lie between 0 and the count less one.
class Stations : public CProjectDocumentState::StationList
{
public:
    int GetStationCount() const override { return static_cast<int>(list.size()); }
    CStation* GetStation(int index) const override { return list[static_cast<std::size_t>(index)]; }
    std::vector<CStation*> list;
};

// Accepts each request and records its seconds, so a test sees the exact value that would reach
// the host while the machine's clock stays untouched.
class FakeClockSetter : public SystemClockSetter
{
public:
    BOOL SetUniversalTime(LONGLONG seconds, int& reason) override
    {
        requests.push_back(seconds);
        return TRUE;
    }
    std::vector<LONGLONG> requests;
};

// Installs the string loader and the program log for the length of one test. Both are
// process-wide, so the destructor puts the earlier loader back and detaches the log before m_log
// is destroyed. GoogleTest builds a new fixture for each test, so every log starts empty.
class SystemVariablesTest : public testing::Test
{
protected:
    SystemVariablesTest()
    {
        m_previousLoader = GetStringLoader();
        SetStringLoader(LevelNames);
        SetProgramLog(&m_log);
    }
    ~SystemVariablesTest() override
    {
        SetStringLoader(m_previousLoader);
        SetProgramLog(nullptr);
    }

    // The code and value type must be in place before PrepareForRun, which gets the variable ready
    // to be read. Callers that need a property bit, offset or item name set those first too.
    static void Prepare(CPMaker& variable, BYTE code, int valueType = kValueLong)
    {
        variable.PMakerType = code;
        variable.Flags.ConstType = static_cast<BYTE>(valueType);
        variable.PrepareForRun(FALSE, {});
    }
    // Builds a new variable for each call, so no value cached by an earlier read can hide a change
    // of state. That is why tests using it never call MarkForRefresh.
    static LONG Read(BYTE code)
    {
        CPMaker variable;
        Prepare(variable, code);
        return variable.GetLong();
    }
    // Code 214 covers several variables, told apart by property bit and offset: 1/1 is the access
    // level, 1/2 the page, 0/2 a window text, 2/1 the variant, 2/2 the connection and 2/3 the
    // update rate. Returns the caller's own object so the call can be chained; nothing is
    // allocated.
    static CPMaker* Station214(CPMaker& variable, BYTE propBit, WORD offset, int valueType = kValueLong)
    {
        variable.Flags.PropBit = propBit;
        variable.Offset = offset;
        Prepare(variable, 214, valueType);
        return &variable;
    }

    CLogErrorArray m_log;
    StringLoader m_previousLoader = nullptr;
};
} // namespace

TEST_F(SystemVariablesTest, PartsOfTheCycleTime)
{
    SetCycleTimeMilliseconds(kCycleMilliseconds);
    SetCycleCounter(41);
    SetCycleStartTick(0xF0000123u);
    struct Case
    {
        BYTE code;
        LONG value;
    };
    // Code 225 returns the start tick with its top bit cleared, 0xF0000123 giving 0x70000123, so
    // the signed result is not negative. The other parts are cut from the one cycle time:
    // 1709214307250 ms gives 250 for code 213 and 1709214307 for code 254.
    const Case cases[] = {{213, 250}, {247, 2024}, {248, 2},          {249, 29}, {250, 13},        {251, 45},
                          {252, 7},   {253, 4},    {254, 1709214307}, {246, 41}, {225, 0x70000123}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(Read(c.code), c.value);
        CPMaker variable;
        Prepare(variable, c.code);
        EXPECT_EQ(variable.GetValueTime(), 1709214307);
        EXPECT_EQ(variable.GetQuality(), 0xC0);
    }
    SetCycleCounter(-1);
    EXPECT_EQ(Read(246), -1);
}

// Checks that a decoded value survives a refresh when its raw value is the same. From 07.250,
// adding 500 ms gives 07.750, still second 7, so the cache bit stays set; adding 750 ms gives
// 08.000, and the next read must decode 8.
TEST_F(SystemVariablesTest, TheSecondChangesItsRawValueOncePerSecond)
{
    CPMaker second;
    Prepare(second, 252);
    SetCycleTimeMilliseconds(kCycleMilliseconds);
    EXPECT_EQ(second.GetLong(), 7);
    EXPECT_TRUE(second.GetCacheBits() & CPMaker::kCacheLong);
    SetCycleTimeMilliseconds(kCycleMilliseconds + 500);
    second.MarkForRefresh();
    second.UpdateRawValue();
    EXPECT_TRUE(second.GetCacheBits() & CPMaker::kCacheLong); // no decoding needed
    SetCycleTimeMilliseconds(kCycleMilliseconds + 750);
    second.MarkForRefresh();
    EXPECT_EQ(second.GetLong(), 8);
}

TEST_F(SystemVariablesTest, MainWindowFlagsAndCounters)
{
    CMainFrameState& frame = GetMainFrameState();
    frame.m_archiveBackupActive[kArchiveValues] = 1;
    frame.m_archiveErrorIndicator[kArchiveValues] = 1;
    frame.m_unusedCounter = 0;
    frame.m_operatorActions = 1;
    frame.m_dataFileLoads = 12;
    // Larger than 16 bits can hold, so a counter cut to a WORD on the way would show up as 4464.
    frame.m_chosenDataFileLoads = 70000;
    frame.m_archiveBackupActive[kArchiveAsyncValues] = 1;
    frame.m_archiveTrafficRaised = 1;
    frame.m_runStartState = 1;
    frame.m_dayArchiveState = 5;
    frame.m_mainWindowState = 6;
    frame.m_dearchiveState = 7;
    // The highest 16-bit value must read as 65535; sign extension would turn it into -1.
    frame.m_runCycleCounter = 65535;
    // Codes 230 to 233 read these active counts from index 3 down to index 0, and codes 234 to 237
    // read the unacknowledged ones in the same order. The differing numbers expose a swapped
    // index, as 233 must give 6 and 237 must give 60.
    frame.m_eventCounters.active[0] = 6;
    frame.m_eventCounters.active[1] = 1;
    frame.m_eventCounters.active[2] = 2;
    frame.m_eventCounters.active[3] = 3;
    frame.m_eventCounters.unacknowledged[0] = 60;
    frame.m_eventCounters.unacknowledged[1] = 10;
    frame.m_eventCounters.unacknowledged[2] = 20;
    frame.m_eventCounters.unacknowledged[3] = 30;
    frame.m_diskBelowSecondLimit = 1;
    frame.m_dayArchiveInUse = 1;
    frame.m_dayArchiveFlags[1] = 1;
    frame.m_archiveBackupActive[kArchiveEvents] = 1;
    frame.m_runToggleState = 1;
    frame.m_restoringArchive = 1;
    const struct
    {
        BYTE code;
        LONG value;
    } cases[] = {{215, 1}, {216, 1}, {217, 0},  {218, 1},  {219, 12}, {220, 70000}, {221, 0}, {222, 1},
                 {223, 1}, {224, 1}, {226, 5},  {227, 6},  {228, 7},  {229, 65535}, {230, 3}, {231, 2},
                 {232, 1}, {233, 6}, {234, 30}, {235, 20}, {236, 10}, {237, 60},    {238, 0}, {239, 1},
                 {240, 1}, {241, 0}, {242, 1},  {243, 1},  {244, 1},  {245, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.code), c.value) << int(c.code);
    frame.m_dayArchiveFlags[2] = 1; // second set and third set: in use counts again
    EXPECT_EQ(Read(241), 1);
    // Setting the first flag turns code 240 from 1 to 0, although the second and third flags are
    // still set.
    frame.m_dayArchiveFlags[0] = 1;
    EXPECT_EQ(Read(240), 0);
    frame.m_dayArchiveInUse = 0;
    EXPECT_EQ(Read(241), 0);
}

TEST_F(SystemVariablesTest, AccessLevelAsNumberAndName)
{
    CMainFrameState& frame = GetMainFrameState();
    std::strcpy(frame.GetLevelRecord(5)->name, "Shift");
    std::strcpy(frame.GetLevelRecord(19)->name, "Guest");
    std::memset(frame.GetLevelRecord(18)->name, 'x', AccessLevelRecord::kNameSize); // no terminator
    // The number is not the stored level: levels 2 to 17 read as level plus 98, so 5 gives 103,
    // while 18 and 19 read as 2 and 3. Names of levels 0 and 1 come from the string loader, the
    // others from their records, where an unset name reads empty. Level 18 fills its whole name
    // field, so the read must be bounded by the field size.
    const struct
    {
        WORD level;
        LONG number;
        const char* name;
    } cases[] = {{0, 0, "Administrator"}, {1, 1, "Engineer"}, {2, 100, ""},
                 {5, 103, "Shift"},       {17, 115, ""},      {18, 2, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
                 {19, 3, "Guest"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        frame.m_accessLevel = c.level;
        CPMaker number;
        EXPECT_EQ(Station214(number, 1, 1)->GetLong(), c.number);
        CPMaker floating;
        EXPECT_EQ(Station214(floating, 1, 1, kValueFloat)->GetFloat(), static_cast<float>(c.number));
        CPMaker text;
        EXPECT_EQ(Station214(text, 1, 1, kValueText)->GetValueText(), c.name);
    }
    // Writing the level does nothing.
    CPMaker level;
    Station214(level, 1, 1)->SetStoredQuality(0xC0);
    level.WriteLong(0);
    // 19 is what the last round of the loop left behind; an accepted write would have made it 0.
    EXPECT_EQ(frame.m_accessLevel, 19);
}

TEST_F(SystemVariablesTest, ThePageOnScreenAndOpeningPages)
{
    FakePages pages;
    CMainFrameState& frame = GetMainFrameState();
    CPMaker number;
    Station214(number, 1, 2);
    EXPECT_EQ(number.GetLong(), -1); // no pages at all
    frame.m_pPages = &pages;
    // The variable keeps its decoded value between reads, so each change to the fake pages needs a
    // refresh mark before it can be seen.
    number.MarkForRefresh();
    EXPECT_EQ(number.GetLong(), -1);
    pages.active = 4;
    number.MarkForRefresh();
    EXPECT_EQ(number.GetLong(), 4);
    CPMaker text;
    EXPECT_EQ(Station214(text, 1, 2, kValueText)->GetValueText(), "Overview");

    // Neither number has a page to open, so the write must post no command and leave the stored
    // index at -1.
    for (LONG value : {-1, 5})
    {
        number.WriteLong(value);
        EXPECT_EQ(pages.posted, 0) << value;
        EXPECT_EQ(frame.m_pageIndex, -1);
    }
    number.WriteLong(7);
    EXPECT_EQ(pages.posted, 1);
    // The state keeps the index that FindPageToOpen returned, 3, and not the number 7 that was
    // written.
    EXPECT_EQ(frame.m_pageIndex, 3);

    // The window texts read empty and take nothing.
    CPMaker windowText;
    EXPECT_EQ(Station214(windowText, 0, 2, kValueText)->GetValueText(), "");
    // Offset 2 reads array element 1: the offset is one higher than the index.
    frame.m_windowTexts[1] = "second";
    windowText.MarkForRefresh();
    EXPECT_EQ(windowText.GetValueText(), "second");
}

TEST_F(SystemVariablesTest, StationConnectionVariantAndUpdateRate)
{
    FakeDdeLink dde;
    FakeOpcLink opc;
    FakeOpcGroup group;
    auto* plc = new CStation;
    plc->StationName = "PLC";
    auto* description = new SysDescription;
    description->SetVariantCount(3);
    description->SetVariantText(SysDescription::kVariantName, 2, "Backup");
    plc->SetDescription(description);
    auto* opcStation = new CStation;
    opcStation->StationName = "OPC";
    auto* opcDescription = new SysDescription;
    opcDescription->SetKind(SysDescription::kOpcServer);
    opcDescription->SetOpcLink(&opc);
    opcStation->SetDescription(opcDescription);
    auto* block = new CDbs;
    block->BufferName = "DB1";
    block->SetRequestedRate(1000);
    opcStation->AddDbs(block);
    Stations stations;
    stations.list = {plc, opcStation};
    GetProjectDocumentState().m_pStations = &stations;

    // Before the station has a live link it is not found, and the raw value stays.
    CPMaker early;
    early.SetText(kDDEItemName, "PLC");
    EXPECT_EQ(Station214(early, 2, 2)->GetLong(), 0);
    description->SetDdeLink(&dde);
    early.MarkForRefresh();
    // The failed lookup is kept even though the link now exists and the variable was marked for
    // refresh. The variables below find the station because they are prepared after the link was
    // set.
    EXPECT_EQ(early.GetLong(), 0); // looked up once per run

    CPMaker variant;
    variant.SetText(kDDEItemName, "PLC");
    Station214(variant, 2, 1)->SetStoredQuality(0xC0);
    EXPECT_EQ(variant.GetLong(), 0);
    // Variants run from 0 to 2 here, since the count is 3. Writing 7 is held to 2, and the later
    // -4 to 0. The read that follows gives 2 without a refresh mark, so the write also updates the
    // variable's own value.
    variant.WriteLong(7);
    EXPECT_EQ(description->GetCurrentVariant(), 2);
    EXPECT_EQ(variant.GetLong(), 2);
    CPMaker variantText;
    variantText.SetText(kDDEItemName, "PLC");
    // The text joins the station name, the name of variant 2 and the state of the connection.
    EXPECT_EQ(Station214(variantText, 2, 1, kValueText)->GetValueText(), "PLC - Backup ... OK");
    variant.WriteLong(-4);
    EXPECT_EQ(description->GetCurrentVariant(), 0);

    CPMaker connected;
    connected.SetText(kDDEItemName, "PLC");
    EXPECT_EQ(Station214(connected, 2, 2)->GetLong(), 1);
    dde.connected = FALSE;
    connected.MarkForRefresh();
    EXPECT_EQ(connected.GetLong(), 0);
    CPMaker status;
    status.SetText(kDDEItemName, "PLC");
    EXPECT_EQ(Station214(status, 2, 2, kValueText)->GetValueText(), "!!!");

    CPMaker rate;
    // The item name is the station name, a dot and the block's buffer name; both parts must match,
    // so OPC.DB2 further down reads 0.
    rate.SetText(kDDEItemName, "OPC.DB1");
    Station214(rate, 2, 3, kValueFloat)->SetStoredQuality(0xC0);
    EXPECT_EQ(rate.GetFloat(), 1000.0f);
    // The fraction is dropped, not rounded: 250.9 becomes 250.
    rate.WriteFloat(250.9f);
    EXPECT_EQ(block->GetRequestedRate(), 250);
    EXPECT_EQ(opc.groupUpdates, 0); // the block has no OPC group
    block->SetOpcGroup(&group);
    rate.WriteFloat(500.0f);
    EXPECT_EQ(opc.groupUpdates, 1);
    rate.WriteFloat(500.0f); // unchanged: nothing
    EXPECT_EQ(opc.groupUpdates, 1);
    CPMaker rateText;
    rateText.SetText(kDDEItemName, "OPC.DB1");
    EXPECT_EQ(Station214(rateText, 2, 3, kValueText)->GetValueText(), "500");

    CPMaker missing;
    missing.SetText(kDDEItemName, "OPC.DB2");
    EXPECT_EQ(Station214(missing, 2, 3)->GetLong(), 0);
    description->SetDdeLink(nullptr);
    delete plc;
    delete opcStation;
}

TEST_F(SystemVariablesTest, OperatorActionsSwitch)
{
    CMainFrameState& frame = GetMainFrameState();
    frame.m_operatorActions = 1;
    CPMaker actions;
    Prepare(actions, 218);
    EXPECT_EQ(actions.GetLong(), 1);
    actions.WriteLong(0);
    EXPECT_EQ(frame.m_operatorActions, 0);
    // A nonzero write is stored as 1, so 5 does not reach the flag as 5.
    actions.WriteLong(5);
    EXPECT_EQ(frame.m_operatorActions, 1);
}

TEST_F(SystemVariablesTest, WritingTheClockGoesThroughTheSetter)
{
    SetCurrentCycleTime(1000);
    CPMaker clock;
    Prepare(clock, 254);
    // Without a setter the clock is refused, and the log says so.
    clock.WriteLong(1709214307);
    ASSERT_EQ(m_log.GetSize(), 1);
    EXPECT_NE(m_log.GetAt(0).Find("2024-02-29 13:45:07"), -1);
    EXPECT_NE(m_log.GetAt(0).Find("not enabled"), -1);

    FakeClockSetter setter;
    // Declared after the setter and therefore destroyed before it, so the installation ends while
    // the setter still exists.
    CSeam<SystemClockSetter>::CScoped installed(&setter);
    clock.WriteLong(1709214308);
    // Times before 1970 are held to 0, which is why the setter receives 0 and not -5.
    clock.WriteLong(-5);
    CPMaker floating;
    Prepare(floating, 254, kValueFloat);
    // A million fits a float exactly. A present-day time would not, as floats of that size lie 128
    // seconds apart.
    floating.WriteFloat(1e6f);
    EXPECT_EQ(setter.requests, (std::vector<LONGLONG>{1709214308, 0, 1000000}));
    // One refusal from before the setter was installed plus three successful settings; entry 1 is
    // the first success.
    EXPECT_EQ(m_log.GetSize(), 4);
    EXPECT_NE(m_log.GetAt(1).Find("was set to 2024-02-29 13:45:08"), -1);
}
