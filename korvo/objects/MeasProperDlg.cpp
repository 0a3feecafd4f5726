// The meters' property dialog.
#include "korvo/objects/detail/MeasProperDlg.h"

#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <cmath>

// Lets the user edit a meter's scale counts, range, test value, flags and colours on a working
// copy taken in the constructor. OnCommand tells the edit fields from the other ids and gives
// RouteCommand both handlers; HandleEdit and HandleClick change the copy, and UpdateControls
// writes it out to the controls. The two derived dialogs differ in their template and in the
// limits set on the scale counts.
IMPLEMENT_DYNAMIC(CMeterProperDlg, CProperDlg)

CMeterProperDlg::CMeterProperDlg(UINT templateId, const CMeter& meter, int mode, CWnd* parent,
                                 const Limits& limits)
    : CProperDlg(templateId, parent, mode, static_cast<UINT>(meter.GetTypeId())),
      m_pMeter(TakeWorkingCopy(meter)), m_limits(limits)
{}

BOOL CMeterProperDlg::AcceptsCounts(int major, int minor) const
{
    // Both counts are bounded before they are multiplied, so a huge typed number is refused before
    // the product can overflow. The maxima must stay within 255, because HandleEdit stores
    // accepted counts as bytes.
    return major >= 2 && major <= m_limits.maxMajor && minor >= 1 && minor <= m_limits.maxMinor &&
           major * minor <= m_limits.maxProduct;
}

void CMeterProperDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

void CMeterProperDlg::UpdateControls()
{
    const CMeter& meter = *m_pMeter;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_FRAME, (meter.m_nFlags & CMeter::kFrame) != 0);
    CheckDlgButton(IDC_NO_BACKGROUND, (meter.m_nFlags & CMeter::kTransparent) != 0);
    CheckDlgButton(IDC_NEEDLE_SHADOW, (meter.m_nFlags & CMeter::kShadow) != 0);
    EnableItem(IDC_BACKGROUND_COLOR, !(meter.m_nFlags & CMeter::kTransparent));
    // The counts are kept as bytes, while valueLong goes with the address of a LONG, hence the
    // widened locals.
    const LONG major = meter.m_nMajor;
    const LONG minor = meter.m_nMinor;
    SetDlgItemValue(this, IDC_MAJOR_COUNT, &major, valueLong);
    SetDlgItemValue(this, IDC_MINOR_COUNT, &minor, valueLong);
    SetDlgItemFloat(this, IDC_RANGE_HIGH, meter.m_fMax);
    SetDlgItemFloat(this, IDC_RANGE_LOW, meter.m_fMin);
    SetDlgItemFloat(this, IDC_TEST_VALUE, meter.m_fValue);
}

BOOL CMeterProperDlg::HandleClick(int id)
{
    CMeter& meter = *m_pMeter;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        meter.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_NO_BACKGROUND:
        // The flag is flipped without reading the check box; UpdateControls sets the box from the
        // flag, so the flag is what counts.
        meter.m_nFlags ^= CMeter::kTransparent;
        return TRUE;
    case IDC_FRAME:
        meter.m_nFlags ^= CMeter::kFrame;
        return TRUE;
    case IDC_NEEDLE_SHADOW:
        meter.m_nFlags ^= CMeter::kShadow;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(this, meter.m_crBackground);
        return TRUE;
    case IDC_NEEDLE_COLOR:
        PickColor(this, meter.m_crNeedle);
        return TRUE;
    case IDC_MARK_COLOR:
        PickColor(this, meter.m_crScale);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CMeterProperDlg::HandleEdit(int id)
{
    CMeter& meter = *m_pMeter;
    // A refused entry changes nothing; the controls then show the old value again.
    if (id == IDC_MAJOR_COUNT || id == IDC_MINOR_COUNT)
    {
        LONG count = 0;
        if (!ReadDlgItemValue(this, id, &count, valueLong))
            return TRUE;
        // The typed count is checked together with the stored other one, so the order of entry
        // matters. Were the largest product 100, going from 10 x 10 to 20 x 5 would need the 5
        // first, since 20 x 10 is refused.
        const int major = id == IDC_MAJOR_COUNT ? count : meter.m_nMajor;
        const int minor = id == IDC_MINOR_COUNT ? count : meter.m_nMinor;
        if (AcceptsCounts(major, minor))
        {
            meter.m_nMajor = static_cast<BYTE>(major);
            meter.m_nMinor = static_cast<BYTE>(minor);
        }
        return TRUE;
    }
    float value = 0;
    if (!ReadDlgItemValue(this, id, &value, valueFloat))
        return TRUE;
    // The test value is not held to the range ends.
    if (id == IDC_TEST_VALUE)
    {
        meter.m_fValue = value;
        return TRUE;
    }
    // Range ends only as finite numbers: a range that is none would leave the scale without a
    // value anywhere.
    if (!std::isfinite(value))
        return TRUE;
    // The low end must stay strictly below the high end. To move a range of 0 to 100 up to 200 to
    // 300, the high end has to be entered first, as a low end of 200 is refused while the high end
    // is 100.
    if (id == IDC_RANGE_LOW && value < meter.m_fMax)
        meter.m_fMin = value;
    else if (id == IDC_RANGE_HIGH && value > meter.m_fMin)
        meter.m_fMax = value;
    return TRUE;
}

BOOL CMeterProperDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const BOOL edit = id == IDC_MAJOR_COUNT || id == IDC_MINOR_COUNT || id == IDC_RANGE_LOW ||
                      id == IDC_RANGE_HIGH || id == IDC_TEST_VALUE;
    return RouteCommand(
        wParam, lParam, edit, [this](int item) { return HandleEdit(item); },
        [this](int item) { return HandleClick(item); });
}

CMeasProperDlg::CMeasProperDlg(const CMeas& meter, int mode, CWnd* parent)
    : CMeterProperDlg(IDD_QUARTER_METER, meter, mode, parent, kQuarterLimits)
{}

CMeas4ProperDlg::CMeas4ProperDlg(const CMeas4& meter, int mode, CWnd* parent)
    : CMeterProperDlg(IDD_ROUND_METER, meter, mode, parent, kRoundLimits)
{}
