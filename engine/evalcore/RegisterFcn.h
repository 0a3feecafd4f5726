// CRegisterFcn: one package's registry of its plain functions under stable text
// identifiers, so that stored scripts name a function as "package\identifier". Every
// registry enters the class-wide list when it is constructed; lookups consult the list in
// construction order.
#pragma once

#include "platform/base/Map.h"
#include "platform/base/String.h"

#include <vector>

// A map from a pointer to constant text. The text is not copied: it must outlive the map.
class CMapPtrToString : public CMapPtrToPtr
{
public:
    void SetAt(void* key, const char* text);
    // 1 and the text when found; 0 and none otherwise.
    BOOL Lookup(void* key, const char*& text) const;
};

// One registration of a package: the function, then its identifier.
struct SRegFcn
{
    void* m_pFcn;
    const char* m_pszID;
};

class CRegisterFcn
{
public:
    CRegisterFcn();
    ~CRegisterFcn();
    CRegisterFcn(const CRegisterFcn&) = delete;
    CRegisterFcn& operator=(const CRegisterFcn&) = delete;

    // Enters both directions; a repeated pointer or identifier replaces the earlier entry
    // in that direction. Every call counts.
    void Register(void* fcn, const char* id);
    void Register(SRegFcn* record);
    void RegisterArray(SRegFcn* records, int count);
    BOOL BelongsHere(const char* package) const;
    const char* GetID(void* fcn) const;
    void* GetFcn(const char* id) const;

    void SetPackageName(const char* name) { m_strPackage = name ? name : ""; }
    const CString& GetPackageName() const { return m_strPackage; }
    DWORD GetRegCount() const { return m_nRegCount; }

    // "package\identifier" of the first registry (in construction order) that knows the
    // pointer; 0 and an empty text when none does.
    static int GetRegID(void* fcn, CString& out);
    // The pointer registered under "package\identifier" in the first registry of that
    // package name; a text without "\" names the package "". None when nothing matches.
    static void* GetRegFcn(const char* composite);
    // The registries in construction order.
    static const std::vector<CRegisterFcn*>& RegFcnArray();

private:
    DWORD m_nRegCount = 0;
    CString m_strPackage;
    CMapPtrToString m_mapPtrToID;
    CMapStringToPtr m_mapIDToPtr;
};
