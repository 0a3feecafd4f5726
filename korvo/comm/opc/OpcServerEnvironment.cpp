// The seam of what the OPC server reads of the program, until the application installs its own.
#include "korvo/comm/opc/OpcServerEnvironment.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/ProjectDocumentState.h"

namespace
{
OpcServerEnvironment g_seam;
} // namespace

BOOL OpcServerEnvironment::IsProjectLoaded()
{
    return GetProjectDocumentState().m_pVariables != nullptr;
}

BOOL OpcServerEnvironment::IsRunning()
{
    return GetMainFrameState().IsRunning();
}

CPMaker* OpcServerEnvironment::FindVariable(const char* name)
{
    CProjectDocumentState::VariableIndex* index = GetProjectDocumentState().m_pVariables;
    return index ? index->FindPMakerByName(name) : nullptr;
}

BOOL OpcServerEnvironment::ListVariableNames(std::vector<CString>& names)
{
    names.clear();
    return FALSE;
}

CMutex& OpcServerEnvironment::GetVariableListMutex()
{
    return GetMainFrameState().m_valueMutex;
}

template <> CSeam<OpcServerEnvironment>::Slot CSeam<OpcServerEnvironment>::s_slot{&g_seam};
