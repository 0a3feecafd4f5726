// CDLL: the identity of one library of the script engine (EVALCORE, NUMSET, TRANSP): its
// kind, names, version, module handles and its registry of function identifiers. Each
// library has one; it is attached when the library is loaded and detached when it goes.
#pragma once

#include "engine/evalcore/RegisterFcn.h"
#include "platform/base/String.h"

class CDLL
{
public:
    enum Reason : DWORD
    {
        reasonDetach = 0,
        reasonAttach = 1
    };

    // Called at the end of construction; a package registers its function identifiers
    // there (GetRegFcn).
    using InitRoutine = void (*)(CDLL& dll);

    // The short name is the library's file name as the stored identifiers use it
    // ("EVALCORE.DLL"); it also names the function registry.
    CDLL(const char* shortName, WORD kind, DWORD version, InitRoutine init = nullptr);
    CDLL(const CDLL&) = delete;
    CDLL& operator=(const CDLL&) = delete;
    ~CDLL();

    // Attach (reason 1) calls Init, detach (reason 0) calls Close; always 1.
    virtual BOOL DllMain(HINSTANCE instance, DWORD reason, void* reserved);
    // Keeps the instance, sets up the module records and appends the library to the list
    // of attached libraries.
    virtual void Init(HINSTANCE instance);
    // Forgets the instance and the module record.
    virtual void Close();

    // The string `id` of this library's own resources; empty for 0 and while no switch of
    // resource modules is installed.
    void LoadStringA(CString& out, UINT id);

    void SetPathName(const char* path) { m_strPathName = path ? path : ""; }
    const CString& GetPathName() const { return m_strPathName; }
    const CString& GetShortName() const { return m_strShortName; }
    WORD GetKind() const { return m_wKind; }
    DWORD GetVersion() const { return m_dwVersion; }
    HINSTANCE GetInstance() const { return m_hInstance; }
    HINSTANCE GetModule() const;
    HINSTANCE GetRcModule() const;
    // The next attached library, in order of attachment.
    CDLL* GetNextDLL() const;
    CRegisterFcn& GetRegFcn() { return m_regFcn; }

    // The first attached library.
    static CDLL* GetFirstDLL();

    // Makes a module's resources current and returns the module that was current. The
    // user-interface layer installs it with its resource modules.
    using ResourceModuleSwitch = HINSTANCE (*)(HINSTANCE module);
    static void SetResourceModuleSwitch(ResourceModuleSwitch change);

private:
    // What the class library keeps of an attached library.
    struct ModuleRecord
    {
        HINSTANCE module = nullptr;
        HINSTANCE resources = nullptr;
        CDLL* next = nullptr;
    };
    struct ExtensionModule
    {
        BOOL initialized = FALSE;
        HINSTANCE module = nullptr;
        HINSTANCE resources = nullptr;
    };

    void Unlink();

    WORD m_wKind;
    ModuleRecord* m_pRecord = nullptr;
    ExtensionModule m_extension;
    HINSTANCE m_hInstance = nullptr;
    CString m_strPathName;
    CString m_strShortName;
    DWORD m_dwVersion;
    CRegisterFcn m_regFcn;
};
