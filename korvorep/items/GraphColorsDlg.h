// CGraphColorsDlg: the trend graph's colours and lines (template 627) on copies of the graph's
// colours and flags and of the current curve's colour and pen width. ApplyTo gives a confirmed
// dialog's fields back.
#pragma once

#include "platform/ui/Dialog.h"

class CFullGraph;

class CGraphColorsDlg : public CDialog
{
public:
    CGraphColorsDlg(const CFullGraph& graph, CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdateControls();
    // The fields back into the graph, the curve's into its current curve.
    void ApplyTo(CFullGraph& graph) const;

    COLORREF m_bkColour;
    COLORREF m_plotBkColour;
    COLORREF m_plotFrameColour;
    COLORREF m_gridColour;
    COLORREF m_outlineColour;
    COLORREF m_curveColour;
    LONG m_transparent;
    LONG m_outline;
    LONG m_plotFrame;
    LONG m_grid;
    LONG m_dottedGrid;
    LONG m_penWidth;

    static constexpr LONG kMaxPenWidth = 10;
};
