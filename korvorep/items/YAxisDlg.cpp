// The value axis dialog.
#include "korvorep/items/YAxisDlg.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/items/YAxis.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <cstdio>

namespace
{
constexpr LONG kHighestLabel = 26;

void ShowFloat(CWnd* dialog, int id, float value)
{
    CString text;
    // %g shows at most six significant digits and drops trailing zeros.
    text.Format("%g", static_cast<double>(value));
    dialog->SetDlgItemText(id, text);
}
} // namespace

void HoldAxisFontHeight(LOGFONT& logFont)
{
    if (logFont.lfHeight < -kHighestLabel)
        logFont.lfHeight = -kHighestLabel;
    else if (logFont.lfHeight > kHighestLabel)
    {
        // The width is scaled while the old height is still there to divide by: 20 x 52 becomes 10
        // x 26. A negative height is held at -26 with its width unchanged, and 0 passes through.
        logFont.lfWidth = logFont.lfWidth * kHighestLabel / logFont.lfHeight;
        logFont.lfHeight = kHighestLabel;
    }
}

CYAxisDlg::CYAxisDlg(const CYAxis& axis, CWnd* parent)
    : CDialog(IDD_REP_VALUE_AXIS, parent), m_logFont(axis.m_logFont), m_colour(axis.m_colour),
      m_threeStep(axis.m_threeStep), m_engineering(axis.m_engineering), m_fixedLow(axis.m_fixedLow),
      m_fixedHigh(axis.m_fixedHigh)
{}

BOOL CYAxisDlg::OnInitDialog()
{
    // The base class goes first, before the controls are filled from the copies.
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_REP_THREE_STEP, m_threeStep ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_ENGINEERING, m_engineering ? BST_CHECKED : BST_UNCHECKED);
    ShowFloat(this, IDC_REP_RANGE_LOW, m_fixedLow);
    ShowFloat(this, IDC_REP_RANGE_HIGH, m_fixedHigh);
    return TRUE;
}

BOOL CYAxisDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id)
    {
    case IDC_REP_THREE_STEP:
        // The flag is flipped and not read from the box, so it relies on OnInitDialog having shown
        // the same state.
        if (code == BN_CLICKED)
            m_threeStep = m_threeStep ? 0 : 1;
        return TRUE;
    case IDC_REP_ENGINEERING:
        if (code == BN_CLICKED)
            m_engineering = m_engineering ? 0 : 1;
        return TRUE;
    case IDC_REP_RANGE_LOW:
    case IDC_REP_RANGE_HIGH: {
        // The limits are taken over when the box loses the focus, not while the user is still
        // typing.
        if (code != EN_KILLFOCUS)
            return TRUE;
        CString text;
        GetDlgItemText(static_cast<int>(id), text);
        float value = 0;
        // Text that does not start with a number changes nothing, and the old limit is shown again
        // below.
        if (std::sscanf(text, "%f", &value) == 1)
        {
            // The other limit follows so that low never lies above high.
            if (id == IDC_REP_RANGE_LOW)
            {
                // With limits 0 and 10, entering 20 as the low one makes both 20, and equal limits
                // are what the axis takes as an automatic range.
                m_fixedLow = value;
                if (m_fixedHigh < value)
                    m_fixedHigh = value;
            }
            else
            {
                m_fixedHigh = value;
                if (m_fixedLow > value)
                    m_fixedLow = value;
            }
        }
        // Both boxes are rewritten because the other limit may have moved as well.
        ShowFloat(this, IDC_REP_RANGE_LOW, m_fixedLow);
        ShowFloat(this, IDC_REP_RANGE_HIGH, m_fixedHigh);
        return TRUE;
    }
    case IDC_REP_TEXT_COLOUR:
        if (code == BN_CLICKED)
            PickColor(this, m_colour);
        return TRUE;
    case IDC_REP_FONT:
        if (code == BN_CLICKED && PickFont(this, m_logFont))
            HoldAxisFontHeight(m_logFont);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Gives the edited copies back to the axis. Its divisions are not worked out here, so CalcScale
// must run before new limits or steps show. AddReportFont comes after the description is copied,
// as it reads the axis's own.
void CYAxisDlg::ApplyTo(CYAxis& axis) const
{
    axis.m_logFont = m_logFont;
    axis.m_colour = m_colour;
    axis.m_threeStep = m_threeStep;
    axis.m_engineering = m_engineering;
    axis.m_fixedLow = m_fixedLow;
    axis.m_fixedHigh = m_fixedHigh;
    axis.m_fontIndex = AddReportFont(&axis.m_logFont);
}
