// CArgBase: defaults of the argument interface and the value records.
#include "engine/evalcore/ArgBase.h"

#include "engine/evalcore/CPPBase.h"
#include "engine/evalcore/ValueType.h"
#include "platform/base/Archive.h"

#include <cmath>

// Gives the argument operations their defaults, so that a derived argument overrides just what it
// supports: setters do nothing and lookups mostly find nothing, while existence and validity
// answer yes. The real work is in the value records. The SerializeValue overloads that take a
// value go through SerializeType, which writes the argument's own type identifier or compares the
// stored one, and then move the value and the validity word in the same order both ways. The
// static SerializeValueLF pair is tied to no argument's type and converts between long and float
// records, using FloatToLong in one direction.
IMPLEMENT_DYNCREATE(CArgBase, CMathObject)
IMPLEMENT_MATH_REGISTRY(CArgBase)

LONG FloatToLong(double value)
{
    const double truncated = std::trunc(value);
    // NaN fails both comparisons; 2^63 itself is already outside the 64-bit range.
    if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0))
        return 0;
    // The range test has to come first, because casting a double that does not fit the target
    // integer is undefined in C++.
    const auto wide = static_cast<long long>(truncated);
    // Going through unsigned types keeps exactly the low 32 bits: 4294967298.7 truncates to 2^32 +
    // 2 and gives 2, and 2147483648.0 gives -2147483648.
    return static_cast<LONG>(static_cast<std::uint32_t>(static_cast<unsigned long long>(wide)));
}

int CArgBase::GetType()
{
    return 0;
}

BOOL CArgBase::IsArg()
{
    return TRUE;
}

const char* CArgBase::GetName()
{
    return "";
}

const char* CArgBase::GetDescription()
{
    // Kept in a member so that the returned pointer stays usable after the call, until the member
    // is next changed.
    m_strText = "ArgBase";
    return m_strText;
}

void CArgBase::GetNameCPP(CString& out)
{
    // Appends instead of replacing, since MakeCPP passes the emitter's whole text; an argument
    // named x adds "Arg_x".
    out += "Arg_";
    out += GetName();
}

int CArgBase::GetArgCount()
{
    return 0;
}

CArgBase* CArgBase::GetMember(const char*)
{
    return nullptr;
}

CArgBase* CArgBase::GetIndex(CArgBase*, CArgBase*, CArgBase*)
{
    return nullptr;
}

CArgBase* CArgBase::GetArg(int index)
{
    return index == 0 ? this : nullptr;
}

BOOL CArgBase::IsArgList()
{
    return FALSE;
}

BOOL CArgBase::IsBrackets()
{
    return FALSE;
}

BOOL CArgBase::IsTemp()
{
    return FALSE;
}

BOOL CArgBase::IsReference()
{
    return FALSE;
}

BOOL CArgBase::IsValid()
{
    return TRUE;
}

BOOL CArgBase::Exists()
{
    return TRUE;
}

BOOL CArgBase::HasValidity()
{
    return TRUE;
}

// No flag is stored here, so IsValid still answers TRUE afterwards; a class with real validity
// overrides both.
void CArgBase::SetInvalid() {}

void CArgBase::Clear() {}

void CArgBase::SetTrueFalse(int) {}

void CArgBase::SetValid() {}

int CArgBase::EditValue()
{
    return 0;
}

BOOL CArgBase::IsStatic()
{
    return FALSE;
}

BOOL CArgBase::IsConst()
{
    return FALSE;
}

BOOL CArgBase::IsMember()
{
    return FALSE;
}

int CArgBase::GetArgType()
{
    return 0;
}

const char* CArgBase::GetArgTypeName()
{
    return "Argument";
}

void CArgBase::NameToFile(FILE*) {}

void CArgBase::ValueToFile(FILE*) {}

CRuntimeClass* CArgBase::CheckAssignType(CArgBase*)
{
    return nullptr;
}

int CArgBase::Assign(CArgBase*)
{
    return 0;
}

BOOL CArgBase::CanBeCondition()
{
    return FALSE;
}

BOOL CArgBase::ConditionOK()
{
    return FALSE;
}

BOOL CArgBase::CanBeIndex()
{
    return FALSE;
}

LONG CArgBase::GetIndexValue()
{
    return -1;
}

int CArgBase::MakeCPP(CCPPBase* cpp)
{
    if (!cpp)
        return 0;
    cpp->Indent();
    GetNameCPP(cpp->m_strCode);
    cpp->m_strCode += " = new ";
    // The name comes from the runtime class, so a derived argument with its own class record is
    // created as its own type.
    cpp->m_strCode += GetRuntimeClass()->m_lpszClassName;
    // Appends any constructor arguments, parentheses included, right behind the class name. The
    // default adds nothing, which leaves a plain "new" with the class name; the returned value is
    // not looked at.
    ConstrParamsCPP(cpp);
    cpp->m_strCode += ";\n";
    return 1;
}

int CArgBase::ConstrParamsCPP(CCPPBase*)
{
    return 1;
}

int CArgBase::ToClipboard()
{
    // No part of the system registers the private format, and without it the clipboard
    // form is never written.
    return 0;
}

CArgBase* CArgBase::FromClipboard()
{
    return nullptr;
}

int CArgBase::SerializeValue(CArchive& ar, CString& value)
{
    // Fails only when loading: value stays unchanged and the archive already stands behind the
    // identifier.
    if (!SerializeType(ar))
        return 0;
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
    return 1;
}

int CArgBase::SerializeValue(CArchive& ar, CString& value, int& valid)
{
    if (!SerializeType(ar))
        return 0;
    if (ar.IsStoring())
    {
        ar << value;
        ar << static_cast<LONG>(valid);
    }
    else
    {
        // valid is set only after both reads, although value may already hold the new content by
        // then.
        LONG storedValid;
        ar >> value;
        ar >> storedValid;
        valid = storedValid;
    }
    return 1;
}

int CArgBase::SerializeValue(CArchive& ar, LONG& value, int& valid)
{
    if (!SerializeType(ar))
        return 0;
    if (ar.IsStoring())
    {
        ar << value;
        ar << static_cast<LONG>(valid);
    }
    else
    {
        LONG storedValid;
        ar >> value;
        ar >> storedValid;
        valid = storedValid;
    }
    return 1;
}

int CArgBase::SerializeValue(CArchive& ar, float& value, int& valid)
{
    if (!SerializeType(ar))
        return 0;
    if (ar.IsStoring())
    {
        ar << value;
        ar << static_cast<LONG>(valid);
    }
    else
    {
        LONG storedValid;
        ar >> value;
        ar >> storedValid;
        valid = storedValid;
    }
    return 1;
}

int CArgBase::SerializeValue(CArchive&)
{
    return 0;
}

CValueType* CArgBase::GetValueType()
{
    return nullptr;
}

void CArgBase::SetDouble(double) {}

double CArgBase::GetDouble()
{
    return 0.0;
}

const char* CArgBase::GetValueTypeName()
{
    CValueType* type = GetValueType();
    return type ? type->GetName() : CValueType::GetName(WORD{0});
}

WORD CArgBase::GetValueTypeID()
{
    CValueType* type = GetValueType();
    return type ? type->GetID() : 0;
}

int CArgBase::SerializeType(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // An argument without a value type writes 0 and also expects 0 when loading.
        ar << GetValueTypeID();
        return 1;
    }
    WORD stored;
    ar >> stored;
    return stored == GetValueTypeID() ? 1 : 0;
}

int CArgBase::SerializeValueLF(CArchive& ar, float& value, int& valid)
{
    if (ar.IsStoring())
    {
        ar << CValueType::FloatID();
        ar << value;
        ar << static_cast<LONG>(valid);
        return 1;
    }
    WORD type;
    ar >> type;
    if (type == CValueType::FloatID())
    {
        ar >> value;
    }
    else if (type == CValueType::LongID())
    {
        LONG stored;
        ar >> stored;
        // A float holds 24 significant bits, so a large long may be rounded: 16777217 becomes
        // 16777216.
        value = static_cast<float>(stored);
    }
    else
    {
        return 0;
    }
    LONG storedValid;
    ar >> storedValid;
    valid = storedValid;
    return 1;
}

int CArgBase::SerializeValueLF(CArchive& ar, LONG& value, int& valid)
{
    if (ar.IsStoring())
    {
        ar << CValueType::LongID();
        ar << value;
        ar << static_cast<LONG>(valid);
        return 1;
    }
    WORD type;
    ar >> type;
    if (type == CValueType::LongID())
    {
        ar >> value;
    }
    else if (type == CValueType::FloatID())
    {
        float stored;
        ar >> stored;
        // The number is read in its stored type first and converted afterwards: -2.7 gives -2, 3e9
        // wraps to -1294967296. A NaN gives 0, with the validity still taken from the record.
        value = FloatToLong(stored);
    }
    else
    {
        // The layout behind an unknown identifier is not known, so nothing more is read and both
        // outputs stay as they were.
        return 0;
    }
    LONG storedValid;
    ar >> storedValid;
    valid = storedValid;
    return 1;
}
