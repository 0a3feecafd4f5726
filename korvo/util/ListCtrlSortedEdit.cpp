// CListCtrlSorted: in-place cell editing.
#include "korvo/util/ListCtrlSorted.h"

CInPlaceEdit* CListCtrlSorted::CreateCellEdit(int, int)
{
    return nullptr;
}
CInPlaceCombo* CListCtrlSorted::CreateCellCombo(int, int)
{
    return nullptr;
}
BOOL CListCtrlSorted::EditFirstEditableCell(int)
{
    return FALSE;
}
void CListCtrlSorted::OnBeginCellEdit(int, int, BOOL) {}
void CListCtrlSorted::OnCellChanged(int, int, BOOL, int) {}
BOOL CListCtrlSorted::SetCellText(int, int, const char*, int)
{
    return FALSE;
}
BOOL CListCtrlSorted::EditCell(int, CListCtrlColumn*)
{
    return FALSE;
}
void CListCtrlSorted::EditCellAt(POINT) {}
void CListCtrlSorted::QuickEditCellAt(POINT) {}
BOOL CListCtrlSorted::EditNextEditableColumn(DWORD_PTR, int, int, int)
{
    return FALSE;
}
void CListCtrlSorted::OnEndLabelEdit(NMHDR*, LRESULT* result)
{
    *result = 0;
}
BOOL CListCtrlSorted::OpenEditor(DWORD_PTR, int, CListCtrlColumn*)
{
    return FALSE;
}
BOOL CListCtrlSorted::ToggleAt(DWORD_PTR, int, CListCtrlColumn*)
{
    return FALSE;
}
