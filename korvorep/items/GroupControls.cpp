/*
 * Turns a dialog's group commands into writes through the references in GroupSettings, so the
 * item's own fields change directly and the caller learns the outcome from the result and
 * `changed`.
 */
#include "korvorep/items/GroupControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Wnd.h"

BOOL HandleGroupCommand(CWnd& dialog, const GroupSettings& item, UINT id, UINT code, BOOL& changed)
{
    changed = FALSE;
    if (id == IDC_REP_GROUP)
    {
        if (code != EN_KILLFOCUS)
            return TRUE;
        BOOL read = FALSE;
        const int group = static_cast<int>(dialog.GetDlgItemInt(IDC_REP_GROUP, &read, TRUE));
        if (read)
            item.group = static_cast<WORD>(group < 0 ? 0 : group);
        changed = TRUE;
        return TRUE;
    }
    // The button ids must be consecutive: with three modes, the first id gives mode 0 and the
    // third gives mode 2.
    if (id < IDC_REP_GROUP_MODE_FIRST || id >= static_cast<UINT>(IDC_REP_GROUP_MODE_FIRST + item.modes))
        return FALSE;
    if (code != BN_CLICKED)
        return TRUE;
    item.mode = static_cast<WORD>(id - IDC_REP_GROUP_MODE_FIRST);
    changed = TRUE;
    return TRUE;
}
