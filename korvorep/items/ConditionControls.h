// The controls that the dialogs of the condition fields (minimum/maximum, counter, calculated
// value) share: the value type (switching converts both limits), the hexadecimal/general flag,
// digits and decimals, limit B and limit A, and the four conditions.
#pragma once

#include "korvorep/items/ItemCondition.h"

#include "platform/base/Types.h"

class CWnd;

struct ConditionSettings
{
    ItemCondition& cond;
    LONG& altFormat;
    LONG& digits;
    LONG& decimals;
};

// TRUE when the command was one of these controls; `changed` then says whether the field
// changed (a notification other than a click or a lost focus changes nothing).
BOOL HandleConditionCommand(CWnd& dialog, const ConditionSettings& field, UINT id, UINT code, BOOL& changed);
// Fills the shared controls; the limits are enabled only for the band.
void FillConditionControls(CWnd& dialog, const ConditionSettings& field);
void EnableControl(CWnd& dialog, int id, BOOL enable);
// A duration typed in hours, minutes and seconds (days allowed, filled from the right); FALSE
// when the text holds none.
BOOL ReadDurationEdit(CWnd& dialog, int id, LONGLONG& seconds);
