// The schedule list's twelve columns.
#include "korvo/events/detail/PMCalendarColumn.h"

#include "korvo/events/detail/PMakerCalendarValuesDlg.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMCalendarItemSetArray.h"

#include "lang/Resource.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{
bool IsRunning()
{
    return GetMainFrameState().IsRunning() != FALSE;
}

// The set holding the item, when it lies in one.
CPMCalendarItemSet* OwningSet(CPMCalendarItem* item)
{
    // The static_cast is only valid for a parent of kind 1, so the kind is tested first. An item
    // with another parent or none gives null, and the callers then skip Reindex.
    return item->m_pParent && item->m_pParent->GetNodeKind() == 1
               ? static_cast<CPMCalendarItemSet*>(item->m_pParent)
               : nullptr;
}
} // namespace

// ---- the routing of the list's calls to the item

BOOL CPMCalendarColumn::ApplyText(DWORD_PTR rowObject, CString& text)
{
    // The row object is the item's pointer as an integer, and 0 means a row without an item. The
    // public calls answer for that case themselves, so the item versions they lead to are not
    // handed null by them.
    return rowObject ? ApplyItemText(Item(rowObject), text) : FALSE;
}

BOOL CPMCalendarColumn::IsEditable(DWORD_PTR rowObject)
{
    return rowObject ? IsItemEditable(Item(rowObject)) : FALSE;
}

// Whether a cell may change at run time is asked of the item, not of the column. The value column
// overrides this with a rule of its own.
BOOL CPMCalendarColumn::CanEdit(DWORD_PTR rowObject)
{
    return rowObject ? Item(rowObject)->CanEditAtRunTime() : FALSE;
}

BOOL CPMCalendarColumn::IsComboEditable(DWORD_PTR rowObject)
{
    return rowObject ? IsItemComboEditable(Item(rowObject)) : FALSE;
}

void CPMCalendarColumn::GetCellText(DWORD_PTR rowObject, CString& text)
{
    // Emptied first because several GetItemText versions write nothing when there is nothing to
    // show, such as an item without a name. The cell then stays blank instead of keeping the
    // caller's old text.
    text.Empty();
    if (rowObject)
        GetItemText(Item(rowObject), text);
}

// The defaults from here on refuse every edit, so a column that overrides none of them, like the
// name and the comment, is read-only.
BOOL CPMCalendarColumn::ApplyItemText(CPMCalendarItem*, CString&)
{
    return FALSE;
}

BOOL CPMCalendarColumn::Reserved15()
{
    return FALSE;
}

BOOL CPMCalendarColumn::IsItemEditable(CPMCalendarItem*)
{
    return FALSE;
}

BOOL CPMCalendarColumn::IsItemComboEditable(CPMCalendarItem*)
{
    return FALSE;
}

void CPMCalendarColumn::GetItemText(CPMCalendarItem*, CString&) {}

// The match is exact, and of equal texts the lowest index wins. Callers store the index or map it
// to a value, so -1 has to be tested before use.
int CPMCalendarColumn::FindChoice(const CString& text) const
{
    for (int i = 0; i < m_arrChoices.GetSize(); ++i)
        if (m_arrChoices[i] == text)
            return i;
    return -1;
}

CString CPMCalendarColumn::Choice(int index) const
{
    return index >= 0 && index < m_arrChoices.GetSize() ? m_arrChoices[index] : CString("???");
}

void CPMCalendarColumn::LoadChoiceIds(const UINT* ids, int count)
{
    m_arrChoices.RemoveAll();
    for (int i = 0; i < count; ++i)
    {
        CString text;
        // A string that cannot be loaded still takes its place in the array. If it were skipped,
        // the later choices would move down by one: a missing text for type 0 would turn "once"
        // from 1 into 0.
        if (!text.LoadString(ids[i]))
            text = "???";
        m_arrChoices.Add(text);
    }
}

// ---- name and comment

CPMCalendarColumn_Name::CPMCalendarColumn_Name() : CPMCalendarColumn(IDS_SCHEDULE_COLUMN_NAME, 0, 50) {}

void CPMCalendarColumn_Name::GetItemText(CPMCalendarItem* item, CString& text)
{
    if (item->m_pName)
        text = item->m_pName->m_strName;
}

CPMCalendarColumn_Comment::CPMCalendarColumn_Comment() : CPMCalendarColumn(IDS_SCHEDULE_COLUMN_COMMENT, 1, 50)
{}

void CPMCalendarColumn_Comment::GetItemText(CPMCalendarItem* item, CString& text)
{
    if (item->m_pName)
        text = item->m_pName->m_strComment;
}

// ---- the window

BOOL CPMCalendarColumn_Window::IsItemEditable(CPMCalendarItem*)
{
    return TRUE;
}

void CPMCalendarColumn_Window::GetItemText(CPMCalendarItem* item, CString& text)
{
    // The three window columns share this code and differ only in Rule, which picks the begin, end
    // or repeat date of the item's window.
    Rule(item).Format(text);
}

BOOL CPMCalendarColumn_Window::ApplyItemText(CPMCalendarItem* item, CString& text)
{
    if (!Rule(item).Parse(text))
        return FALSE;
    // An item directly below the root stays where it is and only its rule changes. One that lies
    // deeper, in a set, is taken out and given to the root again, so that AddItem decides anew
    // where it belongs.
    CPMCalendarBase* parent = item->m_pParent;
    if (parent && parent->m_pParent && item->m_pName)
    {
        // The root is taken before the parent may go (a set left with one item is replaced).
        auto* root = dynamic_cast<CPMCalendarItemSetArray*>(item->GetRoot());
        if (root)
        {
            // The old parent is not touched after this call, since it may be gone. The item's link
            // to it is cleared before the root takes the item.
            parent->RemoveChild(item);
            item->m_pParent = nullptr;
            root->AddItem(item);
        }
    }
    return TRUE;
}

CPMCalendarColumn_BeginOffset::CPMCalendarColumn_BeginOffset()
    : CPMCalendarColumn_Window(IDS_SCHEDULE_COLUMN_BEGIN_OFFSET, 2, 50)
{}

CPMCalDate& CPMCalendarColumn_BeginOffset::Rule(CPMCalendarItem* item)
{
    return item->m_window.m_begin;
}

CPMCalendarColumn_End::CPMCalendarColumn_End() : CPMCalendarColumn_Window(IDS_SCHEDULE_COLUMN_END, 3, 50) {}

CPMCalDate& CPMCalendarColumn_End::Rule(CPMCalendarItem* item)
{
    return item->m_window.m_end;
}

CPMCalendarColumn_BeginPeriod::CPMCalendarColumn_BeginPeriod()
    : CPMCalendarColumn_Window(IDS_SCHEDULE_COLUMN_REPETITION, 4, 50)
{}

CPMCalDate& CPMCalendarColumn_BeginPeriod::Rule(CPMCalendarItem* item)
{
    return item->m_window.m_repeat;
}

// ---- enable and start

CPMCalendarColumn_Enable::CPMCalendarColumn_Enable(UINT captionId, int id, int width)
    : CPMCalendarColumn(captionId ? captionId : IDS_SCHEDULE_COLUMN_ENABLE, id, width)
{
    // The call names its class because a constructor could not reach a derived version anyway. The
    // start column gets the same no and yes choices from here.
    CPMCalendarColumn_Enable::LoadChoices();
}

void CPMCalendarColumn_Enable::LoadChoices()
{
    // The order matters: the index of a choice is used as the flag, 0 for no and 1 for yes.
    static const UINT ids[] = {IDS_SCHEDULE_CHOICE_NO, IDS_SCHEDULE_CHOICE_YES};
    LoadChoiceIds(ids, 2);
}

BOOL CPMCalendarColumn_Enable::IsItemComboEditable(CPMCalendarItem* item)
{
    // While the schedule runs, only items of the freest hardness can be switched. The start column
    // inherits this rule.
    return !IsRunning() || item->m_nHardness == CPMCalendarItem::kHardnessAll;
}

void CPMCalendarColumn_Enable::GetItemText(CPMCalendarItem* item, CString& text)
{
    // While running, a named item whose name has no variable shows "no" even when m_bEnable is
    // set. Only the display changes, the flag keeps its value, and an item without a name shows
    // its flag as it is.
    const bool acts = !IsRunning() || !item->m_pName || item->m_pName->m_pVariable;
    text = Choice(item->m_bEnable && acts ? 1 : 0);
}

BOOL CPMCalendarColumn_Enable::ApplyItemText(CPMCalendarItem* item, CString& text)
{
    const int choice = FindChoice(text);
    if (choice < 0)
        return FALSE;
    item->m_bEnable = choice != 0;
    return TRUE;
}

CPMCalendarColumn_Start::CPMCalendarColumn_Start()
    : CPMCalendarColumn_Enable(IDS_SCHEDULE_COLUMN_START, 8, 50)
{}

void CPMCalendarColumn_Start::GetItemText(CPMCalendarItem* item, CString& text)
{
    // Unlike the enable column, this shows the plain flag, running or not.
    text = Choice(item->m_bStart ? 1 : 0);
}

BOOL CPMCalendarColumn_Start::ApplyItemText(CPMCalendarItem* item, CString& text)
{
    const int choice = FindChoice(text);
    if (choice < 0)
        return FALSE;
    item->m_bStart = choice != 0;
    return TRUE;
}

// ---- type

CPMCalendarColumn_Type::CPMCalendarColumn_Type() : CPMCalendarColumn(IDS_SCHEDULE_COLUMN_TYPE, 6, 50)
{
    CPMCalendarColumn_Type::LoadChoices();
}

void CPMCalendarColumn_Type::LoadChoices()
{
    // The order must follow the values of m_nType, because ApplyItemText stores the index of the
    // choice as the type.
    static const UINT ids[] = {IDS_SCHEDULE_TYPE_PERIODIC, IDS_SCHEDULE_TYPE_ONCE};
    LoadChoiceIds(ids, 2);
}

BOOL CPMCalendarColumn_Type::IsItemComboEditable(CPMCalendarItem*)
{
    return TRUE;
}

void CPMCalendarColumn_Type::GetItemText(CPMCalendarItem* item, CString& text)
{
    text = item->m_nType == 0 || item->m_nType == 1 ? Choice(item->m_nType) : CString("???");
}

BOOL CPMCalendarColumn_Type::ApplyItemText(CPMCalendarItem* item, CString& text)
{
    const int choice = FindChoice(text);
    if (choice < 0)
        return FALSE;
    item->m_nType = choice;
    // The steps depend on the type just stored. The begin flags are derived from it, and the two
    // Allows questions below are asked of the changed item, so values and count are trimmed by the
    // new type and not by the old one.
    item->SetBeginFlagsFromType();
    item->Normalize();
    if (!item->AllowsValueList() && item->m_values.size() > 1)
        item->CopyValues(*item);
    // -1 stands for no count. A count of 5 on a type that allows none becomes -1, and its cell
    // goes blank.
    if (!item->AllowsRepeatCount() && item->m_nRepeatCount >= 0)
        item->m_nRepeatCount = -1;
    // A set keeps its once and periodic items apart: a changed type moves the item between them.
    if (CPMCalendarItemSet* set = OwningSet(item))
        set->Reindex();
    return TRUE;
}

// ---- hardness

CPMCalendarColumn_Hardness::CPMCalendarColumn_Hardness()
    : CPMCalendarColumn(IDS_SCHEDULE_COLUMN_HARDNESS, 7, 40)
{
    CPMCalendarColumn_Hardness::LoadChoices();
}

void CPMCalendarColumn_Hardness::LoadChoices()
{
    static const UINT ids[] = {IDS_SCHEDULE_HARDNESS_FIXED, IDS_SCHEDULE_HARDNESS_VALUES,
                               IDS_SCHEDULE_HARDNESS_FREE};
    LoadChoiceIds(ids, 3);
}

BOOL CPMCalendarColumn_Hardness::IsItemComboEditable(CPMCalendarItem* item)
{
    // While running, the hardness of a named item is locked; an item without a name can still be
    // changed.
    return !IsRunning() || !item->m_pName;
}

void CPMCalendarColumn_Hardness::GetItemText(CPMCalendarItem* item, CString& text)
{
    switch (item->m_nHardness)
    {
    case CPMCalendarItem::kHardnessNone:
        text = Choice(0);
        break;
    case CPMCalendarItem::kHardnessValues:
        text = Choice(1);
        break;
    case CPMCalendarItem::kHardnessAll:
        text = Choice(2);
        break;
    default:
        text = "???";
        break;
    }
}

BOOL CPMCalendarColumn_Hardness::ApplyItemText(CPMCalendarItem* item, CString& text)
{
    // This table is the reverse of the switch in GetItemText and must keep the order of
    // LoadChoices: choice 1 is shown for kHardnessValues and stored as kHardnessValues.
    static const LONG hardness[] = {CPMCalendarItem::kHardnessNone, CPMCalendarItem::kHardnessValues,
                                    CPMCalendarItem::kHardnessAll};
    const int choice = FindChoice(text);
    if (choice < 0 || choice > 2)
        return FALSE;
    item->m_nHardness = hardness[choice];
    return TRUE;
}

// ---- the begin rule

CPMCalendarColumn_TimePeriod::CPMCalendarColumn_TimePeriod()
    : CPMCalendarColumn(IDS_SCHEDULE_COLUMN_TIME_PERIOD, 9, 100)
{}

BOOL CPMCalendarColumn_TimePeriod::IsItemEditable(CPMCalendarItem*)
{
    return TRUE;
}

void CPMCalendarColumn_TimePeriod::GetItemText(CPMCalendarItem* item, CString& text)
{
    item->Format(text);
}

BOOL CPMCalendarColumn_TimePeriod::ApplyItemText(CPMCalendarItem* item, CString& text)
{
    if (!item->Parse(text))
        return FALSE;
    // Only an accepted rule gets this far. The set is reindexed because its order may rest on the
    // begin rule that has just changed.
    if (CPMCalendarItemSet* set = OwningSet(item))
        set->Reindex();
    return TRUE;
}

// ---- repetition count

CPMCalendarColumn_NTimes::CPMCalendarColumn_NTimes()
    : CPMCalendarColumn(IDS_SCHEDULE_COLUMN_REPEAT_COUNT, 10, 50)
{}

BOOL CPMCalendarColumn_NTimes::IsItemEditable(CPMCalendarItem* item)
{
    return item->AllowsRepeatCount();
}

void CPMCalendarColumn_NTimes::GetItemText(CPMCalendarItem* item, CString& text)
{
    // Without a count nothing is written, which leaves the cell blank. ApplyItemText reads a blank
    // cell back as -1, so both directions agree.
    if (item->m_nRepeatCount != -1)
        text.Format("%d", static_cast<int>(item->m_nRepeatCount));
}

BOOL CPMCalendarColumn_NTimes::ApplyItemText(CPMCalendarItem* item, CString& text)
{
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty())
    {
        item->m_nRepeatCount = -1;
        return TRUE;
    }
    // The whole text must be one number: "3x" is not a count of three.
    const char* begin = trimmed.GetString();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    const long count = std::strtol(begin, &end, 10);
    // "0" and "-2" fail the lower bound. "99999999999" fails through ERANGE where long has 32 bits
    // and through INT_MAX where it has 64. In each case the old count stays.
    if (end == begin || *end != '\0' || errno == ERANGE || count < 1 || count > INT_MAX)
        return FALSE;
    item->m_nRepeatCount = static_cast<LONG>(count);
    return TRUE;
}

// ---- values

CPMCalendarColumn_Value::CPMCalendarColumn_Value() : CPMCalendarColumn(IDS_SCHEDULE_COLUMN_VALUE, 11, 100) {}

BOOL CPMCalendarColumn_Value::CanEdit(DWORD_PTR rowObject)
{
    return rowObject ? Item(rowObject)->CanEditValuesAtRunTime() : FALSE;
}

BOOL CPMCalendarColumn_Value::IsItemEditable(CPMCalendarItem*)
{
    return TRUE;
}

void CPMCalendarColumn_Value::GetItemText(CPMCalendarItem* item, CString& text)
{
    text = item->GetValuesText();
}

BOOL CPMCalendarColumn_Value::ApplyItemText(CPMCalendarItem* item, CString& text)
{
    // The text is read into a scratch item, so a text that fails leaves the real values untouched.
    // An empty list is refused as well: the values cannot be cleared through this cell.
    CPMCalendarItem read;
    read.Init(TRUE);
    if (!read.SetValuesFromText(text) || read.m_values.empty())
        return FALSE;
    item->CopyValues(read);
    return TRUE;
}

BOOL CPMCalendarColumn_Value::IsToggleCell(DWORD_PTR rowObject)
{
    // Only periodic items open the value dialog; other items have their values edited as text.
    return rowObject && IsItemEditable(Item(rowObject)) &&
           Item(rowObject)->m_nType == CPMCalendarItem::kPeriodic;
}

BOOL CPMCalendarColumn_Value::ToggleCell(DWORD_PTR rowObject)
{
    if (!IsToggleCell(rowObject))
        return FALSE;
    CPMakerCalendarValuesDlg dialog(Item(rowObject), m_pDialogParent);
    // TRUE reports a change, so leaving the dialog in any way but OK counts as none.
    return dialog.DoModal() == IDOK;
}
