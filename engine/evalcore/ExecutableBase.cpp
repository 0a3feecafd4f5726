// CExecutableBase: running a script class written as C++ source, and the class registry.
#include "engine/evalcore/ExecutableBase.h"

// Runs a script object and keeps the table that finds script classes by name. Execute empties the
// error list, refuses an object that is not marked initialised, prepares it once through
// DoExecuteInit and hands over to the derived Run. The registry is static, so one table serves the
// whole program, and Register fills it before Find or FindAndCreate can answer for a name.
IMPLEMENT_DYNAMIC(CExecutableBase, CObject)

CMapStringToPtr CExecutableBase::m_mapNameToClass;
CTypedPtrArray<CPtrArray, CRuntimeClass*> CExecutableBase::m_rtaRegClasses;
CStringArray CExecutableBase::m_saRegNames;

namespace
{
const char kNotInitialized[] = "Executable not initialized.";
} // namespace

CExecutableBase::CExecutableBase() = default;

BOOL CExecutableBase::Execute()
{
    m_saErrors.RemoveAll();
    if (!m_bInitialized)
    {
        m_saErrors.Add(kNotInitialized);
        return FALSE;
    }
    if (m_bFirstRun)
    {
        if (!DoExecuteInit())
            return FALSE;
        // Cleared only after DoExecuteInit succeeded. ExecuteInit leaves this flag alone, so a
        // first Execute after it prepares the object again.
        m_bFirstRun = 0;
    }
    return Run() ? TRUE : FALSE;
}

BOOL CExecutableBase::ExecuteInit()
{
    m_saErrors.RemoveAll();
    if (!m_bInitialized)
    {
        m_saErrors.Add(kNotInitialized);
        return FALSE;
    }
    return DoExecuteInit();
}

BOOL CExecutableBase::DoExecuteInit()
{
    return TRUE;
}

BOOL CExecutableBase::GetErrors(CStringArray& errors)
{
    // With no errors the caller's array is left untouched, not emptied.
    if (m_saErrors.GetSize() == 0)
        return FALSE;
    errors.Copy(m_saErrors);
    return TRUE;
}

BOOL CExecutableBase::Register(CRuntimeClass* runtimeClass, const char* name)
{
    void* filed = nullptr;
    if (!runtimeClass || !name || m_mapNameToClass.Lookup(name, filed))
        return FALSE;
    // The map and both arrays change together, so index i names the same class in m_rtaRegClasses
    // and m_saRegNames.
    m_mapNameToClass.SetAt(name, runtimeClass);
    m_rtaRegClasses.Add(runtimeClass);
    m_saRegNames.Add(name);
    return TRUE;
}

CRuntimeClass* CExecutableBase::Find(const char* name)
{
    void* filed = nullptr;
    if (!name || !m_mapNameToClass.Lookup(name, filed))
        return nullptr;
    return static_cast<CRuntimeClass*>(filed);
}

CExecutableBase* CExecutableBase::FindAndCreate(const char* name)
{
    CRuntimeClass* runtimeClass = Find(name);
    CObject* made = runtimeClass ? runtimeClass->CreateObject() : nullptr;
    if (!made)
        return nullptr;
    // Register takes any runtime class, so the kind must be proved before the cast. The caller
    // owns the object returned.
    if (made->IsKindOf(RUNTIME_CLASS(CExecutableBase)))
        return static_cast<CExecutableBase*>(made);
    delete made;
    return nullptr;
}
