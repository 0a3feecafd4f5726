// The settings page's refresh on activation and its control helpers; the sheet's buttons.
#include "korvo/util/SettingsPage.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"

// Refreshes a page before the base class activates it, and gives derived pages short helpers for
// their controls by id. ArrangeSettingsSheet works on the sheet instead and needs its window and
// buttons to exist already.
BOOL CSettingsPage::OnSetActive()
{
    Refresh();
    return CPropertyPage::OnSetActive();
}

void CSettingsPage::Check(int id, BOOL on)
{
    CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CSettingsPage::IsChecked(int id) const
{
    // A check box in the indeterminate state counts as not checked.
    return IsDlgButtonChecked(id) == BST_CHECKED;
}

void CSettingsPage::Enable(int id, BOOL on)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(on);
}

void CSettingsPage::Show(int id, BOOL on)
{
    if (CWnd* item = GetDlgItem(id))
        item->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void ArrangeSettingsSheet(CPropertySheet& sheet, const CString& cancelText, int cancelGap)
{
    if (sheet.m_pParentWnd)
        sheet.CenterWindow(sheet.m_pParentWnd);
    if (CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW))
        apply->ShowWindow(SW_HIDE);
    if (CWnd* help = sheet.GetDlgItem(IDHELP))
        help->ShowWindow(SW_HIDE);
    CWnd* ok = sheet.GetDlgItem(IDOK);
    CWnd* cancel = sheet.GetDlgItem(IDCANCEL);
    CWnd* tabs = sheet.GetTabControl();
    // By now the sheet is centred and Apply and Help are hidden; only the moving of the buttons is
    // skipped.
    if (!ok || !cancel || !tabs)
        return;
    CRect tabRect, okRect, cancelRect;
    tabs->GetWindowRect(&tabRect);
    ok->GetWindowRect(&okRect);
    cancel->GetWindowRect(&cancelRect);
    sheet.ScreenToClient(&tabRect);
    sheet.ScreenToClient(&okRect);
    // With the tabs at 8, OK 75 wide and a gap of 6, OK goes to 6 and Cancel to 6 + 75 + 6 = 87.
    // Only Cancel's size is used, so its rectangle stays in screen coordinates.
    const int left = tabRect.left - 2;
    ok->MoveWindow(left, okRect.top, okRect.Width(), okRect.Height());
    cancel->SetWindowText(cancelText);
    cancel->MoveWindow(left + okRect.Width() + cancelGap, okRect.top, cancelRect.Width(),
                       cancelRect.Height());
}
