// One tick of the run cycle's schedules (TickPMCalendars, one new second each) over 10,000
// items on 2,000 variables in a zone with daylight saving: sets, lists, periodic and once
// items, daily, weekly, monthly and hourly windows, every write reaching a real process
// variable. The floor is the same number of items with unset windows. Goal: 1 ms per tick.
#include "korvo/events/PMCalendarRunTime.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/ProjectDocumentState.h"

#include "platform/base/Time.h"
#include "platform/base/TimeZone.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kVariables = 2000;
constexpr int kItemsPerVariable = 5;

class Variables : public CProjectDocumentState::VariableIndex
{
public:
    Variables()
    {
        for (int i = 0; i < kVariables; ++i)
        {
            auto variable = std::make_unique<CPMaker>();
            const std::string name = "VAR" + std::to_string(i);
            variable->SetText(kPMakerName, name.c_str());
            variable->Flags.ConstType = i % 2 == 0 ? kValueLong : kValueFloat;
            variable->Flags.SoftSchedulAllowed = 1;
            variable->PrepareForRun(FALSE, {});
            variable->SetStoredQuality(CPMaker::kQualityGood);
            m_byName.emplace(name, variable.get());
            m_variables.push_back(std::move(variable));
        }
        GetProjectDocumentState().m_pVariables = this;
    }
    ~Variables() override { GetProjectDocumentState().m_pVariables = nullptr; }

    CPMaker* FindPMakerByName(const char* name) override
    {
        auto found = m_byName.find(name);
        return found == m_byName.end() ? nullptr : found->second;
    }

private:
    std::vector<std::unique_ptr<CPMaker>> m_variables;
    std::unordered_map<std::string, CPMaker*> m_byName;
};

void Parse(CPMCalDate& rule, const char* text)
{
    CString typed(text);
    if (!rule.Parse(typed))
        throw std::runtime_error(std::string("rule text refused: ") + text);
}

struct Window
{
    const char* begin;
    const char* repeat;
};

// Windows by kind: daily, weekly with a day word, monthly, hourly, open all day.
const Window kWindows[] = {
    {"0:00:00", "1 0:00:00"},
    {"mo 0:00:00", "7 0:00:00"},
    {"2024.1.1 0:00:00", "0.1.0 0:00:00"},
    {"2024.1.1 0:00:00", "1:00:00"},
    {"", ""},
};

void AddItem(CPMCalendarItemSetArray& schedules, int variable, int item, const Window& window,
             bool withWindows)
{
    auto* scheduled = new CPMCalendarItem;
    scheduled->m_pName = schedules.Names().AddName(("VAR" + std::to_string(variable)).c_str());
    const bool once = item % 3 == 2;
    scheduled->m_nType = once ? CPMCalendarItem::kOnce : CPMCalendarItem::kPeriodic;
    scheduled->SetBeginFlagsFromType();
    if (withWindows)
    {
        Parse(scheduled->m_window.m_begin, window.begin);
        Parse(scheduled->m_window.m_repeat, window.repeat);
    }
    static const char* const kPeriods[] = {"0:01:00", "0:05:00", "0:00:10", "1:00:00", "0:00:01"};
    Parse(*scheduled, once ? "0:30:00" : kPeriods[(variable + item) % 5]);
    scheduled->SetValuesFromText(item % 2 == 0 ? "1/2/3/4" : "7.5");
    scheduled->m_bEnable = 1;
    scheduled->m_bStart = 1;
    schedules.AddItem(scheduled);
}

// Five items per variable: a set of five, a list of five lone items, a set of five of another
// kind of window, a list of two sets, and so on round the kinds of windows.
void Fill(bool withWindows)
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    schedules.DeleteAll();
    for (int variable = 0; variable < kVariables; ++variable)
    {
        for (int item = 0; item < kItemsPerVariable; ++item)
        {
            int kind = variable % 5;
            switch (variable % 4)
            {
            case 1:
                kind = item; // a list of five windows
                break;
            case 3:
                kind = item < 2 ? kind : (kind + 1) % 5; // a list of two sets
                break;
            default:
                break; // one set
            }
            AddItem(schedules, variable, item, kWindows[kind], withWindows);
        }
    }
    CheckPMCalendars(TRUE);
}

void Tick(benchmark::State& state, bool withWindows)
{
    SetConfiguredZone(*ParsePosixZone("CET-1CEST,M3.5.0,M10.5.0/3"));
    Variables variables;
    Fill(withWindows);
    LONGLONG now = CTime(2024, 3, 30, 23, 0, 0).GetTime(); // across a change of the clock
    StartPMCalendars(now);
    for (auto _ : state)
        TickPMCalendars(++now);
    state.counters["items"] = kVariables * kItemsPerVariable;
    state.SetItemsProcessed(state.iterations() * kVariables * kItemsPerVariable);
    StopPMCalendars(now);
    GetPMCalendars().DeleteAll();
    SetConfiguredZone(TimeZone{});
}

void BM_TickWithWindows(benchmark::State& state)
{
    Tick(state, true);
}

void BM_TickFloorUnsetWindows(benchmark::State& state)
{
    Tick(state, false);
}
} // namespace

BENCHMARK(BM_TickWithWindows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickFloorUnsetWindows)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
