// Freeing storage media.
#include "platform/com/DataObject.h"

#include "platform/base/GlobalMemory.h"
#include "platform/com/GlobalStream.h"
#include "platform/com/TaskMemory.h"

// Lets go of what a storage medium holds in one of two ways, through pUnkForRelease or by tymed,
// then clears the record so that a second call finds nothing to free.
void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    if (medium->pUnkForRelease)
    {
        medium->pUnkForRelease->Release();
    }
    else
    {
        switch (medium->tymed)
        {
        case TYMED_HGLOBAL:
            if (medium->hGlobal)
                GlobalFree(medium->hGlobal);
            break;
        case TYMED_FILE:
            // CoTaskMemFree accepts null, so no test is needed here.
            CoTaskMemFree(medium->lpszFileName);
            break;
        case TYMED_ISTREAM:
            if (medium->pstm)
                medium->pstm->Release();
            break;
        default:
            break;
        }
    }
    *medium = STGMEDIUM{};
}
