// The main window's project tools over a large project: the object search over 200 pages of
// 500 items with 4 objects of 3 variable slots each, by kind (1 to 5) and flags (0 to 3), beside
// a plain loop of the same comparisons over the same names; the layout capture with the title;
// and the project information's snapshot and counts over 100,000 variables. Goals: a search
// within 1.5x the loop and under 30 ms; capture and title under 50 us; counts under 20 ms.
#include "korvo/app/FrameTitle.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/ObjectSearch.h"
#include "korvo/app/ProjectInfo.h"
#include "korvo/objects/KisRect.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "bench/support/BenchVariables.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int kPages = 200;
constexpr int kItems = 500;
constexpr int kObjects = 4;
constexpr int kSlots = 3;

// A dynamic object with an enable variable in slot 0 and two more.
class BenchObject : public CKisRect
{
public:
    explicit BenchObject(int number)
    {
        for (int slot = 0; slot < kSlots; ++slot)
        {
            char name[32];
            std::snprintf(name, sizeof name, "%s%d_%d", slot == 0 ? "EN" : "TI", number % 997, slot);
            m_names[slot] = name;
        }
    }
    const char* GetVarName(int index) override
    {
        return index >= 0 && index < kSlots ? m_names[index].c_str() : nullptr;
    }
    int GetVarCount() override { return kSlots; }
    int HasEnableVar() override { return 1; }
    BOOL IsDynamic() override { return TRUE; }

    std::string m_names[kSlots];
};

struct BenchPages
{
    BenchPages()
    {
        int number = 0;
        for (int p = 0; p < kPages; ++p)
        {
            auto* page = new COnePage;
            for (int i = 0; i < kItems; ++i)
            {
                auto* item = new COneItem;
                item->m_strName.Format("ITEM%d", i);
                for (int o = 0; o < kObjects; ++o)
                {
                    auto* object = new BenchObject(number++);
                    for (const std::string& name : object->m_names)
                        names.push_back(name.c_str());
                    item->AddObject(object);
                }
                page->AddItem(item);
            }
            pages.Add(page);
        }
    }
    ~BenchPages()
    {
        for (int i = 0; i < pages.GetSize(); ++i)
            delete pages.GetAt(i);
    }
    CObArray pages;
    std::vector<const char*> names;
};

BenchPages& Pages()
{
    static BenchPages pages;
    return pages;
}

// The search text matches about one name in a thousand.
constexpr const char* kText = "ti99";

void BM_FindObjects(benchmark::State& state)
{
    BenchPages& pages = Pages();
    const int kind = static_cast<int>(state.range(0));
    const int flags = static_cast<int>(state.range(1));
    const char* text = (flags & kMatchCase) ? "TI99" : kText;
    int hits = 0;
    for (auto _ : state)
        hits = SearchPages(pages.pages, kPages, FALSE, kind, flags, text);
    state.counters["pages_with_hits"] = hits;
}
BENCHMARK(BM_FindObjects)->ArgsProduct({{1, 2, 3, 4, 5}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

// The same comparisons over the names alone.
void BM_MatchLoop(benchmark::State& state)
{
    BenchPages& pages = Pages();
    const int flags = static_cast<int>(state.range(0));
    const CNameMatcher matcher(flags, (flags & kMatchCase) ? "TI99" : kText);
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const char* name : pages.names)
            hits += matcher.Matches(name) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_MatchLoop)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_CaptureLayoutAndTitle(benchmark::State& state)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
    {
        state.SkipWithError("no main window");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(frame->CaptureLayout());
        frame->OnUpdateFrameTitle(TRUE);
    }
}
BENCHMARK(BM_CaptureLayoutAndTitle)->Unit(benchmark::kMicrosecond);

class CountedProjectInfo : public CProjectInfo
{
public:
    using CProjectInfo::CProjectInfo;
    void Count() { CountContents(); }
};

void BM_ProjectInformationCounts(benchmark::State& state)
{
    CMainFrame* frame = GetMainFrame();
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!frame || !document)
    {
        state.SkipWithError("no project");
        return;
    }
    static BenchVariables variables(100000);
    CProjectContent& content = document->Content();
    const int before = content.m_allVariables.GetSize();
    for (CPMaker* variable : variables.m_variables)
        content.m_allVariables.Add(variable);
    // The pages lent to the project for the count.
    BenchPages& pages = Pages();
    const int pagesBefore = content.m_pages.GetSize();
    content.m_pages.Append(pages.pages);
    int objects = 0;
    for (auto _ : state)
    {
        CountedProjectInfo information(frame, *document, "");
        information.Count();
        objects = information.m_nObjects;
    }
    content.m_pages.SetSize(pagesBefore);
    content.m_allVariables.SetSize(before);
    state.counters["objects"] = objects;
}
BENCHMARK(BM_ProjectInformationCounts)->Unit(benchmark::kMillisecond);
} // namespace
