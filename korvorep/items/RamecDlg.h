// CRamecDlg: the frame's property dialog (template 102) on a working copy: width, style,
// colours, transparent gaps, the group and its mode. The preview draws the frame in the pane.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CRamec;

class CRamecDlg : public CProperDlg
{
public:
    CRamecDlg(CRamec* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CRamec* m_pItem;
};
