// CPMListForEdit, CEditForPMList and CPMListAndEdit.
#include "korvo/tools/PMListAndEdit.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"

// ---- The list ----

CPMListForEdit::CPMListForEdit(CPMListAndEdit* pair) : CPMList(TRUE), m_pPair(pair) {}

// Calls the base of CPMList directly and updates the linked texts itself, after the search box has
// been written.
void CPMListForEdit::NotifyParent()
{
    CListCtrlSorted::NotifyParent();
    if (m_bNotify && m_pPair && m_pPair->m_edit.m_hWnd)
    {
        CPMaker* variable = VariableAt(GetSingleSelectedItem());
        // Setting the text raises EN_CHANGE, which would enter OnChange and start a new search
        // from the text just written. With the flag down OnChange returns at once.
        m_pPair->m_edit.m_bNotify = FALSE;
        m_pPair->m_edit.SetWindowText(variable ? KeyText(variable) : CString());
        m_pPair->m_edit.m_bNotify = TRUE;
    }
    UpdateLinkedTexts();
}

// Selects the nearest match in the current order. Without one, the result depends on the pair:
// with m_bKeepSelection the present row is brought to the top again, otherwise the selection is
// cleared.
void CPMListForEdit::SelectByText(const char* text)
{
    CPSortObArray* index = m_bByName ? m_pByName : m_pByComment;
    const int match =
        !index ? -1 : (m_bByName ? index->FindNearestByName(text) : index->FindNearestByComment(text));
    if (match >= 0)
    {
        SelectAtTop(match);
        return;
    }
    if (m_pPair && m_pPair->m_bKeepSelection)
    {
        int kept = GetSingleSelectedItem();
        // Row 0 stands in only when nothing at all is selected. A selection that yields no single
        // row but is still recorded in the map is left untouched.
        if (kept < 0 && m_mapSelection.empty() && GetItemCount() > 0)
            kept = 0;
        if (kept >= 0)
            SelectAtTop(kept);
        return;
    }
    DeselectAll();
}

// ---- The search box ----

BEGIN_MESSAGE_MAP(CEditForPMList, CEdit)
ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

BOOL CEditForPMList::OnChange()
{
    if (!m_bNotify || !m_pPair)
        return FALSE;
    CString text;
    GetWindowText(text);
    // Without this the selected row would write its full name back into the box and replace what
    // the user is still typing.
    m_pPair->m_list.m_bNotify = FALSE;
    m_bNotify = FALSE;
    m_pPair->m_list.SelectByText(text);
    m_pPair->m_list.m_bNotify = TRUE;
    m_bNotify = TRUE;
    // The dialog hears of the change too.
    return FALSE;
}

// ---- The pair ----

CPMListAndEdit::CPMListAndEdit() : m_list(this), m_edit(this) {}

BOOL CPMListAndEdit::SubclassDlgItems(UINT listId, UINT editId, CWnd* parent)
{
    if (!m_list.Subclass(listId, parent))
        return FALSE;
    return m_edit.SubclassDlgItem(editId, parent);
}

void CPMListAndEdit::SelectByText(const char* text)
{
    // With both sides silent, the list moves while the box keeps its text.
    m_list.m_bNotify = FALSE;
    m_edit.m_bNotify = FALSE;
    m_list.SelectByText(text);
    m_list.m_bNotify = TRUE;
    m_edit.m_bNotify = TRUE;
}

// Returns the row in the current order, not the name index. The box is rewritten only on request,
// and after the flags are up again, since UpdateEditFromSelection guards its own write.
int CPMListAndEdit::SelectByName(const char* name, BOOL updateEdit)
{
    m_list.m_bNotify = FALSE;
    m_edit.m_bNotify = FALSE;
    const int result = m_list.SelectByName(name);
    m_list.m_bNotify = TRUE;
    m_edit.m_bNotify = TRUE;
    if (updateEdit)
        UpdateEditFromSelection();
    return result;
}

CPMaker* CPMListAndEdit::GetSelectedPMaker()
{
    return m_list.VariableAt(m_list.GetSingleSelectedItem());
}

int CPMListAndEdit::GetSelectedNameIndex()
{
    const int item = m_list.GetSingleSelectedItem();
    if (item < 0)
        return -1;
    // In name order the row already is the name index. In comment order it is translated: if row 2
    // holds the variable that stands at 5 in the name index, the result is 5.
    return m_list.m_bByName ? item : m_list.FindIndexOf(m_list.VariableAt(item), TRUE);
}

void CPMListAndEdit::UpdateEditFromSelection()
{
    if (!m_edit.m_hWnd)
        return;
    CPMaker* variable = GetSelectedPMaker();
    m_edit.m_bNotify = FALSE;
    m_edit.SetWindowText(variable ? m_list.KeyText(variable) : CString());
    m_edit.m_bNotify = TRUE;
}

void CPMListAndEdit::SelectByNameIndex(int index, BOOL updateEdit)
{
    int position = index;
    // The index counts in name order, so in comment order it is first turned into a variable and
    // then into that variable's row. An index out of range gives a null variable, for which
    // FindIndexOf returns -1.
    if (!m_list.m_bByName)
    {
        CPMaker* variable = m_list.m_pByName && index >= 0 && index < m_list.m_pByName->GetSize()
                                ? m_list.m_pByName->GetVariable(index)
                                : nullptr;
        position = m_list.FindIndexOf(variable, FALSE);
    }
    if (position >= 0)
        m_list.SelectAtTop(position);
    else
        m_list.SelectSingleItem(-1);
    if (updateEdit)
        UpdateEditFromSelection();
}
