// References: the do-nothing defaults that pass validity to the parent.
#include "engine/evalcore/ReferenceBase.h"

#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/ReferenceArg.h"
#include "engine/evalcore/ValueType.h"

// Supplies the fallback behaviour for references to a member or an indexed element. Reading,
// writing and storing report 0, no source is compatible, and validity is taken from the parent
// argument, so a derived class overrides just what it supports. GetArg closes the circle: it wraps
// the reference and a parent into a new argument, whose operations call back into these virtual
// methods.
IMPLEMENT_DYNAMIC(CReferenceBase, CMathObject)
IMPLEMENT_DYNAMIC(CMemberBase, CReferenceBase)
IMPLEMENT_DYNAMIC(CIndexBase, CReferenceBase)

CValueType* CReferenceBase::GetValueType()
{
    return nullptr;
}

int CReferenceBase::SetValue(CArgBase*, CArgBase*)
{
    return 0;
}

int CReferenceBase::GetValue(CArgBase*, CArgBase*)
{
    return 0;
}

BOOL CReferenceBase::IsValid(CArgBase* parent)
{
    // The part counts as valid exactly when its parent does; no parent means invalid.
    return parent ? parent->IsValid() : FALSE;
}

void CReferenceBase::SetInvalid(CArgBase* parent)
{
    // Invalidating one part invalidates the whole parent, matching IsValid, which looks at nothing
    // else.
    if (parent)
        parent->SetInvalid();
}

BOOL CReferenceBase::IsCompatible(CArgBase*)
{
    // Refusing every source makes the argument's CheckAssignType return null, so no assignment
    // action is offered by default.
    return FALSE;
}

void CReferenceBase::Clear(CArgBase*) {}

void CReferenceBase::SetTrueFalse(CArgBase*, int) {}

const char* CReferenceBase::GetTypeText(CArgBase*)
{
    CValueType* type = GetValueType();
    // Without a value type the text comes from CValueType's lookup for type 0, so the caller still
    // gets a name.
    return type ? type->GetName() : CValueType::GetName(WORD{0});
}

int CReferenceBase::SerializeValue(CArgBase*, CArchive&)
{
    return 0;
}

CMemberBase::CMemberBase(const char* name) : m_strName(name ? name : "") {}

const char* CMemberBase::GetName()
{
    return m_strName;
}

CArgBase* CMemberBase::GetArg(CArgBase* parent)
{
    // The new argument keeps plain pointers to the parent and to this member, so both must outlive
    // it.
    return new CMemberArg(parent, this);
}

int CIndexBase::GetDim()
{
    return 0;
}

int CIndexBase::GetDimSize(CArgBase*, int)
{
    return 0;
}

int CIndexBase::GetIndex(CArgBase*, int, CArgBase* indexArg, int& index)
{
    // A null argument gives -1. A negative value is still stored in the output, and only the
    // result 0 marks it unusable; no upper limit is tested here.
    index = indexArg ? static_cast<int>(indexArg->GetIndexValue()) : -1;
    return index >= 0 ? 1 : 0;
}

BOOL CIndexBase::IsValid(CArgBase* parent, int, int, int)
{
    // The index values are ignored: an element is as valid as its parent.
    return parent ? parent->IsValid() : FALSE;
}

void CIndexBase::SetInvalid(CArgBase* parent, int, int, int)
{
    if (parent)
        parent->SetInvalid();
}

int CIndexBase::SetValue(CArgBase*, CArgBase*, int, int, int)
{
    return 0;
}

int CIndexBase::GetValue(CArgBase*, CArgBase*, int, int, int)
{
    return 0;
}

void CIndexBase::Clear(CArgBase*, int, int, int) {}

void CIndexBase::SetTrueFalse(CArgBase*, int, int, int, int) {}

int CIndexBase::SerializeValue(CArgBase*, CArchive&, int, int, int)
{
    return 0;
}

CArgBase* CIndexBase::GetArg(CArgBase* parent, CArgBase* a1, CArgBase* a2, CArgBase* a3)
{
    // The dimension count picks the class, and surplus index arguments are dropped: with GetDim 1,
    // a2 and a3 go unused. The default GetDim of 0 leads to null.
    switch (GetDim())
    {
    case 1:
        return new CIndexArg1(parent, this, a1);
    case 2:
        return new CIndexArg2(parent, this, a1, a2);
    case 3:
        return new CIndexArg3(parent, this, a1, a2, a3);
    default:
        return nullptr;
    }
}
