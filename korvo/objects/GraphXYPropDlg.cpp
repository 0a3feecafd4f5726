// The XY graph's property dialog.
#include "korvo/objects/detail/GraphXYPropDlg.h"

#include "korvo/objects/detail/ColorsPropDlg.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"
#include "lang/ids/Screens.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <bit>
#include <cstdio>

// Edits a working copy of an XY graph, held in m_pGraph, and never writes to the graph handed to
// the constructor. OnCommand passes each notification to RouteCommand together with two handlers:
// HandleClick for buttons and HandleEditDone for the text fields that IsEditField names. Both
// handlers change the copy and return TRUE for the ids they know. UpdateControls goes the other
// way and sets the controls from the copy, so the copy's options, not the controls, are the
// dialog's state. Changes to the segment count, ranges, sums or colour table go through
// SetSegmentCount so that the variable groups follow the options.
IMPLEMENT_DYNAMIC(CGraphXYPropDlg, CProperDlg)

namespace
{
// The position in this table is the graph's m_nPenStyle, 0 to 4. HandleClick converts back by
// subtracting IDC_LINE_SOLID, so the ids must stay consecutive and in this order.
constexpr int kPenStyleIds[] = {IDC_LINE_SOLID, IDC_LINE_DASH, IDC_LINE_DOT, IDC_LINE_DASH_DOT,
                                IDC_LINE_DASH_DOT_DOT};

// A new text field needs its id here as well as a case in HandleEditDone.
bool IsEditField(int id)
{
    switch (id)
    {
    case IDC_SEGMENT_COUNT:
    case IDC_MIN_X:
    case IDC_MIN_Y:
    case IDC_MAX_X:
    case IDC_MAX_Y:
    case IDC_LINE_WIDTH:
        return true;
    default:
        return false;
    }
}
} // namespace

CGraphXYPropDlg::CGraphXYPropDlg(const CGraphXY& graph, int mode, CWnd* parent)
    : CProperDlg(IDD_GRAPH_XY, parent, mode, static_cast<UINT>(graph.GetTypeId())),
      m_pGraph(TakeWorkingCopy(graph))
{}

void CGraphXYPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    DrawPreviewWithMetrics(dc, rect);
}

void CGraphXYPropDlg::UpdateControls()
{
    CGraphXY& graph = *m_pGraph;
    const WORD options = graph.m_nOptions;
    // GDI draws dashed and dotted styles of simple pens only at width 1, so a wider line is made
    // solid. This changes the copy and has to come before the style buttons are set below. Style 2
    // at width 3 becomes 0 and stays 0 when the width returns to 1.
    if (graph.m_nLineWidth > 1)
        graph.m_nPenStyle = 0;

    const bool isFloat = graph.GetValueType() == CGraphXY::kTypeFloat;
    CheckRadioButton(IDC_TYPE_LONG, IDC_TYPE_FLOAT, isFloat ? IDC_TYPE_FLOAT : IDC_TYPE_LONG);
    CheckDlgButton(IDC_NO_BACKGROUND, (options & CGraphXY::kNoBackground) ? 1 : 0);
    EnableItem(IDC_BACKGROUND_COLOR, !(options & CGraphXY::kNoBackground));
    CheckDlgButton(IDC_FRAME, (options & CGraphXY::kFrame) ? 1 : 0);
    EnableItem(IDC_FOREGROUND_COLOR, (options & CGraphXY::kFrame) != 0);
    SetDlgItemInt(IDC_SEGMENT_COUNT, static_cast<UINT>(graph.m_nSegments), TRUE);
    const bool xIndex = (options & CGraphXY::kXFromIndex) != 0;
    const bool yIndex = (options & CGraphXY::kYFromIndex) != 0;
    CheckDlgButton(IDC_X_FROM_INDEX, xIndex ? 1 : 0);
    // Each index option locks the other's check box, so that clicks cannot switch on the second
    // while the first is set.
    EnableItem(IDC_X_FROM_INDEX, !yIndex);
    CheckDlgButton(IDC_Y_FROM_INDEX, yIndex ? 1 : 0);
    EnableItem(IDC_Y_FROM_INDEX, !xIndex);
    // A sum over the index, or a table for one colour, shows as off while its bit waits.
    CheckDlgButton(IDC_X_CUMULATIVE, (options & CGraphXY::kXCumulative) && !xIndex ? 1 : 0);
    EnableItem(IDC_X_CUMULATIVE, !xIndex);
    CheckDlgButton(IDC_Y_CUMULATIVE, (options & CGraphXY::kYCumulative) && !yIndex ? 1 : 0);
    EnableItem(IDC_Y_CUMULATIVE, !yIndex);
    CheckDlgButton(IDC_ALL_VISIBLE, (options & CGraphXY::kAllVisible) ? 1 : 0);
    const bool one = (options & CGraphXY::kOneColour) != 0;
    CheckDlgButton(IDC_ONE_COLOR, one ? 1 : 0);
    CheckDlgButton(IDC_COLOR_INDEX, (options & CGraphXY::kColourIndex) && !one ? 1 : 0);
    EnableItem(IDC_COLOR_INDEX, !one);
    // With one colour the button picks the line colour, and with the index option it edits the
    // table. With neither, the colour values are used as they are and there is nothing to edit.
    EnableItem(IDC_COLORS, one || (options & CGraphXY::kColourIndex));

    // Range ends are raw 32 bits whose meaning depends on the value type. The bits 0x42C80000 show
    // as 100 for a float graph, and 0xFFFFFFFF shows as -1 for a long graph.
    auto showRange = [&](int id, DWORD bits, bool enabled) {
        CString text;
        if (isFloat)
            text.Format("%g", static_cast<double>(std::bit_cast<float>(bits)));
        else
            text.Format("%d", static_cast<int>(static_cast<LONG>(bits)));
        SetDlgItemText(id, text);
        EnableItem(id, enabled);
    };
    const bool xFixed = (options & CGraphXY::kXFixed) != 0;
    const bool yFixed = (options & CGraphXY::kYFixed) != 0;
    CheckDlgButton(IDC_X_RANGE_FIXED, xFixed ? 1 : 0);
    showRange(IDC_MIN_X, graph.m_minX, xFixed);
    showRange(IDC_MAX_X, graph.m_maxX, xFixed);
    CheckDlgButton(IDC_Y_RANGE_FIXED, yFixed ? 1 : 0);
    showRange(IDC_MIN_Y, graph.m_minY, yFixed);
    showRange(IDC_MAX_Y, graph.m_maxY, yFixed);

    SetDlgItemInt(IDC_LINE_WIDTH, static_cast<UINT>(graph.m_nLineWidth), TRUE);
    // The clamp keeps a style outside 0 to 4 from indexing past the table.
    const int style = std::clamp(graph.m_nPenStyle, 0, 4);
    CheckRadioButton(IDC_LINE_SOLID, IDC_LINE_DASH_DOT_DOT, kPenStyleIds[style]);
    for (int id : kPenStyleIds)
        EnableItem(id, graph.m_nLineWidth == 1);
}

BOOL CGraphXYPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL CGraphXYPropDlg::HandleClick(int id)
{
    CGraphXY& graph = *m_pGraph;
    WORD& options = graph.m_nOptions;
    const int n = graph.m_nSegments;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_TYPE_LONG:
    case IDC_TYPE_FLOAT:
        graph.SetValueType(id == IDC_TYPE_LONG ? CGraphXY::kTypeLong : CGraphXY::kTypeFloat);
        return TRUE;
    case IDC_NO_BACKGROUND:
        options ^= CGraphXY::kNoBackground;
        return TRUE;
    case IDC_FRAME:
        options ^= CGraphXY::kFrame;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(this, graph.m_background);
        return TRUE;
    case IDC_FOREGROUND_COLOR:
        PickColor(this, graph.m_frameColour);
        return TRUE;
    case IDC_X_FROM_INDEX:
        // The new state is the inverse of the option bit, not the state of the check box. The
        // other toggles below work the same way.
        graph.SetXFromIndex(!(options & CGraphXY::kXFromIndex));
        return TRUE;
    case IDC_Y_FROM_INDEX:
        graph.SetYFromIndex(!(options & CGraphXY::kYFromIndex));
        return TRUE;
    case IDC_X_CUMULATIVE:
    case IDC_Y_CUMULATIVE:
    case IDC_COLOR_INDEX:
        // The bit must change before SetSegmentCount runs, because that call sizes the groups by
        // the options. The count stays the same, and TRUE replaces all preview data, not just that
        // of new entries.
        options ^= id == IDC_X_CUMULATIVE   ? CGraphXY::kXCumulative
                   : id == IDC_Y_CUMULATIVE ? CGraphXY::kYCumulative
                                            : CGraphXY::kColourIndex;
        graph.SetSegmentCount(n, TRUE);
        return TRUE;
    case IDC_ALL_VISIBLE:
        graph.SetNoVisibility(!(options & CGraphXY::kAllVisible));
        return TRUE;
    case IDC_ONE_COLOR:
        graph.SetSingleColour(!(options & CGraphXY::kOneColour));
        return TRUE;
    case IDC_COLORS:
        // The colour table is copied back only on OK. The preview data is then refilled, since
        // colour entries may be indices into the old table. A single line colour needs no refill.
        if (!(options & CGraphXY::kOneColour))
        {
            CColorsPropDlg colours(this, graph.m_colours);
            if (colours.DoModal() == IDOK)
            {
                graph.m_colours.Copy(colours.m_colours);
                graph.SetSegmentCount(n, TRUE);
            }
        }
        else
            PickColor(this, graph.m_lineColour);
        return TRUE;
    case IDC_X_RANGE_FIXED:
        // SetFixedRanges takes both axes at once, so the axis that was not clicked is passed with
        // its present state.
        graph.SetFixedRanges(!(options & CGraphXY::kXFixed), (options & CGraphXY::kYFixed) != 0);
        return TRUE;
    case IDC_Y_RANGE_FIXED:
        graph.SetFixedRanges((options & CGraphXY::kXFixed) != 0, !(options & CGraphXY::kYFixed));
        return TRUE;
    case IDC_LINE_SOLID:
    case IDC_LINE_DASH:
    case IDC_LINE_DOT:
    case IDC_LINE_DASH_DOT:
    case IDC_LINE_DASH_DOT_DOT:
        // IDC_LINE_DOT, for example, gives style 2, the same number as its place in kPenStyleIds.
        graph.m_nPenStyle = id - IDC_LINE_SOLID;
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CGraphXYPropDlg::HandleEditDone(int id)
{
    CGraphXY& graph = *m_pGraph;
    CString text;
    GetDlgItemText(id, text);
    switch (id)
    {
    case IDC_SEGMENT_COUNT: {
        BOOL read = FALSE;
        UINT value = GetDlgItemInt(id, &read, FALSE);
        // Text that is not an unsigned number leaves the graph as it is but still counts as
        // handled.
        if (!read)
            return TRUE;
        if (value == 0)
            value = 2;
        // The count ends up between 1 and 10000: 0 has become 2 above, and 20000 becomes 10000.
        // FALSE in the next call keeps the preview values of existing entries.
        value = std::min<UINT>(value, CGraphXY::kMaxSegments);
        graph.SetSegmentCount(static_cast<int>(value), FALSE);
        return TRUE;
    }
    case IDC_MIN_X:
    case IDC_MIN_Y:
    case IDC_MAX_X:
    case IDC_MAX_Y: {
        DWORD bits = 0;
        // The text is parsed in the graph's own type, because the field stores bits and not a
        // number. In a long graph -5 is stored as 0xFFFFFFFB. Text that does not start with a
        // number leaves the range end unchanged.
        if (graph.GetValueType() == CGraphXY::kTypeFloat)
        {
            float value = 0;
            if (std::sscanf(text.GetString(), "%f", &value) != 1)
                return TRUE;
            bits = std::bit_cast<DWORD>(value);
        }
        else
        {
            int value = 0;
            if (std::sscanf(text.GetString(), "%d", &value) != 1)
                return TRUE;
            bits = static_cast<DWORD>(value);
        }
        DWORD& target = id == IDC_MIN_X   ? graph.m_minX
                        : id == IDC_MIN_Y ? graph.m_minY
                        : id == IDC_MAX_X ? graph.m_maxX
                                          : graph.m_maxY;
        target = bits;
        // The count is unchanged; the call is made for its refill, so that the preview coordinates
        // are drawn anew from the changed range.
        graph.SetSegmentCount(graph.m_nSegments, TRUE);
        return TRUE;
    }
    case IDC_LINE_WIDTH: {
        BOOL read = FALSE;
        const int value = static_cast<int>(GetDlgItemInt(id, &read, TRUE));
        if (!read)
            return TRUE;
        // An entry of 0 becomes 1 and 50 becomes 30. The plot rectangle is recalculated with the
        // new width, while UpdateControls takes care of the pen style.
        graph.m_nLineWidth = std::clamp(value, 1, CGraphXY::kMaxLineWidth);
        graph.RecalcPlotRect();
        return TRUE;
    }
    default:
        return FALSE;
    }
}
