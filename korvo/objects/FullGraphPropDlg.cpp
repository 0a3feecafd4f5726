// The trend graph's property dialog, the time rules of its dialogs, and the graph's two
// dialog entries: EditProperties and the run-time dialog of the tool strip's middle button.
#include "korvo/objects/FullGraphPropDlg.h"

#include "korvo/objects/GraphTimeSource.h"
#include "korvo/objects/GraphTimes.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/FullGraphPartDlgs.h"
#include "korvo/objects/detail/FullGraphRuntimeDlg.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTimeSpan.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdlib>

// Edits a trend graph through a working copy: a finished field or a click changes the copy, and
// UpdateControls makes it consistent before showing it. The time rules tie span, interval, shift
// step and dividers together and hold no state, so the run-time dialog applies them to its own
// values. RunTimeDialog takes that dialog's values over only on OK, then works out which stretch
// of history to show.
IMPLEMENT_DYNAMIC(CFullGraphPropDlg, CProperDlg)

namespace
{
constexpr DWORD kMaxSamples = CFullGraph::kMaxSamples;
// Indexed by the style number from the curve's word. HandleClick gets the number back as id minus
// IDC_TG_STYLE_LINE, so the four ids must be consecutive and in this order.
constexpr int kStyleIds[] = {IDC_TG_STYLE_LINE, IDC_TG_STYLE_STEPS, IDC_TG_STYLE_ROUND, IDC_TG_STYLE_SQUARE};

BOOL IsEditField(int id)
{
    // The same ids as the cases of HandleEditDone. OnCommand passes the answer to RouteCommand, so
    // a new edit field needs a case in both places.
    switch (id)
    {
    case IDC_TG_SPAN:
    case IDC_TG_INTERVAL:
    case IDC_TG_SHIFT:
    case IDC_TG_LAG:
    case IDC_TG_CURVE_COUNT:
    case IDC_TG_CURVE:
    case IDC_TG_DIVIDER:
    case IDC_TG_GRID_LAYER:
    case IDC_TG_LIMIT_LAYER:
    case IDC_TG_CURRENT_CURVE:
        return TRUE;
    default:
        return FALSE;
    }
}

// Span and shift step in whole intervals.
void RoundToIntervals(DWORD& span, DWORD interval, DWORD& shift)
{
    // The interval is a divisor and must not be 0. Both values round down: span 3605 and step 25
    // at interval 10 become 3600 and 20. A step shorter than the interval would become 0, so
    // callers rule that out first.
    shift -= shift % interval;
    span -= span % interval;
}

// A whole number typed into a field; FALSE for none.
BOOL ReadNumber(const CString& text, long& value)
{
    const char* begin = text.GetString();
    char* end = nullptr;
    // strtol stops at the first character that is not part of the number, so "12x" gives 12.
    // Without digits end stays at begin, which tells an empty field from a typed 0.
    value = std::strtol(begin, &end, 10);
    return end != begin;
}

// Returns a copy, so a dialog can change the font without touching the stored one. A number
// without a stored font gets the default.
LOGFONT LogFontOf(WORD font)
{
    LOGFONT logFont;
    if (const LOGFONT* stored = GetAppLogFont(font))
        logFont = *stored;
    else
        SetDefaultLogFont(&logFont);
    return logFont;
}
} // namespace

// ---- Time rules ----

BOOL ApplyGraphSpan(DWORD value, DWORD& span, DWORD& interval, DWORD& shift)
{
    if (value < CFullGraph::kMinSpan || value > CFullGraph::kMaxSpan)
        return FALSE;
    // FitGraphInterval changes its arguments in place, so it gets copies and the results are
    // written back.
    unsigned s = value, i = interval, f = shift;
    FitGraphInterval(s, i, f, kMaxSamples);
    span = s;
    interval = i;
    shift = f;
    return TRUE;
}

BOOL ApplyGraphInterval(DWORD value, DWORD& span, DWORD& interval, DWORD& shift)
{
    if (value < 1 || value > CFullGraph::kMaxInterval)
        return FALSE;
    interval = value;
    // The typed interval wins and the span gives way. Interval 3600 on a span of 3600 lifts the
    // span to 36000; a step of 60 then becomes 3600.
    span = static_cast<DWORD>(std::clamp<unsigned long long>(
        span, 10ull * interval, static_cast<unsigned long long>(kMaxSamples) * interval));
    // Clamped after the span, because its upper end is half the new span.
    shift = std::clamp<DWORD>(shift, interval, std::max<DWORD>(span / 2, interval));
    // Rounding comes last: interval 7 turns span 3600 into 3598 and step 60 into 56. Both already
    // hold their minimum of whole intervals, so rounding down cannot break it.
    RoundToIntervals(span, interval, shift);
    return TRUE;
}

BOOL ApplyGraphShift(DWORD value, DWORD& span, DWORD& interval, DWORD& shift)
{
    // The last test is the span divided by kMaxSamples, rounded up. For a day, 86400 s, the
    // shortest step is 6 s: a step of 5 could pull the interval down to 5 and give 17280 samples,
    // more than the 16382 allowed.
    if (!(value > 1 && value < 43201 && value <= span && value >= (span + kMaxSamples - 1) / kMaxSamples))
        return FALSE;
    shift = value;
    // The interval may not be longer than the step, or the rounding below would turn the step into
    // 0.
    if (shift < interval)
        interval = shift;
    RoundToIntervals(span, interval, shift);
    return TRUE;
}

void ApplyGraphDivider(DWORD value, DWORD span, DWORD interval, DWORD& shift, WORD& divider)
{
    const DWORD samples = interval ? span / interval : 0;
    DWORD d = std::max<DWORD>(value, 1);
    d = std::min<DWORD>(d, std::max<DWORD>(samples / 2, 1));
    // Ends at 1 at the latest. Span 3600 at interval 60 has 60 samples: a typed 25 passes the
    // limit of 30 and falls to 20, the next lower divisor of 60.
    while (d > 1 && samples % d != 0)
        --d;
    divider = static_cast<WORD>(d);
    // The step grows to suit the divider: with divider 20 and interval 60, a step of 600 holds 10
    // intervals and becomes 1200. A step already long enough stays, even if the divider does not
    // divide it; FitGraphDividers then lowers the divider.
    if (interval && shift / interval < d)
        shift = interval * d;
}

void FitGraphDividers(CWordArray& dividers, DWORD span, DWORD interval, DWORD shift)
{
    if (interval == 0)
        return;
    const DWORD samples = span / interval;
    const DWORD steps = std::max<DWORD>(shift / interval, 1);
    for (int c = 0; c < dividers.GetSize(); ++c)
    {
        DWORD d = std::clamp<DWORD>(dividers.GetAt(c), 1, steps);
        // Finds the largest divider, not above the present one, that fits both counts: with 60
        // samples and a step of 30 intervals, 20 becomes 15. A stored 0 has already become 1, so
        // the remainder is defined.
        while (d > 1 && (samples % d != 0 || steps % d != 0))
            --d;
        dividers.SetAt(c, static_cast<WORD>(d));
    }
}

CString FormatGraphSpan(DWORD seconds, BOOL days)
{
    return CLocaleTimeSpan(static_cast<LONGLONG>(seconds)).FormatSpan(days, TRUE, TRUE, !days);
}

BOOL ParseGraphSpan(const CString& text, BOOL days, DWORD& seconds)
{
    CLocaleTimeSpan span;
    if (!span.ParseSpan(text, days, TRUE, TRUE, TRUE))
        return FALSE;
    // Kept in 64 bits until checked, so a total beyond a DWORD is refused and not cut down to a
    // plausible small one. On FALSE, seconds is untouched.
    const LONGLONG total = span.GetTotalSeconds();
    if (total < 0 || total > 0xFFFFFFFFll)
        return FALSE;
    seconds = static_cast<DWORD>(total);
    return TRUE;
}

// ---- The graph's dialog entries ----

int CFullGraph::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CFullGraphPropDlg>(*this, parent, mode);
}

void CFullGraph::RunTimeDialog()
{
    CWnd* parent = m_pTimeSource ? m_pTimeSource->GetGraphWindow() : nullptr;
    CFullGraphPropRuntimeDlg dialog(*this, parent ? parent : AfxGetMainWnd());
    // The dialog edits copies, so leaving it without OK needs no undoing, only a repaint.
    if (dialog.DoModal() != IDOK)
    {
        RequestRepaint();
        return;
    }
    m_dividers.Copy(dialog.m_dividers);
    m_shift = dialog.m_shift;
    m_interval = dialog.m_interval;
    m_lag = dialog.m_lag;
    m_span = dialog.m_span;
    m_options = static_cast<BYTE>((m_options & ~kSubtractLag) | (dialog.m_lagSwitch ? kSubtractLag : 0));
    const LONGLONG now = m_pTimeSource ? m_pTimeSource->GetGraphTime() : 0;
    // A start of 0 means none was chosen, and the window then ends now. m_span must already hold
    // the dialog's value. The signed 64-bit difference may fall below 0 and is held at 0 before it
    // is stored unsigned.
    const LONGLONG start = dialog.m_start ? static_cast<LONGLONG>(dialog.m_start) : now - m_span;
    m_historyStart = static_cast<DWORD>(std::max<LONGLONG>(start, 0));
    // At now 100000 and span 3600, a start of 90000 ends at 93600 and stays as chosen. A start of
    // 98000 would reach past now, so 96400 replaces it and the window ends at now.
    if (static_cast<LONGLONG>(m_historyStart) + m_span < now)
    {
        ShowHistoryAt(FALSE);
    }
    else
    {
        m_historyStart = static_cast<DWORD>(std::max<LONGLONG>(now - m_span, 0));
        ShowHistoryAt(TRUE);
    }
}

// ---- The property dialog ----

CFullGraphPropDlg::CFullGraphPropDlg(const CFullGraph& graph, int mode, CWnd* parent)
    : CProperDlg(IDD_TREND_GRAPH, parent, mode, static_cast<UINT>(graph.GetTypeId())),
      m_pGraph(TakeWorkingCopy(graph))
{}

// The library manager's build shows its own day hint (korvolib/objects).
#ifndef KORVO_LIBRARY_BUILD
BOOL CFullGraphPropDlg::OnInitDialog()
{
    SetDlgItemText(IDC_TG_SPAN_DAYS_HINT, GetDayPicture());
    SetDlgItemText(IDC_TG_SPAN_DASH_HINT, "-");
    SetDlgItemText(IDC_TG_SPAN_TIME_HINT, GetTimePicture(TRUE, TRUE));
    return CProperDlg::OnInitDialog();
}
#endif

void CFullGraphPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

void CFullGraphPropDlg::UpdateControls()
{
    // Repairs the copy as well as showing it, since a handler may change one value and leave
    // others that no longer fit, such as dividers after a new interval.
    CFullGraph& graph = *m_pGraph;
    // The working copy made consistent first.
    FitGraphDividers(graph.m_dividers, graph.m_span, graph.m_interval, graph.m_shift);
    // The lag stays below one interval and within a byte: at interval 60 a lag of 90 becomes 59,
    // at interval 1 it becomes 0.
    if (graph.m_lag >= graph.m_interval)
        graph.m_lag = static_cast<BYTE>(std::min<DWORD>(graph.m_interval - 1, 255));
    // Follows the cut above, which can make the lag 0; the switch must not stay on for no lag.
    if (graph.m_lag == 0)
        graph.m_options &= static_cast<BYTE>(~CFullGraph::kSubtractLag);
    // The place below goes with the strip and does not come back when the strip is switched on
    // again.
    if (!(graph.m_viewOptions & CFullGraph::kToolStrip))
        graph.m_viewOptions &= static_cast<BYTE>(~CFullGraph::kToolStripBelow);
    const int n = graph.GetCurveCount();
    // Must precede the reads below that index with m_nCurve. The graph needs at least one curve,
    // or the clamp's upper end would be -1.
    m_nCurve = std::clamp(m_nCurve, 0, n - 1);
    const DWORD word = graph.m_curves.GetAt(m_nCurve);

    SetDlgItemText(IDC_TG_SPAN, FormatGraphSpan(graph.m_span, TRUE));
    SetDlgItemText(IDC_TG_INTERVAL, FormatGraphSpan(graph.m_interval, FALSE));
    SetDlgItemText(IDC_TG_SHIFT, FormatGraphSpan(graph.m_shift, FALSE));
    SetDlgItemInt(IDC_TG_LAG, graph.m_lag, FALSE);
    EnableItem(IDC_TG_LAG, graph.m_interval > 1);
    CheckDlgButton(IDC_TG_LAG_SWITCH, (graph.m_options & CFullGraph::kSubtractLag) ? 1 : 0);
    EnableItem(IDC_TG_LAG_SWITCH, graph.m_lag != 0);
    CheckDlgButton(IDC_TG_HISTORY_AT_START, (graph.m_options & CFullGraph::kHistoryAtStart) ? 1 : 0);
    SetDlgItemInt(IDC_TG_CURVE_COUNT, static_cast<UINT>(n), FALSE);
    SetDlgItemInt(IDC_TG_CURVE, static_cast<UINT>(m_nCurve), FALSE);
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_STATE_SPIN)))
    {
        spin->SetRange32(0, n - 1);
        spin->SetPos32(m_nCurve);
    }
    EnableItem(IDC_STATE_SPIN, n > 1);
    // The final mask keeps the index within the four entries of kStyleIds.
    const int style = static_cast<int>((word & CFullGraph::kCurveStyle) >> CFullGraph::kCurveStyleShift) & 3;
    CheckRadioButton(IDC_TG_STYLE_LINE, IDC_TG_STYLE_SQUARE, kStyleIds[style]);
    CheckDlgButton(IDC_TG_FILL, (word & CFullGraph::kCurveFill) ? 1 : 0);
    CheckDlgButton(IDC_TG_HOLD, (word & CFullGraph::kCurveHold) ? 1 : 0);
    SetDlgItemInt(IDC_TG_DIVIDER, graph.m_dividers.GetAt(m_nCurve), FALSE);
    SetDlgItemInt(IDC_TG_SAMPLES, graph.m_interval ? graph.m_span / graph.m_interval : 0, FALSE);
    SetDlgItemInt(IDC_TG_GRID_LAYER, graph.m_gridLayer, FALSE);
    SetDlgItemInt(IDC_TG_LIMIT_LAYER, graph.m_limitLayer, FALSE);
    CheckDlgButton(IDC_TG_GRID_FIRST, graph.m_gridFirst ? 1 : 0);
    EnableItem(IDC_TG_GRID_FIRST, graph.m_gridLayer == graph.m_limitLayer);
    SetDlgItemInt(IDC_TG_CURRENT_CURVE, static_cast<UINT>(graph.m_currentCurve - 1), FALSE);
    EnableItem(IDC_TG_CURRENT_CURVE, n > 1);
    CheckDlgButton(IDC_TG_EXACT_SCALE, graph.m_exactScale ? 1 : 0);
    CheckDlgButton(IDC_TG_TOOL_STRIP, (graph.m_viewOptions & CFullGraph::kToolStrip) ? 1 : 0);
    CheckDlgButton(IDC_TG_STRIP_BELOW, (graph.m_viewOptions & CFullGraph::kToolStripBelow) ? 1 : 0);
    EnableItem(IDC_TG_STRIP_BELOW, (graph.m_viewOptions & CFullGraph::kToolStrip) != 0);
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
}

BOOL CFullGraphPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL CFullGraphPropDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STATE_SPIN && header->code == UDN_DELTAPOS)
    {
        // A number typed and not yet taken counts before the arrow moves on from it.
        CommitFocusedEdit();
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // Counted from m_nCurve, which the commit may just have changed: with 3 typed, a step of 1
        // gives 4. It stops at the first and last curve without wrapping.
        m_nCurve = std::clamp(m_nCurve + step->iDelta, 0, m_pGraph->GetCurveCount() - 1);
        ControlsChanged();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CProperDlg::OnNotify(wParam, lParam, result);
}

BOOL CFullGraphPropDlg::HandleEditDone(int id)
{
    CFullGraph& graph = *m_pGraph;
    CString text;
    GetDlgItemText(id, text);
    const int n = graph.GetCurveCount();
    long number = 0;
    DWORD seconds = 0;
    // A text that cannot be read, or a time out of range, leaves the copy unchanged but still
    // returns TRUE; UpdateControls then shows the old value again.
    switch (id)
    {
    case IDC_TG_SPAN:
        if (ParseGraphSpan(text, TRUE, seconds))
            ApplyGraphSpan(seconds, graph.m_span, graph.m_interval, graph.m_shift);
        return TRUE;
    case IDC_TG_INTERVAL:
        if (ParseGraphSpan(text, FALSE, seconds))
            ApplyGraphInterval(seconds, graph.m_span, graph.m_interval, graph.m_shift);
        return TRUE;
    case IDC_TG_SHIFT:
        if (ParseGraphSpan(text, FALSE, seconds))
            ApplyGraphShift(seconds, graph.m_span, graph.m_interval, graph.m_shift);
        return TRUE;
    case IDC_TG_LAG:
        // Only held to a byte here; UpdateControls brings it below the interval.
        if (ReadNumber(text, number))
            graph.m_lag = static_cast<BYTE>(std::clamp<long>(number, 0, 255));
        return TRUE;
    case IDC_TG_CURVE_COUNT:
        if (ReadNumber(text, number))
        {
            graph.SetCurveCount(static_cast<int>(std::clamp<long>(number, 1, CFullGraph::kMaxCurves)));
            m_nCurve = std::min(m_nCurve, graph.GetCurveCount() - 1);
        }
        return TRUE;
    case IDC_TG_CURVE:
        // Both ways out of range lead to the last curve: of 4 curves, 9 and -1 give 3.
        if (ReadNumber(text, number))
            m_nCurve = number < 0 || number > n - 1 ? n - 1 : static_cast<int>(number);
        return TRUE;
    case IDC_TG_DIVIDER:
        if (ReadNumber(text, number))
        {
            WORD divider = 1;
            // May also lengthen the graph's shift step, which all its curves share.
            ApplyGraphDivider(static_cast<DWORD>(std::clamp<long>(number, 0, 65535)), graph.m_span,
                              graph.m_interval, graph.m_shift, divider);
            graph.m_dividers.SetAt(m_nCurve, divider);
        }
        return TRUE;
    case IDC_TG_GRID_LAYER:
    case IDC_TG_LIMIT_LAYER:
        if (ReadNumber(text, number))
        {
            const auto layer = static_cast<BYTE>(std::clamp<long>(number, 0, n));
            (id == IDC_TG_GRID_LAYER ? graph.m_gridLayer : graph.m_limitLayer) = layer;
        }
        return TRUE;
    case IDC_TG_CURRENT_CURVE:
        // The typed number counts from 0, the stored one from 1: with 4 curves, 2 is stored as 3
        // and 7 as 4.
        if (ReadNumber(text, number))
            graph.m_currentCurve = static_cast<BYTE>(std::clamp<long>(number + 1, 1, n));
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CFullGraphPropDlg::HandleClick(int id)
{
    CFullGraph& graph = *m_pGraph;
    // One packed value with the curve's colour, style, fill and hold bits. It is a copy, so a
    // change counts only once SetAt writes it back.
    DWORD word = graph.m_curves.GetAt(m_nCurve);
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_TG_LAG_SWITCH:
        // Clicks flip the bit without reading the check box; UpdateControls sets the check mark
        // from the bit, so the copy decides.
        graph.m_options ^= CFullGraph::kSubtractLag;
        return TRUE;
    case IDC_TG_HISTORY_AT_START:
        graph.m_options ^= CFullGraph::kHistoryAtStart;
        return TRUE;
    case IDC_TG_CURVE_COLOR: {
        COLORREF colour = word & CFullGraph::kCurveColour;
        if (PickColor(this, colour))
            graph.m_curves.SetAt(m_nCurve,
                                 (word & ~CFullGraph::kCurveColour) | (colour & CFullGraph::kCurveColour));
        return TRUE;
    }
    case IDC_TG_STYLE_LINE:
    case IDC_TG_STYLE_STEPS:
    case IDC_TG_STYLE_ROUND:
    case IDC_TG_STYLE_SQUARE:
        // The old style is cleared first, as OR alone would mix the numbers: 1 and 2 would give 3.
        word = (word & ~CFullGraph::kCurveStyle) |
               (static_cast<DWORD>(id - IDC_TG_STYLE_LINE) << CFullGraph::kCurveStyleShift);
        graph.m_curves.SetAt(m_nCurve, word);
        return TRUE;
    case IDC_TG_FILL:
        graph.m_curves.SetAt(m_nCurve, word ^ CFullGraph::kCurveFill);
        return TRUE;
    case IDC_TG_HOLD:
        graph.m_curves.SetAt(m_nCurve, word ^ CFullGraph::kCurveHold);
        return TRUE;
    case IDC_TG_GRID_FIRST:
        graph.m_gridFirst = graph.m_gridFirst ? 0 : 1;
        return TRUE;
    case IDC_TG_EXACT_SCALE:
        graph.m_exactScale = graph.m_exactScale ? 0 : 1;
        return TRUE;
    case IDC_TG_TOOL_STRIP:
        graph.m_viewOptions ^= CFullGraph::kToolStrip;
        return TRUE;
    case IDC_TG_STRIP_BELOW:
        graph.m_viewOptions ^= CFullGraph::kToolStripBelow;
        return TRUE;
    case IDC_TG_TIME_AXIS: {
        CXAxis& axis = *graph.m_pXAxis;
        CXAxisPropDlg dialog(this, LogFontOf(axis.m_nFont), axis.m_color,
                             (axis.m_nOptions & CXAxis::kOwnerOption0) != 0);
        if (dialog.DoModal() == IDOK)
        {
            axis.m_color = dialog.m_colour & 0xFFFFFF;
            axis.m_nOptions = static_cast<BYTE>((axis.m_nOptions & ~CXAxis::kOwnerOption0) |
                                                (dialog.m_option ? CXAxis::kOwnerOption0 : 0));
            axis.m_nFont = static_cast<WORD>(AddAppFont(dialog.m_font));
        }
        return TRUE;
    }
    case IDC_TG_VALUE_AXIS: {
        CYAxis& axis = *graph.m_pYAxis;
        // The bits the dialog may change. The mask is applied on the way in and out, so the axis's
        // other options survive.
        constexpr BYTE kEdited =
            CYAxis::kStepThree | CYAxis::kEngineering | CYAxis::kOwnerOption3 | CYAxis::kOwnerOption4;
        CYAxisPropDlg dialog(this, LogFontOf(axis.m_nFont), axis.m_color, axis.m_nOptions & kEdited,
                             axis.m_fStoredMin, axis.m_fStoredMax, axis.m_nDigits, axis.m_nWidth);
        if (dialog.DoModal() == IDOK)
        {
            axis.m_color = dialog.m_colour & 0xFFFFFF;
            axis.m_nOptions = static_cast<BYTE>((axis.m_nOptions & ~kEdited) | (dialog.m_options & kEdited));
            axis.m_nFont = static_cast<WORD>(AddAppFont(dialog.m_font));
            axis.m_fStoredMin = dialog.m_min;
            axis.m_fStoredMax = dialog.m_max;
            axis.m_nDigits = static_cast<signed char>(dialog.m_digits);
            axis.m_nWidth = static_cast<signed char>(dialog.m_width);
        }
        return TRUE;
    }
    case IDC_TG_PLOT: {
        CInnerGraphPropDlg dialog(this);
        dialog.m_background = graph.m_backColour;
        dialog.m_plot = graph.m_plotColour;
        dialog.m_frame = graph.m_frameColour;
        dialog.m_grid = graph.m_gridColour;
        dialog.m_innerLimit = graph.m_innerLimitColour;
        dialog.m_outerLimit = graph.m_outerLimitColour;
        dialog.m_transparent = (graph.m_options & CFullGraph::kTransparent) != 0;
        dialog.m_zones = graph.m_limitZones;
        for (int j = 0; j < 4; ++j)
            dialog.m_limits[j] = (graph.m_limitSwitches[j] & CFullGraph::kLimitShown) != 0;
        if (dialog.DoModal() == IDOK)
        {
            graph.m_backColour = dialog.m_background;
            graph.m_plotColour = dialog.m_plot;
            graph.m_frameColour = dialog.m_frame;
            graph.m_gridColour = dialog.m_grid;
            graph.m_innerLimitColour = dialog.m_innerLimit;
            graph.m_outerLimitColour = dialog.m_outerLimit;
            graph.m_limitZones = dialog.m_zones ? 1 : 0;
            for (int j = 0; j < 4; ++j)
                graph.m_limitSwitches[j] = static_cast<BYTE>(
                    (graph.m_limitSwitches[j] & ~CFullGraph::kLimitShown) | (dialog.m_limits[j] ? 1 : 0));
            // Making the graph transparent also sets kNoBoxFill. Taking transparency away leaves
            // that bit as it stands, so the fill does not return by itself.
            graph.m_options &= static_cast<BYTE>(~CFullGraph::kTransparent);
            if (dialog.m_transparent)
                graph.m_options |= CFullGraph::kTransparent | CFullGraph::kNoBoxFill;
        }
        return TRUE;
    }
    case IDC_TG_LEGEND: {
        CInnerValuePropDlg dialog(this);
        dialog.m_font = LogFontOf(graph.m_nFont);
        dialog.m_text = graph.m_textColour;
        dialog.m_box = graph.m_boxColour;
        dialog.m_boxFrame = graph.m_boxFrameColour;
        // Both option bytes go in and come back whole, without the mask used for the axes, so the
        // dialog must hand back the bits it does not offer.
        dialog.m_options = graph.m_options;
        dialog.m_viewOptions = graph.m_viewOptions;
        dialog.m_frameStyle = graph.m_boxFrameStyle;
        dialog.m_unit = graph.m_unitText;
        if (dialog.DoModal() == IDOK)
        {
            graph.m_textColour = dialog.m_text;
            graph.m_boxColour = dialog.m_box;
            graph.m_boxFrameColour = dialog.m_boxFrame;
            graph.m_options = dialog.m_options;
            graph.m_viewOptions = dialog.m_viewOptions;
            graph.m_boxFrameStyle = static_cast<BYTE>(std::clamp(dialog.m_frameStyle, 0, 3));
            graph.m_nFont = static_cast<WORD>(AddAppFont(dialog.m_font));
            graph.m_unitText = dialog.m_unit;
        }
        return TRUE;
    }
    case IDC_LAYOUT_FLAGS:
        graph.EditLayoutFlags(this, m_nEditMode);
        return TRUE;
    default:
        return FALSE;
    }
}
