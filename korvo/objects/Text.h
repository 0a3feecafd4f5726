// CText, the text object: a fixed text in a rectangle, one line or word-wrapped, aligned,
// optionally rotated by its font in steps of 45 degrees, suppressed below a minimum height
// when the view is zoomed out. A template switch may replace the text by its index. Static.
#pragma once

#include "korvo/objects/KisRect.h"

class CText : public CKisRect
{
    DECLARE_SERIAL(CText)
public:
    static constexpr int kTypeId = 2003;
    // Text flags (shared with the recipe text): horizontal alignment (0 left, 1 right,
    // 2 centred), vertical alignment of one line (0 top, 1 bottom, 2 middle), transparent,
    // the font follows the layout, by the vertical factor alone, one line.
    static constexpr BYTE kHAlignMask = 0x03;
    static constexpr BYTE kVAlignMask = 0x0C;
    static constexpr int kVAlignShift = 2;
    static constexpr BYTE kTransparent = 0x10;
    static constexpr BYTE kFontFollowsLayout = 0x20;
    static constexpr BYTE kByHeight = 0x40;
    static constexpr BYTE kSingleLine = 0x80;
    static constexpr BYTE kDefaultFlags = 0xEA;
    static constexpr int kNoTextIndex = -1;

    CText();
    CText(const CText& other) = default;
    ~CText() override;

    // After the base fields: the text colour with the flags in the top byte, the background
    // colour, the design font height and width, the text, the font number (an inline font
    // follows when 0xFFFF), from version 308 the minimum height and the text index.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    int GetFontCount() const override;
    void SetFont(int index, WORD number) override;
    WORD GetFont(int index) const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    void RecalcMetrics() override;
    BOOL NeedsRecalcMetrics() const override;
    // The base layout, then the font rescaled with the container when it follows the layout.
    void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect) override;
    int GetTextIndex() override;
    void SetText(const char* text) override;

    // The rotation step (0 to 7) of a font escapement, taken into one turn first.
    static int RotationStep(LONG escapement);

    CString m_strText;
    COLORREF m_crText = 0;
    COLORREF m_crBackground = 0xFFFFFF;
    SHORT m_nFontHeight = 10;
    SHORT m_nFontWidth = 0;
    WORD m_nFont = 0;
    BYTE m_nMinHeight = 0;
    SHORT m_nTextIndex = kNoTextIndex;
    BYTE m_nFlags = kDefaultFlags;

protected:
    // Draws a text with these settings (the recipe text draws its own text this way).
    void DrawString(CDC* dc, const POINT* origin, float zoom, const char* text) const;
    // The stored form shared with the recipe text, around a middle part of its own.
    void SerializeText(CArchive& ar, BOOL withTextIndex);
    void CopyTextFields(const CText& other);
};
