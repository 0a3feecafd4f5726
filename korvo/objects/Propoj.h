// CPropoj, the connector: a small filled square of odd size (3 to 11 pixels) marking where
// lines or pipes meet. Its size is chosen in its dialog, never by the mouse. Static.
#pragma once

#include "korvo/objects/KisRect.h"

class CPropoj : public CKisRect
{
    DECLARE_SERIAL(CPropoj)
public:
    static constexpr int kTypeId = 2004;
    static constexpr WORD kDefaultSize = 5;
    // The sizes the dialog accepts, before rounding down to an odd one.
    static constexpr int kMinSize = 3;
    static constexpr int kMaxSize = 12;

    // A black 5-pixel square at 0,0.
    CPropoj();
    CPropoj(const CPropoj& other) = default;
    ~CPropoj() override;

    // After the base fields: the colour with the size in the top byte.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    BOOL IsResizable() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;

    // An entered size within the accepted range, odd by rounding down (4 gives 3, 12 11).
    static WORD OddSize(unsigned long entered);
    // The size, and both rectangles from the design rectangle's top-left corner.
    void Resize(WORD size);

    COLORREF m_crColor = 0;
    WORD m_nSize = kDefaultSize;
};
