// CEnableVarObject: what the objects share whose slot 0 is an optional enable variable and
// slot 1 the main variable (the moving bitmaps): the names and bindings of a fixed number of
// slots, the main variable's value state and blink setting, the enable rule, and the value
// text of a variable by the object's value type.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/Array.h"

class CEnableVarObject : public CKisRect
{
    DECLARE_DYNAMIC(CEnableVarObject)
public:
    static constexpr int kEnableSlot = 0;
    static constexpr int kMainSlot = 1;
    static constexpr int kMaxSlots = 3;
    // A press this far outside the active area still counts.
    static constexpr int kReach = 20;

    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    void SetMainVarName(const char* name) override;
    int GetMainVarIndex(POINT point) override;
    CArgLFBase* GetMainVar(POINT point) override;
    // The main variable's blink-on-change setting; none without one.
    BOOL BlinksOnChange() override;
    // The main variable's value state; an unbound main variable counts as bad (2).
    int GetValueState() override;
    int HasEnableVar() override;
    CString GetSlotName(int slot) override;
    BOOL NeedsRecalcMetrics() const override;
    // Enabled without an enable variable; otherwise only while it is good and not zero.
    BOOL IsEnabled() override;
    // Empty while the variable is not good; else "%ld" of its long value or, for an object
    // of the float type, "%g" of its float value.
    void GetValueText(CArgLFBase* variable, CString& text) override;

    // 1 long; every other type is float.
    virtual int GetValueType() const = 0;

    CStringArray m_varNames;
    CArgLFBase* m_vars[kMaxSlots] = {};

protected:
    explicit CEnableVarObject(int slots);
    // The names; the bindings are the new object's own (none).
    CEnableVarObject(const CEnableVarObject& other);

    // Reads the names of a stored object: exactly as many as the object has slots.
    void LoadVarNames(CArchive& ar, CStringArray& names) const;
};
