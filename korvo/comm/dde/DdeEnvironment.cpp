// The seam of what the conversations read of the application, until it installs its own.
#include "korvo/comm/dde/DdeEnvironment.h"

#include "platform/base/SystemInfo.h"
#include "platform/ui/Clipboard.h"

namespace
{
// Looks the four registered formats up by name on first use and keeps their numbers, so later
// calls only read the table. The static instance below sits in the seam slot and answers until
// another environment is installed.
DdeEnvironment g_seam;

constexpr const char* kFormatNames[4] = {"KORVO - OpcParameter", "KORVO - OpcParameterFull",
                                         "NKorvo_DDE_init", "NKorvo_DDE_wr"};
} // namespace

// Every value of every conversation asks for the formats: they are looked up once.
UINT DdeEnvironment::Format(int index)
{
    // Zero marks a format not looked up yet; a failed registration also leaves zero, so the next
    // call tries again.
    if (!m_formats[index])
        m_formats[index] = ::RegisterClipboardFormat(kFormatNames[index]);
    return m_formats[index];
}

void DdeEnvironment::ForgetFormats()
{
    for (UINT& format : m_formats)
        format = 0;
    // The list holds a copy of a looked-up number, so it has to go together with the table.
    m_clientFormats.clear();
}

UINT DdeEnvironment::GetParameterFormat()
{
    return Format(0);
}

UINT DdeEnvironment::GetParameterFullFormat()
{
    return Format(1);
}

UINT DdeEnvironment::GetBlockInitFormat()
{
    return Format(2);
}

UINT DdeEnvironment::GetBlockWriteFormat()
{
    return Format(3);
}

const std::vector<UINT>& DdeEnvironment::GetClientFormats()
{
    if (m_clientFormats.empty())
        m_clientFormats = {CF_TEXT, GetParameterFullFormat()};
    return m_clientFormats;
}

CString DdeEnvironment::GetComputerName()
{
    char name[30] = {};
    DWORD size = sizeof(name);
    // The size goes in as the buffer's capacity with the terminator and comes back as the length
    // without it.
    if (!::GetComputerNameA(name, &size) || size == 0)
        return "NoName";
    return CString(name, static_cast<int>(size));
}

CPMaker* DdeEnvironment::FindVariable(const char*)
{
    return nullptr;
}

template <> CSeam<DdeEnvironment>::Slot CSeam<DdeEnvironment>::s_slot{&g_seam};

void ResetDdeEnvironment()
{
    CSeam<DdeEnvironment>::Install(nullptr);
    g_seam.ForgetFormats();
}
