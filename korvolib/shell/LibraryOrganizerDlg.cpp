// The library organiser and its name dialogs.
#include "korvolib/shell/LibraryOrganizerDlg.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"
#include "korvolib/shell/FullPage.h"

#include "lang/KorvoLibResource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
// Registering a name again returns the same format number, so copying, pasting and the button
// check can each ask here and agree. 0 means the registration failed.
UINT FullPageFormat()
{
    return ::RegisterClipboardFormat(kFullPageFormat);
}

CString Limited(const CString& text, int most)
{
    return text.GetLength() > most ? text.Left(most) : text;
}

// The design rectangle holds 16-bit edges from 20 on.
constexpr long kLargestSize = 32767 - 20;

// A number greater than 1 typed into the field, else the previous value.
LONG TakeSize(CWnd& dialog, int id, LONG previous)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    const std::string digits = text.Str();
    char* end = nullptr;
    // strtol leaves end at the first character it can't use, so anything after the number refuses
    // the whole text: 40x keeps the previous size. A number too large for a long comes back as the
    // largest long and fails the upper limit. The sizes taken run from 2 to 32747, because 20 +
    // 32747 is 32767, the last value a SHORT holds.
    const long value = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || !end || *end != '\0' || value <= 1 || value > kLargestSize)
        return previous;
    return static_cast<LONG>(value);
}
} // namespace

BEGIN_MESSAGE_MAP(CLibraryOrganizerDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CLibraryOrganizerDlg::CLibraryOrganizerDlg(CWnd* parent, CKorvolibDoc& document, int currentGroup)
    : CDialog(IDD_LIB_ORGANIZER, parent), m_document(document), m_nCurrentGroup(currentGroup)
{
    m_nIDHelp = kHelpId;
}

// A reference taken before MakeWorkingCopy still means the document's own array afterwards, so the
// handlers that change something ask for the groups once the copy exists.
CObArray& CLibraryOrganizerDlg::Groups() const
{
    return m_bEdited ? *m_document.m_pWorkingCopy : *m_document.m_pGroups;
}

BOOL CLibraryOrganizerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const int groups = Groups().GetSize();
    // The caller's index may not fit the library: it falls back to the first group, or to -1 when
    // there are none, the value the other methods test for.
    if (m_nCurrentGroup < 0 || m_nCurrentGroup >= groups)
        m_nCurrentGroup = groups > 0 ? 0 : -1;
    Refresh(TRUE, TRUE);
    // Other programs can fill or empty the clipboard at any time, so the Paste button is checked
    // again once a second. EndWith stops the timer.
    SetTimer(kPasteTimer, 1000, nullptr);
    return TRUE;
}

void CLibraryOrganizerDlg::OnTimer(UINT_PTR id)
{
    if (id != kPasteTimer)
        return;
    if (CWnd* paste = GetDlgItem(IDC_LIB_ORG_PASTE))
        paste->EnableWindow(CanPaste());
}

BOOL CLibraryOrganizerDlg::CanPaste() const
{
    // Pasted items go into the current group: without one they would have nowhere to go.
    if (m_nCurrentGroup < 0)
        return FALSE;
    const UINT format = FullPageFormat();
    // Another window may hold the clipboard open; Paste then stays off until a later check manages
    // to open it.
    if (!format || !::OpenClipboard(m_hWnd))
        return FALSE;
    const BOOL available = ::IsClipboardFormatAvailable(format);
    ::CloseClipboard();
    return available;
}

void CLibraryOrganizerDlg::Refresh(BOOL groups, BOOL items)
{
    auto* itemList = static_cast<CListBox*>(GetDlgItem(IDC_LIB_ORG_ITEMS));
    auto* groupList = static_cast<CListBox*>(GetDlgItem(IDC_LIB_ORG_GROUPS));
    CObArray& all = Groups();
    if (m_nCurrentGroup >= all.GetSize())
        m_nCurrentGroup = all.GetSize() - 1;
    if (items && itemList)
    {
        itemList->ResetContent();
        m_itemMap.clear();
        if (m_nCurrentGroup >= 0)
        {
            const COneLib& group = *static_cast<COneLib*>(all[m_nCurrentGroup]);
            for (int i = 0; i < group.GetItemCount(); ++i)
            {
                // AddString returns the position the entry got, which in a sorting list need not
                // be the last, and the index goes to the same position in the map. Item 0 named B
                // and item 1 named A, both placed at 0, leave the map as 1, 0. A negative result
                // means the entry was not added, so the map gets none either.
                const int at = itemList->AddString(group.GetItem(i)->m_strName);
                if (at >= 0)
                    m_itemMap.insert(m_itemMap.begin() + std::min<std::size_t>(at, m_itemMap.size()),
                                     static_cast<WORD>(i));
            }
        }
        if (itemList->GetCount() > 0)
            itemList->SetSel(0, TRUE);
    }
    if (groups && groupList)
    {
        groupList->ResetContent();
        m_groupMap.clear();
        for (int g = 0; g < all.GetSize(); ++g)
        {
            const int at = groupList->AddString(static_cast<COneLib*>(all[g])->m_strName);
            if (at >= 0)
                m_groupMap.insert(m_groupMap.begin() + std::min<std::size_t>(at, m_groupMap.size()),
                                  static_cast<WORD>(g));
        }
        // SetCurSel needs a list position, so the map is searched for the current group's index.
        // With -1 no entry matches, as a WORD cannot be negative, and nothing is selected.
        for (std::size_t at = 0; at < m_groupMap.size(); ++at)
        {
            if (m_groupMap[at] == m_nCurrentGroup)
                groupList->SetCurSel(static_cast<int>(at));
        }
    }
    EnableControls();
}

void CLibraryOrganizerDlg::EnableControls()
{
    const std::size_t selected = SelectedItems().size();
    const BOOL hasGroup = m_nCurrentGroup >= 0;
    const std::pair<int, BOOL> states[] = {
        {IDC_LIB_ORG_PROPERTIES, selected == 1},
        {IDC_LIB_ORG_DELETE_ITEMS, selected > 0},
        {IDOK, selected > 0},
        {IDC_LIB_ORG_NEW_ITEM, hasGroup},
        {IDC_LIB_ORG_DELETE_GROUP, hasGroup},
        {IDC_LIB_ORG_RENAME_GROUP, hasGroup},
        {IDC_LIB_ORG_COPY, hasGroup && FullPageFormat() != 0 && selected > 0},
        {IDC_LIB_ORG_PASTE, CanPaste()},
    };
    for (const auto& [id, on] : states)
    {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    }
}

std::vector<int> CLibraryOrganizerDlg::SelectedItems() const
{
    std::vector<int> items;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIB_ORG_ITEMS));
    if (!list)
        return items;
    // The loop is bounded by both the list and the map. The item indexes returned follow the
    // list's order and need not rise: with the map 1, 0 and both entries selected, the result is
    // 1, 0.
    for (int at = 0; at < list->GetCount() && at < static_cast<int>(m_itemMap.size()); ++at)
    {
        if (list->GetSel(at) > 0)
            items.push_back(m_itemMap[static_cast<std::size_t>(at)]);
    }
    return items;
}

void CLibraryOrganizerDlg::EndWith(int result)
{
    KillTimer(kPasteTimer);
    EndDialog(result);
}

// The low word of wParam names the control, the high word the notification. The lists come first,
// then the buttons by table, then the closing ids; the base class gets the rest.
BOOL CLibraryOrganizerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDC_LIB_ORG_GROUPS)
    {
        if (code == LBN_SELCHANGE || code == LBN_SELCANCEL)
        {
            auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIB_ORG_GROUPS));
            const int at = list ? list->GetCurSel() : -1;
            // Without a selected entry the position is -1: the current group stays, and Refresh
            // selects it again.
            if (at >= 0 && at < static_cast<int>(m_groupMap.size()))
                m_nCurrentGroup = m_groupMap[static_cast<std::size_t>(at)];
            Refresh(TRUE, TRUE);
        }
        return TRUE;
    }
    if (id == IDC_LIB_ORG_ITEMS)
    {
        if (code == LBN_DBLCLK && !SelectedItems().empty())
            return OnCommand(MAKEWPARAM(IDOK, BN_CLICKED), 0);
        if (code == LBN_SELCHANGE || code == LBN_SELCANCEL)
            EnableControls();
        return TRUE;
    }
    const std::pair<int, void (CLibraryOrganizerDlg::*)()> buttons[] = {
        {IDC_LIB_ORG_NEW_GROUP, &CLibraryOrganizerDlg::OnNewGroup},
        {IDC_LIB_ORG_DELETE_GROUP, &CLibraryOrganizerDlg::OnDeleteGroup},
        {IDC_LIB_ORG_RENAME_GROUP, &CLibraryOrganizerDlg::OnRenameGroup},
        {IDC_LIB_ORG_NEW_ITEM, &CLibraryOrganizerDlg::OnNewItem},
        {IDC_LIB_ORG_DELETE_ITEMS, &CLibraryOrganizerDlg::OnDeleteItems},
        {IDC_LIB_ORG_PROPERTIES, &CLibraryOrganizerDlg::OnItemProperties},
        {IDC_LIB_ORG_COPY, &CLibraryOrganizerDlg::OnCopyItems},
        {IDC_LIB_ORG_PASTE, &CLibraryOrganizerDlg::OnPasteItems},
    };
    for (const auto& [button, handler] : buttons)
    {
        if (id == button)
        {
            (this->*handler)();
            return TRUE;
        }
    }
    switch (id)
    {
    // The two arrays run in parallel: entry n of one is the group, entry n of the other the item.
    // They are filled from the top of the list up to kMaxChosen, so of ten selected items the
    // first eight are taken. The indexes refer to the array Groups() returns at this moment, which
    // is the working copy once something was changed.
    case IDOK: {
        m_chosenGroups.clear();
        m_chosenItems.clear();
        for (const int item : SelectedItems())
        {
            if (m_chosenItems.size() == kMaxChosen)
                break;
            m_chosenGroups.push_back(static_cast<WORD>(m_nCurrentGroup));
            m_chosenItems.push_back(static_cast<WORD>(item));
        }
        EndWith(IDOK);
        return TRUE;
    }
    case IDCLOSE:
    case IDCANCEL:
        EndWith(id);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// The handlers call this before they change a group or an item. The first successful call clones
// the groups, later ones return TRUE at once. m_bEdited is set only after the clone succeeded, so
// after a failure Groups() still returns the document's array and the handler has to give up.
BOOL CLibraryOrganizerDlg::MakeWorkingCopy()
{
    if (m_bEdited)
        return TRUE;
    AfxBeginWaitCursor();
    const int copied = CloneLibraryGroups(*m_document.m_pWorkingCopy, *m_document.m_pGroups);
    AfxEndWaitCursor();
    if (!copied)
    {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_bEdited = TRUE;
    return TRUE;
}

// except is the index of the group being renamed, or -1 for a new one, which no index equals. The
// comparison is exact: Pump and pump count as two names.
BOOL CLibraryOrganizerDlg::GroupNameTaken(const CString& name, int except) const
{
    const CObArray& all = Groups();
    for (int g = 0; g < all.GetSize(); ++g)
    {
        if (g != except && static_cast<COneLib*>(all[g])->m_strName.Str() == name.Str())
            return TRUE;
    }
    return FALSE;
}

// The exception is found by address, so except has to point into the array Groups() returns now; a
// pointer from before the clone would match nothing, and the item would collide with its own name.
BOOL CLibraryOrganizerDlg::ItemNameTaken(const CString& name, const COneItem* except) const
{
    const CObArray& all = Groups();
    for (int g = 0; g < all.GetSize(); ++g)
    {
        const COneLib& group = *static_cast<COneLib*>(all[g]);
        for (int i = 0; i < group.GetItemCount(); ++i)
        {
            const COneItem* item = group.GetItem(i);
            if (item != except && item->m_strName.Str() == name.Str())
                return TRUE;
        }
    }
    return FALSE;
}

void CLibraryOrganizerDlg::OnNewGroup()
{
    CGroupNameDlg dialog(this, "GROUP");
    if (dialog.DoModal() != IDOK)
        return;
    m_bStructureChanged = TRUE;
    if (!MakeWorkingCopy())
        return;
    if (GroupNameTaken(dialog.m_strName, -1))
    {
        AfxMessageBox(IDP_LIB_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto* group = new COneLib;
    group->m_strName = dialog.m_strName;
    Groups().Add(group);
    // The first group of an empty library becomes the current one, at index 0; otherwise the user
    // stays in the group that was current.
    if (m_nCurrentGroup < 0)
        m_nCurrentGroup = Groups().GetSize() - 1;
    m_bRenamedOrAdded = TRUE;
    Refresh(TRUE, TRUE);
}

void CLibraryOrganizerDlg::OnDeleteGroup()
{
    if (m_nCurrentGroup < 0 || AfxMessageBox(IDP_LIB_DELETE_GROUP, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    if (!MakeWorkingCopy())
        return;
    CObArray& all = Groups();
    // RemoveAt takes out the pointer, so the group itself is deleted first. Between the two lines
    // the array holds a dangling pointer, and nothing may walk it.
    delete all[m_nCurrentGroup];
    all.RemoveAt(m_nCurrentGroup);
    all.FreeExtra();
    // The group now at the deleted one's place, else the new last one, else none.
    if (m_nCurrentGroup >= all.GetSize())
        m_nCurrentGroup = all.GetSize() - 1;
    m_bDeleted = TRUE;
    m_bStructureChanged = TRUE;
    Refresh(TRUE, TRUE);
}

void CLibraryOrganizerDlg::OnRenameGroup()
{
    if (m_nCurrentGroup < 0 || !MakeWorkingCopy())
        return;
    // Fetched after MakeWorkingCopy, so the new name goes into the copy and the document's own
    // group stays as it was.
    auto* group = static_cast<COneLib*>(Groups()[m_nCurrentGroup]);
    CGroupNameDlg dialog(this, group->m_strName);
    if (dialog.DoModal() != IDOK)
        return;
    // The group's own index is excepted, so confirming the unchanged name is not refused.
    if (GroupNameTaken(dialog.m_strName, m_nCurrentGroup))
    {
        AfxMessageBox(IDP_LIB_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    group->m_strName = dialog.m_strName;
    m_bRenamedOrAdded = TRUE;
    Refresh(TRUE, FALSE);
}

void CLibraryOrganizerDlg::OnNewItem()
{
    if (m_nCurrentGroup < 0)
        return;
    CItemPropertiesDlg dialog(this, "ITEM", 40, 40, COneItem::kResizable);
    if (dialog.DoModal() != IDOK)
        return;
    m_bStructureChanged = TRUE;
    if (!MakeWorkingCopy())
        return;
    if (ItemNameTaken(dialog.m_strName, nullptr))
    {
        AfxMessageBox(IDP_LIB_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto* item = new COneItem;
    item->m_strName = dialog.m_strName;
    item->m_nFlags = dialog.m_nFlags;
    // DESIGNRECT lists bottom before right, m_rect right before bottom. A width of 60 and a height
    // of 40 give {20, 20, 60, 80} here and {20, 20, 80, 60} below. TakeSize accepts sizes up to
    // 32747, so the casts to SHORT lose nothing.
    item->m_rcDesign = {20, 20, static_cast<SHORT>(20 + dialog.m_nHeight),
                        static_cast<SHORT>(20 + dialog.m_nWidth)};
    item->m_rect = {20, 20, 20 + dialog.m_nWidth, 20 + dialog.m_nHeight};
    static_cast<COneLib*>(Groups()[m_nCurrentGroup])->AddItem(item);
    m_bRenamedOrAdded = TRUE;
    Refresh(FALSE, TRUE);
}

void CLibraryOrganizerDlg::OnDeleteItems()
{
    // These indexes come from the list as shown and are then used on the working copy, so the
    // clone must keep the items in the same order.
    std::vector<int> selected = SelectedItems();
    if (m_nCurrentGroup < 0 || selected.empty() ||
        AfxMessageBox(IDP_LIB_DELETE_ITEMS, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    if (!MakeWorkingCopy())
        return;
    CObArray& items = *static_cast<COneLib*>(Groups()[m_nCurrentGroup])->m_pItems;
    // From the highest index down, so that the lower ones stay where they are.
    std::sort(selected.begin(), selected.end(), std::greater<>());
    // With 1, 3 and 4 selected the order is 4, 3, 1. Taking 1 first would move the item at 3 to 2,
    // and index 3 would then hit its neighbour.
    for (const int index : selected)
    {
        delete items[index];
        items.RemoveAt(index);
    }
    items.FreeExtra();
    m_bDeleted = TRUE;
    m_bStructureChanged = TRUE;
    Refresh(TRUE, TRUE);
}

void CLibraryOrganizerDlg::OnItemProperties()
{
    const std::vector<int> selected = SelectedItems();
    if (m_nCurrentGroup < 0 || selected.empty() || !MakeWorkingCopy())
        return;
    COneItem* item = static_cast<COneLib*>(Groups()[m_nCurrentGroup])->GetItem(selected.front());
    const DESIGNRECT design = item->m_rcDesign;
    CItemPropertiesDlg dialog(this, item->m_strName, design.right - design.left, design.bottom - design.top,
                              item->m_nFlags);
    if (dialog.DoModal() != IDOK)
        return;
    if (ItemNameTaken(dialog.m_strName, item))
    {
        AfxMessageBox(IDP_LIB_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    item->m_strName = dialog.m_strName;
    item->m_nFlags = dialog.m_nFlags;
    // The left and top edges stay; the objects keep their coordinates.
    item->m_rcDesign.bottom = static_cast<SHORT>(design.top + dialog.m_nHeight);
    item->m_rcDesign.right = static_cast<SHORT>(design.left + dialog.m_nWidth);
    // The second rectangle follows the first: left 20, top 20 and a size of 100 by 50 give {20,
    // 20, 120, 70}.
    item->m_rect = {design.left, design.top, design.left + dialog.m_nWidth, design.top + dialog.m_nHeight};
    m_bRenamedOrAdded = TRUE;
    Refresh(FALSE, TRUE);
}

void CLibraryOrganizerDlg::OnCopyItems()
{
    const std::vector<int> selected = SelectedItems();
    if (m_nCurrentGroup < 0 || selected.empty() || !::OpenClipboard(m_hWnd))
        return;
    CObArray chosen;
    const COneLib& group = *static_cast<COneLib*>(Groups()[m_nCurrentGroup]);
    for (const int index : selected)
        chosen.Add(group.GetItem(index));
    AfxBeginWaitCursor();
    // The table entries the block carries are those the shown groups' objects use.
    const bool swapped = m_bEdited != FALSE;
    // Once edited, the shown groups are the working copy, while the marking is a method of the
    // document. The two pointers are exchanged around the call so that m_pGroups means the shown
    // groups, and are exchanged back straight after.
    if (swapped)
        std::swap(m_document.m_pGroups, m_document.m_pWorkingCopy);
    m_document.MarkUsedFontsAndBitmaps(TRUE, TRUE);
    if (swapped)
        std::swap(m_document.m_pGroups, m_document.m_pWorkingCopy);
    try
    {
        const std::vector<BYTE> block = WriteFullPage(chosen);
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, block.size());
        if (!memory)
            AfxThrowMemoryException();
        std::memcpy(::GlobalLock(memory), block.data(), block.size());
        ::GlobalUnlock(memory);
        ::EmptyClipboard();
        // Emptying the clipboard has made this window its owner, which SetClipboardData needs. On
        // success the system owns the memory and it must not be freed here; only the failing
        // branch frees it.
        if (!::SetClipboardData(FullPageFormat(), memory))
        {
            ::GlobalFree(memory);
            AfxThrowMemoryException();
        }
    }
    catch (const CException&)
    {
        ::EmptyClipboard();
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
    }
    ::CloseClipboard();
    AfxEndWaitCursor();
    // The clipboard has just changed, so Paste is set at once instead of at the next timer tick.
    EnableControls();
}

void CLibraryOrganizerDlg::OnPasteItems()
{
    // Paste is disabled without a group; a command sent anyway changes nothing.
    if (m_nCurrentGroup < 0 || !MakeWorkingCopy())
        return;
    if (!::OpenClipboard(m_hWnd))
        return;
    CObArray pasted;
    AfxBeginWaitCursor();
    FullPageRead read = FullPageRead::damaged;
    const UINT format = FullPageFormat();
    HANDLE memory = format ? ::GetClipboardData(format) : nullptr;
    if (memory)
    {
        const auto* data = static_cast<const BYTE*>(::GlobalLock(memory));
        // GlobalSize can return more than was asked for at allocation, so the length is an upper
        // bound for the data and not its exact end.
        read = ReadFullPage(data, ::GlobalSize(memory), m_document, pasted);
        ::GlobalUnlock(memory);
    }
    AfxEndWaitCursor();
    if (memory && read == FullPageRead::newer)
        AfxMessageBox(IDP_LIB_PART_PAGE_TOO_NEW, MB_OK | MB_ICONEXCLAMATION);
    else if (memory && read == FullPageRead::damaged)
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
    for (int i = 0; i < pasted.GetSize(); ++i)
    {
        auto* item = static_cast<COneItem*>(pasted[i]);
        bool keep = true;
        // Asks again until the name is free or the user cancels. Items added in earlier rounds
        // count too: of two pasted items named A, the second is asked for a new name even in a
        // library that had no A before.
        while (keep && ItemNameTaken(item->m_strName, nullptr))
        {
            CPastedNameDlg dialog(this, item->m_strName);
            // Cancel skips the item: the name question could not be left otherwise.
            if (dialog.DoModal() != IDOK)
                keep = false;
            else
                item->m_strName = dialog.m_strName;
        }
        if (!keep)
        {
            delete item;
            continue;
        }
        static_cast<COneLib*>(Groups()[m_nCurrentGroup])->AddItem(item);
        m_bTablesChanged = TRUE;
    }
    // Each item has by now gone into the group or been deleted, so only the pointers are dropped.
    pasted.RemoveAll();
    m_bStructureChanged = TRUE;
    Refresh(TRUE, TRUE);
    ::CloseClipboard();
    // Refresh set the buttons while the clipboard was still open here. CanPaste opens it itself,
    // so the states are taken once more after it is closed.
    EnableControls();
}

// ---- the name dialogs

CGroupNameDlg::CGroupNameDlg(CWnd* parent, const CString& name)
    : CDialog(IDD_LIB_GROUP_NAME, parent), m_strName(name)
{}

BOOL CGroupNameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_LIB_GROUP_NAME, m_strName);
    return TRUE;
}

// The text is cut to 63 characters and stored before the base class ends the dialog. The handlers
// read m_strName only after IDOK, so a cancelled dialog changes no name.
void CGroupNameDlg::OnOK()
{
    CString text;
    GetDlgItemText(IDC_LIB_GROUP_NAME, text);
    m_strName = Limited(text, CLibraryOrganizerDlg::kMaxName);
    CDialog::OnOK();
}

CItemPropertiesDlg::CItemPropertiesDlg(CWnd* parent, const CString& name, LONG width, LONG height, BYTE flags)
    : CDialog(IDD_LIB_ITEM_PROPERTIES, parent), m_strName(name), m_nWidth(width), m_nHeight(height),
      m_nFlags(flags)
{}

BOOL CItemPropertiesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_LIB_ITEM_NAME, m_strName);
    SetDlgItemInt(IDC_LIB_ITEM_WIDTH, static_cast<UINT>(m_nWidth), TRUE);
    SetDlgItemInt(IDC_LIB_ITEM_HEIGHT, static_cast<UINT>(m_nHeight), TRUE);
    CheckDlgButton(IDC_LIB_ITEM_FLAG, m_nFlags ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

BOOL CItemPropertiesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_LIB_ITEM_FLAG && HIWORD(wParam) == BN_CLICKED)
    {
        // The field leads and the box follows it, so OnOK has no need to read the box. The byte is
        // replaced as a whole: a value of 4 becomes 0 at the first click and 1 at the second.
        m_nFlags = m_nFlags ? 0 : 1;
        CheckDlgButton(IDC_LIB_ITEM_FLAG, m_nFlags ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CItemPropertiesDlg::OnOK()
{
    CString text;
    GetDlgItemText(IDC_LIB_ITEM_NAME, text);
    m_strName = Limited(text, CLibraryOrganizerDlg::kMaxName);
    // The present value is the fallback: an unusable entry keeps the size the dialog opened with,
    // and OK still closes it.
    m_nWidth = TakeSize(*this, IDC_LIB_ITEM_WIDTH, m_nWidth);
    m_nHeight = TakeSize(*this, IDC_LIB_ITEM_HEIGHT, m_nHeight);
    CDialog::OnOK();
}

CPastedNameDlg::CPastedNameDlg(CWnd* parent, const CString& name)
    : CDialog(IDD_LIB_PASTED_NAME, parent), m_strName(name)
{}

BOOL CPastedNameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_LIB_PASTED_NAME, m_strName);
    return TRUE;
}

// OnPasteItems checks the name again after OK, so a name that is still taken brings this dialog
// back.
void CPastedNameDlg::OnOK()
{
    CString text;
    GetDlgItemText(IDC_LIB_PASTED_NAME, text);
    m_strName = Limited(text, CLibraryOrganizerDlg::kMaxName);
    CDialog::OnOK();
}
