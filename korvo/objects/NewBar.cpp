// The newer bar indicators: run-start state from the variable, refresh by value and limits,
// drawing in the four colour modes, operator setting and the stored form.
#include "korvo/objects/NewBar.h"

#include "korvo/model/PMaker.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/NewBarDlg.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

#include <bit>
#include <cmath>

// Keeps a cached picture of the main variable and draws the bar from it. ResetRuntimeState fills
// in the value type, range and limits at run start, and Refresh then updates the value and
// whatever the colour mode needs, reporting whether something changed. Draw works from these
// cached fields alone, while MouseHit turns a point into a value, writes it to the variable and
// brings the cache up to date itself. The cached numbers share one type, m_nValueType, so it must
// be set before limits or range are read.
IMPLEMENT_DYNAMIC(CNewBar, CBarIndicator)
IMPLEMENT_SERIAL_EXPLICIT(CHorizontalBarNew, CNewBar, 0)
IMPLEMENT_SERIAL_EXPLICIT(CVerticalBarNew, CNewBar, 0)

namespace
{
// A stored colour uses the low 24 bits of its word, which leaves the top byte free for flags.
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kFlagsShift = 24;

// Limit k of a variable: its parameter k (0 and 1 lower limits, 2 and 3 upper ones).
bool ReadLimit(CPMaker& variable, int limit, int valueType, LongOrFloat& out)
{
    // The parameter is read in the bar's own type, so the cached bits can later be interpreted by
    // that type. On failure `out` is not touched.
    if (valueType == kValueFloat)
    {
        float value = 0;
        if (!variable.GetParamFloatIfValid(limit, value))
            return false;
        out = LongOrFloat::FromFloat(value);
        return true;
    }
    LONG value = 0;
    if (!variable.GetParamLongIfValid(limit, value))
        return false;
    out = LongOrFloat::FromLong(value);
    return true;
}

// One 8-bit channel of the mix, picked by shift 0, 8 or 16 for red, green or blue. From 0 to 255
// with t = 0.5 the result is 127.5, cut to 127.
BYTE ChannelBetween(COLORREF start, COLORREF end, int shift, double t)
{
    const double a = static_cast<double>((start >> shift) & 0xFF);
    const double b = static_cast<double>((end >> shift) & 0xFF);
    const double channel = a + t * (b - a);
    // Written as a negated comparison so that a result that is no number gives 0 instead of
    // reaching the cast.
    if (!(channel > 0))
        return 0;
    return channel >= 255 ? 255 : static_cast<BYTE>(channel);
}
} // namespace

CNewBar::CNewBar(bool vertical) : CBarIndicator(vertical) {}

CNewBar::CNewBar(const CNewBar& other) : CBarIndicator(other)
{
    CopyNewBarFields(other);
}

// Used by both the copy constructor and CopyFrom. A new field has to be added here, otherwise
// clones and dialog copies get its default value.
void CNewBar::CopyNewBarFields(const CNewBar& other)
{
    m_crBackground = other.m_crBackground;
    for (int i = 0; i < 5; ++i)
        m_colors[i] = other.m_colors[i];
    m_nValueType = other.m_nValueType;
    m_nFlagsA = other.m_nFlagsA & 0xFF;
    m_nFlagsB = other.m_nFlagsB & 0xFF;
    m_nRunFlags = other.m_nRunFlags & 0xFF;
    m_value = other.m_value;
    for (int i = 0; i < kLimitCount; ++i)
        m_limits[i] = other.m_limits[i];
    m_min = other.m_min;
    m_max = other.m_max;
}

void CNewBar::CopyFrom(const CKisRect* other)
{
    // The bar's fields are copied only from another bar, whereas the base fields below are taken
    // from any object.
    if (const auto* bar = dynamic_cast<const CNewBar*>(other); bar && bar != this)
    {
        CopyNewBarFields(*bar);
        CopyIndicatorFrom(*bar);
    }
    if (other)
        CopyBaseFrom(*other);
}

// ---- Stored form ----

void CNewBar::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        m_slots.names.Serialize(ar);
        // Masking the colour keeps stray high bits out of the flags. Background 0xC0C0C0 with only
        // kFrame (0x02) set is stored as 0x02C0C0C0.
        ar << static_cast<DWORD>((m_crBackground & kColorBits) | (m_nFlagsA << kFlagsShift));
        ar << static_cast<DWORD>((m_colors[0] & kColorBits) | (m_nFlagsB << kFlagsShift));
        for (int i = 1; i < 5; ++i)
            ar << static_cast<DWORD>(m_colors[i]);
        return;
    }
    CStringArray names;
    LoadVarNames(ar, names);
    DWORD background = 0;
    DWORD normal = 0;
    DWORD colours[4] = {};
    // The order must match the storing branch: background, colour 0, then colours 1 to 4.
    // Everything is read into locals first, so if a read throws, the bar's own fields still hold
    // their former values.
    ar >> background >> normal;
    for (DWORD& colour : colours)
        ar >> colour;
    m_slots.names.Copy(names);
    m_crBackground = background & kColorBits;
    m_nFlagsA = background >> kFlagsShift;
    m_colors[0] = normal & kColorBits;
    m_nFlagsB = normal >> kFlagsShift;
    for (int i = 0; i < 4; ++i)
        m_colors[i + 1] = colours[i];
}

// ---- Slots: 0 is the enable variable, every other one the main variable ----

CArgLFBase* CNewBar::GetVar(int index)
{
    return m_slots.vars[index == kEnableSlot ? kEnableSlot : kMainSlot];
}

void CNewBar::SetVar(int index, CArgLFBase* variable)
{
    m_slots.vars[index == kEnableSlot ? kEnableSlot : kMainSlot] = variable;
}

int CNewBar::GetBarValueType() const
{
    // Every type other than float is treated as long.
    return m_nValueType == kValueFloat ? kValueFloat : kValueLong;
}

BOOL CNewBar::IsOperable()
{
    return (m_nFlagsA & kOperable) != 0;
}

void CNewBar::InvalidateCache()
{
    m_nRunFlags &= ~kCacheBit;
}

// ---- Run time ----

void CNewBar::RecalcMetrics()
{
    // The span is formed in a wider type than the limits have: from -2000000000 to 2000000000 it
    // is 4000000000, which a LONG cannot hold.
    if (GetBarValueType() == kValueFloat)
        SetPixelsPerUnit(static_cast<double>(m_max.Float()) - m_min.Float());
    else
        SetPixelsPerUnit(static_cast<double>(static_cast<LONGLONG>(m_max.Long()) - m_min.Long()));
}

// The order matters here. The value type comes first because ReadLimits and the range depend on
// it, and RecalcMetrics comes last because it uses the new range. Without a main variable the
// former type and range stay, but the limits are cleared and the scale is still calculated.
void CNewBar::ResetRuntimeState(COnePage*)
{
    auto* main = dynamic_cast<CPMaker*>(m_slots.vars[kMainSlot]);
    m_nRunFlags &= ~kDynamicLimits;
    for (int limit = 0; limit < kLimitCount; ++limit)
    {
        m_limits[limit] = LongOrFloat{};
        // A shown limit with a name text may change while running, so the flag makes Refresh look
        // at the limits in every cycle. Limits that are not shown do not set it.
        if (main && IsLimitShown(limit) && main->GetText(kLoloName + limit)[0] != '\0')
            m_nRunFlags |= kDynamicLimits;
    }
    if (main)
    {
        m_nValueType = main->GetValueType() == kValueFloat ? kValueFloat : kValueLong;
        // Only the band mode draws from the cached limits; the limit-state mode asks the variable
        // instead.
        if (GetColorMode() == kModeBands)
            ReadLimits();
        if (m_nValueType == kValueFloat)
        {
            m_min = LongOrFloat::FromFloat(main->ConstToFloat(main->MinShow));
            m_max = LongOrFloat::FromFloat(main->ConstToFloat(main->MaxShow));
        }
        else
        {
            m_min = LongOrFloat::FromLong(main->ConstToLong(main->MinShow));
            m_max = LongOrFloat::FromLong(main->ConstToLong(main->MaxShow));
        }
    }
    RecalcMetrics();
}

BOOL CNewBar::ReadLimits()
{
    auto* main = dynamic_cast<CPMaker*>(m_slots.vars[kMainSlot]);
    if (!main)
        return FALSE;
    BOOL changed = FALSE;
    for (int limit = 0; limit < kLimitCount; ++limit)
    {
        LongOrFloat value;
        if (!IsLimitShown(limit) || !ReadLimit(*main, limit, GetBarValueType(), value))
            continue;
        // Compared as bits, like the value in Refresh, so that a float limit that is no number
        // does not count as changed each time.
        if (value.bits != m_limits[limit].bits)
        {
            m_limits[limit] = value;
            changed = TRUE;
        }
    }
    return changed;
}

// Turns the violated limits into one colour index, which is 4 minus the limit number. With limits
// 2 and 3 both violated, index 2 is set first and then replaced by 1, so colour 1 is drawn.
// Without a main variable the index is 0, the normal colour.
BOOL CNewBar::UpdateColorIndex()
{
    auto* main = dynamic_cast<CPMaker*>(m_slots.vars[kMainSlot]);
    DWORD index = 0;
    if (main)
    {
        // Later limits of this order win: limit 0 over 3, 3 over 1, 1 over 2.
        static constexpr struct
        {
            int limit;
            DWORD index;
        } kOrder[] = {{2, 2}, {1, 3}, {3, 1}, {0, 4}};
        for (const auto& step : kOrder)
        {
            if (!IsLimitShown(step.limit))
                continue;
            const BYTE bit = static_cast<BYTE>(1u << step.limit);
            // A limit is checked only if its evaluated bit is not yet set; the violation bit is
            // read after that, when it has a meaning.
            if (!(main->GetLimitEvaluatedBits() & bit))
                main->CheckLimit(step.limit);
            if (main->GetLimitViolationBits() & bit)
                index = step.index;
        }
    }
    if (index == (m_nRunFlags & kColorIndexMask))
        return FALSE;
    // Only the index bits are replaced, since kDynamicLimits lives in the same word.
    m_nRunFlags = (m_nRunFlags & ~kColorIndexMask) | index;
    return TRUE;
}

BOOL CNewBar::Refresh()
{
    LongOrFloat value;
    if (!ReadMainValue(value))
        return FALSE;
    BOOL changed = FALSE;
    // Compared bit for bit, so that a value that is no number is not new in every cycle.
    if (value.bits != m_value.bits)
    {
        m_value = value;
        changed = TRUE;
    }
    const BOOL dynamic = (m_nRunFlags & kDynamicLimits) != 0;
    // With fixed limits the state can only change along with the value, so the check is skipped
    // for an unchanged value. Dynamic limits can move under a steady value and are looked at each
    // time. The gradient needs nothing here, as its colour is worked out from the value when
    // drawing.
    if (GetColorMode() == kModeLimitState && (changed || dynamic))
        changed |= UpdateColorIndex();
    else if (GetColorMode() == kModeBands && dynamic)
        changed |= ReadLimits();
    return changed;
}

BOOL CNewBar::MouseHit(int x, int y)
{
    CArgLFBase* main = m_slots.vars[kMainSlot];
    if (!main || !WithinReach(x, y))
        return FALSE;
    const int type = GetBarValueType();
    // The offset is a distance from the range minimum in value units, hence the minimum is added
    // to it below.
    const double offset = OffsetAt(x, y, (m_nFlagsA & kReversed) != 0);
    LongOrFloat value = ToBarValue(GetMin() + offset, type);
    BOOL write = TRUE;
    // Only a CPMaker has an input range to respect; another kind of variable receives the value as
    // it is. If either bound cannot be read, nothing is written and the shown value stays, but the
    // hit still counts as handled. With an input range of 0 to 100, a point at 120 writes 100.
    if (auto* variable = dynamic_cast<CPMaker*>(main))
    {
        if (type == kValueFloat)
        {
            float low = 0;
            float high = 0;
            write = variable->GetParamFloatIfValid(CPMaker::kParamMinInput, low) &&
                    variable->GetParamFloatIfValid(CPMaker::kParamMaxInput, high);
            if (write)
                value = LongOrFloat::FromFloat(static_cast<float>(Limit(value.Float(), low, high)));
        }
        else
        {
            LONG low = 0;
            LONG high = 0;
            write = variable->GetParamLongIfValid(CPMaker::kParamMinInput, low) &&
                    variable->GetParamLongIfValid(CPMaker::kParamMaxInput, high);
            if (write)
                value = LongOrFloat::FromLong(static_cast<LONG>(Limit(value.Long(), low, high)));
        }
    }
    if (write)
    {
        m_value = value;
        WriteValue(*main, value, type);
    }
    // The value is already cached at this point, so the next Refresh may find it unchanged and
    // skip the colour. The state is therefore updated here.
    if (GetColorMode() == kModeLimitState)
        UpdateColorIndex();
    else if (GetColorMode() == kModeBands && (m_nRunFlags & kDynamicLimits))
        ReadLimits();
    return TRUE;
}

// ---- Drawing ----

COLORREF CNewBar::GradientColor(double value) const
{
    const double min = GetMin();
    const double max = GetMax();
    // With the default colours, a range of 0 to 100 and the value 50, t is 0.5: red stays 255,
    // green falls from 255 to 127 and blue stays 0.
    double t = max != min ? (value - min) / (max - min) : 0.0;
    // A value that is infinite or no number falls back to the start colour.
    if (!std::isfinite(t))
        t = 0.0;
    const COLORREF start = m_colors[2];
    const COLORREF end = m_colors[1];
    return RGB(ChannelBetween(start, end, 0, t), ChannelBetween(start, end, 8, t),
               ChannelBetween(start, end, 16, t));
}

// Walks the shown limits from 0 to 3 and fills one band up to each limit that lies below the
// value; the rest, up to the value, is filled at the end. Range 0 to 100, limits 10, 20, 80 and
// 90, value 85: colour 4 up to 10, colour 3 up to 20, colour 0 up to 80, then limit 90 stops the
// walk and 80 to 85 gets colour 2.
void CNewBar::DrawBands(CDC* dc, const RECT& r, double value, BOOL transparent)
{
    const BOOL reversed = (m_nFlagsA & kReversed) != 0;
    const double min = GetMin();
    const double max = GetMax();
    // The colour of the band below each limit.
    const COLORREF below[kLimitCount] = {m_colors[4], m_colors[3], m_colors[0],
                                         IsLimitShown(2) ? m_colors[2] : m_colors[0]};
    LONG from = StartOf(r, reversed);
    // The colour above the highest shown limit, used when the value has passed all of them.
    COLORREF last = IsLimitShown(3) ? m_colors[1] : IsLimitShown(2) ? m_colors[2] : m_colors[0];
    for (int limit = 0; limit < kLimitCount; ++limit)
    {
        if (!IsLimitShown(limit))
            continue;
        // Limits outside the range are moved to its edge, so that no band is drawn beyond the bar.
        const double bound = Limit(AsDouble(m_limits[limit], m_nValueType), min, max);
        // A value equal to the limit still belongs to the band below it.
        if (!(bound < value))
        {
            last = below[limit];
            break;
        }
        const LONG to = PositionOf(r, reversed, bound - min);
        FillBand(dc, SpanRect(r, from, to), below[limit], transparent);
        from = to;
    }
    FillBand(dc, SpanRect(r, from, PositionOf(r, reversed, value - min)), last, transparent);
}

void CNewBar::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    const BOOL transparent = (m_nFlagsA & kTransparent) != 0;
    DrawAround(dc, origin, m_crBackground, (m_nFlagsA & kNoBackground) != 0, transparent,
               (m_nFlagsA & kFrame) != 0, [&](const RECT& r) {
                   const BOOL reversed = (m_nFlagsA & kReversed) != 0;
                   const double min = GetMin();
                   // Only the drawn value is limited to the range; m_value keeps what was read.
                   const double value = Limit(AsDouble(m_value, m_nValueType), min, GetMax());
                   switch (GetColorMode())
                   {
                   case kModeLimitState:
                   case kModeGradient: {
                       // The mask allows indexes up to 15 while there are five colours, so a
                       // larger one falls back to colour 0.
                       const DWORD index = m_nRunFlags & kColorIndexMask;
                       const COLORREF colour = GetColorMode() == kModeGradient ? GradientColor(value)
                                               : index < 5                     ? m_colors[index]
                                                                               : m_colors[0];
                       const RECT bar =
                           SpanRect(r, StartOf(r, reversed), PositionOf(r, reversed, value - min));
                       FillBand(dc, bar, colour & kColorBits, transparent);
                       break;
                   }
                   case kModeBands:
                       DrawBands(dc, r, value, transparent);
                       break;
                   // Mode 3 ends here: DrawAround still runs, but no bar is filled.
                   default:
                       break;
                   }
               });
}

// ---- The two classes ----

CHorizontalBarNew::CHorizontalBarNew() : CNewBar(false) {}

CKisRect* CHorizontalBarNew::Clone() const
{
    return new CHorizontalBarNew(*this);
}

int CHorizontalBarNew::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CHorizontalBarNewDlg>(*this, parent, mode);
}

int CHorizontalBarNew::GetTypeId() const
{
    return kTypeId;
}

CVerticalBarNew::CVerticalBarNew() : CNewBar(true) {}

CKisRect* CVerticalBarNew::Clone() const
{
    return new CVerticalBarNew(*this);
}

int CVerticalBarNew::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CVerticalBarNewDlg>(*this, parent, mode);
}

int CVerticalBarNew::GetTypeId() const
{
    return kTypeId;
}
