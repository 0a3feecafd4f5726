// CInputOverviewColumnsDlg: chooses which of the input overview's columns are shown, and in
// which order. Hidden columns keep the overview's order of all columns.
#pragma once

#include "korvo/util/ListCtrlColumn.h"

#include "platform/ui/Dialog.h"

#include <vector>

class CInputOverviewColumnsDlg : public CDialog
{
public:
    CInputOverviewColumnsDlg(const CListCtrlColumnArray& all, const CListCtrlColumnArray& shown,
                             CWnd* parent = nullptr);

    // The entries of the shown list in their order (what OK takes).
    void CollectShown();
    // The selected entries of one list to the end of the other, the last selected first.
    void MoveSelected(UINT from, UINT to);
    // The one selected shown entry one place up (-1) or down (1).
    void MoveShown(int direction);
    void UpdateButtons();

    CListCtrlColumnArray m_hidden;
    CListCtrlColumnArray m_shown;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnSelChange();
    DECLARE_MESSAGE_MAP()

private:
    void AddEntry(UINT list, CListCtrlColumn* column, int at = -1);
    std::vector<int> SelectedEntries(UINT list);
};
