// The application as it starts and ends: the order of its steps (with the subsystems built
// elsewhere as fakes), the command-line registration words, a missing language library, a
// second start handing its request to the running one, the idle-time driver, the shell's
// find commands, the main window with its bars, timers on the process clock, and the
// settings file written when the program closes.
#include "korvo/app/KorvolibApp.h"
#include "korvo/util/ProgramLog.h"

#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/Station.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/ReceiptText.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectFiles.h"

#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/screens/RecipeRecords.h"
#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/Document.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/RecentFileList.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A project file as the program writes it for a new project.
void WriteNewProject(const std::string& path)
{
    CKorvolibDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    ASSERT_TRUE(document.OnSaveDocument(SystemPath(path)));
}

// One station whose variables are sent to the control system, each with its value.
void AddStationWithValues(CKorvolibDoc& document, std::initializer_list<std::pair<const char*, LONG>> values)
{
    auto* station = new CStation;
    station->StationName = "PLANT";
    auto* block = new CDbs;
    block->BufferName = "B1";
    station->AddDbs(block);
    for (const auto& [name, value] : values)
    {
        auto* variable = new CPMaker;
        variable->PMakerType = kTypeInternal;
        variable->Flags.SendToSys = 1;
        variable->SetText(kPMakerName, name);
        block->AddVariable(variable);
        variable->SetLong(value);
    }
    document.Content().m_stations.Add(station);
    document.RebuildPMakerList();
}

// Every file of a folder with its bytes.
std::map<std::string, std::vector<unsigned char>> FolderBytes(const std::string& folder)
{
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = korvo::test::ReadBytes(entry.path().string());
    }
    return files;
}

// The application's start and end record their calls; what the main window calls records into
// the same list (RecordingRunServices), so that the order of the whole start shows.
class RecordingServices : public ShellServices
{
public:
    HRESULT RegisterOpcServer(const char* programName) override
    {
        calls.push_back(std::string("register OPC server ") + programName);
        return registrationResult;
    }
    HRESULT UnregisterOpcServer() override
    {
        calls.push_back("unregister OPC server");
        return registrationResult;
    }
    void InitializeCom() override { calls.push_back("initialise COM"); }
    void StartScriptEngine() override { calls.push_back("start script engine"); }
    void StopScriptEngine() override {}

    std::vector<std::string> calls;
    HRESULT registrationResult = S_OK;
    int slices = 0;
    bool postDuringSlice = false;
    int chosenProject = -1; // -1: the recipe project list is cancelled
    int chosenVariant = -1;
};

// The main window's OPC server start and graphic library load are recorded, the recipe project
// list answers as the test says, and a slice of a stopping run does nothing but its pause: each
// pause counts one slice.
class RecordingRunServices : public RunServices
{
public:
    explicit RecordingRunServices(RecordingServices& shell) : m_shell(shell) {}
    void StartOpcServer(CMainFrame&) override { m_shell.calls.push_back("start OPC server"); }
    void LoadGraphicLibrary(CMainFrame&, BOOL ask) override
    {
        m_shell.calls.push_back(ask ? "choose graphic library" : "load graphic library");
    }
    BOOL ChooseRecipeProject(CMainFrame&, int& projectIndex, int& variantIndex) override
    {
        if (m_shell.chosenProject < 0)
            return FALSE;
        projectIndex = m_shell.chosenProject;
        variantIndex = m_shell.chosenVariant;
        return TRUE;
    }
    void Sleep(DWORD) override
    {
        ++m_shell.slices;
        if (m_shell.postDuringSlice && GetMainFrame())
            GetMainFrame()->PostMessage(WM_NULL, 0, 0);
    }
    BOOL ReadDataFile(CKorvolibDoc&) override
    {
        m_shell.calls.push_back("run start");
        return TRUE;
    }

private:
    RecordingServices& m_shell;
};

std::string HostOf(const CString& systemPath)
{
    return HostPath(systemPath.GetString());
}

void DrainQuit()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {}
}

class KorvolibAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::StartFromFreshInstallation();
        std::filesystem::create_directories(HostOf(GetDefaultProgramFolder()));
        installedServices.emplace(&services);
        installedRunServices.emplace(&runServices);
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.GetString());
            return boxAnswer;
        });
    }

    void TearDown() override
    {
        Close();
        installedServices.reset();
        SetMessageBoxHook({});
        SetClock(nullptr);
    }

    BOOL Start(std::vector<CString> arguments = {})
    {
        app = std::make_unique<CKorvolibApp>();
        app->m_arguments = std::move(arguments);
        return app->InitInstance();
    }

    // Closes the main window as the user does, then ends the application.
    void Close()
    {
        if (!app)
            return;
        if (CMainFrame* frame = app->GetMainFrame(); frame && ::IsWindow(frame->m_hWnd))
            frame->SendMessage(WM_CLOSE, 0, 0);
        AfxPumpWaitingMessages();
        DrainQuit();
        app->ExitInstance();
        // The fonts and bitmaps go at the end, while the drawing layer still exists.
        EXPECT_EQ(app->GetFontCount(), 0);
        EXPECT_EQ(app->GetBitmapCount(), 0);
        app.reset();
    }

    std::string ProgramFolder() const { return HostOf(GetDefaultProgramFolder()); }
    // A project saved by the program itself with its companion files (.KPR, .KSF, .KDF, .KWL,
    // .KTD), then the program is closed.
    void WriteProjectWithValues(const std::string& path,
                                std::initializer_list<std::pair<const char*, LONG>> values)
    {
        ASSERT_TRUE(Start());
        app->OnFileNew();
        AddStationWithValues(*Project(), values);
        ASSERT_TRUE(Project()->DoSave(SystemPath(path)));
        Close();
    }
    // The program's own project document.
    CKorvolibDoc* Project() const { return dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument()); }

    RecordingServices services;

    std::optional<CSeam<ShellServices>::CScoped> installedServices;
    RecordingRunServices runServices{services};
    std::optional<CSeam<RunServices>::CScoped> installedRunServices;
    std::vector<std::string> boxes;
    int boxAnswer = IDOK;
    std::unique_ptr<CKorvolibApp> app;
};

TEST_F(KorvolibAppTest, StartUpRunsInOrderAndOpensANewProjectInTheMainWindow)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(services.calls, (std::vector<std::string>{"initialise COM", "start script engine",
                                                        "start OPC server", "load graphic library"}));
    CMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GetMainFrame(), frame);
    EXPECT_EQ(&GetMainFrameState(), static_cast<CMainFrameState*>(frame));
    EXPECT_TRUE(frame->IsWindowVisible());
    char className[64] = {};
    ::GetClassName(frame->m_hWnd, className, sizeof(className));
    EXPECT_STREQ(className, "KorvoWndClass");
    // Without a settings file there is no last project: a new, unmodified one is open.
    CDocument* project = app->GetProjectDocument();
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(project->IsModified());
    EXPECT_FALSE(project->m_bAutoDelete);
    EXPECT_EQ(frame->m_accessLevel, 19);
    // Slot 0 of the font and bitmap tables, the palette, and the formats registered.
    EXPECT_EQ(app->GetFontCount(), 1);
    EXPECT_EQ(app->GetBitmapCount(), 1);
    EXPECT_NE(app->m_palette.GetSafeHandle(), nullptr);
    EXPECT_NE(app->m_cfOpcParameterFull, 0u);
    EXPECT_EQ(app->m_offeredFormats, (std::vector<UINT>{1, app->m_cfOpcParameterFull}));
    EXPECT_NE(app->m_cursors[CKorvolibApp::cursorCrossHair], nullptr);
    EXPECT_NE(app->m_cursors[CKorvolibApp::cursorFound], nullptr);
    EXPECT_EQ(app->m_objectCursors.size(), 9u);
    // The multimedia library's stand-in plays the sounds of events.
    EXPECT_NE(app->m_pSndPlaySound, nullptr);
    // Without receipt.dat the lists are empty and the log says why.
    EXPECT_EQ(frame->GetProjectCount(), 0);
    EXPECT_EQ(frame->GetRecipeCount(), 0);
    EXPECT_GE(frame->m_programLog.m_logError.GetSize(), 1);
    // A first start has no settings file: the user is told once that the defaults apply.
    CString missing;
    missing.LoadString(IDP_SETTINGS_FILE_MISSING);
    ASSERT_FALSE(missing.IsEmpty());
    EXPECT_EQ(boxes, std::vector<std::string>{missing.GetString()});
}

// Graphic objects reach the application's tables and pattern brush, the main window's memory
// device context and paint region, and the open project; the links go with the program.
TEST_F(KorvolibAppTest, GraphicObjectsReachTheApplicationTheMainWindowAndTheProject)
{
    ASSERT_TRUE(Start());
    const GraphicObjectLinks& links = GetGraphicObjectLinks();
    ASSERT_NE(links.application, nullptr);
    EXPECT_EQ(links.application->GetFontBitmapTables(), static_cast<CFontBitmapTables*>(app.get()));
    EXPECT_EQ(links.application->GetPatternBrush(), &app->m_patternBrush);
    CMainFrame* frame = app->GetMainFrame();
    EXPECT_EQ(GetMemoryDC(), &frame->m_memoryDC);
    // Between partial redraws the paint region is the run cycle's collected one.
    EXPECT_EQ(GetPaintClipRegion(), &frame->m_redrawRegion);
    CRgn painting;
    frame->m_pPaintClipRegion = &painting;
    EXPECT_EQ(GetPaintClipRegion(), &painting);
    frame->m_pPaintClipRegion = &frame->m_redrawRegion;
    EXPECT_EQ(links.document, dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument()));
    EXPECT_EQ(GetAppFont(0), app->GetFont(0));
    Close();
    EXPECT_EQ(CSeam<CObjectApplicationLink>::Get(), nullptr);
}

TEST_F(KorvolibAppTest, TheMainWindowHasItsMenusBarsAndStatusBar)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    frame->SetWindowPos(nullptr, 0, 0, 1100, 720, SWP_NOZORDER);
    AfxPumpWaitingMessages();
    app->OnIdle(0);
    AfxPumpWaitingMessages();

    EXPECT_EQ(frame->m_wndToolBar.GetDlgCtrlID(), AFX_IDW_TOOLBAR);
    EXPECT_EQ(frame->m_wndArrangeBar.GetDlgCtrlID(), ID_VIEW_ARRANGE_BAR);
    EXPECT_EQ(frame->m_wndRunBar.GetDlgCtrlID(), IDW_RUN_BAR);
    // Each bar's last button.
    EXPECT_EQ(frame->m_wndToolBar.GetItemID(31), static_cast<UINT>(ID_CONTEXT_HELP));
    EXPECT_EQ(frame->m_wndArrangeBar.GetItemID(20), static_cast<UINT>(ID_SAME_WIDTH));
    EXPECT_EQ(frame->m_wndRunBar.GetItemID(27), static_cast<UINT>(ID_WINDOW_CASCADE));
    // Out of run mode: the standard and the arrange bar, not the run bar.
    EXPECT_TRUE(frame->m_wndToolBar.IsWindowVisible());
    EXPECT_TRUE(frame->m_wndArrangeBar.IsWindowVisible());
    EXPECT_FALSE(frame->m_wndRunBar.IsWindowVisible());
    CString caption;
    frame->m_wndArrangeBar.GetWindowText(caption);
    CString expected;
    expected.LoadString(IDS_BAR_ARRANGE);
    EXPECT_EQ(caption, expected);
    EXPECT_TRUE(frame->m_wndStatusBar.IsWindowVisible());
    EXPECT_EQ(frame->m_wndStatusBar.GetItemID(1), static_cast<UINT>(ID_INDICATOR_POSITION));
    EXPECT_EQ(frame->m_wndStatusBar.GetItemID(2), static_cast<UINT>(ID_INDICATOR_SIZE));
    EXPECT_NE(::GetMenu(frame->m_hWnd), nullptr);

    // In run mode the run bar takes the standard bar's place.
    frame->m_runFlag = 1;
    frame->ShowBars();
    AfxPumpWaitingMessages();
    EXPECT_FALSE(frame->m_wndToolBar.IsWindowVisible());
    EXPECT_TRUE(frame->m_wndRunBar.IsWindowVisible());
    frame->m_runFlag = 0;
    frame->ShowBars();
    AfxPumpWaitingMessages();

    // The bars lie between the menu and the client area, one below the other, and the
    // status bar closes the window at the bottom.
    CRect client;
    ::GetWindowRect(frame->m_hWndMDIClient, &client);
    CRect standard;
    CRect arrange;
    CRect status;
    frame->m_wndToolBar.GetWindowRect(&standard);
    frame->m_wndArrangeBar.GetWindowRect(&arrange);
    frame->m_wndStatusBar.GetWindowRect(&status);
    EXPECT_LE(standard.bottom, arrange.top);
    EXPECT_LE(arrange.bottom, client.top);
    EXPECT_GE(status.top, client.bottom);
    CRect frameClient;
    frame->GetClientRect(&frameClient);
    frame->ClientToScreen(&frameClient);
    EXPECT_EQ(standard.top, frameClient.top);
    EXPECT_EQ(status.bottom, frameClient.bottom);

    // The main window as a new user sees it.
    const std::string path = korvo::test::NewTestFolder() + "/korvo.png";
    ASSERT_TRUE(SaveWindowToPng(frame->m_hWnd, SystemPath(path)));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(frame->m_hWnd, SystemPath(std::string(folder) + "/korvo.png"));
}

TEST_F(KorvolibAppTest, TheProjectTemplateSwitchesBetweenItsStandardAndRunModeMenus)
{
    ASSERT_TRUE(Start());
    CKorvoDocTemplate* projects = app->m_pProjectTemplate;
    ASSERT_NE(projects, nullptr);
    HMENU standard = projects->GetStandardMenu();
    HMENU runMode = projects->GetRunModeMenu();
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(runMode, nullptr);
    EXPECT_NE(standard, runMode);
    EXPECT_EQ(projects->SelectMenu(TRUE), runMode);
    EXPECT_EQ(projects->m_hMenuShared, runMode);
    EXPECT_EQ(projects->SelectMenu(FALSE), standard);
    // Leaving the run-mode menu shared at the end still destroys each menu once.
    projects->SelectMenu(TRUE);
}

TEST_F(KorvolibAppTest, RegistrationWordsRegisterOrUnregisterAndEndTheProgram)
{
    const struct
    {
        const char* argument;
        const char* call;
    } cases[] = {
        {"regserver", "register OPC server Korvo.Exe"},
        {"/RegServer", "register OPC server Korvo.Exe"},
        {"-UNREGSERVER", "unregister OPC server"},
        {"x-y/unregserver", "unregister OPC server"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.argument);
        services.calls.clear();
        boxes.clear();
        EXPECT_FALSE(Start({c.argument}));
        EXPECT_EQ(services.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(app->GetMainFrame(), nullptr);
        EXPECT_EQ(boxes.size(), 1u);
        app->ExitInstance();
        app.reset();
    }
    // A failed registration says nothing; another word starts the program as usual.
    services.calls.clear();
    boxes.clear();
    services.registrationResult = E_NOTIMPL;
    EXPECT_FALSE(Start({"regserver"}));
    EXPECT_TRUE(boxes.empty());
    app->ExitInstance();
    app.reset();
    services.calls.clear();
    EXPECT_TRUE(Start({"/regserverx"}));
    EXPECT_EQ(services.calls.front(), "initialise COM");
}

TEST_F(KorvolibAppTest, WithoutALanguageLibraryTheProgramSaysSoAndEnds)
{
    app = std::make_unique<CKorvolibApp>();
    app->m_languageLibrary.SetProgramFile(SystemPath(korvo::test::NewTestFolder() + "/korvo"));
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(boxes, std::vector<std::string>{"Language DLL missing"});
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    app->ExitInstance();
    app.reset();
}

TEST_F(KorvolibAppTest, ALaterStartHandsItsRequestToTheRunningOneAndEnds)
{
    // The running program of this installation listens on its channel.
    std::vector<std::string> received;
    CInstanceChannel running;
    ASSERT_TRUE(running.Listen(CKorvolibApp::GetInstanceChannelName(), kMaxInstanceMessage,
                               [&](const CString& message) { received.push_back(message.GetString()); }));
    const std::vector<CString> arguments[] = {{}, {"[FindObject(\"Valve\")]"}};
    for (const auto& args : arguments)
    {
        services.calls.clear();
        EXPECT_FALSE(Start(args));
        EXPECT_EQ(services.calls, std::vector<std::string>{"initialise COM"});
        EXPECT_EQ(app->GetMainFrame(), nullptr);
        app->ExitInstance();
        app.reset();
    }
    for (int round = 0; round < 1000 && received.size() < 2; ++round)
        AfxPumpWaitingMessages();
    EXPECT_EQ(received, (std::vector<std::string>{"activate", "execute\t[FindObject(\"Valve\")]"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(KorvolibAppTest, TheRunningProgramCarriesOutWellFormedRequestsAndLogsTheOthers)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    const int linesBefore = frame->m_programLog.m_logError.GetSize();
    // What another start sends arrives through the channel; the new project has no object to
    // find, and the search says so.
    frame->m_accessLevel = 0;
    boxes.clear();
    ASSERT_TRUE(CInstanceChannel::Send(CKorvolibApp::GetInstanceChannelName(),
                                       "execute\t[FindVarObject(\"Pump1\",W)]"));
    for (int round = 0; round < 1000 && boxes.empty(); ++round)
        AfxPumpWaitingMessages();
    CString nothingFound;
    ASSERT_TRUE(nothingFound.LoadString(IDP_NOTHING_FOUND));
    EXPECT_EQ(boxes, std::vector<std::string>{nothingFound.GetString()});

    for (const char* message :
         {"open\trelative.KPR", "execute\t[Unknown(\"x\")]", "format c:", "activate\tx"})
    {
        SCOPED_TRACE(message);
        EXPECT_FALSE(app->HandleInstanceMessage(message));
    }
    EXPECT_EQ(frame->m_programLog.m_logError.GetSize(), linesBefore + 4);
    const CString last = frame->m_programLog.m_logError.GetAt(frame->m_programLog.m_logError.GetSize() - 1);
    EXPECT_NE(last.Find("refused"), -1);
    EXPECT_EQ(boxes.size(), 1u);
    // Another plain start brings the running program's window back (minimised by a user who
    // may arrange it: without that right the window stays maximised).
    frame->m_accessLevel = 1;
    frame->ApplyMainWindowRights();
    frame->ShowWindow(SW_MINIMIZE);
    AfxPumpWaitingMessages();
    ASSERT_TRUE(frame->IsIconic());
    EXPECT_TRUE(app->HandleInstanceMessage("activate"));
    AfxPumpWaitingMessages();
    EXPECT_FALSE(frame->IsIconic());
}

TEST_F(KorvolibAppTest, AnOpenRequestOpensTheProjectAndAMissingOneKeepsTheCurrent)
{
    ASSERT_TRUE(Start());
    app->GetMainFrame()->m_accessLevel = 0;
    CDocument* before = app->GetProjectDocument();
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(app->HandleInstanceMessage(CString("open\t") + (ProgramFolder() + "/None.KPR").c_str()));
    EXPECT_EQ(app->GetProjectDocument(), before);
}

// Another start's open replaces the project as File > Open does, so it is asked the same rule:
// refused without the right and under run mode, with a log line and the open project kept.
TEST_F(KorvolibAppTest, AnOpenRequestIsAskedTheRuleOfFileOpen)
{
    const std::string other = ProgramFolder() + "/Other.KPR";
    WriteNewProject(other);
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    const struct
    {
        const char* name;
        int level;
        BYTE run;
        bool opens;
    } cases[] = {{"nobody logged in", CMainFrameState::kLevelAfterStart, 0, false},
                 {"run mode", 0, 1, false},
                 {"right to open, stopped", 0, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        frame->m_accessLevel = c.level;
        frame->m_runFlag = c.run;
        CDocument* before = app->GetProjectDocument();
        const CString pathBefore = before->GetPathName();
        const INT_PTR linesBefore = frame->m_programLog.m_logError.GetSize();
        EXPECT_EQ(app->HandleInstanceMessage(CString("open\t") + other.c_str()) != FALSE, c.opens);
        frame->m_runFlag = 0;
        if (c.opens)
        {
            EXPECT_EQ(app->GetProjectDocument()->GetPathName(), SystemPath(other));
            continue;
        }
        EXPECT_EQ(app->GetProjectDocument(), before);
        EXPECT_EQ(before->GetPathName(), pathBefore);
        ASSERT_GT(frame->m_programLog.m_logError.GetSize(), linesBefore);
        const CString last =
            frame->m_programLog.m_logError.GetAt(frame->m_programLog.m_logError.GetSize() - 1);
        EXPECT_NE(last.Find("Other.KPR was refused"), -1) << last.GetString();
    }
}

TEST_F(KorvolibAppTest, FindCommandsAreReadStrictly)
{
    const struct
    {
        const char* text;
        bool accepted;
        int kind;
        int mode;
        const char* name;
    } cases[] = {
        {"[FindVarObject(\"Pump1\",W)]", true, 1, 2, "Pump1"},
        {"[FindVarPrimitive(\"T1\",c)]", true, 2, 1, "T1"},
        {"[FindVarObjectAll(\"x\",Cw)]", true, 3, 3, "x"},
        {"[FindVarPrimitiveAll(\"Level\")]", true, 4, 0, "Level"},
        {"[FindObject(\"Valve 3\")]", true, 5, 0, "Valve 3"},
        {"[FindObject(\"\")]", true, 5, 0, ""},
        {"[FindVarPrimitiveAll(\"Level", false, 0, 0, ""},
        {"[findobject(\"Valve\")]", false, 0, 0, ""},
        {"[FindObject(Valve)]", false, 0, 0, ""},
        {" [FindObject(\"Valve\")]", false, 0, 0, ""},
        {"[open(\"/srv/x.KPR\")]", false, 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        int kind = 0;
        int mode = 0;
        CString name;
        ASSERT_EQ(ParseFindCommand(c.text, kind, mode, name), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(mode, c.mode);
        EXPECT_STREQ(name.GetString(), c.name);
    }
}

TEST_F(KorvolibAppTest, TheIdleDriverRunsOneSliceWhileRunModeIsOnAndTheQueueEmpty)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    AfxPumpWaitingMessages();
    // Run mode off: only the class library's idle work.
    EXPECT_TRUE(app->OnIdle(0));
    EXPECT_FALSE(app->OnIdle(1));
    EXPECT_EQ(services.slices, 0);

    frame->m_runFlag = 1;
    frame->m_stopping = TRUE;
    EXPECT_TRUE(app->OnIdle(1));
    EXPECT_TRUE(app->OnIdle(2));
    EXPECT_EQ(services.slices, 2);
    // A message the slice posts makes the next idle call ask for the loop without a slice.
    services.postDuringSlice = true;
    EXPECT_TRUE(app->OnIdle(3));
    EXPECT_EQ(services.slices, 3);
    EXPECT_TRUE(app->OnIdle(4));
    EXPECT_EQ(services.slices, 3);
    AfxPumpWaitingMessages();
    services.postDuringSlice = false;
    EXPECT_TRUE(app->OnIdle(5));
    EXPECT_EQ(services.slices, 4);
    frame->m_stopping = FALSE;
    frame->m_runFlag = 0;
}

TEST_F(KorvolibAppTest, WhileAMenuOrDialogRunsItsLoopTheRunCycleKeepsTurning)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    AfxPumpWaitingMessages();
    // Out of run mode the enter-idle message asks for nothing.
    frame->SendMessage(WM_ENTERIDLE, 0, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(services.slices, 0);
    frame->m_runFlag = 1;
    frame->m_stopping = TRUE;
    frame->SendMessage(WM_ENTERIDLE, 0, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(services.slices, 1);
    // The menu frame's menu is the main frame's: its commands and its idle slices go there,
    // the latter only in full-screen mode.
    CMenuFrameWnd* menu = frame->m_pMenuFrame;
    ASSERT_NE(menu, nullptr);
    menu->SendMessage(WM_ENTERIDLE, 0, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(services.slices, 1);
    frame->m_fullScreen = 1;
    menu->SendMessage(WM_ENTERIDLE, 0, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(services.slices, 2);
    // A control's notification (code 1) is not a menu command.
    menu->SendMessage(WM_COMMAND, MAKEWPARAM(ID_RUN_CYCLE, 1), 0);
    EXPECT_EQ(services.slices, 2);
    frame->m_fullScreen = 0;
    frame->m_stopping = FALSE;
    frame->m_runFlag = 0;
}

// A project named on the command line takes the last project's place: the last one is not
// read at all (a damaged last project would say so). A name that is no project file gets the
// message of any file that cannot be opened, and a new project is shown.
TEST_F(KorvolibAppTest, AProjectNamedOnTheCommandLineOpensWithoutTheLastOne)
{
    const std::string last = ProgramFolder() + "/Last.KPR";
    const std::string line = ProgramFolder() + "/Line.KPR";
    WriteNewProject(last);
    WriteNewProject(line);
    ASSERT_TRUE(Start({last.c_str()}));
    Close();
    korvo::test::WriteBytes(last, {'K', 'P', 'R'}); // the settings file names it; cut short

    boxes.clear();
    ASSERT_TRUE(Start({line.c_str()}));
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(Project(), nullptr);
    EXPECT_EQ(Project()->GetPathName(), SystemPath(line));
    EXPECT_EQ(app->m_lastProjectName, SystemPath(line));
    Close();

    const std::string folder = ProgramFolder() + "/Folder.KPR";
    std::filesystem::create_directory(folder);
    for (const std::string& named : {folder, ProgramFolder() + "/Missing.KPR"})
    {
        SCOPED_TRACE(named);
        boxes.clear();
        ASSERT_TRUE(Start({named.c_str()}));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(named + "."), std::string::npos) << boxes[0];
        ASSERT_NE(Project(), nullptr);
        EXPECT_TRUE(Project()->GetPathName().IsEmpty());
        Close();
    }
}

// Saved as a copy in another folder, the project's companion files are proposed in that
// folder: the copy never points back into the old one, and the old files stay as they were.
TEST_F(KorvolibAppTest, SaveAsIntoANewFolderKeepsTheCompanionFilesWithTheCopy)
{
    const std::string folder = ProgramFolder() + "/plant";
    std::filesystem::create_directory(folder);
    const std::string plant = folder + "/Plant.KPR";
    WriteProjectWithValues(plant, {{"SETPOINT", 250}});
    const auto original = FolderBytes(folder);
    const std::string copies = ProgramFolder() + "/copies";
    std::filesystem::create_directory(copies);
    ASSERT_TRUE(Start({plant.c_str()}));
    // The commands below ask the rights of the level; the settings file is new.
    app->GetMainFrame()->m_accessLevel = 0;
    CMainFrame* frame = app->GetMainFrame();
    frame->m_projectSource = 1; // plain file dialogs
    frame->m_projectIndex = 0;
    frame->m_variantIndex = 0;
    std::vector<std::string> proposed;
    SetFileDialogHook([&](FileDialogRequest& request) {
        proposed.push_back(request.initialFolder + "/" + request.initialName);
        // The project goes to the new folder; the companion files where they are proposed.
        request.chosen = {proposed.size() == 1 ? copies + "/Copy.KPR" : proposed.back()};
        return TRUE;
    });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    SetFileDialogHook({});
    ASSERT_EQ(proposed.size(), 3u);
    EXPECT_EQ(proposed[1], copies + "/Plant.KSF");
    EXPECT_EQ(proposed[2], copies + "/Plant.KDF");
    EXPECT_EQ(Project()->GetPathName(), SystemPath(copies + "/Copy.KPR"));
    // The copy is no entry of the project list.
    EXPECT_EQ(frame->m_projectIndex, -1);
    EXPECT_EQ(frame->m_variantIndex, -1);
    EXPECT_EQ(Project()->Content().m_systemPath, SystemPath(copies + "/Plant.KSF"));
    EXPECT_EQ(Project()->Content().m_dataFilePath, SystemPath(copies + "/Plant.KDF"));
    for (const char* name : {"Copy.KPR", "Plant.KSF", "Plant.KDF", "Copy.KWL"})
        EXPECT_TRUE(std::filesystem::exists(copies + "/" + name)) << name;
    EXPECT_TRUE(FolderBytes(folder) == original);

    // The copy opens from its own folder with its values.
    ASSERT_TRUE(app->HandleInstanceMessage(CString("open\t") + (copies + "/Copy.KPR").c_str()));
    EXPECT_EQ(Project()->Content().m_systemPath, SystemPath(copies + "/Plant.KSF"));
    ASSERT_NE(Project()->FindPMakerByName("SETPOINT"), nullptr);
    EXPECT_EQ(Project()->FindPMakerByName("SETPOINT")->GetLong(), 250);
}

// Paths shown to the user are in the host's form: the recent-file list of the File menu, the
// main window's title and the message of a project that cannot be opened.
TEST_F(KorvolibAppTest, PathsAreShownInTheHostsForm)
{
    const std::string plant = ProgramFolder() + "/Plant.KPR";
    WriteNewProject(plant);
    ASSERT_TRUE(Start({plant.c_str()}));
    ASSERT_GE(app->m_pRecentFileList->GetSize(), 1);
    CString shown;
    ASSERT_TRUE(app->m_pRecentFileList->GetDisplayName(shown, 0, nullptr, 0));
    EXPECT_EQ(shown.Find('\\'), -1) << shown.GetString();
    EXPECT_NE(shown.Find("Plant.KPR"), -1);
    CString title;
    app->GetMainFrame()->GetWindowText(title);
    // The title names the project by its file's name up to the first ".".
    EXPECT_EQ(title.Find("Plant - "), 0) << title.GetString();
    EXPECT_EQ(title.Find('\\'), -1) << title.GetString();

    boxes.clear();
    const std::string missing = ProgramFolder() + "/Gone.KPR";
    app->GetMainFrame()->m_accessLevel = 0;
    EXPECT_FALSE(app->HandleInstanceMessage(CString("open\t") + missing.c_str()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(missing), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find('\\'), std::string::npos) << boxes[0];
    EXPECT_EQ(Project()->GetPathName(), SystemPath(plant));
}

// The running program's document reads and writes the project's companion files: a station
// saved into the system description file beside the project comes back when the program opens
// the project, and the document asks the main frame for its project options.
TEST_F(KorvolibAppTest, TheProgramsDocumentReadsTheCompanionFilesOfAProject)
{
    const std::string project = ProgramFolder() + "/Plant.KPR";
    {
        const CSeam<ProjectCompanionFiles>::CScoped files(&GetProjectFiles());
        CKorvolibDoc document;
        ASSERT_TRUE(document.OnNewDocument());
        auto* station = new CStation;
        station->StationName = "TANKFARM";
        document.Content().m_stations.Add(station);
        ASSERT_TRUE(document.OnSaveDocument(SystemPath(project)));
    }
    ASSERT_TRUE(Start({project.c_str()}));
    EXPECT_EQ(CSeam<ProjectCompanionFiles>::Installed(), &GetProjectFiles());
    auto* document = dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument());
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->Content().m_stations.GetSize(), 1);
    auto* station = dynamic_cast<CStation*>(document->Content().m_stations[0]);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->StationName, "TANKFARM");

    CMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(CSeam<ProjectFrameLink>::Installed(), nullptr);
    ProjectFrameLink& link = *CSeam<ProjectFrameLink>::Installed();
    for (const LONG source : {0, 1})
    {
        frame->m_projectSource = source;
        EXPECT_EQ(link.IsFileMode(), source != 0);
    }
}

TEST_F(KorvolibAppTest, OnlyMessagesThatCountRestartIdleProcessing)
{
    ASSERT_TRUE(Start());
    HWND frame = app->GetMainFrame()->m_hWnd;
    HWND other = app->GetMainFrame()->m_wndStatusBar.m_hWnd;
    const struct
    {
        UINT message;
        HWND hwnd;
        BOOL counts;
    } cases[] = {
        {WM_PAINT, frame, FALSE},       {0x118, frame, FALSE},         {WM_MOUSEMOVE, frame, FALSE},
        {WM_NCMOUSEMOVE, frame, FALSE}, {0x3E0, frame, FALSE},         {0x3E8, frame, FALSE},
        {WM_USER + 1, frame, FALSE},    {WM_USER, frame, TRUE},        {0x3E9, frame, TRUE},
        {WM_TIMER, frame, TRUE},        {WM_TIMER, other, FALSE},      {WM_KEYDOWN, other, TRUE},
        {WM_COMMAND, frame, TRUE},      {WM_LBUTTONDOWN, other, TRUE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        MSG msg{};
        msg.message = c.message;
        msg.hwnd = c.hwnd;
        EXPECT_EQ(app->IsIdleMessage(&msg), c.counts);
    }
}

TEST_F(KorvolibAppTest, RecentFilesFollowTheProjectSourceAndLoseEntriesThatDoNotOpen)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(app->m_pRecentFileList, nullptr);
    const CString missing = SystemPath(ProgramFolder() + "/Gone.KPR");
    app->m_pRecentFileList->Add(missing);
    ASSERT_EQ(app->m_pRecentFileList->GetSize(), 1);
    CDocument* before = app->GetProjectDocument();

    // Projects chosen from the recipe list: the recent-file command is not handled.
    frame->m_projectSource = 0;
    EXPECT_FALSE(app->OnOpenRecentFile(ID_FILE_MRU_FILE1));
    frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    EXPECT_EQ(app->m_pRecentFileList->GetSize(), 1);
    EXPECT_EQ(app->GetProjectDocument(), before);

    // Through the file dialog: the entry does not open and leaves the list; a new project
    // takes the old one's place.
    frame->m_projectSource = 1;
    EXPECT_TRUE(app->OnOpenRecentFile(ID_FILE_MRU_FILE1));
    EXPECT_EQ(app->m_pRecentFileList->GetSize(), 0);
    ASSERT_NE(app->GetProjectDocument(), nullptr);
    EXPECT_FALSE(app->GetProjectDocument()->IsModified());
}

TEST_F(KorvolibAppTest, OpeningAProjectAsksToSaveChangedSettingsAndKeepsTheProjectWhenCancelled)
{
    const std::string plant = ProgramFolder() + "/Plant.KPR";
    WriteNewProject(plant);
    ASSERT_TRUE(Start());
    // The commands below ask the rights of the level; the settings file is new.
    app->GetMainFrame()->m_accessLevel = 0;
    int dialogs = 0;
    BOOL chooseFile = TRUE;
    SetFileDialogHook([&](FileDialogRequest& request) {
        ++dialogs;
        request.chosen = {plant};
        return chooseFile;
    });
    const struct
    {
        BOOL settingsChanged;
        int answer; // to the save question
        BOOL chooseFile;
        int dialogs;
        bool opened;
    } cases[] = {
        {TRUE, IDCANCEL, TRUE, 0, false}, // the save question cancelled: nothing more happens
        {TRUE, IDNO, FALSE, 1, false},    // the file dialog cancelled: the project stays
        {FALSE, IDOK, FALSE, 1, false},   {TRUE, IDNO, TRUE, 1, true}, {FALSE, IDOK, TRUE, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "settings changed " << c.settingsChanged << " answer " << c.answer
                                        << " choose " << c.chooseFile);
        app->OnFileNew();
        CDocument* before = app->GetProjectDocument();
        ASSERT_NE(before, nullptr);
        Project()->m_settingsChanged = c.settingsChanged;
        boxAnswer = c.answer;
        chooseFile = c.chooseFile;
        dialogs = 0;
        boxes.clear();
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
        EXPECT_EQ(boxes.size(), c.settingsChanged ? 1u : 0u);
        EXPECT_EQ(dialogs, c.dialogs);
        CDocument* after = app->GetProjectDocument();
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->GetPathName() == SystemPath(plant), c.opened);
        if (!c.opened)
        {
            EXPECT_EQ(after, before);
        }
        // A cancelled question leaves the change recorded; one answered leaves nothing to ask.
        EXPECT_EQ(Project()->m_settingsChanged, c.answer == IDCANCEL || (c.answer == IDNO && !c.opened));
        // The project that is open afterwards is unmodified and kept while its pages close.
        EXPECT_FALSE(after->IsModified());
        EXPECT_FALSE(after->m_bAutoDelete);
        Project()->m_settingsChanged = FALSE;
        boxAnswer = IDOK;
    }
    SetFileDialogHook({});
}

TEST_F(KorvolibAppTest, ProjectsChosenFromTheRecipeListTakeTheirVariantAndAreRecorded)
{
    const std::string plant = ProgramFolder() + "/Plant.KPR";
    WriteNewProject(plant);
    ASSERT_TRUE(Start());
    // The commands below ask the rights of the level; the settings file is new.
    app->GetMainFrame()->m_accessLevel = 0;
    CMainFrame* frame = app->GetMainFrame();
    frame->m_projectSource = 0;
    frame->m_projects.Add(new COneProject("Plant", SystemPath(plant)));
    auto* first = new COneMainGr;
    first->AddVariant(new COneSecGr("Summer", "\\data\\summer.KDF"));
    auto* second = new COneMainGr;
    second->AddVariant(new COneSecGr("Light", "\\data\\light.KDF"));
    second->AddVariant(new COneSecGr("Heavy", "\\data\\heavy.KDF"));
    frame->m_recipes.Add(first);
    frame->m_recipes.Add(second);
    const std::string cof = ProgramFolder() + "/korvo.cof";

    // Cancelled: the project stays and nothing is recorded.
    CDocument* before = app->GetProjectDocument();
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    EXPECT_EQ(app->GetProjectDocument(), before);
    EXPECT_FALSE(std::filesystem::exists(cof));

    // The third variant over all recipes is the second recipe's "Heavy".
    services.chosenProject = 0;
    services.chosenVariant = 2;
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_NE(app->GetProjectDocument(), nullptr);
    EXPECT_EQ(app->GetProjectDocument()->GetPathName(), SystemPath(plant));
    EXPECT_EQ(app->m_variantChosen, 1);
    EXPECT_EQ(app->m_variantDataFile, CString("\\data\\heavy.KDF"));
    EXPECT_EQ(frame->m_projectIndex, 0);
    EXPECT_EQ(frame->m_variantIndex, 2);
    EXPECT_TRUE(std::filesystem::exists(cof));

    // No variant chosen: the flag is cleared and the index recorded as none.
    services.chosenVariant = -1;
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    EXPECT_EQ(app->m_variantChosen, 0);
    EXPECT_EQ(frame->m_variantIndex, -1);
    EXPECT_EQ(frame->GetVariantFile(0), CString("\\data\\summer.KDF"));
    EXPECT_TRUE(frame->GetVariantFile(3).IsEmpty());
    EXPECT_TRUE(frame->GetVariantFile(-1).IsEmpty());
}

// A recipe variant chosen with the project in the recipe project list brings its own data
// file: the project opens with it and its values, not with the one its layout names.
TEST_F(KorvolibAppTest, AVariantChosenWithTheProjectOpensItWithTheVariantsDataFile)
{
    const std::string plant = ProgramFolder() + "/Plant.KPR";
    const std::string heavy = ProgramFolder() + "/Heavy.KPR";
    WriteProjectWithValues(heavy, {{"SETPOINT", 777}});
    WriteProjectWithValues(plant, {{"SETPOINT", 250}});
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    frame->m_accessLevel = 0;
    frame->m_projectSource = 0;
    frame->m_projects.Add(new COneProject("Plant", SystemPath(plant)));
    auto* recipe = new COneMainGr;
    recipe->AddVariant(new COneSecGr("Heavy", SystemPath(ProgramFolder() + "/Heavy.KDF")));
    frame->m_recipes.Add(recipe);
    services.chosenProject = 0;
    services.chosenVariant = 0;
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_NE(Project(), nullptr);
    EXPECT_EQ(Project()->Content().m_dataFilePath, SystemPath(ProgramFolder() + "/Heavy.KDF"));
    ASSERT_NE(Project()->FindPMakerByName("SETPOINT"), nullptr);
    EXPECT_EQ(Project()->FindPMakerByName("SETPOINT")->GetLong(), 777);
    EXPECT_EQ(frame->m_variantIndex, 0);

    // The layout written at closing keeps the data file in use; the choice itself is not
    // carried to a project opened another way.
    ASSERT_TRUE(app->HandleInstanceMessage(CString("open\t") + plant.c_str()));
    EXPECT_EQ(app->m_variantChosen, 0);
}

// After a project has been read, the current recipe variant stays current only when its data
// file is the project's data file, compared exactly (a path that differs only in case names
// another file).
TEST_F(KorvolibAppTest, ARecipeVariantStaysCurrentOnlyWithItsOwnDataFile)
{
    const std::string plant = ProgramFolder() + "/Plant.KPR";
    WriteProjectWithValues(plant, {{"SETPOINT", 250}});
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    auto* recipe = new COneMainGr;
    recipe->AddVariant(new COneSecGr("Own", SystemPath(ProgramFolder() + "/Plant.KDF")));
    recipe->AddVariant(new COneSecGr("Other", "\\data\\other.KDF"));
    recipe->AddVariant(new COneSecGr("Own in capitals", SystemPath(ProgramFolder() + "/PLANT.kdf")));
    frame->m_recipes.Add(recipe);
    const struct
    {
        SHORT variant;
        SHORT after;
    } cases[] = {{0, 0}, {1, -1}, {2, -1}, {-1, -1}};
    frame->m_accessLevel = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.variant);
        frame->m_variantIndex = c.variant;
        ASSERT_TRUE(app->HandleInstanceMessage(CString("open\t") + plant.c_str()));
        EXPECT_EQ(frame->m_variantIndex, c.after);
    }
}

// The main window answers the recipe texts from its own lists, read from receipt.dat at start,
// and counts every change of the current variant: a project chosen with a variant, a project
// whose data file is another variant's, a data file read.
TEST_F(KorvolibAppTest, ARecipeTextShowsTheMainWindowsCurrentVariant)
{
    const std::string plant = ProgramFolder() + "/Plant.KPR";
    WriteProjectWithValues(plant, {{"SETPOINT", 250}});
    korvo::test::ArchiveBytes receipt;
    for (const char c : std::string("KVR313"))
        receipt.U8(static_cast<unsigned char>(c));
    receipt.U8(0);
    receipt.Object("CObArray").Count(1);
    receipt.Object("COneProject").Str("Plant").Str(SystemPath(plant).GetString());
    receipt.Object("CObArray").Count(2);
    receipt.Object("COneMainGr").Str("Bread").Object("CObArray").Count(2);
    receipt.Object("COneSecGr").Str("White").Str(SystemPath(ProgramFolder() + "/White.KDF").GetString());
    receipt.Object("COneSecGr").Str("Rye").Str(SystemPath(ProgramFolder() + "/Plant.KDF").GetString());
    receipt.Object("COneMainGr").Str("Cake").Object("CObArray").Count(1);
    receipt.Object("COneSecGr").Str("Lemon").Str("\\data\\lemon.KDF");
    korvo::test::WriteBytes(ProgramFolder() + "/receipt.dat", receipt.Get());

    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    frame->m_accessLevel = 0;
    frame->m_projectSource = 0;
    ASSERT_EQ(frame->GetRecipeCount(), 2);
    EXPECT_EQ(GetMainFrameState().m_pRecipes, static_cast<RecipeNames*>(frame));
    EXPECT_FALSE(GetMainFrameState().m_recipeLocked);
    CReceiptText recipe;
    recipe.m_nNameChoice = CReceiptText::kRecipeName;
    CReceiptText variant;
    variant.m_nNameChoice = CReceiptText::kVariantName;
    auto shown = [&] {
        recipe.UpdateText();
        variant.UpdateText();
        return recipe.m_strShown.Str() + "/" + variant.m_strShown.Str();
    };
    EXPECT_EQ(shown(), "/");

    // Chosen with the project through the recipe list: the second variant over all recipes.
    services.chosenProject = 0;
    services.chosenVariant = 1;
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    EXPECT_EQ(frame->m_variantIndex, 1);
    EXPECT_EQ(shown(), "Bread/Rye");

    // Opened another way with the variant's own data file it stays; a variant whose data file
    // is another's is no longer current once the project has been read.
    ASSERT_TRUE(app->HandleInstanceMessage(CString("open\t") + plant.c_str()));
    EXPECT_EQ(shown(), "Bread/Rye");
    frame->m_variantIndex = 2; // as a settings file of another installation might leave it
    ASSERT_TRUE(app->HandleInstanceMessage(CString("open\t") + plant.c_str()));
    EXPECT_EQ(frame->m_variantIndex, -1);
    EXPECT_EQ(shown(), "/");

    // An index set without counting shows only once a data file has been read.
    frame->m_variantIndex = 0;
    EXPECT_EQ(shown(), "/");
    ASSERT_TRUE(GetProjectFiles().ReadDataFile(*Project()));
    EXPECT_EQ(shown(), "Bread/White");
    // A failed read changes no value and counts nothing.
    frame->m_variantIndex = 2;
    Project()->Content().m_dataFilePath = SystemPath(ProgramFolder() + "/Missing.KDF");
    EXPECT_FALSE(GetProjectFiles().ReadDataFile(*Project()));
    EXPECT_EQ(shown(), "Bread/White");
}

TEST_F(KorvolibAppTest, TheAboutBoxShowsTheVersionsAndTheLanguage)
{
    ASSERT_TRUE(Start());
    std::vector<std::string> shown;
    bool answered = false;
    SetMessageLoopBlockHook([&] {
        if (answered)
            return;
        answered = true;
        HWND about = ::GetActiveWindow();
        for (int id : {IDC_ABOUT_PROGRAM_VERSION, IDC_ABOUT_LIBRARY_VERSION, IDC_ABOUT_LANGUAGE})
        {
            char text[128] = {};
            ::GetWindowText(::GetDlgItem(about, id), text, sizeof(text));
            shown.push_back(text);
        }
        ::PostMessage(about, WM_COMMAND, IDOK, 0);
    });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    SetMessageLoopBlockHook({});
    ASSERT_TRUE(answered);
    EXPECT_EQ(shown,
              (std::vector<std::string>{app->m_languageLibrary.GetProgramVersion().GetString(),
                                        app->m_languageLibrary.GetLibraryVersion().GetString(), "English"}));
    EXPECT_FALSE(shown[1].empty());
}

TEST_F(KorvolibAppTest, PrinterSetUpStartsFromTheProjectsPrinterAndGivesItTheChoice)
{
    ASSERT_TRUE(Start());
    // The commands below ask the rights of the level; the settings file is new.
    app->GetMainFrame()->m_accessLevel = 0;
    CKorvolibDoc* project = Project();
    ASSERT_NE(project, nullptr);
    // The project's printer: landscape, which the application's default printer is not.
    app->UpdatePrinterSelection(FALSE);
    PrinterSetup own;
    ASSERT_TRUE(korvo::ui::ReadDevNamesBlock(app->m_hDevNames, own));
    ASSERT_TRUE(korvo::ui::ReadDevModeBlock(app->m_hDevMode, own));
    ASSERT_NE(own.orientation, DMORIENT_LANDSCAPE);
    own.orientation = DMORIENT_LANDSCAPE;
    project->Content().m_hDevMode = korvo::ui::CreateDevModeBlock(own);
    project->Content().m_hDevNames = korvo::ui::CreateDevNamesBlock(own);
    const HGLOBAL appMode = app->m_hDevMode;
    const HGLOBAL appNames = app->m_hDevNames;

    int answer = IDCANCEL;
    std::vector<short> offered;
    korvo::ui::SetPrintSetupDialogHook([&](korvo::ui::PrintSetupChoice& choice) {
        offered.push_back(choice.setup.orientation);
        choice.setup.copies = 3;
        return answer;
    });
    // Cancelled: the dialog offered the project's printer; the application keeps its own, the
    // project is not touched.
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_PRINTER_SETUP, 0);
    EXPECT_EQ(offered, std::vector<short>{DMORIENT_LANDSCAPE});
    EXPECT_EQ(app->m_hDevMode, appMode);
    EXPECT_EQ(app->m_hDevNames, appNames);
    EXPECT_FALSE(project->m_settingsChanged);
    PrinterSetup kept;
    ASSERT_TRUE(korvo::ui::ReadDevModeBlock(project->Content().m_hDevMode, kept));
    EXPECT_EQ(kept.copies, 1);

    // OK: the project takes the choice, its settings count as changed, and the choice stays
    // the application's printer.
    answer = IDOK;
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_PRINTER_SETUP, 0);
    PrinterSetup taken;
    ASSERT_TRUE(korvo::ui::ReadDevModeBlock(project->Content().m_hDevMode, taken));
    EXPECT_EQ(taken.copies, 3);
    EXPECT_EQ(taken.orientation, DMORIENT_LANDSCAPE);
    EXPECT_TRUE(project->m_settingsChanged);
    PrinterSetup application;
    ASSERT_TRUE(korvo::ui::ReadDevModeBlock(app->m_hDevMode, application));
    EXPECT_EQ(application.copies, 3);
    EXPECT_NE(app->m_hDevMode, project->Content().m_hDevMode);
    korvo::ui::SetPrintSetupDialogHook({});
    boxAnswer = IDNO;
}

// The printer chosen in Print Setup belongs to the project: File > Save stores it, and after
// the program starts again the dialog offers it for that project.
TEST_F(KorvolibAppTest, APrinterChosenInPrintSetupIsSavedWithTheProjectAndOfferedAfterReopening)
{
    const std::string plant = ProgramFolder() + "/Plant.KPR";
    WriteNewProject(plant);
    ASSERT_TRUE(Start({plant.c_str()}));
    // The commands below ask the rights of the level; the settings file is new.
    app->GetMainFrame()->m_accessLevel = 0;
    std::vector<short> offered;
    korvo::ui::SetPrintSetupDialogHook([&](korvo::ui::PrintSetupChoice& choice) {
        offered.push_back(choice.setup.orientation);
        choice.setup.orientation = DMORIENT_LANDSCAPE;
        return IDOK;
    });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_PRINTER_SETUP, 0);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], DMORIENT_PORTRAIT);
    EXPECT_TRUE(Project()->m_settingsChanged);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    EXPECT_FALSE(Project()->m_settingsChanged);
    Close();

    // A new start: the application's own printer is the default one again, the project's is
    // landscape.
    ASSERT_TRUE(Start({plant.c_str()}));
    EXPECT_EQ(Project()->GetPathName(), SystemPath(plant));
    // A start is at the start level: the level is logged in again.
    app->GetMainFrame()->m_accessLevel = 0;
    boxes.clear();
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_PRINTER_SETUP, 0);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], DMORIENT_LANDSCAPE);
    korvo::ui::SetPrintSetupDialogHook({});
    // The settings counted as changed: closing asks, and No keeps the file as it is.
    boxAnswer = IDNO;
    Close();
    EXPECT_EQ(boxes.size(), 1u);
}

// A data file that does not hold every value of the project's variables makes the opened
// project differ from its files: the next project command asks whether to save it.
TEST_F(KorvolibAppTest, TheSaveQuestionFollowsAnOpenThatChangedDataFileValues)
{
    const std::string folder = ProgramFolder();
    const std::string plant = folder + "/Plant.KPR";
    WriteProjectWithValues(plant, {{"SETPOINT", 250}, {"LIMIT", 7}});
    WriteProjectWithValues(folder + "/Other.KPR", {{"SETPOINT", 250}});
    ASSERT_TRUE(Start({plant.c_str()}));
    ASSERT_NE(Project()->FindPMakerByName("LIMIT"), nullptr);
    EXPECT_EQ(Project()->FindPMakerByName("LIMIT")->GetLong(), 7);
    // Every variable found its value: nothing to ask.
    EXPECT_FALSE(Project()->m_settingsChanged);
    boxes.clear();
    app->OnFileNew();
    EXPECT_TRUE(boxes.empty());

    // The data file now has no record of LIMIT, which reads 0 after the open.
    std::filesystem::copy_file(folder + "/Other.KDF", folder + "/Plant.KDF",
                               std::filesystem::copy_options::overwrite_existing);
    app->GetMainFrame()->m_accessLevel = 0;
    ASSERT_TRUE(app->HandleInstanceMessage(CString("open\t") + plant.c_str()));
    EXPECT_EQ(Project()->FindPMakerByName("LIMIT")->GetLong(), 0);
    EXPECT_TRUE(Project()->m_settingsChanged);
    EXPECT_FALSE(Project()->IsModified());
    boxAnswer = IDYES;
    app->OnFileNew();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Plant.KPR"), std::string::npos);

    // Saved: the data file holds every value again, and the next open asks nothing.
    boxes.clear();
    ASSERT_TRUE(app->HandleInstanceMessage(CString("open\t") + plant.c_str()));
    EXPECT_FALSE(Project()->m_settingsChanged);
    app->OnFileNew();
    EXPECT_TRUE(boxes.empty());
}

// Damaged companion files, a folder named like a project and a project file that does not
// open: the open tells the user, and the save that follows (File > Save, as Ctrl+S) writes over
// none of the files that could not be read, nor over the files that go with them; it names
// what it left alone. A failed open leaves the open project as it was.
TEST_F(KorvolibAppTest, ASaveNeverWritesOverWhatCouldNotBeRead)
{
    // The project file's scrambling seeds come from the tick count: a fixed clock makes a save
    // of an unchanged project write the same bytes again.
    ManualClock clock(1'700'000'000'000LL, 5000);
    SetClock(&clock);
    auto cut = [](const std::string& path) {
        std::vector<unsigned char> bytes = korvo::test::ReadBytes(path);
        bytes.resize(bytes.size() / 2);
        korvo::test::WriteBytes(path, bytes);
    };
    const struct
    {
        const char* name;
        std::function<std::string(const std::string& folder)> damage; // what to open afterwards
        const char* toldAtOpen;                                       // a file the open names
        std::vector<std::string> leftAlone;                           // files the save names
    } cases[] = {
        {"cut system description",
         [&](const std::string& folder) {
             cut(folder + "/Plant.KSF");
             return std::string();
         },
         "Plant.KSF",
         {"Plant.KSF", "Plant.KDF"}},
        {"cut data file",
         [&](const std::string& folder) {
             cut(folder + "/Plant.KDF");
             return std::string();
         },
         nullptr,
         {"Plant.KSF", "Plant.KDF"}},
        {"cut schedule file",
         [&](const std::string& folder) {
             cut(folder + "/Plant.KTD");
             return std::string();
         },
         nullptr,
         {"Plant.KTD"}},
        {"folder named like a project",
         [](const std::string& folder) {
             std::filesystem::create_directory(folder + "/Folder.KPR");
             return folder + "/Folder.KPR";
         },
         "Folder.KPR",
         {}},
        {"project file cut short",
         [&](const std::string& folder) {
             std::filesystem::copy_file(folder + "/Plant.KPR", folder + "/Broken.KPR");
             cut(folder + "/Broken.KPR");
             return folder + "/Broken.KPR";
         },
         "Broken.KPR",
         {}},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = ProgramFolder() + "/case" + std::to_string(++round);
        std::filesystem::create_directories(folder);
        const std::string plant = folder + "/Plant.KPR";
        WriteProjectWithValues(plant, {{"SETPOINT", 250}});
        const std::string other = c.damage(folder);
        const auto before = FolderBytes(folder);

        boxes.clear();
        ASSERT_TRUE(Start({plant.c_str()}));
        // The commands below ask the rights of the level; the settings file is new.
        app->GetMainFrame()->m_accessLevel = 0;
        if (!other.empty())
        {
            // Another start asks for the other file, or the user picks it in File > Open.
            if (std::filesystem::is_directory(other))
                EXPECT_FALSE(app->HandleInstanceMessage(CString("open\t") + other.c_str()));
            else
            {
                SetFileDialogHook([&](FileDialogRequest& request) {
                    request.chosen = {other};
                    return TRUE;
                });
                app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
                SetFileDialogHook({});
            }
            // The project that was open stays open.
            ASSERT_NE(Project(), nullptr);
            EXPECT_EQ(Project()->GetPathName(), SystemPath(plant));
            EXPECT_EQ(Project()->GetStationCount(), 1);
        }
        if (c.toldAtOpen)
        {
            ASSERT_FALSE(boxes.empty());
            EXPECT_NE(boxes.back().find(folder + "/" + c.toldAtOpen), std::string::npos) << boxes.back();
        }
        else
        {
            EXPECT_TRUE(boxes.empty());
        }

        boxes.clear();
        // The save command is offered only for a changed project.
        Project()->SetModifiedFlag(TRUE);
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
        if (c.leftAlone.empty())
        {
            EXPECT_TRUE(boxes.empty());
        }
        else
        {
            ASSERT_EQ(boxes.size(), 1u);
            for (const std::string& name : c.leftAlone)
                EXPECT_NE(boxes[0].find(folder + "/" + name), std::string::npos) << boxes[0];
        }
        const auto after = FolderBytes(folder);
        for (const auto& [name, bytes] : before)
        {
            SCOPED_TRACE(name);
            ASSERT_EQ(after.count(name), 1u);
            EXPECT_TRUE(after.at(name) == bytes);
        }
        Close();
    }
}

TEST_F(KorvolibAppTest, ReopenReadsTheProjectAgainWithoutTheSaveQuestion)
{
    const std::string plant = ProgramFolder() + "/Plant.KPR";
    WriteNewProject(plant);
    ASSERT_TRUE(Start());
    // An untitled project has nothing to read again.
    CDocument* untitled = app->GetProjectDocument();
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_REOPEN, 0);
    EXPECT_EQ(app->GetProjectDocument(), untitled);

    app->GetMainFrame()->m_accessLevel = 0;
    ASSERT_TRUE(app->HandleInstanceMessage(CString("open\t") + plant.c_str()));
    CDocument* before = app->GetProjectDocument();
    before->SetModifiedFlag(TRUE);
    Project()->m_settingsChanged = TRUE;
    boxes.clear();
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_REOPEN, 0);
    EXPECT_TRUE(boxes.empty());
    CDocument* after = app->GetProjectDocument();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetPathName(), SystemPath(plant));
    EXPECT_FALSE(after->IsModified());
    EXPECT_FALSE(after->m_bAutoDelete);
    EXPECT_FALSE(Project()->m_settingsChanged);
}

TEST_F(KorvolibAppTest, HelpCommandsSayThatThereIsNoHelpViewer)
{
    ASSERT_TRUE(Start());
    CString expected;
    expected.LoadString(IDP_NO_HELP_VIEWER);
    ASSERT_FALSE(expected.IsEmpty());
    for (UINT command : {static_cast<UINT>(ID_HELP_INDEX), static_cast<UINT>(ID_HELP_TUTORIAL),
                         static_cast<UINT>(ID_CONTEXT_HELP)})
    {
        SCOPED_TRACE(command);
        boxes.clear();
        app->GetMainFrame()->SendMessage(WM_COMMAND, command, 0);
        EXPECT_EQ(boxes, std::vector<std::string>{expected.GetString()});
    }
}

// Timer 1 on the process clock: its first tick 100 ms after the window, then every 15 seconds.
// The open project's workstation layout file is written at a tick at most every five minutes,
// and only when the layout changed; the program log at every 20th tick.
TEST_F(KorvolibAppTest, TimerOneWritesAChangedLayoutAtMostEveryFiveMinutesAndFlushesTheLogEveryTwentyTicks)
{
    ManualClock clock(1'700'000'000'000LL, 5000);
    SetClock(&clock);
    const std::string project = ProgramFolder() + "/Plant.KPR";
    const std::string layout = ProgramFolder() + "/Plant.KWL";
    WriteNewProject(project);
    ASSERT_TRUE(Start({project.c_str()}));
    AfxPumpWaitingMessages();
    ASSERT_FALSE(std::filesystem::exists(layout));
    CMainFrame* frame = app->GetMainFrame();
    // A page window opens: the layout changed.
    frame->m_accessLevel = 0;
    ASSERT_EQ(Project()->GetFirstViewPosition(), nullptr);
    frame->m_pageIndex = 0;
    frame->SendMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
    ASSERT_NE(Project()->GetFirstViewPosition(), nullptr);
    clock.Advance(299'000);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(std::filesystem::exists(layout));
    clock.Advance(16'000);
    AfxPumpWaitingMessages();
    ASSERT_TRUE(std::filesystem::exists(layout));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(korvo::test::ReadBytes(layout).data()), 6), "KWL317");
    // Nothing changed: not again five minutes later.
    std::filesystem::remove(layout);
    clock.Advance(315'000);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(std::filesystem::exists(layout));
    // The main window moves: written at the next check.
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->SetWindowPos(nullptr, 30, 20, 700, 500, SWP_NOZORDER);
    AfxPumpWaitingMessages();
    clock.Advance(315'000);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(std::filesystem::exists(layout));

    // Every 20th tick of 15 seconds flushes the program log.
    frame->m_programLog.m_logTimerTicks = 0;
    for (int tick = 1; tick < 20; ++tick)
    {
        clock.Advance(15'000);
        AfxPumpWaitingMessages();
    }
    EXPECT_EQ(frame->m_programLog.m_logTimerTicks, 19u);
    clock.Advance(15'000);
    AfxPumpWaitingMessages();
    EXPECT_EQ(frame->m_programLog.m_logTimerTicks, 0u);
}

TEST_F(KorvolibAppTest, TheSettingsFileIsWrittenOwnerOnlyWhenTheProgramCloses)
{
    ASSERT_TRUE(Start());
    const std::string cof = ProgramFolder() + "/korvo.cof";
    EXPECT_FALSE(std::filesystem::exists(cof));
    Close();
    ASSERT_TRUE(std::filesystem::exists(cof));
    EXPECT_EQ(std::filesystem::file_size(cof), 5161u);
    struct stat info
    {};
    ASSERT_EQ(::stat(cof.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The main frame and its state are gone with the window.
    EXPECT_EQ(GetMainFrame(), nullptr);
}

// A new installation's program folder is made by the program: it and what the program keeps
// in it (settings, log) are the user's own.
TEST_F(KorvolibAppTest, ANewProgramFolderAndItsFilesAreTheUsersOwn)
{
    std::filesystem::remove_all(ProgramFolder());
    ASSERT_TRUE(Start());
    // The log file is written with its first line.
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError("a line of the start");
    Close();
    const struct
    {
        std::string path;
        unsigned mode;
    } cases[] = {
        {ProgramFolder(), 0700},
        {ProgramFolder() + "/korvo.cof", 0600},
        {ProgramFolder() + "/korvo.log", 0600},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        struct stat info
        {};
        ASSERT_EQ(::stat(c.path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode);
    }
}

// The settings file keeps the level of the session that wrote it; the next start runs at the
// start level until someone logs in.
TEST_F(KorvolibAppTest, AStartTakesTheStartLevelNotTheOneTheSettingsFileKept)
{
    ASSERT_TRUE(Start());
    app->GetMainFrame()->m_accessLevel = 0;
    Close();
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->GetMainFrame()->m_accessLevel, CMainFrameState::kLevelAfterStart);
}

TEST_F(KorvolibAppTest, AProgramClosedInRunModeReopensItsProjectAndStartsRunModeAgain)
{
    const std::string project = ProgramFolder() + "/Plant.KPR";
    WriteNewProject(project);
    ASSERT_TRUE(Start());
    app->GetMainFrame()->m_accessLevel = 0;
    ASSERT_TRUE(app->HandleInstanceMessage(CString("open\t") + project.c_str()));
    app->GetMainFrame()->m_runFlag = 1;
    boxAnswer = IDYES; // closing in run mode asks first
    Close();

    services.calls.clear();
    ASSERT_TRUE(Start());
    AfxPumpWaitingMessages();
    ASSERT_NE(app->GetProjectDocument(), nullptr);
    EXPECT_EQ(app->GetProjectDocument()->GetPathName(), SystemPath(project));
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "run start"), 1);
    app->GetMainFrame()->m_runFlag = 1;
    boxAnswer = IDYES; // closing in run mode asks first
    Close();

    // Without the project no run start is posted, and a new project is shown.
    std::filesystem::remove(project);
    services.calls.clear();
    ASSERT_TRUE(Start());
    AfxPumpWaitingMessages();
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "run start"), 0);
    ASSERT_NE(app->GetProjectDocument(), nullptr);
    EXPECT_TRUE(app->GetProjectDocument()->GetPathName().IsEmpty());
}

TEST_F(KorvolibAppTest, TheRunSwitchStartsRunModeWithTheProjectOfTheCommandLine)
{
    const std::string project = ProgramFolder() + "/Plant.KPR";
    WriteNewProject(project);
    // No settings file yet: the switch alone starts run mode, wherever it stands.
    for (const std::vector<CString>& arguments :
         {std::vector<CString>{"-run", project.c_str()}, std::vector<CString>{project.c_str(), "/RUN"}})
    {
        std::filesystem::remove(ProgramFolder() + "/korvo.cof");
        services.calls.clear();
        ASSERT_TRUE(Start(arguments));
        AfxPumpWaitingMessages();
        ASSERT_NE(app->GetProjectDocument(), nullptr);
        EXPECT_EQ(app->GetProjectDocument()->GetPathName(), SystemPath(project));
        EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "run start"), 1);
        EXPECT_TRUE(app->m_arguments.size() == 1 && app->m_arguments[0] == project.c_str());
        app->GetMainFrame()->m_runFlag = 0;
        Close();
    }
    // A project that does not open starts nothing.
    services.calls.clear();
    ASSERT_TRUE(Start({"-run", (ProgramFolder() + "/Missing.KPR").c_str()}));
    AfxPumpWaitingMessages();
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "run start"), 0);
}

TEST_F(KorvolibAppTest, TheEndOfTheSessionEndsRunModeAndTheProgramWithoutAQuestion)
{
    const std::string project = ProgramFolder() + "/Plant.KPR";
    WriteNewProject(project);
    ASSERT_TRUE(Start({"-run", project.c_str()}));
    AfxPumpWaitingMessages();
    CMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "run start"), 1);
    frame->m_runFlag = 1;
    // A changed project is not saved, and nothing is asked.
    app->GetProjectDocument()->SetModifiedFlag(TRUE);
    const auto projectBytes = korvo::test::ReadBytes(project);
    boxes.clear();
    // The process is told to end as a service manager tells it.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    for (int i = 0; i < 200 && GetMainFrame(); ++i)
    {
        AfxPumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    MSG msg;
    EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(korvo::test::ReadBytes(project), projectBytes);
    // The program's loop ends here; without a main window there is nothing to deliver to.
    EXPECT_FALSE(korvo::ui::DeliverSessionEnd());
    DrainQuit();
    app->ExitInstance();
    app.reset();

    // The settings file says that the program ended in run mode with its project: the next
    // start, without the switch, starts run mode again.
    services.calls.clear();
    ASSERT_TRUE(Start());
    AfxPumpWaitingMessages();
    ASSERT_NE(app->GetProjectDocument(), nullptr);
    EXPECT_EQ(app->GetProjectDocument()->GetPathName(), SystemPath(project));
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "run start"), 1);
    app->GetMainFrame()->m_runFlag = 0;
}

// The end of the session while a message box waits (a damaged project, a data file that could
// not be loaded): the box ends first and the main window goes only after the code under it has
// returned; the program then ends as without the box.
TEST_F(KorvolibAppTest, TheEndOfTheSessionWhileAMessageBoxWaitsEndsTheBoxFirst)
{
    const std::string project = ProgramFolder() + "/Plant.KPR";
    WriteNewProject(project);
    ASSERT_TRUE(Start({"-run", project.c_str()}));
    AfxPumpWaitingMessages();
    CMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->m_runFlag = 1;
    // A box that waits for its answer in a modal loop of its own, as a real one does.
    boxes.clear();
    bool frameAliveAfterBox = false;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text.GetString());
        EXPECT_EQ(std::raise(SIGTERM), 0);
        int passes = 0;
        RunModalMessageLoop(nullptr, request.owner, MSGF_MESSAGEBOX, 0,
                            [&] { return ++passes < 1000 && GetMainFrame() ? TRUE : FALSE; });
        frameAliveAfterBox = GetMainFrame() == frame && ::IsWindow(frame->m_hWnd);
        return IDOK;
    });
    EXPECT_EQ(AfxMessageBox("The data file could not be loaded.", MB_OK | MB_ICONSTOP), IDOK);
    EXPECT_TRUE(frameAliveAfterBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
    // Another box now does not wait; the end comes through the program's own loop.
    for (int i = 0; i < 200 && GetMainFrame(); ++i)
        AfxPumpWaitingMessages();
    EXPECT_EQ(GetMainFrame(), nullptr);
    MSG msg;
    EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    DrainQuit();
    app->ExitInstance();
    app.reset();
    korvo::ui::ForgetSessionEnd();
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        boxes.push_back(request.text.GetString());
        return boxAnswer;
    });

    // Run mode was stopped and recorded: the next start starts it again.
    services.calls.clear();
    ASSERT_TRUE(Start());
    AfxPumpWaitingMessages();
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "run start"), 1);
    app->GetMainFrame()->m_runFlag = 0;
}

TEST_F(KorvolibAppTest, TheDdeServerFindsTheOpenProjectsVariablesWhileTheMainWindowLives)
{
    ASSERT_TRUE(Start());
    app->OnFileNew();
    AddStationWithValues(*Project(), {{"LEVEL", 7}, {"FLOW", 3}});
    // The name index as run start brings it up to date.
    Project()->UpdatePMakerIndexes();
    ASSERT_NE(CSeam<DdeEnvironment>::Installed(), nullptr);
    CPMaker* level = CSeam<DdeEnvironment>::Get()->FindVariable("LEVEL");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level, Project()->FindPMakerByName("LEVEL"));
    EXPECT_EQ(CSeam<DdeEnvironment>::Get()->FindVariable("VOLUME"), nullptr);
    Close();
    // Without the main window the conversations know no project again.
    EXPECT_EQ(CSeam<DdeEnvironment>::Installed(), nullptr);
}

TEST_F(KorvolibAppTest, ANewInstallationsProgramFolderIsMadeSoItsSettingsCanBeKept)
{
    std::filesystem::remove_all(std::filesystem::path(ProgramFolder()).parent_path());
    ASSERT_TRUE(Start());
    EXPECT_TRUE(std::filesystem::is_directory(ProgramFolder()));
    Close();
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() + "/korvo.cof"));
}

TEST_F(KorvolibAppTest, TheMenuFrameShowsAtTheTopEdgeInFullScreenRunMode)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    CMenuFrameWnd* menu = frame->m_pMenuFrame;
    ASSERT_NE(menu, nullptr);
    // Out of full-screen mode nothing happens.
    menu->TrackCursor({5, 0});
    EXPECT_FALSE(menu->m_shown);
    frame->m_fullScreen = 1;
    menu->TrackCursor({5, 40});
    EXPECT_FALSE(menu->m_shown);
    menu->TrackCursor({5, 0});
    EXPECT_TRUE(menu->m_shown);
    EXPECT_EQ(::GetMenu(menu->m_hWnd), ::GetMenu(frame->m_hWnd));
    menu->TrackCursor({300, 500});
    EXPECT_FALSE(menu->m_shown);
    frame->m_fullScreen = 0;
}

TEST_F(KorvolibAppTest, ClosingAndArrangingFollowTheCurrentLevelsRights)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    AccessLevelRecord* record = frame->GetLevelRecord(5);
    ASSERT_NE(record, nullptr);
    std::fill(std::begin(record->rights), std::end(record->rights), 0);
    record->rights[11] = 1;
    const struct
    {
        WORD level;
        BOOL close;
        BOOL arrange;
    } cases[] = {{0, TRUE, TRUE}, {1, TRUE, TRUE}, {5, TRUE, FALSE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        frame->m_accessLevel = c.level;
        EXPECT_EQ(frame->CanCloseProgram(), c.close);
        EXPECT_EQ(frame->CanArrangeMainWindow(), c.arrange);
    }
    record->rights[11] = 0;
    record->rights[25] = 1;
    EXPECT_FALSE(frame->CanCloseProgram());
    EXPECT_TRUE(frame->CanArrangeMainWindow());
}
} // namespace

// The main window's event output: published while it lives, printing on the printer of the
// project's printer settings, and writing what waits in its file buffer when it closes.
TEST_F(KorvolibAppTest, TheMainWindowsEventOutputPrintsOnTheProjectsPrinterAndFlushesAtClose)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = app->GetMainFrame();
    EXPECT_EQ(CSeam<CEventOutput>::Get(), static_cast<CEventOutput*>(frame));
    auto* project = dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(frame->m_printerQueue(), "");
    PrinterSetup setup;
    setup.printer = "Office";
    const HGLOBAL names = korvo::ui::CreateDevNamesBlock(setup);
    ASSERT_NE(names, nullptr);
    project->SetDevNames(::GlobalLock(names), ::GlobalSize(names));
    ::GlobalUnlock(names);
    ::GlobalFree(names);
    EXPECT_EQ(frame->m_printerQueue(), "Office");

    const std::string archive = HostOf(frame->m_archiveFile);
    std::filesystem::create_directories(archive);
    frame->SetEventFileSwitch(TRUE);
    frame->AddEventLine("written while run mode is off\n");
    EXPECT_FALSE(std::filesystem::exists(archive + "/events.log"));
    Close();
    EXPECT_EQ(korvo::test::ReadText(archive + "/events.log"), "written while run mode is off\r\n");
    EXPECT_EQ(CSeam<CEventOutput>::Get(), nullptr);
}
