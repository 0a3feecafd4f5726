// The engineering dialogs' process-wide state, reset as one part of the program state: the
// station sheet's settings and the link the layers above installed.
#include "korvo/engineering/StationSheetLink.h"
#include "korvo/engineering/SystemSettingsSettings.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetEngineeringState()
{
    ReconstructInPlace(GetSystemSettingsSettings());
    CSeam<StationSheetLink>::Install(nullptr);
}

const CProgramStatePart g_engineeringState("engineering", &ResetEngineeringState);
} // namespace
