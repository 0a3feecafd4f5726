// References: descriptions of how to reach a part of another argument, a member by name
// (CMemberBase) or an element by up to three indexes (CIndexBase). A reference argument
// combines one with its parent argument. No argument type of the system offers members or
// indexes; the classes fix the interface for packages that do.
#pragma once

#include "engine/evalcore/MathObject.h"

class CArgBase;
class CValueType;

class CReferenceBase : public CMathObject
{
    DECLARE_DYNAMIC(CReferenceBase)
public:
    using CMathObject::GetTypeText;

    virtual CValueType* GetValueType();
    virtual int SetValue(CArgBase* parent, CArgBase* source);
    virtual int GetValue(CArgBase* parent, CArgBase* target);
    virtual BOOL IsValid(CArgBase* parent);
    virtual void SetInvalid(CArgBase* parent);
    virtual BOOL IsCompatible(CArgBase* source);
    virtual void Clear(CArgBase* parent);
    virtual void SetTrueFalse(CArgBase* parent, int value);
    virtual const char* GetTypeText(CArgBase* parent);
    virtual int SerializeValue(CArgBase* parent, CArchive& ar);
};

class CMemberBase : public CReferenceBase
{
    DECLARE_DYNAMIC(CMemberBase)
public:
    explicit CMemberBase(const char* name);
    const char* GetName() override;
    // A new member argument of `parent` through this member, owned by the caller.
    CArgBase* GetArg(CArgBase* parent);

private:
    CString m_strName;
};

class CIndexBase : public CReferenceBase
{
    DECLARE_DYNAMIC(CIndexBase)
public:
    using CReferenceBase::Clear;
    using CReferenceBase::GetValue;
    using CReferenceBase::IsValid;
    using CReferenceBase::SerializeValue;
    using CReferenceBase::SetInvalid;
    using CReferenceBase::SetTrueFalse;
    using CReferenceBase::SetValue;

    virtual int GetDim();
    virtual int GetDimSize(CArgBase* parent, int dim);
    // The index of dimension `dim` that `indexArg` gives; 0 when it gives no valid index.
    virtual int GetIndex(CArgBase* parent, int dim, CArgBase* indexArg, int& index);
    virtual BOOL IsValid(CArgBase* parent, int i1, int i2, int i3);
    virtual void SetInvalid(CArgBase* parent, int i1, int i2, int i3);
    virtual int SetValue(CArgBase* parent, CArgBase* source, int i1, int i2, int i3);
    virtual int GetValue(CArgBase* parent, CArgBase* target, int i1, int i2, int i3);
    virtual void Clear(CArgBase* parent, int i1, int i2, int i3);
    virtual void SetTrueFalse(CArgBase* parent, int value, int i1, int i2, int i3);
    virtual int SerializeValue(CArgBase* parent, CArchive& ar, int i1, int i2, int i3);

    // A new index argument of 1, 2 or 3 dimensions (as GetDim says), owned by the caller;
    // none for any other dimension count.
    CArgBase* GetArg(CArgBase* parent, CArgBase* a1, CArgBase* a2, CArgBase* a3);
};
