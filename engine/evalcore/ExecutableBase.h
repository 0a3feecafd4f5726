// CExecutableBase: the base of a script class written as C++ source, and the registry in
// which such classes are filed by name so that a program can create one by its name. The
// source supplies CreateArgSet (binds the script's arguments) and Run (the script's body)
// and marks the object initialised once it can run.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Map.h"
#include "platform/base/Object.h"

class CExecutableBase : public CObject
{
    DECLARE_DYNAMIC(CExecutableBase)
public:
    CExecutableBase();

    virtual BOOL CreateArgSet() = 0;
    // Runs the script: fails with "Executable not initialized." until the object is marked
    // initialised; the first run after construction first runs DoExecuteInit (again at the
    // next run when it fails).
    virtual BOOL Execute();
    virtual BOOL Run() = 0;
    // DoExecuteInit, once the object is initialised.
    virtual BOOL ExecuteInit();
    // The script's own preparation; 1 unless the source overrides it.
    virtual BOOL DoExecuteInit();
    // Copies the errors of the last run; 0 when there are none.
    virtual BOOL GetErrors(CStringArray& errors);

    BOOL IsInitialized() const { return m_bInitialized; }

    // Files a class under a name; 0 for a name already filed (the first stays).
    static BOOL Register(CRuntimeClass* runtimeClass, const char* name);
    // The class filed under the name, or null.
    static CRuntimeClass* Find(const char* name);
    // A new object of the class filed under the name, or null when there is none or it is
    // no executable (the object made is then destroyed).
    static CExecutableBase* FindAndCreate(const char* name);

    static CMapStringToPtr m_mapNameToClass;
    static CTypedPtrArray<CPtrArray, CRuntimeClass*> m_rtaRegClasses;
    static CStringArray m_saRegNames;

protected:
    void SetInitialized(BOOL initialized) { m_bInitialized = initialized ? 1 : 0; }

    int m_bInitialized = 0;
    int m_bFirstRun = 1;
    CStringArray m_saErrors;
};
