// The target page box of the switch dialogs: the page the user chose becomes the switch's target.
#pragma once

#include "platform/base/String.h"

class CWnd;

// The name chosen in the dialog's target page box goes into `targetName`; with nothing chosen
// (or no box) the name stays.
void TakeChosenTargetPage(CWnd& dialog, CString& targetName);
