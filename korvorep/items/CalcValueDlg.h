// CCalcValueDlg: the calculated value field's property dialog (template 644) on a working copy:
// the value and the condition variable, condition and limits, the result printed, number
// formats and mask, colours, font, alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CCalcValue;

class CCalcValueDlg : public CProperDlg
{
public:
    CCalcValueDlg(CCalcValue* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CCalcValue* m_pItem;
};
