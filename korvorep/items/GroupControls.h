// The group controls that the dialogs of the drawn items (filled rectangle, frame, line, status
// picture) share: the group number and the radio buttons of the group mode.
#pragma once

#include "platform/base/Types.h"

class CWnd;

struct GroupSettings
{
    WORD& group;
    WORD& mode;
    // How many mode buttons the dialog has, counted from the first.
    int modes;
};

// TRUE when the command was one of these controls; `changed` then says whether the item changed
// (a notification other than a click or a lost focus changes nothing). A group number typed
// below 0 is kept as 0; text that is no number leaves the group as it was.
BOOL HandleGroupCommand(CWnd& dialog, const GroupSettings& item, UINT id, UINT code, BOOL& changed);
