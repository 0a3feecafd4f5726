// CCtrlGraphPropDlg: the control chart's settings on six tabs in two rows (sampling, limits,
// output, text, curve and plot, axes). It works on a clone of the item whose font indexes are
// the document's for its fonts; each change is applied to the clone at once and the shown
// tab's controls are filled again; OK makes the clone's settings the item's.
#pragma once

#include "korvorep/items/TabbedDialog.h"

#include <memory>

class CCtrlGraph;

class CCtrlGraphPropDlg : public CTabbedDialog
{
public:
    CCtrlGraphPropDlg(const CCtrlGraph& item, CWnd* parent);
    ~CCtrlGraphPropDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTabShown() override { UpdatePage(); }

    // Fills the shown tab's controls from the working copy.
    void UpdatePage();
    // The output kind from the choice and the chart selector, and back.
    static LONG KindOf(int choice, int selector);
    static void SplitKind(LONG kind, int& choice, int& selector);

    // The tabs' templates, in the order they are given to the tabbed dialog.
    static const UINT kTabs[6];

    std::unique_ptr<CCtrlGraph> m_pWorking;
    int m_choice = 0;
    int m_selector = 0;
};
