// CSelItem: the choice of one of the objects of an item that lie under the same point, by
// the names of their kinds.
#pragma once

#include "platform/base/Array.h"
#include "platform/ui/Dialog.h"

class COneItem;

class CSelItem : public CDialog
{
public:
    // `hits`: indexes of the item's objects to offer, in list order.
    CSelItem(CWnd* parent, COneItem* item, const CWordArray& hits);

    COneItem* m_pItem;
    CWordArray m_hits;
    // The list index chosen on OK (the first line unless another was selected).
    int m_nChosen = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
};
