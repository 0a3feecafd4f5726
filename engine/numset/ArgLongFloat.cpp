// CArgLongFloat: conversions, text forms, assignment and value records of numeric arguments.
#include "engine/numset/ArgLongFloat.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/ValueType.h"
#include "engine/numset/EditArgDlg.h"
#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Builds the conversions, text forms, editing and archive records of a numeric argument on a few
// primitives: the type questions, the typed getters and setters, and IsValid. Here those
// primitives answer false or zero and store nothing, so a class that holds a value has to supply
// them. Writes convert to the type the argument already has; they do not change that type. Editing
// parses the dialog's text with two local readers and stores a number only after a successful
// read.
IMPLEMENT_SERIAL(CArgLongFloat, CArgBase, 0)

CString FloatValueText(float value)
{
    // 64 bytes are enough for any float: the largest prints 39 digits, a point and six decimals,
    // which is 47 characters with a sign.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    CString result(text);
    const int point = result.Find('.');
    // Text without a point, such as that of an infinity, is returned unchanged.
    if (point >= 0)
    {
        // For 2.500000 the point is at 1, end is 8 and last falls from 8 to 3, which leaves 2.5.
        // For 3.000000 last falls to 2, directly after the point, and is raised to 3, which leaves
        // 3.0.
        int end = point + 1;
        while (end < result.GetLength() && result[end] >= '0' && result[end] <= '9')
            ++end;
        int last = end;
        while (last > point + 1 && result[last - 1] == '0')
            --last;
        // One fraction digit stays, so that the text still reads as a float.
        if (last == point + 1)
            last = end > point + 1 ? point + 2 : point + 1;
        result = result.Left(last) + result.Mid(end);
    }
    return result;
}

BOOL CArgLongFloat::IsValid()
{
    return FALSE;
}

BOOL CArgLongFloat::CanBeIndex()
{
    return TRUE;
}

const char* CArgLongFloat::GetTypeText()
{
    return IsFloat() ? "float" : "long";
}

void CArgLongFloat::GetValueText(CString& out)
{
    if (!IsValid())
    {
        // Returns before the Trim below, so the marker keeps its outer spaces.
        out = " *** ";
        return;
    }
    if (IsFloat())
        out = FloatValueText(GetFloat());
    else
        out.Format("%d", GetLong());
    out.Trim();
}

const char* CArgLongFloat::GetDescription()
{
    CString value;
    GetValueText(value);
    const CString name = GetName();
    m_strText.Format("%s=%s     (%s)", name.GetString(), value.GetString(), GetTypeText());
    return m_strText;
}

// Goes through SetLongConv so that a float argument receives a float zero.
void CArgLongFloat::Clear()
{
    SetLongConv(0);
}

void CArgLongFloat::SetTrueFalse(int value)
{
    SetLongConv(value != 0 ? 1 : 0);
}

BOOL CArgLongFloat::ConditionOK()
{
    // A float is compared as a float: 0.25 counts as true, which a conversion to long would lose.
    if (IsFloat())
        return GetFloat() != 0.0f ? TRUE : FALSE;
    return GetLong() != 0 ? TRUE : FALSE;
}

LONG CArgLongFloat::GetIndexValue()
{
    return GetLongConv();
}

CValueType* CArgLongFloat::GetValueType()
{
    return IsFloat() ? CValueType::m_tFloat : CValueType::m_tLong;
}

// A double holds each 32-bit long exactly, so neither branch loses precision. SetDouble has to
// narrow, and may.
double CArgLongFloat::GetDouble()
{
    if (IsLong())
        return static_cast<double>(GetLong());
    return static_cast<double>(GetFloat());
}

void CArgLongFloat::SetDouble(double value)
{
    if (IsLong())
        SetLong(FloatToLong(value));
    else
        SetFloat(DoubleToFloat(value));
}

// Chooses the action class for an assignment from `source`: a direct one for numeric arguments,
// the archive one for another class whose value type is long or float, and null when no assignment
// is possible.
CRuntimeClass* CArgLongFloat::CheckAssignType(CArgBase* source)
{
    if (!source)
        return nullptr;
    if (IsLongFloatKind(source))
        return RUNTIME_CLASS(CAssignAction);
    const WORD type = source->GetValueTypeID();
    // Zero is ruled out first, so a source with type 0 cannot match through an ID that is itself
    // 0.
    if (type != 0 && (type == CValueType::LongID() || type == CValueType::FloatID()))
        return RUNTIME_CLASS(CAssignActionArchive);
    return nullptr;
}

// The target's type decides the conversion: a long target reads the source through GetLongConv,
// any other through GetFloatConv. Returns 0, with nothing written, for a null or non-numeric
// source.
int CArgLongFloat::Assign(CArgBase* source)
{
    if (!source || !source->IsKindOf(RUNTIME_CLASS(CArgLongFloat)))
        return 0;
    auto* numeric = static_cast<CArgLongFloat*>(source);
    // Validity is the assignment action's business: it assigns valid sources only.
    if (IsLong())
        SetLong(numeric->GetLongConv());
    else
        SetFloat(numeric->GetFloatConv());
    return 1;
}

// The record follows this argument's own type, so it must be loaded into an argument of the type
// that stored it. A failed read returns 0 before the setter, and the present value stays.
int CArgLongFloat::SerializeValue(CArchive& ar)
{
    if (ar.IsStoring())
    {
        int valid = IsValid() ? 1 : 0;
        if (IsLong())
        {
            LONG value = GetLong();
            return SerializeValueLF(ar, value, valid);
        }
        float value = GetFloat();
        return SerializeValueLF(ar, value, valid);
    }
    // The stored validity word is read and not used: writing the value makes a temporary
    // valid.
    int valid = 0;
    if (IsLong())
    {
        LONG value = 0;
        if (!SerializeValueLF(ar, value, valid))
            return 0;
        SetLong(value);
        return 1;
    }
    float value = 0.0f;
    if (!SerializeValueLF(ar, value, valid))
        return 0;
    SetFloat(value);
    return 1;
}

namespace
{
// The number at the start of a value text as the runtime's scanf reads "%ld": spaces, a sign
// and at least one digit; what follows is not looked at. A number beyond the 32-bit range
// is not read (the runtime would wrap it).
bool ReadLongValue(const CString& text, LONG& out)
{
    const char* p = text.GetString();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    // Compares the sign and steps past it at once; a plus leaves `negative` false.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        // The limit is one above the largest LONG because the sign is applied later: -2147483648
        // must pass, while 2147483648 leaves the loop and is refused below. Stopping here also
        // keeps a long run of digits from overflowing `value`.
        if (value > 2147483648LL)
            return false;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return false;
    out = static_cast<LONG>(value);
    return true;
}

// The number at the start of a value text as "%f" reads it: spaces, a sign, digits with
// one optional point (one digit at least) and an exponent when digits follow the "e".
bool ReadFloatValue(const CString& text, float& out)
{
    const char* start = text.GetString();
    while (*start == ' ' || (*start >= '\t' && *start <= '\r'))
        ++start;
    const char* p = start;
    if (*p == '+' || *p == '-')
        ++p;
    // Digits are counted on both sides of the point, so ".5" and "5." are read and a lone "." is
    // refused.
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++digits;
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p)
            ++digits;
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        // Looks ahead without moving p, so "2e+" reads as 2; p passes the "e" only when a digit
        // follows.
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (*exponent >= '0' && *exponent <= '9')
            for (p = exponent; *p >= '0' && *p <= '9'; ++p)
            {}
    }
    // strtod gets just the scanned characters. Given the full text "0x10" it could read a
    // hexadecimal number, whereas the scan stops after the 0.
    const std::string number(start, p);
    out = DoubleToFloat(std::strtod(number.c_str(), nullptr));
    return true;
}
} // namespace

int CArgLongFloat::EditValue()
{
    // EditValue and AddArg get their dialog from the same call, so each sets the fields afresh
    // before showing it.
    CEditArgDlg& dialog = GetEditArgDlg();
    const BOOL isLong = IsLong();
    dialog.m_nType = isLong ? 0 : 1;
    dialog.m_strName = GetName();
    dialog.m_bValid = IsValid();
    char text[64];
    if (isLong)
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(GetLong()));
    else
        std::snprintf(text, sizeof text, "%4.3g", static_cast<double>(GetFloat()));
    dialog.m_strValue = text;
    // The width of 4 pads a short number with leading spaces, which are removed before the text is
    // shown.
    dialog.m_strValue.Trim();
    dialog.m_bNameFixed = 1;
    if (dialog.DoModal() != IDOK)
        return 0;
    // An argument marked invalid is handled before parsing, so its text is not read and cannot
    // raise the message below.
    if (!dialog.m_bValid)
    {
        SetInvalid();
        return 1;
    }
    // The type noted before the dialog opened decides, not m_nType, so editing cannot turn a long
    // into a float.
    if (isLong)
    {
        LONG value = 0;
        if (ReadLongValue(dialog.m_strValue, value))
        {
            SetLong(value);
            return 1;
        }
    }
    else
    {
        float value = 0.0F;
        if (ReadFloatValue(dialog.m_strValue, value))
        {
            SetFloat(value);
            return 1;
        }
    }
    AfxMessageBox("Bad value");
    return 0;
}

// Collects a name, a type and a number for the caller and makes no argument itself. On cancel the
// outputs are untouched. On a bad number, name and isLong are already set and both numbers are 0,
// so the return value must be tested first.
int CArgLongFloat::AddArg(CString& name, int& isLong, float& f, LONG& l)
{
    CEditArgDlg& dialog = GetEditArgDlg();
    dialog.m_nType = 1;
    dialog.m_strName.Empty();
    dialog.m_strValue = "0";
    dialog.m_bValid = 1;
    dialog.m_bNameFixed = 0;
    if (dialog.DoModal() != IDOK)
        return 0;
    name = dialog.m_strName;
    isLong = dialog.m_nType == 0 ? 1 : 0;
    f = 0.0F;
    l = 0;
    const bool read = isLong ? ReadLongValue(dialog.m_strValue, l) : ReadFloatValue(dialog.m_strValue, f);
    if (!read)
    {
        AfxMessageBox("Bad value");
        return 0;
    }
    return 1;
}

BOOL CArgLongFloat::IsLong()
{
    return FALSE;
}

BOOL CArgLongFloat::IsFloat()
{
    return FALSE;
}

LONG CArgLongFloat::GetLong()
{
    return 0;
}

float CArgLongFloat::GetFloat()
{
    return 0.0f;
}

LONG CArgLongFloat::SetLong(LONG)
{
    return 0;
}

float CArgLongFloat::SetFloat(float)
{
    return 0.0f;
}

// Asks IsFloat first, while GetFloatConv asks IsLong first. A class that answers neither is thus
// read by the matching getter, without a conversion.
LONG CArgLongFloat::GetLongConv()
{
    if (IsFloat())
        return FloatToLong(GetFloat());
    return GetLong();
}

float CArgLongFloat::GetFloatConv()
{
    if (IsLong())
        return LongToFloat(GetLong());
    return GetFloat();
}

LongFloatValue CArgLongFloat::ReadValue()
{
    LongFloatValue value;
    if (!IsValid())
        return value;
    // A class that answers both or neither type leaves its caller to ask the operations in
    // the order it needs them.
    const BOOL isLong = IsLong();
    // Both answers are reduced to bool before they are compared, since two true BOOL values need
    // not be the same number.
    if ((isLong != 0) == (IsFloat() != 0))
    {
        value.kind = LongFloatValue::kOther;
        return value;
    }
    if (isLong)
    {
        value.kind = LongFloatValue::kLong;
        value.l = GetLong();
    }
    else
    {
        value.kind = LongFloatValue::kFloat;
        value.f = GetFloat();
    }
    return value;
}

// Writes only the long and float kinds, converting when the argument has the other type. Any other
// kind leaves the argument as it is.
void CArgLongFloat::WriteValue(LongFloatValue value)
{
    if (value.kind == LongFloatValue::kLong)
    {
        if (IsLong())
            SetLong(value.l);
        else
            SetFloat(LongToFloat(value.l));
    }
    else if (value.kind == LongFloatValue::kFloat)
    {
        if (IsLong())
            SetLong(FloatToLong(value.f));
        else
            SetFloat(value.f);
    }
}

BOOL CArgLongFloat::HoldsWrites()
{
    return FALSE;
}

// Passes invalidity on, which WriteValue does not do. The BOOL is not used here.
void CArgLongFloat::WriteKept(LongFloatValue value, BOOL)
{
    if (value.kind == LongFloatValue::kInvalid)
        SetInvalid();
    else
        WriteValue(value);
}

// Returns the value handed in, not the one stored: a float cannot hold 16777217 exactly, yet that
// number is returned.
LONG CArgLongFloat::SetLongConv(LONG value)
{
    if (IsFloat())
        SetFloat(LongToFloat(value));
    else
        SetLong(value);
    return value;
}

// As with SetLongConv, the answer is the unconverted input: 2.7 written to a long argument still
// returns 2.7.
float CArgLongFloat::SetFloatConv(float value)
{
    if (IsLong())
        SetLong(FloatToLong(value));
    else
        SetFloat(value);
    return value;
}
