// The message and catch fields by themselves, as the engine hands them records: the error
// counter per message record (2,000 messages raised and cleared), the error value field per
// record, and the multiple catch field of 40 variables per variable and record.
#include "korvorep/core/ErrorMessage.h"
#include "korvorep/core/EvalState.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/ErrorCounter.h"
#include "korvorep/items/ErrorValue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kMessages = 2000;
constexpr DWORD kStart = 1706659200;
// Records between clearings, so that the rows stay a day's worth.
constexpr int kRecordsPerDay = 40000;

void MessageCounter(benchmark::State& state)
{
    GetEvalState() = ReportEvalState{};
    GetEvalState().evalStart = kStart;
    GetEvalState().evalEnd = kStart + 86400;
    CErrorMessage definition;
    definition.m_first = 1;
    definition.m_third = 1;
    CErrorCounter counter;
    int record = 0;
    for (auto _ : state)
    {
        // Message m raised, later cleared: 0x70 and 0x80 in turn over the 2,000 messages.
        const int message = record % kMessages;
        const int kind = (record / kMessages) % 2 == 0 ? 0x70 : 0x80;
        counter.ProcessMessageRecord(kStart + static_cast<DWORD>(record), message, kind, &definition);
        if (++record == kRecordsPerDay * 10)
        {
            record = 0;
            counter.ClearResults();
        }
    }
    benchmark::DoNotOptimize(counter.GetRowCount());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MessageCounter);

void MessageList(benchmark::State& state)
{
    GetEvalState() = ReportEvalState{};
    CErrorMessage definition;
    definition.m_first = 1;
    definition.m_third = 1;
    CErrorValue list;
    list.m_messageGroups = 0xFFFF;
    int record = 0;
    for (auto _ : state)
    {
        const int message = record % kMessages;
        const int kind = (record / kMessages) % 2 == 0 ? 0x70 : 0x80;
        list.ProcessMessageRecord(kStart + static_cast<DWORD>(record), message, kind, &definition);
        if (++record == kRecordsPerDay)
        {
            record = 0;
            list.ClearResults();
        }
    }
    benchmark::DoNotOptimize(list.GetRowCount());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MessageList);

// 40 variables; at each record one of them changes (a row), the others hold their values.
void CatchFortyVariables(benchmark::State& state)
{
    GetEvalState() = ReportEvalState{};
    GetEvalState().noCurrentValues = FALSE;
    GetEvalState().recordStep = 1;
    CPMakerNameMap variables;
    CCatchMult field;
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "V" + std::to_string(i);
        auto variable = std::make_unique<CPMaker>();
        variable->m_strName = name.c_str();
        variable->m_valueKind = 1;
        variable->SetRawFromLong(i);
        variable->m_noValue = 0;
        variables.emplace(name, std::move(variable));
        field.m_names.push_back(name.c_str());
    }
    field.BindVariables(variables);
    std::vector<CPMaker*> bound = field.GetBoundVariables();
    int record = 0;
    LONG value = 0;
    for (auto _ : state)
    {
        bound[static_cast<std::size_t>(record % 40)]->SetRawFromLong(++value);
        field.ProcessRecord(kStart + static_cast<DWORD>(record), kStart + static_cast<DWORD>(record) + 1,
                            0x40, 0x40);
        if (++record == kRecordsPerDay)
        {
            record = 0;
            field.ClearResults();
        }
    }
    benchmark::DoNotOptimize(field.GetRowCount());
    // Variables examined.
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(CatchFortyVariables);
} // namespace
