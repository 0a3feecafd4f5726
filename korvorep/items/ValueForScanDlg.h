// CValueForScanDlg: the value-for-scan field's property dialog (template 622) on a working copy:
// its variable, the offset after the scan's start, what it prints, the number format, mask,
// colours, font, alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CValueForScan;

class CValueForScanDlg : public CProperDlg
{
public:
    CValueForScanDlg(CValueForScan* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CValueForScan* m_pItem;
};
