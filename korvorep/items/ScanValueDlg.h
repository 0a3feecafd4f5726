// CScanValueDlg: the scan value field's property dialog (template 618) on a working copy: its
// own and its trigger variable, the trigger condition and limits, what it prints, the number
// format, mask, colours, font, alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CScanValue;

class CScanValueDlg : public CProperDlg
{
public:
    CScanValueDlg(CScanValue* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CScanValue* m_pItem;
};
