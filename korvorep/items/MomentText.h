// The date or the time of day of a moment as the row fields print it: by the field's display
// mask (the moment as a number), else the numeric short date or the 24-hour time with seconds.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// Mode 0 the date, 1 the time of day; any other mode leaves the text as it is.
void FormatMomentText(CString& text, DWORD moment, int mode, LONG useMask, const CString& mask);
