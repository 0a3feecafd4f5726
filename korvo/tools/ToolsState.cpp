// The operator tools' process-wide state, reset as one part of the program state: the report
// print sheet's and the trend window's settings, what the variable selection dialog keeps
// between openings, and the published list of check errors.
#include "korvo/tools/ErrArray.h"
#include "korvo/tools/ProtokolSheetSettings.h"
#include "korvo/tools/SelectParamDlg.h"
#include "korvo/tools/SetGraphWndSheetSettings.h"
#include "korvo/tools/TrendGraphDefinition.h"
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
    ResetCheckErrors();
    CSeam<TrendGraphHost>::Install(nullptr);
}

const CProgramStatePart g_toolsState("tools", &ResetToolsState);
} // namespace
