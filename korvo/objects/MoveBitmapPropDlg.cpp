// The moving bitmap's property dialog.
#include "korvo/objects/detail/MoveBitmapPropDlg.h"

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

// Edits a working copy of a moving bitmap, so the object passed in is not written to by the
// handlers here. Commands go through RouteCommand, which gets HandleEditDone for the edit fields
// and HandleClick for the other controls; the spin arrow arrives in OnNotify. All of them change
// the copy, and UpdateControls writes the copy back into the controls. The copy's index ties the
// fields together: it selects the place whose x and y are shown and edited.
IMPLEMENT_DYNAMIC(CMoveBitmapPropDlg, CProperDlg)

namespace
{
// Must agree with the cases of HandleEditDone: a new edit field has to be added in both places.
bool IsEditField(int id)
{
    switch (id)
    {
    case IDC_BITMAP_FILE:
    case IDC_STATE_COUNT:
    case IDC_TEST_VALUE:
    case IDC_PLACE_X:
    case IDC_PLACE_Y:
        return true;
    default:
        return false;
    }
}
} // namespace

CMoveBitmapPropDlg::CMoveBitmapPropDlg(const CMoveBitmap& object, int mode, CWnd* parent)
    : CProperDlg(IDD_MOVE_BITMAP, parent, mode, static_cast<UINT>(object.GetTypeId())),
      m_pObject(TakeWorkingCopy(object))
{}

void CMoveBitmapPropDlg::UpdateControls()
{
    const CMoveBitmap& object = *m_pObject;
    const int count = object.GetPlaceCount();
    const int shown = object.GetShownIndex();
    // GetShownIndex limits the index to the list, and a list holds at least one place, so this
    // read stays within the array.
    const DWORD place = object.m_places.GetAt(shown);
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    SetDlgItemText(IDC_BITMAP_FILE, GetAppBitmapName(object.m_nBitmap));
    CheckDlgButton(IDC_BITMAP_TRANSPARENT, (object.m_nFlags & CMoveBitmap::kTransparent) != 0);
    EnableItem(IDC_BITMAP_TRANSPARENT_COLOR, (object.m_nFlags & CMoveBitmap::kTransparent) != 0);
    CheckDlgButton(IDC_FRAME, (object.m_nFlags & CMoveBitmap::kFrame) != 0);
    CheckDlgButton(IDC_OPERABLE, (object.m_nFlags & CMoveBitmap::kOperable) != 0);
    // The count and the two halves of the place are copied into LONG variables because
    // SetDlgItemValue reads through a pointer to a value of the given type.
    const LONG places = count;
    SetDlgItemValue(this, IDC_STATE_COUNT, &places, valueLong);
    SetDlgItemValue(this, IDC_TEST_VALUE, &object.m_nIndex, valueLong);
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATE_SPIN)))
    {
        // The range is passed as short, so the last index is capped at 32767 before the cast. Five
        // places give 0 to 4.
        spin->SetRange(0, static_cast<short>(std::min(count - 1, 0x7FFF)));
        spin->SetPos(shown);
    }
    EnableItem(IDC_STATE_SPIN, count >= 2);
    const LONG x = HIWORD(place);
    const LONG y = LOWORD(place);
    SetDlgItemValue(this, IDC_PLACE_X, &x, valueLong);
    SetDlgItemValue(this, IDC_PLACE_Y, &y, valueLong);
}

BOOL CMoveBitmapPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL CMoveBitmapPropDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STATE_SPIN && header->code == UDN_DELTAPOS)
    {
        // A field typed and not yet taken counts before the arrow moves on.
        CommitFocusedEdit();
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // Added in 64 bits, so an index near the end of the LONG range cannot overflow before it
        // is limited. With five places, index 4 and a step of 1 the sum 5 is brought back to 4; a
        // typed index of 100 also lands on 4.
        const LONGLONG index = static_cast<LONGLONG>(m_pObject->m_nIndex) + step->iDelta;
        m_pObject->m_nIndex =
            static_cast<LONG>(std::clamp<LONGLONG>(index, 0, m_pObject->GetPlaceCount() - 1));
        ControlsChanged();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CProperDlg::OnNotify(wParam, lParam, result);
}

void CMoveBitmapPropDlg::TakeBitmapName(const CString& name)
{
    // An unchanged name keeps the bitmap number, and no entry is requested for it.
    if (name != GetAppBitmapName(m_pObject->m_nBitmap))
        m_pObject->m_nBitmap = static_cast<WORD>(AddAppBitmap(name));
}

BOOL CMoveBitmapPropDlg::HandleClick(int id)
{
    CMoveBitmap& object = *m_pObject;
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
    case IDC_BROWSE_BITMAP: {
        CString name = GetAppBitmapName(object.m_nBitmap);
        if (PickBitmapFile(this, name))
            TakeBitmapName(name);
        return TRUE;
    }
    case IDC_BITMAP_TRANSPARENT:
        // The flag is flipped rather than read from the box; this works because UpdateControls
        // sets the box from the flag.
        object.m_nFlags ^= CMoveBitmap::kTransparent;
        return TRUE;
    case IDC_BITMAP_TRANSPARENT_COLOR:
        PickColor(this, object.m_crTransparent);
        // The top byte is cleared because the stored form keeps the flags there, next to the
        // colour.
        object.m_crTransparent &= 0x00FFFFFF;
        return TRUE;
    case IDC_FRAME:
        object.m_nFlags ^= CMoveBitmap::kFrame;
        return TRUE;
    case IDC_OPERABLE:
        object.m_nFlags ^= CMoveBitmap::kOperable;
        return TRUE;
    default:
        return FALSE;
    }
}

// Text that does not parse leaves the copy as it was, yet the field still counts as handled.
BOOL CMoveBitmapPropDlg::HandleEditDone(int id)
{
    CMoveBitmap& object = *m_pObject;
    CString text;
    GetDlgItemText(id, text);
    LONG value = 0;
    switch (id)
    {
    case IDC_BITMAP_FILE:
        TakeBitmapName(text);
        return TRUE;
    case IDC_STATE_COUNT:
        // At least one place has to remain, since the x and y fields always refer to one.
        if (ParseItemValue(text, &value, valueLong))
            object.SetPlaceCount(static_cast<int>(std::clamp<LONG>(value, 1, kMaxPlaces)));
        return TRUE;
    case IDC_TEST_VALUE:
        // The index is taken unlimited, as a variable could also deliver it; GetShownIndex limits
        // it on use. With three places, 7 shows the place with index 2.
        if (ParseItemValue(text, &value, valueLong))
            object.m_nIndex = value;
        return TRUE;
    case IDC_PLACE_X:
    case IDC_PLACE_Y:
        if (ParseItemValue(text, &value, valueLong))
        {
            // Edits the shown place in the array through a reference and keeps its other half. A
            // place (10, 20) is 0x000A0014; y = 30 makes it 0x000A001E.
            DWORD& place = object.m_places.ElementAt(object.GetShownIndex());
            const WORD half = static_cast<WORD>(value & 0xFFFF);
            place = id == IDC_PLACE_X ? CMoveBitmap::MakePlace(half, LOWORD(place))
                                      : CMoveBitmap::MakePlace(HIWORD(place), half);
        }
        return TRUE;
    default:
        return FALSE;
    }
}
