// CStateColor: fills its rectangle, or draws a rectangle or an ellipse in it, in the colour
// that a threshold colour table gives for the value of a variable (by steps between limits
// or as a gradient over the value range).
#pragma once

#include "korvo/objects/Mezek.h"
#include "korvo/objects/detail/SingleVarObject.h"

class CStateColor : public CSingleVarObject
{
    DECLARE_SERIAL(CStateColor)
public:
    static constexpr int kTypeId = 2025;
    // Flags: the value type in bits 0-1, then the shape's options.
    static constexpr BYTE kValueTypeMask = 0x03;
    static constexpr BYTE kBlackOutline = 0x04;
    static constexpr BYTE kMaskPen = 0x08;
    static constexpr BYTE kEllipse = 0x10;
    static constexpr BYTE kShapeMask = kBlackOutline | kMaskPen | kEllipse;

    // The table's defaults; long values, a black outline, an ellipse.
    CStateColor() = default;
    CStateColor(const CStateColor& other);
    CStateColor& operator=(const CStateColor&) = delete;

    // After the base fields: the variable name, the table, the flags. Older layouts are
    // converted; a table of the oldest layout that does not make a valid table is an archive
    // error that leaves the object as it was.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;

    int GetValueType() const override;
    // The colour the value is drawn in: limited to the table's range, then looked up.
    COLORREF GetCurrentColor() const;
    // Converts the range and the value to another value type and takes it.
    void ChangeValueType(int valueType);

    CMezek m_table;
    BYTE m_nFlags = kValueLong | kBlackOutline | kEllipse;

private:
    void CopyColorFields(const CStateColor& other);
};
