// CCaraPropDlg: the line's property dialog (template 100) on a working copy: pen style, width
// (the end points kept), colours, transparent gaps, the group and its mode. The preview draws
// the line across the middle of the pane.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CCara;

class CCaraPropDlg : public CProperDlg
{
public:
    CCaraPropDlg(CCara* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CCara* m_pItem;
};
