// CArgLongFloat: the value interface of the numeric type, a 32-bit signed long or a 32-bit
// float with a validity flag. The conversions, text forms, assignment and value records are
// defined once here for every numeric argument, process variables included.
#pragma once

#include "engine/evalcore/ArgBase.h"

#include <cstdint>

// A value as one read answers it: whether it is valid, its type and the value of that type.
struct LongFloatValue
{
    enum Kind : std::int32_t
    {
        kInvalid = 0,
        kFloat = 1,
        kLong = 2,
        // Valid, but neither a long nor a float (the base class): the caller asks the value
        // operations themselves.
        kOther = 3
    };
    Kind kind = kInvalid;
    union
    {
        LONG l = 0;
        float f;
    };
};

class CArgLongFloat : public CArgBase
{
    DECLARE_SERIAL(CArgLongFloat)
public:
    using CArgBase::GetValueText;
    using CArgBase::SerializeValue;

    BOOL IsValid() override;
    BOOL CanBeIndex() override;
    const char* GetTypeText() override;
    // " *** " for an invalid value, else the long ("%ld") or the float ("%f" with the run of
    // fraction digits cut back to its last non-zero digit, one "0" at least), trimmed.
    void GetValueText(CString& out) override;
    // "name=value     (type)".
    const char* GetDescription() override;
    void Clear() override;
    void SetTrueFalse(int value) override;
    BOOL ConditionOK() override;
    LONG GetIndexValue() override;
    CValueType* GetValueType() override;
    double GetDouble() override;
    void SetDouble(double value) override;
    CRuntimeClass* CheckAssignType(CArgBase* source) override;
    int Assign(CArgBase* source) override;
    int SerializeValue(CArchive& ar) override;
    // Edits the value in the package's dialog "Edit Argument" (type and name fixed): 0 when
    // cancelled or when the text does not read as a number of the type ("Bad value" is
    // shown, nothing changes); 1 when the value was set or the validity cleared.
    int EditValue() override;

    // The value operations; this class holds no value and answers 0 to all of them.
    virtual BOOL IsLong();
    virtual BOOL IsFloat();
    virtual LONG GetLong();
    virtual float GetFloat();
    virtual LONG SetLong(LONG value);
    virtual float SetFloat(float value);
    virtual LONG GetLongConv();
    virtual float GetFloatConv();
    virtual LONG SetLongConv(LONG value);
    virtual float SetFloatConv(float value);

    // The operations above as a caller asks them in turn, in one call each, for a class that
    // reaches its value more cheaply at once; they come after the others, which keep their
    // places. ReadValue answers what IsValid, IsLong and IsFloat, then GetLong or GetFloat
    // answer (kOther when the class answers both types or neither); WriteValue of a valid
    // long or float does what Assign does with a source of that value (SetLong of the value
    // as a long if IsLong, else SetFloat of it as a float; of anything else, nothing). Here
    // they call those operations, so a class that answers only them needs neither; a class
    // that overrides these answers as its operations do.
    virtual LongFloatValue ReadValue();
    virtual void WriteValue(LongFloatValue value);

    // Whether a script run may hold this value in a place of its own until the run ends:
    // while the run goes on nothing but the run reads or writes the value, a read answers
    // the last value written (as its own type; a write equal to the value held leaves it as
    // it is) and the validity it set, and the writes of a run have the effect of the last one
    // given to WriteKept. Asked as each run starts; here, no.
    virtual BOOL HoldsWrites();
    // The end of a run that held the value: `value` is the last value written (kInvalid: the
    // value was made invalid last), `changed` whether any write of the run changed the value
    // or its validity. Here it is written as WriteValue writes it (SetInvalid for kInvalid).
    virtual void WriteKept(LongFloatValue value, BOOL changed);

    // Asks the user for a new argument in the dialog "Edit Argument" (a float "0" to start
    // with): its name, whether it is a long, and its value in l or f (the other one 0). 0
    // when cancelled or when the value does not read ("Bad value" is shown).
    static int AddArg(CString& name, int& isLong, float& f, LONG& l);
};

// What object->IsKindOf(base) answers, with the class chain walked in place: making an action
// asks it several times for each operand and for the function it runs.
inline BOOL IsOfClass(const CObject* object, const CRuntimeClass* base)
{
    for (const CRuntimeClass* rc = object->GetRuntimeClass(); rc; rc = rc->m_pBaseClass)
    {
        if (rc == base)
            return TRUE;
    }
    return FALSE;
}

inline BOOL IsLongFloatKind(const CObject* arg)
{
    return IsOfClass(arg, RUNTIME_CLASS(CArgLongFloat));
}

// Float text as the value texts show it: "%f" with the fraction shortened (2.5, 100.0, 0.0).
CString FloatValueText(float value);
// A double rounded to the nearest float (IEEE: beyond the float range it is infinite).
inline float DoubleToFloat(double value)
{
    return static_cast<float>(value);
}
// A long converted to the nearest float.
inline float LongToFloat(LONG value)
{
    return static_cast<float>(value);
}
