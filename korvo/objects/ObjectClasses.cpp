// The graphic object classes registered by name at start.
#include "korvo/objects/ObjectClasses.h"

#include "korvo/objects/2StButton.h"
#include "korvo/objects/AxisMoveBitmap.h"
#include "korvo/objects/Cara.h"
#include "korvo/objects/DynBit.h"
#include "korvo/objects/DynKecy.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/GraphXY.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/MarkScale.h"
#include "korvo/objects/Meas.h"
#include "korvo/objects/Mezek.h"
#include "korvo/objects/MoveBitmap.h"
#include "korvo/objects/NewBar.h"
#include "korvo/objects/Obdel.h"
#include "korvo/objects/Propoj.h"
#include "korvo/objects/Ramec.h"
#include "korvo/objects/ReceiptText.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/Sipka.h"
#include "korvo/objects/Spin.h"
#include "korvo/objects/StaBit.h"
#include "korvo/objects/StateBitmap.h"
#include "korvo/objects/StateColor.h"
#include "korvo/objects/StepButton.h"
#include "korvo/objects/SwitchPage.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/objects/TermoMetr.h"
#include "korvo/objects/Text.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/XYMoveBitmap.h"
#include "korvo/objects/YAxis.h"
#include "korvo/objects/detail/FloatArray.h"
#include "korvo/objects/detail/OldBar.h"

// Registers the classes by constructing a static array of AFX_CLASSINIT, one entry for each
// runtime class; constructing an entry puts its class among those an archive can find by stored
// name. C++ initialises a function's static once, so later calls change nothing. The call must
// come before the first archive is read. Besides drawable objects the list holds the data classes
// CFloatArray and CMezek, which can be stored as archived objects themselves. Both bar generations
// are listed by their concrete horizontal and vertical classes, not by COldBar. The cast to void
// only quiets the unused-variable warning.
void RegisterObjectClasses()
{
    // Made on the first call and kept for the process's life.
    static const AFX_CLASSINIT classes[] = {
        AFX_CLASSINIT(RUNTIME_CLASS(CKisRect)),
        AFX_CLASSINIT(RUNTIME_CLASS(CFloatArray)),
        AFX_CLASSINIT(RUNTIME_CLASS(CMezek)),
        AFX_CLASSINIT(RUNTIME_CLASS(C2StButton)),
        AFX_CLASSINIT(RUNTIME_CLASS(CDynText)),
        AFX_CLASSINIT(RUNTIME_CLASS(CSetValue)),
        AFX_CLASSINIT(RUNTIME_CLASS(CHorizontalBarNew)),
        AFX_CLASSINIT(RUNTIME_CLASS(CVerticalBarNew)),
        AFX_CLASSINIT(RUNTIME_CLASS(CHorizontalBar)),
        AFX_CLASSINIT(RUNTIME_CLASS(CVerticalBar)),
        AFX_CLASSINIT(RUNTIME_CLASS(CMarkScaleH)),
        AFX_CLASSINIT(RUNTIME_CLASS(CMarkScaleV)),
        AFX_CLASSINIT(RUNTIME_CLASS(CMeas)),
        AFX_CLASSINIT(RUNTIME_CLASS(CMeas4)),
        AFX_CLASSINIT(RUNTIME_CLASS(CTermoMetr)),
        AFX_CLASSINIT(RUNTIME_CLASS(CYAxis)),
        AFX_CLASSINIT(RUNTIME_CLASS(CXAxis)),
        AFX_CLASSINIT(RUNTIME_CLASS(CGraphXY)),
        AFX_CLASSINIT(RUNTIME_CLASS(CFullGraph)),
        AFX_CLASSINIT(RUNTIME_CLASS(CMoveBitmap)),
        AFX_CLASSINIT(RUNTIME_CLASS(CXMoveBitmap)),
        AFX_CLASSINIT(RUNTIME_CLASS(CYMoveBitmap)),
        AFX_CLASSINIT(RUNTIME_CLASS(CXYMoveBitmap)),
        AFX_CLASSINIT(RUNTIME_CLASS(CStateBitmap)),
        AFX_CLASSINIT(RUNTIME_CLASS(CStateColor)),
        AFX_CLASSINIT(RUNTIME_CLASS(CSipka)),
        AFX_CLASSINIT(RUNTIME_CLASS(CRamec)),
        AFX_CLASSINIT(RUNTIME_CLASS(CDynKecy)),
        AFX_CLASSINIT(RUNTIME_CLASS(CDynBit)),
        AFX_CLASSINIT(RUNTIME_CLASS(CObdel)),
        AFX_CLASSINIT(RUNTIME_CLASS(CCara)),
        AFX_CLASSINIT(RUNTIME_CLASS(CText)),
        AFX_CLASSINIT(RUNTIME_CLASS(CPropoj)),
        AFX_CLASSINIT(RUNTIME_CLASS(CStaBit)),
        AFX_CLASSINIT(RUNTIME_CLASS(CReceiptText)),
        AFX_CLASSINIT(RUNTIME_CLASS(CSpin)),
        AFX_CLASSINIT(RUNTIME_CLASS(CStepButton)),
        AFX_CLASSINIT(RUNTIME_CLASS(CSwitchPage)),
        AFX_CLASSINIT(RUNTIME_CLASS(CSwitchTemplate)),
    };
    (void)classes;
}
