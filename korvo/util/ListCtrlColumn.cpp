// CListCtrlColumn: the base answers (nothing editable, nothing sortable, no text of its own).
#include "korvo/util/ListCtrlColumn.h"

CListCtrlColumn::CListCtrlColumn(UINT captionId, int id, int width)
    : m_nCaptionId(captionId), m_nWidth(width), m_nId(id)
{
    // Id 0 leaves the caption empty for SetCaption to fill. During construction the call reaches
    // this class's LoadCaption, even when a derived column overrides it.
    if (m_nCaptionId != 0)
        LoadCaption();
}

void CListCtrlColumn::SetCaption(const char* text)
{
    // A null text clears the caption.
    m_strCaption = text ? text : "";
}

void CListCtrlColumn::LoadCaption()
{
    if (m_nCaptionId != 0)
        m_strCaption.LoadString(m_nCaptionId);
}

void CListCtrlColumn::LoadChoices() {}

int CListCtrlColumn::Reserved3(DWORD_PTR, int)
{
    return 0;
}

BOOL CListCtrlColumn::ApplyText(DWORD_PTR, CString&)
{
    return FALSE;
}

BOOL CListCtrlColumn::IsEditable(DWORD_PTR)
{
    return FALSE;
}

BOOL CListCtrlColumn::AcceptsUnchangedText(DWORD_PTR)
{
    return FALSE;
}

BOOL CListCtrlColumn::CanEdit(DWORD_PTR)
{
    return TRUE;
}

BOOL CListCtrlColumn::IsComboEditable(DWORD_PTR)
{
    return FALSE;
}

BOOL CListCtrlColumn::IsToggleCell(DWORD_PTR)
{
    return FALSE;
}

BOOL CListCtrlColumn::ToggleCell(DWORD_PTR)
{
    return FALSE;
}

BOOL CListCtrlColumn::IsSortable()
{
    return FALSE;
}

void CListCtrlColumn::GetCellText(DWORD_PTR, CString&) {}

void CListCtrlColumn::AppendCellText(DWORD_PTR rowObject, std::string& out, CString& cell)
{
    // The scratch string still holds the previous cell's text, and the base GetCellText leaves its
    // argument untouched. Without this, a column that supplies no text would repeat its
    // neighbour's.
    cell.Empty();
    GetCellText(rowObject, cell);
    out.append(cell.GetString(), static_cast<std::size_t>(cell.GetLength()));
}

BOOL CListCtrlColumn::GetCellStyle(DWORD_PTR, CellStyle*)
{
    return FALSE;
}
