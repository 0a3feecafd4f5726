// The language library's texts for the schedule and input dialogs.
#include "korvo/tools/ResString.h"

#include <cstring>

CResString::CResString(UINT id)
{
    if (!LoadString(id))
        CString::operator=(kMissing);
}

CResString::CResString(UINT id, LPCSTR text)
{
    CString pattern;
    if (!pattern.LoadString(id))
    {
        CString::operator=(kMissing);
        return;
    }
    const char* argument = text ? text : "";
    CString result;
    const char* p = pattern.GetString();
    while (*p)
    {
        // Expanded by hand, so other percent signs are copied as they stand and inserted text is
        // not scanned again. Every %s takes the same argument: "%s-%s" with "A" gives "A-A", and
        // "5%%" gives "5%".
        if (p[0] == '%' && p[1] == 's')
        {
            result += argument;
            p += 2;
        }
        else if (p[0] == '%' && p[1] == '%')
        {
            result += '%';
            p += 2;
        }
        else
            result += *p++;
    }
    CString::operator=(result);
}
