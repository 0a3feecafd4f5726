// The choice among stacked objects: OK or a double click takes the selected line.
#include "korvo/engineering/SelItem.h"

#include "korvo/objects/KisRect.h"
#include "korvo/screens/OneItem.h"
#include "lang/Resource.h"

#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"

// Offers the hit objects as lines of kind names, and on OK leaves the chosen line's index in
// m_nChosen before the dialog ends with IDOK.
CSelItem::CSelItem(CWnd* parent, COneItem* item, const CWordArray& hits)
    : CDialog(IDD_SELECT_OBJECT, parent), m_pItem(item)
{
    m_hits.Copy(hits);
}

BOOL CSelItem::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SELECT_OBJECT_LIST));
    for (int i = 0; list && m_pItem && i < m_hits.GetSize(); ++i)
    {
        if (m_hits[i] < m_pItem->GetObjectCount())
            list->AddString(m_pItem->GetObject(m_hits[i])->GetTypeName());
    }
    // With the first line preselected, OK works at once; an empty list has no selection to set.
    if (list && list->GetCount() > 0)
        list->SetCurSel(0);
    return TRUE;
}

BOOL CSelItem::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SELECT_OBJECT_LIST && HIWORD(wParam) == LBN_DBLCLK)
    {
        OnOK();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSelItem::OnOK()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SELECT_OBJECT_LIST));
    const int selected = list ? list->GetCurSel() : -1;
    // GetCurSel gives -1 when no line is selected; the dialog then stays open and m_nChosen keeps
    // its value.
    if (selected < 0)
        return;
    m_nChosen = selected;
    EndDialog(IDOK);
}
