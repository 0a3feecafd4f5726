// The item choice: the two lists fill each other, OK only with an item selected.
#include "korvo/screens/ItemList.h"

#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"

namespace
{
// Selects the entry whose data is `index`; -1 or an index not in the list selects the first
// entry. The index selected, -1 for an empty list.
int SelectByData(CListBox& list, int index, int count)
{
    // An entry's position may differ from its array index, so entries are found by their data:
    // with data 2, 0, 1, index 0 selects position 1.
    if (list.GetCount() <= 0)
        return -1;
    if (index < 0 || index >= count)
    {
        list.SetCurSel(0);
        // Returns the data of the first entry, not 0, because the entry shown first need not be
        // the first in the array.
        return static_cast<int>(list.GetItemData(0));
    }
    for (int i = 0; i < list.GetCount(); ++i)
    {
        if (static_cast<int>(list.GetItemData(i)) == index)
        {
            list.SetCurSel(i);
            return index;
        }
    }
    list.SetCurSel(0);
    return static_cast<int>(list.GetItemData(0));
}
} // namespace

// The two result arrays belong to the dialog and go with it, so the caller must read them before
// destroying it. The libraries stay the caller's.
CItemList::CItemList(CWnd* frame, CObArray* libraries, int lastLibrary, int lastItem)
    : CDialog(IDD_ITEM_LIST, frame), m_pLibraries(libraries), m_pChosenLibraries(new CWordArray),
      m_pChosenItems(new CWordArray), m_nLibrary(lastLibrary), m_nItem(lastItem)
{
    m_nIDHelp = kHelpId;
}

CItemList::~CItemList()
{
    delete m_pChosenLibraries;
    delete m_pChosenItems;
}

BOOL CItemList::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillLists();
    return TRUE;
}

// Refills only the lists whose flag is set, libraries first, because the items shown depend on the
// library selected there.
void CItemList::FillLists()
{
    auto* libraryList = static_cast<CListBox*>(GetDlgItem(IDC_ITEM_LIBRARIES));
    auto* itemList = static_cast<CListBox*>(GetDlgItem(IDC_ITEM_ITEMS));
    if (!libraryList || !itemList)
        return;
    const int libraryCount = m_pLibraries ? m_pLibraries->GetSize() : 0;
    if (m_bFillLibraries)
    {
        libraryList->ResetContent();
        for (int i = 0; i < libraryCount; ++i)
        {
            const auto* library = static_cast<const COneLib*>(m_pLibraries->GetAt(i));
            const int entry = libraryList->AddString(library->m_strName);
            // AddString returns the position where the entry landed; the array index is stored
            // there so that the selection can be traced back to its library.
            libraryList->SetItemData(entry, static_cast<DWORD_PTR>(i));
        }
        // Turns a remembered index that no longer exists into the first entry's, so the GetAt
        // below stays within the array. Without libraries it becomes -1 and the item fill is
        // skipped.
        m_nLibrary = libraryCount > 0 ? SelectByData(*libraryList, m_nLibrary, libraryCount) : -1;
        m_bFillLibraries = FALSE;
    }
    if (m_bFillItems && m_nLibrary != -1)
    {
        itemList->ResetContent();
        const auto* library = static_cast<const COneLib*>(m_pLibraries->GetAt(m_nLibrary));
        const int itemCount = library->GetItemCount();
        for (int i = 0; i < itemCount; ++i)
        {
            const int entry = itemList->AddString(library->GetItem(i)->m_strName);
            itemList->SetItemData(entry, static_cast<DWORD_PTR>(i));
        }
        m_nItem = itemCount > 0 ? SelectByData(*itemList, m_nItem, itemCount) : -1;
        m_bFillItems = FALSE;
    }
    // Follows the item list as it now stands, so an empty library turns OK off.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(itemList->GetCurSel() >= 0);
}

BOOL CItemList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_ITEM_LIBRARIES)
    {
        if (code == LBN_SELCHANGE || code == LBN_SELCANCEL)
        {
            auto* libraryList = static_cast<CListBox*>(GetDlgItem(IDC_ITEM_LIBRARIES));
            const int selected = libraryList ? libraryList->GetCurSel() : -1;
            // With nothing selected, as after LBN_SELCANCEL, the previous library stays and the
            // refill selects it again.
            if (selected >= 0)
                m_nLibrary = static_cast<int>(libraryList->GetItemData(selected));
            m_bFillLibraries = TRUE;
            m_bFillItems = TRUE;
            // The old item index belonged to another library; -1 makes the refill select the first
            // entry.
            m_nItem = -1;
            FillLists();
        }
        return TRUE;
    }
    if (id == IDC_ITEM_ITEMS)
    {
        auto* itemList = static_cast<CListBox*>(GetDlgItem(IDC_ITEM_ITEMS));
        if (code == LBN_DBLCLK && itemList && itemList->GetCount() > 0)
            OnOK();
        return TRUE;
    }
    if (id == kOtherButton)
    {
        // Closes with the button's own id as result and adds nothing to the chosen arrays, so the
        // caller can tell it from OK and Cancel.
        EndDialog(static_cast<int>(kOtherButton));
        return TRUE;
    }
    if (id == IDCANCEL)
    {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CItemList::OnOK()
{
    auto* itemList = static_cast<CListBox*>(GetDlgItem(IDC_ITEM_ITEMS));
    // The button is disabled without a selection; Enter still reaches here.
    const int selected = itemList ? itemList->GetCurSel() : -1;
    if (selected < 0 || m_nLibrary < 0)
        return;
    const int item = static_cast<int>(itemList->GetItemData(selected));
    // Library and item go to the same position of two parallel arrays, so both must always be
    // added together.
    m_pChosenLibraries->Add(static_cast<WORD>(m_nLibrary));
    m_pChosenItems->Add(static_cast<WORD>(item));
    // The item is remembered only on OK, while m_nLibrary already changed with each library
    // selection.
    m_nItem = item;
    EndDialog(IDOK);
}
