// The header of the sortable list: draws the arrow of the sorted column (up ascending, down
// descending) in an owner-drawn item.
#pragma once

#include "platform/ui/HeaderCtrl.h"

class CHeaderCtrlSorted : public CHeaderCtrl
{
    DECLARE_DYNAMIC(CHeaderCtrlSorted)
public:
    CHeaderCtrlSorted() = default;

    // Marks the column (control index, -1 none) as sorted; returns the one marked before.
    int SetSortColumn(int column, BOOL ascending);
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

    int m_nSortColumn = -1;
    BOOL m_bSortAscending = TRUE;
};
