// The configuration panel of the station sheet.
#include "korvo/engineering/SystemSettings.h"

#include "korvo/engineering/BrowseDialog.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetLink.h"
#include "korvo/engineering/SystemSettingsSettings.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Root.h"

#include <algorithm>
#include <vector>

#include "lang/ids/Engineering.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// Runs the panel that holds the configuration tree, the command buttons and the space for the
// property pages, and passes the user's actions on to the station sheet. OnInitDialog notes the
// controls' template positions, fills the tree and restores the kept page; FitPageArea then
// enlarges that layout for the real pages, and OnSize places the buttons relative to it.
// Selections go from the tree through OnCommand to the sheet. The sort order and the active tree
// page are kept in m_nSwitches and copied to the shared settings on each change, while the
// selected path is stored on closing.
constexpr int kButtonIds[CSystemSettings::kButtonCount] = {IDCANCEL, IDOK, IDC_CONFIG_EXPORT,
                                                           IDC_CONFIG_IMPORT, IDC_CONFIG_FIND};
} // namespace

BEGIN_MESSAGE_MAP(CSystemSettings, CDialog)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CSystemSettings::CSystemSettings(CStationSheet* sheet) : m_pSheet(sheet), m_tree(this, sheet) {}

// Create runs OnInitDialog before it returns, so after a successful call the tree is filled and
// the positions FitPageArea needs are known. On failure there is no window, and the caller must
// not lay anything out.
BOOL CSystemSettings::CreatePanel()
{
    if (!Create(kTemplateId, m_pSheet))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CSystemSettings::OnInitDialog()
{
    CDialog::OnInitDialog();
    CSystemSettingsSettings& settings = GetSystemSettingsSettings();
    m_nSwitches = settings.m_nSwitches;
    // Taken now: the pages that become active while the tree is filled report themselves.
    const int activePage = settings.GetActivePage();
    m_pSheet->m_bSortStationsBySystem = (m_nSwitches & CSystemSettingsSettings::kSortStationsByKind) != 0;
    m_pSheet->m_bSortVariablesByAddress =
        (m_nSwitches & CSystemSettingsSettings::kSortVariablesByAddress) != 0;
    // The sort order has to reach the tree before FillTree sorts its pages.
    m_tree.SetSortSwitches(m_pSheet->m_bSortStationsBySystem, m_pSheet->m_bSortVariablesByAddress);

    // Positions are kept in the panel's client coordinates, with the same index as kButtonIds. A
    // button that does not exist is passed over here and wherever the buttons are moved.
    for (int i = 0; i < kButtonCount; ++i)
        if (CWnd* button = GetDlgItem(kButtonIds[i]))
        {
            button->GetWindowRect(&m_rcButtons[i]);
            ScreenToClient(&m_rcButtons[i]);
        }
    if (CWnd* tree = GetDlgItem(IDC_CONFIG_TREE))
    {
        tree->GetWindowRect(&m_rcTree);
        ScreenToClient(&m_rcTree);
    }
    if (CWnd* placeholder = GetDlgItem(IDC_PAGE_PLACEHOLDER))
    {
        placeholder->GetWindowRect(&m_rcPlaceholder);
        ScreenToClient(&m_rcPlaceholder);
    }
    // The tree window is laid over the IDC_CONFIG_TREE control and takes its rectangle; OnSize
    // keeps the two together.
    m_tree.CreatePages(this, m_rcTree.left, m_rcTree.top, m_rcTree.right, m_rcTree.bottom, this,
                       IDC_CONFIG_TREE, 1);
    FillTree();
    m_pSheet->SetActivePage(activePage);

    // The tree's left edge serves as the margin on the other sides too. With the placeholder
    // ending at 600, the tree at 7 to the left and 400 at the bottom, and a caption of 23, the
    // minimum is 607 by 430.
    m_minSize = CSize(m_rcPlaceholder.right + m_rcTree.left,
                      m_rcTree.bottom + m_rcTree.left + ::GetSystemMetrics(SM_CYCAPTION));

    // The sheet also looks at this button when Enter is pressed, so disabling it blocks both ways
    // to OK.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!CSeam<StationSheetLink>::Get()->IsTagLockMissing());
    // Set last: OnSize reckons with the button positions and m_minSize, which are not complete
    // before this point.
    m_bInitialised = TRUE;
    return TRUE;
}

void CSystemSettings::FitPageArea(CSize area)
{
    // The page area grows but does not shrink. For pages of 500 by 350 and a placeholder of 450 by
    // 360, dx is 50 and dy is 0.
    const int dx = std::max(0, static_cast<int>(area.cx) - m_rcPlaceholder.Width());
    const int dy = std::max(0, static_cast<int>(area.cy) - m_rcPlaceholder.Height());
    if (dx == 0 && dy == 0)
        return;
    m_rcPlaceholder.right += dx;
    m_rcPlaceholder.bottom += dy;
    m_rcTree.bottom += dy;
    for (CRect& button : m_rcButtons)
        button.OffsetRect(dx, dy);
    m_minSize += CSize(dx, dy);
    // On a narrow screen the tree gives up room (keeping a third of its width) so that the sheet
    // with its pages and tabs fits in nine tenths of the screen and can still be made larger.
    const int room = ::GetSystemMetrics(SM_CXSCREEN) * 9 / 10;
    // With a screen 1000 wide, room is 900. A minimum width of 1100 is 200 too much, but a tree
    // 240 wide gives up at most 160, so the minimum becomes 940.
    const int narrower = std::clamp(static_cast<int>(m_minSize.cx) - room, 0, m_rcTree.Width() * 2 / 3);
    if (narrower > 0)
    {
        m_rcTree.right -= narrower;
        m_rcPlaceholder.OffsetRect(-narrower, 0);
        for (CRect& button : m_rcButtons)
            button.OffsetRect(-narrower, 0);
        m_minSize.cx -= narrower;
    }
    if (CWnd* placeholder = GetDlgItem(IDC_PAGE_PLACEHOLDER))
        placeholder->MoveWindow(&m_rcPlaceholder, FALSE);
    if (CWnd* tree = GetDlgItem(IDC_CONFIG_TREE))
        tree->MoveWindow(&m_rcTree, FALSE);
    for (int i = 0; i < kButtonCount; ++i)
        if (CWnd* button = GetDlgItem(kButtonIds[i]))
            button->MoveWindow(&m_rcButtons[i], FALSE);
    CRect panel;
    GetClientRect(&panel);
    // A change of size runs OnSize, which places the buttons from m_rcButtons and m_minSize; both
    // must have their final values by now.
    SetWindowPos(nullptr, 0, 0, panel.Width() + dx - narrower, panel.Height() + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSystemSettings::FillTree()
{
    AfxBeginWaitCursor();
    m_tree.FillFromStations(m_pSheet->m_stations);
    m_tree.ExpandFlaggedItems();
    m_pSheet->m_nCurKind = 0;
    // The stored path has no leading backslash, so one is put in front. After an import the path
    // is empty and the backslash alone is looked up.
    m_tree.SelectByPath("\\" + GetSystemSettingsSettings().m_strPath);
    m_tree.SortPages();
    // The node the tree shows is the sheet's selection.
    m_pSheet->OnSelectObject(reinterpret_cast<CComStaDbsPmk*>(m_tree.GetCurrentObject()));
    AfxEndWaitCursor();
}

int CSystemSettings::GetTreeTab() const
{
    return m_tree.GetSafeHwnd() ? m_tree.GetCurSel() : 0;
}

// Collects the node pointers of one tree tab: tab 1 gives the list's rows from top to bottom, any
// other tab the whole tree. The CObject type is just a wrapping for the item data, so a caller has
// to cast back to the node type. The array does not own the nodes, and it comes back empty if the
// page does not exist.
void CSystemSettings::GetPageObjects(int tab, CObArray& objects)
{
    objects.RemoveAll();
    if (tab == 1)
    {
        if (CListPage* list = m_tree.GetListPage())
            for (int row = 0; row < list->GetItemCount(); ++row)
                objects.Add(reinterpret_cast<CObject*>(list->GetItemData(row)));
        return;
    }
    CTreePage* tree = m_tree.GetTreePage();
    if (!tree)
        return;
    // Depth first, in the order the tree shows its items.
    std::vector<HTREEITEM> pending;
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item))
        pending.push_back(item);
    // The vector is used as a stack, so the roots are reversed to have the first one popped first.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty())
    {
        HTREEITEM item = pending.back();
        pending.pop_back();
        objects.Add(reinterpret_cast<CObject*>(tree->GetItemData(item)));
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
            children.push_back(child);
        // Children go on the stack last to first, ahead of the remaining siblings. For roots A and
        // B, where A has children a1 and a2, the result is A, a1, a2, B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

BOOL CSystemSettings::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id)
    {
    case IDC_CONFIG_TREE: {
        auto* object = reinterpret_cast<CComStaDbsPmk*>(lParam);
        // Same condition as in Find, so the button is enabled just when a search can start from
        // the selected node.
        if (CWnd* find = GetDlgItem(IDC_CONFIG_FIND))
            find->EnableWindow(object && object->GetObjectKind() >= kKindPMakerConf);
        m_pSheet->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    case IDOK:
    case IDCANCEL:
        Close(id);
        return TRUE;
    case CStationSheet::kTreeNotifyId:
        if (code == CStationSheet::kPageActivated)
        {
            // Replaces the page bits with the low four bits of lParam and leaves the sort bits
            // alone. It returns here because a page change is not a sort command for the trees.
            m_nSwitches = static_cast<BYTE>((m_nSwitches & ~CSystemSettingsSettings::kPageMask) |
                                            ((lParam & 0x0F) << CSystemSettingsSettings::kPageShift));
            GetSystemSettingsSettings().m_nSwitches = m_nSwitches;
            return TRUE;
        }
        // The command goes to the panel's tree first, since its flags are read back below as the
        // new sort order. An open browse dialog gets the same command, so that both trees are
        // sorted alike.
        if (m_tree.GetSafeHwnd())
            m_tree.SendMessage(WM_COMMAND, wParam, lParam);
        if (m_pSheet->m_pBrowseDialog && m_pSheet->m_pBrowseDialog->GetSafeHwnd())
            m_pSheet->m_pBrowseDialog->GetTree().SendMessage(WM_COMMAND, wParam, lParam);
        m_nSwitches = static_cast<BYTE>(
            (m_nSwitches & ~(CSystemSettingsSettings::kSortStationsByKind |
                             CSystemSettingsSettings::kSortVariablesByAddress)) |
            (m_tree.m_bSortStationsBySystem ? CSystemSettingsSettings::kSortStationsByKind : 0) |
            (m_tree.m_bSortVariablesByAddress ? CSystemSettingsSettings::kSortVariablesByAddress : 0));
        m_pSheet->m_bSortStationsBySystem = m_tree.m_bSortStationsBySystem;
        m_pSheet->m_bSortVariablesByAddress = m_tree.m_bSortVariablesByAddress;
        GetSystemSettingsSettings().m_nSwitches = m_nSwitches;
        return TRUE;
    case IDC_CONFIG_EXPORT:
        m_pSheet->ExportToOdbc();
        return TRUE;
    case IDC_CONFIG_IMPORT:
        Import();
        return TRUE;
    case IDC_CONFIG_FIND:
        Find();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Ends the panel and then the sheet. m_bPanelClosing must be set before the message arrives:
// without it the sheet would send the command back to the panel's button and come here again.
// Posting lets this handler return before the sheet ends its dialog.
void CSystemSettings::Close(UINT id)
{
    CSystemSettingsSettings& settings = GetSystemSettingsSettings();
    settings.m_strPath = m_tree.GetObjectPath();
    settings.m_nSwitches = m_nSwitches;
    CSeam<StationSheetLink>::Get()->UnmarkFoundObjects();
    m_pSheet->m_bPanelClosing = TRUE;
    m_pSheet->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

void CSystemSettings::Find()
{
    auto* object = reinterpret_cast<CComStaDbsPmk*>(m_tree.GetCurrentObject());
    if (!object || object->GetObjectKind() < kKindPMakerConf)
        return;
    const CString name = object->GetNameText();
    // The first search for a name starts afresh; pressing the button again with the same name goes
    // on to the next match.
    if (name != m_lastSearch)
    {
        m_lastSearch = name;
        CSeam<StationSheetLink>::Get()->FindObjects(2, 2, name);
    }
    else
    {
        CSeam<StationSheetLink>::Get()->FindNextObject();
    }
}

// Moves the selection to the root and closes the browse dialog before the import, so that neither
// stays on a node further down. The stored path is emptied before FillTree, which would otherwise
// try to select the earlier node again.
void CSystemSettings::Import()
{
    m_tree.SetCurrentItem(reinterpret_cast<DWORD_PTR>(m_pSheet->GetRoot()));
    if (m_pSheet->m_pBrowseDialog && m_pSheet->m_pBrowseDialog->GetSafeHwnd())
        m_pSheet->m_pBrowseDialog->DestroyWindow();
    m_tree.RefreshPages();
    m_pSheet->ImportFromOdbc();
    GetSystemSettingsSettings().m_strPath.Empty();
    FillTree();
    m_pSheet->SetActivePage(0);
}

void CSystemSettings::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (!m_bInitialised)
        return;
    // The buttons keep their distance from the right edge: one noted at 500 for a minimum width of
    // 700 goes to 600 when the panel is 800 wide. Their height does not change.
    for (int i = 0; i < kButtonCount; ++i)
        if (CWnd* button = GetDlgItem(kButtonIds[i]))
            button->SetWindowPos(nullptr, m_rcButtons[i].left + cx - m_minSize.cx, m_rcButtons[i].top, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect strip(0, m_rcButtons[0].top, cx, m_rcButtons[0].bottom);
    InvalidateRect(&strip, TRUE);
    // The sheet moves the IDC_CONFIG_TREE control before it resizes the panel, so the tree window
    // only has to take over that rectangle.
    if (CWnd* tree = GetDlgItem(IDC_CONFIG_TREE); tree && m_tree.GetSafeHwnd())
    {
        CRect area;
        tree->GetWindowRect(&area);
        ScreenToClient(&area);
        m_tree.MoveWindow(&area);
    }
}

// The sheet hands its own request on to this method, so m_minSize limits the sheet's window as
// well. The values are set after the base call so that they prevail.
void CSystemSettings::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CDialog::OnGetMinMaxInfo(info);
    info->ptMinTrackSize.x = m_minSize.cx;
    info->ptMinTrackSize.y = m_minSize.cy;
}
