// The graphic library on pages and the variable join dialog:
//   - LoadLibrary: a library file of 100 groups x 50 items x 8 objects with 50 fonts and 20
//     bitmaps read as the main window loads it (fonts and bitmaps entered into the tables, the
//     objects' numbers turned into slots);
//   - BareGroups: the peer, the same groups read through the object archive from a memory file;
//   - JoinTemporaries: the variable join dialog of an object on a template page of 20
//     parameters, made and destroyed (never shown) over indexes of 100,000 variables: the 20
//     "@" variables go into both indexes and out again.
// Goals: the load within 1.3 times the bare read and under 100 ms; the temporaries under 2 ms.
#include "bench/support/BenchMain.h"

#include "bench/korvo_objects/ObjectBenchSupport.h"
#include "korvo/engineering/JoinParamDlg.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/Obdel.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/StaBit.h"
#include "korvo/objects/Text.h"
#include "korvo/project/GraphicLibraryFile.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kGroups = 100;
constexpr int kItems = 50;
constexpr int kFonts = 50;
constexpr int kBitmaps = 20;
constexpr int kVariables = 100000;
constexpr int kParameters = 20;

// Eight objects: two buttons and two texts with fonts, two pictures with bitmaps, two shapes.
COneItem* MakeItem(int index, const std::vector<WORD>& fonts, const std::vector<WORD>& bitmaps)
{
    auto* item = new COneItem;
    item->m_strName.Format("Item %d", index);
    item->m_rect = RECT{0, 0, 80, 80};
    item->m_rcDesign = DESIGNRECT{0, 0, 80, 80};
    for (int i = 0; i < 2; ++i)
    {
        auto* button = new CSetValue;
        button->SetRect(RECT{0, i * 20, 40, i * 20 + 18});
        button->m_caption = "Start";
        button->m_nFont = fonts[(index + i) % fonts.size()];
        item->AddObject(button);
        auto* text = new CText;
        text->SetRect(RECT{40, i * 20, 80, i * 20 + 18});
        text->m_nFont = fonts[(index + i + 7) % fonts.size()];
        item->AddObject(text);
        auto* picture = new CStaBit;
        picture->SetRect(RECT{0, 40 + i * 20, 16, 56 + i * 20});
        picture->m_nBitmap = bitmaps[(index + i) % bitmaps.size()];
        item->AddObject(picture);
        auto* shape = new CObdel;
        shape->SetRect(RECT{20, 40 + i * 20, 80, 56 + i * 20});
        item->AddObject(shape);
    }
    return item;
}

// The library file's bytes and, for the peer, the groups alone as the object archive stores them.
struct LibraryBytes
{
    object_bench::TempFolder folder{"/tmp/korvo-bench-library-XXXXXX"};
    std::vector<BYTE> file;
    std::vector<BYTE> groups;

    LibraryBytes()
    {
        CFontBitmapTables tables;
        tables.AddDefaultFontAndBitmap();
        std::vector<WORD> fonts;
        for (int i = 0; i < kFonts; ++i)
        {
            LOGFONT font{};
            font.lfHeight = -10 - i;
            std::snprintf(font.lfFaceName, LF_FACESIZE, "DejaVu Sans");
            fonts.push_back(static_cast<WORD>(tables.AddFont(font)));
        }
        std::vector<WORD> bitmaps;
        for (int i = 0; i < kBitmaps; ++i)
        {
            const std::string path = folder.path + "/b" + std::to_string(i) + ".bmp";
            object_bench::WriteBorderedSquare(path, 16, 1, 0x000000, 0x00FF00 + i);
            bitmaps.push_back(static_cast<WORD>(tables.AddBitmap(SystemPath(path))));
        }
        CObArray libraries;
        for (int g = 0; g < kGroups; ++g)
        {
            auto* library = new COneLib;
            library->m_strName.Format("Group %d", g);
            for (int i = 0; i < kItems; ++i)
                library->AddItem(MakeItem(g * kItems + i, fonts, bitmaps));
            libraries.Add(library);
        }
        file = Store([&](CArchive& ar) { WriteGraphicLibrary(ar, libraries, tables); });
        groups = Store([&](CArchive& ar) { libraries.Serialize(ar); });
        for (int i = 0; i < libraries.GetSize(); ++i)
            delete libraries[i];
        tables.DeleteAll();
    }

    template <class Write> static std::vector<BYTE> Store(Write write)
    {
        CMemFile memory;
        {
            CArchive ar(&memory, CArchive::store);
            write(ar);
            ar.Close();
        }
        return std::vector<BYTE>(memory.GetData(), memory.GetData() + memory.GetLength());
    }
};

LibraryBytes& Library()
{
    static LibraryBytes bytes;
    return bytes;
}

void DeleteAll(CObArray& libraries)
{
    for (int i = 0; i < libraries.GetSize(); ++i)
        delete libraries[i];
    libraries.RemoveAll();
}

void BM_LoadLibrary(benchmark::State& state)
{
    LibraryBytes& library = Library();
    for (auto _ : state)
    {
        CFontBitmapTables tables;
        tables.AddDefaultFontAndBitmap();
        CObArray libraries;
        CMemFile file(library.file.data(), static_cast<UINT>(library.file.size()));
        CArchive ar(&file, CArchive::load);
        ReadGraphicLibrary(ar, libraries, &tables);
        benchmark::DoNotOptimize(libraries.GetSize());
        state.PauseTiming();
        DeleteAll(libraries);
        tables.DeleteAll();
        ResetFileVersions();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);

void BM_BareGroups(benchmark::State& state)
{
    LibraryBytes& library = Library();
    for (auto _ : state)
    {
        CObArray libraries;
        CMemFile file(library.groups.data(), static_cast<UINT>(library.groups.size()));
        CArchive ar(&file, CArchive::load);
        libraries.Serialize(ar);
        benchmark::DoNotOptimize(libraries.GetSize());
        state.PauseTiming();
        DeleteAll(libraries);
        ResetFileVersions();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareGroups)->Unit(benchmark::kMillisecond);

// The project's 100,000 variables in the document's two indexes.
class BenchVariables : public CProjectDocumentState::VariableIndex
{
public:
    BenchVariables()
    {
        for (int i = 0; i < kVariables; ++i)
        {
            m_variables.push_back(std::make_unique<CPMaker>());
            CString name;
            name.Format("V%06d", i);
            m_variables.back()->SetText(kPMakerName, name);
            m_byName.Add(m_variables.back().get());
            m_byComment.Add(m_variables.back().get());
        }
        m_byName.Sort();
        m_byComment.Sort(ComparePMakerCommentAndName);
        GetProjectDocumentState().m_pVariables = this;
    }
    ~BenchVariables() override { GetProjectDocumentState().m_pVariables = nullptr; }
    CPMaker* FindPMakerByName(const char* name) override { return m_byName.FindByName(name); }
    CPSortObArray* GetPMakerIndexByName() override { return &m_byName; }
    CPSortObArray* GetPMakerIndexByComment() override { return &m_byComment; }

private:
    std::vector<std::unique_ptr<CPMaker>> m_variables;
    CPSortObArray m_byName;
    CPSortObArray m_byComment;
};

void BM_JoinTemporaries(benchmark::State& state)
{
    BenchVariables variables;
    COnePage page;
    page.m_nFlags |= COnePage::kTemplate;
    page.m_nParamCount = kParameters;
    for (int i = 0; i < kParameters; ++i)
        page.m_params.Add(CString("P") + std::to_string(kParameters - i).c_str());
    CDynText text;
    for (auto _ : state)
    {
        CJoinParamDlg dialog(text, nullptr, &page);
        benchmark::DoNotOptimize(dialog.m_pObj.get());
    }
}
BENCHMARK(BM_JoinTemporaries)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.start = [] {
        RegisterScreenClasses();
        return true;
    };
    return RunBenchProgram(argc, argv, program);
}
