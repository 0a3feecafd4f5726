// Drives report items as the evaluation engine does, over the report generator's evaluation
// state: the evaluated interval and its planned end, the flag that the variables hold no fresh
// values, run-time variables with values (valid, invalid, out of date) bound by name, and spans
// of records (the time of the previous record and of the next, and their kinds) handed to items,
// the end of the interval moving to each span's end as the engine's reading moves it.
#pragma once

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/PMaker.h"

#include <memory>
#include <string>

namespace korvo::test
{
// Record kinds of the archive as the items see them.
constexpr int kKindStart = 0x00;
constexpr int kKind10 = 0x10;
constexpr int kKindSection = 0x20;
constexpr int kKindValues = 0x40;
constexpr int kKindTexts = 0x50;
constexpr int kKindInvalidated = 0x60;

class ReportItemDriver
{
public:
    ReportItemDriver(DWORD start, DWORD plannedEnd)
    {
        ReportEvalState& state = GetEvalState();
        state.evalStart = start;
        state.evalEnd = start;
        state.plannedEnd = plannedEnd;
        state.noCurrentValues = FALSE;
    }

    // A variable of the name (made on first use) with a valid float value.
    CPMaker& Variable(const std::string& name, float value)
    {
        CPMaker& variable = Find(name);
        variable.m_valueKind = 2;
        variable.SetRawFromFloat(value);
        variable.m_noValue = 0;
        return variable;
    }
    // A variable with a valid whole-number value.
    CPMaker& LongVariable(const std::string& name, LONG value)
    {
        CPMaker& variable = Find(name);
        variable.m_valueKind = 1;
        variable.SetRawFromLong(value);
        variable.m_noValue = 0;
        return variable;
    }
    void SetInvalid(const std::string& name, BOOL invalid) { Find(name).m_noValue = invalid ? 1 : 0; }
    void SetOutOfDate(const std::string& name, BOOL outOfDate) { Find(name).m_outOfDate = outOfDate ? 1 : 0; }
    // The variables hold no fresh archived values (after a start record, a gap ...).
    void SetStale(BOOL stale) { GetEvalState().noCurrentValues = stale; }

    BOOL Bind(CKisRect& item) { return item.BindVariables(m_variables); }
    // One span: the variables held their values from `from` to `to`.
    void Span(CKisRect& item, DWORD from, DWORD to, int fromKind, int toKind)
    {
        GetEvalState().evalEnd = to;
        item.ProcessRecord(from, to, fromKind, toKind);
    }

    CPMakerNameMap m_variables;

private:
    CPMaker& Find(const std::string& name)
    {
        auto& slot = m_variables[name];
        if (!slot)
        {
            slot = std::make_unique<CPMaker>();
            slot->m_strName = name.c_str();
        }
        return *slot;
    }
};
} // namespace korvo::test
