// The trend graph's colours and lines: the check boxes toggle, the colour buttons pick, the pen
// width is held to 1..10; after every command the controls are filled again.
#include "korvorep/items/GraphColorsDlg.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/items/FullGraph.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <algorithm>

// m_nCurrentCurve counts from 1, hence the subtraction; it must name an existing curve. The graph
// stays untouched until ApplyTo.
CGraphColorsDlg::CGraphColorsDlg(const CFullGraph& graph, CWnd* parent)
    : CDialog(IDD_REP_GRAPH_COLOURS, parent), m_bkColour(graph.m_bkColour),
      m_plotBkColour(graph.m_plotBkColour), m_plotFrameColour(graph.m_plotFrameColour),
      m_gridColour(graph.m_gridColour), m_outlineColour(graph.m_outlineColour),
      m_curveColour(graph.m_curveColours[static_cast<std::size_t>(graph.m_nCurrentCurve - 1)]),
      m_transparent(graph.m_transparent), m_outline(graph.m_outline), m_plotFrame(graph.m_plotFrame),
      m_grid(graph.m_grid), m_dottedGrid(graph.m_dottedGrid),
      m_penWidth(graph.m_penWidths[static_cast<std::size_t>(graph.m_nCurrentCurve - 1)])
{}

BOOL CGraphColorsDlg::OnInitDialog()
{
    // The base class call comes first, then the controls are filled from the copied fields.
    CDialog::OnInitDialog();
    UpdateControls();
    return TRUE;
}

// Data runs only from the fields to the controls, so this can be repeated after any command.
// Setting a check box from code sends no click, and the width's change notifications are dropped
// in OnCommand, so filling the controls does not start another round.
void CGraphColorsDlg::UpdateControls()
{
    const auto check = [this](int id, LONG flag) { CheckDlgButton(id, flag ? BST_CHECKED : BST_UNCHECKED); };
    const auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    };
    check(IDC_REP_OUTLINE, m_outline);
    check(IDC_REP_TRANSPARENT, m_transparent);
    check(IDC_REP_PLOT_FRAME, m_plotFrame);
    check(IDC_REP_GRID, m_grid);
    check(IDC_REP_DOTTED_GRID, m_dottedGrid);
    SetDlgItemInt(IDC_REP_PEN_WIDTH, static_cast<UINT>(m_penWidth), TRUE);
    enable(IDC_REP_OUTLINE_COLOUR, m_outline != 0);
    // A transparent graph fills neither its background nor its plot, so both colour buttons are
    // disabled together.
    enable(IDC_REP_BK_COLOUR, m_transparent == 0);
    enable(IDC_REP_PLOT_BK_COLOUR, m_transparent == 0);
    enable(IDC_REP_PLOT_FRAME_COLOUR, m_plotFrame != 0);
    enable(IDC_REP_GRID_COLOUR, m_grid != 0);
    enable(IDC_REP_DOTTED_GRID, m_grid != 0);
}

// Handled commands that break out of the switch refresh the controls; other notifications from the
// same controls return at once. Unknown ids go to the base class.
BOOL CGraphColorsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    const bool clicked = code == BN_CLICKED;
    const auto toggle = [](LONG& flag) { flag = flag ? 0 : 1; };
    switch (id)
    {
    case IDC_REP_TRANSPARENT:
    case IDC_REP_OUTLINE:
    case IDC_REP_PLOT_FRAME:
    case IDC_REP_GRID:
    case IDC_REP_DOTTED_GRID:
        if (!clicked)
            return TRUE;
        // The conditional chain yields the field itself, so toggle changes it in place. The last
        // branch takes any id not named before it, so a new check box needs a branch as well as a
        // case label.
        toggle(id == IDC_REP_TRANSPARENT  ? m_transparent
               : id == IDC_REP_OUTLINE    ? m_outline
               : id == IDC_REP_PLOT_FRAME ? m_plotFrame
               : id == IDC_REP_GRID       ? m_grid
                                          : m_dottedGrid);
        break;
    case IDC_REP_BK_COLOUR:
    case IDC_REP_PLOT_BK_COLOUR:
    case IDC_REP_CURVE_COLOUR:
    case IDC_REP_PLOT_FRAME_COLOUR:
    case IDC_REP_GRID_COLOUR:
    case IDC_REP_OUTLINE_COLOUR:
        if (!clicked)
            return TRUE;
        PickColor(this, id == IDC_REP_BK_COLOUR           ? m_bkColour
                        : id == IDC_REP_PLOT_BK_COLOUR    ? m_plotBkColour
                        : id == IDC_REP_CURVE_COLOUR      ? m_curveColour
                        : id == IDC_REP_PLOT_FRAME_COLOUR ? m_plotFrameColour
                        : id == IDC_REP_GRID_COLOUR       ? m_gridColour
                                                          : m_outlineColour);
        break;
    case IDC_REP_PEN_WIDTH: {
        // Reading the width only when the field loses focus keeps a half-typed number from being
        // clamped while the user is still typing.
        if (code != EN_KILLFOCUS)
            return TRUE;
        BOOL read = FALSE;
        const int width = static_cast<int>(GetDlgItemInt(IDC_REP_PEN_WIDTH, &read, TRUE));
        // 0 becomes 1 and 25 becomes 10. Unreadable text keeps the old width, which the refresh
        // then puts back in the field.
        if (read)
            m_penWidth = std::clamp<LONG>(width, 1, kMaxPenWidth);
        break;
    }
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
    UpdateControls();
    return TRUE;
}

// The graph's current curve must be the one the dialog was built from, or the colour and width
// land on another curve.
void CGraphColorsDlg::ApplyTo(CFullGraph& graph) const
{
    const auto current = static_cast<std::size_t>(graph.m_nCurrentCurve - 1);
    graph.m_bkColour = m_bkColour;
    graph.m_plotBkColour = m_plotBkColour;
    graph.m_plotFrameColour = m_plotFrameColour;
    graph.m_gridColour = m_gridColour;
    graph.m_outlineColour = m_outlineColour;
    graph.m_curveColours[current] = m_curveColour;
    graph.m_penWidths[current] = m_penWidth;
    graph.m_transparent = m_transparent;
    graph.m_outline = m_outline;
    graph.m_plotFrame = m_plotFrame;
    graph.m_grid = m_grid;
    graph.m_dottedGrid = m_dottedGrid;
}
