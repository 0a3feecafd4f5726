// CValueStatePropDlg: the value state field's property dialog (template 120) on a working copy:
// the value type and limits, the band table browsed band by band (count, current band, its
// text, bounds and transparency), the variable, colours, font, alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CValueState;

class CValueStatePropDlg : public CProperDlg
{
public:
    CValueStatePropDlg(CValueState* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CValueState* m_pItem;
    // The band shown, from 0; kept within the bands.
    int m_band = 0;

private:
    // The shared controls' settings that a value state field keeps otherwise or not at all.
    LONG m_noMask = 0;
    CString m_noMaskText;
    LONG m_noTransparent = 0;
};
