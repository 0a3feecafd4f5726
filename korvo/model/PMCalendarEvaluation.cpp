// The schedules at run time: what a set and a list write or describe at a second, which item
// came due last, the binding of the variables with the checks of a run start, and the values
// applied when run mode starts.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/model/ConfigurationErrorList.h"
#include "korvo/model/PMCalTimeContext.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/ProjectDocumentState.h"
#include "lang/ids/Events.h"

#include <unordered_set>

namespace
{
constexpr UINT kMissingVariableId = IDS_SCHEDULE_CHECK_MISSING;
constexpr UINT kNotSchedulableId = IDS_SCHEDULE_CHECK_NOT_SCHEDULABLE;
constexpr UINT kMissingVariablesId = IDS_SCHEDULE_CHECK_MISSING_COUNT;
constexpr UINT kNotSchedulableCountId = IDS_SCHEDULE_CHECK_NOT_SCHEDULABLE_COUNT;

void AddLine(ConfigurationErrorList* errors, const CString& line)
{
    if (errors)
        errors->AddError(line);
}

// The later of two due items wins, and so does the later one of a tie.
void TakeLater(CPMCalendarItem*& best, LONGLONG& bestTime, CPMCalendarItem* item, LONGLONG time)
{
    // The test for an empty `best` comes before the time, so the starting value of `bestTime`
    // never competes with a real moment.
    if (item && (!best || time >= bestTime))
    {
        best = item;
        bestTime = time;
    }
}
} // namespace

// ---- item set

template <class Action>
void CPMCalendarItemSet::Evaluate(const CPMCalTimeContext& context, bool needsVariable, Action action)
{
    // Execute writes and so needs a bound variable; Describe passes false and works for unbound
    // schedules too.
    if (needsVariable && (!m_pName || !m_pName->m_pVariable))
        return;
    LONGLONG elapsed;
    if (!m_window.Check(context, elapsed))
        return;
    // The periodic items start over at the first second of an occurrence. This stands before the
    // once lookup, which may return, so a once item at second 0 does not prevent it. Describe
    // comes through here as well and resets the same indexes.
    if (elapsed == 0)
    {
        for (CPMCalendarItem* item : m_periodic)
            item->m_nIndex = -1;
    }
    // A once item due at this second stands for the whole set, even a disabled one.
    if (elapsed <= 0xFFFFFFFFLL)
    {
        auto once = m_once.find(static_cast<DWORD>(elapsed));
        if (once != m_once.end())
        {
            if (once->second->m_bEnable)
                action(*once->second);
            return;
        }
    }
    for (CPMCalendarItem* item : m_periodic)
    {
        if (item->TakePeriodicStep(elapsed))
            action(*item);
    }
}

void CPMCalendarItemSet::Execute(const CPMCalTimeContext& context)
{
    Evaluate(context, true, [](CPMCalendarItem& item) { item.WriteValue(); });
}

void CPMCalendarItemSet::Describe(const CPMCalTimeContext& context, CString& text)
{
    Evaluate(context, false, [&](CPMCalendarItem& item) { item.AppendDescription(context, text); });
}

CPMCalendarItem* CPMCalendarItemSet::GetDueItem(const CPMCalTimeContext& context, LONGLONG& time)
{
    LONGLONG elapsed;
    if (!m_window.Check(context, elapsed))
        return nullptr;
    // Turns moments within the window into calendar time, so that items of different sets can be
    // compared. At time 10000 with 400 elapsed the occurrence began at 9600, and a moment of 300
    // means due at 9900.
    const LONGLONG occurrence = context.m_time - elapsed;
    CPMCalendarItem* best = nullptr;
    LONGLONG bestTime = 0;
    for (CPMCalendarItem* item : m_items)
    {
        LONGLONG moment;
        // A disabled item is passed over here and an earlier one can win, whereas in Evaluate a
        // disabled once item still silences the set.
        if (item->m_bStart && item->m_bEnable && item->DueMoment(elapsed, moment))
            TakeLater(best, bestTime, item, occurrence + moment);
    }
    // `time` stays untouched when no item is due, so callers must look at the returned item first.
    if (best)
        time = bestTime;
    return best;
}

// ---- list of one variable

void CPMCalendarItemPMaker::Execute(const CPMCalTimeContext& context)
{
    // The children run in list order, so where several write at the same second the last one's
    // value is written last.
    for (CPMCalendarBase* child : m_children)
        child->Execute(context);
}

void CPMCalendarItemPMaker::Describe(const CPMCalTimeContext& context, CString& text)
{
    for (CPMCalendarBase* child : m_children)
        child->Describe(context, text);
}

CPMCalendarItem* CPMCalendarItemPMaker::GetDueItem(const CPMCalTimeContext& context, LONGLONG& time)
{
    CPMCalendarItem* best = nullptr;
    LONGLONG bestTime = 0;
    for (CPMCalendarBase* child : m_children)
    {
        LONGLONG childTime = 0;
        CPMCalendarItem* item = child->GetDueItem(context, childTime);
        // A child with nothing due returns null, which TakeLater ignores along with its time of 0.
        // On equal times the later child wins.
        TakeLater(best, bestTime, item, childTime);
    }
    if (best)
        time = bestTime;
    return best;
}

// ---- root

void CPMCalendarItemSetArray::ExecuteAll(const CPMCalTimeContext& context)
{
    for (CPMCalendarBase* node : m_nodes)
        node->Execute(context);
}

void CPMCalendarItemSetArray::ApplyAtStart(LONGLONG time)
{
    m_tLastEvaluation = 0;
    // One context serves all nodes, so they are judged at the same second. Each top node yields at
    // most one item to apply.
    const CPMCalTimeContext context(time);
    for (CPMCalendarBase* node : m_nodes)
    {
        LONGLONG due = 0;
        CPMCalendarItem* item = node->GetDueItem(context, due);
        if (!item)
            continue;
        // The value of the occurrence that came due last, even while the program was not
        // running then; older ones are not replayed.
        if (item->m_nType == CPMCalendarItem::kOnce)
        {
            if (item->m_bEnable)
                item->WriteValue();
        }
        else
        {
            // A periodic item is run as of its due moment, not the start time. If it came due at
            // 9900 and the run starts at 10000, a context for 10000 could fall between two of its
            // steps.
            item->Execute(CPMCalTimeContext(due));
        }
    }
}

// Looks up each name of the table and binds it, or binds null when unbinding. The result is the
// number of report lines, not of missing variables.
int CPMCalendarItemSetArray::BindVariables(BOOL unbind, BOOL report, ConfigurationErrorList* errors)
{
    std::unordered_set<const CPMName*> used;
    for (const CPMCalendarBase* node : m_nodes)
        used.insert(node->m_pName);
    CProjectDocumentState::VariableIndex* index = GetProjectDocumentState().m_pVariables;
    int missing = 0;
    int lines = 0;
    CPMNameArray& names = Names();
    for (int i = 0; i < names.GetSize(); ++i)
    {
        CPMName* entry = names.GetAt(i);
        CPMaker* variable = nullptr;
        if (!unbind)
        {
            variable = index ? index->FindPMakerByName(entry->m_strName) : nullptr;
            // A name that no top node uses is bound to null without being counted.
            if (!variable && used.count(entry) != 0)
            {
                ++missing;
                if (report && missing <= kReportedLines)
                {
                    CString line;
                    line.Format(kMissingVariableId, entry->m_strName.GetString());
                    AddLine(errors, line);
                    ++lines;
                }
            }
        }
        entry->Bind(variable);
    }
    // Counting goes on past the limit so that this line can give the full total. With
    // kReportedLines + 2 missing, the result is kReportedLines + 1.
    if (report && missing > kReportedLines)
    {
        CString line;
        line.Format(kMissingVariablesId, missing);
        AddLine(errors, line);
        ++lines;
    }
    return lines;
}

// Works on the bound variables, so BindVariables has to run first; items whose variable is not
// bound are skipped.
int CPMCalendarItemSetArray::CheckOperatorSchedules(BOOL report, ConfigurationErrorList* errors)
{
    std::vector<CPMCalendarItem*> items;
    CollectByHardness(items, CPMCalendarItem::kHardnessAll);
    std::unordered_set<const CPMaker*> seen;
    int count = 0;
    int lines = 0;
    for (const CPMCalendarItem* item : items)
    {
        CPMaker* variable = item->m_pName ? item->m_pName->m_pVariable : nullptr;
        // The insertion stands last, so `seen` holds just the variables that are not allowed, and
        // one with several items is counted and reported once.
        if (!variable || variable->Flags.SoftSchedulAllowed || !seen.insert(variable).second)
            continue;
        ++count;
        if (report && count <= kReportedLines)
        {
            CString line;
            line.Format(kNotSchedulableId, variable->GetNameText());
            AddLine(errors, line);
            ++lines;
        }
    }
    if (report && count > kReportedLines)
    {
        CString line;
        line.Format(kNotSchedulableCountId, count);
        AddLine(errors, line);
        ++lines;
    }
    return lines;
}
