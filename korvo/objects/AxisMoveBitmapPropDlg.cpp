// The one-axis moving bitmaps' property dialog.
#include "korvo/objects/detail/AxisMoveBitmapPropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <climits>

IMPLEMENT_DYNAMIC(CAxisMoveBitmapPropDlg, CProperDlg)

namespace
{
// Lists the controls whose input HandleEditDone takes. A new edit field has to be added both here
// and there, or OnCommand passes it on as no edit field.
bool IsEditField(int id)
{
    switch (id)
    {
    case IDC_BITMAP_FILE:
    case IDC_MARGIN_1:
    case IDC_MARGIN_2:
    case IDC_TEST_VALUE:
    case IDC_RANGE_LOW:
    case IDC_RANGE_HIGH:
    case IDC_OVERHANG_NEAR:
    case IDC_OVERHANG_FAR:
        return true;
    default:
        return false;
    }
}
} // namespace

// The handlers below change only the working copy in m_pObject, not the object passed in.
CAxisMoveBitmapPropDlg::CAxisMoveBitmapPropDlg(UINT templateId, const CAxisMoveBitmap& object, int mode,
                                               CWnd* parent)
    : CProperDlg(templateId, parent, mode, static_cast<UINT>(object.GetTypeId())),
      m_pObject(TakeWorkingCopy(object))
{}

void CAxisMoveBitmapPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

// The first field is the margin at the left or top edge, the second the one at the right or
// bottom. A lies at the top for Y but on the right for X, so the X case swaps them. The reference
// points into the working copy, so assigning to the result changes the object.
WORD& CAxisMoveBitmapPropDlg::MarginOf(int id) const
{
    const bool first = id == IDC_MARGIN_1;
    if (m_pObject->IsVertical())
        return first ? m_pObject->m_nMarginA : m_pObject->m_nMarginB;
    return first ? m_pObject->m_nMarginB : m_pObject->m_nMarginA;
}

WORD& CAxisMoveBitmapPropDlg::OtherMarginOf(int id) const
{
    return MarginOf(id == IDC_MARGIN_1 ? IDC_MARGIN_2 : IDC_MARGIN_1);
}

void CAxisMoveBitmapPropDlg::UpdateControls()
{
    const CAxisMoveBitmap& object = *m_pObject;
    const BYTE flags = object.m_nFlags;
    const int type = object.GetValueType();
    const BOOL operable = (flags & CAxisMoveBitmap::kOperable) != 0;
    const BOOL limited = (object.m_nOptions & CAxisMoveBitmap::kLimited) != 0;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    SetDlgItemText(IDC_BITMAP_FILE, GetAppBitmapName(object.m_nBitmap));
    CheckDlgButton(IDC_BITMAP_TRANSPARENT, (flags & CAxisMoveBitmap::kTransparent) != 0);
    EnableItem(IDC_BITMAP_TRANSPARENT_COLOR, (flags & CAxisMoveBitmap::kTransparent) != 0);
    CheckDlgButton(IDC_FRAME, (flags & CAxisMoveBitmap::kFrame) != 0);
    CheckDlgButton(IDC_OPERABLE, operable);
    // The margins have 16 bits, so each is widened to a long to match the type passed with its
    // address.
    for (const int id : {IDC_MARGIN_1, IDC_MARGIN_2})
    {
        const LONG margin = MarginOf(id);
        SetDlgItemValue(this, id, &margin, valueLong);
        EnableItem(id, operable);
    }
    CheckRadioButton(IDC_TYPE_LONG, IDC_TYPE_FLOAT, type == kValueLong ? IDC_TYPE_LONG : IDC_TYPE_FLOAT);
    SetDlgItemValue(this, IDC_TEST_VALUE, &object.m_value.bits, type);
    SetDlgItemValue(this, IDC_RANGE_LOW, &object.m_min.bits, type);
    SetDlgItemValue(this, IDC_RANGE_HIGH, &object.m_max.bits, type);
    const int limitedBox = object.IsVertical() ? IDC_LIMITED_Y : IDC_LIMITED_X;
    CheckDlgButton(limitedBox, limited);
    // Without the limit PlaceAlong ignores the overhangs, so 0 is shown. The object keeps its
    // numbers, and they show again once the limit is back on.
    const LONG nearShown = limited ? object.m_nNearOverhang : 0;
    const LONG farShown = limited ? object.m_nFarOverhang : 0;
    SetDlgItemValue(this, IDC_OVERHANG_NEAR, &nearShown, valueLong);
    SetDlgItemValue(this, IDC_OVERHANG_FAR, &farShown, valueLong);
    EnableItem(IDC_OVERHANG_NEAR, limited);
    EnableItem(IDC_OVERHANG_FAR, limited);
    CheckRadioButton(IDC_DIRECTION_FORWARD, IDC_DIRECTION_BACKWARD,
                     (flags & CAxisMoveBitmap::kForward) ? IDC_DIRECTION_FORWARD : IDC_DIRECTION_BACKWARD);
    const int align = flags & CAxisMoveBitmap::kAlignMask;
    // Relies on consecutive ids in the order top, bottom, middle for alignments 0, 1 and 2.
    // Alignment 3 shows as top, just as PlaceIn treats it.
    CheckRadioButton(IDC_ALIGN_TOP, IDC_ALIGN_MIDDLE, align <= 2 ? IDC_ALIGN_TOP + align : IDC_ALIGN_TOP);
}

BOOL CAxisMoveBitmapPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL CAxisMoveBitmapPropDlg::HandleClick(int id)
{
    CAxisMoveBitmap& object = *m_pObject;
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
        // A cancelled choice or the same name adds no bitmap. Only the number changes here; the
        // size and scales wait for RecalcMetrics.
        if (PickBitmapFile(this, name) && name != GetAppBitmapName(object.m_nBitmap))
            object.m_nBitmap = static_cast<WORD>(AddAppBitmap(name));
        return TRUE;
    }
    case IDC_BITMAP_TRANSPARENT:
        // Flipping matches the check box only while the box shows the flag, as UpdateControls sets
        // it.
        flags ^= CAxisMoveBitmap::kTransparent;
        return TRUE;
    case IDC_BITMAP_TRANSPARENT_COLOR:
        PickColor(this, object.m_crTransparent);
        // Keeps the top byte clear, where Serialize packs the flags.
        object.m_crTransparent &= 0x00FFFFFF;
        return TRUE;
    case IDC_FRAME:
        flags ^= CAxisMoveBitmap::kFrame;
        return TRUE;
    case IDC_OPERABLE:
        flags ^= CAxisMoveBitmap::kOperable;
        // The margins serve only the mouse, so they go with it; switching operation back on starts
        // from 0.
        if (!(flags & CAxisMoveBitmap::kOperable))
            object.m_nMarginA = object.m_nMarginB = 0;
        return TRUE;
    case IDC_TYPE_LONG:
    case IDC_TYPE_FLOAT:
        object.ChangeValueType(id == IDC_TYPE_FLOAT ? kValueFloat : kValueLong);
        return TRUE;
    case IDC_LIMITED_X:
    case IDC_LIMITED_Y:
        if (IsDlgButtonChecked(id))
            object.m_nOptions |= CAxisMoveBitmap::kLimited;
        else
            object.m_nOptions &= static_cast<BYTE>(~CAxisMoveBitmap::kLimited);
        return TRUE;
    case IDC_DIRECTION_FORWARD:
        flags |= CAxisMoveBitmap::kForward;
        return TRUE;
    case IDC_DIRECTION_BACKWARD:
        flags &= static_cast<BYTE>(~CAxisMoveBitmap::kForward);
        return TRUE;
    case IDC_ALIGN_TOP:
    case IDC_ALIGN_BOTTOM:
    case IDC_ALIGN_MIDDLE:
        // The distance from the first id is the alignment itself: the middle button lies 2 above
        // it and gives 2, centred.
        flags = static_cast<BYTE>((flags & ~CAxisMoveBitmap::kAlignMask) | (id - IDC_ALIGN_TOP));
        return TRUE;
    default:
        return FALSE;
    }
}

// Refused input leaves the working copy as it was and still returns TRUE, since the id was
// handled; FALSE is for ids not listed here.
BOOL CAxisMoveBitmapPropDlg::HandleEditDone(int id)
{
    CAxisMoveBitmap& object = *m_pObject;
    const int type = object.GetValueType();
    CString text;
    GetDlgItemText(id, text);
    switch (id)
    {
    case IDC_BITMAP_FILE:
        if (text != GetAppBitmapName(object.m_nBitmap))
            object.m_nBitmap = static_cast<WORD>(AddAppBitmap(text));
        return TRUE;
    case IDC_MARGIN_1:
    case IDC_MARGIN_2: {
        WORD margin = 0;
        // At least one pixel has to remain between the margins: with extent 200 and the other
        // margin at 30, 169 is taken and 170 refused.
        if (ParseItemValue(text, &margin, valueUnsignedShort) &&
            static_cast<LONGLONG>(object.Extent()) > static_cast<LONGLONG>(OtherMarginOf(id)) + margin)
            MarginOf(id) = margin;
        return TRUE;
    }
    case IDC_TEST_VALUE:
        // Not checked against the range here; PlaceAlong limits the value only when the travel is
        // limited.
        ReadDlgItemValue(this, id, &object.m_value.bits, type);
        return TRUE;
    case IDC_RANGE_LOW:
    case IDC_RANGE_HIGH: {
        LongOrFloat value = id == IDC_RANGE_LOW ? object.m_min : object.m_max;
        if (!ParseItemValue(text, &value.bits, type))
            return TRUE;
        // The low end has to stay strictly below the high end, so equal ends are refused. Longs
        // compare exactly, while floats go through the helpers that also keep the small gap and
        // refuse NaN.
        if (type == kValueLong)
        {
            if (id == IDC_RANGE_LOW && value.Long() < object.m_max.Long())
                object.m_min = value;
            else if (id == IDC_RANGE_HIGH && value.Long() > object.m_min.Long())
                object.m_max = value;
        }
        else
        {
            float taken = 0;
            if (id == IDC_RANGE_LOW && TakeFloatMinimum(value.Float(), object.m_max.Float(), taken))
                object.m_min.SetFloat(taken);
            else if (id == IDC_RANGE_HIGH && TakeFloatMaximum(value.Float(), object.m_min.Float(), taken))
                object.m_max.SetFloat(taken);
        }
        // Both scales are derived from the range.
        object.RecalcMetrics();
        return TRUE;
    }
    case IDC_OVERHANG_NEAR:
    case IDC_OVERHANG_FAR: {
        LONG value = 0;
        if (!(object.m_nOptions & CAxisMoveBitmap::kLimited) || !ParseItemValue(text, &value, valueLong))
            return TRUE;
        // The stored form keeps 16 bits of each overhang.
        if (value < SHRT_MIN || value > SHRT_MAX)
            return TRUE;
        // The pair is judged together, so the new number joins the kept one before either is
        // written. With extent 100 and a near overhang of -60, a far one of -30 fits and -40 does
        // not.
        const LONG nearOverhang = id == IDC_OVERHANG_NEAR ? value : object.m_nNearOverhang;
        const LONG farOverhang = id == IDC_OVERHANG_FAR ? value : object.m_nFarOverhang;
        if (OverhangsFit(nearOverhang, farOverhang, object.Extent()))
        {
            object.m_nNearOverhang = nearOverhang;
            object.m_nFarOverhang = farOverhang;
            // The overhangs lengthen or shorten the travel, so its scale changes.
            object.RecalcMetrics();
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The axis is not passed on; MarginOf and UpdateControls ask the object through IsVertical.
CXMoveBitmapPropDlg::CXMoveBitmapPropDlg(const CXMoveBitmap& object, int mode, CWnd* parent)
    : CAxisMoveBitmapPropDlg(IDD_X_MOVE_BITMAP, object, mode, parent)
{}

CYMoveBitmapPropDlg::CYMoveBitmapPropDlg(const CYMoveBitmap& object, int mode, CWnd* parent)
    : CAxisMoveBitmapPropDlg(IDD_Y_MOVE_BITMAP, object, mode, parent)
{}
