// The run cycle's test pass over one page and the layout of its items: 5,000 items of ten
// dynamic objects each (50,000 objects). The test pass asks every item for its value states,
// refreshes every object and settles the validity bytes, as the redraw state of the run cycle
// does; the layout gives every item a new screen rectangle, which lays out its objects. Beside
// them, a bare loop over the same page that calls one virtual operation per object, the
// least any pass over the objects costs.
//
// Counter: ns_per_object (one core).
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kItems = 5000;
constexpr int kObjectsPerItem = 10;
constexpr int kObjects = kItems * kObjectsPerItem;

// What an object shows: a value and its state, as a bound process variable gives them.
struct Variable
{
    LONG value = 0;
    int state = 0;
};

// A dynamic object that shows one variable: its value state is the variable's, and a refresh
// reports a change when the value differs from the one shown.
class CBenchObject : public CKisRect
{
public:
    explicit CBenchObject(const Variable* variable) : m_variable(variable) {}
    int GetValueState() override { return m_variable->state; }
    BOOL Refresh() override
    {
        if (m_variable->value == m_shown)
            return FALSE;
        m_shown = m_variable->value;
        return TRUE;
    }
    // The bare loop's one call.
    BOOL IsEnabled() override { return m_shown >= 0; }

private:
    const Variable* m_variable;
    LONG m_shown = 0;
};

struct Page
{
    COnePage page;
    std::vector<Variable> variables = std::vector<Variable>(kObjects);
    std::mt19937 random{1};

    Page()
    {
        for (int i = 0; i < kItems; ++i)
        {
            auto* item = new COneItem;
            item->m_rcDesign = {0, 0, 100, 200};
            item->m_rect = {0, 0, 200, 100};
            for (int o = 0; o < kObjectsPerItem; ++o)
            {
                auto* object =
                    new CBenchObject(&variables[static_cast<std::size_t>(i * kObjectsPerItem + o)]);
                object->m_rcDesign = {static_cast<SHORT>(o * 10), static_cast<SHORT>(o * 5),
                                      static_cast<SHORT>(o * 10 + 8), static_cast<SHORT>(o * 5 + 40)};
                object->m_nLayout = static_cast<BYTE>(o % 4 == 0   ? 0x03
                                                      : o % 4 == 1 ? 0x02
                                                      : o % 4 == 2 ? 0x11
                                                                   : 0x50);
                item->AddObject(object);
            }
            page.AddItem(item);
        }
    }

    // One cycle's worth of new values: one variable in a hundred changes; the variables whose
    // values were not good become good again and one in a thousand others are not (mostly
    // bad, some in their program-set state), as values come and go in a plant.
    void ChangeSome()
    {
        std::uniform_int_distribution<int> pick(0, kObjects - 1);
        for (int i = 0; i < kObjects / 100; ++i)
            ++variables[static_cast<std::size_t>(pick(random))].value;
        for (const int i : notGood)
            variables[static_cast<std::size_t>(i)].state = 0;
        notGood.clear();
        for (int i = 0; i < kObjects / 1000; ++i)
        {
            const int which = pick(random);
            variables[static_cast<std::size_t>(which)].state = i % 5 == 0 ? 1 : 2;
            notGood.push_back(which);
        }
    }
    std::vector<int> notGood;
};

Page& ThePage()
{
    static Page page;
    return page;
}

void SetCounters(benchmark::State& state)
{
    state.counters["ns_per_object"] = benchmark::Counter(
        kObjects * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareVirtualLoop(benchmark::State& state)
{
    Page& p = ThePage();
    for (auto _ : state)
    {
        p.ChangeSome();
        int enabled = 0;
        for (int i = 0; i < p.page.GetItemCount(); ++i)
        {
            COneItem* item = p.page.GetItem(i);
            for (int o = 0; o < item->GetObjectCount(); ++o)
                enabled += item->GetObject(o)->IsEnabled();
        }
        benchmark::DoNotOptimize(enabled);
    }
    SetCounters(state);
}
BENCHMARK(BM_BareVirtualLoop)->Unit(benchmark::kMicrosecond);

void BM_TestPass(benchmark::State& state)
{
    Page& p = ThePage();
    for (auto _ : state)
    {
        p.ChangeSome();
        int changed = 0;
        for (int i = 0; i < p.page.GetItemCount(); ++i)
        {
            COneItem* item = p.page.GetItem(i);
            item->UpdateValueStates();
            changed += item->Refresh();
            item->NormalizeValueStates();
        }
        benchmark::DoNotOptimize(changed);
    }
    SetCounters(state);
}
BENCHMARK(BM_TestPass)->Unit(benchmark::kMicrosecond);

void BM_Layout(benchmark::State& state)
{
    Page& p = ThePage();
    int step = 0;
    for (auto _ : state)
    {
        // The items grow and shrink by turns, as zooming the page does.
        const LONG size = 150 + (step++ % 2) * 100;
        for (int i = 0; i < p.page.GetItemCount(); ++i)
            p.page.GetItem(i)->SetRect(RECT{10, 20, 10 + 2 * size, 20 + size});
    }
    SetCounters(state);
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    RegisterScreenClasses();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
