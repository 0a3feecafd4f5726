// The engineering dialogs' process-wide state, reset as one part of the program state: the
// station sheet's settings.
#include "korvo/engineering/SystemSettingsSettings.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetEngineeringState()
{
    ReconstructInPlace(GetSystemSettingsSettings());
}

const CProgramStatePart g_engineeringState("engineering", &ResetEngineeringState);
} // namespace
