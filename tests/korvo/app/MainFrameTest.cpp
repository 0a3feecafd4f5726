// The main window's own rules: as other windows see them, its system commands by the current
// level's rights, its form without the right to arrange it, and the alarm window it makes.
#include "korvo/app/MainFrame.h"

#include "korvo/app/RunServices.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/events/ErrorMessWnd.h"
#include "korvo/model/EventWindowLink.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/Yield.h"
#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/com/Activation.h"
#include "platform/com/ClassFactory.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/FreshInstallation.h"

#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace
{
// The cancel dialog of long operations asks the main window before it carries out a system
// command: closing needs the right to close and no run start in progress, the rest the right
// to arrange the main window.
TEST(MainFrameTest, TheCancelDialogsSystemCommandsFollowTheRightsToCloseAndArrange)
{
    korvo::test::StartFromFreshInstallation();
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    korvo::test::LoadEnglishLanguageLibrary();
    CWinApp app("YieldTest");
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProc;
    windowClass.lpszClassName = CMainFrame::kWindowClass;
    ASSERT_NE(::RegisterClass(&windowClass), 0);
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Korvo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    AccessLevelRecord* record = frame->GetLevelRecord(7);
    ASSERT_NE(record, nullptr);
    std::fill(std::begin(record->rights), std::end(record->rights), 0);
    frame->m_accessLevel = 7;

    const struct
    {
        BOOL mayClose;
        BOOL mayArrange;
        LONG runStarting;
        UINT command;
        bool carriedOut;
    } cases[] = {
        {FALSE, FALSE, 0, SC_CLOSE, false}, {TRUE, FALSE, 0, SC_CLOSE, true},
        {TRUE, TRUE, 1, SC_CLOSE, false},   {TRUE, FALSE, 0, SC_MINIMIZE, false},
        {TRUE, TRUE, 0, SC_MINIMIZE, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.command << " close " << c.mayClose << " arrange " << c.mayArrange
                                        << " starting " << c.runStarting);
        record->rights[CMainFrame::kRightCloseProgram] = c.mayClose;
        record->rights[CMainFrame::kRightArrangeMainWindow] = c.mayArrange;
        frame->m_runStarting = c.runStarting;
        CYield yield(frame, TRUE, TRUE);
        yield.m_pDialog->SendMessage(WM_SYSCOMMAND, c.command, 0);
        AfxPumpWaitingMessages();
        const bool closed = !::IsWindow(yield.m_pDialog->m_hWnd) || !yield.m_open;
        const bool minimised = ::IsWindow(yield.m_pDialog->m_hWnd) && yield.m_pDialog->IsIconic();
        EXPECT_EQ(c.command == SC_CLOSE ? closed : minimised, c.carriedOut);
    }
    frame->m_runStarting = 0;
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
    ::UnregisterClass(CMainFrame::kWindowClass, nullptr);
    SetMessageBoxHook({});
}
} // namespace

namespace
{
class ScheduleTestServices : public RunServices
{
public:
    BOOL IsPMCalendarTestClosed() override { return testClosed; }
    BOOL testClosed = TRUE;
};

class MainFrameWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::StartFromFreshInstallation();
        std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
        korvo::test::LoadEnglishLanguageLibrary();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProc;
        windowClass.lpszClassName = CMainFrame::kWindowClass;
        ASSERT_NE(::RegisterClass(&windowClass), 0);
        installedServices.emplace(&services);
        frame = new CMainFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Korvo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
        window = frame->m_hWnd;
        record = frame->GetLevelRecord(19);
        std::fill(std::begin(record->rights), std::end(record->rights), 0);
        frame->m_accessLevel = 19;
    }
    void TearDown() override
    {
        if (::IsWindow(window))
            frame->DestroyWindow();
        AfxPumpWaitingMessages();
        ::UnregisterClass(CMainFrame::kWindowClass, nullptr);
        installedServices.reset();
        SetMessageBoxHook({});
    }

    CWinApp app{"MainFrameTest"};
    ScheduleTestServices services;
    std::optional<CSeam<RunServices>::CScoped> installedServices;
    CMainFrame* frame = nullptr;
    HWND window = nullptr;
    AccessLevelRecord* record = nullptr;
};

// At level 19 without the right to arrange the main window only closing (under its rule),
// scrolling, the menu keys and the monitor's power command are carried out; with the right the
// rest is too. Closing needs the right to close, no run start and no open schedule test.
TEST_F(MainFrameWindowTest, SystemCommandsAtLevel19FollowItsRights)
{
    const struct
    {
        const char* name;
        UINT command;
        bool arrange;
        bool carriedOut;
    } commands[] = {
        {"minimise", SC_MINIMIZE, false, false}, {"maximise", SC_MAXIMIZE, false, false},
        {"minimise", SC_MINIMIZE, true, true},   {"restore", SC_RESTORE, true, true},
        {"maximise", SC_MAXIMIZE, true, true},
    };
    for (const auto& c : commands)
    {
        SCOPED_TRACE(testing::Message() << c.name << " arrange " << c.arrange);
        record->rights[CMainFrame::kRightArrangeMainWindow] = c.arrange;
        const BOOL iconic = frame->IsIconic();
        const BOOL zoomed = frame->IsZoomed();
        frame->SendMessage(WM_SYSCOMMAND, c.command, 0);
        AfxPumpWaitingMessages();
        const bool changed = c.command == SC_MINIMIZE   ? frame->IsIconic() && !iconic
                             : c.command == SC_MAXIMIZE ? frame->IsZoomed() && !zoomed
                                                        : !frame->IsIconic() && iconic;
        EXPECT_EQ(changed, c.carriedOut);
    }

    const struct
    {
        LONG mayClose;
        LONG starting;
        BOOL testClosed;
        bool closes;
    } closes[] = {
        {0, 0, TRUE, false},
        {1, 1, TRUE, false},
        {1, 0, FALSE, false},
        {1, 0, TRUE, true},
    };
    record->rights[CMainFrame::kRightArrangeMainWindow] = 0;
    for (const auto& c : closes)
    {
        SCOPED_TRACE(testing::Message() << "close " << c.mayClose << " starting " << c.starting
                                        << " test closed " << c.testClosed);
        record->rights[CMainFrame::kRightCloseProgram] = c.mayClose;
        frame->m_runStarting = c.starting;
        services.testClosed = c.testClosed;
        EXPECT_EQ(frame->MayCloseProgram() != 0, c.closes);
        ::SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        AfxPumpWaitingMessages();
        EXPECT_EQ(::IsWindow(window) == FALSE, c.closes);
    }
}

// Without the right to arrange it the main window is kept maximised without minimise and
// maximise buttons, whatever else unmaximises it; with the right the buttons come back.
TEST_F(MainFrameWindowTest, WithoutTheRightToArrangeTheWindowStaysMaximised)
{
    const DWORD boxes = WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    ASSERT_FALSE(frame->IsZoomed());
    frame->ApplyMainWindowRights();
    AfxPumpWaitingMessages();
    EXPECT_TRUE(frame->IsZoomed());
    EXPECT_EQ(frame->GetStyle() & boxes, 0u);
    // A window manager restores or minimises it: it comes back maximised.
    for (int show : {SW_RESTORE, SW_MINIMIZE})
    {
        frame->ShowWindow(show);
        AfxPumpWaitingMessages();
        EXPECT_TRUE(frame->IsZoomed()) << show;
    }
    frame->m_accessLevel = 1;
    frame->ApplyMainWindowRights();
    EXPECT_EQ(frame->GetStyle() & boxes, boxes);
    frame->ShowWindow(SW_RESTORE);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(frame->IsZoomed());
}
} // namespace

namespace
{
class EnableProbe : public CCmdUI
{
public:
    void Enable(BOOL on) override
    {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    BOOL enabled = -1;
};

// The alarm window is made hidden with the main window as the program's event window, and goes
// with it; the command that shows it again needs a project with event definitions.
TEST_F(MainFrameWindowTest, TheAlarmWindowWaitsHiddenAndGoesWithTheMainWindow)
{
    ASSERT_NE(frame->m_pAlarmWindow, nullptr);
    EXPECT_TRUE(::IsWindow(frame->m_pAlarmWindow->m_hWnd));
    EXPECT_FALSE(frame->m_pAlarmWindow->IsWindowVisible());
    EXPECT_EQ(CSeam<EventWindowLink>::Get(), &frame->m_pAlarmWindow->GetModel());
    frame->m_runFlag = 1;
    record->rights[CMainFrame::kRightWorkWithAlarms] = 1;
    EnableProbe probe;
    probe.m_nID = ID_ALARM_WINDOW;
    probe.DoUpdate(frame, FALSE);
    EXPECT_FALSE(probe.enabled); // no project, no event definitions
    frame->m_runFlag = 0;
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
    EXPECT_EQ(CSeam<EventWindowLink>::Get(), nullptr);
}

// A server description the registry refuses (a name with a backslash is no key name) is shown
// in a message box while the main window lives, once for the list being saved.
TEST_F(MainFrameWindowTest, ARefusedServerDescriptionIsShownInAMessageBox)
{
    std::vector<CString> shown;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown.push_back(request.text);
        return IDOK;
    });
    SysDescription refused;
    refused.SetName("A\\B");
    BOOL show = TRUE;
    EXPECT_FALSE(refused.SaveToRegistry(&show));
    EXPECT_FALSE(refused.SaveToRegistry(&show));
    ASSERT_EQ(shown.size(), 1u);
    CString message;
    message.LoadString(IDP_SERVER_NOT_STORED);
    ASSERT_FALSE(message.IsEmpty());
    EXPECT_EQ(shown[0].Left(message.GetLength()), message);
    EXPECT_GT(shown[0].GetLength(), message.GetLength()) << "the system's reason follows";
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
    EXPECT_EQ(CSeam<ServerSaveErrorLink>::Get(), nullptr);
}

// The main window serves the OPC server from its creation to its destruction: a client in
// another apartment reaches it by its class; the handler reads the trace settings of the frame.
TEST_F(MainFrameWindowTest, TheMainWindowServesTheOpcServerWhileItLives)
{
    ASSERT_NE(frame->m_pOpcServer, nullptr);
    EXPECT_TRUE(frame->m_pOpcServer->IsStarted());
    IClassFactory* factory = nullptr;
    EXPECT_EQ(CoGetClassObject(COpcSHandler::kClassId, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    if (factory)
        factory->Release();
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
    factory = nullptr;
    EXPECT_NE(CoGetClassObject(COpcSHandler::kClassId, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
}

// The command-line registration enters this program by its absolute path, whatever name the
// command line gives, and unregistration takes the entries away again.
TEST(MainFrameTest, TheRegistrationWordsEnterTheProgramByItsAbsolutePath)
{
    korvo::test::LoadEnglishLanguageLibrary();
    ShellServices services;
    ASSERT_EQ(services.RegisterOpcServer("Korvo.Exe"), S_OK);
    char value[512] = {};
    LONG size = sizeof value;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "CLSID\\{7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}\\LocalServer32",
                            value, &size),
              ERROR_SUCCESS);
    EXPECT_TRUE(value[0] == '\\' || value[0] == '/') << value;
    EXPECT_NE(std::string(value).find("test_korvo_app"), std::string::npos) << value;
    ASSERT_EQ(services.UnregisterOpcServer(), S_OK);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "HALM.OPC_Korvo.1", &key), ERROR_FILE_NOT_FOUND);
}
} // namespace
