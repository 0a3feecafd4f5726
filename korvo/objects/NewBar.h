// The bar indicators of the newer generation: CHorizontalBarNew (2030) and CVerticalBarNew
// (2029). They take their value type, value range and limits from the main variable at run
// start and colour the bar by the state of its four alarm limits (colour mode 0), by bands
// at the limits (1), by a gradient over the range (2), or draw no bar (3).
#pragma once

#include "korvo/objects/BarIndicator.h"

class CNewBar : public CBarIndicator
{
    DECLARE_DYNAMIC(CNewBar)
public:
    // Flags A.
    static constexpr DWORD kNoBackground = 0x01;
    static constexpr DWORD kFrame = 0x02;
    static constexpr DWORD kReversed = 0x04;
    static constexpr DWORD kOperable = 0x08;
    static constexpr DWORD kTransparent = 0x10;
    // Flags B: the colour mode and which limits are shown (limit k by bit 5 - k).
    static constexpr DWORD kColorModeMask = 0x03;
    static constexpr int kModeLimitState = 0;
    static constexpr int kModeBands = 1;
    static constexpr int kModeGradient = 2;
    static constexpr int kModeNoBar = 3;
    // Run-time flags: the colour index, the limits refer to other variables, and a bit kept
    // for the cache.
    static constexpr DWORD kColorIndexMask = 0x0F;
    static constexpr DWORD kDynamicLimits = 0x10;
    static constexpr DWORD kCacheBit = 0x20;
    static constexpr int kLimitCount = 4;

    static DWORD ShowLimitBit(int limit) { return 0x20u >> limit; }

    // After the base fields: the variable names, the background colour with flags A in the
    // top byte, colour 0 with flags B in the top byte, colours 1 to 4.
    void Serialize(CArchive& ar) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    // Everything but the variables, which stay this object's own.
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    BOOL IsOperable() override;
    // Sets the value at the point (within 20 pixels), limited to the variable's input range.
    BOOL MouseHit(int x, int y) override;
    void RecalcMetrics() override;
    BOOL Refresh() override;
    // Takes value type, range and limits from the main variable (run start).
    void ResetRuntimeState(COnePage* page) override;
    void InvalidateCache() override;
    int GetBarValueType() const override;

    int GetColorMode() const { return static_cast<int>(m_nFlagsB & kColorModeMask); }
    BOOL IsLimitShown(int limit) const { return (m_nFlagsB & ShowLimitBit(limit)) != 0; }
    int GetColorIndex() const { return static_cast<int>(m_nRunFlags & kColorIndexMask); }
    double GetMin() const { return AsDouble(m_min, m_nValueType); }
    double GetMax() const { return AsDouble(m_max, m_nValueType); }

    COLORREF m_crBackground = 0;
    // 0 normal, 1 limit 3 (gradient end), 2 limit 2 (gradient start), 3 limit 1, 4 limit 0.
    COLORREF m_colors[5] = {0x00FF00, 0x0000FF, 0x00FFFF, 0x00FFFF, 0x0000FF};
    BYTE m_nValueType = kValueLong;
    DWORD m_nFlagsA = kFrame;
    DWORD m_nFlagsB = 0x3C;
    DWORD m_nRunFlags = 0;
    LongOrFloat m_value;
    // Cached values of limits 0 to 3.
    LongOrFloat m_limits[kLimitCount];
    LongOrFloat m_min = LongOrFloat::FromLong(0);
    LongOrFloat m_max = LongOrFloat::FromLong(100);

    // The bar's colour in the gradient mode for `value`: colour 2 at the range minimum (and
    // for a range of one value), colour 1 at the maximum.
    COLORREF GradientColor(double value) const;

protected:
    explicit CNewBar(bool vertical);
    CNewBar(const CNewBar& other);

private:
    void CopyNewBarFields(const CNewBar& other);
    // The colour index of the shown limits that are violated (0 when none); TRUE on a change.
    BOOL UpdateColorIndex();
    // Reads the shown limits again; TRUE when one changed. A limit that cannot be read keeps
    // its cached value.
    BOOL ReadLimits();
    void DrawBands(CDC* dc, const RECT& r, double value, BOOL transparent);
};

class CHorizontalBarNew : public CNewBar
{
    DECLARE_SERIAL(CHorizontalBarNew)
public:
    static constexpr int kTypeId = 2030;
    // 160 x 20.
    CHorizontalBarNew();
    CHorizontalBarNew(const CHorizontalBarNew& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
};

class CVerticalBarNew : public CNewBar
{
    DECLARE_SERIAL(CVerticalBarNew)
public:
    static constexpr int kTypeId = 2029;
    // 20 x 160.
    CVerticalBarNew();
    CVerticalBarNew(const CVerticalBarNew& other) = default;
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
};
