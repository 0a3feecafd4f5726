// The scales' property dialog.
#include "korvo/objects/detail/MarkScaleDlg.h"

#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

IMPLEMENT_DYNAMIC(CMarkScaleDlg, CProperDlg)

CMarkScaleDlg::CMarkScaleDlg(UINT templateId, const CMarkScale& scale, int mode, CWnd* parent, int firstBox,
                             int secondBox)
    : CProperDlg(templateId, parent, mode, static_cast<UINT>(scale.GetTypeId())),
      m_pScale(TakeWorkingCopy(scale)), m_nFirstBox(firstBox), m_nSecondBox(secondBox)
{}

// The single limits are tested first, so the product is only formed from counts already within
// range. The limit applies to major * minor, not to the number of marks.
BOOL CMarkScaleDlg::AcceptsCounts(LONG major, LONG minor)
{
    return major >= kMinMajor && major <= kMaxCount && minor >= 0 && minor <= kMaxCount &&
           major * minor <= kMaxProduct;
}

void CMarkScaleDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

void CMarkScaleDlg::UpdateControls()
{
    const CMarkScale& scale = *m_pScale;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_FRAME, (scale.m_nFlags & CMarkScale::kFrame) != 0);
    CheckDlgButton(IDC_NO_BACKGROUND, (scale.m_nFlags & CMarkScale::kTransparent) != 0);
    const BYTE alignment = scale.m_nFlags & CMarkScale::kAlignMask;
    // Alignments 0 and 3 tick neither box. The comparisons give exactly 0 or 1, which HandleClick
    // relies on when it flips these with an exclusive or.
    m_bFirst = alignment == CMarkScale::kAlignFirst;
    m_bSecond = alignment == CMarkScale::kAlignSecond;
    CheckDlgButton(m_nFirstBox, m_bFirst);
    CheckDlgButton(m_nSecondBox, m_bSecond);
    SetDlgItemValue(this, IDC_MAJOR_COUNT, &scale.m_nMajor, valueLong);
    SetDlgItemValue(this, IDC_MINOR_COUNT, &scale.m_nMinor, valueLong);
    EnableItem(IDC_BACKGROUND_COLOR, !(scale.m_nFlags & CMarkScale::kTransparent));
}

// Two boxes stand for three alignments: just one ticked picks its edge, both or neither mean
// centred. If the first is ticked and the second is clicked, both are set and the marks become
// centred; the next UpdateControls then clears both boxes.
void CMarkScaleDlg::TakeAlignment()
{
    BYTE alignment = CMarkScale::kAlignCentred;
    if (m_bFirst && !m_bSecond)
        alignment = CMarkScale::kAlignFirst;
    else if (m_bSecond && !m_bFirst)
        alignment = CMarkScale::kAlignSecond;
    // Only the alignment bits are replaced: 0x09 (first edge, frame) with the second edge becomes
    // 0x0A.
    m_pScale->m_nFlags = static_cast<BYTE>((m_pScale->m_nFlags & ~CMarkScale::kAlignMask) | alignment);
}

BOOL CMarkScaleDlg::HandleClick(int id)
{
    CMarkScale& scale = *m_pScale;
    // The box ids are members that differ between the two dialogs, so they cannot be case labels
    // and are tested before the switch.
    if (id == m_nFirstBox || id == m_nSecondBox)
    {
        (id == m_nFirstBox ? m_bFirst : m_bSecond) ^= TRUE;
        TakeAlignment();
        return TRUE;
    }
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        scale.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_NO_BACKGROUND:
        // The flag in the working copy is flipped without reading the box; UpdateControls sets the
        // tick from the flag.
        scale.m_nFlags ^= CMarkScale::kTransparent;
        return TRUE;
    case IDC_FRAME:
        scale.m_nFlags ^= CMarkScale::kFrame;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(this, scale.m_crBackground);
        return TRUE;
    case IDC_MARK_COLOR:
        PickColor(this, scale.m_crLine);
        return TRUE;
    default:
        return FALSE;
    }
}

// Each new count is tested against the other count as it stands, so when both are to change, the
// one that lowers the product may have to be entered first. A refused entry still counts as
// handled.
BOOL CMarkScaleDlg::HandleEdit(int id)
{
    CMarkScale& scale = *m_pScale;
    LONG value = 0;
    // A refused entry changes nothing; the controls then show the old count again.
    if (!ReadDlgItemValue(this, id, &value, valueLong))
        return TRUE;
    if (id == IDC_MAJOR_COUNT && AcceptsCounts(value, scale.m_nMinor))
        scale.m_nMajor = value;
    else if (id == IDC_MINOR_COUNT && AcceptsCounts(scale.m_nMajor, value))
        scale.m_nMinor = value;
    return TRUE;
}

BOOL CMarkScaleDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the control's id; only the two count fields are marked as edits for
    // RouteCommand.
    const int id = LOWORD(wParam);
    return RouteCommand(
        wParam, lParam, id == IDC_MAJOR_COUNT || id == IDC_MINOR_COUNT,
        [this](int item) { return HandleEdit(item); }, [this](int item) { return HandleClick(item); });
}

// The first box must be the top edge and the second the bottom, to agree with kAlignFirst and
// kAlignSecond.
CMarkScaleHDlg::CMarkScaleHDlg(const CMarkScaleH& scale, int mode, CWnd* parent)
    : CMarkScaleDlg(IDD_MARK_SCALE_H, scale, mode, parent, IDC_ALIGN_TOP, IDC_ALIGN_BOTTOM)
{}

// Here the first edge is the left and the second the right.
CMarkScaleVDlg::CMarkScaleVDlg(const CMarkScaleV& scale, int mode, CWnd* parent)
    : CMarkScaleDlg(IDD_MARK_SCALE_V, scale, mode, parent, IDC_ALIGN_LEFT, IDC_ALIGN_RIGHT)
{}
