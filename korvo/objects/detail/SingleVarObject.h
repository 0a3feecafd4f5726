// CSingleVarObject: what the objects that show one variable's value share: the variable's
// name and binding (one slot, whatever index is asked), the value last read from it in the
// object's value type, and the refresh that takes a new value.
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/KisRect.h"

#include "platform/base/String.h"

class CSingleVarObject : public CKisRect
{
    DECLARE_DYNAMIC(CSingleVarObject)
public:
    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    void SetMainVarName(const char* name) override;
    CArgLFBase* GetMainVar(POINT point) override;
    // The variable's blink-on-change setting; none without one.
    BOOL BlinksOnChange() override;
    // The variable's value state; an unbound variable counts as bad (2).
    int GetValueState() override;
    // Reads the variable by the value type; a value of other bits than the one shown (a
    // float compared by its bits, so that a value that is no number repaints once) is taken
    // and asks for a repaint.
    BOOL Refresh() override;

    // 1 long; every other type is float.
    virtual int GetValueType() const = 0;

    CString m_varName;
    CArgLFBase* m_var = nullptr;
    LongOrFloat m_value;

protected:
    CSingleVarObject() = default;
    // The base part; the name and value are taken by the class's own copy.
    CSingleVarObject(const CSingleVarObject& other) : CKisRect(other) {}
    // The variable's name and the value; the binding stays.
    void CopyValueFrom(const CSingleVarObject& other);
    // The variable name of a stored object: present above version 250, else what the base
    // part passed on.
    void LoadVarName(CArchive& ar, int version, CString& name) const;
};

// The normalised value type of a flags field: 1 long, 2 for anything else.
inline int ValueTypeOfFlags(BYTE flags)
{
    return (flags & 0x03) == kValueLong ? kValueLong : kValueFloat;
}
