// CSystemValuePropDlg: the system value field's property dialog (template 620) on a working
// copy: the fact shown, the mask (for moments and the date only), colours, font, alignments
// and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CSystemValue;

class CSystemValuePropDlg : public CProperDlg
{
public:
    CSystemValuePropDlg(CSystemValue* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Facts 0, 1, 3, 4 (moments) and 6 (the date) take a mask.
    static BOOL FactTakesMask(WORD fact);

    CSystemValue* m_pItem;
};
