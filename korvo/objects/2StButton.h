// C2StButton: the two-state button. It shows the binary state of its main variable as one of
// one, two or four looks (background, bitmap, caption and its colour, optionally a button
// frame) and toggles the variable when the operator clicks it; an optional enable variable
// allows or forbids that.
#pragma once

#include "korvo/objects/KisRect.h"
#include "korvo/objects/detail/VariableSlots.h"

#include "platform/base/Array.h"

class C2StButton : public CKisRect
{
    DECLARE_SERIAL(C2StButton)
public:
    static constexpr int kTypeId = 2018;
    // Flags.
    static constexpr BYTE kFontFollowsZoom = 0x01;
    static constexpr BYTE kZoomByHeight = 0x02;
    static constexpr BYTE kPolarity = 0x04; // value 1 selects state pair 1
    static constexpr BYTE kButtonFrame = 0x08;
    static constexpr BYTE kOnIsMinusOne = 0x10;
    static constexpr BYTE kPressedMask = 0xC0; // run time only
    static constexpr BYTE kPressed = 0x40;
    // Bits of a look's background word (the face colour word) above its colour.
    static constexpr DWORD kColorMask = 0x00FFFFFF;
    static constexpr int kHAlignShift = 24;
    static constexpr int kVAlignShift = 26;
    static constexpr DWORD kSingleLine = 0x10000000;
    static constexpr DWORD kNoFill = 0x20000000;
    static constexpr DWORD kTransparentBitmap = 0x40000000;
    static constexpr DWORD kAlignBitmap = 0x80000000;
    // Light grey, aligned right and bottom, single line.
    static constexpr DWORD kDefaultBackground = 0x15C0C0C0;
    // Variable slots.
    static constexpr int kEnableSlot = 0;
    static constexpr int kMainSlot = 1;

    C2StButton();
    C2StButton(const C2StButton& other);
    C2StButton& operator=(const C2StButton&) = delete;

    // After the base fields: variable names, font id, design font height and width,
    // background words, text colours, bitmap ids, captions, value texts, flags without the
    // pressed bits. Files of versions up to 250 are read in their older layouts (archived
    // arrays, bitmap file names for ids 0xFFFF, an inline font for font id 0xFFFF).
    void Serialize(CArchive& ar) override;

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
    // Everything but the variables, which stay this object's own.
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    // A copy whose variables are not bound.
    CKisRect* Clone() const override;
    BOOL IsOperable() override;
    // Pressed within 5 pixels around the screen rectangle.
    BOOL MouseHit(int x, int y) override;
    // Toggles the shown value and writes it to the main variable (nothing without one).
    void OnClick(int x, int y) override;
    void OnRelease(int x, int y) override;
    int GetBitmapCount() const override;
    int GetFontCount() const override;
    void SetFont(int index, WORD number) override;
    void SetBitmap(int index, WORD number) override;
    WORD GetFont(int index) const override;
    WORD GetBitmap(int index) const override;
    // The property dialog on a working copy; 1 when it was confirmed and taken over.
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The base layout; with the font following the zoom, a font of the zoomed design size.
    void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect) override;
    // 1 when the main variable's value (as a long) differs from the shown one.
    BOOL Refresh() override;
    void AfterLoad() override;
    // Enabled without an enable variable; otherwise only while it is good and not zero.
    BOOL IsEnabled() override;
    // The value text, caption or number of the look the variable's value selects; empty
    // while the variable is not good.
    void GetValueText(CArgLFBase* variable, CString& text) override;

    // ---- Looks ----
    int GetLookCount() const { return m_captions.GetSize(); }
    // The look that the shown value, the polarity, the pressed bits and the number of looks
    // select, and its state pair.
    int GetCurrentLook() const;
    int GetStatePair() const;
    BOOL IsPressed() const { return (m_nFlags & kPressedMask) != 0; }
    // Sets the number of looks: below 1 gives 1, 3 and above 4 give 4. From 4 to 2 the
    // unpressed looks stay; from 2 to 4 each look is doubled into its unpressed and pressed
    // form; new looks from 1 copy look 0.
    void SetLookCount(int count);

    CStringArray m_valueTexts;
    CStringArray m_captions;
    CDWordArray m_textColors;
    CDWordArray m_backgrounds;
    CWordArray m_bitmaps;
    SHORT m_nFontHeight = 10;
    SHORT m_nFontWidth = 0;
    WORD m_nFont = 0;
    LONG m_nValue = 0;
    BYTE m_nFlags = 0x0F;
    CVariableSlots<2> m_slots;

private:
    // The shown value's state 0 or 1 after the negation of the -1 convention.
    static LONG LimitedState(LONG value, BYTE flags);
    void CopyFieldsFrom(const C2StButton& other);
    void LoadLayout235(CArchive& ar, int version, CStringArray& bitmapNames);
    void LoadLayout234(CArchive& ar, CStringArray& bitmapNames);
};
