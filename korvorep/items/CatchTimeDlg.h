// CCatchTimeDlg: the catch time field's dialog (template 623) on a working copy: the first
// moment (a time of day or an offset from the start), the period, the duration, the catch
// window, the display mask, colours, font, alignments and group. A plain dialog: no preview.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CCatchTime;

class CCatchTimeDlg : public CProperDlg
{
public:
    CCatchTimeDlg(CCatchTime* working, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CCatchTime* m_pItem;
};
