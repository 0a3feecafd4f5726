// CTimeValuePropDlg: the time value field's property dialog (template 118) on a working copy:
// the moment (kind, setting, step, catch window), what it shows, the variable, the value type
// with its sample, the number formats and mask, colours, font, alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CTimeValue;

class CTimeValuePropDlg : public CProperDlg
{
public:
    CTimeValuePropDlg(CTimeValue* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CTimeValue* m_pItem;
};
