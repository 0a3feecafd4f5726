// CStaBitDlg: the bitmap item's property dialog (template 103) on a working copy: the file
// (typed or chosen), the background colour, the group and its mode. The preview draws the
// image in the pane.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CStaBit;

class CStaBitDlg : public CProperDlg
{
public:
    CStaBitDlg(CStaBit* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CStaBit* m_pItem;
};
