// The seam of what the conversations read of the application, until it installs its own.
#include "korvo/comm/DdeEnvironment.h"

#include "platform/base/SystemInfo.h"
#include "platform/ui/Clipboard.h"

namespace
{
// Not owned here; null means that the built-in default below answers.
DdeEnvironment* g_installed = nullptr;
}

// Windows gives the same number for the same name throughout the session, so both partners of a
// conversation agree on a format by its name, and repeated calls do no harm.
UINT DdeEnvironment::GetParameterFormat()
{
    return ::RegisterClipboardFormat("KORVO - OpcParameter");
}

UINT DdeEnvironment::GetParameterFullFormat()
{
    return ::RegisterClipboardFormat("KORVO - OpcParameterFull");
}

UINT DdeEnvironment::GetBlockInitFormat()
{
    return ::RegisterClipboardFormat("NKorvo_DDE_init");
}

UINT DdeEnvironment::GetBlockWriteFormat()
{
    return ::RegisterClipboardFormat("NKorvo_DDE_wr");
}

// The list is rebuilt in the member on each call, so a returned reference sees the next rebuild.
const std::vector<UINT>& DdeEnvironment::GetClientFormats()
{
    m_clientFormats = {CF_TEXT, GetParameterFullFormat()};
    return m_clientFormats;
}

CString DdeEnvironment::GetComputerName()
{
    char name[30] = {};
    DWORD size = sizeof(name);
    if (!::GetComputerNameA(name, &size) || size == 0)
        return "NoName";
    // On success size counts the characters without the terminating zero.
    return CString(name, static_cast<int>(size));
}

CPMaker* DdeEnvironment::FindVariable(const char*)
{
    return nullptr;
}

DdeEnvironment& GetDdeEnvironment()
{
    static DdeEnvironment seam;
    return g_installed ? *g_installed : seam;
}

// Null brings the default back.
void SetDdeEnvironment(DdeEnvironment* environment)
{
    g_installed = environment;
}

DdeEnvironment* GetInstalledDdeEnvironment()
{
    return g_installed;
}
