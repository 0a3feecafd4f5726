// The time axis dialog.
#include "korvorep/items/XAxisDlg.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/items/XAxis.h"
#include "korvorep/items/YAxisDlg.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/ControlMessages.h"

namespace
{
// Labels run upwards.
constexpr LONG kTurned = 900;
} // namespace

// The dialog edits its own copies, so a cancelled dialog leaves the axis untouched.
CXAxisDlg::CXAxisDlg(const CXAxis& axis, CWnd* parent)
    : CDialog(IDD_REP_TIME_AXIS, parent), m_logFont(axis.m_logFont), m_colour(axis.m_colour)
{}

BOOL CXAxisDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id)
    {
    case IDC_REP_TEXT_COLOUR:
        if (code == BN_CLICKED)
            PickColor(this, m_colour);
        return TRUE;
    case IDC_REP_FONT:
        if (code == BN_CLICKED && PickFont(this, m_logFont))
        {
            // The turn is set again after each confirmed pick, so the labels stay upright whatever
            // angle the chosen description carries.
            HoldAxisFontHeight(m_logFont);
            m_logFont.lfEscapement = kTurned;
            m_logFont.lfOrientation = kTurned;
        }
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// The description must be in the axis before AddReportFont is given its address. The returned
// number is what the axis then selects its label font by.
void CXAxisDlg::ApplyTo(CXAxis& axis) const
{
    axis.m_logFont = m_logFont;
    axis.m_colour = m_colour;
    axis.m_fontIndex = AddReportFont(&axis.m_logFont);
}
