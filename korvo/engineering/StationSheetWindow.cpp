// The station sheet's window: the panel on the left, the pages on the right, the layout that
// follows the sheet's size, the remembered placement and the clipboard timer.
#include "korvo/engineering/StationSheet.h"

#include "korvo/engineering/DialogFont.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/engineering/SystemSettingsSettings.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <vector>

BEGIN_MESSAGE_MAP(CStationSheet, CPropertySheet)
ON_WM_MOVE()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_TIMER()
ON_MESSAGE(CStationSheet::kApplyPlacementMessage, OnApplyPlacement)
ON_MESSAGE(CStationSheet::kShowObjectMessage, OnShowObjectPosted)
END_MESSAGE_MAP()

BOOL CStationSheet::OnInitDialog()
{
    SetTimer(kClipboardTimer, kClipboardPeriod, nullptr);
    CPropertySheet::OnInitDialog();
    for (int id : {IDOK, IDCANCEL, IDHELP, ID_APPLY_NOW})
        if (CWnd* button = GetDlgItem(id))
            button->ShowWindow(SW_HIDE);

    m_pPanel = new CSystemSettings(this);
    if (m_pPanel->CreatePanel())
    {
        // Beneath the tab control and the pages, which lie over its page area.
        ::SetWindowPos(m_pPanel->GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (CTabCtrl* tabs = GetTabControl())
            tabs->SetFont(m_pPanel->GetFont(), TRUE);
        ChangeDialogFont(this, m_pPanel->GetFont(), 0);
        FitPageArea();
    }
    ModifyStyle(WS_SYSMENU, WS_CLIPCHILDREN | WS_THICKFRAME);
    RECT& stored = GetSystemSettingsSettings().m_rcSheet;
    const CSize minimum = m_pPanel ? m_pPanel->GetMinimumSize() : CSize(0, 0);
    if (stored.right - stored.left < minimum.cx || stored.bottom - stored.top < minimum.cy)
    {
        // Nothing kept that holds the pages: the smallest sheet, centred over its owner so that
        // its frame is on the screen.
        SetWindowPos(nullptr, 0, 0, minimum.cx, minimum.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CenterWindow();
        CRect placed;
        GetWindowRect(&placed);
        stored = placed;
    }
    ApplyStoredPlacement();
    // The class library centres a modal sheet once it is made: the stored placement is applied
    // again after that, and the moves until then are not remembered.
    PostMessage(kApplyPlacementMessage);
    return TRUE;
}

void CStationSheet::FitPageArea()
{
    std::vector<CPropertyPage*> sets[4];
    sets[0] = {AllPages(0)};
    sets[1] = {AllPages(1), AllPages(2)};
    sets[2] = {AllPages(3)};
    for (int i = 4; i < 4 + kFullVariablePages; ++i)
        sets[3].push_back(AllPages(i));
    CSize area(0, 0);
    for (const auto& set : sets)
    {
        const SIZE size = GetTabAreaFor(set);
        area.cx = std::max(area.cx, size.cx);
        area.cy = std::max(area.cy, size.cy);
    }
    m_pPanel->FitPageArea(area);
}

void CStationSheet::ApplyStoredPlacement()
{
    const CRect stored(GetSystemSettingsSettings().m_rcSheet);
    SetWindowPos(nullptr, stored.left, stored.top, stored.Width(), stored.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CStationSheet::OnApplyPlacement(WPARAM, LPARAM)
{
    ApplyStoredPlacement();
    m_bInitialising = FALSE;
    return 0;
}

LRESULT CStationSheet::OnShowObjectPosted(WPARAM, LPARAM lParam)
{
    // The node may have gone since it was posted.
    auto* object = reinterpret_cast<CComStaDbsPmk*>(lParam);
    if (object && HoldsObject(object))
        ShowObject(object);
    return 0;
}

BOOL CStationSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == IDOK || id == IDCANCEL)
    {
        if (m_bPanelClosing || !m_pPanel || !m_pPanel->GetSafeHwnd())
        {
            KillTimer(kClipboardTimer);
            EndDialog(static_cast<int>(id));
            return TRUE;
        }
        // Enter and Escape reach the sheet's own hidden buttons: they go the panel's way, so
        // that the node is remembered and a disabled OK stays disabled.
        if (CWnd* button = m_pPanel->GetDlgItem(static_cast<int>(id)); button && button->IsWindowEnabled())
            m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        return TRUE;
    }
    if (id == IDC_CONFIG_TREE)
    {
        if (HIWORD(wParam) == 1)
            OnSelectObject(reinterpret_cast<CComStaDbsPmk*>(lParam));
        return TRUE;
    }
    if (id == kTreeNotifyId)
        return TRUE;
    return CPropertySheet::OnCommand(wParam, lParam);
}

void CStationSheet::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (!m_pPanel || !m_pPanel->GetSafeHwnd())
        return;
    CWnd* tree = m_pPanel->GetDlgItem(IDC_CONFIG_TREE);
    CWnd* placeholder = m_pPanel->GetDlgItem(IDC_PAGE_PLACEHOLDER);
    if (!tree || !placeholder)
        return;
    CRect treeRect;
    tree->GetWindowRect(&treeRect);
    m_pPanel->ScreenToClient(&treeRect);
    CRect holder;
    placeholder->GetWindowRect(&holder);
    m_pPanel->ScreenToClient(&holder);
    const int margin = treeRect.left;
    tree->MoveWindow(treeRect.left, treeRect.top, cx - holder.Width() - 3 * margin, cy - 2 * margin, FALSE);
    const int x = cx - holder.Width() - margin;
    placeholder->MoveWindow(x, holder.top, holder.Width(), holder.Height(), FALSE);
    if (CTabCtrl* tabs = GetTabControl())
    {
        tabs->MoveWindow(x, holder.top, holder.Width(), holder.Height(), TRUE);
        if (CPropertyPage* page = GetActivePage(); page && page->GetSafeHwnd())
        {
            CRect area(x, holder.top, x + holder.Width(), holder.top + holder.Height());
            tabs->AdjustRect(FALSE, &area);
            page->MoveWindow(&area, TRUE);
        }
        tabs->Invalidate(TRUE);
    }
    m_pPanel->MoveWindow(0, 0, cx, cy, TRUE);
    if (!m_bInitialising)
    {
        CRect window;
        GetWindowRect(&window);
        GetSystemSettingsSettings().m_rcSheet = window;
    }
}

void CStationSheet::OnMove(int x, int y)
{
    CWnd::OnMove(x, y);
    if (m_bInitialising)
        return;
    CRect window;
    GetWindowRect(&window);
    if (window.left >= ::GetSystemMetrics(SM_CXSCREEN) || window.top >= ::GetSystemMetrics(SM_CYSCREEN))
        return;
    RECT& stored = GetSystemSettingsSettings().m_rcSheet;
    const int width = stored.right - stored.left;
    const int height = stored.bottom - stored.top;
    stored = RECT{window.left, window.top, window.left + width, window.top + height};
}

void CStationSheet::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (m_pPanel && m_pPanel->GetSafeHwnd())
        m_pPanel->OnGetMinMaxInfo(info);
    else
        CWnd::OnGetMinMaxInfo(info);
}

void CStationSheet::OnTimer(UINT_PTR id)
{
    if (id == kClipboardTimer)
        PollClipboard();
    else
        CWnd::OnTimer(id);
}
