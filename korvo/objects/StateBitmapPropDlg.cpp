// The state bitmap's property dialog: the selected state's limits, bitmap and transparency,
// the number of states, the value type and the frame.
#include "korvo/objects/detail/StateBitmapPropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Edits a working copy of the state bitmap, one state at a time; m_nState is the zero-based state
// that the limit, bitmap and colour controls refer to. Commands go through RouteCommand to
// HandleEditDone for the text fields or to HandleClick for the rest, while the spin arrows arrive
// in OnNotify. UpdateControls fills the controls from the copy and brings m_nState back into range
// when the number of states has fallen.
IMPLEMENT_DYNAMIC(CStateBitmapPropDlg, CProperDlg)

namespace
{
// Stands in the low limit of the first state and the high limit of the last, which have no
// threshold; those fields are disabled too.
constexpr const char* kNoLimit = "- - -";

// Must list the same ids as the switch in HandleEditDone, because an id missing here is routed to
// HandleClick, which does not know it.
bool IsEditField(int id)
{
    switch (id)
    {
    case IDC_CURRENT_BAND:
    case IDC_STATE_COUNT:
    case IDC_BAND_LOW:
    case IDC_BAND_HIGH:
    case IDC_BITMAP_FILE:
        return true;
    default:
        return false;
    }
}
} // namespace

// Opens on the state that the object's current value selects.
CStateBitmapPropDlg::CStateBitmapPropDlg(const CStateBitmap& object, int mode, CWnd* parent)
    : CProperDlg(IDD_STATE_BITMAP, parent, mode, static_cast<UINT>(object.GetTypeId())),
      m_pObject(TakeWorkingCopy(object)), m_nState(object.GetState())
{}

BOOL CStateBitmapPropDlg::OnInitDialog()
{
    return CProperDlg::OnInitDialog();
}

void CStateBitmapPropDlg::SelectState(int state)
{
    m_nState = std::clamp(state, 0, m_pObject->GetStateCount() - 1);
    // The copy takes a value belonging to the state. With equal thresholds, such as 10 and 10,
    // state 1 gives the value 10, which GetState maps to state 0; m_nState therefore says which
    // state is edited, not the value.
    m_pObject->m_value = m_pObject->PreviewValueOf(m_nState);
}

void CStateBitmapPropDlg::UpdateControls()
{
    CStateBitmap& object = *m_pObject;
    const int states = object.GetStateCount();
    // Cutting five states to two while state 4 is selected moves the selection to state 1. The
    // upper bound is never below 0, as there is at least one state.
    m_nState = std::clamp(m_nState, 0, states - 1);
    const int type = object.GetValueType();
    const DWORD word = object.m_colors.GetAt(m_nState);

    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    // Users see states counted from 1; HandleEditDone takes the 1 off again.
    const LONG shown = m_nState + 1;
    SetDlgItemValue(this, IDC_CURRENT_BAND, &shown, valueLong);
    EnableItem(IDC_CURRENT_BAND, states > 1);
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATE_SPIN)))
    {
        // The range is passed as shorts, so a larger count would turn negative without the limit.
        spin->SetRange(1, static_cast<short>(std::min(states, 0x7FFF)));
        spin->SetPos(m_nState + 1);
    }
    EnableItem(IDC_STATE_SPIN, states > 1);
    const LONG count = states;
    SetDlgItemValue(this, IDC_STATE_COUNT, &count, valueLong);
    // State i lies between thresholds i - 1 and i. With 10 and 20, state 1 shows both, state 0
    // only the high limit 10, and state 2 only the low limit 20.
    if (m_nState > 0)
        SetDlgItemValue(this, IDC_BAND_LOW, &object.m_thresholds.ElementAt(m_nState - 1), type);
    else
        SetDlgItemText(IDC_BAND_LOW, kNoLimit);
    EnableItem(IDC_BAND_LOW, m_nState > 0);
    if (m_nState < states - 1)
        SetDlgItemValue(this, IDC_BAND_HIGH, &object.m_thresholds.ElementAt(m_nState), type);
    else
        SetDlgItemText(IDC_BAND_HIGH, kNoLimit);
    EnableItem(IDC_BAND_HIGH, m_nState < states - 1);
    SetDlgItemText(IDC_BITMAP_FILE, GetAppBitmapName(object.m_bitmaps.GetAt(m_nState)));
    CheckDlgButton(IDC_BITMAP_TRANSPARENT, (word & CStateBitmap::kTransparentMask) != 0);
    EnableItem(IDC_BITMAP_TRANSPARENT_COLOR, (word & CStateBitmap::kTransparentMask) != 0);
    CheckRadioButton(IDC_TYPE_LONG, IDC_TYPE_FLOAT, type == kValueLong ? IDC_TYPE_LONG : IDC_TYPE_FLOAT);
    CheckDlgButton(IDC_FRAME, (object.m_nFlags & CStateBitmap::kFrame) != 0);
}

BOOL CStateBitmapPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL CStateBitmapPropDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STATE_SPIN && header->code == UDN_DELTAPOS)
    {
        // A field typed and not yet taken counts before the arrow moves on.
        CommitFocusedEdit();
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // m_nState is read after the commit, which may itself have selected another state.
        // Stepping past either end is harmless, as SelectState clamps.
        SelectState(m_nState + step->iDelta);
        // Called here because this notification does not pass through RouteCommand.
        ControlsChanged();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CProperDlg::OnNotify(wParam, lParam, result);
}

void CStateBitmapPropDlg::TakeBitmapName(const CString& name)
{
    // Leaving the field without changing the name adds no bitmap and keeps the size.
    if (name == GetAppBitmapName(m_pObject->m_bitmaps.GetAt(m_nState)))
        return;
    m_pObject->m_bitmaps.SetAt(m_nState, static_cast<WORD>(AddAppBitmap(name)));
    // The object is as large as its largest bitmap, so a change in one state can alter the whole
    // rectangle.
    m_pObject->RecalcMetrics();
}

BOOL CStateBitmapPropDlg::HandleClick(int id)
{
    CStateBitmap& object = *m_pObject;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        object.EditLayoutFlags(this, 1);
        return TRUE;
    case IDC_BROWSE_BITMAP: {
        CString name = GetAppBitmapName(object.m_bitmaps.GetAt(m_nState));
        if (PickBitmapFile(this, name))
            TakeBitmapName(name);
        return TRUE;
    }
    case IDC_BITMAP_TRANSPARENT:
        // The colour stays in the low 24 bits while transparency is off: 0x00C0C0C0 becomes
        // 0x01C0C0C0 and back.
        object.m_colors.ElementAt(m_nState) ^= CStateBitmap::kTransparent;
        return TRUE;
    case IDC_BITMAP_TRANSPARENT_COLOR: {
        DWORD& word = object.m_colors.ElementAt(m_nState);
        COLORREF colour = word & CStateBitmap::kColorMask;
        if (PickColor(this, colour))
            word = (word & ~CStateBitmap::kColorMask) | (colour & CStateBitmap::kColorMask);
        return TRUE;
    }
    case IDC_TYPE_LONG:
    case IDC_TYPE_FLOAT:
        // Choosing the type already in use changes nothing, since ChangeValueType returns at once.
        object.ChangeValueType(id == IDC_TYPE_FLOAT ? kValueFloat : kValueLong);
        return TRUE;
    case IDC_FRAME:
        object.m_nFlags ^= CStateBitmap::kFrame;
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CStateBitmapPropDlg::HandleEditDone(int id)
{
    CStateBitmap& object = *m_pObject;
    CString text;
    GetDlgItemText(id, text);
    switch (id)
    {
    case IDC_CURRENT_BAND: {
        LONG state = 0;
        if (ParseItemValue(text, &state, valueLong))
            SelectState(static_cast<int>(std::clamp<LONG>(state, 1, object.GetStateCount())) - 1);
        return TRUE;
    }
    case IDC_STATE_COUNT: {
        LONG count = 0;
        if (ParseItemValue(text, &count, valueLong))
            object.SetStateCount(static_cast<int>(std::clamp<LONG>(count, 1, 0x7FFF)));
        return TRUE;
    }
    case IDC_BAND_LOW:
    case IDC_BAND_HIGH: {
        // The low limit of a state is the high limit of the one below, so editing it changes both.
        // The first state's low limit and the last one's high limit have no threshold and fall out
        // at the range check.
        const int index = id == IDC_BAND_LOW ? m_nState - 1 : m_nState;
        if (index < 0 || index >= object.m_thresholds.GetSize())
            return TRUE;
        LongOrFloat value{object.m_thresholds.GetAt(index)};
        if (ParseItemValue(text, &value.bits, object.GetValueType()))
            object.SetThreshold(index, value);
        return TRUE;
    }
    case IDC_BITMAP_FILE:
        TakeBitmapName(text);
        return TRUE;
    default:
        return FALSE;
    }
}
