// Reference arguments: every operation goes through the reference with the parent.
#include "engine/evalcore/ReferenceArg.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/ReferenceBase.h"
#include "engine/evalcore/ValueType.h"

// Lets a part of another argument act as an argument itself. Each operation fetches the reference
// through a virtual getter and forwards to it, passing the parent along; without a reference it
// does nothing or returns an empty, null or zero result. Index arguments take one more step:
// operations on the value first turn their index arguments into three integers and go on only if
// that succeeds. The abstract-like bases return null from their getters, and the concrete classes
// supply the stored pointers.
IMPLEMENT_DYNCREATE(CMemberArgBase, CArgBase)
IMPLEMENT_SERIAL(CMemberArg, CMemberArgBase, 0)
IMPLEMENT_DYNCREATE(CIndexArgBase, CArgBase)
IMPLEMENT_SERIAL(CIndexArg1, CIndexArgBase, 0)
IMPLEMENT_SERIAL(CIndexArg2, CIndexArg1, 0)
IMPLEMENT_SERIAL(CIndexArg3, CIndexArg2, 0)

namespace
{
const char* JoinedName(CString& buffer, CArgBase* parent, CMathObject* reference)
{
    // A missing side becomes an empty text while the dot stays: parent "A" and member "B" give
    // "A.B", no member gives "A.". The result points into the caller's buffer.
    buffer = parent ? parent->GetName() : "";
    buffer += ".";
    buffer += reference ? reference->GetName() : "";
    return buffer;
}
} // namespace

const char* CMemberArgBase::GetName()
{
    // The returned text lasts only until GetName is next called on any member argument, so a
    // caller that needs two names at once must copy the first.
    static CString buffer;
    return JoinedName(buffer, GetParent(), GetMember());
}

const char* CMemberArgBase::GetTypeText()
{
    CMemberBase* member = GetMember();
    return member ? member->GetTypeText(GetParent()) : "";
}

const char* CMemberArgBase::GetDescription()
{
    // Kept in the object's own string so that the returned pointer stays usable after the call.
    m_strText = "MemberArgBase";
    return m_strText;
}

// Writes and reads nothing, not even through the base class, so both directions agree. A freshly
// loaded argument therefore has a null parent and member.
void CMemberArgBase::Serialize(CArchive&) {}

BOOL CMemberArgBase::IsReference()
{
    return TRUE;
}

BOOL CMemberArgBase::IsMember()
{
    return TRUE;
}

BOOL CMemberArgBase::IsValid()
{
    CMemberBase* member = GetMember();
    // Without a member the argument is invalid whatever the parent's state; otherwise the member
    // judges, and by default it asks the parent.
    return member ? member->IsValid(GetParent()) : FALSE;
}

void CMemberArgBase::SetInvalid()
{
    if (CMemberBase* member = GetMember())
        member->SetInvalid(GetParent());
}

void CMemberArgBase::Clear()
{
    if (CMemberBase* member = GetMember())
        member->Clear(GetParent());
}

void CMemberArgBase::SetTrueFalse(int value)
{
    if (CMemberBase* member = GetMember())
        member->SetTrueFalse(GetParent(), value);
}

CRuntimeClass* CMemberArgBase::CheckAssignType(CArgBase* source)
{
    CMemberBase* member = GetMember();
    // Returns the class of the action that is to do the assignment, or null when the member
    // refuses the source; nothing is assigned yet.
    return member && member->IsCompatible(source) ? RUNTIME_CLASS(CAssignAction) : nullptr;
}

int CMemberArgBase::Assign(CArgBase* source)
{
    CMemberBase* member = GetMember();
    // The member's own result is passed through, and 0 also stands for a missing member.
    return member ? member->SetValue(GetParent(), source) : 0;
}

int CMemberArgBase::SerializeValue(CArchive& ar)
{
    CMemberBase* member = GetMember();
    return member ? member->SerializeValue(GetParent(), ar) : 0;
}

CValueType* CMemberArgBase::GetValueType()
{
    CMemberBase* member = GetMember();
    return member ? member->GetValueType() : nullptr;
}

CArgBase* CMemberArgBase::GetParent()
{
    return nullptr;
}

CMemberBase* CMemberArgBase::GetMember()
{
    return nullptr;
}

CArgBase* CMemberArg::GetParent()
{
    return m_pParent;
}

CMemberBase* CMemberArg::GetMember()
{
    return m_pMember;
}

const char* CIndexArgBase::GetName()
{
    // A separate buffer from the one for member arguments, overwritten by the next GetName on any
    // index argument.
    static CString buffer;
    return JoinedName(buffer, GetParent(), GetIndex());
}

const char* CIndexArgBase::GetTypeText()
{
    CIndexBase* index = GetIndex();
    return index ? index->GetTypeText(GetParent()) : "";
}

const char* CIndexArgBase::GetDescription()
{
    m_strText = "IndexArgBase";
    return m_strText;
}

void CIndexArgBase::Serialize(CArchive&) {}

BOOL CIndexArgBase::IsReference()
{
    return TRUE;
}

BOOL CIndexArgBase::IsValid()
{
    int i1, i2, i3;
    CIndexBase* index = GetIndex();
    // The three integers start uninitialised; GetIndexes fills them, and the && order makes sure
    // the reference sees them only after every dimension succeeded.
    return index && GetIndexes(i1, i2, i3) ? index->IsValid(GetParent(), i1, i2, i3) : FALSE;
}

void CIndexArgBase::SetInvalid()
{
    int i1, i2, i3;
    CIndexBase* index = GetIndex();
    // An index that cannot be computed makes this a no-op, so the parent is not marked invalid
    // either.
    if (index && GetIndexes(i1, i2, i3))
        index->SetInvalid(GetParent(), i1, i2, i3);
}

void CIndexArgBase::Clear()
{
    int i1, i2, i3;
    CIndexBase* index = GetIndex();
    if (index && GetIndexes(i1, i2, i3))
        index->Clear(GetParent(), i1, i2, i3);
}

void CIndexArgBase::SetTrueFalse(int value)
{
    int i1, i2, i3;
    CIndexBase* index = GetIndex();
    if (index && GetIndexes(i1, i2, i3))
        index->SetTrueFalse(GetParent(), value, i1, i2, i3);
}

CRuntimeClass* CIndexArgBase::CheckAssignType(CArgBase* source)
{
    CIndexBase* index = GetIndex();
    // Only the types matter here, so the index values are not computed; a bad index shows up
    // later, when Assign returns 0.
    return index && index->IsCompatible(source) ? RUNTIME_CLASS(CAssignAction) : nullptr;
}

int CIndexArgBase::Assign(CArgBase* source)
{
    int i1, i2, i3;
    CIndexBase* index = GetIndex();
    // Zero can mean a missing reference, a failed index or a refusal by SetValue; the caller
    // cannot tell them apart.
    return index && GetIndexes(i1, i2, i3) ? index->SetValue(GetParent(), source, i1, i2, i3) : 0;
}

int CIndexArgBase::SerializeValue(CArchive& ar)
{
    int i1, i2, i3;
    CIndexBase* index = GetIndex();
    return index && GetIndexes(i1, i2, i3) ? index->SerializeValue(GetParent(), ar, i1, i2, i3) : 0;
}

CValueType* CIndexArgBase::GetValueType()
{
    CIndexBase* index = GetIndex();
    return index ? index->GetValueType() : nullptr;
}

CArgBase* CIndexArgBase::GetParent()
{
    return nullptr;
}

CIndexBase* CIndexArgBase::GetIndex()
{
    return nullptr;
}

int CIndexArgBase::GetIndexes(int& i1, int& i2, int& i3)
{
    // With zero dimensions the null array is never read. The result is 1 if a reference exists,
    // with all three indexes at -1.
    return ComputeIndexes(nullptr, 0, i1, i2, i3);
}

int CIndexArgBase::ComputeIndexes(CArgBase* const* indexArgs, int dims, int& i1, int& i2, int& i3)
{
    // Set before the null check, so the outputs are defined even on failure, and dimensions beyond
    // the class's count stay at -1.
    i1 = i2 = i3 = -1;
    CIndexBase* index = GetIndex();
    if (!index)
        return 0;
    // Lets the loop address the three separate outputs by dimension number.
    int* out[3] = {&i1, &i2, &i3};
    int ok = 1;
    for (int dim = 0; dim < dims; ++dim)
    {
        // A failure is remembered but the loop goes on, so later dimensions are still filled. With
        // the default GetIndex, two dimensions given 4 and a null argument yield 4, -1, -1 and the
        // result 0.
        if (!index->GetIndex(GetParent(), dim, indexArgs[dim], *out[dim]))
            ok = 0;
    }
    return ok;
}

CArgBase* CIndexArg1::GetParent()
{
    return m_pParent;
}

CIndexBase* CIndexArg1::GetIndex()
{
    return m_pIndex;
}

int CIndexArg1::GetIndexes(int& i1, int& i2, int& i3)
{
    // The position in this array is the dimension number handed to the reference, so the order
    // must match the constructor's arguments.
    CArgBase* args[] = {m_pArg1};
    return ComputeIndexes(args, 1, i1, i2, i3);
}

int CIndexArg2::GetIndexes(int& i1, int& i2, int& i3)
{
    CArgBase* args[] = {m_pArg1, m_pArg2};
    return ComputeIndexes(args, 2, i1, i2, i3);
}

int CIndexArg3::GetIndexes(int& i1, int& i2, int& i3)
{
    CArgBase* args[] = {m_pArg1, m_pArg2, m_pArg3};
    return ComputeIndexes(args, 3, i1, i2, i3);
}
