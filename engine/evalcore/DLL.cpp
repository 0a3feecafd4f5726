// CDLL: library identities and the list of attached libraries.
#include "engine/evalcore/DLL.h"

namespace
{
// Head of a singly linked list whose next pointers sit in each library's ModuleRecord, so a
// library is listed only while it has a record.
CDLL* g_firstAttached = nullptr;
CDLL::ResourceModuleSwitch g_resourceSwitch = nullptr;
} // namespace

CDLL::CDLL(const char* shortName, WORD kind, DWORD version, InitRoutine init)
    : m_wKind(kind), m_strShortName(shortName ? shortName : ""), m_dwVersion(version)
{
    // The registry gets its name before init runs, so a package registering identifiers there
    // finds it already set.
    m_regFcn.SetPackageName(m_strShortName);
    if (init)
        init(*this);
}

CDLL::~CDLL()
{
    Close();
}

BOOL CDLL::DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == reasonAttach)
        Init(instance);
    else if (reason == reasonDetach)
        Close();
    return TRUE;
}

void CDLL::Init(HINSTANCE instance)
{
    // A repeated attach first leaves the list; otherwise the old record would leak and the library
    // would be linked twice.
    if (m_pRecord)
        Close();
    m_hInstance = instance;
    m_extension.initialized = TRUE;
    m_extension.module = instance;
    m_extension.resources = instance;
    m_pRecord = new ModuleRecord{instance, instance, nullptr};
    // Walks the addresses of the links, so an empty list needs no separate case.
    CDLL** link = &g_firstAttached;
    while (*link)
        link = &(*link)->m_pRecord->next;
    *link = this;
}

void CDLL::Close()
{
    Unlink();
    m_hInstance = nullptr;
}

void CDLL::Unlink()
{
    if (!m_pRecord)
        return;
    for (CDLL** link = &g_firstAttached; *link; link = &(*link)->m_pRecord->next)
    {
        if (*link == this)
        {
            *link = m_pRecord->next;
            break;
        }
    }
    // Deleted after the loop, because the predecessor's new link is read from this record.
    delete m_pRecord;
    m_pRecord = nullptr;
}

void CDLL::LoadStringA(CString& out, UINT id)
{
    out.Empty();
    if (id == 0 || !g_resourceSwitch)
        return;
    const HINSTANCE previous = g_resourceSwitch(GetRcModule());
    out.LoadString(id);
    // Puts back the module that was current, so the lookup does not disturb other resource users.
    g_resourceSwitch(previous);
}

HINSTANCE CDLL::GetModule() const
{
    return m_pRecord ? m_pRecord->module : nullptr;
}

HINSTANCE CDLL::GetRcModule() const
{
    return m_pRecord ? m_pRecord->resources : nullptr;
}

CDLL* CDLL::GetNextDLL() const
{
    return m_pRecord ? m_pRecord->next : nullptr;
}

CDLL* CDLL::GetFirstDLL()
{
    return g_firstAttached;
}

void CDLL::SetResourceModuleSwitch(ResourceModuleSwitch change)
{
    g_resourceSwitch = change;
}
