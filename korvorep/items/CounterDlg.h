// CCounterDlg: the counter field's property dialog (template 619) on a working copy: variable,
// condition and limits, what it prints (count, total time, percentage), mask, colours, font,
// alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CCounter;

class CCounterDlg : public CProperDlg
{
public:
    CCounterDlg(CCounter* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CCounter* m_pItem;
};
