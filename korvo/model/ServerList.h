// CServerList: the program's list of known communication servers, rebuilt at start from the
// registry (or once from an older installation's profile) by RebuildServerList. It owns its
// descriptions; the two internal ones ("_System", "_Memory") come first.
#pragma once

#include "korvo/util/RegistrySettings.h"

#include "platform/base/Array.h"

class SysDescription;

class CServerList : public ServerListBuilder
{
public:
    CServerList() = default;
    CServerList(const CServerList&) = delete;
    CServerList& operator=(const CServerList&) = delete;
    ~CServerList() override;

    int GetSize() const { return m_descriptions.GetSize(); }
    SysDescription* GetAt(int index) const;
    // The description of this name (exact), or null.
    SysDescription* Find(const char* name) const;
    // Takes ownership.
    void Add(SysDescription* description);
    void DeleteAll();

    void AddInternalDescriptions() override;
    bool AddFromRegistry(const char* name) override;
    bool AddFromProfile(const char* name) override;
    // Writes every description that is not internal; a failure is shown once.
    void SaveToRegistry(HKEY servers) override;

private:
    CTypedPtrArray<CObArray, SysDescription*> m_descriptions;
};
