// The page switch's property dialog: the target among the pages that are not templates, the
// looks and the shared face controls of the look being edited.
#include "korvo/objects/SwitchPagePropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/SwitchTargetChoice.h"
#include "lang/ids/Objects.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Edits a working copy of a page switch, so the switch given to the constructor stays as it was
// while the dialog is open. OnCommand takes the target choice itself and hands the rest to
// RouteCommand with two handlers, one for the face's edit fields and one, HandleClick, for the
// clicks; all of them change the copy. UpdateControls goes the other way and shows the copy's
// state. The copy's pressed bit marks which look is being edited, and both OK and Cancel clear it.
IMPLEMENT_DYNAMIC(CSwitchPagePropDlg, CProperDlg)

CSwitchPagePropDlg::CSwitchPagePropDlg(const CSwitchPage& button, int mode, CWnd* parent)
    : CProperDlg(IDD_SWITCH_PAGE, parent, mode, static_cast<UINT>(button.GetTypeId())),
      m_pButton(TakeWorkingCopy(button))
{}

// The library manager has no project pages: its build has its own initialisation and command
// handling of the target (korvolib/objects).
#ifndef KORVO_LIBRARY_BUILD
BOOL CSwitchPagePropDlg::OnInitDialog()
{
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TARGET_PAGE)))
    {
        // The names must be in the list before UpdateControls runs, because it selects the target
        // by searching for its name here. They are added once, as updates do not empty this list.
        CStringArray names;
        GetDocPageNames(FALSE, names);
        for (int i = 0; i < names.GetSize(); ++i)
            combo->AddString(names.GetAt(i));
    }
    return CProperDlg::OnInitDialog();
}
#endif

ButtonFaceFields CSwitchPagePropDlg::Face() const
{
    return CurrentFaceFields(*m_pButton, CSwitchPage::kButtonFrame);
}

void CSwitchPagePropDlg::UpdateControls()
{
    CSwitchPage& button = *m_pButton;
    // One look: nothing pressed to edit.
    if (!button.HasTwoLooks())
        button.m_nFlags &= static_cast<BYTE>(~CSwitchPage::kPressed);
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    UpdateButtonFaceControls(*this, Face(), m_nEditMode);
    CheckDlgButton(IDC_SWITCH_TWO_LOOKS, button.HasTwoLooks());
    CheckDlgButton(IDC_PRESSED, button.IsPressed());
    EnableItem(IDC_PRESSED, button.HasTwoLooks());
    // FindStringExact gives -1 when the target is not among the listed pages, and SetCurSel(-1)
    // then leaves the box without a selection.
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TARGET_PAGE)))
        combo->SetCurSel(combo->FindStringExact(-1, button.m_targetName));
}

#ifndef KORVO_LIBRARY_BUILD
BOOL CSwitchPagePropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == IDC_TARGET_PAGE)
    {
        // A selection made while the dialog fills its own controls is not a choice of the user.
        // Other notifications of the box end here without effect.
        if (HIWORD(wParam) == CBN_SELENDOK && !IsUpdatingControls())
        {
            TakeChosenTargetPage(*this, m_pButton->m_targetName);
            ControlsChanged();
        }
        return TRUE;
    }
    return RouteCommand(
        wParam, lParam, IsButtonFaceEditField(id),
        [this](int item) { return HandleButtonFaceEditDone(*this, Face(), item); },
        [this](int item) { return HandleClick(item); });
}
#endif

BOOL CSwitchPagePropDlg::HandleClick(int id)
{
    CSwitchPage& button = *m_pButton;
    switch (id)
    {
    case IDOK:
        EndWithOk([&button] { button.m_nFlags &= static_cast<BYTE>(~CSwitchPage::kPressed); });
        return TRUE;
    case IDCANCEL:
        button.m_nFlags &= static_cast<BYTE>(~CSwitchPage::kPressed);
        EndDialog(0);
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        button.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_SWITCH_TWO_LOOKS:
        button.SetTwoLooks(!button.HasTwoLooks());
        return TRUE;
    case IDC_PRESSED:
        // With one look there is no pressed look to edit, so the click changes nothing.
        if (button.HasTwoLooks())
            button.m_nFlags ^= CSwitchPage::kPressed;
        return TRUE;
    default:
        return HandleButtonFaceClick(*this, Face(), id);
    }
}
