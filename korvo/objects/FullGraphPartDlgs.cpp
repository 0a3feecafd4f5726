// The dialogs of the trend graph's value axis, time axis, plot area and legend.
#include "korvo/objects/detail/FullGraphPartDlgs.h"

#include "korvo/objects/FullGraph.h"
#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Lets the user change the look of the trend graph's axes, plot and legend, with the settings held
// in dialog members. The base class routes each command to the derived dialog, whose EditDone or
// Clicked changes a member; UpdateControls then rewrites the controls from the members, which are
// the real state. While that runs m_updating is set, so focus changes it causes do not store text.
// Cancel undoes no member, so a caller has to go by the dialog's result before taking the values
// over.
IMPLEMENT_DYNAMIC(CGraphPartDlg, CDialog)
IMPLEMENT_DYNAMIC(CXAxisPropDlg, CGraphPartDlg)
IMPLEMENT_DYNAMIC(CYAxisPropDlg, CGraphPartDlg)
IMPLEMENT_DYNAMIC(CInnerGraphPropDlg, CGraphPartDlg)
IMPLEMENT_DYNAMIC(CInnerValuePropDlg, CGraphPartDlg)

namespace
{
constexpr LONG kMaxAxisFontHeight = 26;
// lfEscapement counts tenths of a degree, so this is 90 degrees, text running upwards.
constexpr LONG kUpwards = 900;
constexpr BYTE kEngineering = CYAxis::kEngineering;
constexpr BYTE kRangeFromVariable = CYAxis::kOwnerOption3;
constexpr BYTE kFixedScale = CYAxis::kOwnerOption4;
} // namespace

// ---- The shared part ----

BOOL CGraphPartDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Disabling a focused field can raise EN_KILLFOCUS; the flag makes OnCommand ignore it while
    // the controls are being filled.
    m_updating = TRUE;
    UpdateControls();
    m_updating = FALSE;
    return TRUE;
}

void CGraphPartDlg::EnableItem(int id, BOOL on)
{
    // An id that the dialog's template lacks is passed over.
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(on);
}

// Works on a copy, so font changes only when the user confirms, and then with the height already
// limited.
BOOL CGraphPartDlg::PickAxisFont(LOGFONT& font, BOOL keepEscapement)
{
    LOGFONT chosen = font;
    SHORT width = static_cast<SHORT>(font.lfWidth);
    SHORT height = static_cast<SHORT>(font.lfHeight);
    const RECT none{0, 0, 0, 0};
    if (!PickFont(this, chosen, width, height, none, none, FALSE, FALSE))
        return FALSE;
    if (chosen.lfHeight > kMaxAxisFontHeight)
    {
        // Width shrinks in proportion to a positive height: 52 by 20 becomes 26 by 10. The
        // multiplication is done in 64 bits before the division, which avoids overflow and early
        // rounding.
        chosen.lfWidth =
            static_cast<LONG>(static_cast<long long>(chosen.lfWidth) * kMaxAxisFontHeight / chosen.lfHeight);
        chosen.lfHeight = kMaxAxisFontHeight;
    }
    else if (chosen.lfHeight < -kMaxAxisFontHeight)
    {
        // GDI reads a negative height as character height, so the limit applies to its magnitude:
        // -40 becomes -26.
        chosen.lfHeight = -kMaxAxisFontHeight;
    }
    // Puts the old rotation back; otherwise choosing a new typeface could turn vertical labels.
    if (keepEscapement)
    {
        chosen.lfEscapement = font.lfEscapement;
        chosen.lfOrientation = font.lfOrientation;
    }
    font = chosen;
    return TRUE;
}

BOOL CGraphPartDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (IsEditField(id))
    {
        // Text is taken over only when the field loses the focus, not at each keystroke, so
        // half-typed numbers are never clamped.
        if (code != EN_KILLFOCUS)
            return FALSE;
        if (m_updating)
            return TRUE;
        CString text;
        GetDlgItemText(id, text);
        // The result is not needed: if EditDone rejects the text, the refresh at the end puts the
        // stored value back into the field.
        EditDone(id, text);
    }
    else if (id == IDOK)
    {
        ::CommitFocusedEdit(this);
        // Ends the dialog only after the focused field is committed, since pressing Enter need not
        // move the focus out of it.
        EndDialog(IDOK);
        return TRUE;
    }
    else if (id == IDCANCEL)
    {
        // Unlike OK, a text still being typed is dropped.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    else if (code != BN_CLICKED || !Clicked(id))
    {
        // Commands that no dialog claims go to the base class and cause no refresh.
        return CDialog::OnCommand(wParam, lParam);
    }
    // Every handled edit or click ends in a full refresh, which also updates the controls that
    // depend on the changed one, provided the window still exists.
    if (::IsWindow(m_hWnd))
    {
        m_updating = TRUE;
        UpdateControls();
        m_updating = FALSE;
    }
    return TRUE;
}

// ---- The time axis ----

CXAxisPropDlg::CXAxisPropDlg(CWnd* parent, const LOGFONT& font, COLORREF colour, BOOL option)
    : CGraphPartDlg(IDD_TREND_TIME_AXIS, parent), m_font(font), m_colour(colour), m_option(option)
{}

void CXAxisPropDlg::UpdateControls()
{
    CheckDlgButton(IDC_TG_AXIS_OPTION, m_option ? 1 : 0);
    // Only exactly 900 counts as vertical; a font at any other angle leaves the box unchecked.
    CheckDlgButton(IDC_TG_VERTICAL_LABELS, m_font.lfEscapement == kUpwards ? 1 : 0);
}

BOOL CXAxisPropDlg::Clicked(int id)
{
    switch (id)
    {
    case IDC_TG_AXIS_OPTION:
        m_option = !m_option;
        return TRUE;
    case IDC_TG_VERTICAL_LABELS:
        // Toggles between 0 and 900, so another angle goes to 900 first. The orientation follows,
        // keeping the characters in line with the baseline.
        m_font.lfEscapement = m_font.lfEscapement == kUpwards ? 0 : kUpwards;
        m_font.lfOrientation = m_font.lfEscapement;
        return TRUE;
    case IDC_FONT:
        // A cancelled picker is still a handled click; the font is then unchanged and the refresh
        // has no effect.
        PickAxisFont(m_font);
        return TRUE;
    case IDC_FOREGROUND_COLOR:
        PickColor(this, m_colour);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- The value axis ----

CYAxisPropDlg::CYAxisPropDlg(CWnd* parent, const LOGFONT& font, COLORREF colour, BYTE options, float min,
                             float max, int digits, int width)
    : CGraphPartDlg(IDD_TREND_VALUE_AXIS, parent), m_font(font), m_colour(colour), m_options(options),
      m_min(min), m_max(max), m_digits(digits), m_width(width)
{}

BOOL CYAxisPropDlg::IsEditField(int id) const
{
    return id == IDC_TG_AXIS_MIN || id == IDC_TG_AXIS_MAX || id == IDC_TG_DIGITS || id == IDC_TG_WIDTH;
}

void CYAxisPropDlg::UpdateControls()
{
    CheckDlgButton(IDC_TG_STEP_THREE, (m_options & CYAxis::kStepThree) ? 1 : 0);
    CheckDlgButton(IDC_TG_ENGINEERING, (m_options & kEngineering) ? 1 : 0);
    CheckDlgButton(IDC_TG_RANGE_FROM_VARIABLE, (m_options & kRangeFromVariable) ? 1 : 0);
    CheckDlgButton(IDC_TG_FIXED_SCALE, (m_options & kFixedScale) ? 1 : 0);
    CString text;
    text.Format("%g", static_cast<double>(m_min));
    SetDlgItemText(IDC_TG_AXIS_MIN, text);
    text.Format("%g", static_cast<double>(m_max));
    SetDlgItemText(IDC_TG_AXIS_MAX, text);
    // The limits are locked but keep their values, so they are back in force when the option is
    // turned off.
    const BOOL fromVariable = (m_options & kRangeFromVariable) != 0;
    EnableItem(IDC_TG_AXIS_MIN, !fromVariable);
    EnableItem(IDC_TG_AXIS_MAX, !fromVariable);
    const BOOL engineering = (m_options & kEngineering) != 0;
    if (engineering)
    {
        SetDlgItemInt(IDC_TG_DIGITS, static_cast<UINT>(m_digits), TRUE);
        // The field counts the sign while m_width does not. For m_width 7 it shows 8 and the
        // picture is "-xxxxx.x", 8 characters long.
        SetDlgItemInt(IDC_TG_WIDTH, static_cast<UINT>(m_width + 1), TRUE);
        SetDlgItemText(IDC_TG_WIDTH_PICTURE, "  -" + CString('x', std::max(m_width - 2, 0)) + ".x");
    }
    else
    {
        // Only the display is blanked; m_digits and m_width survive until the option is turned on
        // again.
        SetDlgItemText(IDC_TG_DIGITS, "");
        SetDlgItemText(IDC_TG_WIDTH, "");
        SetDlgItemText(IDC_TG_WIDTH_PICTURE, "");
    }
    EnableItem(IDC_TG_DIGITS, engineering);
    EnableItem(IDC_TG_WIDTH, engineering);
}

// Text without a leading number is accepted as handled but changes nothing. Each valid entry also
// adjusts its partner, so the pairs stay consistent whichever field is edited first.
BOOL CYAxisPropDlg::EditDone(int id, const CString& text)
{
    switch (id)
    {
    case IDC_TG_AXIS_MIN:
    case IDC_TG_AXIS_MAX: {
        float value = 0.0f;
        if (std::sscanf(text.GetString(), "%f", &value) != 1)
            return TRUE;
        if (id == IDC_TG_AXIS_MIN)
        {
            // The value just entered wins and pushes the other limit along: a minimum of 10
            // against a maximum of 5 sets both to 10. So the range is never reversed, though it
            // may be empty.
            m_min = value;
            m_max = std::max(m_max, value);
        }
        else
        {
            m_max = value;
            m_min = std::min(m_min, value);
        }
        return TRUE;
    }
    case IDC_TG_DIGITS: {
        char* end = nullptr;
        const long value = std::strtol(text.GetString(), &end, 10);
        if (end == text.GetString())
            return TRUE;
        // Width stays at least one above digits: entering 14 with m_width 7 raises m_width to 15.
        m_digits = static_cast<int>(std::clamp<long>(value, 2, 14));
        m_width = std::max(m_width, m_digits + 1);
        return TRUE;
    }
    case IDC_TG_WIDTH: {
        char* end = nullptr;
        const long value = std::strtol(text.GetString(), &end, 10);
        if (end == text.GetString())
            return TRUE;
        // Takes off the sign that UpdateControls adds. An entry of 4 to 16 is stored as 3 to 15,
        // and digits gives way: entry 4 leaves m_width 3 and at most 2 digits. The two clamps
        // match, so digits never falls below 2 here.
        m_width = static_cast<int>(std::clamp<long>(value, 4, 16)) - 1;
        m_digits = std::min(m_digits, m_width - 1);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CYAxisPropDlg::Clicked(int id)
{
    switch (id)
    {
    case IDC_TG_STEP_THREE:
        m_options ^= CYAxis::kStepThree;
        return TRUE;
    case IDC_TG_ENGINEERING:
        m_options ^= kEngineering;
        return TRUE;
    case IDC_TG_RANGE_FROM_VARIABLE:
        m_options ^= kRangeFromVariable;
        return TRUE;
    case IDC_TG_FIXED_SCALE:
        m_options ^= kFixedScale;
        return TRUE;
    case IDC_FONT: {
        // The value axis keeps the escapement it is given.
        PickAxisFont(m_font);
        return TRUE;
    }
    case IDC_FOREGROUND_COLOR:
        PickColor(this, m_colour);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- The plot area ----

CInnerGraphPropDlg::CInnerGraphPropDlg(CWnd* parent) : CGraphPartDlg(IDD_TREND_PLOT, parent) {}

void CInnerGraphPropDlg::UpdateControls()
{
    CheckDlgButton(IDC_NO_BACKGROUND, m_transparent ? 1 : 0);
    EnableItem(IDC_BACKGROUND_COLOR, !m_transparent);
    EnableItem(IDC_TG_PLOT_COLOR, !m_transparent);
    // Relies on the four limit ids being consecutive, as does the index calculation in Clicked.
    for (int j = 0; j < 4; ++j)
        CheckDlgButton(IDC_TG_LIMIT1 + j, m_limits[j] ? 1 : 0);
    // Limits 0 and 3 share the outer colour and 1 and 2 the inner, as in the graph's DrawLimits; a
    // colour can be picked only while one of its limits is on.
    EnableItem(IDC_TG_OUTER_LIMIT_COLOR, m_limits[0] || m_limits[3]);
    EnableItem(IDC_TG_INNER_LIMIT_COLOR, m_limits[1] || m_limits[2]);
    CheckDlgButton(IDC_TG_LIMIT_ZONES, m_zones ? 1 : 0);
    // Zones need at least one limit to start from. The setting itself is kept while its box is
    // disabled.
    EnableItem(IDC_TG_LIMIT_ZONES, m_limits[0] || m_limits[1] || m_limits[2] || m_limits[3]);
}

BOOL CInnerGraphPropDlg::Clicked(int id)
{
    switch (id)
    {
    case IDC_NO_BACKGROUND:
        m_transparent = !m_transparent;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(this, m_background);
        return TRUE;
    case IDC_TG_PLOT_COLOR:
        PickColor(this, m_plot);
        return TRUE;
    case IDC_TG_GRID_COLOR:
        PickColor(this, m_grid);
        return TRUE;
    case IDC_TG_FRAME_COLOR:
        PickColor(this, m_frame);
        return TRUE;
    case IDC_TG_OUTER_LIMIT_COLOR:
        PickColor(this, m_outerLimit);
        return TRUE;
    case IDC_TG_INNER_LIMIT_COLOR:
        PickColor(this, m_innerLimit);
        return TRUE;
    case IDC_TG_LIMIT1:
    case IDC_TG_LIMIT2:
    case IDC_TG_LIMIT3:
    case IDC_TG_LIMIT4:
        m_limits[id - IDC_TG_LIMIT1] = !m_limits[id - IDC_TG_LIMIT1];
        return TRUE;
    case IDC_TG_LIMIT_ZONES:
        m_zones = !m_zones;
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- The legend ----

CInnerValuePropDlg::CInnerValuePropDlg(CWnd* parent) : CGraphPartDlg(IDD_TREND_LEGEND, parent) {}

BOOL CInnerValuePropDlg::IsEditField(int id) const
{
    return id == IDC_TG_UNIT_TEXT;
}

void CInnerValuePropDlg::UpdateControls()
{
    const BOOL noFill = (m_options & CFullGraph::kNoBoxFill) != 0;
    CheckDlgButton(IDC_NO_BACKGROUND, noFill ? 1 : 0);
    EnableItem(IDC_NO_BACKGROUND, !(m_options & CFullGraph::kTransparent));
    EnableItem(IDC_BACKGROUND_COLOR, !noFill);
    // The radio ids must run in the order of the frame styles 0 to 3 that the graph paints: none,
    // outline, 3D, button. The clamp keeps an odd stored style from addressing some other control.
    CheckRadioButton(IDC_TG_FRAME_NONE, IDC_TG_FRAME_BUTTON,
                     IDC_TG_FRAME_NONE + std::clamp(m_frameStyle, 0, 3));
    // The outline is the only style drawn with the chosen colour.
    EnableItem(IDC_TG_BOX_FRAME_COLOR, m_frameStyle == 1);
    CheckDlgButton(IDC_TG_SHOW_NAME, (m_options & CFullGraph::kLegendName) ? 1 : 0);
    CheckDlgButton(IDC_TG_SHOW_DESCRIPTION, (m_options & CFullGraph::kLegendDescription) ? 1 : 0);
    // The bit is stored the other way round, set meaning hidden, so the check box shows its
    // inverse.
    const BOOL unitShown = !(m_options & CFullGraph::kLegendNoUnit);
    CheckDlgButton(IDC_TG_SHOW_UNIT, unitShown ? 1 : 0);
    CheckDlgButton(IDC_TG_GENERAL_FORMAT, (m_options & CFullGraph::kLegendGeneral) ? 1 : 0);
    SetDlgItemText(IDC_TG_UNIT_TEXT, m_unit);
    EnableItem(IDC_TG_UNIT_TEXT, unitShown);
    CheckDlgButton(IDC_TG_ALL_CURVES, (m_viewOptions & CFullGraph::kAllCurves) ? 1 : 0);
    CheckDlgButton(IDC_TG_LEGEND_ROWS, (m_viewOptions & CFullGraph::kLegendRows) ? 1 : 0);
    EnableItem(IDC_TG_LEGEND_ROWS, (m_viewOptions & CFullGraph::kAllCurves) != 0);
}

BOOL CInnerValuePropDlg::EditDone(int id, const CString& text)
{
    if (id != IDC_TG_UNIT_TEXT)
        return FALSE;
    // An empty text is a valid entry: the legend then uses each variable's own unit.
    m_unit = text;
    return TRUE;
}

BOOL CInnerValuePropDlg::Clicked(int id)
{
    switch (id)
    {
    case IDC_NO_BACKGROUND:
        m_options ^= CFullGraph::kNoBoxFill;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(this, m_box);
        return TRUE;
    case IDC_FOREGROUND_COLOR:
        PickColor(this, m_text);
        return TRUE;
    case IDC_TG_FRAME_NONE:
    case IDC_TG_FRAME_OUTLINE:
    case IDC_TG_FRAME_3D:
    case IDC_TG_FRAME_BUTTON:
        m_frameStyle = id - IDC_TG_FRAME_NONE;
        return TRUE;
    case IDC_TG_BOX_FRAME_COLOR:
        PickColor(this, m_boxFrame);
        return TRUE;
    case IDC_FONT:
        // Held to the axes' 26 pixels: the legend's font also sizes the time box and tool strip.
        PickAxisFont(m_font, FALSE);
        return TRUE;
    case IDC_TG_SHOW_NAME:
        m_options ^= CFullGraph::kLegendName;
        // Name and description exclude each other, so turning one on turns the other off; both may
        // be off, leaving only the value.
        if (m_options & CFullGraph::kLegendName)
            m_options &= static_cast<BYTE>(~CFullGraph::kLegendDescription);
        return TRUE;
    case IDC_TG_SHOW_DESCRIPTION:
        m_options ^= CFullGraph::kLegendDescription;
        if (m_options & CFullGraph::kLegendDescription)
            m_options &= static_cast<BYTE>(~CFullGraph::kLegendName);
        return TRUE;
    case IDC_TG_SHOW_UNIT:
        m_options ^= CFullGraph::kLegendNoUnit;
        // Hiding the unit also discards the text entered for it, so showing it again starts with
        // the variables' own units.
        if (m_options & CFullGraph::kLegendNoUnit)
            m_unit.Empty();
        return TRUE;
    case IDC_TG_GENERAL_FORMAT:
        m_options ^= CFullGraph::kLegendGeneral;
        return TRUE;
    case IDC_TG_ALL_CURVES:
        m_viewOptions ^= CFullGraph::kAllCurves;
        // Rows follow the all-curves switch: turning it on selects rows as the starting choice,
        // which can then be changed to a column, and turning it off clears them, as a single line
        // has nothing to arrange.
        m_viewOptions =
            static_cast<BYTE>((m_viewOptions & ~CFullGraph::kLegendRows) |
                              ((m_viewOptions & CFullGraph::kAllCurves) ? CFullGraph::kLegendRows : 0));
        return TRUE;
    case IDC_TG_LEGEND_ROWS:
        m_viewOptions ^= CFullGraph::kLegendRows;
        return TRUE;
    default:
        return FALSE;
    }
}
