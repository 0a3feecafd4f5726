// The dynamic bitmap's property dialog.
#include "korvo/objects/detail/DynBitPropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Edits a working copy of the dynamic bitmap, one state at a time. The background and bitmap
// controls read and write the entry at State(), while the test value and the state count belong to
// the whole object. OnCommand sends finished edits to HandleEditDone and clicks to HandleClick,
// and UpdateControls shows the copy's values. The spin arrows change the test value itself, the
// same number that can be typed.
IMPLEMENT_DYNAMIC(CDynBitPropDlg, CProperDlg)

namespace
{
// Names the same three fields as the switch in HandleEditDone; a new edit field has to be added in
// both places.
bool IsEditField(int id)
{
    return id == IDC_TEST_VALUE || id == IDC_BITMAP_FILE || id == IDC_STATE_COUNT;
}
} // namespace

CDynBitPropDlg::CDynBitPropDlg(const CDynBit& bitmap, int mode, CWnd* parent)
    : CProperDlg(IDD_DYNAMIC_BITMAP, parent, mode, static_cast<UINT>(bitmap.GetTypeId())),
      m_pBitmap(TakeWorkingCopy(bitmap))
{}

void CDynBitPropDlg::UpdateControls()
{
    const CDynBit& bitmap = *m_pBitmap;
    const int state = State();
    const DWORD word = bitmap.m_states.GetAt(state);
    const int states = bitmap.GetStateCount();
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_NO_BACKGROUND, (word & CDynBit::kTransparent) != 0);
    EnableItem(IDC_BACKGROUND_COLOR, (word & CDynBit::kTransparent) != 0);
    SetDlgItemValue(this, IDC_TEST_VALUE, &bitmap.m_value.bits, valueLong);
    SetDlgItemText(IDC_BITMAP_FILE, GetAppBitmapName(bitmap.m_bitmaps.GetAt(state)));
    const LONG count = states;
    SetDlgItemValue(this, IDC_STATE_COUNT, &count, valueLong);
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATE_SPIN)))
    {
        spin->SetRange32(0, states - 1);
        spin->SetPos32(state);
    }
    EnableItem(IDC_STATE_SPIN, states >= 2);
}

BOOL CDynBitPropDlg::HandleClick(int id)
{
    CDynBit& bitmap = *m_pBitmap;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        bitmap.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_NO_BACKGROUND:
        bitmap.m_states.ElementAt(State()) ^= CDynBit::kTransparent;
        return TRUE;
    case IDC_BACKGROUND_COLOR: {
        DWORD& word = bitmap.m_states.ElementAt(State());
        COLORREF colour = word & CDynBit::kColorMask;
        // Only the low 24 bits are replaced, so the transparent bit survives: 0x01C0C0C0 with
        // 0x0000FF picked becomes 0x010000FF.
        if (PickColor(this, colour))
            word = (word & ~CDynBit::kColorMask) | (colour & CDynBit::kColorMask);
        return TRUE;
    }
    case IDC_BROWSE_BITMAP: {
        CString name = GetAppBitmapName(bitmap.m_bitmaps.GetAt(State()));
        if (PickBitmapFile(this, name))
        {
            // HandleEditDone reads the name from the field, so the field must be filled first; a
            // picked file then goes the same way as a typed one.
            SetDlgItemText(IDC_BITMAP_FILE, name);
            HandleEditDone(IDC_BITMAP_FILE);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CDynBitPropDlg::HandleEditDone(int id)
{
    CDynBit& bitmap = *m_pBitmap;
    CString typed;
    GetDlgItemText(id, typed);
    switch (id)
    {
    case IDC_TEST_VALUE: {
        // Any number: the drawing holds it to the states.
        LONG value = 0;
        if (ParseItemValue(typed, &value, valueLong))
            bitmap.m_value.SetLong(value);
        return TRUE;
    }
    case IDC_BITMAP_FILE: {
        const int state = State();
        // An unchanged name is left alone, so merely leaving the field adds no bitmap and does not
        // recompute the size.
        if (typed != GetAppBitmapName(bitmap.m_bitmaps.GetAt(state)))
        {
            bitmap.m_bitmaps.SetAt(state, static_cast<WORD>(AddAppBitmap(typed)));
            SetDlgItemText(IDC_BITMAP_FILE, typed);
            bitmap.RecalcMetrics();
        }
        return TRUE;
    }
    case IDC_STATE_COUNT: {
        LONG count = 0;
        // kMaxStates is the upper limit here and SetStateCount supplies the lower one, so 0 gives
        // one state. Text that cannot be parsed leaves the count as it was.
        if (ParseItemValue(typed, &count, valueLong))
            bitmap.SetStateCount(static_cast<int>(std::min<LONG>(count, kMaxStates)));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CDynBitPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL CDynBitPropDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STATE_SPIN && header->code == UDN_DELTAPOS)
    {
        // Comes first because a pending edit can change the value or the state count used below.
        CommitFocusedEdit();
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        CDynBit& bitmap = *m_pBitmap;
        // 64 bits keep a typed value at the end of the LONG range from overflowing. Unlike typing,
        // the arrow holds the stored value to the states: 50 with four states and a step of -1
        // gives 49, stored as 3.
        const LONGLONG moved = static_cast<LONGLONG>(bitmap.m_value.Long()) + step->iDelta;
        bitmap.m_value.SetLong(static_cast<LONG>(std::clamp<LONGLONG>(moved, 0, bitmap.GetStateCount() - 1)));
        ControlsChanged();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CProperDlg::OnNotify(wParam, lParam, result);
}
