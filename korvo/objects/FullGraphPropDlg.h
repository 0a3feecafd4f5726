// CFullGraphPropDlg: the trend graph's property dialog (132): span, interval and shift step,
// lag, the history option, the curves (count, the dialog curve's colour, style, fill, hold and
// divider), layers, the current curve, exact scale and the tool strip, with buttons for the
// dialogs of the axes, the plot area and the legend. Also the time rules it shares with the
// run-time dialog.
#pragma once

#include "korvo/objects/FullGraph.h"
#include "korvo/objects/ProperDlg.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"

class CWnd;

// The time entries of the trend graph's dialogs, on span S, interval I and shift step F
// (seconds). A value out of its range changes nothing (FALSE).
// A span from 60 s to 500 days; the interval fitted to it.
BOOL ApplyGraphSpan(DWORD value, DWORD& span, DWORD& interval, DWORD& shift);
// An interval from 1 s to 12 h: the span held to 10 to 16382 intervals, the shift step to
// one interval .. half the span, both whole intervals.
BOOL ApplyGraphInterval(DWORD value, DWORD& span, DWORD& interval, DWORD& shift);
// A shift step above 1 s and below 43201 s, within the span and not shorter than the span's
// 16382nd part; a shorter interval becomes it; step and span whole intervals.
BOOL ApplyGraphShift(DWORD value, DWORD& span, DWORD& interval, DWORD& shift);
// A curve's divider: 0 gives 1, at most half the samples of a span, lowered until it divides
// them; a shift step of fewer intervals grows to the divider's.
void ApplyGraphDivider(DWORD value, DWORD span, DWORD interval, DWORD& shift, WORD& divider);
// Each divider at most the shift step's intervals and lowered until it divides them and the
// span's.
void FitGraphDividers(CWordArray& dividers, DWORD span, DWORD interval, DWORD shift);
// The texts of a span (days with "-" when asked) and of an interval or shift step.
CString FormatGraphSpan(DWORD seconds, BOOL days);
// A duration typed with days (when asked), hours, minutes and seconds from the right; FALSE
// when nothing is read.
BOOL ParseGraphSpan(const CString& text, BOOL days, DWORD& seconds);

class CFullGraphPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CFullGraphPropDlg)
public:
    // Works on a clone of `graph`.
    CFullGraphPropDlg(const CFullGraph& graph, int mode, CWnd* parent);

    BOOL OnInitDialog() override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DrawPreview(CDC* dc, const RECT& rect) override;

    CFullGraph* GetGraph() const { return m_pGraph; }
    int m_nCurve = 0;

private:
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);

    CFullGraph* m_pGraph;
};
