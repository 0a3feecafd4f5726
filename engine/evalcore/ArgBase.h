// CArgBase: anything a script reads or writes. Every argument carries a value and a validity
// flag; the value types come from the packages. This class also fixes the value records
// that every argument type writes into an archive: a 16-bit value-type identifier, then the
// value, then (for most forms) a 32-bit validity word.
#pragma once

#include "engine/evalcore/MathClassList.h"
#include "engine/evalcore/MathObject.h"
#include "platform/base/Array.h"

class CArgBase;
class CCPPBase;
class CValueType;

// The arrays of arguments that n-ary functions, their actions and operators take.
using CArgArray = CTypedPtrArray<CPtrArray, CArgBase*>;

class CArgBase : public CMathObject
{
    DECLARE_DYNCREATE(CArgBase)
    DECLARE_MATH_REGISTRY()
public:
    using CMathObject::GetValueText;

    int GetType() override;
    BOOL IsArg() override;
    const char* GetName() override;
    const char* GetDescription() override;

    virtual void GetNameCPP(CString& out);
    virtual int GetArgCount();
    virtual CArgBase* GetMember(const char* name);
    virtual CArgBase* GetIndex(CArgBase* index1, CArgBase* index2, CArgBase* index3);
    // The argument itself for 0, none otherwise (lists give their elements).
    virtual CArgBase* GetArg(int index);
    virtual BOOL IsArgList();
    virtual BOOL IsBrackets();
    virtual BOOL IsTemp();
    virtual BOOL IsReference();
    virtual BOOL IsValid();
    virtual BOOL Exists();
    virtual BOOL HasValidity();
    virtual void SetInvalid();
    virtual void Clear();
    virtual void SetTrueFalse(int value);
    virtual void SetValid();
    virtual int EditValue();
    virtual BOOL IsStatic();
    virtual BOOL IsConst();
    virtual BOOL IsMember();
    virtual int GetArgType();
    virtual const char* GetArgTypeName();
    virtual void NameToFile(FILE* file);
    virtual void ValueToFile(FILE* file);
    // The class of the assignment action that can copy `source` into this argument; none
    // refuses the assignment.
    virtual CRuntimeClass* CheckAssignType(CArgBase* source);
    virtual int Assign(CArgBase* source);
    virtual BOOL CanBeCondition();
    virtual BOOL ConditionOK();
    virtual BOOL CanBeIndex();
    // A negative value means "no valid index".
    virtual LONG GetIndexValue();
    virtual int MakeCPP(CCPPBase* cpp);
    virtual int ConstrParamsCPP(CCPPBase* cpp);
    virtual int ToClipboard();
    // The value records. Each writes this argument's own type identifier; loading fails
    // (returns 0, reads nothing more) when the stored identifier is another one.
    virtual int SerializeValue(CArchive& ar, CString& value);
    virtual int SerializeValue(CArchive& ar, CString& value, int& valid);
    virtual int SerializeValue(CArchive& ar, LONG& value, int& valid);
    virtual int SerializeValue(CArchive& ar, float& value, int& valid);
    // Writes or reads the argument's own value with one of the records above.
    virtual int SerializeValue(CArchive& ar);
    virtual CValueType* GetValueType();
    virtual void SetDouble(double value);
    virtual double GetDouble();

    // "???" and 0 when the argument has no value type.
    const char* GetValueTypeName();
    WORD GetValueTypeID();
    // Storing writes the type identifier; loading returns 0 when it is not this argument's.
    int SerializeType(CArchive& ar);

    // The long and float records, which accept each other: a float record read into a long
    // is truncated toward zero, a long record read into a float is converted.
    static int SerializeValueLF(CArchive& ar, float& value, int& valid);
    static int SerializeValueLF(CArchive& ar, LONG& value, int& valid);

    // The argument on the clipboard under the private format, owned by the caller; none
    // while no format is registered.
    static CArgBase* FromClipboard();
};

// Float to long as the engine converts: toward zero, the low 32 bits of the 64-bit integer
// for values beyond the long range, 0 for values beyond the 64-bit range and for NaN.
LONG FloatToLong(double value);
