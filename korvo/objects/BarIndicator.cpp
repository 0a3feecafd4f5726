// The bar indicators' shared part: slots, orientation and value positions.
#include "korvo/objects/BarIndicator.h"

#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/base/Rect.h"
#include "platform/ui/DC.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Maps a value onto a bar and back. SetPixelsPerUnit derives the scale from the bar's length,
// PositionOf turns an offset above the minimum into a coordinate, and OffsetAt does the reverse
// for a point; both use the stored scale, so it has to be set again when the rectangle or the
// value range changes. Reading, writing and formatting pick long or float by a value type, not by
// asking the variable. DrawAround sets up the device context and hands the bar itself to a
// callback, which can use SpanRect and FillBand.
IMPLEMENT_DYNAMIC(CBarIndicator, CKisRect)

CBarIndicator::CBarIndicator(bool vertical) : m_bVertical(vertical)
{
    // Both names exist from the start, the same count that LoadVarNames demands of a stored bar.
    m_slots.names.SetSize(2);
    SetRect(vertical ? RECT{0, 0, 20, 160} : RECT{0, 0, 160, 20});
}

CBarIndicator::CBarIndicator(const CBarIndicator& other)
    : CKisRect(other), m_fPixelsPerUnit(other.m_fPixelsPerUnit), m_bVertical(other.m_bVertical)
{
    // Only the names are taken over; the source's variable pointers are not copied with them.
    m_slots.names.Copy(other.m_slots.names);
}

void CBarIndicator::CopyIndicatorFrom(const CBarIndicator& other)
{
    // The orientation and the variables already bound here stay as they are.
    m_slots.names.Copy(other.m_slots.names);
    m_fPixelsPerUnit = other.m_fPixelsPerUnit;
}

// ---- Slots ----

const char* CBarIndicator::GetVarName(int index)
{
    return m_slots.Name(index);
}

CArgLFBase* CBarIndicator::GetVar(int index)
{
    return m_slots.Var(index);
}

void CBarIndicator::SetVar(int index, CArgLFBase* variable)
{
    m_slots.SetVar(index, variable);
}

void CBarIndicator::SetVarName(int index, const char* name)
{
    m_slots.SetName(index, name);
}

int CBarIndicator::GetVarCount()
{
    return 2;
}

void CBarIndicator::SetMainVarName(const char* name)
{
    SetVarName(kMainSlot, name);
}

int CBarIndicator::GetMainVarIndex(POINT)
{
    return kMainSlot;
}

CArgLFBase* CBarIndicator::GetMainVar(POINT)
{
    return m_slots.vars[kMainSlot];
}

BOOL CBarIndicator::BlinksOnChange()
{
    return BlinksOnChangeOf(m_slots.vars[kMainSlot]);
}

int CBarIndicator::GetValueState()
{
    return ValueStateOf(m_slots.vars[kMainSlot]);
}

CString CBarIndicator::GetSlotName(int slot)
{
    return EnableOrValueSlotName(slot, IDS_SLOT_VALUE);
}

int CBarIndicator::HasEnableVar()
{
    return 1;
}

int CBarIndicator::GetCursorId(POINT)
{
    return m_bVertical ? 2 : 1;
}

BOOL CBarIndicator::NeedsRecalcMetrics() const
{
    return TRUE;
}

BOOL CBarIndicator::IsEnabled()
{
    return IsEnabledBy(m_slots.vars[kEnableSlot]);
}

void CBarIndicator::GetValueText(CArgLFBase* variable, CString& text)
{
    text.Empty();
    // Must come before the variable is dereferenced: an unbound one has a nonzero state too and
    // ends here with an empty text.
    if (ValueStateOf(variable) != 0)
        return;
    if (GetBarValueType() == kValueFloat)
        text.Format("%g", static_cast<double>(variable->GetFloat()));
    else
        text.Format("%d", variable->GetLong());
}

void CBarIndicator::LoadVarNames(CArchive& ar, CStringArray& names)
{
    names.Serialize(ar);
    // Any other count is rejected while loading, because the slots are addressed by the fixed
    // indices 0 and 1.
    if (names.GetSize() != 2)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredTexts(ar, names);
}

// ---- Value ----

BOOL CBarIndicator::ReadMainValue(LongOrFloat& value) const
{
    CArgLFBase* main = m_slots.vars[kMainSlot];
    if (!main)
        return FALSE;
    // The bar's own type decides which getter runs, so the union-like value must later be read
    // with the same type.
    value = GetBarValueType() == kValueFloat ? LongOrFloat::FromFloat(main->GetFloat())
                                             : LongOrFloat::FromLong(main->GetLong());
    return TRUE;
}

void CBarIndicator::WriteValue(CArgLFBase& variable, LongOrFloat value, int valueType)
{
    if (valueType == kValueFloat)
        variable.SetFloat(value.Float());
    else
        variable.SetLong(value.Long());
}

// ---- Geometry ----

LONG CBarIndicator::Length() const
{
    // Subtracted in 64 bits: edges at -2000000000 and 2000000000 are 4000000000 apart, which is
    // then clamped to INT_MAX. An inverted rectangle gives a negative length.
    const LONGLONG length = m_bVertical ? static_cast<LONGLONG>(m_rect.bottom) - m_rect.top
                                        : static_cast<LONGLONG>(m_rect.right) - m_rect.left;
    return static_cast<LONG>(std::clamp<LONGLONG>(length, INT_MIN, INT_MAX));
}

void CBarIndicator::SetPixelsPerUnit(double range)
{
    const double length = Length();
    // A length of 160 over a range of 100 gives 1.6 pixels per unit; a range of 0 gives 160.
    const float perUnit = static_cast<float>(range != 0 ? length / range : length);
    // The scale set here is never zero, because OffsetAt divides by it.
    m_fPixelsPerUnit = std::isfinite(perUnit) && perUnit != 0.0f ? perUnit : 1.0f;
}

LONG CBarIndicator::StartOf(const RECT& r, BOOL reversed) const
{
    if (m_bVertical)
        return reversed ? r.top : r.bottom;
    return reversed ? r.right : r.left;
}

LONG CBarIndicator::PositionOf(const RECT& r, BOOL reversed, double offset) const
{
    const LONG start = StartOf(r, reversed);
    // Right and bottom start edges grow towards smaller coordinates.
    const bool backwards = m_bVertical ? !reversed : reversed;
    // For a vertical bar with its bottom at 160 and 1.6 pixels per unit, offset 25 is 40 pixels
    // and lands at 120.
    const double pixels = offset * m_fPixelsPerUnit;
    double position = backwards ? start - pixels : start + pixels;
    // NaN fails both limit comparisons below and would reach the cast to LONG, which is undefined
    // for it.
    if (std::isnan(position))
        return start;
    // The cast below truncates towards zero, so adding half with the matching sign rounds
    // correctly on both sides of zero.
    position = position < 0 ? position - 0.5 : position + 0.5;
    if (position <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (position >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<LONG>(position);
}

RECT CBarIndicator::SpanRect(const RECT& r, LONG a, LONG b) const
{
    // The coordinates may come in either order, as they do when the bar grows towards smaller
    // ones.
    const LONG low = std::min(a, b);
    const LONG high = std::max(a, b);
    if (m_bVertical)
        return RECT{r.left, low, r.right, high};
    return RECT{low, r.top, high, r.bottom};
}

BOOL CBarIndicator::WithinReach(int x, int y) const
{
    // Widened first so that adding kReach to an edge near the 32-bit limit cannot overflow. With
    // edges at 100 and 260, x from 80 to 280 is accepted.
    const LONGLONG px = x;
    const LONGLONG py = y;
    return px >= static_cast<LONGLONG>(m_rect.left) - kReach &&
                   px <= static_cast<LONGLONG>(m_rect.right) + kReach &&
                   py >= static_cast<LONGLONG>(m_rect.top) - kReach &&
                   py <= static_cast<LONGLONG>(m_rect.bottom) + kReach
               ? TRUE
               : FALSE;
}

double CBarIndicator::OffsetAt(int x, int y, BOOL reversed) const
{
    // std::clamp needs its low bound first, so the edges are ordered in case the rectangle is
    // inverted. A press accepted by WithinReach but outside the bar yields the value at the nearer
    // end.
    const LONGLONG px =
        std::clamp<LONGLONG>(x, std::min(m_rect.left, m_rect.right), std::max(m_rect.left, m_rect.right));
    const LONGLONG py =
        std::clamp<LONGLONG>(y, std::min(m_rect.top, m_rect.bottom), std::max(m_rect.top, m_rect.bottom));
    LONGLONG distance;
    if (m_bVertical)
        distance = reversed ? py - m_rect.top : m_rect.bottom - py;
    else
        distance = reversed ? m_rect.right - px : px - m_rect.left;
    // The inverse of PositionOf, without rounding: y 120 on a vertical bar ending at 160 is 40
    // pixels, about 25 units at 1.6 pixels per unit.
    return static_cast<double>(distance) / m_fPixelsPerUnit;
}

void CBarIndicator::DrawAround(CDC* dc, const POINT* origin, COLORREF background, BOOL noBackground,
                               BOOL transparent, BOOL frame, const std::function<void(const RECT&)>& drawBar)
{
    if (!dc)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    CSharePen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* previousPen = dc->SelectObject(&black);
    // The mixing mode applies to pens and to shapes drawn with them, not to FillRect, so the
    // background below still covers fully.
    if (transparent)
        dc->SetROP2(R2_MASKPEN);
    if (!noBackground)
    {
        CShareBrush brush(background & 0x00FFFFFF);
        dc->FillRect(&r, &brush);
    }
    drawBar(r);
    if (frame)
        DrawRectFrame(dc, &r);
    // The black pen must leave the device context before it goes out of scope.
    dc->SelectObject(previousPen);
    // Sets the copy mode outright instead of the caller's earlier mode, and does so before the
    // overlay so that the overlay is not mixed in.
    dc->SetROP2(R2_COPYPEN);
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

void CBarIndicator::FillBand(CDC* dc, const RECT& band, COLORREF colour, BOOL transparent)
{
    // Equal coordinates are normal, for instance when a value sits at the minimum; nothing is
    // drawn then.
    if (band.right <= band.left || band.bottom <= band.top)
        return;
    CShareBrush brush(colour);
    if (!transparent)
    {
        dc->FillRect(&band, &brush);
        return;
    }
    CSharePen pen(PS_SOLID, 1, colour);
    CPen* previousPen = dc->SelectObject(&pen);
    CBrush* previousBrush = dc->SelectObject(&brush);
    // Rectangle honours the mixing mode set by DrawAround, which FillRect would ignore.
    dc->Rectangle(&band);
    dc->SelectObject(previousBrush);
    dc->SelectObject(previousPen);
}

LongOrFloat CBarIndicator::ToBarValue(double value, int valueType)
{
    if (valueType == kValueFloat)
        return LongOrFloat::FromFloat(static_cast<float>(value));
    if (std::isnan(value))
        return LongOrFloat::FromLong(0);
    // 2.5 becomes 3 and -2.5 becomes -3; the limits are tested before the cast because converting
    // an out-of-range double is undefined.
    const double rounded = value < 0 ? value - 0.5 : value + 0.5;
    if (rounded <= static_cast<double>(INT_MIN))
        return LongOrFloat::FromLong(INT_MIN);
    if (rounded >= static_cast<double>(INT_MAX))
        return LongOrFloat::FromLong(INT_MAX);
    return LongOrFloat::FromLong(static_cast<LONG>(rounded));
}

double CBarIndicator::AsDouble(LongOrFloat value, int valueType)
{
    return value.AsDouble(valueType == kValueFloat ? kValueFloat : kValueLong);
}

double CBarIndicator::Limit(double value, double low, double high)
{
    // With the ends swapped the high limit wins: 5 limited to 10 and 0 is first raised to 10, then
    // lowered to 0. NaN passes through unchanged.
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}
