// The bar indicators of the older generation: CHorizontalBar (2027) and CVerticalBar (2026).
// They keep their own value type and, in a threshold colour table, their value range, and
// colour the bar by that table: one colour by step or gradient, or bands at its limits.
#pragma once

#include "korvo/objects/BarIndicator.h"
#include "korvo/objects/Mezek.h"

class COldBar : public CBarIndicator
{
    DECLARE_DYNAMIC(COldBar)
public:
    // Flags: the value type (1 long, 2 float; 0, the 16-bit type of old files, is converted
    // when read), then the options.
    static constexpr BYTE kValueTypeMask = 0x03;
    static constexpr BYTE kNoBackground = 0x04;
    static constexpr BYTE kFrame = 0x08;
    static constexpr BYTE kReversed = 0x10;
    static constexpr BYTE kOperable = 0x20;
    static constexpr BYTE kTransparent = 0x40;

    // After the base fields: the variable names (from version 251), the background colour with
    // the flags in the top byte, and the colour table (an archived table before version 235).
    // A table of 16-bit values is widened to 32 bits and the bar takes the long type.
    void Serialize(CArchive& ar) override;
    // Everything but the variables, which stay this object's own.
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    BOOL IsOperable() override;
    // Sets the value at the point (within 20 pixels), limited to the table's range.
    BOOL MouseHit(int x, int y) override;
    void RecalcMetrics() override;
    BOOL Refresh() override;
    int GetBarValueType() const override;

    // The table's range ends in the bar's value type.
    double GetMin() const;
    double GetMax() const;
    // Converts the range and the shown value to another value type and takes it.
    void ChangeValueType(int valueType);

    COLORREF m_crBackground = 0;
    CMezek m_table;
    LongOrFloat m_value;
    BYTE m_nFlags = 0x09;

protected:
    explicit COldBar(bool vertical);
    COldBar(const COldBar& other);

private:
    void CopyOldBarFields(const COldBar& other);
    void DrawBands(CDC* dc, const RECT& r, double value, BOOL transparent);
};

class CHorizontalBar : public COldBar
{
    DECLARE_SERIAL(CHorizontalBar)
public:
    static constexpr int kTypeId = 2027;
    // 160 x 20.
    CHorizontalBar();
    CHorizontalBar(const CHorizontalBar& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
};

class CVerticalBar : public COldBar
{
    DECLARE_SERIAL(CVerticalBar)
public:
    static constexpr int kTypeId = 2026;
    // 20 x 160.
    CVerticalBar();
    CVerticalBar(const CVerticalBar& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
};
