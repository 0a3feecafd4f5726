// The step button's property dialog: the states and the shared face controls of the look the
// current state selects.
#include "korvo/objects/detail/StepButtonPropDlg.h"

#include "korvo/util/NumberText.h"
#include "lang/ids/Objects.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Edits a working copy of a step button, with its current state and pressed bit serving as the
// choice of which look the face controls show. Typed fields go to HandleEditDone, other commands
// to HandleClick and the spin control to OnNotify; all of them change the copy directly, and
// UpdateControls shows it again. What neither switch knows is passed on to the handlers shared by
// the button dialogs.
IMPLEMENT_DYNAMIC(CStepButtonPropDlg, CProperDlg)

CStepButtonPropDlg::CStepButtonPropDlg(const CStepButton& button, int mode, CWnd* parent)
    : CProperDlg(IDD_STEP_BUTTON, parent, mode, static_cast<UINT>(button.GetTypeId())),
      m_pButton(TakeWorkingCopy(button))
{}

ButtonFaceFields CStepButtonPropDlg::Face() const
{
    // Asked for anew at each use, because a new state, the pressed box or a change between one and
    // two looks can select a different look.
    return CurrentFaceFields(*m_pButton, CStepButton::kButtonFrame);
}

void CStepButtonPropDlg::UpdateControls()
{
    CStepButton& button = *m_pButton;
    const int states = button.GetStateCount();
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    UpdateButtonFaceControls(*this, Face(), m_nEditMode);
    SetDlgItemValue(this, IDC_TEST_VALUE, &button.m_nState, valueLong);
    const LONG count = states;
    SetDlgItemValue(this, IDC_STATE_COUNT, &count, valueLong);
    CheckDlgButton(IDC_STEPS_UP, (button.m_nFlags & CStepButton::kStepUp) != 0);
    CheckDlgButton(IDC_WRAP_AROUND, (button.m_nFlags & CStepButton::kWrap) != 0);
    CheckDlgButton(IDC_TWO_LOOKS, button.HasTwoLooks());
    CheckDlgButton(IDC_PRESSED, button.IsPressed());
    EnableItem(IDC_PRESSED, button.HasTwoLooks());
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATE_SPIN)))
    {
        spin->SetRange32(0, states - 1);
        // The test value field shows the state as it is, but the spin control gets the limited
        // one: a state of 50 with 4 states stands at 3.
        spin->SetPos32(button.LimitedState(button.m_nState));
    }
    EnableItem(IDC_STATE_SPIN, states > 1);
}

BOOL CStepButtonPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // An edit field must be listed here as well as handled in HandleEditDone; one missing here
    // would have its commands sent to HandleClick.
    const BOOL editField = IsButtonFaceEditField(id) || id == IDC_TEST_VALUE || id == IDC_STATE_COUNT;
    return RouteCommand(
        wParam, lParam, editField, [this](int item) { return HandleEditDone(item); },
        [this](int item) { return HandleClick(item); });
}

BOOL CStepButtonPropDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STATE_SPIN && header->code == UDN_DELTAPOS)
    {
        // Text still being typed is taken over first, since it may change the state or the state
        // count that the step below is worked out from.
        CommitFocusedEdit();
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        CStepButton& button = *m_pButton;
        // Added in 64 bits, so a typed state at either end of the LONG range cannot overflow. With
        // 4 states, a step of 1 up from 50 gives 51, which is limited to 3.
        const LONGLONG moved = static_cast<LONGLONG>(button.m_nState) + step->iDelta;
        button.m_nState = static_cast<LONG>(std::clamp<LONGLONG>(moved, 0, button.GetStateCount() - 1));
        ControlsChanged();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CProperDlg::OnNotify(wParam, lParam, result);
}

BOOL CStepButtonPropDlg::HandleClick(int id)
{
    CStepButton& button = *m_pButton;
    switch (id)
    {
    case IDOK:
        // In the dialog, the pressed bit only selects the look being edited, so it is cleared on
        // both OK and Cancel.
        EndWithOk([&button] { button.m_nFlags &= static_cast<BYTE>(~CStepButton::kPressed); });
        return TRUE;
    case IDCANCEL:
        button.m_nFlags &= static_cast<BYTE>(~CStepButton::kPressed);
        EndDialog(0);
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        button.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_STEPS_UP:
        button.m_nFlags ^= CStepButton::kStepUp;
        return TRUE;
    case IDC_WRAP_AROUND:
        button.m_nFlags ^= CStepButton::kWrap;
        return TRUE;
    case IDC_TWO_LOOKS:
        button.SetTwoLooks(!button.HasTwoLooks());
        return TRUE;
    case IDC_PRESSED:
        if (button.HasTwoLooks())
            button.m_nFlags ^= CStepButton::kPressed;
        return TRUE;
    default:
        return HandleButtonFaceClick(*this, Face(), id);
    }
}

BOOL CStepButtonPropDlg::HandleEditDone(int id)
{
    CStepButton& button = *m_pButton;
    CString typed;
    switch (id)
    {
    case IDC_TEST_VALUE: {
        LONG value = 0;
        // Not limited to the states, so the looks for out-of-range values can be tried; text that
        // does not parse leaves the state alone.
        GetDlgItemText(id, typed);
        if (ParseItemValue(typed, &value, valueLong))
            button.m_nState = value;
        return TRUE;
    }
    case IDC_STATE_COUNT: {
        // Below 1 there would be no look: 1; above the dialog's limit, the limit.
        LONG count = 0;
        GetDlgItemText(id, typed);
        if (ParseItemValue(typed, &count, valueLong))
            button.SetStateCount(static_cast<int>(std::clamp<LONG>(count, 1, kMaxStates)));
        return TRUE;
    }
    default:
        return HandleButtonFaceEditDone(*this, Face(), id);
    }
}
