// CStaBit, the static bitmap: one bitmap of the bitmap table at the top-left corner of its
// rectangle, optionally with a key colour left transparent. The rectangle takes the bitmap's
// size; a rescaled page moves it without resizing it. Static.
#pragma once

#include "korvo/objects/KisRect.h"

class CStaBit : public CKisRect
{
    DECLARE_SERIAL(CStaBit)
public:
    static constexpr int kTypeId = 2001;
    static constexpr COLORREF kDefaultKey = 0xC0C0C0;
    // The size of an object whose number has no bitmap.
    static constexpr LONG kNoBitmapSize = 20;

    CStaBit();
    CStaBit(const CStaBit& other) = default;
    ~CStaBit() override;

    // After the base fields: the key colour with the transparent field's low byte in the top
    // byte, the bitmap number (0xFFFF: the bitmap's file name follows).
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    int GetBitmapCount() const override;
    void SetBitmap(int index, WORD number) override;
    WORD GetBitmap(int index) const override;
    BOOL IsResizable() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The rectangle keeps its top-left corner and takes the bitmap's size.
    void RecalcMetrics() override;
    BOOL NeedsRecalcMetrics() const override;

    DWORD m_bTransparent = 1;
    COLORREF m_crKey = kDefaultKey;
    WORD m_nBitmap = 0;
};
