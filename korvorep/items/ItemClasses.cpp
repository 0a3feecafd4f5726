// The report item classes registered by name at start.
#include "korvorep/items/ItemClasses.h"

#include "korvorep/core/FloatArray.h"
#include "korvorep/items/CalcValue.h"
#include "korvorep/items/Cara.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/Datumek.h"
#include "korvorep/items/ErrorCounter.h"
#include "korvorep/items/ErrorValue.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/MinMaxValue.h"
#include "korvorep/items/NoPage.h"
#include "korvorep/items/Obdel.h"
#include "korvorep/items/Ramec.h"
#include "korvorep/items/StaBit.h"
#include "korvorep/items/ScanValue.h"
#include "korvorep/items/SystemValue.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/TimeValue.h"
#include "korvorep/items/Value.h"
#include "korvorep/items/ValueForScan.h"
#include "korvorep/items/ValueState.h"
#include "korvorep/items/XAxis.h"
#include "korvorep/items/XAxisCtrl.h"
#include "korvorep/items/YAxis.h"

// Constructing each AFX_CLASSINIT enters its class record in the framework's list, which is what
// lets a class be found by name when an object is created from a stored name. The work is
// therefore done by the constructors, and the array itself is never read; the cast to void only
// marks it as used. Because the array is a local static, its constructors run on the first call
// alone, and later calls register nothing again. A class that must be created by name from stored
// data needs a line here, along with its header above.
void RegisterReportItemClasses()
{
    // Made on the first call and kept for the process's life.
    static const AFX_CLASSINIT classes[] = {
        AFX_CLASSINIT(RUNTIME_CLASS(CValue)),
        AFX_CLASSINIT(RUNTIME_CLASS(CCatchTime)),
        AFX_CLASSINIT(RUNTIME_CLASS(CFullGraph)),
        AFX_CLASSINIT(RUNTIME_CLASS(CYAxis)),
        AFX_CLASSINIT(RUNTIME_CLASS(CXAxis)),
        AFX_CLASSINIT(RUNTIME_CLASS(CCara)),
        AFX_CLASSINIT(RUNTIME_CLASS(CText)),
        AFX_CLASSINIT(RUNTIME_CLASS(CNoPage)),
        AFX_CLASSINIT(RUNTIME_CLASS(CDatumek)),
        AFX_CLASSINIT(RUNTIME_CLASS(CSystemValue)),
        AFX_CLASSINIT(RUNTIME_CLASS(CTimeValue)),
        AFX_CLASSINIT(RUNTIME_CLASS(CValueState)),
        AFX_CLASSINIT(RUNTIME_CLASS(CMinMaxValue)),
        AFX_CLASSINIT(RUNTIME_CLASS(CFirstLastValue)),
        AFX_CLASSINIT(RUNTIME_CLASS(CCounter)),
        AFX_CLASSINIT(RUNTIME_CLASS(CCalcValue)),
        AFX_CLASSINIT(RUNTIME_CLASS(CRamec)),
        AFX_CLASSINIT(RUNTIME_CLASS(CObdel)),
        AFX_CLASSINIT(RUNTIME_CLASS(CStaBit)),
        AFX_CLASSINIT(RUNTIME_CLASS(CScanValue)),
        AFX_CLASSINIT(RUNTIME_CLASS(CValueForScan)),
        AFX_CLASSINIT(RUNTIME_CLASS(CCatchMult)),
        AFX_CLASSINIT(RUNTIME_CLASS(CErrorValue)),
        AFX_CLASSINIT(RUNTIME_CLASS(CErrorCounter)),
        AFX_CLASSINIT(RUNTIME_CLASS(CCtrlGraph)),
        AFX_CLASSINIT(RUNTIME_CLASS(CXAxisCtrl)),
        // The band limits of old value state fields.
        AFX_CLASSINIT(RUNTIME_CLASS(CFloatArray)),
    };
    (void)classes;
}
