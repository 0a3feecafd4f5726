// CFullGraphPropRuntimeDlg: the trend graph's run-time dialog (143), which the operator opens
// with the middle button of the tool strip: span, interval, shift step and the dividers, and
// the start of the window to show (0 the present). OK is offered only after a change.
#pragma once

#include "platform/base/Array.h"
#include "platform/ui/Dialog.h"

class CFullGraph;

class CFullGraphPropRuntimeDlg : public CDialog
{
    DECLARE_DYNAMIC(CFullGraphPropRuntimeDlg)
public:
    CFullGraphPropRuntimeDlg(CFullGraph& graph, CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void UpdateControls();
    // Whether anything differs from what the dialog was opened with.
    BOOL IsChanged() const;

    int m_nCurve = 0;
    CWordArray m_dividers;
    DWORD m_span = 0;
    DWORD m_shift = 0;
    DWORD m_interval = 0;
    BYTE m_lag = 0;
    BYTE m_lagSwitch = 0;
    DWORD m_start = 0;
    DWORD m_openedStart = 0;

private:
    void Normalise();

    CFullGraph& m_graph;
    CWordArray m_openedDividers;
    DWORD m_openedSpan = 0;
    DWORD m_openedShift = 0;
    DWORD m_openedInterval = 0;
    BYTE m_openedLag = 0;
    BYTE m_openedLagSwitch = 0;
    BOOL m_updating = FALSE;
};
