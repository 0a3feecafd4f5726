// CSpin: the spin control, a small grey push button with a black arrow. Each press adds its
// step to the target variable's value within a range, holding the button repeats the step, and
// an optional enable variable allows or forbids it. Pages pair an up and a down spin beside a
// value.
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/detail/VariableSlots.h"

#include "platform/base/Rect.h"

class CSpin : public CKisRect
{
    DECLARE_SERIAL(CSpin)
public:
    static constexpr int kTypeId = 2015;
    // Flags: the value type (1 long, anything else float) and the arrow's direction.
    static constexpr BYTE kTypeMask = 0x0F;
    static constexpr BYTE kDirectionMask = 0x30;
    static constexpr int kDirectionShift = 4;
    static constexpr int kTypeLong = 1;
    static constexpr int kTypeFloat = 2;
    enum Direction : int
    {
        kUp = 0,
        kDown = 1,
        kLeft = 2,
        kRight = 3
    };
    // Variable slots.
    static constexpr int kEnableSlot = 0;
    static constexpr int kTargetSlot = 1;

    // A long up spin over 0 to 100 by 1, 20 by 20.
    CSpin();
    CSpin(const CSpin& other);
    CSpin& operator=(const CSpin&) = delete;

    // After the base fields: the variable names (from 251 on), the flags, maximum, minimum and
    // step. A stored type 0 becomes long, keeping the low 16 bits of the three numbers.
    void Serialize(CArchive& ar) override;

    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    void SetMainVarName(const char* name) override;
    int GetMainVarIndex(POINT point) override;
    CArgLFBase* GetMainVar(POINT point) override;
    BOOL BlinksOnChange() override;
    int GetValueState() override;
    int HasEnableVar() override;
    CString GetSlotName(int slot) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    // A copy whose variables are not bound.
    CKisRect* Clone() const override;
    BOOL IsOperable() override;
    // Within 5 pixels around the screen rectangle the press goes on from the parked value;
    // off it the value is parked and the press pauses.
    BOOL MouseHit(int x, int y) override;
    // One step into the target.
    void OnClick(int x, int y) override;
    void OnRelease(int x, int y) override;
    BOOL HasAutoRepeat() override;
    void OnAutoRepeat() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The arrow from the screen rectangle.
    void RecalcMetrics() override;
    BOOL NeedsRecalcMetrics() const override;
    // The target's value, when it differs from the current one.
    BOOL Refresh() override;
    BOOL IsEnabled() override;
    // "%ld" or "%g" by the value type; empty while the variable is not good.
    void GetValueText(CArgLFBase* variable, CString& text) override;

    // ---- Own operations ----

    // Every field but the base part and the bound variables.
    void CopySettings(const CSpin& other);
    BOOL IsLong() const { return (m_nFlags & kTypeMask) == kTypeLong; }
    int GetDirection() const { return (m_nFlags & kDirectionMask) >> kDirectionShift; }
    void SetDirection(int direction);
    // Converts maximum, minimum, step, current and parked value to the type (1 long, 2 float)
    // and sets it.
    void ChangeValueType(int type);
    BOOL IsPressed() const { return m_nPressed != 0; }

    CVariableSlots<2> m_slots;
    POINT m_arrow[4] = {};
    LongOrFloat m_max = LongOrFloat::FromLong(100);
    LongOrFloat m_min = LongOrFloat::FromLong(0);
    LongOrFloat m_step = LongOrFloat::FromLong(1);
    LongOrFloat m_current;
    LongOrFloat m_parked;
    BOOL m_parkedSet = FALSE;
    BYTE m_nPressed = 0;
    BYTE m_nFlags = kTypeLong;
};
