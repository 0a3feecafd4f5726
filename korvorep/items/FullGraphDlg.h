// CFullGraphDlg: the trend graph's property dialog (template 624) on a working copy: the sample
// period, the catch window, the number of curves and the current curve with its variable; from
// it the colours and lines, the value axis and the time axis are edited. The preview lays a
// copy out in the pane and draws it.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CFullGraph;

class CFullGraphDlg : public CProperDlg
{
public:
    CFullGraphDlg(CFullGraph* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CFullGraph* m_pItem;
};
