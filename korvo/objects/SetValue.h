// CSetValue: the set-value button. A press writes a preset constant, or the current value of
// a source variable, into its target variable; an optional enable variable allows or forbids
// the button. Its face is the shared button face.
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/ButtonFace.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/detail/VariableSlots.h"

#include "platform/base/Array.h"

class CSetValue : public CKisRect
{
    DECLARE_SERIAL(CSetValue)
public:
    static constexpr int kTypeId = 2032;
    // Flags.
    static constexpr BYTE kFontFollowsZoom = 0x01;
    static constexpr BYTE kZoomByHeight = 0x02;
    static constexpr BYTE kButtonFrame = 0x08;
    static constexpr BYTE kFromSource = 0x10; // three variable slots
    static constexpr BYTE kTypeMask = 0x60;
    static constexpr int kTypeShift = 5;
    static constexpr BYTE kPressed = 0x80; // run time only, never stored
    // Value types.
    static constexpr int kTypeLong = 1;
    static constexpr int kTypeFloat = 2;
    static constexpr int kTypeText = 3;
    // Variable slots.
    static constexpr int kEnableSlot = 0;
    static constexpr int kTargetSlot = 1;
    static constexpr int kSourceSlot = 2;

    CSetValue();
    CSetValue(const CSetValue& other);
    CSetValue& operator=(const CSetValue&) = delete;

    // After the base fields: variable names, caption, font id, design font height and width,
    // face colour word, text colour, bitmap id, flags without the pressed bit, preset value.
    // A font id 0xFFFF is followed by an inline font.
    void Serialize(CArchive& ar) override;

    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    // 3 with a source variable, else 2.
    int GetVarCount() override;
    void SetMainVarName(const char* name) override;
    int GetMainVarIndex(POINT point) override;
    CArgLFBase* GetMainVar(POINT point) override;
    // The source variable's blink setting; none without a source.
    BOOL BlinksOnChange() override;
    // The target's value state, combined with the source's when there is one (1 before 2).
    int GetValueState() override;
    int HasEnableVar() override;
    CString GetSlotName(int slot) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    // A copy whose variables are not bound.
    CKisRect* Clone() const override;
    BOOL IsOperable() override;
    // Pressed within 5 pixels around the screen rectangle.
    BOOL MouseHit(int x, int y) override;
    // Writes the preset or the source's value into the target and shows the button pressed.
    void OnClick(int x, int y) override;
    void OnRelease(int x, int y) override;
    int GetBitmapCount() const override;
    int GetFontCount() const override;
    void SetFont(int index, WORD number) override;
    void SetBitmap(int index, WORD number) override;
    WORD GetFont(int index) const override;
    WORD GetBitmap(int index) const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect) override;
    // The button shows no value.
    BOOL Refresh() override;
    void AfterLoad() override;
    BOOL IsEnabled() override;
    // "%ld", "%g" or the value text by the value type; empty while the variable is not good.
    void GetValueText(CArgLFBase* variable, CString& text) override;

    // ---- Own operations ----

    // Everything but the base part; the bound variables within the new slot count stay.
    void CopySettings(const CSetValue& other);
    int GetValueType() const { return (m_nFlags & kTypeMask) >> kTypeShift; }
    // Sets the value type (1 to 3; text only with a source variable).
    void SetValueType(int type);
    BOOL HasSource() const { return (m_nFlags & kFromSource) != 0; }
    // The preset: two slots, a text type becomes long. The source: a third, empty slot.
    void UsePreset();
    void UseSource();
    BOOL IsPressed() const { return (m_nFlags & kPressed) != 0; }
    ButtonFace GetFace() const;

    CString m_caption;
    COLORREF m_textColor = 0;
    DWORD m_faceWord = kDefaultFaceWord;
    WORD m_nBitmap = 0;
    SHORT m_nFontHeight = 10;
    SHORT m_nFontWidth = 0;
    WORD m_nFont = 0;
    LongOrFloat m_preset;
    BYTE m_nFlags = 0x2B;
    CVariableSlots<3> m_slots;

private:
    void SizeSlots();
};
