// The events layer's process-wide state, reset as one part of the program state: the published
// event output and its log of other programs' writes, the cached texts of the event log's lines, the alarm window's services and the
// main window's joined errors windows.
#include "korvo/events/AlarmServices.h"
#include "korvo/events/ErrorJoinDlg.h"
#include "korvo/events/EventLines.h"
#include "korvo/events/EventOutput.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetEventsState()
{
    CSeam<CEventOutput>::Install(nullptr);
    CSeam<ExternalWriteLog>::Install(nullptr);
    ResetEventLineTexts();
    CSeam<AlarmServices>::Install(nullptr);
    CErrorJoinDlg::ForgetWindows();
}

const CProgramStatePart g_eventsState("events", &ResetEventsState);
} // namespace
