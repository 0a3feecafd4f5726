// CPMListCtrl: the input overview's list of process variables in own-row mode. Its rows are
// the overview's variable array; typed values go to the overview, which writes or queues them.
#pragma once

#include "korvo/util/ListCtrlSorted.h"

class CInputOverviewDlg;
class CPSortObArray;

class CPMListCtrl : public CListCtrlSorted
{
    DECLARE_DYNAMIC(CPMListCtrl)
public:
    CPMListCtrl(CInputOverviewDlg* overview, CPSortObArray* variables);

    int GetItemCount() override;
    DWORD_PTR GetItemObject(int item) override;
    void OnBeginCellEdit(int item, int column, BOOL combo) override;
    void OnCellChanged(int item, int column, BOOL accepted, int extra) override;
    BOOL SetCellText(int item, int column, const char* text, int extra) override;
    // The row's cells under one hold of the value mutex: its columns read without taking it.
    void AppendRowText(DWORD_PTR object, char separator, std::string& out, CString& cell) override;

    // Set while the overview's sort runs: the list holds no rows and reads no variable.
    BOOL m_bSorting = FALSE;

private:
    CInputOverviewDlg* m_pOverview;
    CPSortObArray* m_pVariables;
};
