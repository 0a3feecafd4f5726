// The demo project opened in the whole program, as the tests of the demo plant take it: a fresh
// installation holding a copy of the demo folder, the program started with only the two script
// packages of the program folder (which also holds other programs' libraries in the test build)
// and no component library, the project opened through the instance channel as a second start
// would, level 0, and every message box answered OK and recorded.
#pragma once

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "engine/evalcore/MathDLLs.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/WholeRunCycle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvo::test
{
class ScriptPackagesOnly : public ShellServices
{
public:
    void InitializeCom() override {}
    void UninitializeCom() override {}
    void StartScriptEngine() override
    {
        for (const char* name : {"/libnumset.so", "/libtransp.so"})
            CKorvolibApp::GetMathDLLs().ReadMathDLL(SystemPath(std::string(KORVO_BIN_DIR) + name));
    }
    void StopScriptEngine() override { CKorvolibApp::GetMathDLLs().ExitMathInstance(); }
};

class DemoProjectTest : public testing::Test
{
protected:
    // Opens a project as a file handed over by another start, by a user with the right to open
    // projects (the request is asked File > Open's rule); the access level is put back after.
    BOOL OpenAsAnotherStart(const std::string& path)
    {
        CMainFrame* frame = m_app->GetMainFrame();
        const int level = frame ? frame->m_accessLevel : 0;
        if (frame)
            frame->m_accessLevel = 0;
        const BOOL opened = m_app->HandleInstanceMessage(CString("open\t") + path.c_str());
        if (CMainFrame* after = m_app->GetMainFrame())
            after->m_accessLevel = level;
        return opened;
    }

    // Opens the demo; a width of 0 keeps the size the program gives its main window. Run mode's
    // services are the program's own unless `run` is given.
    void OpenDemo(int width, int height, RunServices* run = nullptr)
    {
        StartFromFreshInstallation();
        m_folder = HostPath(GetDefaultProgramFolder().GetString());
        std::filesystem::create_directories(m_folder + "/demo");
        for (const auto& entry : std::filesystem::directory_iterator(KORVO_DEMO_DIR))
        {
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(),
                                           m_folder + "/demo/" + entry.path().filename().string());
        }
        m_installedShell.emplace(&m_shell);
        if (run)
            m_installedRun.emplace(run);
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request.text.GetString());
            return IDOK;
        });
        m_app = std::make_unique<CKorvolibApp>();
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(OpenAsAnotherStart(m_folder + "/demo/Demo.KPR"));
        AfxPumpWaitingMessages();
        m_frame = m_app->GetMainFrame();
        ASSERT_NE(m_frame, nullptr);
        if (width > 0)
            m_frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER);
        // The start and stop command asks the level's right; the settings file is new.
        m_frame->m_accessLevel = 0;
        m_document = dynamic_cast<CKorvolibDoc*>(m_app->GetProjectDocument());
        ASSERT_NE(m_document, nullptr);
    }
    void TearDown() override
    {
        if (m_app)
        {
            if (m_frame && ::IsWindow(m_frame->m_hWnd))
            {
                if (m_stopRunBeforeClose && m_frame->m_runFlag)
                    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
                m_frame->SendMessage(WM_CLOSE, 0, 0);
            }
            AfxPumpWaitingMessages();
            MSG msg;
            while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            {}
            m_app->ExitInstance();
            m_app.reset();
        }
        m_installedShell.reset();
        m_installedRun.reset();
        SetMessageBoxHook({});
    }

    // What a refused start said: the message boxes, the listed errors, the script's error, the log.
    std::string Why() const
    {
        std::string text;
        for (const std::string& box : m_boxes)
            text += "box: " + box + "\n";
        for (int i = 0; i < m_frame->m_checkErrors.GetSize(); ++i)
            text += std::string("error: ") + m_frame->m_checkErrors.m_texts.GetAt(i).GetString() + "\n";
        text += std::string("script: ") + m_frame->m_scriptErrorText.GetString() + "\n";
        for (int i = 0; i < m_frame->m_programLog.m_logError.GetSize(); ++i)
            text += std::string("log: ") + m_frame->m_programLog.m_logError.GetAt(i).GetString() + "\n";
        return text;
    }
    void Cycle() { RunWholeCycle(*m_frame); }

    COnePage* Page(int index) { return static_cast<COnePage*>(m_document->Content().m_pages.GetAt(index)); }
    // A page window of page `index` in the page editor, maximised and active, as the page list
    // opens it.
    CKorvolibView* OpenPage(int index)
    {
        m_document->m_nPageToOpen = static_cast<WORD>(index);
        m_document->m_bNextWindowMdi = TRUE;
        CFrameWnd* child = m_app->m_pProjectTemplate->CreateNewFrame(m_document, nullptr);
        if (!child)
            return nullptr;
        m_app->m_pProjectTemplate->InitialUpdateFrame(child, m_document, TRUE);
        child->ShowWindow(SW_SHOWMAXIMIZED);
        AfxPumpWaitingMessages();
        return dynamic_cast<CKorvolibView*>(Page(index)->m_pView);
    }

    ScriptPackagesOnly m_shell;

    std::optional<CSeam<ShellServices>::CScoped> m_installedShell;
    std::string m_folder;
    std::vector<std::string> m_boxes;
    std::unique_ptr<CKorvolibApp> m_app;
    CMainFrame* m_frame = nullptr;
    CKorvolibDoc* m_document = nullptr;
    // Closing in run mode is the program's to do in the tests that want it.
    bool m_stopRunBeforeClose = true;

private:
    std::optional<CSeam<RunServices>::CScoped> m_installedRun;
};
} // namespace korvo::test
