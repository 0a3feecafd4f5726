// The graphic object classes registered by name at start.
#include "korvo/objects/ObjectClasses.h"

#include "korvo/objects/KisRect.h"

void RegisterObjectClasses()
{
    // Made on the first call and kept for the process's life.
    static const AFX_CLASSINIT classes[] = {
        AFX_CLASSINIT(RUNTIME_CLASS(CKisRect)),
    };
    (void)classes;
}
