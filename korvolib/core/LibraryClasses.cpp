// The library manager's stored classes registered by name at start.
#include "korvolib/core/LibraryClasses.h"

#include "korvo/objects/ObjectClasses.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"

void RegisterLibraryClasses()
{
    RegisterObjectClasses();
    // Made on the first call and kept for the process's life.
    static const AFX_CLASSINIT classes[] = {
        AFX_CLASSINIT(RUNTIME_CLASS(COneLib)),
        AFX_CLASSINIT(RUNTIME_CLASS(COneItem)),
    };
    (void)classes;
}
