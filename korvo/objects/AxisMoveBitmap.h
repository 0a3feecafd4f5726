// The bitmaps that move along one axis by the value of a variable: CXMoveBitmap (2019)
// horizontally, CYMoveBitmap (2020) vertically. The value range is mapped onto a travel
// inside the rectangle, optionally limited and widened by overhangs past either edge; an
// operable one lets the operator set the value with the mouse between two margins.
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/detail/EnableVarObject.h"

// A double reaching a pixel coordinate: truncated toward zero, limited to 32 bits; a value
// that is no finite number gives `fallback`.
LONG GuardedPixel(double value, LONG fallback);
// The pixels of travel or mouse movement per unit of a value range: the span over the range
// when its ends differ (compared in the value type), else the span itself; 0 becomes 1.
double SpanScale(double span, LongOrFloat low, LongOrFloat high, int valueType);
// The float minimum and maximum of a range as the dialogs take them: a minimum is taken only
// below the maximum, a maximum only above the minimum, each kept at least 1e-34 apart. FALSE
// when the value is refused.
BOOL TakeFloatMinimum(float value, float maximum, float& minimum);
BOOL TakeFloatMaximum(float value, float minimum, float& maximum);
// One axis of a moving bitmap: its range and value (as doubles of the value type), its
// pixels per unit, whether the travel is limited to the range (and widened by the overhangs)
// and whether it starts at the near edge.
struct AxisTravel
{
    double min = 0;
    double max = 0;
    double value = 0;
    double scale = 1;
    bool limited = false;
    bool forward = true;
    LONG nearOverhang = 0;
    LONG farOverhang = 0;
};
// Where a bitmap of `size` pixels along the axis starts between the edges for the value
// (before clipping).
LONG PlaceAlong(const AxisTravel& travel, LONG nearEdge, LONG farEdge, LONG size);
// The overhang pair of an axis is accepted when neither is negative, or else when the extent
// along the axis is greater than the magnitude of their sum.
BOOL OverhangsFit(LONG nearOverhang, LONG farOverhang, LONG extent);

class CAxisMoveBitmap : public CEnableVarObject
{
    DECLARE_DYNAMIC(CAxisMoveBitmap)
public:
    // Flags.
    static constexpr BYTE kAlignMask = 0x03; // 0 top (left), 1 bottom (right), 2 centred
    static constexpr BYTE kValueTypeMask = 0x0C;
    static constexpr int kValueTypeShift = 2;
    static constexpr BYTE kForward = 0x10; // travel from the left (top) edge
    static constexpr BYTE kTransparent = 0x20;
    static constexpr BYTE kOperable = 0x40;
    static constexpr BYTE kFrame = 0x80;
    static constexpr BYTE kDefaultFlags = kFrame | kForward | (kValueLong << kValueTypeShift);
    // Options.
    static constexpr BYTE kLimited = 0x01;
    static constexpr COLORREF kDefaultTransparent = 0xC0C0C0;

    // After the base fields: the variable names (from version 251), minimum, maximum, the far
    // and near overhangs in 16 bits, margins A and B, the bitmap id, the transparent colour
    // with the flags in the top byte, the bitmap's file name for id 0xFFFF, the options (from
    // version 334). A range of the 16-bit type of old files is widened to longs.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    BOOL IsOperable() override;
    int GetCursorId(POINT point) override;
    // Between the margins (and 20 pixels beyond them and the rectangle): the value at the
    // point, limited to the range, becomes the current value and is written to the variable.
    BOOL MouseHit(int x, int y) override;
    int GetBitmapCount() const override;
    void SetBitmap(int index, WORD number) override;
    WORD GetBitmap(int index) const override;
    // The bitmap size and both scales.
    void RecalcMetrics() override;
    BOOL Refresh() override;
    int GetValueType() const override;

    BOOL IsVertical() const { return m_bVertical; }
    // Converts the range and the current value to another value type and takes it.
    void ChangeValueType(int valueType);
    // The bitmap's top-left corner in r for the current value (before clipping).
    POINT PlaceIn(const RECT& r) const;
    // The rectangle's extent along the axis.
    LONG Extent() const;

    WORD m_nBitmap = 0;
    LongOrFloat m_max = LongOrFloat::FromLong(100);
    LongOrFloat m_min;
    LongOrFloat m_value;
    LONG m_nBitmapWidth = -1;
    LONG m_nBitmapHeight = -1;
    double m_travelScale = 1.0;
    double m_mouseScale = 1.0;
    LONG m_nFarOverhang = 0;
    LONG m_nNearOverhang = 0;
    // X: A right, B left; Y: A top, B bottom.
    WORD m_nMarginA = 0;
    WORD m_nMarginB = 0;
    COLORREF m_crTransparent = kDefaultTransparent;
    BYTE m_nFlags = kDefaultFlags;
    BYTE m_nOptions = kLimited;

protected:
    explicit CAxisMoveBitmap(bool vertical);
    CAxisMoveBitmap(const CAxisMoveBitmap& other);

private:
    void CopyAxisFields(const CAxisMoveBitmap& other);
    double ValueOf(LongOrFloat value) const { return value.AsDouble(GetValueType()); }

    bool m_bVertical;
};

class CXMoveBitmap : public CAxisMoveBitmap
{
    DECLARE_SERIAL(CXMoveBitmap)
public:
    static constexpr int kTypeId = 2019;
    CXMoveBitmap();
    CXMoveBitmap(const CXMoveBitmap& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
};

class CYMoveBitmap : public CAxisMoveBitmap
{
    DECLARE_SERIAL(CYMoveBitmap)
public:
    static constexpr int kTypeId = 2020;
    CYMoveBitmap();
    CYMoveBitmap(const CYMoveBitmap& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
};
