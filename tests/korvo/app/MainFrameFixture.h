// The real main window offscreen with a fresh project at level 0, as the tests of the main
// window's commands take it: update states through the class library's command routing, page
// windows opened by command 282, an injectable clock, and message boxes answered No.
#pragma once

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/app/detail/TrendGraphList.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/QuietServices.h"
#include "tests/support/FreshInstallation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvo::test
{
// Runs the application with its real main frame for one test and takes it down again. SetUp puts
// the clock, the quiet services and the message box hook in place before the application starts;
// TearDown lets go of the services and the hook only after it is gone. Tests work through frame
// and project, then look at the views, the document or the texts gathered in boxes.
class RecordingCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on) override
    {
        enabled = on;
        // DoUpdate looks at this flag after the handler ran. Unset, it would call Enable again for
        // a handler merely being present and overwrite the state the handler chose.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int value) override { check = value; }
    BOOL enabled = -1;
    int check = -1;
};

class MainFrameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::StartFromFreshInstallation();
        if (UsesManualClock())
            SetClock(&clock);
        std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
        installedShellServices.emplace(&shellServices);
        installedServices.emplace(&services);
        // Set before the application starts, so that a box raised during InitInstance is answered
        // too and cannot block the test.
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
                // Run mode makes the frame ask before it closes, and the hook's No would keep the
                // window; the flag is cleared along with the marks of unsaved changes.
                project->SetModifiedFlag(FALSE);
                project->m_settingsChanged = FALSE;
                frame->m_runFlag = 0;
                frame->SendMessage(WM_CLOSE, 0, 0);
            }
            AfxPumpWaitingMessages();
            MSG msg;
            // A WM_QUIT left in the thread's queue would end the message loop of a later test.
            while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            {}
            app->ExitInstance();
            app.reset();
        }
        installedServices.reset();
        installedShellServices.reset();
        SetMessageBoxHook({});
    }

    // Tests that measure the real tick count between calls keep the system's clock.
    virtual bool UsesManualClock() const { return true; }

    RecordingCmdUI Update(UINT id)
    {
        RecordingCmdUI item;
        item.m_nID = id;
        // TRUE disables an item that no handler takes, so enabled becomes FALSE there instead of
        // staying at -1.
        item.DoUpdate(frame, TRUE);
        return item;
    }

    // A level of the access records with exactly the given rights.
    void UseLevel(int level, std::initializer_list<int> rights)
    {
        // The records begin with level 2, so level 3 uses m_levelRecords[1]; a lower level has
        // none.
        AccessLevelRecord& record = frame->m_levelRecords[level - 2];
        for (int flag = 0; flag < AccessLevelRecord::kRightCount; ++flag)
            record.rights[flag] = 0;
        for (int flag : rights)
            record.rights[flag] = 1;
        frame->m_accessLevel = static_cast<WORD>(level);
    }

    // The names count from 0 on each call, whatever the project already holds, and the pages pass
    // to the project's array.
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

    // The command takes the page from m_pageIndex, so that is set first. Null means that no window
    // shows the page.
    CKorvolibView* OpenPage(int index)
    {
        frame->m_pageIndex = index;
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
    // What the fake trend graph windows saw; outlives the frame that deletes them.
    std::vector<std::string> events;
    QuietShellServices shellServices;
    std::optional<CSeam<ShellServices>::CScoped> installedShellServices;
    QuietRunServices services;
    std::optional<CSeam<RunServices>::CScoped> installedServices;
    std::unique_ptr<CKorvolibApp> app;
    // Not owned here: the frame goes with its window, so a test that closes it sets this to null
    // before TearDown looks at it.
    CMainFrame* frame = nullptr;
    CKorvolibDoc* project = nullptr;
    std::vector<std::string> boxes;
};
} // namespace korvo::test
