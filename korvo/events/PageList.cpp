// The page list dialog.
#include "korvo/events/PageList.h"

#include "korvo/events/PageClipboard.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/ResString.h"
#include "korvo/util/EnterString.h"
#include "lang/Resource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/MemFile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>

// Shows a project's pages in a list and runs the commands that choose, create, delete, edit, copy
// and paste them. Pages() and RemovedPages() return the document's arrays until MakeCopies
// succeeds and the dialog's own copies from then on; commands that change pages call MakeCopies
// before they do so. The caller collects the result with TakeCopies, and whatever is not collected
// is deleted with the dialog. m_changeLists records changes under the page's name, so it has to
// follow every rename and removal. After a change FillList rebuilds the list, because its rows
// store indexes into Pages().
static_assert(IDD_PAGE_LIST == 606);

namespace
{
constexpr UINT kHelpId = 57648;
constexpr UINT_PTR kClipboardTimer = 1;
// In milliseconds, so the Paste button can lag behind the clipboard by about a second.
constexpr UINT kClipboardPeriod = 1000;
constexpr int kNewPageWidth = 620;
constexpr int kNewPageHeight = 360;
constexpr COLORREF kNewPageColour = RGB(192, 192, 192);

// The clipboard is closed on every path out of a command.
class ClipboardOpen
{
public:
    // Opening fails while another window holds the clipboard open. The object then tests as false,
    // and its destructor closes nothing.
    explicit ClipboardOpen(HWND owner) : m_open(::OpenClipboard(owner)) {}
    ~ClipboardOpen()
    {
        if (m_open)
            ::CloseClipboard();
    }
    // A copy would close the clipboard a second time, so copying is ruled out.
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    explicit operator bool() const { return m_open != FALSE; }

private:
    BOOL m_open;
};

// The cast is unchecked: the array must hold COnePage objects and the index must be within it.
COnePage* PageAt(CObArray& pages, int index)
{
    return static_cast<COnePage*>(pages.GetAt(index));
}

// The array is emptied as well, so a second call, such as the destructor's after a failed
// MakeCopies, finds nothing left to delete.
void DeletePages(CObArray& pages)
{
    for (int i = 0; i < pages.GetSize(); ++i)
        delete PageAt(pages, i);
    pages.RemoveAll();
}

std::string Key(const CString& name)
{
    return name.Str();
}

// The page as the properties sheet edits it, the sheet's values carried over when it opens
// again after a refused name.
struct SheetValues
{
    CString name;
    LONG number = 0;
    int width = kNewPageWidth;
    int height = kNewPageHeight;
    LONG valueCount = 0;
    LONG templateNumber = 0;
    BYTE flags = 0;
    COLORREF colour = kNewPageColour;
    CStringArray values;
    CStringArray renames;
    std::vector<LONG> changes;
    // False until a sheet has been confirmed once. Until then GiveTo leaves the sheet's lists as
    // its constructor made them.
    bool carried = false;

    void TakeFrom(const CPagePro& sheet)
    {
        name = sheet.m_strName;
        number = sheet.m_nNumber;
        width = sheet.m_nWidth;
        height = sheet.m_nHeight;
        valueCount = sheet.m_nValueCount;
        templateNumber = sheet.m_nTemplateNumber;
        flags = sheet.m_nFlags;
        colour = sheet.m_crBack;
        values.Copy(sheet.m_values);
        renames.Copy(sheet.m_valueRenames);
        changes = sheet.m_valueChanges;
        carried = true;
    }
    // Hands over just the three lists. The plain values reach a reopened sheet through its
    // constructor arguments.
    void GiveTo(CPagePro& sheet) const
    {
        if (!carried)
            return;
        sheet.m_values.Copy(values);
        sheet.m_valueRenames.Copy(renames);
        sheet.m_valueChanges = changes;
    }
};
} // namespace

BEGIN_MESSAGE_MAP(CPageList, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CPageList::CPageList(CWnd* parent, PageListDocument* document, BOOL viewOnly, int maxPages,
                     BOOL hideTemplates)
    : CDialog(IDD_PAGE_LIST, parent), m_pDocument(document), m_bViewOnly(viewOnly), m_nMaxPages(maxPages),
      m_bHideTemplates(hideTemplates)
{
    m_nIDHelp = kHelpId;
}

CPageList::~CPageList()
{
    DeletePages(m_copies);
    DeletePages(m_removedCopies);
}

// Ownership of the copies moves to the caller: the pointers are dropped here without deleting the
// pages. If no copies were made, nothing is appended. m_bCopiesMade stays set, so Pages() is an
// empty array afterwards and the call belongs after the dialog has ended.
void CPageList::TakeCopies(CObArray& pages, CObArray& removedPages)
{
    pages.Append(m_copies);
    removedPages.Append(m_removedCopies);
    m_copies.RemoveAll();
    m_removedCopies.RemoveAll();
}

// The answer changes once MakeCopies has succeeded. A reference or page pointer fetched before
// that still means the document's page, so commands fetch them afterwards.
CObArray& CPageList::Pages()
{
    return m_bCopiesMade || !m_pDocument ? m_copies : m_pDocument->GetPages();
}

CObArray& CPageList::RemovedPages()
{
    return m_bCopiesMade || !m_pDocument ? m_removedCopies : m_pDocument->GetRemovedPages();
}

INT_PTR CPageList::RunSheet(CPagePro& sheet)
{
    return sheet.DoModal();
}

// The name is both the text offered for editing and the place where the answer arrives.
BOOL CPageList::AskPageName(CString& name)
{
    CEnterString entry(name, this);
    return entry.AskText(name, "", "");
}

// ---- Showing ----

BOOL CPageList::OnInitDialog()
{
    CDialog::OnInitDialog();
    CObArray& pages = Pages();
    // Indexing creates an empty entry for a page that has none and leaves an existing entry as it
    // is.
    for (int i = 0; i < pages.GetSize(); ++i)
        m_changeLists[Key(PageAt(pages, i)->m_strName)];
    // Without a document nothing may be edited. With one, only a repository project can be locked;
    // for other projects AllowsChanges is not asked.
    m_bLocked = !m_pDocument || (m_pDocument->IsRepositoryProject() && !m_pDocument->AllowsChanges());
    std::vector<const COnePage*> select;
    const int preselected = FindPage(m_strPreselect);
    if (!m_strPreselect.IsEmpty() && preselected >= 0)
        select.push_back(PageAt(pages, preselected));
    FillList(select);
    if (!m_bViewOnly)
        m_nTimer = SetTimer(kClipboardTimer, kClipboardPeriod, nullptr);
    return TRUE;
}

// Rebuilds the rows and selects the given pages. They are passed as pointers because indexes shift
// when pages are added or removed. It must run after each change to Pages(), or the indexes stored
// in the rows go stale.
void CPageList::FillList(const std::vector<const COnePage*>& select)
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_PAGE_LIST));
    if (!list)
        return;
    list->ResetContent();
    CObArray& pages = Pages();
    for (int i = 0; i < pages.GetSize(); ++i)
    {
        const COnePage* page = PageAt(pages, i);
        if (m_bHideTemplates && page->IsTemplate())
            continue;
        const int item = list->AddString(page->m_strName);
        // A row's position need not be the page's index. If page 0 is a hidden template, page 1
        // may stand in row 0, so the row carries the 1 with it.
        list->SetItemData(item, static_cast<DWORD_PTR>(i));
    }
    bool selected = false;
    for (int item = 0; item < list->GetCount(); ++item)
    {
        const COnePage* page = PageAt(pages, static_cast<int>(list->GetItemData(item)));
        if (std::find(select.begin(), select.end(), page) != select.end())
        {
            list->SetSel(item, TRUE);
            selected = true;
        }
    }
    // If none of the wanted pages has a row, for example because it is a hidden template, the
    // first row is selected instead.
    if (!selected && list->GetCount() > 0)
        list->SetSel(0, TRUE);
    EnableButtons();
}

// Copying stays possible in a locked project because it changes no page list. Properties needs
// exactly one selected page, as OnProperties works on the first one only.
void CPageList::EnableButtons()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_PAGE_LIST));
    const int selected = list ? list->GetSelCount() : 0;
    auto enable = [this](int id, BOOL on) {
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(on);
    };
    enable(IDOK, selected > 0);
    const BOOL edit = !m_bViewOnly && !m_bLocked;
    enable(IDC_PAGE_NEW, edit);
    enable(IDC_PAGE_DELETE, edit && selected > 0);
    enable(IDC_PAGE_COPY, !m_bViewOnly && selected > 0);
    enable(IDC_PAGE_PASTE, edit && ClipboardHasPages());
    enable(IDC_PAGE_PROPERTIES, edit && selected == 1);
    enable(IDCLOSE, !m_bViewOnly);
}

// This asks only whether the format is on offer, which does not require opening the clipboard, so
// the timer can repeat it. The data itself is examined when it is pasted.
BOOL CPageList::ClipboardHasPages()
{
    const UINT format = m_pDocument ? m_pDocument->GetPageFormat() : 0;
    if (!format)
        return FALSE;
    return ::IsClipboardFormatAvailable(format);
}

// Other programs can change the clipboard at any moment without this dialog being told, so the
// Paste button is refreshed on a timer. The condition must stay the same as in EnableButtons.
void CPageList::OnTimer(UINT_PTR id)
{
    if (id != kClipboardTimer)
        return;
    if (CWnd* paste = GetDlgItem(IDC_PAGE_PASTE))
        paste->EnableWindow(!m_bViewOnly && !m_bLocked && ClipboardHasPages());
}

// Returns indexes into Pages(), taken from the row data, in the order of the rows.
std::vector<int> CPageList::SelectedPages()
{
    std::vector<int> pages;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_PAGE_LIST));
    if (!list)
        return pages;
    for (int item = 0; item < list->GetCount(); ++item)
        if (list->GetSel(item) > 0)
            pages.push_back(static_cast<int>(list->GetItemData(item)));
    return pages;
}

// Returns the index of the first page with that name, or -1. Hidden templates are searched too, so
// their names count as taken. Passing a page as except lets it keep its own name.
int CPageList::FindPage(const char* name, const COnePage* except)
{
    CObArray& pages = Pages();
    for (int i = 0; i < pages.GetSize(); ++i)
        if (PageAt(pages, i) != except && PageAt(pages, i)->m_strName == name)
            return i;
    return -1;
}

// ---- Commands ----

BOOL CPageList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // The list's notifications are handled first, since their codes are not BN_CLICKED and the
    // check below would pass them on.
    if (id == IDC_PAGE_LIST)
    {
        if (code == LBN_SELCHANGE || code == LBN_SELCANCEL)
            EnableButtons();
        else if (code == LBN_DBLCLK && !SelectedPages().empty())
            OnChooseOk();
        return TRUE;
    }
    // BN_CLICKED is 0, the code that also comes with the IDOK and IDCANCEL commands of the Enter
    // and Escape keys, so those keys reach the switch as well.
    if (code != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    // A disabled button does nothing, also when its command comes another way.
    if (CWnd* button = GetDlgItem(id); button && !button->IsWindowEnabled() && id != IDCANCEL)
        return TRUE;
    switch (id)
    {
    case IDOK:
        OnChooseOk();
        return TRUE;
    // Both end the dialog the same way. The id is passed on as the result, so the caller can tell
    // them apart.
    case IDCANCEL:
    case IDCLOSE:
        OnEnd(id);
        return TRUE;
    case IDC_PAGE_NEW:
        OnNewPage();
        return TRUE;
    case IDC_PAGE_DELETE:
        OnDeletePages();
        return TRUE;
    case IDC_PAGE_PROPERTIES:
        OnProperties();
        return TRUE;
    case IDC_PAGE_COPY:
        OnCopyPages();
        return TRUE;
    case IDC_PAGE_PASTE:
        OnPastePages();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// A limit of 0 or less means no limit. With a limit of 2 and four pages selected, the first two in
// row order are taken. The numbers stored are indexes into Pages().
void CPageList::OnChooseOk()
{
    m_chosen.clear();
    for (int page : SelectedPages())
    {
        if (m_nMaxPages > 0 && static_cast<int>(m_chosen.size()) >= m_nMaxPages)
            break;
        m_chosen.push_back(page);
    }
    OnEnd(IDOK);
}

// The timer is stopped before the dialog ends. In view-only mode none was started, and m_nTimer is
// 0.
void CPageList::OnEnd(int result)
{
    if (m_nTimer)
    {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    EndDialog(result);
}

// Works once and completely or not at all: later calls return at once, and the flag is set only
// when both arrays have been cloned. The clones keep the document's order, so the indexes stored
// in the list rows stay right. Success also implies a document, which is why callers use
// m_pDocument afterwards without testing it.
BOOL CPageList::MakeCopies()
{
    if (m_bCopiesMade)
        return TRUE;
    if (!m_pDocument)
        return FALSE;
    auto clone = [](CObArray& from, CObArray& to) {
        for (int i = 0; i < from.GetSize(); ++i)
        {
            const COnePage* page = PageAt(from, i);
            COnePage* copy = page->Clone();
            if (!copy)
                return false;
            // The copy stands for the page in its open window.
            copy->m_pView = page->m_pView;
            to.Add(copy);
        }
        return true;
    };
    // The target arrays are named directly, because Pages() and RemovedPages() still return the
    // document's arrays until the flag is set.
    if (!clone(m_pDocument->GetPages(), m_copies) || !clone(m_pDocument->GetRemovedPages(), m_removedCopies))
    {
        // A failure part way leaves some clones behind. They are deleted so that a later attempt
        // starts from empty arrays.
        DeletePages(m_copies);
        DeletePages(m_removedCopies);
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_bCopiesMade = TRUE;
    return TRUE;
}

// The page leaves the array and belongs to the caller, who must delete it or put it into an array
// again. The result is null if no removed page has the name.
COnePage* CPageList::TakeRemovedPage(const char* name)
{
    CObArray& removed = RemovedPages();
    for (int i = 0; i < removed.GetSize(); ++i)
    {
        COnePage* page = PageAt(removed, i);
        if (page->m_strName == name)
        {
            removed.RemoveAt(i);
            return page;
        }
    }
    return nullptr;
}

// A marker is a page without content that keeps the name and id of one that is gone. The deletion
// mark tells OnNewPage and PastePages that there is nothing to offer back, only an id to reuse.
void CPageList::AddMarkerPage(const CString& name, LONG id)
{
    auto* marker = new COnePage;
    marker->m_strName = name;
    marker->m_nDbId = id;
    marker->m_nFlags = kDeletionMark;
    RemovedPages().Add(marker);
}

void CPageList::OnNewPage()
{
    // The number is drawn before the sheet opens and is not given back on Cancel, so page numbers
    // can have gaps. Reopening the sheet after a refused name does not draw another.
    SetPageNumberCounter(GetPageNumberCounter() + 1);
    SheetValues values;
    values.name = "PAGE";
    values.number = GetPageNumberCounter();
    for (;;)
    {
        CPagePro sheet(nullptr, this, values.name, values.number, values.width, values.height,
                       values.valueCount, values.templateNumber, values.flags, values.colour);
        values.GiveTo(sheet);
        if (RunSheet(sheet) != IDOK)
            return;
        // Copies are made only after OK, so a cancelled sheet does not cause them. They must exist
        // before the name is checked and the page is added.
        if (!MakeCopies())
            return;
        values.TakeFrom(sheet);
        if (sheet.m_strName.IsEmpty())
            continue;
        if (FindPage(sheet.m_strName) >= 0)
        {
            AfxMessageBox(IDP_RECIPE_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        LONG id = 0;
        if (m_pDocument->IsRepositoryProject())
        {
            // A removed page with the chosen name either comes back in place of the new one, or is
            // deleted and leaves its id to the new page. A marker goes the second way without a
            // question. If a removed page has id 9 and the user declines it, the new page gets id
            // 9.
            if (COnePage* removed = TakeRemovedPage(sheet.m_strName))
            {
                const bool marked = (removed->m_nFlags & kDeletionMark) != 0;
                if (!marked && AfxMessageBox(CResString(IDS_ASK_PAGE_BACK, sheet.m_strName),
                                             MB_YESNO | MB_ICONQUESTION) == IDYES)
                {
                    removed->m_nFlags &= static_cast<BYTE>(~kDeletionMark);
                    Pages().Add(removed);
                    // OnDeletePages leaves this entry in place when it keeps the page, so changes
                    // recorded before the removal are still there. Indexing does not reset them.
                    m_changeLists[Key(removed->m_strName)];
                    FillList({removed});
                    m_bAdded = m_bPageSetChanged = TRUE;
                    return;
                }
                id = removed->m_nDbId;
                m_changeLists.erase(Key(removed->m_strName));
                delete removed;
            }
        }
        auto* page = new COnePage;
        page->m_strName = sheet.m_strName;
        page->m_nNumber = sheet.m_nNumber;
        page->m_rcPage = RECT{0, 0, sheet.m_nWidth, sheet.m_nHeight};
        page->m_nFlags = sheet.m_nFlags;
        page->m_crBack = sheet.m_crBack;
        page->m_params.Copy(sheet.m_values);
        // The count is taken from the list of values itself, so the two agree.
        page->m_nParamCount = sheet.m_values.GetSize();
        page->m_nTemplateValue = sheet.m_nTemplateNumber;
        page->m_nDbId = id;
        Pages().Add(page);
        // Assigning an empty entry, rather than just indexing, makes sure that the new page does
        // not inherit changes recorded under the same name.
        m_changeLists[Key(page->m_strName)] = PageChangeLists{};
        FillList({page});
        m_bAdded = m_bPageSetChanged = TRUE;
        return;
    }
}

void CPageList::OnDeletePages()
{
    const std::vector<int> selected = SelectedPages();
    if (selected.empty() || !MakeCopies())
        return;
    CObArray& pages = Pages();
    // Pointers are collected first because each removal shifts the later indexes. After removing
    // index 1, the page that was at 2 is at 1, and index 2 would hit its neighbour.
    std::vector<COnePage*> doomed;
    for (int index : selected)
        doomed.push_back(PageAt(pages, index));
    const BOOL repository = m_pDocument->IsRepositoryProject();
    int answer = 0; // asked once per command
    for (COnePage* page : doomed)
    {
        // An id of 0 means there is nothing to remember about the page, so it is deleted without a
        // question and without a marker.
        if (repository && page->m_nDbId != 0)
        {
            if (answer == 0)
                answer = AfxMessageBox(IDS_ASK_KEEP_REMOVED, MB_YESNO | MB_ICONQUESTION);
            // On Yes just a marker with the name and id remains. Otherwise the whole page moves to
            // the removed list and keeps its change entry, so that OnNewPage or PastePages can
            // bring it back.
            if (answer == IDYES)
            {
                AddMarkerPage(page->m_strName, page->m_nDbId);
                m_changeLists.erase(Key(page->m_strName));
                delete page;
            }
            else
            {
                RemovedPages().Add(page);
            }
        }
        else
        {
            m_changeLists.erase(Key(page->m_strName));
            delete page;
        }
        for (int i = 0; i < pages.GetSize(); ++i)
            if (pages.GetAt(i) == page)
            {
                pages.RemoveAt(i);
                break;
            }
        m_pDocument->ClearFindResults();
    }
    FillList({});
    m_bDeleted = m_bPageSetChanged = TRUE;
}

void CPageList::OnProperties()
{
    const std::vector<int> selected = SelectedPages();
    if (selected.empty() || !MakeCopies())
        return;
    // Fetched after MakeCopies, so the edits go to the dialog's copy and not to the document's
    // page.
    COnePage* page = PageAt(Pages(), selected.front());
    SheetValues values;
    values.name = page->m_strName;
    values.number = page->m_nNumber;
    // The sheet works with sizes, while the page stores a rectangle. A page from 10 to 630 shows a
    // width of 620, and writing back adds the new width to left, so the page keeps its position.
    values.width = page->m_rcPage.right - page->m_rcPage.left;
    values.height = page->m_rcPage.bottom - page->m_rcPage.top;
    values.valueCount = page->m_nParamCount;
    values.templateNumber = page->m_nTemplateValue;
    values.flags = page->m_nFlags;
    values.colour = page->m_crBack;
    for (;;)
    {
        CPagePro sheet(page, this, values.name, values.number, values.width, values.height, values.valueCount,
                       values.templateNumber, values.flags, values.colour);
        values.GiveTo(sheet);
        if (RunSheet(sheet) != IDOK)
            return;
        values.TakeFrom(sheet);
        // The old name is kept because the page's own name is overwritten below, while the marker
        // and the change entry still need it.
        const CString oldName = page->m_strName;
        const bool renamed = sheet.m_strName != oldName;
        if (sheet.m_strName.IsEmpty())
            continue;
        // The page itself is left out of the search, so it cannot collide with its own name.
        if (renamed && FindPage(sheet.m_strName, page) >= 0)
        {
            AfxMessageBox(IDP_RECIPE_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        // In a repository project the id goes with the name. If page A with id 5 becomes B and a
        // removed B has id 9, a marker keeps A with 5 and the page takes 9. Without a removed B
        // the marker is the same and the page's id becomes 0.
        if (renamed && m_pDocument->IsRepositoryProject())
        {
            if (COnePage* removed = TakeRemovedPage(sheet.m_strName))
            {
                if (AfxMessageBox(CResString(IDS_ASK_PAGE_RENAME_BACK, sheet.m_strName),
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
                {
                    // TakeRemovedPage has already taken the page out of its array, so it must be
                    // put back on refusal. The command ends there, with the edited page unchanged.
                    RemovedPages().Add(removed);
                    return;
                }
                if (page->m_nDbId != 0)
                    AddMarkerPage(oldName, page->m_nDbId);
                page->m_nDbId = removed->m_nDbId;
                m_changeLists.erase(Key(removed->m_strName));
                delete removed;
            }
            else if (page->m_nDbId != 0)
            {
                AddMarkerPage(oldName, page->m_nDbId);
                page->m_nDbId = 0;
            }
        }
        // The record is moved out and its old entry erased before the new one is written, so this
        // also works when the name has not changed. The sheet's changes are appended after the
        // earlier ones, which keeps them in order.
        PageChangeLists lists = std::move(m_changeLists[Key(oldName)]);
        m_changeLists.erase(Key(oldName));
        lists.valueChanges.insert(lists.valueChanges.end(), sheet.m_valueChanges.begin(),
                                  sheet.m_valueChanges.end());
        for (int i = 0; i < sheet.m_valueRenames.GetSize(); ++i)
            lists.valueRenames.push_back(sheet.m_valueRenames[i]);
        m_changeLists[Key(sheet.m_strName)] = std::move(lists);

        page->m_strName = sheet.m_strName;
        page->m_nNumber = sheet.m_nNumber;
        page->m_crBack = sheet.m_crBack;
        page->m_params.Copy(sheet.m_values);
        page->m_rcPage.right = page->m_rcPage.left + sheet.m_nWidth;
        page->m_rcPage.bottom = page->m_rcPage.top + sheet.m_nHeight;
        page->m_nFlags = sheet.m_nFlags;
        page->m_nParamCount = sheet.m_values.GetSize();
        page->m_nTemplateValue = sheet.m_nTemplateNumber;
        FillList({page});
        if (CWnd* ok = GetDlgItem(IDOK))
            GotoDlgCtrl(ok);
        m_bPropertiesChanged = TRUE;
        return;
    }
}

// ---- Clipboard ----

void CPageList::OnCopyPages()
{
    const UINT format = m_pDocument ? m_pDocument->GetPageFormat() : 0;
    ClipboardOpen clipboard(m_hWnd);
    if (!clipboard || !format)
        return;
    // This array only borrows the pages. They stay owned by the array behind Pages() and are not
    // deleted with it.
    CObArray pages;
    for (int index : SelectedPages())
        pages.Add(Pages().GetAt(index));
    BeginWaitCursor();
    try
    {
        // SetClipboardData requires movable memory, hence the flag.
        CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE, 16384);
        {
            // The archive buffers its output. It has to be closed, and gone, before the memory is
            // detached, or the last bytes would be missing from the block.
            CArchive ar(&file, CArchive::store, 4096);
            StorePageClipboard(ar, pages);
            ar.Close();
        }
        ::EmptyClipboard();
        // Detach makes this function responsible for the block. Once SetClipboardData succeeds the
        // system owns it and it must not be freed; on failure it is still ours and is freed here.
        HGLOBAL block = file.Detach();
        if (!::SetClipboardData(format, block) && block)
            ::GlobalFree(block);
    }
    catch (const CException&)
    {
        ::EmptyClipboard();
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
    }
    // Writing the objects prepared them for storing; they go on being shown.
    for (int p = 0; p < pages.GetSize(); ++p)
    {
        auto* page = static_cast<COnePage*>(pages.GetAt(p));
        // This runs after a failed write too, since some items may already have been prepared by
        // then.
        for (int i = 0; i < page->GetItemCount(); ++i)
            page->GetItem(i)->AfterLoad();
    }
    EndWaitCursor();
    EnableButtons();
}

// Reads the clipboard into a temporary array, brings the items' fonts and bitmaps into line with
// the document, and leaves naming and adding the pages to PastePages.
void CPageList::OnPastePages()
{
    if (!MakeCopies())
        return;
    const UINT format = m_pDocument->GetPageFormat();
    CObArray pasted;
    // Starts as damaged, so a result counts as good only if the loader has returned one.
    PageClipboardRead result = PageClipboardRead::kDamaged;
    {
        // The clipboard is closed again before any name is asked.
        ClipboardOpen clipboard(m_hWnd);
        if (!clipboard || !format || !::IsClipboardFormatAvailable(format))
            return;
        HANDLE data = ::GetClipboardData(format);
        if (!data)
            return;
        BeginWaitCursor();
        CSharedFile file;
        file.SetHandle(static_cast<HGLOBAL>(data), FALSE);
        try
        {
            CArchive ar(&file, CArchive::load, 4096);
            result = LoadPageClipboard(ar, pasted);
            ar.Close();
        }
        catch (const CException&)
        {
            result = PageClipboardRead::kDamaged;
        }
        EndWaitCursor();
    }
    // Data with another marker is dropped without a message. Only a newer version and a read error
    // are reported.
    if (result != PageClipboardRead::kRead)
    {
        DeletePages(pasted);
        if (result == PageClipboardRead::kNewerVersion)
            AfxMessageBox(IDS_PASTE_NEWER_VERSION, MB_OK | MB_ICONEXCLAMATION);
        else if (result == PageClipboardRead::kDamaged)
            AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The items of all pages are gathered so that one call renumbers them together. It has to come
    // before PastePages, which may delete pages along with their items. The array only borrows the
    // items.
    CObArray items;
    for (int p = 0; p < pasted.GetSize(); ++p)
        for (int i = 0; i < PageAt(pasted, p)->GetItemCount(); ++i)
            items.Add(PageAt(pasted, p)->GetItem(i));
    m_pDocument->RemapFontsAndBitmaps(items);
    PastePages(pasted);
}

// Takes over each page in turn: it either ends up in Pages() or is deleted. When the function
// returns, the caller's array is empty.
void CPageList::PastePages(CObArray& pasted)
{
    std::vector<const COnePage*> added;
    for (int p = 0; p < pasted.GetSize(); ++p)
    {
        COnePage* page = PageAt(pasted, p);
        // The slot is cleared at once, so that from here on the page has one owner, the local
        // pointer.
        pasted.SetAt(p, nullptr);
        CString name = page->m_strName;
        bool take = false;
        // An empty or taken name asks again, starting from the text last entered. Leaving the
        // prompt without an answer ends the loop with take still false, and only this page is
        // dropped.
        while (AskPageName(name))
        {
            if (name.IsEmpty())
                continue;
            if (FindPage(name) >= 0)
            {
                AfxMessageBox(IDP_RECIPE_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
            take = true;
            break;
        }
        if (!take)
        {
            delete page;
            continue;
        }
        LONG id = 0;
        if (m_pDocument->IsRepositoryProject())
        {
            // Follows the rule of OnNewPage: a removed page of that name can come back, and then
            // the pasted page is discarded; otherwise it is deleted and its id passes to the
            // pasted page.
            if (COnePage* removed = TakeRemovedPage(name))
            {
                const bool marked = (removed->m_nFlags & kDeletionMark) != 0;
                if (!marked &&
                    AfxMessageBox(CResString(IDS_ASK_PAGE_BACK, name), MB_YESNO | MB_ICONQUESTION) == IDYES)
                {
                    delete page;
                    removed->m_nFlags &= static_cast<BYTE>(~kDeletionMark);
                    Pages().Add(removed);
                    m_changeLists[Key(removed->m_strName)];
                    added.push_back(removed);
                    continue;
                }
                id = removed->m_nDbId;
                m_changeLists.erase(Key(removed->m_strName));
                delete removed;
            }
        }
        // A number is drawn only for a pasted page that is kept. With the counter at 7, two
        // accepted pages get 8 and 9, while a declined page or one brought back uses none.
        SetPageNumberCounter(GetPageNumberCounter() + 1);
        page->m_strName = name;
        page->m_nNumber = GetPageNumberCounter();
        page->m_nDbId = id;
        // A pasted page is a new page without an open window, unlike the clones in MakeCopies,
        // which take over the view of their original.
        page->m_pView = nullptr;
        Pages().Add(page);
        m_changeLists[Key(name)] = PageChangeLists{};
        added.push_back(page);
    }
    pasted.RemoveAll();
    m_bPasted = m_bPageSetChanged = TRUE;
    // Selects all pages that were added or brought back. If there are none, FillList falls back to
    // the first row.
    FillList(added);
}
