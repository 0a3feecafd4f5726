// The dialogs an item opens on a copy of itself: the item join dialog of a library item and
// the property dialog of a line item. Seams until those dialogs exist: while a runner is not
// installed, the dialog counts as cancelled and the item stays as it was.
#pragma once

#include "platform/base/Types.h"

#include <functional>

class CCaraGl;
class COneItem;
class COnePage;
class CWnd;

struct ItemDialogs
{
    // Runs the item join dialog over the copy (the item's page given); TRUE on OK, with the
    // dialog's two change flags.
    std::function<BOOL(CWnd* parent, COnePage* page, COneItem& copy, BOOL& firstChange, BOOL& secondChange)>
        joinItem;
    // Runs the line property dialog over the copy; TRUE on OK.
    std::function<BOOL(CWnd* parent, CCaraGl& copy)> editLine;
};

// The runners of the running program (the program's state reset removes them).
ItemDialogs& GetItemDialogs();
