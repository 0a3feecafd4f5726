// The trend graph's property dialog: every control changes the working copy at once (edits when
// they lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/FullGraphDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/GraphColorsDlg.h"
#include "korvorep/items/VariableChoice.h"
#include "korvorep/items/XAxisDlg.h"
#include "korvorep/items/YAxisDlg.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// Equal to the last entry of CFullGraph::kPeriods, so a typed period cannot exceed what the
// sampling itself can choose.
constexpr LONGLONG kMaxPeriod = 43200;
constexpr int kMaxCatchWindow = 30;

// The edit's text read as one unsigned number ("%u"); false when it does not read.
bool ReadUnsigned(CWnd* dialog, int id, unsigned& value)
{
    // Reading stops at the first character that is not a digit, so "12 s" gives 12; an empty edit
    // gives false.
    CString text;
    dialog->GetDlgItemText(id, text);
    return std::sscanf(text, "%u", &value) == 1;
}
} // namespace

// The working copy is not owned: the caller keeps it alive while the dialog runs and decides
// afterwards whether to copy it back.
CFullGraphDlg::CFullGraphDlg(CFullGraph* working, CWnd* parent)
    : CProperDlg(IDD_REP_TREND_GRAPH, parent, CFullGraph::kTypeId), m_pItem(working)
{}

void CFullGraphDlg::UpdateControls()
{
    CFullGraph& graph = *m_pItem;
    SetDlgItemText(
        IDC_REP_SAMPLE_PERIOD,
        CLocaleTimeSpan(static_cast<LONGLONG>(graph.m_period)).FormatSpan(FALSE, TRUE, TRUE, TRUE));
    SetDlgItemInt(IDC_REP_CATCH_WINDOW, static_cast<UINT>(graph.m_catchWindow), TRUE);
    SetDlgItemInt(IDC_REP_CURVE_COUNT, static_cast<UINT>(graph.m_nCurves), FALSE);
    SetDlgItemInt(IDC_REP_CURRENT_CURVE, static_cast<UINT>(graph.m_nCurrentCurve), FALSE);
    // The button is of use only when a variable chooser has been registered.
    if (CWnd* control = GetDlgItem(IDC_REP_VARIABLE))
        control->EnableWindow(CSeam<ReportVariableChooser>::Get() != nullptr);
}

void CFullGraphDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // Drawn from a throwaway clone, because fitting the graph to the pane changes its rectangle
    // and its layout, which must not reach the edited item.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->RecalcMetrics();
    copy->Draw(dc, nullptr, 1);
}

BOOL CFullGraphDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CFullGraph& graph = *m_pItem;
    const bool clicked = code == BN_CLICKED;
    const bool left = code == EN_KILLFOCUS;
    // Curves are numbered from 1 in the dialog and from 0 in the arrays. The index is valid
    // because m_nCurrentCurve is kept between 1 and m_nCurves.
    const auto current = static_cast<std::size_t>(graph.m_nCurrentCurve - 1);
    switch (id)
    {
    case IDC_REP_SAMPLE_PERIOD: {
        if (!left)
            return TRUE;
        CString text;
        GetDlgItemText(IDC_REP_SAMPLE_PERIOD, text);
        CLocaleTimeSpan span;
        // The four flags must match those used by UpdateControls, so that the text shown can be
        // read back. Unreadable text, or a span outside 1 to 43200 seconds, keeps the old period,
        // and Refresh shows it again.
        if (span.ParseSpan(text, FALSE, TRUE, TRUE, TRUE) && span.GetTotalSeconds() >= 1 &&
            span.GetTotalSeconds() <= kMaxPeriod)
            graph.m_period = static_cast<DWORD>(span.GetTotalSeconds());
        break;
    }
    case IDC_REP_CATCH_WINDOW: {
        if (!left)
            return TRUE;
        BOOL read = FALSE;
        const int window = static_cast<int>(GetDlgItemInt(IDC_REP_CATCH_WINDOW, &read, TRUE));
        // Both a negative number and one above 30 become 30, while 0 is kept.
        if (read)
            graph.m_catchWindow = window < 0 || window > kMaxCatchWindow ? kMaxCatchWindow : window;
        break;
    }
    case IDC_REP_CURVE_COUNT: {
        unsigned count = 0;
        if (!left)
            return TRUE;
        // The limit is applied while the number is still unsigned, before the cast to int: 250
        // gives 100 curves, and 0 changes nothing.
        if (ReadUnsigned(this, IDC_REP_CURVE_COUNT, count) && count >= 1)
            graph.ChangeCurveCount(static_cast<int>(std::min<unsigned>(count, CFullGraph::kMaxCurves)));
        break;
    }
    case IDC_REP_CURRENT_CURVE: {
        unsigned curve = 0;
        if (!left)
            return TRUE;
        // A number past the last curve selects the last one: 9 of 4 gives 4.
        if (ReadUnsigned(this, IDC_REP_CURRENT_CURVE, curve) && curve >= 1)
            graph.m_nCurrentCurve =
                static_cast<LONG>(std::min<unsigned>(curve, static_cast<unsigned>(graph.m_nCurves)));
        break;
    }
    case IDC_REP_VARIABLE: {
        if (!clicked)
            return TRUE;
        // The chooser starts on the current curve's variable.
        graph.m_strVarName = graph.m_curveNames[current];
        // The chooser works on the item's own variable name, so the choice is carried over to the
        // curve only when it was confirmed.
        if (ChooseItemVariable(*this, graph))
            graph.m_curveNames[current] = graph.m_strVarName;
        break;
    }
    case IDC_REP_GRAPH_COLOURS: {
        if (!clicked)
            return TRUE;
        // This dialog and the two axis dialogs below hand over their settings through ApplyTo,
        // which runs only after OK.
        CGraphColorsDlg colours(graph, this);
        if (colours.DoModal() == IDOK)
            colours.ApplyTo(graph);
        break;
    }
    case IDC_REP_VALUE_AXIS: {
        if (!clicked)
            return TRUE;
        CYAxisDlg axis(*graph.m_pYAxis, this);
        if (axis.DoModal() == IDOK)
            axis.ApplyTo(*graph.m_pYAxis);
        break;
    }
    case IDC_REP_TIME_AXIS: {
        if (!clicked)
            return TRUE;
        CXAxisDlg axis(*graph.m_pXAxis, this);
        if (axis.DoModal() == IDOK)
            axis.ApplyTo(*graph.m_pXAxis);
        break;
    }
    default:
        // Returns directly, so commands handled by the base class do not pass through the Refresh
        // below.
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
