// The schedule item: its value list, copies, rights, the values it writes and describes, and
// when it came due.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMCalTimeContext.h"
#include "korvo/model/PMaker.h"
#include "korvo/util/LocaleTime.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{
// A value cut toward zero into a long; beyond the long's range the nearest long, and what is
// no number 0.
LONG TruncateToLong(double value)
{
    // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The limits are tested on the double, because casting a value outside the target's range is
    // undefined. Inside the range the cast drops the fraction: 3.9 gives 3 and -3.9 gives -3.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return static_cast<LONG>(-2147483647 - 1);
    return static_cast<LONG>(value);
}

// Narrows a double for WriteFloat. Values beyond the float's range, infinities included, end at
// plus or minus FLT_MAX, so 1e300 becomes FLT_MAX; NaN is passed on as NaN.
float ToFloat(double value)
{
    if (std::isnan(value))
        return static_cast<float>(value);
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}
} // namespace

CPMCalendarBase* CPMCalendarItem::GetRoot()
{
    return m_pParent ? m_pParent->GetRoot() : nullptr;
}

CPMCalendarBase* CPMCalendarItem::Clone(CPMCalendarBase* newParent) const
{
    auto* clone = new CPMCalendarItem;
    clone->m_nType = m_nType;
    clone->SetBeginFlagsFromType();
    // The constructor has just drawn a fresh serial; it is overwritten so that source and clone
    // can be recognized as the same item.
    clone->m_nSerial = m_nSerial;
    clone->m_bEnable = m_bEnable;
    clone->m_bStart = m_bStart;
    clone->m_nHardness = m_nHardness;
    // The rule is copied after the type and its flags are set, the same order as in
    // CopySettingsFrom.
    clone->CopyBeginFrom(*this);
    clone->m_nRepeatCount = m_nRepeatCount;
    // The whole value list, as it is: a clone takes the place of its source when a working
    // copy is applied, so an empty list stays empty and a once item keeps what it has.
    clone->m_values = m_values;
    clone->m_valid = m_valid;
    clone->m_dValue = m_dValue;
    clone->m_bValueValid = m_bValueValid;
    clone->m_nIndex = m_nIndex;
    clone->m_nValueCount = m_nValueCount;
    // The entry is shared, not copied: source and clone point to one CPMName, which neither of
    // them owns.
    clone->m_pName = m_pName;
    clone->m_window.CopyFrom(m_window);
    // Set after CopyBeginFrom on purpose: CopyFrom re-indexes a parent that is a set, and the new
    // parent does not list the clone yet. Entering the clone in the parent's list is left to the
    // caller.
    clone->m_pParent = newParent;
    return clone;
}

void CPMCalendarItem::FillList(PMCalendarRowSink& list)
{
    list.InsertItemRow(this);
}

BOOL CPMCalendarItem::CanEditAtRunTime() const
{
    if (!m_pName)
        return TRUE;
    const CMainFrameState& state = GetMainFrameState();
    if (!state.IsRunning())
        return state.HasFullRights();
    if (!state.CanScheduleVariables())
        return FALSE;
    // An entry without a bound variable skips these checks, and the hardness alone decides.
    if (CPMaker* variable = m_pName->m_pVariable)
    {
        if (!variable->CanUserWrite() || !variable->Flags.SoftSchedulAllowed)
            return FALSE;
    }
    return m_nHardness == kHardnessAll;
}

BOOL CPMCalendarItem::CanEditValuesAtRunTime() const
{
    if (!m_pName)
        return TRUE;
    const CMainFrameState& state = GetMainFrameState();
    if (!state.IsRunning())
        return state.HasFullRights();
    if (!state.CanScheduleVariables())
        return FALSE;
    if (CPMaker* variable = m_pName->m_pVariable)
    {
        if (!variable->CanUserWrite())
            return FALSE;
    }
    return m_nHardness == kHardnessAll || m_nHardness == kHardnessValues;
}

BOOL CPMCalendarItem::AllowsValueList() const
{
    return m_nType == kPeriodic;
}

BOOL CPMCalendarItem::AllowsRepeatCount() const
{
    return m_nType == kPeriodic;
}

// ---- values

BOOL CPMCalendarItem::SetValuesFromText(const CString& source)
{
    // The old list is dropped before parsing, so a refused text does not bring it back. For
    // "1/x/3" the result is FALSE with the list holding just 1, which also becomes the current
    // value.
    m_nIndex = -1;
    m_values.clear();
    m_valid.clear();
    CString text = source;
    text.Trim();
    BOOL ok = TRUE;
    if (!text.IsEmpty())
    {
        int start = 0;
        for (;;)
        {
            // Find gives a negative position when no slash is left, which marks the last part. A
            // slash at the end therefore still opens one more, empty part: "1/2/" makes three
            // values, the third invalid.
            const int slash = text.Find('/', start);
            CString part = slash < 0 ? text.Mid(start) : text.Mid(start, slash - start);
            part.Trim();
            if (part.IsEmpty())
            {
                // The 0.0 is a placeholder that keeps both lists the same length; "5//7" gives the
                // values 5, 0, 7 with the validity 1, 0, 1.
                m_values.push_back(0.0);
                m_valid.push_back(0);
            }
            else
            {
                // One number at the start of the part; what follows it is not read. Texts
                // that are no finite number ("nan", "inf") are refused.
                char* end = nullptr;
                const double value = std::strtod(part, &end);
                // An end pointer still at the start means that no number was found. The finite
                // test also refuses overflow, since strtod returns infinity for a text such as
                // "1e999".
                if (end == part.GetString() || !std::isfinite(value))
                {
                    ok = FALSE;
                    break;
                }
                m_values.push_back(value);
                m_valid.push_back(1);
            }
            if (slash < 0)
                break;
            start = slash + 1;
        }
    }
    m_nValueCount = static_cast<LONG>(m_values.size());
    if (m_values.empty())
    {
        // With an empty list m_dValue keeps its former number; clearing the validity keeps
        // WriteValue from sending it.
        m_bValueValid = 0;
        return ok;
    }
    m_dValue = m_values[0];
    m_bValueValid = m_valid[0];
    return ok;
}

CString CPMCalendarItem::GetValuesText() const
{
    CString text;
    for (std::size_t i = 0; i < m_values.size(); ++i)
    {
        // The separator is written for invalid values too, so positions survive: 5, invalid, 7
        // becomes "5//7", which SetValuesFromText reads back the same way.
        if (i > 0)
            text += '/';
        if (i < m_valid.size() && m_valid[i] != 0)
            text += ScheduleValueText(m_values[i]);
    }
    return text;
}

BOOL CPMCalendarItem::CopyValues(const CPMCalendarItem& source)
{
    if (source.m_values.empty())
        return FALSE;
    // The receiving item's type decides, not the source's. A periodic item takes the list together
    // with the source's current value and index.
    if (AllowsValueList())
    {
        m_dValue = source.m_dValue;
        m_bValueValid = source.m_bValueValid;
        m_nIndex = source.m_nIndex;
        m_nValueCount = source.m_nValueCount;
        m_values = source.m_values;
        m_valid = source.m_valid;
        return TRUE;
    }
    const double first = source.m_values[0];
    // A source without validity bytes counts as valid.
    const BYTE firstValid = source.m_valid.empty() ? 1 : source.m_valid[0];
    m_values.assign(1, first);
    m_valid.assign(1, firstValid);
    m_dValue = first;
    m_bValueValid = firstValid;
    m_nValueCount = 1;
    m_nIndex = 0;
    // FALSE here does not mean that nothing was copied: from "3/4/5" a once item now holds 3, and
    // the result tells the caller that 4 and 5 were left behind.
    return source.m_values.size() == 1 ? TRUE : FALSE;
}

void CPMCalendarItem::AppendDescription(const CPMCalTimeContext& context, CString& text) const
{
    if (!m_bEnable)
        return;
    if (m_pName)
        text += m_pName->m_strName;
    const CLocaleTime time(context.m_time);
    text += '\t';
    text += time.FormatShortDate() + " " + time.FormatTime(TRUE, TRUE, FALSE, TRUE);
    text += '\t';
    // An invalid value leaves the third column empty; the tab before it and the line end are still
    // written.
    if (m_bValueValid)
    {
        if (m_pName && m_pName->m_bWholeNumber)
            text += FormatString("%d", static_cast<int>(TruncateToLong(m_dValue)));
        else
            text += FormatString("%g", m_dValue);
    }
    text += GetPMCalendarLineEnd();
}

void CPMCalendarItem::WriteValue() const
{
    CPMaker* variable = m_pName ? m_pName->m_pVariable : nullptr;
    if (!variable)
        return;
    if (!m_bValueValid)
        variable->SetInvalid();
    else if (variable->IsLng())
        variable->WriteLong(TruncateToLong(m_dValue));
    else
        variable->WriteFloat(ToFloat(m_dValue));
}

// ---- evaluation

bool CPMCalendarItem::TakePeriodicStep(LONGLONG elapsed)
{
    // Decides whether this exact second is a step and, with several values, moves the current
    // index and value to it. With a length of 600, elapsed 1200 is step 2, while 1201 is no step.
    if (!m_bEnable)
        return false;
    // A length of 0 counts as one second, which also keeps the divisions below from dividing by
    // zero.
    const LONGLONG period = m_nLength > 0 ? m_nLength : 1;
    if (elapsed % period != 0)
        return false;
    const LONGLONG step = elapsed / period;
    const auto count = static_cast<LONGLONG>(m_values.size());
    // The repeat count counts passes through the whole list: 2 repetitions of 3 values allow steps
    // 0 to 5, and step 6 is refused. Counts below 1 set no limit.
    if (m_nRepeatCount >= 1 && step >= m_nRepeatCount * count)
        return false;
    if (count > 1)
    {
        // The list starts over after its last value: with 3 values, step 4 takes index 1. A single
        // value needs no move, so the index then stays as it was.
        const auto index = static_cast<std::size_t>(step % count);
        m_nIndex = static_cast<LONG>(index);
        m_dValue = m_values[index];
        m_bValueValid = index < m_valid.size() ? m_valid[index] : 1;
    }
    return true;
}

bool CPMCalendarItem::DueMoment(LONGLONG elapsed, LONGLONG& moment) const
{
    if (m_nType == kOnce)
    {
        // A once item still ahead in its occurrence is not due yet.
        moment = m_nLength;
        return moment <= elapsed;
    }
    if (m_nType != kPeriodic)
        return false;
    const LONGLONG period = m_nLength > 0 ? m_nLength : 1;
    LONGLONG step = elapsed / period;
    if (m_nRepeatCount >= 1)
    {
        // A run of repetitions that has ended came due last at its last step.
        const LONGLONG steps = m_nRepeatCount * static_cast<LONGLONG>(m_values.size());
        // A limited item with an empty list has no step at all; going on would make the last step
        // -1.
        if (steps == 0)
            return false;
        // With a length of 600, 3 values and 2 repetitions, elapsed 5000 is step 8, cut to the
        // last step 5, so the moment is 3000.
        step = std::min(step, steps - 1);
    }
    moment = step * period;
    return true;
}

void CPMCalendarItem::Execute(const CPMCalTimeContext& context)
{
    if (!m_pName || !m_pName->m_pVariable)
        return;
    LONGLONG elapsed;
    if (!m_window.Check(context, elapsed))
        return;
    if (m_nType == kPeriodic)
    {
        // The first second of an occurrence forgets the index reached in the previous one.
        if (elapsed == 0)
            m_nIndex = -1;
        if (TakePeriodicStep(elapsed))
            WriteValue();
    }
    else if (m_nType == kOnce && elapsed == m_nLength && m_bEnable)
    {
        WriteValue();
    }
}

// Makes the same decision as Execute but works without a bound variable. It is not a pure query:
// through TakePeriodicStep it moves the current index and value as well.
void CPMCalendarItem::Describe(const CPMCalTimeContext& context, CString& text)
{
    LONGLONG elapsed;
    if (!m_window.Check(context, elapsed))
        return;
    if (m_nType == kPeriodic)
    {
        if (elapsed == 0)
            m_nIndex = -1;
        if (TakePeriodicStep(elapsed))
            AppendDescription(context, text);
    }
    else if (m_nType == kOnce && elapsed == m_nLength && m_bEnable)
    {
        AppendDescription(context, text);
    }
}

CPMCalendarItem* CPMCalendarItem::GetDueItem(const CPMCalTimeContext& context, LONGLONG& time)
{
    if (!m_bStart || !m_bEnable)
        return nullptr;
    LONGLONG elapsed;
    LONGLONG moment;
    if (!m_window.Check(context, elapsed) || !DueMoment(elapsed, moment))
        return nullptr;
    // The context's time less the elapsed seconds is the start of the occurrence. At time 10000
    // with 5000 elapsed and a moment of 3000 the item came due at 8000. The current value is not
    // moved here.
    time = context.m_time - elapsed + moment;
    return this;
}
