// CKisRect: the base of every graphic object, only as far as the containers that store objects
// and the document's font and bitmap renumbering need it now: stored base fields, creation by
// class name, the layout rule, and font, bitmap and metrics slots with neutral answers.
// Drawing, variable slots and operator actions come with the screens and the object classes,
// which derive from this class and override these slots.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Types.h"

// A design rectangle: four signed 16-bit values in the order top, left, bottom, right.
struct DESIGNRECT
{
    SHORT top;
    SHORT left;
    SHORT bottom;
    SHORT right;
};

// Readers shared by the containers: a design rectangle and a screen rectangle in the layout
// of the file version being read (below 250: 16-bit left, top, right, bottom; 250 to 305: a
// 32-bit design rectangle cut to 16 bits; from 306 on the stored order). The design rectangle
// is written as 8 bytes top, left, bottom, right; the screen rectangle as 16 bytes.
void ReadDesignRect(CArchive& ar, int version, DESIGNRECT& design);
void ReadScreenRect(CArchive& ar, int version, RECT& rect);
void WriteDesignRect(CArchive& ar, const DESIGNRECT& design);
void WriteScreenRect(CArchive& ar, const RECT& rect);
// The rectangle's top, left, bottom and right, each cut to 16 bits.
DESIGNRECT MakeDesignRect(const RECT& rect);
// v + 0.5 truncated toward zero, within the 32-bit range.
LONG NearestLong(double value);

class CKisRect : public CObject
{
    DECLARE_SERIAL(CKisRect)
public:
    // Layout flags.
    static constexpr BYTE LAYOUT_SCALE = 0x01;
    static constexpr BYTE LAYOUT_UNIFORM = 0x02;
    static constexpr BYTE LAYOUT_KEEP_LEFT = 0x08;
    static constexpr BYTE LAYOUT_KEEP_RIGHT = 0x10;
    static constexpr BYTE LAYOUT_KEEP_TOP = 0x20;
    static constexpr BYTE LAYOUT_KEEP_BOTTOM = 0x40;

    CKisRect() = default;

    // The base fields: design rectangle (8 bytes), screen rectangle (16 bytes), layout flags
    // (1 byte). Older files are read by the project file version; files below 251 hold the
    // main variable's name between the rectangles, handed to SetMainVarName. The run-time
    // bytes start from their defaults after a read.
    void Serialize(CArchive& ar) override;

    virtual void SetMainVarName(const char* name);
    // A copy of the object; the base class has none (null).
    virtual CKisRect* Clone() const;
    virtual int GetTypeId() const;

    // Font and bitmap numbers the object uses: indexes into the file's lists while a file is
    // read, into the application's tables afterwards. The base class uses none.
    virtual int GetBitmapCount() const;
    virtual int GetFontCount() const;
    virtual void SetFont(int index, WORD number);
    virtual void SetBitmap(int index, WORD number);
    virtual WORD GetFont(int index) const;
    virtual WORD GetBitmap(int index) const;
    // Recomputes size-dependent values from the current fonts; the base has none.
    virtual void RecalcMetrics();
    virtual BOOL NeedsRecalcMetrics() const;
    // Called after the containing item was read.
    virtual void AfterLoad();

    // Lays the object out in its container: the screen rectangle from the design rectangle by
    // the container's design and screen rectangles and the layout flags, each edge clamped to
    // the container. Classes may add to it; LayoutRect is the plain rule. A container without
    // design width (or height) is not scaled along that axis.
    virtual void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect);
    void LayoutRect(const DESIGNRECT& containerDesign, const RECT& containerRect);

    // The screen rectangle, and the design rectangle from its edges cut to 16 bits.
    virtual void SetRect(const RECT& rect);
    // The design rectangle from the rectangle's edges cut to 16 bits.
    virtual void SetDesignRect(const RECT& rect);
    RECT* GetRect() { return &m_rect; }
    DESIGNRECT* GetDesignRect() { return &m_rcDesign; }

    DESIGNRECT m_rcDesign = {0, 0, 20, 20};
    RECT m_rect = {0, 0, 20, 20};
    BYTE m_bBlink = 0;
    BYTE m_bHidden = 0;
    BYTE m_nValidity = 0x81;
    BYTE m_nLayout = LAYOUT_SCALE | LAYOUT_UNIFORM;
};
