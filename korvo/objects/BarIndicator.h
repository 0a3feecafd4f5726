// CBarIndicator: what the bar indicators of both generations share: a main variable shown as
// the length of a bar inside the screen rectangle and an optional enable variable; the
// orientation (a start edge and a growth direction), the pixels per unit of value, the mapping
// between values and pixel positions, and the drawing of one band of the bar.
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/detail/VariableSlots.h"

#include "platform/base/Array.h"

#include <functional>

class CBarIndicator : public CKisRect
{
    DECLARE_DYNAMIC(CBarIndicator)
public:
    static constexpr int kEnableSlot = 0;
    static constexpr int kMainSlot = 1;
    // A press this far outside the rectangle still sets a value.
    static constexpr int kReach = 20;

    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    void SetMainVarName(const char* name) override;
    int GetMainVarIndex(POINT point) override;
    CArgLFBase* GetMainVar(POINT point) override;
    // The main variable's blink-on-change setting; none without one.
    BOOL BlinksOnChange() override;
    // The main variable's value state; an unbound main variable counts as bad (2).
    int GetValueState() override;
    int HasEnableVar() override;
    CString GetSlotName(int slot) override;
    // Horizontal bars 1, vertical bars 2.
    int GetCursorId(POINT point) override;
    BOOL NeedsRecalcMetrics() const override;
    // Enabled without an enable variable; otherwise only while it is good and not zero.
    BOOL IsEnabled() override;
    // The variable's value as "%ld" or "%g" by the bar's own value type; empty while the
    // variable is not good.
    void GetValueText(CArgLFBase* variable, CString& text) override;

    BOOL IsVertical() const { return m_bVertical; }
    // 1 long, 2 float.
    virtual int GetBarValueType() const = 0;

    CVariableSlots<2> m_slots;
    float m_fPixelsPerUnit = 1.0f;

protected:
    // Of the default size: 160 x 20, a vertical bar 20 x 160.
    explicit CBarIndicator(bool vertical);
    CBarIndicator(const CBarIndicator& other);

    // The main variable's value in the bar's value type; FALSE without a main variable.
    BOOL ReadMainValue(LongOrFloat& value) const;
    // Writes a value of the given type into the variable.
    static void WriteValue(CArgLFBase& variable, LongOrFloat value, int valueType);
    // What the bars of both generations draw around the bar itself, in the screen rectangle
    // moved by `origin`: under a black pen (mixed in by R2_MASKPEN when `transparent`) the
    // background unless `noBackground`, the bar (`drawBar`, given the moved rectangle), the
    // frame when `frame`; then the pen and the copy mode come back and a value that is not
    // valid is marked over it all.
    void DrawAround(CDC* dc, const POINT* origin, COLORREF background, BOOL noBackground, BOOL transparent,
                    BOOL frame, const std::function<void(const RECT&)>& drawBar);

    // The bar's extent along its direction (the width, or the height of a vertical bar).
    LONG Length() const;
    // Pixels per unit of a value range: the length over the range, the length itself for an
    // empty range, 1 where that gives 0 or no finite number.
    void SetPixelsPerUnit(double range);
    // The pixel coordinate along the bar of a value `offset` units above the minimum, in the
    // rectangle r: from the start edge (left, or the bottom of a vertical bar; the opposite
    // edge when reversed), rounded half away from zero.
    LONG PositionOf(const RECT& r, BOOL reversed, double offset) const;
    // The part of r between two coordinates along the bar, across its whole width.
    RECT SpanRect(const RECT& r, LONG a, LONG b) const;
    // The start edge's coordinate.
    LONG StartOf(const RECT& r, BOOL reversed) const;
    // Within kReach pixels around the screen rectangle, edges included.
    BOOL WithinReach(int x, int y) const;
    // The value at a point (limited to the screen rectangle) in units above the minimum.
    double OffsetAt(int x, int y, BOOL reversed) const;
    // A band filled with its colour; drawn transparently (combined with what lies below by
    // the mixing mode) it is a rectangle with a pen and a brush of its colour.
    static void FillBand(CDC* dc, const RECT& band, COLORREF colour, BOOL transparent);
    // A point's value as the bar shows it: rounded half away from zero to a long (clamped to
    // 32 bits) or a float.
    static LongOrFloat ToBarValue(double value, int valueType);
    static double AsDouble(LongOrFloat value, int valueType);
    // The first value limited to the range from the second to the third (the low end first).
    static double Limit(double value, double low, double high);
    // Reads the variable names of a stored bar: exactly two texts.
    static void LoadVarNames(CArchive& ar, CStringArray& names);

    void CopyIndicatorFrom(const CBarIndicator& other);

private:
    bool m_bVertical;
};
