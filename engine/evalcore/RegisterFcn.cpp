// CRegisterFcn: the registries of function identifiers.
#include "engine/evalcore/RegisterFcn.h"

#include <algorithm>
#include <cstring>

namespace
{
// Made on first use and never destroyed: packages construct their registries while they
// load, before or after this library's own statics.
std::vector<CRegisterFcn*>& Registries()
{
    // A function-local static is built on the first call, so a registry constructed during static
    // initialisation already finds the list ready.
    static auto* registries = new std::vector<CRegisterFcn*>;
    return *registries;
}
} // namespace

void CMapPtrToString::SetAt(void* key, const char* text)
{
    // The base map holds untyped non-const pointers; the cast only fits the text into it, and
    // Lookup hands it back as const.
    CMapPtrToPtr::SetAt(key, const_cast<char*>(text));
}

BOOL CMapPtrToString::Lookup(void* key, const char*& text) const
{
    void* value = nullptr;
    if (!CMapPtrToPtr::Lookup(key, value))
    {
        // Cleared on a miss so that the caller never keeps an old pointer.
        text = nullptr;
        return FALSE;
    }
    text = static_cast<const char*>(value);
    return TRUE;
}

CRegisterFcn::CRegisterFcn()
{
    Registries().push_back(this);
}

CRegisterFcn::~CRegisterFcn()
{
    // A package that is unloaded takes its registry out of the list.
    auto& registries = Registries();
    // The remaining registries keep their relative order, on which the first-match lookups depend.
    registries.erase(std::remove(registries.begin(), registries.end(), this), registries.end());
}

void CRegisterFcn::Register(void* fcn, const char* id)
{
    ++m_nRegCount;
    // The identifier's address is stored, not its characters, so it must stay valid as long as the
    // registry; string literals fit.
    m_mapPtrToID.SetAt(fcn, id);
    m_mapIDToPtr.SetAt(id ? id : "", fcn);
}

void CRegisterFcn::Register(SRegFcn* record)
{
    if (record)
        Register(record->m_pFcn, record->m_pszID);
}

void CRegisterFcn::RegisterArray(SRegFcn* records, int count)
{
    // A null array ends the loop at once, and null function pointers inside records are not
    // filtered out.
    for (int i = 0; records && i < count; ++i)
        Register(&records[i]);
}

BOOL CRegisterFcn::BelongsHere(const char* package) const
{
    // A null name belongs to no package, not even to a registry whose package name is empty.
    return package && m_strPackage == package;
}

const char* CRegisterFcn::GetID(void* fcn) const
{
    const char* id = nullptr;
    return m_mapPtrToID.Lookup(fcn, id) ? id : nullptr;
}

void* CRegisterFcn::GetFcn(const char* id) const
{
    void* fcn = nullptr;
    return id && m_mapIDToPtr.Lookup(id, fcn) ? fcn : nullptr;
}

int CRegisterFcn::GetRegID(void* fcn, CString& out)
{
    // Emptied first, so a failed search leaves no earlier text behind.
    out.Empty();
    for (CRegisterFcn* registry : Registries())
    {
        if (const char* id = registry->GetID(fcn))
        {
            // This is the form GetRegFcn takes apart again: package "P" and identifier "f" give
            // "P\f".
            out = registry->m_strPackage + "\\" + id;
            return 1;
        }
    }
    return 0;
}

void* CRegisterFcn::GetRegFcn(const char* composite)
{
    if (!composite)
        return nullptr;
    // The first backslash splits the text, so "P\a\b" means package "P" and identifier "a\b"; a
    // package name containing one could not be found again.
    const char* separator = std::strchr(composite, '\\');
    const CString package =
        separator ? CString(composite, static_cast<int>(separator - composite)) : CString();
    const char* id = separator ? separator + 1 : composite;
    for (CRegisterFcn* registry : Registries())
    {
        if (registry->m_strPackage == package)
            return registry->GetFcn(id);
    }
    return nullptr;
}

const std::vector<CRegisterFcn*>& CRegisterFcn::RegFcnArray()
{
    return Registries();
}
