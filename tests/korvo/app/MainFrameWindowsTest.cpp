// The main window's links to other windows through the real frame offscreen: the report
// generator's window in a second process (command 1184), the trend graph windows and their
// settings sheet (command 1144), and the page navigation the system variables use.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/ReportWindowLink.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/InstanceChannel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/FreshInstallation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
class QuietServices : public ShellServices
{
public:
    HRESULT RegisterOpcServer(const char*) override { return S_OK; }
    HRESULT UnregisterOpcServer() override { return S_OK; }
    void StartOpcServer(CMainFrame&) override {}
    void StopOpcServer(CMainFrame&) override {}
    void InitializeCom() override {}
    void UninitializeCom() override {}
    void StartScriptEngine() override {}
    void StopScriptEngine() override {}
    void LoadGraphicLibrary(CMainFrame&, BOOL) override {}
};

class RecordingCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on) override
    {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int value) override { check = value; }
    BOOL enabled = -1;
    int check = -1;
};

class MainFrameWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::StartFromFreshInstallation();
        SetClock(&clock);
        std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
        SetShellServices(&services);
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.GetString());
            return IDNO;
        });
        app = std::make_unique<CKorvolibApp>();
        ASSERT_TRUE(app->InitInstance());
        frame = app->GetMainFrame();
        frame->SetWindowPos(nullptr, 0, 0, 1100, 760, SWP_NOZORDER);
        AfxPumpWaitingMessages();
        project = dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument());
        ASSERT_NE(project, nullptr);
        frame->m_accessLevel = 0;
        boxes.clear();
    }

    void TearDown() override
    {
        if (app)
        {
            if (frame && ::IsWindow(frame->m_hWnd))
            {
                project->SetModifiedFlag(FALSE);
                project->m_settingsChanged = FALSE;
                frame->m_runFlag = 0;
                frame->SendMessage(WM_CLOSE, 0, 0);
            }
            AfxPumpWaitingMessages();
            MSG msg;
            while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            {}
            app->ExitInstance();
            app.reset();
        }
        SetShellServices(nullptr);
        SetMessageBoxHook({});
    }

    RecordingCmdUI Update(UINT id)
    {
        RecordingCmdUI item;
        item.m_nID = id;
        item.DoUpdate(frame, TRUE);
        return item;
    }

    // A level of the access records with exactly the given rights.
    void UseLevel(int level, std::initializer_list<int> rights)
    {
        AccessLevelRecord& record = frame->m_levelRecords[level - 2];
        for (int flag = 0; flag < AccessLevelRecord::kRightCount; ++flag)
            record.rights[flag] = 0;
        for (int flag : rights)
            record.rights[flag] = 1;
        frame->m_accessLevel = static_cast<WORD>(level);
    }

    void AddPages(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto* page = new COnePage;
            page->m_strName.Format("Page %d", i);
            page->m_rcPage = RECT{0, 0, 2400, 1600};
            page->m_crBack = RGB(255, 255, 255);
            project->Content().m_pages.Add(page);
        }
    }

    CKorvolibView* OpenPage(int index)
    {
        frame->m_pageRequest = index;
        frame->SendMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
        AfxPumpWaitingMessages();
        return ViewOf(index);
    }

    CKorvolibView* ViewOf(int index) const
    {
        POSITION position = project->GetFirstViewPosition();
        while (position)
            if (auto* view = dynamic_cast<CKorvolibView*>(project->GetNextView(position));
                view && view->m_nPage == index)
                return view;
        return nullptr;
    }

    ManualClock clock{0, 100000};
    QuietServices services;
    std::unique_ptr<CKorvolibApp> app;
    CMainFrame* frame = nullptr;
    CKorvolibDoc* project = nullptr;
    std::vector<std::string> boxes;
};
} // namespace

TEST_F(MainFrameWindowsTest, TheReportGeneratorsWindowInASecondProcessIsOfferedWhileItRunsAndComesToTheFront)
{
    // Nothing listens: the command is off, and a second look within the second asks nobody.
    EXPECT_FALSE(Update(CMainFrame::kCmdReportWindow).enabled);
    EXPECT_TRUE(frame->m_reportWindow.GetFound().IsEmpty());

    // The report generator of this installation, started interactively, reads the main
    // program's settings file for the user's rights.
    ASSERT_TRUE(frame->SaveCofFile(FALSE));
    korvo::test::ChildProcess reportGenerator("korvorep", {});
    ASSERT_TRUE(reportGenerator.Started());
    BOOL found = FALSE;
    for (int attempt = 0; attempt < 300 && !found; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        clock.Advance(CReportWindowLink::kAskInterval);
        found = Update(CMainFrame::kCmdReportWindow).enabled;
    }
    ASSERT_TRUE(found) << "the report generator's window was never found";
    EXPECT_EQ(frame->m_reportWindow.GetFound(), CReportWindowLink::ChannelName());

    // Brought to the front: the request reaches the report generator, which stays up.
    const int logLines = frame->m_programLog.m_logError.GetSize();
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdReportWindow, 0);
    EXPECT_EQ(frame->m_programLog.m_logError.GetSize(), logLines) << "the request was handed over";
    EXPECT_FALSE(reportGenerator.Ended(300));

    // Without right 30 the window is not offered, and the command sent anyway does nothing.
    UseLevel(5, {10});
    EXPECT_FALSE(Update(CMainFrame::kCmdReportWindow).enabled);
    UseLevel(5, {30});
    EXPECT_TRUE(Update(CMainFrame::kCmdReportWindow).enabled);

    // Once it has ended the command goes off, at the next look a second later.
    reportGenerator.Kill();
    ASSERT_TRUE(reportGenerator.Ended(10000));
    EXPECT_TRUE(Update(CMainFrame::kCmdReportWindow).enabled) << "asked again within the second";
    clock.Advance(CReportWindowLink::kAskInterval);
    EXPECT_FALSE(Update(CMainFrame::kCmdReportWindow).enabled);
    EXPECT_TRUE(frame->m_reportWindow.GetFound().IsEmpty());
}
