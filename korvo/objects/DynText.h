// CDynText: the dynamic text. It shows one property of its value variable (the value, its
// state, time or quality, a limit, a range end, the name, comment or unit) as one line of
// text, and lets the operator type a new value into an edit field laid over it while an
// optional enable variable allows that.
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/detail/VariableSlots.h"

#include "platform/base/Array.h"

class CPMaker;

class CDynText : public CKisRect
{
    DECLARE_SERIAL(CDynText)
public:
    static constexpr int kTypeId = 2011;
    // Value flags (the top byte of the text colour word).
    static constexpr BYTE kTypeMask = 0x03; // 1 long, 2 float, 3 text (0 only in old files)
    static constexpr BYTE kTransparent = 0x04;
    static constexpr BYTE kFontFollowsZoom = 0x08;
    static constexpr BYTE kZoomByHeight = 0x10;
    static constexpr BYTE kOperable = 0x20;
    static constexpr BYTE kHexOrGeneral = 0x40; // long values in hexadecimal, floats as "%g"
    // Text flags (the top byte of the background colour word).
    static constexpr BYTE kHAlignMask = 0x03;
    static constexpr BYTE kVAlignMask = 0x0C;
    static constexpr int kVAlignShift = 2;
    static constexpr BYTE kUseMask = 0x10;
    // Run-time flags.
    static constexpr BYTE kPressed = 0x01;
    static constexpr BYTE kDynamic = 0x02;
    static constexpr BYTE kMaskPrepared = 0x04;
    // Value types.
    static constexpr int kTypeLong = 1;
    static constexpr int kTypeFloat = 2;
    static constexpr int kTypeText = 3;
    // Display formats.
    static constexpr int kFormatValue = 0;
    static constexpr int kFormatState = 1;
    static constexpr int kFormatTime = 2;
    static constexpr int kFormatShowMax = 3;
    static constexpr int kFormatShowMin = 4;
    static constexpr int kFormatLimit5 = 5;
    static constexpr int kFormatLimit0 = 10;
    static constexpr int kFormatValidMax = 11;
    static constexpr int kFormatValidMin = 12;
    static constexpr int kFormatQuality = 13;
    static constexpr int kFormatName = 14;
    static constexpr int kFormatComment = 15;
    static constexpr int kFormatUnit = 16;
    static constexpr int kFormatPhysicalMax = 17;
    static constexpr int kFormatPhysicalMin = 18;
    static constexpr int kFormatCount = 19;
    // Limits of the edited numbers and of the mask.
    static constexpr int kMaxDecimals = 20;
    static constexpr int kMaxDigits = 32;
    static constexpr int kMaxMaskLength = 512;
    // Variable slots.
    static constexpr int kEnableSlot = 0;
    static constexpr int kValueSlot = 1;

    CDynText();
    CDynText(const CDynText& other);
    CDynText& operator=(const CDynText&) = delete;

    // After the base fields: the variable names (files above 250), the text colour word, the
    // background colour word, decimals, design font height and width, digits, lower and upper
    // entry limit, the font id (0xFFFF: an inline font follows), the mask (from 315) and the
    // display format (from 317). Always written in the newest layout.
    void Serialize(CArchive& ar) override;

    const char* GetVarName(int index) override;
    // Slot 0 the enable variable, every other slot the value variable.
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    int GetValueFormat(int index) override;
    // Stores the format; a value type the new format does not allow changes with it.
    void SetValueFormat(int index, int format) override;
    BOOL HasValueFormat() override;
    void SetMainVarName(const char* name) override;
    int GetMainVarIndex(POINT point) override;
    CArgLFBase* GetMainVar(POINT point) override;
    BOOL BlinksOnChange() override;
    // The value's state for the value format, the referenced variable's for a referenced
    // limit, else 0.
    int GetValueState() override;
    int HasEnableVar() override;
    CString GetSlotName(int slot) override;
    void CopyFrom(const CKisRect* other) override;
    // One line anchored by the alignments, opaque unless transparent; nothing without a font;
    // the invalid overlay while the value is not valid.
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    // Only while dynamic: a text made static at run start takes no operator input (the page
    // view asks the operator's rights of dynamic objects only).
    BOOL IsOperable() override;
    int GetCursorId(POINT point) override;
    BOOL MouseHit(int x, int y) override;
    void OnClick(int x, int y) override;
    void OnRelease(int x, int y) override;
    int GetFontCount() const override;
    void SetFont(int index, WORD number) override;
    WORD GetFont(int index) const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    BOOL AllowsTextValue() override;
    BOOL AllowsNumericValue() override;
    // The base layout; with the font following the zoom, a font of the zoomed design size.
    void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect) override;
    BOOL CanEditInPlace() override;
    CFont* GetEditFont() override;
    // The shown value as text, all of it selected.
    void InitInPlaceEdit(CEdit* edit) override;
    // Reads the typed text and writes it to the value variable within the entry limits;
    // text that is no number writes nothing.
    void ApplyInPlaceEdit(CEdit* edit) override;
    // 1 when the shown value or text changed.
    BOOL Refresh() override;
    // Fixes what cannot change while running and makes such a text static.
    void ResetRuntimeState(COnePage* page) override;
    void InvalidateCache() override;
    // Enabled without an enable variable; with one only for the value format and while the
    // enable variable is good and not zero.
    BOOL IsEnabled() override;
    // The variable's value as this text shows it; empty while the variable is not good.
    void GetValueText(CArgLFBase* variable, CString& text) override;

    // ---- Own operations ----

    int GetValueType() const { return m_nValueFlags & kTypeMask; }
    // Changes the value type: numbers converted between long and float, the shown text
    // dropped for a number, everything numeric cleared for text.
    void SetValueType(int type);
    // A long or float (by the value type) as the text shows it.
    void FormatValue(LongOrFloat value, CString& out);
    // Everything but the bound variables and the base part; the run-time flags become 2.
    void CopySettings(const CDynText& other);
    // The text drawn: the formatted shown value, or the shown text.
    CString GetShownText();
    BOOL IsPressed() const { return (m_nRuntime & kPressed) != 0; }
    // Whether a format allows a text or a numeric value type.
    static BOOL FormatAllowsText(int format);
    static BOOL FormatAllowsNumber(int format);
    // The mask within its limit, cut on a character boundary.
    static CString LimitMask(const CString& mask);

    CVariableSlots<2> m_slots;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = RGB(255, 255, 255);
    SHORT m_nFontHeight = 10;
    SHORT m_nFontWidth = 0;
    WORD m_nFont = 0;
    BYTE m_nRuntime = kDynamic;
    LongOrFloat m_upper = LongOrFloat::FromLong(100);
    LongOrFloat m_lower = LongOrFloat::FromLong(0);
    LongOrFloat m_value = LongOrFloat::FromLong(0);
    CString m_text;
    BYTE m_nDecimals = 0;
    BYTE m_nDigits = 0;
    BYTE m_nFormat = 0;
    BYTE m_nValueFlags = 0x19;
    BYTE m_nTextFlags = 0x0A;
    CString m_mask;
    CString m_preparedMask;

private:
    // The process variable bound as the value variable, null for none or another argument.
    CPMaker* ValueProcessVariable() const;
    // The numeric source of a display format for the value type; FALSE for a format that has
    // none (Refresh then reports nothing).
    BOOL ReadNumber(int format, LongOrFloat& out);
    // The constant of a range end for formats 3, 4, 11, 12, 17, 18, in the value type.
    LongOrFloat RangeConstant(CPMaker& variable, int format) const;
    // A number by the value type: long, float (by bit pattern) or the shown text compared.
    BOOL TakeNumber(LongOrFloat value);
    // Formats a long or float without the mask (the in-place edit's form).
    void FormatPlain(LongOrFloat value, CString& out) const;
};
