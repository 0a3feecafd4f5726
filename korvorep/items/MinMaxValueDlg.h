// CMinMaxValueDlg: the minimum/maximum field's property dialog (template 111) on a working
// copy: variable, condition and limits, periodic rows (period, catch window, longest duration),
// the column printed, number formats and mask, colours, font, alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CMinMaxValue;

class CMinMaxValueDlg : public CProperDlg
{
public:
    CMinMaxValueDlg(CMinMaxValue* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CMinMaxValue* m_pItem;
};
