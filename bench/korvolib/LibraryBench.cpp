// The library manager's hot paths. The library file: opening and saving 100 groups of 50 items of
// 8 objects each (frames, texts in 50 fonts, pictures of 20 bitmaps) through the document as the
// program does, beside archiving the same groups into memory and reading them back, and into a
// file written, synced and put in place as a save writes its file. The item window on large
// items: the pick under the pointer among 2,000 objects (made at every mouse move), the release
// of a group drag of 1,000 objects that scales them, and copy and paste of 1,000 objects through
// the clipboard.
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/Ramec.h"
#include "korvo/objects/StaBit.h"
#include "korvo/objects/Text.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/LibraryClasses.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"
#include "korvolib/view/KorvolibView.h"
#include "lang/KorvoLibResource.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/MemFile.h"
#include "platform/base/Path.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kGroups = 100;
constexpr int kItems = 50;
constexpr int kFonts = 50;
constexpr int kBitmaps = 20;

class TablesApplication : public CObjectApplicationLink
{
public:
    TablesApplication()
    {
        tables.AddDefaultFontAndBitmap();
        CSeam<CObjectApplicationLink>::Install(this);
    }
    ~TablesApplication() override
    {
        CSeam<CObjectApplicationLink>::Install(nullptr);
        tables.DeleteAll();
    }
    TablesApplication(const TablesApplication&) = delete;
    TablesApplication& operator=(const TablesApplication&) = delete;
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }
    CFontBitmapTables tables;
};

TablesApplication* g_application = nullptr;

std::string BenchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvolib-bench-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// A 4 x 4 picture of 24 bits in its own colour.
std::string WriteBitmap(int index)
{
    const std::string path = BenchFolder() + "/picture" + std::to_string(index) + ".bmp";
    unsigned char bytes[102] = {'B', 'M', 102, 0, 0, 0, 0,    0,    0, 0, 54,   0,    0,  0, 40, 0,
                                0,   0,   4,   0, 0, 0, 4,    0,    0, 0, 1,    0,    24, 0, 0,  0,
                                0,   0,   48,  0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0};
    for (int i = 54; i < 102; ++i)
        bytes[i] = static_cast<unsigned char>(index * 12 + i);
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes, 1, sizeof bytes, file);
        std::fclose(file);
    }
    return path;
}

// The groups of the large library: per item 5 frames, 2 texts and a picture.
void FillLibrary(CKorvolibDoc& document)
{
    std::vector<WORD> fonts;
    for (int f = 0; f < kFonts; ++f)
    {
        LOGFONT font;
        SetDefaultLogFont(&font);
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", f % 2 ? "Arial" : "Courier New");
        font.lfHeight = -8 - f;
        fonts.push_back(static_cast<WORD>(g_application->tables.AddFont(font)));
    }
    std::vector<WORD> bitmaps;
    for (int b = 0; b < kBitmaps; ++b)
        bitmaps.push_back(static_cast<WORD>(g_application->tables.AddBitmap(SystemPath(WriteBitmap(b)))));
    DeleteLibraryGroups(document.GetGroups());
    int serial = 0;
    for (int g = 0; g < kGroups; ++g)
    {
        auto* group = new COneLib;
        group->m_strName.Format("GROUP%03d", g);
        for (int i = 0; i < kItems; ++i)
        {
            auto* item = new COneItem;
            item->m_strName.Format("ITEM%02d", i);
            item->m_rect = RECT{20, 20, 220, 120};
            item->m_rcDesign = DESIGNRECT{0, 0, 200, 100};
            for (int o = 0; o < 5; ++o)
            {
                auto* frame = new CRamec;
                frame->SetRect(RECT{o * 20, o * 10, o * 20 + 30, o * 10 + 20});
                item->AddObject(frame);
            }
            for (int t = 0; t < 2; ++t)
            {
                auto* text = new CText;
                text->SetRect(RECT{10, 60 + t * 15, 150, 72 + t * 15});
                text->SetFont(0, fonts[static_cast<std::size_t>(serial++ % kFonts)]);
                item->AddObject(text);
            }
            auto* picture = new CStaBit;
            picture->SetRect(RECT{160, 10, 190, 40});
            picture->SetBitmap(0, bitmaps[static_cast<std::size_t>(serial % kBitmaps)]);
            item->AddObject(picture);
            group->AddItem(item);
        }
        document.GetGroups().Add(group);
    }
    document.MarkUsedFontsAndBitmaps(TRUE, TRUE);
}

std::string LibraryPath()
{
    return BenchFolder() + "/Large.klb";
}

bool EnsureLibrary()
{
    if (std::filesystem::exists(LibraryPath()))
        return true;
    CKorvolibDoc document;
    FillLibrary(document);
    return document.OnSaveDocument(SystemPath(LibraryPath())) != FALSE;
}

void BM_SaveLibrary(benchmark::State& state)
{
    CKorvolibDoc document;
    FillLibrary(document);
    const std::string path = BenchFolder() + "/Saved.klb";
    for (auto _ : state)
    {
        if (!document.OnSaveDocument(SystemPath(path)))
        {
            state.SkipWithError("the library could not be saved");
            return;
        }
    }
    state.counters["fileKB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e3;
}

void BM_OpenLibrary(benchmark::State& state)
{
    if (!EnsureLibrary())
    {
        state.SkipWithError("the library could not be saved");
        return;
    }
    int groups = 0;
    for (auto _ : state)
    {
        CKorvolibDoc document;
        if (!document.OnOpenDocument(SystemPath(LibraryPath())))
        {
            state.SkipWithError("the library could not be opened");
            return;
        }
        groups = document.GetGroupCount();
    }
    state.counters["groups"] = groups;
}

// The peers: the same groups archived into memory and read back, without the file, the tables
// and the document's upkeep; and archived into a file written as a save writes it.
void BM_ArchiveGroups(benchmark::State& state)
{
    CKorvolibDoc document;
    FillLibrary(document);
    for (auto _ : state)
    {
        CMemFile file(1 << 20);
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&document.GetGroups());
        ar.Close();
        benchmark::DoNotOptimize(file.GetLength());
    }
}

// The same groups archived into a file the way a save must write one: a file beside the target,
// synced, then put in the target's place with its folder synced; without the document's header,
// tables and layout. This is the save's own peer for the time the kernel takes with the bytes,
// which the archive into memory does not pay.
void BM_ArchiveGroupsToFile(benchmark::State& state)
{
    CKorvolibDoc document;
    FillLibrary(document);
    const CString target = SystemPath(BenchFolder() + "/Archived.klb");
    const CString beside = SystemPath(BenchFolder() + "/Archived.klb.new");
    for (auto _ : state)
    {
        CFile file;
        if (!file.Open(beside, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive))
        {
            state.SkipWithError("the file could not be made");
            return;
        }
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        ar.WriteObject(&document.GetGroups());
        ar.Flush();
        ar.Close();
        file.Close();
        if (!::MoveFileEx(beside, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        {
            state.SkipWithError("the file could not be put in place");
            return;
        }
    }
}

void BM_ReadArchivedGroups(benchmark::State& state)
{
    CKorvolibDoc document;
    FillLibrary(document);
    CMemFile file(1 << 20);
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&document.GetGroups());
        ar.Close();
    }
    for (auto _ : state)
    {
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        CObject* read = ar.ReadObject(RUNTIME_CLASS(CObArray));
        ar.Close();
        if (auto* groups = dynamic_cast<CObArray*>(read))
            DeleteLibraryGroups(*groups);
        delete read;
    }
}

// A window showing the first item of a new library with `count` frames in a grid.
struct ItemWindow
{
    explicit ItemWindow(int count)
    {
        document = new CKorvolibDoc;
        document->m_bAutoDelete = FALSE;
        COneItem& item = *document->GetGroup(0)->GetItem(0);
        item.m_rect = RECT{20, 20, 1020, 820};
        for (int i = 0; i < count; ++i)
        {
            auto* frame = new CRamec;
            const LONG x = (i % 50) * 20;
            const LONG y = (i / 50) * 20;
            frame->SetRect(RECT{x, y, x + 15 + i % 4, y + 15 + i % 3});
            item.AddObject(frame);
        }
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CKorvolibView);
        context.m_pCurrentDoc = document;
        frame->Create(nullptr, "item", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1100, 900), nullptr, nullptr, 0,
                      &context);
        frame->InitialUpdateFrame(document, TRUE);
        view = dynamic_cast<CKorvolibView*>(frame->GetActiveView());
    }
    ~ItemWindow()
    {
        frame->DestroyWindow();
        delete document;
    }
    ItemWindow(const ItemWindow&) = delete;
    ItemWindow& operator=(const ItemWindow&) = delete;

    void Send(UINT message, LONG x, LONG y, WPARAM keys = 0)
    {
        view->SendMessage(message, keys, MAKELPARAM(x + 20, y + 20));
    }

    CKorvolibDoc* document = nullptr;
    CFrameWnd* frame = nullptr;
    CKorvolibView* view = nullptr;
};

void BM_PickPerMove(benchmark::State& state)
{
    ItemWindow window(2000);
    LONG step = 0;
    for (auto _ : state)
    {
        const POINT point{(step * 7) % 1000, (step * 13) % 800};
        ++step;
        benchmark::DoNotOptimize(window.view->PickObject(point, -1, FALSE));
    }
}

void BM_ReleaseScaledGroupDrag(benchmark::State& state)
{
    ItemWindow window(1000);
    CKorvolibView& view = *window.view;
    for (auto _ : state)
    {
        state.PauseTiming();
        view.SendMessage(WM_COMMAND, ID_LIB_SELECT_ALL, 0);
        // The union's right edge, grabbed and drawn out by half its width.
        const RECT u = view.m_rcSel;
        const LONG y = (u.top + u.bottom) / 2;
        window.Send(WM_LBUTTONDOWN, u.right + 2, y);
        window.Send(WM_MOUSEMOVE, u.right + 200, y, MK_LBUTTON);
        state.ResumeTiming();
        window.Send(WM_LBUTTONUP, u.right + 200, y);
        state.PauseTiming();
        if (view.m_nMode != CKorvolibView::kModeGroup)
            state.SkipWithError("the group was not dragged");
        view.SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        state.ResumeTiming();
    }
}

void BM_CopyAndPaste(benchmark::State& state)
{
    ItemWindow window(1000);
    CKorvolibView& view = *window.view;
    POINT screen{100, 100};
    ::ClientToScreen(view.m_hWnd, &screen);
    ::SetCursorPos(screen.x, screen.y);
    for (auto _ : state)
    {
        state.PauseTiming();
        view.SendMessage(WM_COMMAND, ID_LIB_SELECT_ALL, 0);
        state.ResumeTiming();
        view.SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
        view.SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
        state.PauseTiming();
        if (static_cast<int>(view.m_selection.size()) != 1000)
            state.SkipWithError("nothing was pasted");
        view.SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveGroupsToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchivedGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickPerMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReleaseScaledGroupDrag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndPaste)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Fonts, bitmaps and the item window need the window system's application; no window is
    // shown.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!AfxWinInit(argc, argv))
        return 2;
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    RegisterLibraryClasses();
    auto app = std::make_unique<CWinApp>("KorvoLib");
    auto application = std::make_unique<TablesApplication>();
    g_application = application.get();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(BenchFolder());
    g_application = nullptr;
    application.reset();
    app.reset();
    AfxWinTerm();
    return 0;
}
