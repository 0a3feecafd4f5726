// CFirstLastValueDlg: the first/last value field's property dialog (template 110) on a working
// copy: the variable, which value (first, last, difference) and how it prints (date, time of
// day, value, a text of the table), the counter's overflow, the table of thresholds and texts
// edited one entry at a time, number formats and mask, colours, font, alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CFirstLastValue;

class CFirstLastValueDlg : public CProperDlg
{
public:
    CFirstLastValueDlg(CFirstLastValue* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CFirstLastValue* m_pItem;
    // The entry shown, from 0.
    int m_entry = 0;

private:
    // The table's bound below (m = entry - 1) or above (m = entry) the entry takes the value;
    // the others move with it so that the thresholds stay in ascending order.
    void SetThreshold(int m, DWORD bits);
    void SetEntryCount(int count);
    void KeepEntryInTable();
};
