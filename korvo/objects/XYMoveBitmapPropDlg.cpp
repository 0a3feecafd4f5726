// The two-axis moving bitmap's property dialog.
#include "korvo/objects/detail/XYMoveBitmapPropDlg.h"

#include "korvo/objects/AxisMoveBitmap.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Edits a working copy of a two-axis moving bitmap. UpdateControls shows the copy in the controls;
// OnCommand sends text fields to HandleEditDone and other commands to HandleClick, which write
// back into the copy. Typed range ends and overhangs pass through TakeRangeEnd and TakeOverhang,
// which refuse what does not fit and renew the scales after a change.
IMPLEMENT_DYNAMIC(CXYMoveBitmapPropDlg, CProperDlg)

namespace
{
// The ids here must match the cases of HandleEditDone: a new text field needs an entry in both, or
// its commands are not marked as edits for RouteCommand.
bool IsEditField(int id)
{
    switch (id)
    {
    case IDC_BITMAP_FILE:
    case IDC_X_VALUE:
    case IDC_Y_VALUE:
    case IDC_X_MINIMUM:
    case IDC_Y_MINIMUM:
    case IDC_X_MAXIMUM:
    case IDC_Y_MAXIMUM:
    case IDC_OVERHANG_NEAR:
    case IDC_OVERHANG_FAR:
    case IDC_Y_OVERHANG_NEAR:
    case IDC_Y_OVERHANG_FAR:
        return true;
    default:
        return false;
    }
}
} // namespace

CXYMoveBitmapPropDlg::CXYMoveBitmapPropDlg(const CXYMoveBitmap& object, int mode, CWnd* parent)
    : CProperDlg(IDD_XY_MOVE_BITMAP, parent, mode, static_cast<UINT>(object.GetTypeId())),
      m_pObject(TakeWorkingCopy(object))
{}

void CXYMoveBitmapPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

void CXYMoveBitmapPropDlg::UpdateControls()
{
    const CXYMoveBitmap& object = *m_pObject;
    const BYTE flags = object.m_nFlags;
    const int type = object.GetValueType();
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    SetDlgItemText(IDC_BITMAP_FILE, GetAppBitmapName(object.m_nBitmap));
    CheckDlgButton(IDC_BITMAP_TRANSPARENT, (flags & CXYMoveBitmap::kTransparent) != 0);
    EnableItem(IDC_BITMAP_TRANSPARENT_COLOR, (flags & CXYMoveBitmap::kTransparent) != 0);
    CheckDlgButton(IDC_FRAME, (flags & CXYMoveBitmap::kFrame) != 0);
    // The radio button ids must form one run, as CheckRadioButton clears the whole span from the
    // first to the last id.
    CheckRadioButton(IDC_TYPE_LONG, IDC_TYPE_FLOAT, type == kValueLong ? IDC_TYPE_LONG : IDC_TYPE_FLOAT);
    SetDlgItemValue(this, IDC_X_VALUE, &object.m_xValue.bits, type);
    SetDlgItemValue(this, IDC_Y_VALUE, &object.m_yValue.bits, type);
    SetDlgItemValue(this, IDC_X_MINIMUM, &object.m_xMin.bits, type);
    SetDlgItemValue(this, IDC_Y_MINIMUM, &object.m_yMin.bits, type);
    SetDlgItemValue(this, IDC_X_MAXIMUM, &object.m_xMax.bits, type);
    SetDlgItemValue(this, IDC_Y_MAXIMUM, &object.m_yMax.bits, type);
    const BOOL limitedX = (object.m_nOptions & CXYMoveBitmap::kLimitedX) != 0;
    const BOOL limitedY = (object.m_nOptions & CXYMoveBitmap::kLimitedY) != 0;
    CheckDlgButton(IDC_LIMITED_X, limitedX);
    CheckDlgButton(IDC_LIMITED_Y, limitedY);
    struct Shown
    {
        int id;
        LONG value;
        BOOL on;
    };
    for (const Shown s : {Shown{IDC_OVERHANG_NEAR, object.m_nXNearOverhang, limitedX},
                          Shown{IDC_OVERHANG_FAR, object.m_nXFarOverhang, limitedX},
                          Shown{IDC_Y_OVERHANG_NEAR, object.m_nYNearOverhang, limitedY},
                          Shown{IDC_Y_OVERHANG_FAR, object.m_nYFarOverhang, limitedY}})
    {
        // An unlimited axis shows 0 in disabled fields while the object keeps its overhangs: a
        // stored 10 shows as 0 and comes back as 10 when the limit is set again.
        const LONG value = s.on ? s.value : 0;
        // Overhangs are whole numbers whatever the value type, hence valueLong and not type.
        SetDlgItemValue(this, s.id, &value, valueLong);
        EnableItem(s.id, s.on);
    }
    CheckRadioButton(IDC_DIRECTION_FORWARD, IDC_DIRECTION_BACKWARD,
                     (flags & CXYMoveBitmap::kXForward) ? IDC_DIRECTION_FORWARD : IDC_DIRECTION_BACKWARD);
    CheckRadioButton(IDC_Y_DIRECTION_FORWARD, IDC_Y_DIRECTION_BACKWARD,
                     (flags & CXYMoveBitmap::kYForward) ? IDC_Y_DIRECTION_FORWARD : IDC_Y_DIRECTION_BACKWARD);
}

BOOL CXYMoveBitmapPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL CXYMoveBitmapPropDlg::HandleClick(int id)
{
    CXYMoveBitmap& object = *m_pObject;
    BYTE& flags = object.m_nFlags;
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
        // A failed pick or the name already in use leaves the bitmap number alone and adds no
        // entry.
        if (PickBitmapFile(this, name) && name != GetAppBitmapName(object.m_nBitmap))
            object.m_nBitmap = static_cast<WORD>(AddAppBitmap(name));
        return TRUE;
    }
    case IDC_BITMAP_TRANSPARENT:
        // Toggled without asking the button, so flag and check mark must agree beforehand;
        // UpdateControls sets the mark from the flag.
        flags ^= CXYMoveBitmap::kTransparent;
        return TRUE;
    case IDC_BITMAP_TRANSPARENT_COLOR:
        PickColor(this, object.m_crTransparent);
        // The top byte must stay clear, since the stored form keeps the flags there.
        object.m_crTransparent &= 0x00FFFFFF;
        return TRUE;
    case IDC_FRAME:
        flags ^= CXYMoveBitmap::kFrame;
        return TRUE;
    case IDC_TYPE_LONG:
    case IDC_TYPE_FLOAT:
        object.ChangeValueType(id == IDC_TYPE_FLOAT ? kValueFloat : kValueLong);
        return TRUE;
    case IDC_LIMITED_X:
    case IDC_LIMITED_Y: {
        const BYTE bit = id == IDC_LIMITED_X ? CXYMoveBitmap::kLimitedX : CXYMoveBitmap::kLimitedY;
        if (IsDlgButtonChecked(id))
            object.m_nOptions |= bit;
        else
            object.m_nOptions &= static_cast<BYTE>(~bit);
        // The limit decides whether the overhangs count towards the travel, so the scale changes
        // with it: with a free room of 150 and overhangs of 10 and 10, setting it raises the
        // travel to 170.
        object.RecalcMetrics();
        return TRUE;
    }
    case IDC_DIRECTION_FORWARD:
        // Direction does not enter the scales; PlaceIn reads the flag itself, so no recalculation
        // is needed.
        flags |= CXYMoveBitmap::kXForward;
        return TRUE;
    case IDC_DIRECTION_BACKWARD:
        flags &= static_cast<BYTE>(~CXYMoveBitmap::kXForward);
        return TRUE;
    case IDC_Y_DIRECTION_FORWARD:
        flags |= CXYMoveBitmap::kYForward;
        return TRUE;
    case IDC_Y_DIRECTION_BACKWARD:
        flags &= static_cast<BYTE>(~CXYMoveBitmap::kYForward);
        return TRUE;
    default:
        return FALSE;
    }
}

// Takes one end of a range if the range stays in order. low and high are references into the
// working copy, and for longs the ends may not meet: with 0 to 100, a minimum of 99 is taken and
// 100 is ignored.
void CXYMoveBitmapPropDlg::TakeRangeEnd(const CString& text, bool minimum, LongOrFloat& low,
                                        LongOrFloat& high)
{
    const int type = m_pObject->GetValueType();
    // Text that does not parse leaves both ends unchanged, because parsing goes into this copy.
    LongOrFloat value = minimum ? low : high;
    if (!ParseItemValue(text, &value.bits, type))
        return;
    if (type == kValueLong)
    {
        if (minimum && value.Long() < high.Long())
            low = value;
        else if (!minimum && value.Long() > low.Long())
            high = value;
    }
    else
    {
        // For floats the helper has the last word: what it puts in taken is stored, not the typed
        // number.
        float taken = 0;
        if (minimum && TakeFloatMinimum(value.Float(), high.Float(), taken))
            low.SetFloat(taken);
        else if (!minimum && TakeFloatMaximum(value.Float(), low.Float(), taken))
            high.SetFloat(taken);
    }
    m_pObject->RecalcMetrics();
}

void CXYMoveBitmapPropDlg::TakeOverhang(const CString& text, bool nearOne, LONG& nearOverhang,
                                        LONG& farOverhang, LONG extent)
{
    LONG value = 0;
    if (!ParseItemValue(text, &value, valueLong))
        return;
    // The typed number is tested together with the other overhang: with near 10 and far 5, typing
    // 20 as near checks the pair 20 and 5. Neither field changes unless the pair fits the extent.
    const LONG newNear = nearOne ? value : nearOverhang;
    const LONG newFar = nearOne ? farOverhang : value;
    if (!OverhangsFit(newNear, newFar, extent))
        return;
    nearOverhang = newNear;
    farOverhang = newFar;
    m_pObject->RecalcMetrics();
}

BOOL CXYMoveBitmapPropDlg::HandleEditDone(int id)
{
    CXYMoveBitmap& object = *m_pObject;
    const int type = object.GetValueType();
    const LONG width = object.m_rect.right - object.m_rect.left;
    const LONG height = object.m_rect.bottom - object.m_rect.top;
    CString text;
    GetDlgItemText(id, text);
    switch (id)
    {
    case IDC_BITMAP_FILE:
        if (text != GetAppBitmapName(object.m_nBitmap))
            object.m_nBitmap = static_cast<WORD>(AddAppBitmap(text));
        return TRUE;
    case IDC_X_VALUE:
        // The current value plays no part in the scales, so they need no renewal; it is not held
        // against the range here.
        ReadDlgItemValue(this, id, &object.m_xValue.bits, type);
        return TRUE;
    case IDC_Y_VALUE:
        ReadDlgItemValue(this, id, &object.m_yValue.bits, type);
        return TRUE;
    case IDC_X_MINIMUM:
    case IDC_X_MAXIMUM:
        TakeRangeEnd(text, id == IDC_X_MINIMUM, object.m_xMin, object.m_xMax);
        return TRUE;
    case IDC_Y_MINIMUM:
    case IDC_Y_MAXIMUM:
        TakeRangeEnd(text, id == IDC_Y_MINIMUM, object.m_yMin, object.m_yMax);
        return TRUE;
    case IDC_OVERHANG_NEAR:
    case IDC_OVERHANG_FAR:
        // The disabled fields of an unlimited axis show 0, and taking that would wipe out the
        // overhang the object keeps.
        if (object.m_nOptions & CXYMoveBitmap::kLimitedX)
            TakeOverhang(text, id == IDC_OVERHANG_NEAR, object.m_nXNearOverhang, object.m_nXFarOverhang,
                         width);
        return TRUE;
    case IDC_Y_OVERHANG_NEAR:
    case IDC_Y_OVERHANG_FAR:
        if (object.m_nOptions & CXYMoveBitmap::kLimitedY)
            TakeOverhang(text, id == IDC_Y_OVERHANG_NEAR, object.m_nYNearOverhang, object.m_nYFarOverhang,
                         height);
        return TRUE;
    default:
        return FALSE;
    }
}
