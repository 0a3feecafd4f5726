// The screens' classes registered by name at start.
#include "korvo/screens/ScreenClasses.h"

#include "korvo/objects/ObjectClasses.h"
#include "korvo/screens/KorvoMDIChildWnd.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/RecipeRecords.h"

void RegisterScreenClasses()
{
    RegisterObjectClasses();
    // Made on the first call and kept for the process's life.
    static const AFX_CLASSINIT classes[] = {
        AFX_CLASSINIT(RUNTIME_CLASS(COnePage)),          AFX_CLASSINIT(RUNTIME_CLASS(COneLib)),
        AFX_CLASSINIT(RUNTIME_CLASS(COneItem)),          AFX_CLASSINIT(RUNTIME_CLASS(CCaraGl)),
        AFX_CLASSINIT(RUNTIME_CLASS(COneProject)),       AFX_CLASSINIT(RUNTIME_CLASS(COneMainGr)),
        AFX_CLASSINIT(RUNTIME_CLASS(COneSecGr)),         AFX_CLASSINIT(RUNTIME_CLASS(CKorvolibView)),
        AFX_CLASSINIT(RUNTIME_CLASS(CKorvoMDIChildWnd)),
    };
    (void)classes;
}
