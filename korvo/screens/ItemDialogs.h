// The dialog a library item opens on a copy of itself: the item join dialog. A seam until that
// dialog exists: while a runner is not installed, the dialog counts as cancelled and the item
// stays as it was. (The line item runs its own property dialog, CCaraGlPropDlg.)
#pragma once

#include "platform/base/Types.h"

#include <functional>

class COneItem;
class COnePage;
class CWnd;

struct ItemDialogs
{
    // Runs the item join dialog over the copy (the item's page given); TRUE on OK, with the
    // dialog's two change flags.
    std::function<BOOL(CWnd* parent, COnePage* page, COneItem& copy, BOOL& firstChange, BOOL& secondChange)>
        joinItem;
};

// The runners of the running program (the program's state reset removes them).
ItemDialogs& GetItemDialogs();
