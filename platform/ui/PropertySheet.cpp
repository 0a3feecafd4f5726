// CPropertySheet: the sheet dialog with its tab control, pages and buttons.
#include "platform/ui/PropertySheet.h"

#include "platform/ui/DialogBox.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

// Runs a dialog built in memory from a tab control and four buttons, with the pages as child
// windows over the tab area. DoModal and Create both go through CreateSheet, whose WM_INITDIALOG
// leads to OnInitDialog: it adds the tabs, sizes the sheet and shows the start page. A page switch
// first asks the current page through OnKillActive, then ShowPage creates the new page if needed
// and swaps the two. m_pages and the tabs share one order, and m_current is the index into both,
// or -1 when no page is shown. The sheet points to its pages but does not delete them.
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
ON_COMMAND(IDHELP, OnHelp)
ON_NOTIFY(TCN_SELCHANGING, AFX_IDC_TAB_CONTROL, OnTabChanging)
ON_NOTIFY(TCN_SELCHANGE, AFX_IDC_TAB_CONTROL, OnTabChanged)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

namespace
{
// The sheet's buttons, right to left: Help, Apply, Cancel, OK.
constexpr int kButtonWidth = 50;  // dialog units
constexpr int kButtonHeight = 14; // dialog units
constexpr int kButtonGap = 4;     // dialog units
constexpr int kMargin = 7;        // dialog units

// Builds the template in memory, so the sheet needs no dialog resource. The sizes are provisional
// and the items have no positions of their own: Arrange lays everything out once the pages' sizes
// are known. The order of the add calls is the tab order, and Apply starts disabled until
// PageChanged finds a modified page.
DialogTemplate SheetTemplate(const CString& caption, DWORD style)
{
    DialogTemplate t;
    t.style = style | DS_SETFONT | DS_3DLOOK;
    t.exStyle = WS_EX_CONTROLPARENT;
    t.cx = 200;
    t.cy = 150;
    t.caption = caption;
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    const auto add = [&t](const char* className, const char* text, DWORD id, DWORD itemStyle) {
        DialogItemTemplate item;
        item.className = className;
        item.text = ResourceKey::FromName(text);
        item.id = id;
        item.style = itemStyle | WS_CHILD | WS_VISIBLE;
        item.cx = kButtonWidth;
        item.cy = kButtonHeight;
        t.items.push_back(item);
    };
    add(WC_TABCONTROL, "", AFX_IDC_TAB_CONTROL, WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS);
    add(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    add(WC_BUTTON, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP);
    add(WC_BUTTON, "&Apply", ID_APPLY_NOW, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED);
    add(WC_BUTTON, "Help", IDHELP, BS_PUSHBUTTON | WS_TABSTOP);
    return t;
}

// Converts dialog units to pixels with the dialog's own font. With left and top 0, the right and
// bottom of the result are simply a width and a height, which is how Arrange uses them.
RECT DialogRect(HWND dialog, int left, int top, int right, int bottom)
{
    RECT r{left, top, right, bottom};
    ::MapDialogRect(dialog, &r);
    return r;
}
} // namespace

CPropertySheet::CPropertySheet()
{
    m_psh.dwSize = sizeof m_psh;
}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) : CPropertySheet()
{
    Construct(captionId, parent, selectPage);
}

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage) : CPropertySheet()
{
    Construct(caption, parent, selectPage);
}

CPropertySheet::~CPropertySheet()
{
    // Pages that are members of a derived sheet are gone already: they are not touched.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

void CPropertySheet::Construct(UINT captionId, CWnd* parent, UINT selectPage)
{
    CString caption;
    caption.LoadString(captionId);
    // Passing the local string's buffer is fine because the other Construct copies the text into
    // m_caption.
    Construct(caption.GetString(), parent, selectPage);
}

void CPropertySheet::Construct(LPCSTR caption, CWnd* parent, UINT selectPage)
{
    m_caption = caption ? caption : "";
    // Points into m_caption, so it has to be taken again whenever m_caption changes, as SetTitle
    // does.
    m_psh.pszCaption = m_caption.GetString();
    m_pParentWnd = parent;
    m_psh.nStartPage = selectPage;
}

// ---- Pages ----

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // A page already in the sheet is ignored, which keeps indexes unique: GetPageIndex finds the
    // first match only.
    if (!page || GetPageIndex(page) >= 0)
        return;
    m_pages.push_back(page);
    page->m_pSheet = this;
    m_psh.nPages = static_cast<UINT>(m_pages.size());
    if (m_hWnd)
    {
        if (CTabCtrl* tabs = GetTabControl())
            tabs->InsertItem(tabs->GetItemCount(), page->TabTitle());
        // An open sheet that had no current page shows its first one right away.
        if (m_current < 0)
            ShowPage(0);
    }
}

void CPropertySheet::RemovePage(CPropertyPage* page)
{
    // A null or foreign page gives index -1, which the other overload ignores.
    RemovePage(GetPageIndex(page));
}

void CPropertySheet::RemovePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return;
    // The window goes first, while the page still knows its sheet; only then is the link cleared
    // and the entry erased. OnKillActive is not asked, so unsaved input in the page's controls is
    // not read.
    CPropertyPage* page = m_pages[static_cast<std::size_t>(index)];
    if (page->m_hWnd)
        page->DestroyWindow();
    page->m_pSheet = nullptr;
    m_pages.erase(m_pages.begin() + index);
    m_psh.nPages = static_cast<UINT>(m_pages.size());
    if (!m_hWnd)
        return;
    if (CTabCtrl* tabs = GetTabControl())
        tabs->DeleteItem(index);
    if (index == m_current)
    {
        // The index no longer stands for the removed page. Left as it was, ShowPage would take the
        // page that moved into the slot for the old one.
        m_current = -1;
        if (!m_pages.empty())
        {
            // The page that moved into the gap follows, or the new last one: removing index 2 of 3
            // pages selects min(2, 1) = 1.
            const int next = std::min(index, GetPageCount() - 1);
            if (CTabCtrl* tabs = GetTabControl())
                tabs->SetCurSel(next);
            ShowPage(next);
        }
    }
    else if (index < m_current)
        --m_current;
}

int CPropertySheet::GetPageCount() const
{
    return static_cast<int>(m_pages.size());
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

int CPropertySheet::GetActiveIndex() const
{
    // Before the window exists, the start page counts as the active one, matching what
    // SetActivePage stores then.
    return m_hWnd ? m_current : static_cast<int>(m_psh.nStartPage);
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

// Without a window this only records the start page. With one, the current page may refuse to be
// left, and then neither the tab nor the page changes. Choosing the page already shown returns
// TRUE without validating it.
BOOL CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    if (!m_hWnd)
    {
        m_psh.nStartPage = static_cast<UINT>(index);
        return TRUE;
    }
    if (index == m_current)
        return TRUE;
    if (CPropertyPage* current = GetPage(m_current); current && current->m_hWnd && !current->OnKillActive())
        return FALSE;
    if (CTabCtrl* tabs = GetTabControl())
        tabs->SetCurSel(index);
    return ShowPage(index);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page)
{
    return SetActivePage(GetPageIndex(page));
}

// Shows a page without asking the old one: callers that need its consent get it from OnKillActive
// beforehand. The page's window is created here on first use, and a failure returns before
// m_current or the old page is touched.
BOOL CPropertySheet::ShowPage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page)
        return FALSE;
    if (!page->m_hWnd && !page->CreatePage(this))
        return FALSE;
    CTabCtrl* tabs = GetTabControl();
    if (tabs)
    {
        // The tab control's rectangle is turned from screen to sheet coordinates, because the page
        // is a child of the sheet, and AdjustRect(FALSE) then shrinks it to the area inside the
        // tabs.
        CRect area;
        tabs->GetWindowRect(&area);
        ScreenToClient(&area);
        tabs->AdjustRect(FALSE, &area);
        // Right after the tab control in z-order: above the buttons in the tab order, below
        // the tabs on the screen (which let it show through).
        page->SetWindowPos(tabs, area.left, area.top, area.Width(), area.Height(), SWP_NOACTIVATE);
    }
    CPropertyPage* old = GetPage(m_current);
    // Noted before the old page is hidden. Focus left in a hidden page would send keystrokes to
    // controls the user cannot see, so it moves to the tabs afterwards.
    const HWND focus = ::GetFocus();
    const bool focusInOld = old && old != page && old->m_hWnd && focus && ::IsChild(old->m_hWnd, focus);
    m_current = index;
    page->ShowWindow(SW_SHOW);
    if (old && old != page && old->m_hWnd)
        old->ShowWindow(SW_HIDE);
    if (focusInOld && tabs)
        tabs->SetFocus();
    page->OnSetActive();
    return TRUE;
}

// ---- The sheet ----

BOOL CPropertySheet::CreateSheet(HWND parent, DWORD style, bool modeless)
{
    // Both members are set before creation because OnInitDialog, which runs inside the create
    // call, reads m_modeless and has ShowPage read m_current.
    m_modeless = modeless;
    m_current = -1;
    DialogTemplate sheetTemplate = SheetTemplate(m_caption, style);
    // The hook ties the new window to this object while it is being created, so that WM_INITDIALOG
    // already reaches the message map.
    AfxHookWindowCreate(this);
    const HWND hwnd = ::CreateDialogIndirectParam(AfxGetResourceHandle(), sheetTemplate, parent, nullptr, 0);
    AfxUnhookWindowCreate();
    // The handle must also be the one attached to this object; a window that was destroyed during
    // its creation does not count as success.
    return hwnd && m_hWnd == hwnd ? TRUE : FALSE;
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CPropertySheet::OnInitDialog()
{
    CTabCtrl* tabs = GetTabControl();
    if (tabs)
    {
        for (CPropertyPage* page : m_pages)
            tabs->InsertItem(tabs->GetItemCount(), page->TabTitle());
    }
    // Unused buttons are hidden before Arrange, which gives room only to the visible ones.
    if (!UsesApply())
        ::ShowWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), SW_HIDE);
    if (!(m_psh.dwFlags & PSH_HASHELP))
        ::ShowWindow(::GetDlgItem(m_hWnd, IDHELP), SW_HIDE);
    // Has to precede ShowPage, which places the page by the tab control's final size.
    Arrange();
    // A start index past the end falls back to the last page: 5 with three pages becomes 2. An
    // empty sheet gets -1 and shows nothing.
    const int start =
        GetPageCount() > 0 ? std::min(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1) : -1;
    if (start >= 0)
    {
        if (tabs)
            tabs->SetCurSel(start);
        ShowPage(start);
    }
    // A modeless sheet has no buttons until the program shows them.
    if (m_modeless)
    {
        for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
        {
            const HWND button = ::GetDlgItem(m_hWnd, id);
            ::ShowWindow(button, SW_HIDE);
            ::EnableWindow(button, FALSE);
        }
    }
    return TRUE;
}

// Sizes the sheet from the inside out: the largest page gives the tab control, the tab control and
// button row give the client area, and that gives the window. Sizes come from the templates, so
// pages not yet created count too.
void CPropertySheet::Arrange()
{
    CTabCtrl* tabs = GetTabControl();
    if (!tabs)
        return;
    SIZE pageSize{0, 0};
    for (CPropertyPage* page : m_pages)
    {
        const SIZE size = page->TemplateSize();
        pageSize.cx = std::max(pageSize.cx, size.cx);
        pageSize.cy = std::max(pageSize.cy, size.cy);
    }
    const RECT margin = DialogRect(m_hWnd, 0, 0, kMargin, kMargin);
    const RECT button = DialogRect(m_hWnd, 0, 0, kButtonWidth, kButtonHeight);
    const RECT gap = DialogRect(m_hWnd, 0, 0, kButtonGap, kButtonGap);
    CRect tab(0, 0, pageSize.cx, pageSize.cy);
    // AdjustRect(TRUE) grows the page area to the whole control, which moves its left and top away
    // from 0. The offset brings that corner back to the margin.
    tabs->AdjustRect(TRUE, &tab);
    tab.OffsetRect(margin.right - tab.left, margin.bottom - tab.top);
    tabs->MoveWindow(&tab);

    std::vector<int> shown;
    for (int id : {IDHELP, ID_APPLY_NOW, IDCANCEL, IDOK})
    {
        // Tests the button's own style bit: IsWindowVisible would also depend on the sheet, which
        // may still be hidden at this point.
        if (::GetWindowLong(::GetDlgItem(m_hWnd, id), GWL_STYLE) & WS_VISIBLE)
            shown.push_back(id);
    }
    const int rowWidth = static_cast<int>(shown.size()) * button.right +
                         std::max(0, static_cast<int>(shown.size()) - 1) * gap.right;
    // With margins of 11, buttons of 75 and gaps of 6 pixels, three buttons take 237. A tab
    // control ending at 240 then gives max(240, 248) + 11 = 259, and the buttons start at 173, 92
    // and 11.
    const int width = std::max<int>(tab.right, rowWidth + margin.right) + margin.right;
    const int top = tab.bottom + margin.bottom;
    int right = width - margin.right;
    for (int id : shown)
    {
        ::MoveWindow(::GetDlgItem(m_hWnd, id), right - button.right, top, button.right, button.bottom, TRUE);
        right -= button.right + gap.right;
    }
    const int height = top + button.bottom + margin.bottom;
    CRect window;
    CRect client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Adds the frame and title bar, measured as window size less client size: a window of 206 with
    // a client width of 200 becomes 265 wide for a client width of 259.
    SetWindowPos(nullptr, 0, 0, window.Width() + width - client.Width(),
                 window.Height() + height - client.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Disables the owner, creates the sheet and runs its loop until EndDialog. Returns -1 when the
// sheet already has a window or cannot be created, otherwise the result given to EndDialog.
INT_PTR CPropertySheet::DoModal()
{
    if (m_hWnd)
        return -1;
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND owner = nullptr;
    if (parent && ::IsWindow(parent->m_hWnd))
        owner = parent->GetTopLevelParent() ? parent->GetTopLevelParent()->m_hWnd : parent->m_hWnd;
    // Remembered so that an owner which was already disabled is not enabled at the end.
    const bool enableOwner = owner && ::IsWindowEnabled(owner);
    if (enableOwner)
        ::EnableWindow(owner, FALSE);
    m_nModalResult = -1;
    // Set before creation so that EndDialog called from OnInitDialog takes the modal path. It
    // clears the flag, and the test below then skips the loop.
    m_nFlags |= WF_CONTINUEMODAL;
    if (CreateSheet(owner, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, false))
    {
        CenterWindow();
        if (m_nFlags & WF_CONTINUEMODAL)
            RunModalLoop(MLF_SHOWONIDLE);
        if (m_hWnd)
            SetWindowPos(nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    // The owner is enabled and activated before the sheet is destroyed. A disabled owner could not
    // take the activation, which would pass to some other window.
    if (enableOwner && ::IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    if (owner && ::IsWindow(owner) && m_hWnd && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    if (m_hWnd)
        DestroyWindow();
    m_current = -1;
    return m_nModalResult;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle)
{
    // One object drives one window at a time.
    if (m_hWnd)
        return FALSE;
    if (style == static_cast<DWORD>(-1))
        style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    if (!parent)
        parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_pParentWnd = parent;
    m_psh.dwFlags |= PSH_MODELESS;
    if (!CreateSheet(AfxGetSafeHwnd(parent), style, true))
        return FALSE;
    if (exStyle)
        ModifyStyleEx(0, exStyle);
    return TRUE;
}

void CPropertySheet::SetTitle(LPCSTR title, UINT)
{
    m_caption = title ? title : "";
    m_psh.pszCaption = m_caption.GetString();
    if (m_hWnd)
        SetWindowText(m_caption);
}

CTabCtrl* CPropertySheet::GetTabControl() const
{
    // Null without a window or when the control is not a CTabCtrl object, so callers test the
    // result before using it.
    return m_hWnd ? dynamic_cast<CTabCtrl*>(GetDlgItem(AFX_IDC_TAB_CONTROL)) : nullptr;
}

// Answers how large the tab control must be for the given pages, which need not be in the sheet:
// the largest template size, widened to the whole row of tabs if that is longer. (0, 0) without a
// tab control or pages.
SIZE CPropertySheet::GetTabAreaFor(const std::vector<CPropertyPage*>& pages)
{
    CTabCtrl* tabs = GetTabControl();
    if (!tabs || pages.empty())
        return SIZE{0, 0};
    SIZE pageSize{0, 0};
    for (CPropertyPage* page : pages)
    {
        const SIZE size = page->TemplateSize();
        pageSize.cx = std::max(pageSize.cx, size.cx);
        pageSize.cy = std::max(pageSize.cy, size.cy);
    }
    // The row measured by a hidden control of the same kind and font, wide enough never to
    // scroll, so that the sheet's own tabs keep what they show.
    LONG row = 0;
    CTabCtrl measure;
    if (measure.Create(WS_CHILD, CRect(0, 0, 30000, 400), this, 0xFFFE))
    {
        measure.SetFont(tabs->GetFont(), FALSE);
        for (CPropertyPage* page : pages)
            measure.InsertItem(measure.GetItemCount(), page->TabTitle());
        CRect first;
        CRect last;
        if (measure.GetItemRect(0, &first) && measure.GetItemRect(measure.GetItemCount() - 1, &last))
            row = last.right - first.left;
        measure.DestroyWindow();
    }
    CRect area(0, 0, std::max(pageSize.cx, row), pageSize.cy);
    tabs->AdjustRect(TRUE, &area);
    return SIZE{area.Width(), area.Height()};
}

void CPropertySheet::EnableStackedTabs(BOOL) {}

// Sends the command a click would send, so the same handlers run. The button's state is not
// checked, which lets it work on a modeless sheet whose buttons are hidden. An unknown code does
// nothing.
void CPropertySheet::PressButton(int button)
{
    const int id = button == PSBTN_OK         ? IDOK
                   : button == PSBTN_CANCEL   ? IDCANCEL
                   : button == PSBTN_APPLYNOW ? ID_APPLY_NOW
                   : button == PSBTN_HELP     ? IDHELP
                                              : 0;
    if (id && m_hWnd)
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, id)));
}

void CPropertySheet::EndDialog(int result)
{
    // WF_CONTINUEMODAL covers the time before the loop starts, WF_MODALLOOP the loop itself.
    // Otherwise no loop has to be ended and only the result is kept.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(result);
    else
        m_nModalResult = result;
    if (m_hWnd)
        ::EndDialog(m_hWnd, result);
}

void CPropertySheet::PageChanged(CPropertyPage*)
{
    if (!m_hWnd || !UsesApply())
        return;
    // Looks at the whole sheet and not just the reporting page: Apply stays enabled while another
    // page still has changes.
    bool modified = false;
    for (CPropertyPage* page : m_pages)
        modified = modified || page->IsModified();
    ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), modified ? TRUE : FALSE);
}

// Applies the pages in tab order, skipping those never created, since the user cannot have edited
// them. The first refusal stops the run and brings that page forward; pages before it stay
// applied.
BOOL CPropertySheet::ApplyPages()
{
    for (CPropertyPage* page : m_pages)
    {
        if (!page->m_hWnd)
            continue;
        if (!page->OnApply())
        {
            SetActivePage(page);
            return FALSE;
        }
        // An OnApply override may not reach CPropertyPage::OnOK, so the flag is cleared here as
        // well.
        page->m_bModified = FALSE;
    }
    PageChanged(nullptr);
    return TRUE;
}

void CPropertySheet::OnOK()
{
    // The current page has not been left yet, so its controls are checked and read here. Pages
    // left earlier went through this when the user moved on.
    if (CPropertyPage* current = GetActivePage(); current && current->m_hWnd && !current->OnKillActive())
        return;
    if (!ApplyPages())
        return;
    EndDialog(IDOK);
}

void CPropertySheet::OnCancel()
{
    // Two passes: every created page is asked before the first one is reset, so a refusal leaves
    // them all untouched.
    for (CPropertyPage* page : m_pages)
    {
        if (page->m_hWnd && !page->OnQueryCancel())
            return;
    }
    for (CPropertyPage* page : m_pages)
    {
        if (page->m_hWnd)
            page->OnReset();
    }
    EndDialog(IDCANCEL);
}

void CPropertySheet::OnApplyNow()
{
    if (CPropertyPage* current = GetActivePage(); current && current->m_hWnd && !current->OnKillActive())
        return;
    ApplyPages();
}

void CPropertySheet::OnHelp()
{
    if (CPropertyPage* current = GetActivePage(); current && current->m_hWnd)
        current->SendMessage(WM_COMMAND, ID_HELP, 0);
}

// The question for a click on a tab; OnTabChanged follows only if the answer allows the change,
// and so calls ShowPage without asking again.
void CPropertySheet::OnTabChanging(NMHDR*, LRESULT* result)
{
    CPropertyPage* current = GetActivePage();
    // TRUE keeps the tab: the page's data did not pass.
    *result = current && current->m_hWnd && !current->OnKillActive() ? TRUE : FALSE;
}

void CPropertySheet::OnTabChanged(NMHDR*, LRESULT* result)
{
    if (CTabCtrl* tabs = GetTabControl())
        ShowPage(tabs->GetCurSel());
    *result = 0;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg)
{
    // Only keyboard messages are handled here; others go on to normal dispatch.
    if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    if (msg->message == WM_KEYDOWN && ::GetKeyState(VK_CONTROL) < 0 && GetPageCount() > 0 &&
        (msg->wParam == VK_TAB || msg->wParam == VK_PRIOR || msg->wParam == VK_NEXT))
    {
        // Page Up goes back whatever Shift says; Tab goes back only with Shift.
        const bool back = msg->wParam == VK_PRIOR || (msg->wParam == VK_TAB && ::GetKeyState(VK_SHIFT) < 0);
        const int count = GetPageCount();
        // Adding count - 1 steps back without a negative remainder: from page 0 of 3, (0 + 2) % 3
        // = 2. The key is used up even when the current page refuses to be left.
        SetActivePage((m_current + (back ? count - 1 : 1)) % count);
        return TRUE;
    }
    return ::IsDialogMessage(m_hWnd, msg);
}
