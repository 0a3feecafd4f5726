// CStepButton: a button with states 0 to N-1. Its target variable holds the state; the button
// shows the look of the current state (one look per state, or a pressed and a released look
// each) and every press moves the variable to the next or the previous state, wrapping round at
// the ends where asked. A press with Shift steps the other way; an optional enable variable
// allows or forbids it. Its faces are the shared button face.
#pragma once

#include "korvo/objects/detail/FaceButton.h"
#include "korvo/objects/detail/VariableSlots.h"

#include "platform/base/Array.h"
#include "platform/ui/Gdi.h"

class CStepButton : public CFaceButton
{
    DECLARE_SERIAL(CStepButton)
public:
    static constexpr int kTypeId = 2022;
    // Flags.
    static constexpr BYTE kStepUp = 0x04; // the ordinary press steps up
    static constexpr BYTE kButtonFrame = 0x08;
    static constexpr BYTE kWrap = 0x10;
    static constexpr BYTE kShiftPressed = 0x40; // set by the Shift press; nothing reads it
    static constexpr BYTE kStoredFlags = 0x1F;
    // Variable slots.
    static constexpr int kEnableSlot = 0;
    static constexpr int kTargetSlot = 1;

    // One state with one grey look, stepping up with wrap-around and a frame.
    CStepButton();
    CStepButton(const CStepButton& other);
    CStepButton& operator=(const CStepButton&) = delete;

    // After the base fields: names (from 251), captions, N, font id (an inline font after an
    // id 0xFFFF), design font height and width, (235 to 247: the bitmap file names), face
    // words, text colours, bitmap ids, flags without bits 5 to 7. Older layouts are read too.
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
    // A copy whose variables are not bound.
    CKisRect* Clone() const override;
    // One step the ordinary way; with Shift (OnClick2) the other way.
    void OnClick(int x, int y) override;
    void OnClick2(int x, int y) override;
    void OnRelease2(int x, int y) override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The target's value, when it differs from the current state.
    BOOL Refresh() override;
    void AfterLoad() override;
    BOOL IsEnabled() override;
    // The caption of the look of the variable's value (limited to the states), or the limited
    // number where that caption is empty; empty while the variable is not good.
    void GetValueText(CArgLFBase* variable, CString& text) override;

    // ---- Own operations ----

    // Everything but the base part and the bound variables.
    void CopySettings(const CStepButton& other);
    int GetStateCount() const { return m_nStates; }
    BOOL HasTwoLooks() const { return m_captions.GetSize() == 2 * m_nStates; }
    // The state limited to 0 .. N-1.
    int LimitedState(LONG state) const;
    // The look of a state: k, or 2k while pressed and 2k + 1 otherwise with two looks.
    int LookOf(LONG state) const;
    int GetCurrentLook() const override { return LookOf(m_nState); }
    // The next state up or down from the current one.
    LONG NextState(BOOL up) const;
    // A new state count (at least 1): the looks are cut, or copies of the first state's
    // look(s) are appended.
    void SetStateCount(int count);
    // Two looks per state (every look doubled) or one (the released looks kept).
    void SetTwoLooks(BOOL two);
    ButtonFace GetFace(int look) const override;
    int GetLookCount() const override { return m_captions.GetSize(); }

    LONG m_nState = 0;
    WORD m_nStates = 1;
    CVariableSlots<2> m_slots;

private:
    void Step(BOOL up);
    void LoadLayout235(CArchive& ar, int version, CStringArray& bitmapNames, LOGFONT& inlineFont);
    void LoadLayout234(CArchive& ar, int version, CStringArray& bitmapNames, LOGFONT& inlineFont);
};
