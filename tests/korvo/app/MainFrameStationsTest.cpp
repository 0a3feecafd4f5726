// The main window's stations command: enabled only for the top level outside run mode; the
// sheet edits copies, so that Cancel after deletes, cuts and pastes leaves the project's saved
// system description and data file byte for byte as they were, and OK installs the copies with
// the variable index rebuilt.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/SystemDescriptionFile.h"
#include "korvo/util/EnterString.h"

#include "lang/Resource.h"
#include "lang/ids/Engineering.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/QuietServices.h"
#include "tests/korvo/engineering/StationSheetPageInput.h"
#include "tests/support/ExchangeDataSource.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace
{
// Runs the stations sheet through the real application and main window, against a small project
// saved to disk as Plant.KPR. Each test first queues its steps in ModalSteps, then sends
// ID_CONFIG_STATIONS; the steps run inside the modal loops while that call waits, and the last one
// closes the sheet. What the sheet did is then judged from the project's content, its modified
// flag and the companion files, which are read again after a save. The last test opens no sheet
// and asks only whether the command is enabled.
std::string ReadFile(const std::string& path)
{
    // Binary mode keeps line ends untranslated, so comparisons are byte for byte. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TestCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on) override { enabled = on; }
    // Stays -1 until Enable is called, which equals neither TRUE nor FALSE, so a command nobody
    // answered for fails the comparison.
    BOOL enabled = -1;
};

class MainFrameStationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::StartFromFreshInstallation();
        m_folder = HostPath(GetDefaultProgramFolder().GetString());
        std::filesystem::create_directories(m_folder);
        // Both sets of services are installed before the application exists, so that InitInstance
        // already runs with the quiet ones.
        m_installedShellServices.emplace(&m_shellServices);
        m_installedServices.emplace(&m_services);
        // Every message box is answered Yes without being shown, which keeps the tests from
        // blocking, and its text is kept in order.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request.text.GetString());
            return IDYES;
        });
        m_app = std::make_unique<CKorvolibApp>();
        ASSERT_TRUE(m_app->InitInstance());
        m_app->OnFileNew();
        AddPlant(*Project());
        m_project = m_folder + "/Plant.KPR";
        // This save puts the companion files on disk that the tests take as their starting state.
        ASSERT_TRUE(Project()->DoSave(SystemPath(m_project)));
        Frame()->m_accessLevel = 0;
    }

    void TearDown() override
    {
        // A SetUp that failed early can leave no application or frame, and a test may have
        // destroyed the window already.
        if (CMainFrame* frame = m_app ? m_app->GetMainFrame() : nullptr; frame && ::IsWindow(frame->m_hWnd))
        {
            // Cleared first, so that closing finds no unsaved changes to ask about.
            Project()->SetModifiedFlag(FALSE);
            frame->SendMessage(WM_CLOSE, 0, 0);
        }
        AfxPumpWaitingMessages();
        MSG msg;
        // Closing the main window can leave a quit message in the thread's queue; left there, it
        // would end the next test's first message loop at once.
        while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {}
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        // The services go only after the application that used them, in the reverse order of their
        // installation.
        m_installedServices.reset();
        m_installedShellServices.reset();
        // The hook captures this fixture, so it must not outlive it.
        SetMessageBoxHook({});
    }

    // Builds two stations, Boiler then Tank, each with one block DB1 holding three variables:
    // Boiler_0 to Boiler_2 and Tank_0 to Tank_2, six in all. The tests rely on this order and
    // count; the sheet numbers stations from 1, so GetStation(2) is the tank, while blocks and
    // variables count from 0.
    static void AddPlant(CKorvolibDoc& document)
    {
        for (const char* name : {"Boiler", "Tank"})
        {
            auto* station = new CStation;
            station->StationName = name;
            auto* block = new CDbs(station);
            block->BufferName = "DB1";
            block->BufferSize = 8;
            station->AddDbs(block);
            for (int i = 0; i < 3; ++i)
            {
                auto* variable = new CPMaker(block);
                variable->SetText(kPMakerName, (std::string(name) + "_" + std::to_string(i)).c_str());
                // The variable pages test later changes this type to 2, so the starting value must
                // differ from that.
                variable->PMakerType = 1;
                variable->Offset = static_cast<WORD>(i);
                block->AddVariable(variable);
            }
            document.Content().m_stations.Add(station);
        }
        // The stations were put straight into the content array, so the variable list is built
        // from them and marked changed before the indexes are updated. Lookups by name, such as
        // that of Tank_2, depend on this.
        document.RebuildPMakerList();
        CSeam<ProjectFrameLink>::Get()->VariableListChanged() = TRUE;
        document.UpdatePMakerIndexes();
    }

    CKorvolibDoc* Project() const { return dynamic_cast<CKorvolibDoc*>(m_app->GetProjectDocument()); }
    CMainFrame* Frame() const { return m_app->GetMainFrame(); }
    // Finds the sheet as the active window, so it works only from a step running while the sheet
    // is in front. Gives null when another kind of window is active, which is why callers check it
    // first.
    static CStationSheet* OpenSheet()
    {
        return dynamic_cast<CStationSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    }
    // Reads both files from disk on each call, so a change in the project shows here only after
    // DoSave.
    std::string Companions()
    {
        return ReadFile(m_folder + "/Plant.KSF") + "|" + ReadFile(m_folder + "/Plant.KDF");
    }

    korvo::test::QuietShellServices m_shellServices;
    // Optional, so that the installation can begin and end at chosen points of SetUp and TearDown.
    // Declared after the services object it points to, which therefore outlives it.
    std::optional<CSeam<ShellServices>::CScoped> m_installedShellServices;
    korvo::test::QuietRunServices m_services;
    std::optional<CSeam<RunServices>::CScoped> m_installedServices;
    std::vector<std::string> m_boxes;
    std::unique_ptr<CKorvolibApp> m_app;
    std::string m_folder;
    std::string m_project;
};
} // namespace

TEST_F(MainFrameStationsTest, CancelLeavesTheSavedCompanionFilesAsTheyWere)
{
    const std::string before = Companions();
    ASSERT_FALSE(before.empty());
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CStationSheet* sheet = OpenSheet();
        ASSERT_NE(sheet, nullptr);
        // This station is the sheet's own copy; the project's boiler is a different object that
        // must stay untouched.
        CStation* boiler = sheet->GetStation(1);
        sheet->DeletePMaker(boiler->GetDbs(0)->GetVariable(1));
        // Cut and pasted back: its name and its variables' names are free again.
        sheet->CutStation(boiler);
        sheet->PasteStation();
        sheet->DeleteStation(sheet->GetStation(2));
        // Two stations, one cut and pasted back, one deleted: 2 - 1 + 1 - 1 = 1.
        EXPECT_EQ(sheet->GetStationCount(), 1);
        sheet->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    Frame()->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_FALSE(Project()->IsModified());
    // Saved again because an edit that had leaked into the project's own objects would reach the
    // files only through a save.
    ASSERT_TRUE(Project()->DoSave(SystemPath(m_project)));
    EXPECT_EQ(Companions(), before);
}

TEST_F(MainFrameStationsTest, CancelAfterInsertsAndRenamesLeavesTheFilesAsTheyWere)
{
    const std::string before = Companions();
    korvo::test::ModalSteps steps;
    // The name dialog of each operation, answered in turn.
    auto type = [&steps](const char* name) {
        steps.Add([name] {
            auto* dialog = dynamic_cast<CEnterString*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            ASSERT_NE(dialog, nullptr);
            dialog->SetDlgItemText(CEnterString::kTextId, name);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    };
    // Lives outside the steps because the first step, the posted call and the last step all use
    // it.
    CStationSheet* sheet = nullptr;
    steps.Add([&] {
        sheet = OpenSheet();
        ASSERT_NE(sheet, nullptr);
        // Outside this step, so that the name dialogs' own loops run the steps that answer them.
        ::PostThreadCall(::GetCurrentThreadId(), [&] {
            // Each of these five calls waits in its own name dialog until a queued step answers
            // it, and the new station and block are then passed on to the next insert.
            CStation* tank = sheet->InsertStation(nullptr, sheet->GetStation(1)->GetDescription());
            CDbs* block = sheet->InsertDbs(nullptr, tank, FALSE);
            sheet->InsertPMaker(nullptr, block, FALSE);
            sheet->RenamePMaker(sheet->GetStation(1)->GetDbs(0)->GetVariable(0));
            sheet->RenameStation(sheet->GetStation(1));
        });
    });
    // The answers must stand in the order of the calls above: Pumps names the station, B1 its
    // block, Flow the variable, Boiler_9 renames Boiler_0, and Boiler9 renames the boiler.
    type("Pumps");
    type("B1");
    type("Flow");
    type("Boiler_9");
    type("Boiler9");
    steps.Add([&] {
        ASSERT_NE(sheet, nullptr);
        // The two stations of the plant and the inserted Pumps; the renames add none.
        EXPECT_EQ(sheet->GetStationCount(), 3);
        sheet->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    Frame()->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
    EXPECT_TRUE(steps.Done());
    ASSERT_TRUE(Project()->DoSave(SystemPath(m_project)));
    EXPECT_EQ(Companions(), before);
}

TEST_F(MainFrameStationsTest, OkInstallsTheCopiesAndRebuildsTheVariableIndex)
{
    // Shows that the index knows the variable beforehand, so that its absence later is due to the
    // removal.
    ASSERT_NE(Project()->FindPMakerByName("Tank_2"), nullptr);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CStationSheet* sheet = OpenSheet();
        ASSERT_NE(sheet, nullptr);
        CStation* tank = sheet->GetStation(2);
        sheet->RemovePMaker(tank->GetDbs(0)->GetVariable(2));
        sheet->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // The queued step has not run yet, so this still reads the files saved by SetUp.
    const std::string before = Companions();
    Frame()->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
    EXPECT_TRUE(steps.Done());
    CProjectContent& content = Project()->Content();
    ASSERT_EQ(content.m_stations.GetSize(), 2);
    EXPECT_TRUE(content.m_stations.GetAt(0)->IsKindOf(RUNTIME_CLASS(CStation)));
    EXPECT_EQ(Project()->FindPMakerByName("Tank_2"), nullptr);
    EXPECT_NE(Project()->FindPMakerByName("Tank_1"), nullptr);
    // Six variables less the removed Tank_2.
    EXPECT_EQ(content.m_allVariables.GetSize(), 5);
    EXPECT_TRUE(Project()->IsModified());
    ASSERT_TRUE(Project()->DoSave(SystemPath(m_project)));
    EXPECT_NE(Companions(), before);
}

// One change on each page of a variable, typed and clicked as the user does; OK installs them
// and the saved system description reads them back, Cancel leaves both companion files as
// they were.
TEST_F(MainFrameStationsTest, EditsOnTheVariablePagesReachTheSavedDescriptionOnlyOnOk)
{
    auto type = [](CWnd* page, int id, const char* text) { korvo::test::TypeIntoPage(page, id, text); };
    auto click = korvo::test::ClickOnPage;
    // The boiler on a block server, whose variables choose their data type.
    auto* plc = new SysDescription(SysDescription::kBlockServer);
    plc->SetKind(SysDescription::kBlockServer);
    plc->SetName("PLC1");
    // Set on the project's own station, before the sheet makes its copies.
    static_cast<CStation*>(Project()->Content().m_stations.GetAt(0))->SetDescription(plc);
    // Cancel comes first, so the OK round starts from the same unedited variable and makes the
    // same edits.
    for (const UINT close : {IDCANCEL, IDOK})
    {
        SCOPED_TRACE(close);
        // Saved before the baseline is read, so that the new server description is already in it
        // and only the sheet's edits can make a difference.
        ASSERT_TRUE(Project()->DoSave(SystemPath(m_project)));
        const std::string before = Companions();
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            CStationSheet* sheet = OpenSheet();
            ASSERT_NE(sheet, nullptr);
            CPMakerConf* variable = sheet->GetStation(1)->GetDbs(0)->GetVariable(0);
            // The tree finds its items by the address of the object they stand for; the variable
            // is made both selected and current so that the pages show it.
            sheet->m_pPanel->GetTree().SelectObjectItem(reinterpret_cast<DWORD_PTR>(variable), TRUE);
            sheet->m_pPanel->GetTree().SetCurrentItem(reinterpret_cast<DWORD_PTR>(variable));
            // Activates the page before handing it out, since a property page's window and
            // controls are normally created only when it is first shown.
            auto page = [&](int position) {
                sheet->SetActivePage(position);
                return sheet->GetActivePage();
            };
            type(page(0), IDC_PM_COMMENT, "hot water");
            auto* types = static_cast<CComboBox*>(page(0)->GetDlgItem(IDC_PM_DATA_TYPE));
            types->SetCurSel(2);
            // SetCurSel sends no notification, so the selection change a user would cause is sent
            // by hand. Index 2 is read back below as PMakerType 2.
            page(0)->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PM_DATA_TYPE, CBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(types->m_hWnd));
            // The engineering maximum of 200 is entered before the constant 20 and the limit 180,
            // which both lie below it.
            type(page(3), IDC_PM_MAX_ENGINEER, "200");
            type(page(3), IDC_PM_PHYSICAL_UNIT, "degC");
            type(page(1), IDC_PM_CONSTANT, "20");
            click(page(1), IDC_PM_SEND_TO_SYS);
            click(page(2), IDC_VALID_CHECK);
            type(page(4), IDC_HIHI, "180");
            click(page(5), IDC_ACCESS_CONFIRM);
            click(page(6), IDC_ARC_STORE);
            type(page(6), IDC_ARC_INTERVAL, "60");
            type(page(7), IDC_ARCH_DEAD_BAND, "4");
            click(page(8), IDC_MESS_WARN_HI);
            sheet->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(close, BN_CLICKED), 0);
        });
        Frame()->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
        ASSERT_TRUE(steps.Done());
        ASSERT_TRUE(Project()->DoSave(SystemPath(m_project)));
        if (close == IDCANCEL)
        {
            EXPECT_EQ(Companions(), before);
            continue;
        }
        EXPECT_NE(Companions(), before);
        CObArray stations;
        CObArray servers;
        BOOL form = FALSE;
        // Reads the file into fresh objects, so the checks see what was stored and not what the
        // project still holds in memory.
        CSystemDescriptionFile::Read(SystemPath(m_folder + "/Plant.KSF"), stations, servers, form);
        ASSERT_EQ(stations.GetSize(), 2);
        const CPMakerConf* read = static_cast<CStation*>(stations.GetAt(0))->GetDbs(0)->GetVariable(0);
        EXPECT_STREQ(read->GetNameText(), "Boiler_0");
        EXPECT_STREQ(read->GetText(kTextComment), "hot water");
        EXPECT_EQ(read->PMakerType, 2);
        EXPECT_EQ(read->MaxEngineer.Long(), 200);
        EXPECT_STREQ(read->GetText(kPhysicalUnit), "degC");
        EXPECT_EQ(read->Lconst.Long(), 20);
        EXPECT_TRUE(read->Flags.SendToSys);
        EXPECT_TRUE(read->Flags.CheckValid);
        EXPECT_EQ(read->HiHi.Long(), 180);
        EXPECT_TRUE(read->Flags.Confirm);
        EXPECT_TRUE(read->Flags.Store);
        // Asserted because the next two checks go through this pointer.
        ASSERT_NE(read->GetArchive(), nullptr);
        EXPECT_EQ(read->GetArchive()->Interval, 60);
        EXPECT_EQ(read->GetArchive()->DeadBandArch.Long(), 4);
        EXPECT_TRUE(read->Flags.WarnMessHi);
        // The arrays hold plain pointers and do not delete their elements, so the objects that
        // were read are deleted here.
        DeleteArrayObjects(stations);
        DeleteArrayObjects(servers);
    }
}

TEST_F(MainFrameStationsTest, ExportAndImportGoThroughATableOfTheStoredDataSource)
{
    korvo::test::ExchangeDataSource source;
    // Posted, not sent: the step has to return before the button's dialog opens its own loop, in
    // which the next step runs.
    auto press = [](CStationSheet* sheet, int id) {
        sheet->m_pPanel->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    };
    std::vector<std::string> exported;
    CStationSheet* sheet = nullptr;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        sheet = OpenSheet();
        ASSERT_NE(sheet, nullptr);
        // Drops earlier texts, so that only the boxes of the export and the import are compared at
        // the end.
        m_boxes.clear();
        press(sheet, IDC_CONFIG_EXPORT);
    });
    steps.Add([&] {
        ASSERT_NE(korvo::test::ActiveExchangeDialog(), nullptr);
        korvo::test::SaveScreenshot(::GetActiveWindow(), "exchange-export.png");
        korvo::test::ChooseExchangeTable("PLANT");
    });
    steps.Add([&] {
        exported = source.Rows("SELECT StationName, BufferName, PMakerName FROM PLANT");
        // The table changed behind the program: the tank is another station now.
        source.Execute("UPDATE PLANT SET StationName = 'Furnace' WHERE StationName = 'Tank'");
        press(sheet, IDC_CONFIG_IMPORT);
    });
    steps.Add([&] { korvo::test::ChooseExchangeTable("PLANT"); });
    steps.Add([&] {
        // Two and not four: the import replaces the sheet's stations instead of adding to them.
        ASSERT_EQ(sheet->GetStationCount(), 2);
        EXPECT_EQ(sheet->GetStation(1)->StationName, "Boiler");
        EXPECT_EQ(sheet->GetStation(2)->StationName, "Furnace");
        korvo::test::SaveScreenshot(sheet->m_hWnd, "exchange-imported.png");
        sheet->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Frame()->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
    EXPECT_TRUE(steps.Done());
    // One row for each station, block and variable, with the levels below it null: 2 * (1 + 1 + 3)
    // = 10 rows, each parent before its children.
    EXPECT_EQ(exported, (std::vector<std::string>{
                            "Boiler|<null>|<null>", "Boiler|DB1|<null>", "Boiler|DB1|Boiler_0",
                            "Boiler|DB1|Boiler_1", "Boiler|DB1|Boiler_2", "Tank|<null>|<null>",
                            "Tank|DB1|<null>", "Tank|DB1|Tank_0", "Tank|DB1|Tank_1", "Tank|DB1|Tank_2"}));
    // One box for the export and one for the import.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Ok", "Ok"}));
    // OK put the imported stations into the project.
    CProjectContent& content = Project()->Content();
    ASSERT_EQ(content.m_stations.GetSize(), 2);
    EXPECT_EQ(static_cast<CStation*>(content.m_stations.GetAt(1))->StationName, "Furnace");
    CPMaker* variable = Project()->FindPMakerByName("Tank_2");
    ASSERT_NE(variable, nullptr);
    // Follows the variable to its block and on to its station, which shows that the index leads to
    // the installed objects and not to the replaced ones.
    EXPECT_EQ(variable->GetOwner()->GetOwner(), content.m_stations.GetAt(1));
    EXPECT_EQ(variable->GetOwner()->BufferName, "DB1");
}

TEST_F(MainFrameStationsTest, TheCommandIsForTheTopLevelOutsideRunMode)
{
    struct Case
    {
        WORD level;
        LONG run;
        LONG starting;
        BOOL enabled;
    };
    // The first case meets all the conditions; each of the others breaks just one, so a failure
    // points to that condition.
    const Case cases[] = {{0, 0, 0, TRUE}, {1, 0, 0, FALSE}, {0, 1, 0, FALSE}, {0, 0, 1, FALSE}};
    for (const Case& c : cases)
    {
        // Packs the case into one number for the failure message: level 1 gives 100, running 10,
        // starting 1.
        SCOPED_TRACE(c.level * 100 + c.run * 10 + c.starting);
        Frame()->m_accessLevel = c.level;
        Frame()->m_runFlag = c.run;
        Frame()->m_runStarting = c.starting;
        TestCmdUI ui;
        ui.m_nID = ID_CONFIG_STATIONS;
        // FALSE means a command without a handler is not disabled automatically, so the result can
        // come only from the frame's own update handler.
        ui.DoUpdate(Frame(), FALSE);
        EXPECT_EQ(ui.enabled, c.enabled);
    }
    // The last case leaves a run start in progress, which would keep TearDown from closing the
    // main window.
    Frame()->m_runFlag = 0;
    Frame()->m_runStarting = 0;
}
