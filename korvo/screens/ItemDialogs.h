// The dialog a library item opens on a copy of itself: the item join dialog, which lies above
// the screens (the engineering tools install it at the program's start). While none is
// installed the dialog counts as cancelled and the item stays as it was. (The line item runs
// its own property dialog, CCaraGlPropDlg.)
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Types.h"

class COneItem;
class COnePage;
class CWnd;

class ItemDialogs
{
public:
    virtual ~ItemDialogs() = default;
    // Runs the item join dialog over the copy (the item's page given); TRUE on OK, with the
    // dialog's two change flags.
    virtual BOOL JoinItem(CWnd* parent, COnePage* page, COneItem& copy, BOOL& firstChange,
                          BOOL& secondChange) = 0;
};

// The installed dialogs (not owned), or none (the program's state reset removes them).
template <> CSeam<ItemDialogs>::Slot CSeam<ItemDialogs>::s_slot;
