// The page switch's property dialog in the library manager, which has no project pages: the
// target page list stays empty and disabled and ignores its notifications, so the stored
// target name stays as it is.
#include "korvo/objects/SwitchPagePropDlg.h"

#include "lang/ids/Objects.h"

#include "platform/ui/Window.h"

BOOL CSwitchPagePropDlg::OnInitDialog()
{
    if (CWnd* combo = GetDlgItem(IDC_TARGET_PAGE))
        combo->EnableWindow(FALSE);
    return CProperDlg::OnInitDialog();
}

BOOL CSwitchPagePropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == IDC_TARGET_PAGE)
        return TRUE;
    return RouteCommand(
        wParam, lParam, IsButtonFaceEditField(id),
        [this](int item) { return HandleButtonFaceEditDone(*this, Face(), item); },
        [this](int item) { return HandleClick(item); });
}
