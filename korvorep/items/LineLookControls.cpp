/*
 * Ticks the shared line look controls from a style and a switch, then enables them by pen width.
 */
#include "korvorep/items/LineLookControls.h"

#include "platform/ui/Wnd.h"

void FillLineLookControls(CWnd& dialog, int transparent, int style, int width)
{
    for (int id = IDC_REP_STYLE_SOLID; id <= IDC_REP_STYLE_DASH_DOT_DOT; ++id)
        dialog.CheckDlgButton(id, id - IDC_REP_STYLE_SOLID == style ? BST_CHECKED : BST_UNCHECKED);
    dialog.CheckDlgButton(IDC_REP_TRANSPARENT, transparent ? BST_CHECKED : BST_UNCHECKED);
    const BOOL thin = width < 2;
    const BOOL styled = style != 0;
    for (int id = IDC_REP_STYLE_SOLID; id <= IDC_REP_STYLE_DASH_DOT_DOT; ++id)
    {
        if (CWnd* control = dialog.GetDlgItem(id))
            control->EnableWindow(thin);
    }
    // Only a broken line has gaps, so style 0 disables the switch; the background colour also
    // needs the switch to be off.
    if (CWnd* control = dialog.GetDlgItem(IDC_REP_TRANSPARENT))
        control->EnableWindow(thin && styled);
    if (CWnd* control = dialog.GetDlgItem(IDC_REP_BK_COLOUR))
        control->EnableWindow(thin && styled && !transparent);
}
