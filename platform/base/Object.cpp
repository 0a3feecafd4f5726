// CObject, the process-wide class registry and the dump context.
#include "platform/base/Object.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
// A class record with the number of registrations that hold it. A library that defines a
// class of the same name as the program (the report generator's, probed by the script
// package loader) registers the program's own record when its symbol resolves to the
// program's; unloading it again must not take the program's class away.
struct Registration
{
    CRuntimeClass* record;
    int count;
};

struct ClassRegistry
{
    std::mutex mutex;
    std::unordered_map<std::string, Registration> byName;
};

// Built on first use, so that classes registered during static initialisation of any
// library find it ready; never destroyed, so that late unregistrations stay safe.
ClassRegistry& Registry()
{
    static ClassRegistry* registry = new ClassRegistry;
    return *registry;
}
} // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT afxInit_CObject(RUNTIME_CLASS(CObject));

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* newClass) : m_class(newClass)
{
    ClassRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // The first class of a name wins; a second one of the same name is never found by name.
    auto [it, added] = registry.byName.emplace(newClass->m_lpszClassName, Registration{newClass, 1});
    if (!added && it->second.record == newClass)
        ++it->second.count;
}

AFX_CLASSINIT::~AFX_CLASSINIT()
{
    ClassRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.byName.find(m_class->m_lpszClassName);
    if (it != registry.byName.end() && it->second.record == m_class && --it->second.count == 0)
        registry.byName.erase(it);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* baseClass) const
{
    for (const CRuntimeClass* rc = this; rc; rc = rc->m_pBaseClass)
    {
        if (rc == baseClass)
            return TRUE;
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(const char* className)
{
    if (!className)
        return nullptr;
    ClassRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.byName.find(className);
    return it == registry.byName.end() ? nullptr : it->second.record;
}

CObject* CRuntimeClass::CreateObject(const char* className)
{
    CRuntimeClass* rc = FromName(className);
    return rc ? rc->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&) {}

void CObject::AssertValid() const {}

void CObject::Dump(CDumpContext& dc) const
{
    dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this) << "\n";
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

BOOL CObject::IsKindOf(const CRuntimeClass* rc) const
{
    return GetRuntimeClass()->IsDerivedFrom(rc);
}

CDumpContext& CDumpContext::operator<<(const char* text)
{
    m_text += text ? text : "(null)";
    return *this;
}

CDumpContext& CDumpContext::operator<<(int value)
{
    m_text += std::to_string(value);
    return *this;
}

CDumpContext& CDumpContext::operator<<(unsigned value)
{
    m_text += std::to_string(value);
    return *this;
}

CDumpContext& CDumpContext::operator<<(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    m_text += buffer;
    return *this;
}

CDumpContext& CDumpContext::operator<<(const void* pointer)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "$%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
    m_text += buffer;
    return *this;
}

void AfxAssertFailed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", expression, file, line);
    std::abort();
}
