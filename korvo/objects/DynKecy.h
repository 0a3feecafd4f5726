// CDynKecy, the text chosen by value: one of several texts, each with its own text colour,
// background and alignment, chosen by the value of its variable (value 0 the first text,
// value 1 the second, …). A pure indicator: no enable variable, no operator action.
#pragma once

#include "korvo/objects/detail/SingleVarObject.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"

class CDynKecy : public CSingleVarObject
{
    DECLARE_SERIAL(CDynKecy)
public:
    static constexpr int kTypeId = 2017;
    // Flags: the font follows the zoom, by the height ratio alone.
    static constexpr BYTE kFontFollowsZoom = 0x01;
    static constexpr BYTE kZoomByHeight = 0x02;
    // A state's background word: its colour, the alignments, single line (the colour then lies
    // behind the text only), no background at all.
    static constexpr DWORD kColorMask = 0x00FFFFFF;
    static constexpr int kHAlignShift = 24;
    static constexpr int kVAlignShift = 26;
    static constexpr DWORD kSingleLine = 0x10000000;
    static constexpr DWORD kNoBackground = 0x20000000;
    // A new state: a single-line text, centred both ways, white on black behind the text.
    static constexpr DWORD kDefaultBackground = 0x1A000000;
    static constexpr COLORREF kDefaultTextColor = 0xFFFFFF;

    CDynKecy();
    CDynKecy(const CDynKecy& other);
    CDynKecy& operator=(const CDynKecy&) = delete;
    ~CDynKecy() override;

    // After the base fields: the variable name, flags, design font height and width, font id,
    // texts, text colours, background words. Older files are read in their layouts (archived
    // arrays up to version 234, an inline font after the arrays for font id 0xFFFF). A
    // damaged record leaves the object as it was.
    void Serialize(CArchive& ar) override;

    // Everything but the variable, which stays this object's own.
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    // A copy whose variable is not bound.
    CKisRect* Clone() const override;
    int GetFontCount() const override;
    void SetFont(int index, WORD number) override;
    WORD GetFont(int index) const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The base layout; with the font following the zoom, a font of the zoomed design size.
    void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect) override;
    void AfterLoad() override;
    // Always long: the value picks a state.
    int GetValueType() const override;

    int GetStateCount() const { return m_backgrounds.GetSize(); }
    // The shown value held to the states.
    int GetCurrentState() const;
    // Below 1 gives 1; new states take the defaults, fewer cut every array.
    void SetStateCount(int count);

    CStringArray m_texts;
    CDWordArray m_textColors;
    CDWordArray m_backgrounds;
    SHORT m_nFontHeight = 10;
    SHORT m_nFontWidth = 0;
    WORD m_nFont = 0;
    BYTE m_nFlags = kFontFollowsZoom | kZoomByHeight;

private:
    void CopyFieldsFrom(const CDynKecy& other);
};
