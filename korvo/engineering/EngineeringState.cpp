// The engineering dialogs' process-wide state, reset as one part of the program state: the
// station sheet's settings and what the layers above installed.
#include "korvo/engineering/EngineeringState.h"
#include "korvo/engineering/SystemSettingsSettings.h"
#include "korvo/util/ProgramState.h"

namespace
{
EngineeringState g_state;

void ResetEngineeringState()
{
    ReconstructInPlace(GetSystemSettingsSettings());
    g_state = EngineeringState();
}

const CProgramStatePart g_engineeringState("engineering", &ResetEngineeringState);
} // namespace

EngineeringState& GetEngineeringState()
{
    return g_state;
}
