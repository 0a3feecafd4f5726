// The list of known servers.
#include "korvo/model/ServerList.h"

#include "korvo/model/SysDescription.h"

#include <memory>

// Keeps the server descriptions in one owning pointer array, which the destructor empties by
// deleting its entries. The loaders hand over an entry only after its settings were read, and
// saving walks the same array, passing over the internal ones. A search runs in the order of
// adding, so the first of two equal names is found.
CServerList::~CServerList()
{
    DeleteAll();
}

SysDescription* CServerList::GetAt(int index) const
{
    return m_descriptions.GetAt(index);
}

SysDescription* CServerList::Find(const char* name) const
{
    for (int i = 0; i < m_descriptions.GetSize(); ++i)
    {
        if (m_descriptions.GetAt(i)->GetName() == name)
            return m_descriptions.GetAt(i);
    }
    return nullptr;
}

void CServerList::Add(SysDescription* description)
{
    m_descriptions.Add(description);
}

void CServerList::DeleteAll()
{
    for (int i = 0; i < m_descriptions.GetSize(); ++i)
        delete m_descriptions.GetAt(i);
    m_descriptions.RemoveAll();
}

void CServerList::AddInternalDescriptions()
{
    Add(new SysDescription(SysDescription::kSystemValues));
    Add(new SysDescription(SysDescription::kProcessMemory));
}

bool CServerList::AddFromRegistry(const char* name)
{
    // The unique_ptr deletes the description when loading fails; release() hands it to the list.
    auto description = std::make_unique<SysDescription>();
    description->SetName(name);
    if (!description->LoadFromRegistry())
        return false;
    Add(description.release());
    return true;
}

bool CServerList::AddFromProfile(const char* name)
{
    auto description = std::make_unique<SysDescription>();
    description->SetName(name);
    if (!description->LoadFromProfile())
        return false;
    Add(description.release());
    return true;
}

void CServerList::SaveToRegistry(HKEY)
{
    // Declared outside the loop so that the saves share one flag and a failure is shown once.
    BOOL showError = TRUE;
    for (int i = 0; i < m_descriptions.GetSize(); ++i)
    {
        SysDescription* description = m_descriptions.GetAt(i);
        if (!description->IsInternal())
            description->SaveToRegistry(&showError);
    }
}
