// COperSetBase: the interface of an operator set, the operators a script can use, grouped
// for display and help.
#pragma once

#include "engine/evalcore/MathClassList.h"
#include "engine/evalcore/MathObject.h"
#include "platform/base/Array.h"

class COperBase;
class COperSet;

// The operators of a set or of one of its groups.
using COperArray = CTypedPtrArray<CPtrArray, COperBase*>;

class COperSetBase : public CMathObject
{
    DECLARE_DYNCREATE(COperSetBase)
    DECLARE_MATH_REGISTRY()
public:
    using CMathObject::GetName;
    using CMathObject::Trace;

    BOOL IsOperSet() override;
    const char* GetName() override;
    // The set's address ("%p ") followed by its name; replaces what `out` held.
    void Trace(CString& out, int withValue) override;

    virtual const char* GetName(LONG index);
    virtual const char* GetName(COperBase* oper);
    virtual LONG GetCount();
    virtual COperBase* GetOper(const char* name);
    virtual COperBase* GetOper(LONG index);
    // The first operator in index order of exactly this name (case-sensitive), or -1.
    virtual LONG GetIdx(const char* name);
    virtual LONG GetIdx(COperBase* oper);
    virtual int GetGroupCount();
    virtual const char* GetGroupName(int group);
    virtual COperArray* GetGroup(int group);
    virtual int DeleteMembers();
    virtual void DeleteAll();

    void Add(COperBase* oper, UINT helpId = 0);
    void Add(COperSet* other);
    void AddGroup(const char* name);
    // The help of every operator in index order, appended.
    void GetAllHelps(CString& out);
    // The same text written to a file (replaced); nothing happens when it cannot be opened.
    void GetAllHelps(const char* path);
};
