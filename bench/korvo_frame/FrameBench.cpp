// The main window's idle command-state pass: what the class library does in idle time while
// a menu is open, over the real frame of the program (offscreen) with a project open: the
// three tool bars and the status bar each ask the frame for every button's and pane's state,
// and the open menu's items are asked when it opens. Beside it the same pass without the bars
// (the open menu alone). Goal: under 100 us per pass with the bars.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"

#include "platform/base/Path.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
CMainFrame* g_frame = nullptr;

// The menu bar's first popup with the most items stands for the open menu.
HMENU OpenMenu()
{
    CMenu* bar = g_frame->GetMenu();
    if (!bar)
        return nullptr;
    HMENU chosen = nullptr;
    int most = -1;
    for (int i = 0; i < GetMenuItemCount(bar->m_hMenu); ++i)
        if (HMENU popup = GetSubMenu(bar->m_hMenu, i); popup && GetMenuItemCount(popup) > most)
        {
            chosen = popup;
            most = GetMenuItemCount(popup);
        }
    return chosen;
}

void MenuPass(HMENU menu)
{
    g_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
}

void BM_IdlePassWithBars(benchmark::State& state)
{
    const HMENU menu = OpenMenu();
    for (auto _ : state)
    {
        g_frame->m_wndToolBar.OnUpdateCmdUI(g_frame, TRUE);
        g_frame->m_wndArrangeBar.OnUpdateCmdUI(g_frame, TRUE);
        g_frame->m_wndRunBar.OnUpdateCmdUI(g_frame, TRUE);
        g_frame->m_wndStatusBar.OnUpdateCmdUI(g_frame, TRUE);
        MenuPass(menu);
    }
    state.counters["menu_items"] = menu ? GetMenuItemCount(menu) : 0;
}
BENCHMARK(BM_IdlePassWithBars)->Unit(benchmark::kMicrosecond);

void BM_IdlePassWithoutBars(benchmark::State& state)
{
    const HMENU menu = OpenMenu();
    for (auto _ : state)
        MenuPass(menu);
    state.counters["menu_items"] = menu ? GetMenuItemCount(menu) : 0;
}
BENCHMARK(BM_IdlePassWithoutBars)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folderTemplate[] = "/tmp/korvo-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate))
        return 2;
    for (const char* name : {"KORVO_REGISTRY", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        ::setenv(name, folderTemplate, 1);
    if (!AfxWinInit(argc, argv))
        return 2;
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    {
        auto app = std::make_unique<CKorvolibApp>();
        if (!app->InitInstance())
            return 2;
        g_frame = app->GetMainFrame();
        AfxPumpWaitingMessages();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (::IsWindow(g_frame->m_hWnd))
            g_frame->SendMessage(WM_CLOSE, 0, 0);
        AfxPumpWaitingMessages();
        app->ExitInstance();
    }
    AfxWinTerm();
    std::error_code ignored;
    std::filesystem::remove_all(folderTemplate, ignored);
    return 0;
}
