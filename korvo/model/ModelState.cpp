// The plant model's process-wide state, reset as one part of the program state: the main
// frame's standby block, the run cycle's values, what the model reads of the project document,
// the script runner, the schedule set and the settings of its texts, the type names, and the links other layers
// install (the event window, the computer's clock setter, the schedule dialog, the server
// descriptions' error display).
#include "korvo/model/EventWindowLink.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/MathPM.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/SystemClock.h"
#include "korvo/model/ValueTexts.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetModelState()
{
    DestroyMathPM();
    CSeam<EventWindowLink>::Install(nullptr);
    CSeam<SystemClockSetter>::Install(nullptr);
    CSeam<ServerSaveErrorLink>::Install(nullptr);
    GetPMCalendars().DeleteAll();
    ResetPMCalendarSettings();
    ClearTypeNames();
    ResetProjectDocumentState();
    ResetRunCycleState();
    ResetMainFrameState();
}

const CProgramStatePart g_modelState("model", &ResetModelState);
} // namespace
