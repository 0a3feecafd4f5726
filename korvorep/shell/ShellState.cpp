// The shell's process-wide state, reset as one part of the program state: the parts that
// are built apart from it and installed at start.
#include "korvorep/shell/ShellSeams.h"

#include "korvo/util/ProgramState.h"

template <> CSeam<ReportEngine>::Slot CSeam<ReportEngine>::s_slot{};
template <> CSeam<SystemDescriptionReader>::Slot CSeam<SystemDescriptionReader>::s_slot{};
template <> CSeam<VariableValidityDialog>::Slot CSeam<VariableValidityDialog>::s_slot{};

namespace
{
void ResetShellState()
{
    CSeam<ReportEngine>::Install(nullptr);
    CSeam<SystemDescriptionReader>::Install(nullptr);
    CSeam<VariableValidityDialog>::Install(nullptr);
}

const CProgramStatePart g_shellState("korvorep/shell", &ResetShellState);
} // namespace
