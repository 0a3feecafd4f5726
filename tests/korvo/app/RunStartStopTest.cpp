// Run start and stop: the refusals (an unusable station, a compile error, configuration errors
// with their listing rule), the template parameters, the cancel window, the limit messages of
// the run, the servers' names in the first slice, shared data-server descriptions, and the
// stop's wait for the OPC clients.
#include "korvo/app/MainFrame.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MathPM.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/KisRect.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/RecipeRecords.h"
#include "korvo/tools/ErrArray.h"
#include "lang/Resource.h"
#include "tests/support/RunModeFixture.h"

#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/OperSetBase.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using korvo::test::kNoon;

// A dynamic object with named variable slots; the first `enableSlots` may stay empty.
class NamedSlotsObject : public CKisRect
{
public:
    NamedSlotsObject(std::vector<std::string> names, int enableSlots)
        : m_names(std::move(names)), m_enable(enableSlots)
    {
        m_bound.resize(m_names.size(), nullptr);
    }
    BOOL IsDynamic() override { return TRUE; }
    int GetVarCount() override { return static_cast<int>(m_names.size()); }
    const char* GetVarName(int index) override { return m_names[index].c_str(); }
    void SetVar(int index, CArgLFBase* variable) override { m_bound[index] = variable; }
    int HasEnableVar() override { return m_enable; }

    std::vector<std::string> m_names;
    std::vector<CArgLFBase*> m_bound;
    int m_enable;
};

class RunStartStopTest : public korvo::test::RunModeFixture
{
protected:
    void SetUp() override
    {
        RunModeFixture::SetUp();
        // The two script packages alone: the program folder of the tests holds other programs'
        // libraries as well.
        for (const char* name : {"/libnumset.so", "/libtransp.so"})
            m_packages.ReadMathDLL(SystemPath(std::string(KORVO_BIN_DIR) + name));
        for (int i = 0; i < m_packages.m_aOperSets.GetSize(); ++i)
        {
            CMathObject* set = m_packages.m_aOperSets.GetAt(i);
            if (std::string(set->GetRuntimeClass()->m_lpszClassName) == "COperSetLF")
                GetMathPM().SetOperatorSet(static_cast<COperSetBase*>(set));
        }
        ASSERT_NE(GetMathPM().GetOperatorSet(), nullptr);
        frame->m_accessLevel = 19; // no right to cancel: no cancel window
        frame->m_computerName = "OPERATOR-STATION-NORTH";
        m_station = AddStation("PLANT", SysDescription::kProcessMemory, "_Memory");
        m_block = new CDbs;
        m_block->BufferName = "VALUES";
        m_station->AddDbs(m_block);
    }
    void TearDown() override
    {
        GetMathPM().Reset();
        RunModeFixture::TearDown();
        m_packages.ExitMathInstance();
    }

    CStation* AddStation(const char* name, int kind, const char* server)
    {
        auto* station = new CStation;
        station->StationName = name;
        station->GetDescription()->SetKind(kind);
        station->GetDescription()->SetName(server);
        document.Content().m_stations.Add(station);
        return station;
    }
    CPMaker* AddVariable(CDbs& block, const char* name)
    {
        auto* variable = new CPMaker;
        variable->PMakerType = 0x81;
        variable->Flags.ConstType = kValueLong;
        variable->SetText(kPMakerName, name);
        block.AddVariable(variable);
        return variable;
    }
    void Rebuild()
    {
        document.RebuildPMakerList();
        document.UpdatePMakerIndexes();
        for (BOOL& flag : frame->m_configChanged)
            flag = TRUE;
    }
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        const CLogErrorArray& log = frame->m_programLog.m_logError;
        for (int i = 0; i < log.GetSize(); ++i)
            lines.push_back(log.GetAt(i).GetString());
        return lines;
    }
    bool Logged(const char* text) const
    {
        for (const std::string& line : Log())
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    CMathDLLs m_packages;
    CStation* m_station = nullptr;
    CDbs* m_block = nullptr;
};
} // namespace

TEST_F(RunStartStopTest, AnUnusableStationRefusesTheStartWithItsMessage)
{
    CStation* bad = AddStation("BOILER", SysDescription::kBlockServer, "DBSERVER");
    bad->m_unstoredValue = 1;
    Rebuild();
    frame->OnStartStopRun();
    EXPECT_EQ(frame->m_runFlag, 0);
    EXPECT_EQ(frame->m_runStarting, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("BOILER"), std::string::npos);
    EXPECT_NE(boxes[0].find("DBSERVER"), std::string::npos);
    EXPECT_TRUE(Logged("Run mode start refused"));
}

TEST_F(RunStartStopTest, AScriptThatDoesNotCompilePostsTheEditorCommand)
{
    AddVariable(*m_block, "Level");
    Rebuild();
    document.Content().m_scriptText = "Level = ;";
    frame->OnStartStopRun();
    EXPECT_EQ(frame->m_runFlag, 0);
    EXPECT_EQ(frame->m_scriptsCompiled, 0);
    EXPECT_FALSE(frame->m_scriptErrorText.IsEmpty());
    MSG msg{};
    ASSERT_TRUE(::PeekMessage(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), ID_SCRIPT_ERROR_EDITOR);
    EXPECT_TRUE(frame->m_configChanged[3]);
}

TEST_F(RunStartStopTest, TheListingStopsAt49AndLaterChecksDoNotRunOnceFiftyAreFound)
{
    const struct
    {
        int variableErrors;
        int messageErrors;
        int listedVariableErrors;
        int listedMessageErrors;
        bool messagesChecked;
    } cases[] = {
        {60, 5, 49, 0, false},
        {30, 25, 30, 19, true},
        {0, 3, 0, 3, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.variableErrors << " + " << c.messageErrors);
        document.SetDefaults();
        CStation* station = AddStation("S", SysDescription::kProcessMemory, "_Memory");
        auto* block = new CDbs;
        station->AddDbs(block);
        for (int i = 0; i < c.variableErrors; ++i)
        {
            CPMaker* variable = AddVariable(*block, ("V" + std::to_string(i)).c_str());
            variable->SetText(kValidPMakerName, ("MISSING" + std::to_string(i)).c_str());
        }
        AddVariable(*block, "GOOD");
        for (int i = 0; i < c.messageErrors; ++i)
        {
            auto* definition = new CErrorMessage;
            definition->SetText(CErrorMessage::kTextName, "NOWHERE");
            definition->SetText(CErrorMessage::kTextMessage, "Tank alarm");
            document.Content().m_events.Add(definition);
        }
        Rebuild();
        services.errorWindows = 0;
        frame->OnStartStopRun();
        EXPECT_EQ(frame->m_runFlag, 0);
        EXPECT_EQ(services.errorWindows, 1);
        const CErrArray& errors = GetCheckErrors();
        ASSERT_EQ(errors.GetSize(), c.listedVariableErrors + c.listedMessageErrors);
        int listedMessages = 0;
        for (int i = 0; i < errors.GetSize(); ++i)
            listedMessages +=
                std::string(errors.m_texts.GetAt(i).GetString()).find("NOWHERE") != std::string::npos ? 1 : 0;
        EXPECT_EQ(listedMessages, c.listedMessageErrors);
        // A check that found errors keeps its flag, one that did not run keeps it too, one
        // that found none clears it.
        EXPECT_EQ(frame->m_configChanged[0], c.variableErrors > 0);
        EXPECT_TRUE(frame->m_configChanged[2]);
        if (c.variableErrors > 0)
        {
            EXPECT_NE(std::string(errors.m_texts.GetAt(0).GetString()).find("\"V0\""), std::string::npos);
        }
        (void)c.messagesChecked;
    }
}

TEST_F(RunStartStopTest, TemplateParametersAndEnableSlotsAreNoErrors)
{
    AddVariable(*m_block, "Level");
    Rebuild();
    auto* page = new COnePage;
    page->m_strName = "TEMPLATE";
    page->m_nFlags = COnePage::kTemplate;
    page->m_params.Add("P1");
    page->m_nParamCount = 1;
    auto* item = new COneItem;
    auto* good = new NamedSlotsObject({"", "@P1", "Level"}, 1);
    auto* bad = new NamedSlotsObject({"@P2", "", "Nothing"}, 0);
    item->AddObject(good);
    item->AddObject(bad);
    page->AddItem(item);
    document.Content().m_pages.Add(page);
    GetCheckErrors().RemoveAll();
    EXPECT_EQ(frame->LinkPageObjects(document, TRUE), 3);
    EXPECT_EQ(good->m_bound[1], nullptr);
    EXPECT_NE(good->m_bound[2], nullptr);
    EXPECT_TRUE(item->m_nRunFlags & COneItem::kDynamic);
    ASSERT_EQ(GetCheckErrors().GetSize(), 3);
    EXPECT_NE(std::string(GetCheckErrors().m_texts.GetAt(0).GetString()).find("TEMPLATE, "),
              std::string::npos);
    // Without the errors the flag is cleared.
    bad->m_names = {"@P1", "", "Level"};
    bad->m_enable = 2;
    EXPECT_EQ(frame->LinkPageObjects(document, TRUE), 0);
    EXPECT_FALSE(frame->m_configChanged[1]);
}

TEST_F(RunStartStopTest, CancelWithinTheWindowKeepsRunModeOffAndTheMessageListAsItWas)
{
    CPMaker* level = AddVariable(*m_block, "Level");
    level->Flags.CritMessHi = 1;
    level->Flags.WarnMessLo = 1;
    Rebuild();
    const int definitions = static_cast<int>(document.Content().m_events.GetSize());
    frame->m_accessLevel = 0;
    int pauses = 0;
    services.onSleep = [&](DWORD milliseconds) {
        ++pauses;
        clock.Advance(milliseconds);
        // The limit messages of the run are there while the window is open.
        EXPECT_EQ(document.Content().m_events.GetSize(), definitions + 2);
        if (pauses == 5 && frame->m_pProgress)
            frame->m_pProgress->m_open = FALSE; // Cancel
    };
    frame->OnStartStopRun();
    EXPECT_EQ(pauses, 5);
    EXPECT_EQ(frame->m_runFlag, 0);
    EXPECT_EQ(frame->m_runStarting, 0);
    EXPECT_EQ(document.Content().m_events.GetSize(), definitions);
    EXPECT_TRUE(Logged("Run mode start cancelled"));

    // Not cancelled: the window lasts 3000 ms in 200 ms pauses, then run mode is on.
    pauses = 0;
    services.onSleep = [&](DWORD milliseconds) {
        ++pauses;
        clock.Advance(milliseconds);
    };
    frame->OnStartStopRun();
    EXPECT_EQ(pauses, 15);
    EXPECT_EQ(frame->m_runFlag, 1);
    EXPECT_EQ(document.Content().m_events.GetSize(), definitions + 2);
    frame->OnStartStopRun();
    EXPECT_EQ(frame->m_runFlag, 0);
    EXPECT_EQ(document.Content().m_events.GetSize(), definitions);
}

// A project saved in run mode (or by an older program) holds limit messages of its own: run
// start adds only the limits without one, so each limit is raised by one definition, and run
// stop takes out only what it added, also when definitions came or went meanwhile.
// Run start keeps the current recipe variant only with the project's own data file (compared
// exactly: a path that differs only in case names another file), and counts the change when it
// lets the variant go.
TEST_F(RunStartStopTest, RunStartKeepsTheCurrentVariantOnlyWithTheProjectsDataFile)
{
    Rebuild();
    auto* recipe = new COneMainGr;
    recipe->m_strName = "Bread";
    recipe->AddVariant(new COneSecGr("White", "\\data\\white.KDF"));
    recipe->AddVariant(new COneSecGr("Rye", "\\data\\rye.KDF"));
    recipe->AddVariant(new COneSecGr("WHITE", "\\data\\WHITE.kdf"));
    frame->m_recipes.Add(recipe);
    document.Content().m_dataFilePath = "\\data\\white.KDF";
    const struct
    {
        SHORT current;
        SHORT after;
        bool counted;
    } cases[] = {{0, 0, false}, {1, -1, true}, {2, -1, true}, {-1, -1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.current);
        frame->m_variantIndex = c.current;
        const DWORD counter = frame->m_recipeChangeCounter;
        frame->OnStartStopRun();
        ASSERT_EQ(frame->m_runFlag, 1);
        EXPECT_EQ(frame->m_variantIndex, c.after);
        EXPECT_EQ(frame->m_recipeChangeCounter != counter, c.counted);
        frame->OnStartStopRun();
        ASSERT_EQ(frame->m_runFlag, 0);
    }
}

TEST_F(RunStartStopTest, RunStartAddsOnlyTheLimitMessagesTheProjectLacksAndStopTakesOutOnlyThose)
{
    CPMaker* level = AddVariable(*m_block, "Level");
    level->Flags.CritMessHi = 1;
    level->Flags.WarnMessLo = 1;
    level->Flags.WarnMessHi = 1;
    CPMaker* flow = AddVariable(*m_block, "Flow");
    Rebuild();
    CObArray& events = document.Content().m_events;
    // The stored HiHi limit and a Lo limit of another variable.
    auto* storedHiHi = new CErrorMessage(*level, CErrorMessage::kKindHiHi);
    events.Add(storedHiHi);
    auto* otherLo = new CErrorMessage(*flow, CErrorMessage::kKindLo);
    events.Add(otherLo);
    const int definitions = static_cast<int>(events.GetSize());
    frame->m_accessLevel = 19;
    services.onSleep = [&](DWORD milliseconds) { clock.Advance(milliseconds); };
    frame->OnStartStopRun();
    std::string checks;
    for (int i = 0; i < GetCheckErrors().GetSize(); ++i)
        checks += std::string(GetCheckErrors().m_texts.GetAt(i).GetString()) + "\n";
    ASSERT_EQ(frame->m_runFlag, 1) << checks;
    std::map<std::pair<std::string, int>, int> counts;
    for (int i = 0; i < events.GetSize(); ++i)
    {
        const auto* definition = static_cast<const CErrorMessage*>(events.GetAt(i));
        CString key = definition->GetText(CErrorMessage::kTextKey);
        key.MakeUpper();
        ++counts[{key.GetString(), definition->m_kind}];
    }
    EXPECT_EQ(events.GetSize(), definitions + 2); // Lo and Hi of the level
    EXPECT_EQ((counts[{"LEVEL", CErrorMessage::kKindHiHi}]), 1);
    EXPECT_EQ((counts[{"LEVEL", CErrorMessage::kKindHi}]), 1);
    EXPECT_EQ((counts[{"LEVEL", CErrorMessage::kKindLo}]), 1);

    // A definition added while the run lasts stays; the project's own stay where they were.
    auto* added = new CErrorMessage;
    events.Add(added);
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 0);
    ASSERT_EQ(events.GetSize(), definitions + 1);
    EXPECT_EQ(events.GetAt(definitions - 2), storedHiHi);
    EXPECT_EQ(events.GetAt(definitions - 1), otherLo);
    EXPECT_EQ(events.GetAt(definitions), added);
}

TEST_F(RunStartStopTest, TheFirstSliceNamesTheServersAndStationsOfOneServerShareItsDescription)
{
    CStation* north = AddStation("NORTH", SysDescription::kBlockServer, "DBSERVER");
    CStation* south = AddStation("SOUTH", SysDescription::kBlockServer, "DBSERVER");
    CStation* other = AddStation("WEST", SysDescription::kBlockServer, "OTHER");
    CStation* opc = AddStation("KILN", SysDescription::kOpcServer, "Vendor.OPC.1");
    SysDescription* ownNorth = north->GetDescription();
    SysDescription* ownSouth = south->GetDescription();
    for (CStation* station : {north, south, other, opc})
    {
        auto* block = new CDbs;
        block->BufferName = "B1";
        block->BufferSize = 8;
        block->Period = 500;
        station->AddDbs(block);
        AddVariable(*block, (station->StationName + "_V").GetString());
    }
    Rebuild();
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1);
    EXPECT_EQ(north->GetDescription(), south->GetDescription());
    EXPECT_NE(north->GetDescription(), ownNorth);
    EXPECT_NE(other->GetDescription(), north->GetDescription());
    EXPECT_EQ(north->GetDescription()->GetSharingStations(), "NORTH,SOUTH");
    frame->OnRunCycle();
    EXPECT_EQ(frame->m_serverConnectPending, 0);
    const std::vector<std::string> expected = {
        "DDE server Korvo/Parameter", "bind OPC server",
        "data server block B1",       "data server block B1",
        "data server block B1",       "OPC group OPERATOR-STATION-NORTH->KILN->B1 500",
    };
    EXPECT_EQ(services.calls, expected);

    // The stop waits 5000 ms for the OPC client's worker, in 200 ms pauses.
    services.calls.clear();
    int pauses = 0;
    services.onSleep = [&](DWORD milliseconds) {
        ++pauses;
        clock.Advance(milliseconds);
    };
    frame->OnStartStopRun();
    EXPECT_EQ(frame->m_runFlag, 0);
    EXPECT_EQ(pauses, 25);
    EXPECT_EQ(north->GetDescription(), ownNorth);
    EXPECT_EQ(south->GetDescription(), ownSouth);
    EXPECT_EQ(services.calls.front(), "stop OPC clients");
    EXPECT_TRUE(Logged("Run mode stopped"));
}

TEST_F(RunStartStopTest, ARunWithoutArchiveOptionsGoesFromTheEventsToTheScan)
{
    CPMaker* counter = AddVariable(*m_block, "Counter");
    counter->SetLong(0);
    counter->SendValue(CPMaker::kQualityGood);
    Rebuild();
    document.Content().m_scriptText = "Counter = Counter + 1;";
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1);
    EXPECT_FALSE(frame->m_valueArchiving);
    EXPECT_FALSE(frame->m_fileArchiving);
    EXPECT_EQ(frame->m_archiveWriter, nullptr);
    frame->OnRunCycle(); // connects
    std::vector<LONG> states;
    for (int i = 0; i < 6; ++i)
        states.push_back(Slice());
    EXPECT_EQ(states, (std::vector<LONG>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(counter->GetLong(), 2);
    frame->OnStartStopRun();
    EXPECT_EQ(frame->m_runFlag, 0);
}

TEST_F(RunStartStopTest, WithoutADayFileOrADataFileTheRunStartsAndSaysSo)
{
    CPMaker* constant = AddVariable(*m_block, "Constant");
    constant->Flags.Const = 1;
    constant->Lconst = LongOrFloat::FromLong(7);
    CPMaker* sent = AddVariable(*m_block, "Sent");
    sent->Flags.SendToSys = 1;
    sent->Lconst = LongOrFloat::FromLong(9);
    Rebuild();
    frame->m_dayFileOption = TRUE;
    frame->m_initialValuesAtStart = TRUE;
    services.dataFileRead = FALSE;
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1);
    EXPECT_TRUE(Logged("No shift was found"));
    EXPECT_EQ(frame->m_dayFileFailed, 1);
    EXPECT_FALSE(frame->m_dayFileActive);
    EXPECT_EQ(frame->m_dayFileRetry % 300, 0u);
    EXPECT_EQ(services.messages, std::vector<UINT>{IDP_DATA_FILE_NOT_LOADED});
    frame->OnRunCycle(); // the servers, with the initial values
    EXPECT_EQ(constant->GetLong(), 7);
    EXPECT_EQ(sent->GetLong(), 0) << "optional initial values need the data file";
    frame->OnStartStopRun();

    services.dataFileRead = TRUE;
    services.messages.clear();
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1);
    EXPECT_TRUE(services.messages.empty());
    frame->OnRunCycle();
    EXPECT_EQ(sent->GetLong(), 9);
    frame->OnStartStopRun();
}

#include "tests/support/TestSupport.h"

#include <filesystem>

namespace
{
// Run start makes a missing archive folder (with the folders above it); where it cannot be
// made (a file in the way) the program log names the folder and so does the operator's
// message; a day file that could not be started in a folder that is there is said to the
// operator with the message that names it.
TEST_F(RunStartStopTest, RunStartMakesTheArchiveFolderAndSaysWhenTheDayFileCannotBeWritten)
{
    Rebuild();
    const std::string host = korvo::test::NewTestFolder();
    const std::string dayFileFailed = "The day archive file could not be created: Access was denied.";
    const struct
    {
        const char* name;
        std::string folder;
        bool fileInTheWay;
        std::string dayFileFailure;
        bool made;
        std::string box;
    } cases[] = {
        {"a missing folder two levels down", host + "/data/archive", false, "", true, ""},
        {"a file in the way", host + "/blocked/archive", true, dayFileFailed, false,
         "The archive folder " + host + "/blocked/archive could not be made"},
        {"a day file that cannot be made", host + "/data/archive", false, dayFileFailed, true, dayFileFailed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.fileInTheWay)
            korvo::test::WriteText(host + "/blocked", "not a folder");
        frame->m_archiveFile = SystemPath(c.folder);
        frame->m_dayFileOption = TRUE;
        dayFile.dayFileFound = TRUE;
        dayFile.foundDayEnd = static_cast<DWORD>(kNoon + 86400);
        dayFile.failureText = c.dayFileFailure.c_str();
        boxes.clear();
        frame->OnStartStopRun();
        ASSERT_EQ(frame->m_runFlag, 1);
        EXPECT_EQ(std::filesystem::is_directory(c.folder), c.made);
        if (c.made)
        {
            // Made for the user alone, as the folders above it.
            for (const std::string& made : {c.folder, host + "/data"})
                EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all,
                          std::filesystem::perms::owner_all)
                    << made;
        }
        EXPECT_EQ(Logged(("The archive folder " + c.folder + " could not be made").c_str()), !c.made);
        ASSERT_EQ(boxes.size(), c.box.empty() ? 0u : 1u);
        if (!c.box.empty())
        {
            EXPECT_EQ(boxes[0].find(c.box), 0u) << boxes[0];
        }
        frame->OnStartStopRun();
    }
}

} // namespace

#include "korvo/archive/ArchiveDayFileRecorder.h"
#include "korvo/archive/ArchiveQueue.h"
#include "korvo/archive/ArchiveStores.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/ShiftCalendarFile.h"
#include "korvo/project/ProjectContent.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <set>
#include <utility>

namespace
{
// The run's archive writer, its rounds driven by the test's sleeps.
class CallerRoundsWriters : public ArchiveQueueFactory
{
public:
    std::unique_ptr<ArchiveQueue> MakeQueue(const ArchiveSettings& settings, HRESULT* result) override
    {
        auto made = std::make_unique<CArchiveWriter>(settings, result, CArchiveWriter::Rounds::caller);
        made->ConnectStore();
        writer = made.get();
        return made;
    }

    CArchiveWriter* writer = nullptr;
};

// The values of the variable with archive index 0 in a day archive file of one archived raw
// 32-bit variable: second of the day and value, from every change block.
std::set<std::pair<LONGLONG, LONG>> DayFileValues(const std::vector<unsigned char>& bytes, LONGLONG dayBase)
{
    std::set<std::pair<LONGLONG, LONG>> values;
    std::size_t at = CDayFile::kHeaderSize;
    const auto word = [&](std::size_t where) {
        return static_cast<DWORD>(bytes[where] | (bytes[where + 1] << 8));
    };
    const auto dword = [&](std::size_t where) { return word(where) | (word(where + 2) << 16); };
    DWORD day = 0;
    while (at + 3 <= bytes.size())
    {
        const DWORD value = bytes[at] | (bytes[at + 1] << 8) | ((bytes[at + 2] & 0x07) << 16);
        const BYTE type = bytes[at + 2] & 0xF8;
        at += 3;
        switch (type)
        {
        case CDayFile::kRunStart:
        case CDayFile::kRunStop:
        case CDayFile::kTimeMark:
            break;
        case CDayFile::kDayMarker:
            day = value;
            break;
        case CDayFile::kFileOpened:
            at += 2;
            break;
        case CDayFile::kAccessLevel:
            at += 1;
            break;
        case CDayFile::kShiftStart:
            // Project path, one variable's description, no messages, the page-list switch, then
            // the offset of the block's end.
            {
                const auto skipString = [&] { at += 1 + bytes[at]; };
                skipString();
                at += 2;
                skipString();
                skipString();
                at += 1 + 1 + 4 + 4 + 1;
                at += 2 + 2;
                at = dword(at);
            }
            break;
        case CDayFile::kDataFileEvent:
        case CDayFile::kRecipeEvent:
            at += 2;
            at += 2 + word(at);
            break;
        case CDayFile::kInvalidRun:
            at += 2;
            break;
        case CDayFile::kChangeBlock: {
            const int count = bytes[at];
            ++at;
            // One index bit, then the 32 value bits, least significant first.
            std::size_t bit = 0;
            for (int i = 0; i < count; ++i)
            {
                DWORD raw = 0;
                for (int b = 0; b < 33; ++b, ++bit)
                {
                    const DWORD set = (bytes[at + bit / 8] >> (bit % 8)) & 1;
                    if (b > 0)
                        raw |= set << (b - 1);
                }
                values.emplace(dayBase + day * 86400LL + value, static_cast<LONG>(raw));
            }
            at += (bit + 7) / 8;
            break;
        }
        default:
            ADD_FAILURE() << "record type " << int(type) << " at " << at - 3;
            return values;
        }
    }
    return values;
}

// The archive folder goes away during a run (a file stands in its place, which no user may
// write through, root included) and comes back: the day file takes up its records at its
// next flush with what its buffer held, the embedded archive database within the writer's
// retry interval with what the writer held, and every value that the day file holds is in the
// archive database.
TEST_F(RunStartStopTest, AnArchiveFolderGoneAndBackLosesNoValueOfTheDayFileInTheArchive)
{
    // A frame with the real day file; the archive writer's rounds run here, between cycles.
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
    installedDayFile.reset(); // the frame's own day file
    frame = new CMainFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Korvo", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
    window = frame->m_hWnd;
    frame->m_accessLevel = 19;
    InstallArchiveStores();
    CallerRoundsWriters writers;
    const CSeam<ArchiveQueueFactory>::CScoped installedWriters(&writers);
    CArchiveWriter*& writer = writers.writer;
    services.onSleep = [&](DWORD) {
        if (writer)
            writer->ProcessQueue();
    };

    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(frame->m_exeFile),
                                       MakeShiftCalendar(2026, GetDefaultShiftWeek())));
    const std::string archive = korvo::test::NewTestFolder() + "/archive";
    frame->m_archiveFile = SystemPath(archive);
    frame->m_dayFileOption = TRUE;
    frame->m_databaseOption = TRUE;
    ArchiveSettings& settings = document.Content().m_archive;
    settings.ArchiveStore = ArchiveSettings::kOdbcStore;
    settings.DataSourceName = "";
    settings.ArchiveValues = TRUE;
    settings.BackupValues = TRUE;
    settings.RetryInterval = 30;
    CPMaker* level = AddVariable(*m_block, "LEVEL");
    level->Flags.Store = 1;
    level->Flags.StoreOdbc = 1;
    level->SetArchive(new CPMArchSimple);
    Rebuild();

    SetWallClock(kNoon);
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1);
    ASSERT_NE(writer, nullptr);
    auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get());
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(recorder->GetDayFile().IsActive());
    const auto run = [&](LONGLONG from, LONGLONG to) {
        for (LONGLONG t = from; t < to; ++t)
        {
            SetWallClock(t);
            level->WriteLong(static_cast<LONG>(t - kNoon));
            Cycle();
            writer->ProcessQueue();
        }
    };
    run(kNoon + 1, kNoon + 40);
    std::filesystem::rename(archive, archive + ".away");
    korvo::test::WriteText(archive, "in the way");
    run(kNoon + 40, kNoon + 140);
    std::filesystem::remove(archive);
    std::filesystem::rename(archive + ".away", archive);
    run(kNoon + 140, kNoon + 260);
    const CString dayFilePath = recorder->GetDayFile().GetDayFilePath();
    const LONGLONG dayBase = recorder->GetDayFile().GetDayBase();
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 0);

    const auto dayFile = DayFileValues(korvo::test::ReadBytes(HostPath(dayFilePath.GetString())), dayBase);
    // The day file has the values of the outage (the buffer held them) and those after it.
    EXPECT_TRUE(dayFile.contains({kNoon + 90, 90}));
    EXPECT_TRUE(dayFile.contains({kNoon + 200, 200}));
    std::set<std::pair<LONGLONG, LONG>> stored;
    {
        CDatabase check;
        check.OpenEx(("Driver=SQLite3;Database=" + archive + "/archive.db;").c_str(),
                     CDatabase::noOdbcDialog);
        CStatement statement(check);
        ASSERT_TRUE(statement.Check(
            statement.ExecDirect("SELECT TIME, VALUE FROM ARCHIVE WHERE ID_PARAM = 'LEVEL'"), "Values"));
        while (statement.Fetch() == SQL_SUCCESS)
        {
            CString time;
            double value = 0;
            statement.GetText(1, time);
            statement.GetDouble(2, value);
            struct tm fields = {};
            ASSERT_TRUE(strptime(time.GetString(), "%Y-%m-%d %H:%M:%S", &fields)) << time.GetString();
            stored.emplace(static_cast<LONGLONG>(timegm(&fields)), static_cast<LONG>(value));
        }
    }
    std::vector<std::pair<LONGLONG, LONG>> missing;
    for (const auto& entry : dayFile)
        if (!stored.contains(entry))
            missing.push_back(entry);
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << dayFile.size() << " values missing, first at "
                                 << (missing.empty() ? 0 : missing.front().first - kNoon);
}
} // namespace

namespace
{
// A run that archives events alone still starts the day file's records, which hold the
// recorded definitions and hand the events to the writer: with the two event options as set.
TEST_F(RunStartStopTest, ARunArchivingEventsAloneStartsTheRecordsWithBothEventOptions)
{
    Rebuild();
    frame->m_eventArchiveOptions[0] = FALSE;
    frame->m_eventArchiveOptions[1] = TRUE;
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1);
    ASSERT_EQ(dayFile.contexts.size(), 1u);
    EXPECT_FALSE(dayFile.contexts[0].dayFile);
    EXPECT_FALSE(dayFile.contexts[0].eventsRaised);
    EXPECT_TRUE(dayFile.contexts[0].eventsComments);
    EXPECT_TRUE(dayFile.contexts[0].reRecordEvents);
    frame->OnStartStopRun();
    EXPECT_EQ(frame->m_runFlag, 0);
}
} // namespace

#include "korvo/app/detail/MainFrameRetrievalLink.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/XAxis.h"
#include "korvo/util/MyArrays.h"

#include <bit>

// A trend graph on a page of a run whose values go into the embedded archive database: with
// the database history on, button 4 of its tool strip shows the span before from that
// database through the main window's retrieval, frozen; button 8 brings live data back.
TEST_F(RunStartStopTest, ATrendGraphShowsTheSpanBeforeFromTheArchiveDatabaseOfTheRun)
{
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
    installedDayFile.reset(); // the frame's own day file
    frame = new CMainFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Korvo", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
    window = frame->m_hWnd;
    frame->m_accessLevel = 19;
    InstallArchiveStores();
    CallerRoundsWriters writers;
    const CSeam<ArchiveQueueFactory>::CScoped installedWriters(&writers);
    CArchiveWriter*& writer = writers.writer;
    services.onSleep = [&](DWORD) {
        if (writer)
            writer->ProcessQueue();
    };
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(frame->m_exeFile),
                                       MakeShiftCalendar(2026, GetDefaultShiftWeek())));
    const std::string archive = korvo::test::NewTestFolder() + "/archive";
    frame->m_archiveFile = SystemPath(archive);
    frame->m_dayFileOption = TRUE;
    frame->m_databaseOption = TRUE;
    ArchiveSettings& settings = document.Content().m_archive;
    settings.ArchiveStore = ArchiveSettings::kOdbcStore;
    settings.DataSourceName = "";
    settings.ArchiveValues = TRUE;
    settings.BackupValues = TRUE;
    CPMaker* level = AddVariable(*m_block, "LEVEL");
    level->Flags.Store = 1;
    level->Flags.StoreOdbc = 1;
    level->Flags.Dearch = 1;
    level->SetArchive(new CPMArchSimple);
    // Five minutes at a sample every 3 seconds; no history at the run start.
    auto* page = new COnePage;
    auto* item = new COneItem;
    item->m_rect = RECT{0, 0, 560, 360};
    auto* graph = new CFullGraph;
    graph->SetRect(RECT{0, 0, 540, 340});
    graph->m_options = 0;
    graph->m_viewOptions = CFullGraph::kToolStrip;
    graph->SetVarName(1, "LEVEL");
    graph->SetVar(1, level);
    item->AddObject(graph);
    page->AddItem(item);
    document.Content().m_pages.Add(page);
    Rebuild();

    SetWallClock(kNoon);
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1);
    ASSERT_NE(writer, nullptr);
    // The level reads the seconds since noon; the page view refreshes the graph every cycle.
    for (LONGLONG t = kNoon + 1; t < kNoon + 400; ++t)
    {
        SetWallClock(t);
        level->WriteLong(static_cast<LONG>(t - kNoon));
        Cycle();
        graph->Refresh();
        writer->ProcessQueue();
    }
    ASSERT_EQ(graph->m_pXAxis->m_nBegin, static_cast<DWORD>(kNoon + 120));

    // The history from the archive database only.
    frame->m_archivePageOption = 0;
    frame->m_mainOptions[CMainFrameRetrievalLink::kDatabaseHistoryOption] = 1;
    const CRect strip(graph->m_toolStrip);
    const int button4 = strip.left + graph->m_buttonWidth / 2;
    graph->OnClick(button4, strip.CenterPoint().y);
    graph->OnRelease(button4, strip.CenterPoint().y);
    EXPECT_TRUE(graph->m_runFlags & CFullGraph::kFrozen);
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, static_cast<DWORD>(kNoon - 180));
    // Before noon nothing; from then on each sample reads the level of its second (or the one
    // before it, where the archive's record of that second came after the sample).
    int valid = 0;
    for (int k = 0; k < graph->m_sampleCount[0]; ++k)
    {
        const LONGLONG t = graph->m_pXAxis->m_nBegin + 3LL * k;
        const int position = (graph->m_ringStart[0] + k) % graph->ValidityRing(0)->GetSize();
        const BYTE ok = graph->ValidityRing(0)->GetAt(position);
        if (t < kNoon + 1)
        {
            EXPECT_EQ(ok, 0) << t - kNoon;
            continue;
        }
        if (!ok)
            continue;
        ++valid;
        const float value = std::bit_cast<float>(graph->ValueRing(0)->GetAt(position));
        EXPECT_GE(value, static_cast<float>(t - kNoon - 1)) << t - kNoon;
        EXPECT_LE(value, static_cast<float>(t - kNoon)) << t - kNoon;
    }
    EXPECT_GE(valid, 35);

    const int button8 = strip.right - graph->m_buttonWidth / 2;
    graph->OnClick(button8, strip.CenterPoint().y);
    graph->OnRelease(button8, strip.CenterPoint().y);
    EXPECT_FALSE(graph->m_runFlags & (CFullGraph::kFrozen | CFullGraph::kHistoryCopies));
    EXPECT_EQ(graph->GetVar(1), level);
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 0);
}

// The process told to end while the start pumps messages: the frame the start still works on
// stays until the start is over, then the program ends.
TEST_F(RunStartStopTest, AnEndOfSessionDuringTheStartWaitsForTheStart)
{
    AddVariable(*m_block, "Level");
    Rebuild();
    app.m_pMainWnd = frame;
    ASSERT_TRUE(::PostMessage(window, WM_ENDSESSION, TRUE, 0));
    frame->OnStartStopRun();
    ASSERT_TRUE(::IsWindow(window));
    EXPECT_EQ(frame->m_runStarting, 0);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(::IsWindow(window));
    // The program's end is asked of the loop; the next test's loop must not see it.
    MSG msg;
    EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {}
    app.m_pMainWnd = nullptr;
}
