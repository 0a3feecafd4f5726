// The shell's process-wide state, reset as one part of the program state: the parts that
// are built apart from it and installed at start.
#include "korvorep/shell/ShellSeams.h"

#include "korvo/util/ProgramState.h"

namespace
{
ReportEngine* g_engine = nullptr;
SystemDescriptionReader* g_reader = nullptr;
VariableValidityDialog* g_validityDialog = nullptr;

void ResetShellState()
{
    g_engine = nullptr;
    g_reader = nullptr;
    g_validityDialog = nullptr;
}

const CProgramStatePart g_shellState("korvorep/shell", &ResetShellState);
} // namespace

ReportEngine* InstallReportEngine(ReportEngine* engine)
{
    ReportEngine* previous = g_engine;
    g_engine = engine;
    return previous;
}

ReportEngine* GetReportEngine()
{
    return g_engine;
}

SystemDescriptionReader* InstallSystemDescriptionReader(SystemDescriptionReader* reader)
{
    SystemDescriptionReader* previous = g_reader;
    g_reader = reader;
    return previous;
}

SystemDescriptionReader* GetSystemDescriptionReader()
{
    return g_reader;
}

VariableValidityDialog* InstallVariableValidityDialog(VariableValidityDialog* dialog)
{
    VariableValidityDialog* previous = g_validityDialog;
    g_validityDialog = dialog;
    return previous;
}

VariableValidityDialog* GetVariableValidityDialog()
{
    return g_validityDialog;
}
