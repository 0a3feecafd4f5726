// Message group and class controls of the message fields' dialogs.
#include "korvorep/items/MessageGroupControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Wnd.h"

namespace
{
constexpr int kGroups = 16;

LRESULT ToList(CWnd& dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return dialog.SendDlgItemMessage(IDC_REP_GROUP_LIST, message, wParam, lParam);
}
} // namespace

void FillMessageGroupList(CWnd& dialog, WORD groups)
{
    if (!dialog.GetDlgItem(IDC_REP_GROUP_LIST))
        return;
    ToList(dialog, LB_RESETCONTENT);
    // Group g has bit g - 1 and list index g - 1, so groups 0x0005 selects "1" and "3". This needs
    // a list that keeps the order of insertion: sorted as text, "10" would follow "1".
    for (int group = 1; group <= kGroups; ++group)
    {
        CString entry;
        entry.Format("%d", group);
        ToList(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.GetString()));
        ToList(dialog, LB_SETSEL, (groups & (1u << (group - 1))) != 0 ? TRUE : FALSE, group - 1);
    }
    ToList(dialog, LB_SETCARETINDEX, 0);
}

void FillClassFilterControls(CWnd& dialog, BYTE classFilter)
{
    for (int bit = 0; bit < 3; ++bit)
        dialog.CheckDlgButton(IDC_REP_CLASS_1 + bit,
                              (classFilter & (1u << bit)) ? BST_CHECKED : BST_UNCHECKED);
}

// The settings struct is const but its members are references, so the assignments below write
// straight into the caller's item.
BOOL HandleMessageGroupCommand(CWnd& dialog, const MessageGroupSettings& field, UINT id, UINT code,
                               BOOL& changed)
{
    changed = FALSE;
    switch (id)
    {
    case IDC_REP_ALL_GROUPS:
    case IDC_REP_NO_GROUPS:
        if (code == BN_CLICKED)
        {
            field.groups = id == IDC_REP_ALL_GROUPS ? 0xFFFF : 0;
            FillMessageGroupList(dialog, field.groups);
            changed = TRUE;
        }
        return TRUE;
    case IDC_REP_GROUP_LIST:
        if (code == LBN_SELCHANGE || code == LBN_SELCANCEL)
        {
            const int caret = static_cast<int>(ToList(dialog, LB_GETCARETINDEX));
            if (caret >= 0 && caret < kGroups)
            {
                // The bit is toggled, not read back from the selection: caret 2 flips 0x0004,
                // group 3. List and bits must therefore agree beforehand, and a second
                // notification for the same change would undo the first.
                field.groups = static_cast<WORD>(field.groups ^ (1u << caret));
                changed = TRUE;
            }
        }
        return TRUE;
    case IDC_REP_CLASS_1:
    case IDC_REP_CLASS_2:
    case IDC_REP_CLASS_3:
        if (code == BN_CLICKED)
        {
            // The class ids must be consecutive: the third box flips bit 2, turning a filter of 7
            // into 3.
            field.classFilter = static_cast<BYTE>(field.classFilter ^ (1u << (id - IDC_REP_CLASS_1)));
            changed = TRUE;
        }
        return TRUE;
    default:
        return FALSE;
    }
}
