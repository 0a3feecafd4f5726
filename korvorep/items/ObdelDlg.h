// CObdelDlg: the rectangle's property dialog (template 105) on a working copy: solid or one of
// the six hatches, transparency, outline, rounded corners, colours, the group and its mode. The
// preview draws the rectangle in the pane.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CObdel;

class CObdelDlg : public CProperDlg
{
public:
    CObdelDlg(CObdel* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CObdel* m_pItem;
};
