// CDatumekPropDlg: the date field's property dialog (template 115) on a working copy: date or
// time of day, short or long date, seconds, the mask, colours, font and alignments.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CDatumek;

class CDatumekPropDlg : public CProperDlg
{
public:
    CDatumekPropDlg(CDatumek* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CDatumek* m_pItem;

private:
    WORD m_noGroup = 0;
};
