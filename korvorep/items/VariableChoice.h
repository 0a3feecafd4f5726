// The variable button of the items' property dialogs: runs the installed variable selection and
// keeps what was chosen as the item's variable.
#pragma once

#include "platform/base/Types.h"

class CKisRect;
class CWnd;

// TRUE on OK, the chosen name and archive id then stored as the item's first variable. FALSE
// while no selection is installed.
BOOL ChooseItemVariable(CWnd& dialog, CKisRect& item);
// For the items of two variables: the selection runs for the second one with `second`, and the
// item's selector is back on the first afterwards.
BOOL ChooseItemVariable(CWnd& dialog, CKisRect& item, bool second);
