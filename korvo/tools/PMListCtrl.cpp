/*
 * Shows an array of variables as an editable list and hands the edits to the overview dialog. Rows
 * are fetched from the array by position on each request. Typed text goes to the dialog's
 * TakeTypedText, and the outcome is reported back to the dialog through OnCellChanged, so the
 * dialog must be valid whenever a cell is edited.
 */
#include "korvo/tools/detail/PMListCtrl.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/tools/InputOverviewDlg.h"

#include "platform/base/Sync.h"

IMPLEMENT_DYNAMIC(CPMListCtrl, CListCtrlSorted)

CPMListCtrl::CPMListCtrl(CInputOverviewDlg* overview, CPSortObArray* variables)
    : CListCtrlSorted(LCS_OWNERDRAW | LCS_EDITCELLS | LCS_RESERVED4 | LCS_OWNROWS), m_pOverview(overview),
      m_pVariables(variables)
{}

int CPMListCtrl::GetItemCount()
{
    // While m_bSorting is set the list claims to be empty, and GetItemObject, which checks against
    // this count, hands out no row either.
    return m_bSorting || !m_pVariables ? 0 : static_cast<int>(m_pVariables->GetSize());
}

DWORD_PTR CPMListCtrl::GetItemObject(int item)
{
    if (item < 0 || item >= GetItemCount())
        return 0;
    return reinterpret_cast<DWORD_PTR>(m_pVariables->GetVariable(item));
}

void CPMListCtrl::OnBeginCellEdit(int, int, BOOL) {}

void CPMListCtrl::OnCellChanged(int, int, BOOL accepted, int)
{
    m_pOverview->OnCellChanged(accepted);
}

BOOL CPMListCtrl::SetCellText(int item, int column, const char* text, int)
{
    const BOOL result = m_pOverview->TakeTypedText(item, column, text);
    OnCellChanged(item, column, result, 0);
    return result;
}

void CPMListCtrl::AppendRowText(DWORD_PTR object, char separator, std::string& out, CString& cell)
{
    // Held for the whole row, so that the values cannot change under this mutex while the text is
    // put together.
    CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
    CListCtrlSorted::AppendRowText(object, separator, out, cell);
}
