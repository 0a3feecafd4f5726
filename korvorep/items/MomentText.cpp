// Dates and times of the row fields.
#include "korvorep/items/MomentText.h"

#include "korvorep/core/ItemServices.h"

#include "korvo/util/LocaleTime.h"

void FormatMomentText(CString& text, DWORD moment, int mode, LONG useMask, const CString& mask)
{
    if (mode != 0 && mode != 1)
        return;
    if (useMask)
    {
        FormatLongToString(text, static_cast<LONG>(moment), mask);
        return;
    }
    const CLocaleTime time(static_cast<LONGLONG>(moment));
    text = mode == 0 ? time.FormatDate() : time.FormatTime(TRUE, TRUE, FALSE, FALSE);
}
