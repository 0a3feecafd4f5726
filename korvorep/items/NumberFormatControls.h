// The number format controls of the scan and catch fields' dialogs: the value type (whole
// number, float), the hexadecimal/general flag, the digits of a whole number and the decimals
// of a float, enabled by the value type and the display mask.
#pragma once

#include "platform/base/Types.h"

class CWnd;

struct NumberFormatSettings
{
    LONG& valueType;
    LONG& altFormat;
    LONG& digits;
    LONG& decimals;
    const LONG& useMask;
};

// TRUE when the command was one of these controls; `changed` then says whether the field changed.
// A switch of the value type is left to the caller when it converts something with it.
BOOL HandleNumberFormatCommand(CWnd& dialog, const NumberFormatSettings& field, UINT id, UINT code,
                               BOOL& changed);
void FillNumberFormatControls(CWnd& dialog, const NumberFormatSettings& field);
