// CMezekDlg: the threshold colour table dialog (dialog 119). It works on its own copy of the
// table and shows one band at a time; the limits stay ascending whatever is typed. The owner
// takes the edited table (GetTable) when the dialog ends with OK.
#pragma once

#include "korvo/objects/Mezek.h"

#include "platform/ui/Dialog.h"

class CMezekDlg : public CDialog
{
    DECLARE_DYNAMIC(CMezekDlg)
public:
    // `valueType` tells how the range ends are read (0 short, 1 long, 2 float); the band
    // painting mode (1) may be chosen only with `allowBands`.
    CMezekDlg(CWnd* parent, const CMezek& table, int valueType, BOOL allowBands);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    const CMezek& GetTable() const { return m_table; }
    // The band shown, from 1.
    int GetCurrentBand() const { return m_nBand; }

    // ---- The edits, as the controls make them ----
    // The number of bands, limited to 1..16: new bands get the high end as their limit and
    // white; fewer bands make the last one current.
    void SetBandCount(int count);
    void SetCurrentBand(int band);
    // A bound of the current band (its limit), limited to the range; the other limits give
    // way so that they stay ascending.
    void SetLowerBound(float value);
    void SetUpperBound(float value);
    // A range end in the value type's form; FALSE (nothing changes) for a low end above the
    // high end or a high end below the low end.
    BOOL SetLowEnd(DWORD word);
    BOOL SetHighEnd(DWORD word);
    void SetMode(BYTE mode);

    // Fills the fields and sets what may be edited.
    void UpdateControls();

private:
    // Limit `index` takes the value (limited to the range), the others give way.
    void SetLimit(int index, float value);
    float LowEnd() const { return m_table.GetLow(m_nValueType); }
    float HighEnd() const { return m_table.GetHigh(m_nValueType); }
    // Compares two range words by the value type.
    int CompareEnds(DWORD a, DWORD b) const;
    BOOL HandleEditDone(int id);
    BOOL HandleClick(int id);

    CMezek m_table;
    int m_nValueType;
    BOOL m_bAllowBands;
    int m_nBand = 1;
    BOOL m_updating = FALSE;
};
