// The library manager's shell: the start-up to the shown main window on a library, the restore
// of a stored layout of eight item windows, and the organiser's lists over a library of 200
// groups of 100 items (every group shown in turn) beside the platform's sorted list box filled
// with the same names.
#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"
#include "korvolib/shell/LibCofFile.h"
#include "korvolib/shell/LibraryApp.h"
#include "korvolib/shell/LibraryOrganizerDlg.h"
#include "korvolib/shell/MainFrame.h"
#include "lang/KorvoLibResource.h"

#include "platform/base/Path.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The benchmarks start the application on a library through StartOn and end it through Stop, so
// one process starts and stops it many times on the same message queue. main first turns the
// folder variables to a temporary folder, writes the settings file there, does one start for the
// class registration, and only then writes the two libraries. g_library, 20 groups of 20 items,
// serves the start and layout runs; g_bigLibrary, 200 groups of 100, serves the organiser and the
// list box. Both paths must be set before the benchmarks run, as they are read inside them.
constexpr int kGroups = 200;
constexpr int kItems = 100;

std::string g_library;
std::string g_bigLibrary;

// The host form of the path, as fopen and std::filesystem take it; calls of the platform get it
// back through SystemPath.
std::string ProgramFolder()
{
    return HostPath(GetDefaultProgramFolder().GetString());
}

// The main program's settings file at level 0 in its current layout: header, the name and
// password block, the level.
void WriteKorvoCof()
{
    // Zero filled, so level 0 and the empty name and password block need no writing of their own.
    std::vector<unsigned char> bytes(7 + 256 + 608 + 2 + 4000, 0);
    // "COF330" and its closing zero take exactly the 7 bytes of the header.
    std::snprintf(reinterpret_cast<char*>(bytes.data()), 8, "COF%03d", 330);
    FILE* file = std::fopen((ProgramFolder() + "/korvo.cof").c_str(), "wb");
    if (!file)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A library of groups x items, each item a frame; its layout opens eight item windows.
std::string WriteLibrary(const char* name, int groups, int items)
{
    const std::string path = ProgramFolder() + "/" + name;
    CKorvolibDoc document;
    // A new document already holds a group, so it is emptied first to leave exactly the groups
    // made below.
    DeleteLibraryGroups(document.GetGroups());
    for (int g = 0; g < groups; ++g)
    {
        auto* group = new COneLib;
        group->m_strName.Format("GROUP%03d", g);
        for (int i = 0; i < items; ++i)
        {
            auto* item = new COneItem;
            // Zero padding makes the sorted order equal the order of making, and the group number
            // keeps names apart between groups: item 12 of group 7 is ITEM007-012.
            item->m_strName.Format("ITEM%03d-%03d", g, i);
            item->m_rect = RECT{20, 20, 320, 220};
            item->m_rcDesign = DESIGNRECT{20, 20, 220, 320};
            group->AddItem(item);
        }
        document.GetGroups().Add(group);
    }
    document.m_nStoredViews = 8;
    for (int k = 0; k < 8; ++k)
    {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        placement.showCmd = SW_SHOWNORMAL;
        // Each window lies 10 pixels further right and down at the same 300 x 200 size: window 3
        // gets 30, 30, 330, 230.
        placement.rcNormalPosition = RECT{10 * k, 10 * k, 10 * k + 300, 10 * k + 200};
        // The remainder keeps the item index in range when there are fewer than eight items; items
        // must be at least 1, since it is the divisor.
        document.SetViewPlacement(k, placement, 0, k % items);
    }
    document.OnSaveDocument(SystemPath(path));
    return path;
}

// The library is handed over through the settings file, which therefore has to be written before
// InitInstance. Gives null when the start fails, and callers test for that.
std::unique_ptr<CLibraryApp> StartOn(const std::string& library)
{
    LibCofSettings settings;
    settings.lastLibrary = SystemPath(library);
    WriteLibCof(GetDefaultProgramFolder(), settings);
    auto app = std::make_unique<CLibraryApp>();
    if (!app->InitInstance())
        return nullptr;
    // Messages still waiting after the start are handled here, so their work counts in the
    // measured start.
    AfxPumpWaitingMessages();
    return app;
}

// Takes a null pointer too. The order matters: the window is closed while the application object
// still exists, and the object goes last.
void Stop(std::unique_ptr<CLibraryApp>& app)
{
    if (!app)
        return;
    if (CMainFrame* frame = app->GetMainFrame(); frame && ::IsWindow(frame->m_hWnd))
        frame->SendMessage(WM_CLOSE, 0, 0);
    AfxPumpWaitingMessages();
    MSG msg;
    // A quit message left in the queue would be met by the next application started in this
    // process.
    while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {}
    app->ExitInstance();
    app.reset();
}

void BM_StartToShownWindow(benchmark::State& state)
{
    int windows = 0;
    for (auto _ : state)
    {
        std::unique_ptr<CLibraryApp> app = StartOn(g_library);
        if (!app)
        {
            state.SkipWithError("the library manager did not start");
            return;
        }
        // Counted before Stop closes the windows; closing is kept out of the measured time.
        windows = static_cast<int>(app->GetMainFrame()->ItemWindowsTopmostFirst().size());
        state.PauseTiming();
        Stop(app);
        state.ResumeTiming();
    }
    state.counters["windows"] = windows;
}
BENCHMARK(BM_StartToShownWindow)->Unit(benchmark::kMillisecond);

// One start serves all iterations, so only the restore and the messages it leaves waiting are
// measured. The counter shows the windows after the last restore and would pass eight if they
// piled up.
void BM_RestoreLayoutOfEight(benchmark::State& state)
{
    std::unique_ptr<CLibraryApp> app = StartOn(g_library);
    if (!app)
    {
        state.SkipWithError("the library manager did not start");
        return;
    }
    CMainFrame* frame = app->GetMainFrame();
    int windows = 0;
    for (auto _ : state)
    {
        frame->RestoreLayout();
        AfxPumpWaitingMessages();
        windows = static_cast<int>(frame->ItemWindowsTopmostFirst().size());
    }
    state.counters["windows"] = windows;
    Stop(app);
}
BENCHMARK(BM_RestoreLayoutOfEight)->Unit(benchmark::kMillisecond);

// The organiser opened and closed on the large library (its lists filled for the first group).
void BM_OrganizerOpen(benchmark::State& state)
{
    std::unique_ptr<CLibraryApp> app = StartOn(g_bigLibrary);
    if (!app)
    {
        state.SkipWithError("the library manager did not start");
        return;
    }
    CKorvolibDoc* document = app->GetLibraryDocument();
    for (auto _ : state)
    {
        // Made anew in each iteration, so construction, filling and destruction are all in the
        // time.
        CLibraryOrganizerDlg dialog(app->GetMainFrame(), *document, 0);
        if (!dialog.Create(IDD_LIB_ORGANIZER, app->GetMainFrame()))
        {
            state.SkipWithError("the organiser could not be made");
            return;
        }
        dialog.DestroyWindow();
    }
    Stop(app);
}
BENCHMARK(BM_OrganizerOpen)->Unit(benchmark::kMillisecond);

// Every group shown in turn: 200 item lists of 100 sorted names each.
void BM_OrganizerEveryGroup(benchmark::State& state)
{
    std::unique_ptr<CLibraryApp> app = StartOn(g_bigLibrary);
    if (!app)
    {
        state.SkipWithError("the library manager did not start");
        return;
    }
    CKorvolibDoc* document = app->GetLibraryDocument();
    // Made once outside the loop, so the time holds only the refreshes.
    CLibraryOrganizerDlg dialog(app->GetMainFrame(), *document, 0);
    if (!dialog.Create(IDD_LIB_ORGANIZER, app->GetMainFrame()))
    {
        state.SkipWithError("the organiser could not be made");
        return;
    }
    for (auto _ : state)
    {
        for (int g = 0; g < kGroups; ++g)
        {
            // The group is set first because Refresh works from the dialog's current group. One
            // iteration is 200 refreshes.
            dialog.m_nCurrentGroup = g;
            dialog.Refresh(FALSE, TRUE);
        }
    }
    state.counters["names"] = kGroups * kItems;
    dialog.DestroyWindow();
    Stop(app);
}
BENCHMARK(BM_OrganizerEveryGroup)->Unit(benchmark::kMillisecond);

// The platform's sorted list box filled with the same names, group by group.
void BM_SortedListBoxFill(benchmark::State& state)
{
    std::unique_ptr<CLibraryApp> app = StartOn(g_bigLibrary);
    if (!app)
    {
        state.SkipWithError("the library manager did not start");
        return;
    }
    CKorvolibDoc* document = app->GetLibraryDocument();
    CListBox list;
    // LBS_EXTENDEDSEL is needed for SetSel below, which works only on list boxes with multiple
    // selection.
    list.Create(WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_EXTENDEDSEL | WS_VSCROLL, CRect(0, 0, 200, 300),
                app->GetMainFrame(), 1);
    for (auto _ : state)
    {
        for (int g = 0; g < kGroups; ++g)
        {
            // Without the reset the list would grow to 20,000 names instead of holding 100 at a
            // time.
            list.ResetContent();
            const COneLib& group = *document->GetGroup(g);
            for (int i = 0; i < group.GetItemCount(); ++i)
                list.AddString(group.GetItem(i)->m_strName);
            list.SetSel(0, TRUE);
        }
    }
    // Goes before Stop, which closes the parent window.
    list.DestroyWindow();
    Stop(app);
}
BENCHMARK(BM_SortedListBoxFill)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // An array, not a literal, because mkdtemp writes the made name into it.
    char folderTemplate[] = "/tmp/korvolib-shell-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate))
        return 2;
    // Set before the platform starts and overwriting existing values, so the run keeps to its own
    // folder.
    for (const char* name : {"KORVO_REGISTRY", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        ::setenv(name, folderTemplate, 1);
    if (!AfxWinInit(argc, argv))
        return 2;
    std::filesystem::create_directories(ProgramFolder());
    // Message boxes are answered with OK, as nobody is there to close them.
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    WriteKorvoCof();
    {
        // The classes are registered by the first start.
        std::unique_ptr<CLibraryApp> first = StartOn("");
        Stop(first);
    }
    // Written after the first start, when the classes to be stored are registered.
    g_library = WriteLibrary("Plant.klb", 20, 20);
    g_bigLibrary = WriteLibrary("Large.klb", kGroups, kItems);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxWinTerm();
    std::error_code ignored;
    // The error code form does not throw when the folder cannot be removed.
    std::filesystem::remove_all(folderTemplate, ignored);
    return 0;
}
