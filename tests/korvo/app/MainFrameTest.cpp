// The main window's own rules as other windows see them.
#include "korvo/app/MainFrame.h"

#include "korvo/util/Yield.h"

#include "platform/base/Path.h"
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
