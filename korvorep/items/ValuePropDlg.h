// CValuePropDlg: the value field's property dialog (template 109) on a working copy of the
// field: colours, font, alignments, group, value type with its sample, digits, decimals, the
// alternative format and the display mask; the preview pane shows the field's sample.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CValue;

class CValuePropDlg : public CProperDlg
{
public:
    CValuePropDlg(CValue* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CValue* m_pItem;
};
