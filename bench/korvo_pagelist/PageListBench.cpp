// Whole pages through the page list's clipboard form against the project file:
//   - CopyPaste: 100 pages of 100 items each (a rectangle and a text each) written in the
//     clipboard form and read back as pasted pages;
//   - ProjectSaveOpen: the peer, a project of the same 100 pages saved as a project file and
//     opened again.
// Goal: the copy and paste within 1.3 times the project's save and open.
#include "korvo/events/PageClipboard.h"
#include "korvo/objects/Obdel.h"
#include "korvo/objects/Text.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
constexpr int kPages = 100;
constexpr int kItems = 100;

// Both benchmarks call this, and the library may run a benchmark function several times while it
// settles the iteration count, so this can run more than once in a process.
void Setup()
{
    RegisterScreenClasses();
    static CProjectFiles files;
    // The seam is given the address of the object, which is static so that the pointer stays valid
    // after Setup returns.
    CSeam<ProjectCompanionFiles>::Install(&files);
    // Each message box is answered with OK at once; otherwise one could stop the run to wait for a
    // user.
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
}

// CObArray holds bare pointers and RemoveAll frees no page, so each page is deleted first. An
// empty array is left as it is.
void DeletePages(CObArray& pages)
{
    for (int i = 0; i < pages.GetSize(); ++i)
        delete static_cast<COnePage*>(pages.GetAt(i));
    pages.RemoveAll();
}

void FillPages(CObArray& pages)
{
    for (int p = 0; p < kPages; ++p)
    {
        auto* page = new COnePage;
        page->m_strName.Format("Page %d", p);
        page->m_nNumber = p + 1;
        for (int i = 0; i < kItems; ++i)
        {
            auto* item = new COneItem;
            item->m_strName.Format("Item %d", i);
            // Items stand in a grid of ten columns, 60 apart, and rows 30 apart. Item 37 is in
            // column 7 and row 3, so its rectangle runs from 420, 90 to 470, 110, which leaves a
            // gap of 10 to its neighbours.
            item->m_rect = RECT{(i % 10) * 60, (i / 10) * 30, (i % 10) * 60 + 50, (i / 10) * 30 + 20};
            // The design rectangle has the same 50 by 20 size but starts at zero, and the two
            // objects below are placed in those coordinates.
            item->m_rcDesign = DESIGNRECT{0, 0, 50, 20};
            auto* frame = new CObdel;
            frame->SetRect(RECT{0, 0, 50, 20});
            item->AddObject(frame);
            auto* text = new CText;
            text->SetRect(RECT{2, 2, 48, 18});
            item->AddObject(text);
            page->AddItem(item);
        }
        pages.Add(page);
    }
}

std::string Folder()
{
    static const std::string folder = [] {
        const std::string path = std::filesystem::temp_directory_path().string() + "/korvo_pagelist_bench_" +
                                 std::to_string(::getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

struct FolderRemover
{
    ~FolderRemover()
    {
        std::error_code error;
        std::filesystem::remove_all(Folder(), error);
    }
} g_remover;

void BM_CopyPaste(benchmark::State& state)
{
    Setup();
    CObArray pages;
    FillPages(pages);
    for (auto _ : state)
    {
        CMemFile file(1 << 20);
        {
            CArchive ar(&file, CArchive::store, 4096);
            StorePageClipboard(ar, pages);
            // Close writes out what is still in the 4096 byte buffer; without it the end of the
            // pages could be missing when they are read back.
            ar.Close();
        }
        // Writing leaves the position at the end of the file, so loading would find nothing
        // without this.
        file.SeekToBegin();
        CObArray pasted;
        {
            CArchive ar(&file, CArchive::load, 4096);
            if (LoadPageClipboard(ar, pasted) != PageClipboardRead::kRead || pasted.GetSize() != kPages)
            {
                state.SkipWithError("the pages did not read back");
                // The break skips the cleanup below, so pages read before the failure are freed
                // here. The source pages are freed after the loop on both paths.
                DeletePages(pasted);
                break;
            }
        }
        state.PauseTiming();
        DeletePages(pasted);
        state.ResumeTiming();
    }
    DeletePages(pages);
}

void BM_ProjectSaveOpen(benchmark::State& state)
{
    Setup();
    CKorvolibDoc doc;
    FillPages(doc.Content().m_pages);
    // Tops the positions up to one for each of the 100 pages, counting those the new document may
    // already have.
    while (doc.Content().m_pagePositions.GetSize() < kPages)
        doc.Content().m_pagePositions.Add(new CComplexWindowPos);
    const std::string path = Folder() + "/Pages.KPR";
    for (auto _ : state)
    {
        if (!doc.OnSaveDocument(SystemPath(path)))
        {
            state.SkipWithError("the project could not be saved");
            return;
        }
        auto opened = std::make_unique<CKorvolibDoc>();
        if (!opened->OnOpenDocument(SystemPath(path)) || opened->Content().m_pages.GetSize() < kPages)
        {
            state.SkipWithError("the project could not be opened");
            return;
        }
        // The opened document is destroyed while the clock stands still, as the pasted pages are
        // in the other benchmark, so neither figure includes freeing the pages.
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CopyPaste)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSaveOpen)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
