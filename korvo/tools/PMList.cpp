// CPMList. Selecting an item and making it the top row is done top row first: a selection
// made first would post a scroll that, arriving after, moves the item to the page's bottom.
#include "korvo/tools/detail/PMList.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "platform/ui/Window.h"

IMPLEMENT_DYNAMIC(CPMList, CListCtrlSorted)

namespace
{
// Turns a null variable or a null text into an empty string, so callers can hand the result
// straight to window calls and index searches without testing it.
const char* TextOf(CPMaker* variable, int index)
{
    const char* text = variable ? variable->GetText(index) : nullptr;
    return text ? text : "";
}
} // namespace

void CPMListColumn::GetCellText(DWORD_PTR rowObject, CString& text)
{
    // A zero row object leaves the caller's string as it came in; it is not emptied here.
    if (rowObject)
        GetVariableText(reinterpret_cast<CPMaker*>(rowObject), text);
}

void CPMListColumn_Name::GetVariableText(CPMaker* variable, CString& text)
{
    text = TextOf(variable, kPMakerName);
}

void CPMListColumn_Comment::GetVariableText(CPMaker* variable, CString& text)
{
    text = TextOf(variable, kTextComment);
}

CPMList::CPMList(BOOL singleSelection) : CListCtrlSorted(LCS_OWNROWS | (singleSelection ? LCS_SINGLESEL : 0))
{}

BOOL CPMList::Subclass(UINT id, CWnd* parent)
{
    if (!parent || !SubclassDlgItem(id, parent))
        return FALSE;
    CListCtrlColumnArray columns;
    columns.Add(&m_colName);
    columns.Add(&m_colComment);
    SetColumns(columns);
    CreateRowScrollBar();
    ModifyStyle(0, LVS_SHOWSELALWAYS);
    SetFullRowSelect(TRUE);
    // Indexes handed in earlier through SetSortedArrays are kept. If either one is missing, both
    // are taken from the document, so the two orders describe the same set of variables.
    if (!m_pByName || !m_pByComment)
    {
        CProjectDocumentState::VariableIndex* document = GetProjectDocumentState().m_pVariables;
        if (document)
        {
            // The document's indexes are brought up to date only while the program is not running;
            // during a run they are used as they stand.
            if (!GetMainFrameState().IsRunning())
                document->UpdatePMakerIndexes();
            m_pByName = document->GetPMakerIndexByName();
            m_pByComment = document->GetPMakerIndexByComment();
        }
    }
    if (!m_pActive)
        m_pActive = m_pByName;
    // With no indexes at all both pointers are null and compare equal, so an empty list starts in
    // name order.
    m_bByName = m_pActive == m_pByName;
    m_header.SetSortColumn(m_bByName ? 0 : 1, TRUE);
    SetTopRow(0, 1);
    return TRUE;
}

int CPMList::GetItemCount()
{
    return m_pActive ? m_pActive->GetSize() : 0;
}

DWORD_PTR CPMList::GetItemObject(int item)
{
    return reinterpret_cast<DWORD_PTR>(VariableAt(item));
}

CPMaker* CPMList::VariableAt(int item)
{
    // Row numbers outside the active index give null, including the -1 that stands for no
    // selection, so callers can pass a selection result directly.
    return m_pActive && item >= 0 && item < m_pActive->GetSize() ? m_pActive->GetVariable(item) : nullptr;
}

// The text of the column the list is currently sorted by, which is also what the linked key window
// shows.
CString CPMList::KeyText(CPMaker* variable) const
{
    return TextOf(variable, m_bByName ? kPMakerName : kTextComment);
}

void CPMList::SelectAtTop(int item)
{
    SetTopRow(item, 1);
    SelectSingleItem(item);
}

void CPMList::NotifyParent()
{
    CListCtrlSorted::NotifyParent();
    UpdateLinkedTexts();
}

// Each linked window is optional and skipped when its handle is null. Without a single selected
// row the variable is null, and the linked windows are emptied rather than left with the previous
// texts.
void CPMList::UpdateLinkedTexts()
{
    CPMaker* variable = VariableAt(GetSingleSelectedItem());
    if (m_hNameWnd)
        ::SetWindowText(m_hNameWnd, TextOf(variable, kPMakerName));
    if (m_hCommentWnd)
        ::SetWindowText(m_hCommentWnd, TextOf(variable, kTextComment));
    if (m_hKeyWnd)
        ::SetWindowText(m_hKeyWnd, variable ? KeyText(variable).GetString() : "");
}

// Looks the variable up by its texts, not by its address, using the index of the requested order,
// which need not be the active one. In comment order the name goes along to tell apart variables
// that share a comment. Gives -1 for a null variable or a missing index.
int CPMList::FindIndexOf(CPMaker* variable, BOOL byName)
{
    if (!variable)
        return -1;
    if (byName)
        return m_pByName ? m_pByName->FindIndexByName(TextOf(variable, kPMakerName)) : -1;
    return m_pByComment ? m_pByComment->FindIndexByCommentAndName(TextOf(variable, kTextComment),
                                                                  TextOf(variable, kPMakerName))
                        : -1;
}

void CPMList::SortByColumn(int column)
{
    const BOOL byName = column == 0;
    if (byName == m_bByName)
        return;
    // The variable must be fetched before m_pActive changes, because a row number only has meaning
    // in its own order. For example, a variable in row 3 by name may stand in row 7 by comment:
    // FindIndexOf then returns 7, and row 7 becomes both the top row and the selection.
    CPMaker* selected = VariableAt(GetSingleSelectedItem());
    m_bByName = byName;
    m_header.SetSortColumn(byName ? 0 : 1, TRUE);
    m_pActive = byName ? m_pByName : m_pByComment;
    const int position = FindIndexOf(selected, byName);
    // The remembered selection holds positions of the other order.
    DeselectAll();
    // A variable not found in the new order leaves the list at its first row with nothing
    // selected.
    SetTopRow(position >= 0 ? position : 0, 1);
    if (position != -1)
        SelectSingleItem(position);
}

void CPMList::SetSortedArrays(CPSortObArray* byName, CPSortObArray* byComment)
{
    // The order in use is read from the old pointers before they are overwritten. If one of them
    // is null, m_bByName stays as it was.
    if (m_pByName && m_pByComment && m_pActive)
        m_bByName = m_pActive == m_pByName;
    m_pByName = byName;
    m_pByComment = byComment;
    m_pActive = m_bByName ? byName : byComment;
    // Before the window exists only the pointers are stored; Subclass finds them set and keeps
    // them.
    if (!m_hWnd)
        return;
    // Positions remembered from the old indexes mean other variables now.
    DeselectAll();
    int position = 0;
    if (m_bKeepName)
    {
        // The result is a row in the active order. Both a failed search (negative) and a match in
        // row 0 end up as position 0, so the first row is selected when the kept name leads
        // nowhere.
        position = SelectByName(m_strKeepName);
        if (position < 1)
            position = 0;
    }
    SetTopRow(position, 1);
    if (GetItemCount() >= 1)
        SelectSingleItem(position);
}

// Tries an exact name first and the nearest one second, always through the name index. In comment
// order the entry found only supplies its comment, which is then searched in the comment index.
// The return value is the row selected in the active order, or a negative number with the
// selection left alone.
int CPMList::SelectByName(const char* name)
{
    if (!m_pByName)
        return -1;
    int i = m_pByName->FindIndexByName(name);
    if (i < 0)
        i = m_pByName->FindNearestByName(name);
    if (i < 0)
        return i;
    if (!m_bByName)
    {
        if (!m_pByComment)
            return -1;
        const CString comment = TextOf(m_pByName->GetVariable(i), kTextComment);
        i = m_pByComment->FindIndexByCommentAndName(comment, name);
        // The pair of comment and name can miss when the first search settled for a nearest name,
        // so the comment alone decides here.
        if (i < 0)
            i = m_pByComment->FindNearestByComment(comment);
        if (i < 0)
            return i;
    }
    SelectAtTop(i);
    return i;
}
