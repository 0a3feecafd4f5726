// CReceiptText, the recipe text: the name of the recipe variant now loaded, or of the recipe
// that holds it, in a rectangle and a font of the font table. It fetches the name again on
// the next draw whenever the main window's recipe change counter has moved. Static: it reads
// no process variable.
#pragma once

#include "korvo/objects/KisRect.h"

class CReceiptText : public CKisRect
{
    DECLARE_SERIAL(CReceiptText)
public:
    static constexpr int kTypeId = 2008;
    // Text flags: as those of the text object.
    static constexpr BYTE kDefaultFlags = 0xEA;
    // Name choice: the variant's name, or that of the recipe that holds it.
    static constexpr BYTE kVariantName = 0;
    static constexpr BYTE kRecipeName = 1;
    static constexpr LONG kNotSeen = -1;

    CReceiptText();
    CReceiptText(const CReceiptText& other);
    ~CReceiptText() override;

    // After the base fields: the text colour with the flags in the top byte, the design font
    // height and width, the font number (an inline font follows when 0xFFFF), the background
    // colour with the name choice in the top byte.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    // A copy with the shown text; it fetches the name again on its first draw.
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    int GetFontCount() const override;
    void SetFont(int index, WORD number) override;
    WORD GetFont(int index) const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect) override;
    void ResetRuntimeState(COnePage* page) override;

    // Fetches the name when the recipe change counter moved since the last fetch.
    void UpdateText();

    COLORREF m_crText = 0;
    COLORREF m_crBackground = 0xFFFFFF;
    BYTE m_nNameChoice = kRecipeName;
    SHORT m_nFontHeight = 10;
    SHORT m_nFontWidth = 0;
    WORD m_nFont = 0;
    CString m_strShown;
    LONG m_nCounterSeen = kNotSeen;
    BYTE m_nFlags = kDefaultFlags;
};
