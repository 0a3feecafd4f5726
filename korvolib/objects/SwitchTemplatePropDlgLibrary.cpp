// The template switch's property dialog in the library manager, which has no project pages: the
// target page list, the texts' list and its add and move buttons stay empty and disabled and
// their commands are ignored, so the stored target and texts stay as they are. The remove
// button has no text to remove and is disabled as it is for an empty list.
#include "korvo/objects/SwitchTemplatePropDlg.h"

#include "lang/ids/Objects.h"

void CSwitchTemplatePropDlg::UpdateTargetAndTexts()
{
    for (const int id :
         {IDC_TARGET_PAGE, IDC_TEMPLATE_TEXTS, IDC_TEXT_ADD, IDC_TEXT_UP, IDC_TEXT_DOWN, IDC_TEXT_REMOVE})
        EnableItem(id, FALSE);
}

BOOL CSwitchTemplatePropDlg::IsProjectControl(int id)
{
    return id == IDC_TARGET_PAGE || id == IDC_TEMPLATE_TEXTS || id == IDC_TEXT_ADD || id == IDC_TEXT_UP ||
           id == IDC_TEXT_DOWN;
}
