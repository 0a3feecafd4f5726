// CMultiTab: creating the tab window and its pages, the page rectangle and layout, switching
// tabs, the current object and the notifications, the operations over both pages and the
// destruction of the pages with the window.
#include "korvo/tools/MultiTab.h"

#include "korvo/tools/ListPage.h"
#include "korvo/tools/TreePage.h"

#include "platform/ui/DC.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

IMPLEMENT_DYNAMIC(CMultiTab, CTabCtrl)

BEGIN_MESSAGE_MAP(CMultiTab, CTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace
{
// WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | TCS_BOTTOM.
constexpr DWORD kTabStyle = 0x50030002;
} // namespace

CMultiTab::CMultiTab() = default;

CMultiTab::~CMultiTab()
{
    if (m_hWnd)
        DestroyWindow();
    // Needed when no window was ever created but page objects were already set. After OnDestroy
    // has run it finds null pointers and does nothing.
    DeletePages();
}

// ---- Creating ----

BOOL CMultiTab::CreateFromPlaceholder(CWnd* parent, UINT placeholderId, CWnd* notifyWnd, WORD notifyId,
                                      UINT notifyCode)
{
    CWnd* placeholder = parent ? parent->GetDlgItem(static_cast<int>(placeholderId & 0xFFFF)) : nullptr;
    if (!placeholder)
        return FALSE;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    // Must be set before CreatePages, whose closing WM_SIZE already runs OnSize and GetPageRect,
    // and both decide by this flag.
    m_bFollowsPlaceholder = TRUE;
    return CreatePages(parent, rect.left, rect.top, rect.right, rect.bottom, notifyWnd, notifyId, notifyCode);
}

BOOL CMultiTab::CreatePages(CWnd* parent, int left, int top, int right, int bottom, CWnd* notifyWnd,
                            WORD notifyId, UINT notifyCode)
{
    m_pNotifyWnd = notifyWnd;
    m_nNotifyId = notifyId;
    m_nNotifyCode = notifyCode;
    m_rect = CRect(left, top, right, bottom);
    m_pParent = parent;

    // Without a bitmap (or when it cannot be found) the control works without images.
    if (m_nBitmapId != kNoBitmap)
    {
        m_tabImages.Create(m_nBitmapId, kImageWidth, 2, kImageMask);
        m_pageImages.Create(m_nBitmapId, kImageWidth, 2, kImageMask);
    }

    if (!CreateEx(0, WC_TABCONTROL, nullptr, kTabStyle, m_rect, parent, 0))
        return FALSE;
    if (parent)
        SendMessage(WM_SETFONT, static_cast<WPARAM>(parent->SendMessage(WM_GETFONT)), TRUE);
    SetImageList(&m_tabImages);

    // A page object that a derived control has put here is kept and used; either way DeletePages
    // deletes it later.
    if (!m_pTreePage)
        m_pTreePage = new CTreePage;
    if (!m_pListPage)
        m_pListPage = new CListPage;
    // Each page is held under both of its base types: as a CWnd for showing and moving, and as a
    // CTabChild for its owner, its tab item and its items.
    struct PageOfTab
    {
        CWnd* window;
        CTabChild* child;
        BYTE enabled;
        BYTE image;
        int index;
    };
    const PageOfTab pages[] = {{m_pTreePage, m_pTreePage, m_bTreeEnabled, m_nTreeTabImage, 0},
                               {m_pListPage, m_pListPage, m_bListEnabled, m_nListTabImage, 1}};
    for (const PageOfTab& page : pages)
    {
        page.child->m_pOwner = this;
        page.child->Create(&m_pageImages, this);
        // The tab item lives in the page object. Its lParam carries the CWnd pointer of the page,
        // which is the same pointer that goes into m_pages.
        TCITEM& item = page.child->m_tabItem;
        item = TCITEM{};
        item.mask = TCIF_IMAGE | TCIF_PARAM;
        item.iImage = page.image;
        item.lParam = reinterpret_cast<LPARAM>(page.window);
        // A disabled page keeps its window but gets no tab and is never shown.
        if (page.enabled && InsertItem(page.index, &item) != -1)
            m_pages.Add(page.window);
    }
    if (parent)
    {
        const auto font = static_cast<WPARAM>(parent->SendMessage(WM_GETFONT));
        m_pTreePage->SendMessage(WM_SETFONT, font, TRUE);
        m_pListPage->SendMessage(WM_SETFONT, font, TRUE);
    }
    // Set only now that both pages exist. OnSize and OnEraseBkgnd do no page work before this, and
    // the WM_SIZE sent below would otherwise lay out nothing.
    m_bPagesMade = TRUE;

    ShowPage(0);
    SetWindowText("Multi Tab");
    ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The zero size does no harm to the layout, because OnSize takes the page rectangle from
    // GetPageRect and not from the message. For a control without a placeholder this also raises
    // the window from the bottom, where the call above put it, to the top.
    SendMessage(WM_SIZE, 0, 0);
    return TRUE;
}

// Shows one page without hiding another or moving the tab selection; OnSelChange is what hides the
// page being left. An index out of range shows nothing.
void CMultiTab::ShowPage(int index)
{
    // Read before any focus call. If the user is on the tabs themselves, the focus stays there, so
    // the keyboard can go on moving between tabs; otherwise it goes to the page.
    const bool focusOnTab = GetFocus() == this;
    if (!focusOnTab)
        FocusCurrentPage();
    if (index >= 0 && index < GetPageCount())
    {
        CWnd* page = GetPage(index);
        page->ShowWindow(SW_SHOW);
        if (!focusOnTab)
            page->SetFocus();
    }
}

// ---- Layout ----

CRect CMultiTab::GetPageRect()
{
    // Someone else may have moved the control along with its placeholder, so the stored rectangle
    // is refreshed from the window itself. Without a placeholder m_rect stays as given to
    // CreatePages, and OnSize puts the window back to it.
    if (m_bFollowsPlaceholder && m_pParent)
    {
        GetWindowRect(&m_rect);
        m_pParent->ScreenToClient(&m_rect);
    }
    CRect tab(0, 0, 0, 0);
    GetItemRect(0, &tab);
    // The tabs are at the bottom, so their height comes off there. A control of 200 by 150 with
    // tabs 20 high gives a page from (2, 2) to (198, 125).
    return CRect(2, 2, m_rect.Width() - 2, m_rect.Height() - tab.Height() - 5);
}

void CMultiTab::OnSize(UINT type, int cx, int cy)
{
    CTabCtrl::OnSize(type, cx, cy);
    // WM_SIZE can arrive while CreateEx is still running, before there are pages to move.
    if (!m_bPagesMade)
        return;
    const CRect rect = GetPageRect();
    const CWnd* current = GetCurrentPage();
    // Hidden pages are moved too, so a later tab switch needs no layout; only the current page is
    // repainted.
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->MoveWindow(&rect, GetPage(i) == current);
    // Put back where it belongs, above its siblings (a placeholder's control goes where the
    // placeholder is moved instead).
    if (!m_bFollowsPlaceholder)
        ::SetWindowPos(m_hWnd, HWND_TOP, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(),
                       SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

BOOL CMultiTab::OnEraseBkgnd(CDC* dc)
{
    const CRect rect = m_bPagesMade ? GetPageRect() : CRect(0, 0, 0, 0);
    CTabCtrl::OnEraseBkgnd(dc);
    if (!m_bPagesMade)
        return TRUE;
    // FALSE asks for no erasing. With TRUE the invalidation would call for another WM_ERASEBKGND,
    // and so lead back here.
    InvalidateRect(&rect, FALSE);
    // The tab style has no WS_CLIPCHILDREN, so erasing the background can paint over the page. It
    // is therefore redrawn at once, frame included.
    if (CWnd* page = GetCurrentPage())
        page->RedrawWindow(nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
    return TRUE;
}

// ---- Switching tabs ----

void CMultiTab::OnSelChanging(NMHDR*, LRESULT* result)
{
    // The focus mark is still on the tab being left. OnSelChange needs this index to hide that
    // page, and the zero result allows the change.
    m_nPreviousTab = GetCurFocus();
    *result = 0;
}

void CMultiTab::OnSelChange(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int index = GetCurFocus();
    const bool focusOnTab = GetFocus() == this;
    CWnd* page = index >= 0 && index < GetPageCount() ? GetPage(index) : nullptr;
    if (!focusOnTab && page)
        page->SetFocus();
    if (page)
    {
        page->ShowWindow(SW_SHOW);
        if (!focusOnTab)
            page->SetFocus();
    }
    // The old page is hidden only after the new one is visible and may have taken the focus. The
    // comparison keeps a page from being hidden when it is also the new one, and the range test
    // covers the -1 that means no earlier tab.
    if (m_nPreviousTab >= 0 && m_nPreviousTab < GetPageCount() && GetPage(m_nPreviousTab) != page)
        GetPage(m_nPreviousTab)->ShowWindow(SW_HIDE);
    m_nPreviousTab = -1;
    // The page now shown selects the same object.
    if (CTabChild* child = dynamic_cast<CTabChild*>(page))
        child->SelectItem(m_dwCurrent, FALSE);
}

void CMultiTab::OnKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    // Space moves the focus from the tabs into the page and is not passed on to the tab control.
    if (key == VK_SPACE)
    {
        FocusCurrentPage();
        return;
    }
    CTabCtrl::OnKeyDown(key, repeatCount, flags);
}

// ---- Destruction ----

void CMultiTab::DeletePages()
{
    // Can run twice, from OnDestroy and again from the destructor, because each pointer is set to
    // null after its delete.
    delete m_pTreePage;
    m_pTreePage = nullptr;
    if (m_pListPage)
    {
        // The message reaches the list page while it is still a complete object, before its
        // destructor starts. A list page without a window is just deleted.
        if (m_pListPage->m_hWnd)
            m_pListPage->SendMessage(WM_DESTROY);
        delete m_pListPage;
        m_pListPage = nullptr;
    }
    // The array holds plain pointers to the pages just deleted, so it must be emptied with them;
    // clearing the flag then keeps a later WM_SIZE from laying out.
    m_pages.RemoveAll();
    m_bPagesMade = FALSE;
}

void CMultiTab::OnDestroy()
{
    // The tab items carry page pointers as lParam, so they go before the pages do.
    DeleteAllItems();
    DeletePages();
    // A derived or owning class may delete the control here; nothing may touch it after.
    PostNcDestroy();
}

// ---- The current object and the notifications ----

CWnd* CMultiTab::GetCurrentPage() const
{
    // The tab index comes from the window, so without one there is no current page.
    if (!m_hWnd)
        return nullptr;
    const int index = GetCurFocus();
    return index >= 0 && index < GetPageCount() ? GetPage(index) : nullptr;
}

CTabChild* CMultiTab::GetCurrentChild() const
{
    // m_pages stores CWnd pointers, so reaching the CTabChild side of the same object takes a
    // dynamic_cast; a null page gives null.
    return dynamic_cast<CTabChild*>(GetCurrentPage());
}

void CMultiTab::FocusCurrentPage()
{
    if (CWnd* page = GetCurrentPage())
        page->SetFocus();
}

// The message is sent, not posted, so the notify window has handled it before this returns and may
// have changed the current object by then. Object 0 is not reported.
void CMultiTab::SendSelectionNotification(DWORD_PTR object)
{
    FocusCurrentPage();
    // The code is compared at full width. Cut to a WORD, kNoNotification would go out as the
    // ordinary code 0xFFFF.
    if (m_pNotifyWnd && m_nNotifyCode != kNoNotification && object != 0)
        m_pNotifyWnd->SendMessage(WM_COMMAND, MAKEWPARAM(m_nNotifyId, static_cast<WORD>(m_nNotifyCode)),
                                  static_cast<LPARAM>(object));
}

void CMultiTab::SendDoubleClickNotification(DWORD_PTR object)
{
    // Does not look at m_nNotifyCode, so double-clicks are reported even when selection
    // notifications are turned off.
    FocusCurrentPage();
    if (m_pNotifyWnd && object != 0)
        m_pNotifyWnd->SendMessage(WM_COMMAND, MAKEWPARAM(m_nNotifyId, kDoubleClickCode),
                                  static_cast<LPARAM>(object));
}

BOOL CMultiTab::CanSelect()
{
    return TRUE;
}

// ---- What a derived control gives meaning ----

void CMultiTab::Copy(CPtrArray&) {}

void CMultiTab::Paste(CItemRecord*) {}

void CMultiTab::Cut(CPtrArray&) {}

void CMultiTab::Delete(CPtrArray&, int) {}

void CMultiTab::GetItemViewData(DWORD_PTR, CString& treeText, int& treeImage, int& treeSelectedImage,
                                CString& listText, int& listImage)
{
    treeText = " Overwrite CMultiTab::GetItemViewData! ";
    listText = treeText;
    treeImage = 0;
    treeSelectedImage = 0;
    listImage = 0;
}

int CMultiTab::GetKindImageIndex(int kind)
{
    switch (kind)
    {
    case 0:
        return 11;
    case 1:
        return 8;
    case 2:
        return 5;
    case 3:
        return 2;
    default:
        return 0;
    }
}

// ---- Operations over the pages ----

DWORD_PTR CMultiTab::AddItem(DWORD_PTR parent, DWORD_PTR object)
{
    if (m_pListPage)
        m_pListPage->AddItem(parent, object);
    return m_pTreePage ? m_pTreePage->AddItem(parent, object) : CTabChild::kNotAdded;
}

DWORD_PTR CMultiTab::NotifyPages(DWORD_PTR parent, DWORD_PTR object)
{
    FocusCurrentPage();
    // The tree first: the list sorts by the tree's texts, the new object's among them.
    const DWORD_PTR added = m_pTreePage ? m_pTreePage->AddItemSorted(parent, object) : CTabChild::kNotAdded;
    if (m_pListPage)
        m_pListPage->AddItemSorted(parent, object);
    return added;
}

// Goes through m_pages and so reaches only pages that have a tab. AddItem, NotifyPages and
// RefreshPages use the page pointers instead and also reach a disabled page.
void CMultiTab::SortPages()
{
    for (int i = 0; i < GetPageCount(); ++i)
    {
        if (auto* child = dynamic_cast<CTabChild*>(GetPage(i)))
            child->SortAll();
    }
}

void CMultiTab::RefreshPages()
{
    if (m_pTreePage)
        m_pTreePage->DeleteAll();
    if (m_pListPage)
        m_pListPage->DeleteAll();
}

void CMultiTab::SelectItemAndNotify(DWORD_PTR object)
{
    FocusCurrentPage();
    // The tree answers with the object that takes over. Without a tree page it is 0, and then no
    // notification goes out.
    const DWORD_PTR neighbour = m_pTreePage ? m_pTreePage->DeleteItem(object) : 0;
    m_dwCurrent = neighbour;
    SendSelectionNotification(m_dwCurrent);
    // Reads m_dwCurrent again instead of using neighbour, so an object that the notified window
    // made current in the meantime is the one selected.
    if (CTabChild* child = GetCurrentChild())
        child->SelectItem(m_dwCurrent, FALSE);
}

void CMultiTab::BroadcastToPages(DWORD_PTR object, CString text)
{
    FocusCurrentPage();
    for (int i = 0; i < GetPageCount(); ++i)
    {
        if (auto* child = dynamic_cast<CTabChild*>(GetPage(i)))
            child->ItemChanged(object, text);
    }
}

void CMultiTab::ForwardToCurrentPage(LPARAM first, LPARAM second)
{
    FocusCurrentPage();
    if (CTabChild* child = GetCurrentChild())
        child->Refresh(first, second);
}

void CMultiTab::SelectObjectItem(DWORD_PTR object, BOOL expand)
{
    FocusCurrentPage();
    m_dwCurrent = object;
    if (CTabChild* child = GetCurrentChild())
        child->SelectItem(object, expand);
}

// Walks down from the root item, one name per round, comparing item texts exactly. For "\A\B" the
// rest is "A\B": the first round looks for A under the root, the second for B under A. An empty
// path selects the root. The result is TRUE in every case, so it does not tell whether the path
// was found.
BOOL CMultiTab::SelectByPath(const CString& path)
{
    FocusCurrentPage();
    if (!m_pTreePage)
        return TRUE;
    HTREEITEM item = m_pTreePage->GetRootItem();
    int separators = 0;
    // The first character (the leading separator) is not part of any name.
    CString rest = path.IsEmpty() ? CString() : path.Mid(1);
    while (!rest.IsEmpty())
    {
        CString part;
        const int slash = rest.Find('\\');
        if (slash >= 0)
        {
            part = rest.Left(slash);
            rest = rest.Mid(slash + 1);
            ++separators;
        }
        else
        {
            part = rest;
            rest.Empty();
        }
        // Names are left but the item has no children, so the path leads nowhere and the root is
        // taken instead.
        if (!item || !m_pTreePage->ItemHasChildren(item))
        {
            item = m_pTreePage->GetRootItem();
            break;
        }
        for (HTREEITEM child = m_pTreePage->GetChildItem(item); child;
             child = m_pTreePage->GetNextSiblingItem(child))
        {
            if (m_pTreePage->GetItemText(child) == part)
            {
                item = child;
                break;
            }
        }
    }
    m_dwCurrent = item ? m_pTreePage->GetItemData(item) : 0;
    FocusCurrentPage();
    // Expands unless the path held exactly one separator after the leading one: "\A" and "\A\B\C"
    // expand, "\A\B" does not.
    if (CTabChild* child = GetCurrentChild())
        child->SelectItem(m_dwCurrent, separators != 1);
    return TRUE;
}

void CMultiTab::SetCurrentItem(DWORD_PTR object)
{
    FocusCurrentPage();
    m_dwCurrent = object;
    SendSelectionNotification(object);
}

DWORD_PTR CMultiTab::GetCurrentItem()
{
    // Asking for the object also moves the focus to the current page; GetCurrentObject returns it
    // without that effect.
    FocusCurrentPage();
    return m_dwCurrent;
}
