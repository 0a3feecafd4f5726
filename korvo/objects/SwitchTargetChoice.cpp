// The switch dialogs' chosen target page.
#include "korvo/objects/detail/SwitchTargetChoice.h"

#include "lang/ids/Objects.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Wnd.h"

// Copies the name of the selected line into targetName; without the box or a selection (GetCurSel
// gives -1) the old name stays.
void TakeChosenTargetPage(CWnd& dialog, CString& targetName)
{
    if (auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_TARGET_PAGE)))
    {
        const int selected = combo->GetCurSel();
        if (selected >= 0)
            combo->GetLBText(selected, targetName);
    }
}
