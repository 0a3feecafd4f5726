// CSipka, the arrow: an arrowhead of two strokes meeting at a tip, pointing up, down, left or
// right, drawn in a square of its own size. Static: no variables, never changes at run time.
#pragma once

#include "korvo/objects/KisRect.h"

class CSipka : public CKisRect
{
    DECLARE_SERIAL(CSipka)
public:
    static constexpr int kTypeId = 2005;
    enum Direction : WORD
    {
        kUp = 0,
        kDown = 1,
        kLeft = 2,
        kRight = 3,
    };
    // What the dialog keeps: an even size, a stroke width of a few pixels.
    static constexpr WORD kMinSize = 4;
    static constexpr WORD kMaxSize = 16;
    static constexpr WORD kMaxLineWidth = 5;

    // A black upward arrowhead of 6 x 6 with one-pixel strokes.
    CSipka();
    CSipka(const CSipka& other) = default;
    ~CSipka() override;

    // After the base fields: the colour with the direction in the top byte, the size, the
    // stroke width.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    // The two strokes from the tip; a direction the dialog does not offer draws nothing.
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    // Static: no variables to bind, nothing to refresh.
    BOOL IsDynamic() override;
    BOOL IsResizable() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;

    COLORREF m_crColor = 0;
    WORD m_nSize = 6;
    WORD m_nLineWidth = 1;
    WORD m_nDirection = kUp;
};
