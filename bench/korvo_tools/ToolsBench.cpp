// The shared controls on their hot paths, offscreen: filling the multi-tab control with
// 100,000 objects (one root, 100 x 10 x 100 below), sorting the tree's levels and the list by
// the tree's texts, beside std::sort of the same texts in the same collation; and the
// placement of 200 anchored controls of a resizing dialog for one size change.
#include "bench/support/BenchMain.h"

#include "korvo/tools/ListPage.h"
#include "korvo/tools/MultiTab.h"
#include "korvo/tools/TreePage.h"
#include "korvo/util/Collation.h"
#include "korvo/util/ResizingDialog.h"

#include "platform/ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Builds a synthetic three-level object set and a synthetic anchored layout, then times the
// controls working on them. CBenchTab owns the nodes and passes their addresses to the control as
// object keys; GetItemViewData turns a key back into its text. Each tab benchmark builds a new
// Stage with the timer paused, times only the steps it is about, and drops the Stage with the
// timer paused again. The dialog benchmark needs no Stage and calls Place directly.
constexpr int kFirst = 100;
constexpr int kSecond = 10;
constexpr int kThird = 100;

struct Node
{
    std::string name;
};

// A control whose objects are nodes with names in no order.
class CBenchTab : public CMultiTab
{
public:
    CBenchTab()
    {
        // 1 + 100 + 1,000 + 100,000 = 101,101 nodes, exactly as many as Fill hands out, so its
        // running index stays inside the vector.
        const int total = 1 + kFirst + kFirst * kSecond + kFirst * kSecond * kThird;
        nodes.reserve(static_cast<std::size_t>(total));
        for (int i = 0; i < total; ++i)
        {
            // A permutation of the numbers, so that every level needs sorting.
            const long scrambled = (static_cast<long>(i) * 7919L) % total;
            char name[32];
            // The multiplier 7919 shares no factor with 101,101, so no number repeats: i = 1 gives
            // "Var 007919", i = 13 gives "Var 001846". The largest product, 800,610,900, still
            // fits a 32-bit long. Zero padding makes text order equal number order once case is
            // ignored.
            std::snprintf(name, sizeof name, "%s %06ld", (i % 3) ? "Var" : "var", scrambled);
            nodes.push_back(Node{name});
        }
    }
    // The key is the node's own address, so the vector must not grow or be reordered once a key
    // has been given out.
    DWORD_PTR Object(int index)
    {
        return reinterpret_cast<DWORD_PTR>(&nodes[static_cast<std::size_t>(index)]);
    }

    void GetItemViewData(DWORD_PTR object, CString& treeText, int& treeImage, int& treeSelectedImage,
                         CString& listText, int& listImage) override
    {
        // Valid only for keys made by Object, since the cast back is unchecked.
        treeText = reinterpret_cast<const Node*>(object)->name.c_str();
        listText = treeText;
        treeImage = treeSelectedImage = listImage = 0;
    }

    void Fill()
    {
        // Numbers run depth first: the root is 0, the first branch 1, its first child 2, and that
        // child's leaves 3 to 102. The second branch starts at 1,012.
        int next = 0;
        const DWORD_PTR root = Object(next++);
        AddItem(0, root);
        for (int i = 0; i < kFirst; ++i)
        {
            const DWORD_PTR first = Object(next++);
            AddItem(root, first);
            for (int j = 0; j < kSecond; ++j)
            {
                const DWORD_PTR second = Object(next++);
                AddItem(first, second);
                for (int k = 0; k < kThird; ++k)
                    AddItem(second, Object(next++));
            }
        }
    }

    std::vector<Node> nodes;
};

struct Stage
{
    std::unique_ptr<CWnd> window;
    std::unique_ptr<CBenchTab> tab;
};

Stage MakeStage()
{
    Stage stage;
    stage.window = std::make_unique<CWnd>();
    stage.window->CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr);
    stage.tab = std::make_unique<CBenchTab>();
    stage.tab->CreatePages(stage.window.get(), 0, 0, 500, 400, nullptr, 1, CMultiTab::kNoNotification);
    return stage;
}

void FillSortAllAndListSort(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Stage stage = MakeStage();
        state.ResumeTiming();
        stage.tab->Fill();
        stage.tab->GetTreePage()->SortAll();
        stage.tab->GetListPage()->SortAll();
        state.PauseTiming();
        // Destroys the control and its window while the timer is stopped; the destructor at the
        // end of the loop body then finds two null pointers.
        stage = Stage{};
        state.ResumeTiming();
    }
}
BENCHMARK(FillSortAllAndListSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void Fill(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Stage stage = MakeStage();
        state.ResumeTiming();
        stage.tab->Fill();
        state.PauseTiming();
        stage = Stage{};
        state.ResumeTiming();
    }
}
BENCHMARK(Fill)->Unit(benchmark::kMillisecond)->Iterations(3);

void TreeSortAll(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Stage stage = MakeStage();
        stage.tab->Fill();
        state.ResumeTiming();
        stage.tab->GetTreePage()->SortAll();
        state.PauseTiming();
        stage = Stage{};
        state.ResumeTiming();
    }
}
BENCHMARK(TreeSortAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void ListSort(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Stage stage = MakeStage();
        stage.tab->Fill();
        // Sorted untimed, so that the list sort starts from the same state as in
        // FillSortAllAndListSort.
        stage.tab->GetTreePage()->SortAll();
        state.ResumeTiming();
        stage.tab->GetListPage()->SortAll();
        state.PauseTiming();
        stage = Stage{};
        state.ResumeTiming();
    }
}
BENCHMARK(ListSort)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer of the list sort: the same texts in the same collation, already at hand.
void StdSortOfTheTexts(benchmark::State& state)
{
    // Used only for its node names; no window is created and Fill is not called.
    CBenchTab names;
    const auto collation = GetProcessCollation();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Copied afresh for each pass, because the sort works in place and a second pass would
        // otherwise get sorted input.
        std::vector<CString> texts;
        texts.reserve(names.nodes.size());
        for (const Node& node : names.nodes)
            texts.emplace_back(node.name.c_str());
        state.ResumeTiming();
        std::sort(texts.begin(), texts.end(), [&collation](const CString& a, const CString& b) {
            return collation->CompareNoCase(a.GetString(), b.GetString()) < 0;
        });
        benchmark::DoNotOptimize(texts.data());
    }
}
BENCHMARK(StdSortOfTheTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

// 200 controls of a resizing dialog, every fourth kind of anchor, one chain of sharers.
class CBenchResizingDialog : public CResizingDialog
{
public:
    CBenchResizingDialog() : CResizingDialog(1)
    {
        const BYTE kinds[] = {0x01, 0x02, 0x42, 0xC0};
        for (int position = 1; position <= 200; ++position)
        {
            // Positions 1 to 3 form the chain, each passing the position before it (0, 1, 2). The
            // rest cycle through the table: 4 takes 0x01, 5 takes 0x02, 6 takes 0x42, 7 takes
            // 0xC0.
            if (position <= 3)
                SetAnchors(position, position == 1 ? 0x40 : 0x44, position - 1, kEndOfList);
            else
                SetCtrlAnchor(position, kinds[position % 4]);
            // Every rectangle is 80 wide and 20 high; position 5 gets (5, 10, 85, 30).
            m_mapLayout[position] = CRect(position, position * 2, position + 80, position * 2 + 20);
        }
    }
    // What OnSize computes for its children.
    int Place(int dx, int dy) const
    {
        int sum = 0;
        for (int position = 1; position <= 200; ++position)
        {
            AnchorRecord anchor;
            anchor.flags = m_nDefaultAnchor;
            // A position without its own record keeps the default flags set above. The lookup uses
            // find because this method is const and must not insert.
            if (const auto it = m_mapAnchors.find(position); it != m_mapAnchors.end())
                anchor = it->second;
            const auto layout = m_mapLayout.find(position);
            if (anchor.flags == 0 || layout == m_mapLayout.end())
                continue;
            // Adding up the right edges makes the result depend on every placement, so none can be
            // optimised away.
            sum += PlaceControl(anchor, layout->second, dx, dy).right;
        }
        return sum;
    }
};

void PlaceTwoHundredControls(benchmark::State& state)
{
    CBenchResizingDialog dialog;
    int dx = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dialog.Place(dx, dx / 2));
        // Changes the size on each pass: 1, 8, 15 and so on up to 302, then 9. After the first
        // pass dx stays within 7 to 306.
        dx = dx % 300 + 7;
    }
}
BENCHMARK(PlaceTwoHundredControls)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    // The collation of a real language, as the program takes it at start.
    program.beforeWindows = [](const std::string&) { SetProcessCollation("cs_CZ.UTF-8"); };
    return RunBenchProgram(argc, argv, program);
}
