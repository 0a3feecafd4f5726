// The operator tools' process-wide state, reset as one part of the program state: the report
// print sheet's and the trend window's settings, and what the variable selection dialog keeps
// between openings.
#include "korvo/tools/ProtokolSheetSettings.h"
#include "korvo/tools/SelectParamDlg.h"
#include "korvo/tools/SetGraphWndSheetSettings.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetToolsState()
{
    CSelectParamDlg::ResetKeptState();
    ReconstructInPlace(GetSetGraphWndSheetSettings());
    ReconstructInPlace(GetCurrentTrendGraphSettings());
    ReconstructInPlace(GetCurrentTrendLimitSettings());
    ReconstructInPlace(g_protokolSettings);
}

const CProgramStatePart g_toolsState("tools", &ResetToolsState);
} // namespace
