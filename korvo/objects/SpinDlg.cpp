// The spin control's property dialog: every handled command recomputes the working copy's
// arrow before the controls and the preview show it.
#include "korvo/objects/detail/SpinDlg.h"

#include "korvo/util/NumberText.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Edits a working copy of a spin: its range, step, value type and direction. OnCommand sends the
// three number fields to HandleEditDone and other controls to HandleClick, and a handled command
// recomputes the arrow points. The fields are read and shown in the spin's current type, so a
// change of type converts the numbers first and the controls then show them in the new form.
IMPLEMENT_DYNAMIC(CSpinDlg, CProperDlg)

namespace
{
int ItemTypeOf(const CSpin& spin)
{
    return spin.IsLong() ? valueLong : valueFloat;
}

// a < b in the spin's value type.
bool Below(const CSpin& spin, LongOrFloat a, LongOrFloat b)
{
    // Both types share the same bits, so comparing in the wrong one would order the numbers
    // wrongly.
    return spin.IsLong() ? a.Long() < b.Long() : a.Float() < b.Float();
}
} // namespace

CSpinDlg::CSpinDlg(const CSpin& spin, int mode, CWnd* parent)
    : CProperDlg(IDD_SPIN, parent, mode, static_cast<UINT>(spin.GetTypeId())), m_pSpin(TakeWorkingCopy(spin))
{}

void CSpinDlg::UpdateControls()
{
    CSpin& spin = *m_pSpin;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckRadioButton(IDC_DIRECTION_UP, IDC_DIRECTION_RIGHT, IDC_DIRECTION_UP + spin.GetDirection());
    CheckRadioButton(IDC_TYPE_LONG, IDC_TYPE_FLOAT, spin.IsLong() ? IDC_TYPE_LONG : IDC_TYPE_FLOAT);
    const int type = ItemTypeOf(spin);
    SetDlgItemValue(this, IDC_RANGE_LOW, &spin.m_min.bits, type);
    SetDlgItemValue(this, IDC_RANGE_HIGH, &spin.m_max.bits, type);
    SetDlgItemValue(this, IDC_SPIN_STEP, &spin.m_step.bits, type);
}

void CSpinDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

BOOL CSpinDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const BOOL editField = id == IDC_RANGE_LOW || id == IDC_RANGE_HIGH || id == IDC_SPIN_STEP;
    return RouteCommand(
        wParam, lParam, editField,
        [this](int item) {
            // Handled does not mean changed: a refused range entry also returns TRUE, and the
            // arrow is then recomputed from unchanged settings.
            const BOOL handled = HandleEditDone(item);
            if (handled)
                m_pSpin->RecalcMetrics();
            return handled;
        },
        [this](int item) {
            const BOOL handled = HandleClick(item);
            if (handled)
                m_pSpin->RecalcMetrics();
            return handled;
        });
}

BOOL CSpinDlg::HandleClick(int id)
{
    CSpin& spin = *m_pSpin;
    switch (id)
    {
    case IDOK:
        // CopySettings carries m_nPressed along, so it is cleared to keep an accepted spin from
        // coming back pressed.
        EndWithOk([&spin] { spin.m_nPressed = 0; });
        return TRUE;
    case IDCANCEL:
        EndDialog(0);
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        spin.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_DIRECTION_UP:
    case IDC_DIRECTION_DOWN:
    case IDC_DIRECTION_LEFT:
    case IDC_DIRECTION_RIGHT:
        // Relies on the radio button ids following the order of CSpin::Direction, as
        // UpdateControls does.
        spin.SetDirection(id - IDC_DIRECTION_UP);
        return TRUE;
    case IDC_TYPE_LONG:
        spin.ChangeValueType(CSpin::kTypeLong);
        return TRUE;
    case IDC_TYPE_FLOAT:
        spin.ChangeValueType(CSpin::kTypeFloat);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CSpinDlg::HandleEditDone(int id)
{
    CSpin& spin = *m_pSpin;
    LongOrFloat value;
    switch (id)
    {
    case IDC_RANGE_LOW:
        value = spin.m_min;
        // Only below the maximum; anything else is shown back as it was.
        if (ReadDlgItemValue(this, id, &value.bits, ItemTypeOf(spin)) && Below(spin, value, spin.m_max))
            spin.m_min = value;
        return TRUE;
    case IDC_RANGE_HIGH:
        value = spin.m_max;
        // The comparison is strict, so the range cannot shrink to a single value: with a minimum
        // of 0, an entry of 0 is refused and 1 is taken.
        if (ReadDlgItemValue(this, id, &value.bits, ItemTypeOf(spin)) && Below(spin, spin.m_min, value))
            spin.m_max = value;
        return TRUE;
    case IDC_SPIN_STEP:
        // The step is not compared with the range. A negative one makes presses count down towards
        // m_min, and one larger than the range jumps to a limit.
        ReadDlgItemValue(this, id, &spin.m_step.bits, ItemTypeOf(spin));
        return TRUE;
    default:
        return FALSE;
    }
}
