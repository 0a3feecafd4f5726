// CFcnBase: one typed implementation of an operator. The implementing plain function is
// stored by its registered identifier ("package\identifier", see CRegisterFcn), since a
// function pointer cannot be stored.
#pragma once

#include "engine/evalcore/ArgBase.h"

class CErrorBase;

class CFcnBase : public CMathObject
{
    DECLARE_DYNCREATE(CFcnBase)
public:
    using CMathObject::IsNary;

    CFcnBase();
    explicit CFcnBase(const char* name);

    BOOL IsFcn() override;
    const char* GetName() override;
    BOOL Is0ary() override;
    BOOL Is1ary() override;
    BOOL IsNary() override;
    // The function name, the attributes and, for a function that uses a registered
    // identifier, that identifier; after loading it the function pointer is looked up again.
    void Serialize(CArchive& ar) override;

    virtual void GetNameCPP(CString& out);
    virtual BOOL IsNary(int n);
    virtual BOOL IsIf();
    virtual BOOL IsFor();
    virtual int GetNArguments();
    virtual BOOL CheckX(CArgBase* arg);
    virtual BOOL CheckY(CArgBase* arg);
    virtual BOOL CheckZ(CArgBase* arg);
    virtual BOOL Returns();
    virtual BOOL CheckResType(CArgBase* result);
    virtual CRuntimeClass* GetTmpRuntimeClass();
    virtual CArgBase* GetTempResult();
    virtual CRuntimeClass* GetAcnRuntimeClass();
    virtual int TestValues(CErrorBase* errors, CArgBase* a1, CArgBase* a2);
    virtual int TestValues(CErrorBase* errors, CArgBase* a1);
    virtual void Execute(CArgArray* args, CArgBase* result);
    virtual void Execute(CArgBase* a1, CArgBase* a2, CArgBase* result);
    virtual void Execute(CArgBase* a1, CArgBase* result);
    virtual BOOL UseFcnID();
    // Sets the function pointer again from the stored identifier.
    virtual void GetFromFcnID();

    // Looks the pointer up among the registered functions and keeps "package\identifier"
    // (empty when no registry knows the pointer).
    void SetFcnID(void* fcn);
    DWORD GetAttrib() const { return m_dwAttrib; }
    const CString& GetFcnID() const { return m_strFcnID; }
    const CString& GetFcnName() const { return m_strName; }

protected:
    DWORD m_dwAttrib = 0;
    CString m_strFcnID;
    CString m_strName;
};
