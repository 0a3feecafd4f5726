// The state colour's property dialog.
#include "korvo/objects/detail/StateColorPropDlg.h"

#include "korvo/objects/detail/MezekDlg.h"
#include "korvo/util/NumberText.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Edits a working copy of a state colour. UpdateControls shows the copy's flags, value type and
// test value, and OnCommand sends a command either to the read of the test value or to
// HandleClick, which changes the copy at once. The test value is written and read by the copy's
// current value type, so the type and the stored bits have to change together.
IMPLEMENT_DYNAMIC(CStateColorPropDlg, CProperDlg)

CStateColorPropDlg::CStateColorPropDlg(const CStateColor& object, int mode, CWnd* parent)
    : CProperDlg(IDD_STATE_COLOR, parent, mode, static_cast<UINT>(object.GetTypeId())),
      m_pObject(TakeWorkingCopy(object))
{}

void CStateColorPropDlg::UpdateControls()
{
    const CStateColor& object = *m_pObject;
    const int type = object.GetValueType();
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckRadioButton(IDC_TYPE_LONG, IDC_TYPE_FLOAT, type == kValueLong ? IDC_TYPE_LONG : IDC_TYPE_FLOAT);
    CheckDlgButton(IDC_FRAME, (object.m_nFlags & CStateColor::kBlackOutline) != 0);
    CheckDlgButton(IDC_TRANSPARENT, (object.m_nFlags & CStateColor::kMaskPen) != 0);
    CheckRadioButton(IDC_SHAPE_RECTANGLE, IDC_SHAPE_ELLIPSE,
                     (object.m_nFlags & CStateColor::kEllipse) ? IDC_SHAPE_ELLIPSE : IDC_SHAPE_RECTANGLE);
    SetDlgItemValue(this, IDC_TEST_VALUE, &object.m_value.bits, type);
}

BOOL CStateColorPropDlg::HandleClick(int id)
{
    CStateColor& object = *m_pObject;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        object.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_COLOR_TABLE: {
        // The edited table is copied back only after OK, and while the dialog object that holds it
        // is still in scope.
        CMezekDlg dialog(this, object.m_table, object.GetValueType(), FALSE);
        if (dialog.DoModal() == IDOK)
            object.m_table.CopyFrom(dialog.GetTable());
        return TRUE;
    }
    case IDC_TYPE_LONG:
    case IDC_TYPE_FLOAT:
        // Goes through ChangeValueType instead of setting the type bits alone: the bits of a long
        // 5, merely read as a float, would show a number next to zero.
        object.ChangeValueType(id == IDC_TYPE_FLOAT ? kValueFloat : kValueLong);
        return TRUE;
    case IDC_FRAME:
        object.m_nFlags ^= CStateColor::kBlackOutline;
        return TRUE;
    case IDC_TRANSPARENT:
        object.m_nFlags ^= CStateColor::kMaskPen;
        return TRUE;
    case IDC_SHAPE_RECTANGLE:
        // The shape buttons clear or set the bit, where the check boxes above toggle it: a second
        // click on the shape already chosen must not change it.
        object.m_nFlags &= static_cast<BYTE>(~CStateColor::kEllipse);
        return TRUE;
    case IDC_SHAPE_ELLIPSE:
        object.m_nFlags |= CStateColor::kEllipse;
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CStateColorPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, LOWORD(wParam) == IDC_TEST_VALUE,
        [this](int id) {
            ReadDlgItemValue(this, id, &m_pObject->m_value.bits, m_pObject->GetValueType());
            return TRUE;
        },
        [this](int id) { return HandleClick(id); });
}
