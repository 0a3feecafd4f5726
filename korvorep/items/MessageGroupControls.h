// The message group and class controls of the error value and error counter dialogs: the list
// "1" to "16" whose selection is the group bits (filled once, a selection notification toggling
// the bit of the entry with the caret), the buttons for all and no groups, and the three class
// filter bits.
#pragma once

#include "platform/base/Types.h"

class CWnd;

struct MessageGroupSettings
{
    WORD& groups;
    BYTE& classFilter;
};

// The list filled and selected from the groups, the caret on its first entry.
void FillMessageGroupList(CWnd& dialog, WORD groups);
void FillClassFilterControls(CWnd& dialog, BYTE classFilter);
// TRUE when the command was one of these controls; `changed` then says whether the field changed.
BOOL HandleMessageGroupCommand(CWnd& dialog, const MessageGroupSettings& field, UINT id, UINT code,
                               BOOL& changed);
