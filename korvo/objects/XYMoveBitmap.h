// CXYMoveBitmap: a bitmap whose horizontal place follows one variable and whose vertical place
// another, each axis mapping its range onto its own travel by the rules of the one-axis moving
// bitmaps. It takes no mouse press.
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/detail/EnableVarObject.h"

class CXYMoveBitmap : public CEnableVarObject
{
    DECLARE_SERIAL(CXYMoveBitmap)
public:
    static constexpr int kTypeId = 2033;
    static constexpr int kXSlot = 1;
    static constexpr int kYSlot = 2;
    // Flags.
    static constexpr BYTE kValueTypeMask = 0x03;
    static constexpr BYTE kXForward = 0x04;
    static constexpr BYTE kYForward = 0x08;
    static constexpr BYTE kTransparent = 0x10;
    static constexpr BYTE kOperable = 0x20;
    static constexpr BYTE kFrame = 0x40;
    // Options: limited travel of each axis.
    static constexpr BYTE kLimitedX = 0x01;
    static constexpr BYTE kLimitedY = 0x02;
    static constexpr COLORREF kDefaultTransparent = 0xC0C0C0;

    CXYMoveBitmap();
    CXYMoveBitmap(const CXYMoveBitmap& other);
    CXYMoveBitmap& operator=(const CXYMoveBitmap&) = delete;

    // After the base fields: the three variable names, X minimum, X maximum, Y minimum, Y
    // maximum, the bitmap id, the transparent colour with the flags in the top byte, the
    // bitmap's file name for id 0xFFFF; from version 334 the X far, X near, Y near and Y far
    // overhangs and the options.
    void Serialize(CArchive& ar) override;
    // 1 when either variable gives 1, else 2 when either gives 2, else 0.
    int GetValueState() override;
    // The enable variable's line, "X" and "Y".
    void FillVarNames(CComboBox* combo) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsOperable() override;
    int GetCursorId(POINT point) override;
    int GetBitmapCount() const override;
    void SetBitmap(int index, WORD number) override;
    WORD GetBitmap(int index) const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The bitmap size and the scale of each axis.
    void RecalcMetrics() override;
    // Both variables; 1 when either value changed.
    BOOL Refresh() override;
    int GetValueType() const override;

    // Converts all six range and current values to another value type and takes it.
    void ChangeValueType(int valueType);
    // The bitmap's top-left corner in r for the current values (before clipping).
    POINT PlaceIn(const RECT& r) const;

    WORD m_nBitmap = 0;
    LongOrFloat m_xMax = LongOrFloat::FromLong(100);
    LongOrFloat m_xMin;
    LongOrFloat m_yMax = LongOrFloat::FromLong(100);
    LongOrFloat m_yMin;
    LongOrFloat m_xValue;
    LongOrFloat m_yValue;
    LONG m_nBitmapWidth = -1;
    LONG m_nBitmapHeight = -1;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    LONG m_nXFarOverhang = 0;
    LONG m_nXNearOverhang = 0;
    LONG m_nYNearOverhang = 0;
    LONG m_nYFarOverhang = 0;
    COLORREF m_crTransparent = kDefaultTransparent;
    BYTE m_nFlags = kFrame | kYForward | kXForward | kValueLong;
    BYTE m_nOptions = kLimitedX | kLimitedY;

private:
    void CopyXYFields(const CXYMoveBitmap& other);
};
