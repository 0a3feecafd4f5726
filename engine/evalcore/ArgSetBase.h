// CArgSetBase: the interface of an argument set, the arguments a script can name. It also
// holds the stored form of every set: the count, then each argument as an object.
#pragma once

#include "engine/evalcore/MathClassList.h"
#include "engine/evalcore/MathObject.h"

class CArgBase;
class CCPPBase;

class CArgSetBase : public CMathObject
{
    DECLARE_DYNCREATE(CArgSetBase)
    DECLARE_MATH_REGISTRY()
public:
    using CMathObject::GetName;

    BOOL IsArgSet() override;
    // Storing: the count (32 bits), then each argument in index order. Loading empties the
    // set first (DeleteAll) and adds what it reads.
    void Serialize(CArchive& ar) override;

    virtual LONG GetCount();
    virtual BOOL CanAddArg();
    virtual void AddArg(CArgBase* arg);
    virtual CArgBase* AddArg();
    // Finds the argument by identity and deletes it by index; 0 when it is not in the set.
    virtual int DelArg(CArgBase* arg);
    virtual void DelArg(LONG index);
    // Whether the set destroys its arguments in DeleteAll.
    virtual int DeleteMembers();
    virtual void DeleteAll();
    virtual CArgBase* GetArg(const char* name);
    virtual CArgBase* GetArg(LONG index);
    virtual LONG GetIdx(const char* name);
    virtual LONG GetIdx(CArgBase* arg);
    virtual const char* GetName(LONG index);
    virtual const char* GetName(CArgBase* arg);
    virtual CArgBase* AddTempArg(CRuntimeClass* argClass);
    virtual CArgBase* AddConstArg(CRuntimeClass* argClass);
    virtual CArgBase* AddConstArg(const char* text);
    virtual CArgBase* AddConstArg(float value, const char* text);
    virtual CArgBase* AddConstArg(LONG value, const char* text);
    virtual int ReadKorvoSyd(FILE* file);
    virtual int ReadKorvoSyd(const char* path);
    virtual int MakeCPP(CCPPBase* cpp);

    void Add(CArgSetBase* other);
};
