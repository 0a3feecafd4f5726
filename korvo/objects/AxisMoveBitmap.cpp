// The one-axis moving bitmaps: scales, drawing, the operator's value, and the stored form
// with its older layouts.
#include "korvo/objects/AxisMoveBitmap.h"
#include "korvo/objects/ObjectArchive.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/AxisMoveBitmapPropDlg.h"
#include "korvo/objects/detail/ClippedBitmap.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/StoredObjects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CAxisMoveBitmap, CEnableVarObject)
IMPLEMENT_SERIAL_EXPLICIT(CXMoveBitmap, CAxisMoveBitmap, 0)
IMPLEMENT_SERIAL_EXPLICIT(CYMoveBitmap, CAxisMoveBitmap, 0)

namespace
{
constexpr int kFirstNamesVersion = 251;
constexpr int kFirstOptionsVersion = 334;
constexpr WORD kInlineNumber = 0xFFFF;
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kFlagsShift = 24;
constexpr float kMinimalGap = 1e-34f;

// Keeps the low 16 bits and extends their sign: 0x0000FFFE becomes 0xFFFFFFFE, which is -2 as a
// long.
DWORD WidenShort(DWORD word)
{
    return static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(LOWORD(word))));
}
} // namespace

// ---- Shared rules ----

LONG GuardedPixel(double value, LONG fallback)
{
    // NaN has to leave here, since converting it to an integer is undefined.
    if (!std::isfinite(value))
        return fallback;
    // Both limits are exact as doubles, so the cast stays in range: -2.7 becomes -2 and 3e9
    // becomes 2147483647.
    return static_cast<LONG>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

double SpanScale(double span, LongOrFloat low, LongOrFloat high, int valueType)
{
    // Equal ends would divide by zero. A span of 200 over 0 to 100 gives 2 pixels per unit; over 5
    // to 5 it gives 200.
    const bool equal = valueType == kValueLong ? low.Long() == high.Long() : low.Float() == high.Float();
    const double scale = equal ? span : span / (high.AsDouble(valueType) - low.AsDouble(valueType));
    // MouseHit divides by its scale, so 0 must not come out, for instance when the margins use up
    // the whole extent.
    return scale == 0.0 ? 1.0 : scale;
}

BOOL TakeFloatMinimum(float value, float maximum, float& minimum)
{
    // Written as a negation so that NaN is refused too; `minimum` then stays untouched.
    if (!(value < maximum))
        return FALSE;
    // The gap matters only near zero, as larger floats that differ at all differ by more. With
    // maximum 0, -1e-35 is moved out to -1e-34, while -5 is taken as it is.
    minimum = maximum - value < kMinimalGap ? maximum - kMinimalGap : value;
    return TRUE;
}

BOOL TakeFloatMaximum(float value, float minimum, float& maximum)
{
    if (!(value > minimum))
        return FALSE;
    maximum = value - minimum < kMinimalGap ? minimum + kMinimalGap : value;
    return TRUE;
}

LONG PlaceAlong(const AxisTravel& travel, LONG nearEdge, LONG farEdge, LONG size)
{
    double value = travel.value;
    // Without the limit a value outside the range carries the bitmap past the edges. The minimum
    // is applied last, so it wins if the ends are reversed.
    if (travel.limited)
    {
        value = std::min(value, travel.max);
        value = std::max(value, travel.min);
    }
    // The position for travel.min. With edges 0 and 200, size 20, overhangs of 10, range 0 to 100
    // and scale 2, forward travel runs from -10 to 190 and backward travel from 190 to -10.
    double start = 0;
    if (travel.forward)
        start = static_cast<double>(nearEdge) - (travel.limited ? travel.nearOverhang : 0);
    else
        start = static_cast<double>(farEdge) - size + (travel.limited ? travel.farOverhang : 0);
    const double offset = (value - travel.min) * travel.scale;
    const LONG fallback = GuardedPixel(start, nearEdge);
    return GuardedPixel(travel.forward ? start + offset : start - offset, fallback);
}

BOOL OverhangsFit(LONG nearOverhang, LONG farOverhang, LONG extent)
{
    if (nearOverhang >= 0 && farOverhang >= 0)
        return TRUE;
    // Added in 64 bits so that large overhangs cannot overflow. Overhangs of -30 and -40 fit an
    // extent of 100, but not one of 70.
    return static_cast<LONGLONG>(extent) > std::llabs(static_cast<LONGLONG>(nearOverhang) + farOverhang);
}

// ---- The object ----

CAxisMoveBitmap::CAxisMoveBitmap(bool vertical) : CEnableVarObject(2), m_bVertical(vertical) {}

CAxisMoveBitmap::CAxisMoveBitmap(const CAxisMoveBitmap& other)
    : CEnableVarObject(other), m_bVertical(other.m_bVertical)
{
    CopyAxisFields(other);
}

// Leaves out m_bVertical, so an object copying from one of the other axis keeps its own direction.
// The scales and bitmap size are taken as they stand, not calculated anew.
void CAxisMoveBitmap::CopyAxisFields(const CAxisMoveBitmap& other)
{
    m_nFlags = other.m_nFlags;
    m_nOptions = other.m_nOptions;
    m_nBitmap = other.m_nBitmap;
    m_value = other.m_value;
    m_min = other.m_min;
    m_max = other.m_max;
    m_travelScale = other.m_travelScale;
    m_mouseScale = other.m_mouseScale;
    m_nBitmapWidth = other.m_nBitmapWidth;
    m_nBitmapHeight = other.m_nBitmapHeight;
    m_crTransparent = other.m_crTransparent;
    m_nFarOverhang = other.m_nFarOverhang;
    m_nNearOverhang = other.m_nNearOverhang;
    m_nMarginA = other.m_nMarginA;
    m_nMarginB = other.m_nMarginB;
    m_varNames.Copy(other.m_varNames);
}

void CAxisMoveBitmap::CopyFrom(const CKisRect* other)
{
    // Either axis class will do as the source; another kind of object gives only its base fields,
    // and null gives nothing.
    if (const auto* move = dynamic_cast<const CAxisMoveBitmap*>(other); move && move != this)
        CopyAxisFields(*move);
    if (other)
        CopyBaseFrom(*other);
}

int CAxisMoveBitmap::GetValueType() const
{
    return ((m_nFlags & kValueTypeMask) >> kValueTypeShift) == kValueLong ? kValueLong : kValueFloat;
}

BOOL CAxisMoveBitmap::IsOperable()
{
    return (m_nFlags & kOperable) != 0;
}

int CAxisMoveBitmap::GetCursorId(POINT)
{
    return m_bVertical ? 2 : 1;
}

int CAxisMoveBitmap::GetBitmapCount() const
{
    return 1;
}

// The index is ignored because there is one bitmap. The size and scales still describe the old one
// until RecalcMetrics runs.
void CAxisMoveBitmap::SetBitmap(int, WORD number)
{
    m_nBitmap = number;
}

WORD CAxisMoveBitmap::GetBitmap(int) const
{
    return m_nBitmap;
}

LONG CAxisMoveBitmap::Extent() const
{
    return m_bVertical ? m_rect.bottom - m_rect.top : m_rect.right - m_rect.left;
}

void CAxisMoveBitmap::ChangeValueType(int valueType)
{
    const int from = GetValueType();
    const int to = valueType == kValueLong ? kValueLong : kValueFloat;
    if (from == to)
        return;
    ConvertValueType(from, to, &m_min.bits);
    ConvertValueType(from, to, &m_max.bits);
    ConvertValueType(from, to, &m_value.bits);
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kValueTypeMask) | (to << kValueTypeShift));
    // Comes last because it reads the type from the flags and the range in that type.
    RecalcMetrics();
}

// Has to run after a change of rectangle, bitmap, range, limit, overhangs or margins, because
// PlaceIn and MouseHit use the stored scales.
void CAxisMoveBitmap::RecalcMetrics()
{
    const SIZE size = AppBitmapSize(m_nBitmap);
    m_nBitmapWidth = size.cx;
    m_nBitmapHeight = size.cy;
    // How far the bitmap can move: extent 200, bitmap 20 and two overhangs of 10 give 200 pixels.
    // A bitmap longer than the extent can make this negative, which turns the movement round.
    double travel = static_cast<double>(Extent()) - (m_bVertical ? size.cy : size.cx);
    if (m_nOptions & kLimited)
        travel += static_cast<double>(m_nNearOverhang) + m_nFarOverhang;
    // The mouse works between the margins, whatever the bitmap's size: extent 200 with margins 10
    // and 30 leaves 160 pixels, or 1.6 per unit for 0 to 100.
    const double span = static_cast<double>(Extent()) - m_nMarginA - m_nMarginB;
    const int type = GetValueType();
    m_travelScale = SpanScale(travel, m_min, m_max, type);
    m_mouseScale = SpanScale(span, m_min, m_max, type);
}

BOOL CAxisMoveBitmap::Refresh()
{
    CArgLFBase* main = m_vars[kMainSlot];
    if (!main)
        return FALSE;
    const LongOrFloat value = GetValueType() == kValueLong ? LongOrFloat::FromLong(main->GetLong())
                                                           : LongOrFloat::FromFloat(main->GetFloat());
    if (value == m_value)
        return FALSE;
    m_value = value;
    return TRUE;
}

// ---- Drawing ----

POINT CAxisMoveBitmap::PlaceIn(const RECT& r) const
{
    const SIZE size = AppBitmapSize(m_nBitmap);
    const LONG along = m_bVertical ? size.cy : size.cx;
    const LONG across = m_bVertical ? size.cx : size.cy;
    AxisTravel travel;
    travel.min = ValueOf(m_min);
    travel.max = ValueOf(m_max);
    travel.value = ValueOf(m_value);
    travel.scale = m_travelScale;
    travel.limited = (m_nOptions & kLimited) != 0;
    travel.forward = (m_nFlags & kForward) != 0;
    travel.nearOverhang = m_nNearOverhang;
    travel.farOverhang = m_nFarOverhang;
    const LONG position =
        PlaceAlong(travel, m_bVertical ? r.top : r.left, m_bVertical ? r.bottom : r.right, along);

    const LONG acrossNear = m_bVertical ? r.left : r.top;
    const LONG acrossFar = m_bVertical ? r.right : r.bottom;
    LONG acrossPosition = acrossNear;
    switch (m_nFlags & kAlignMask)
    {
    case 1:
        acrossPosition = GuardedPixel(static_cast<double>(acrossFar) - across, acrossNear);
        break;
    case 2:
        // Between 0 and 100 a bitmap of 31 starts at 34, and one of 131 at -15, so that it sticks
        // out about equally on both sides.
        acrossPosition = GuardedPixel(
            acrossNear + std::trunc((static_cast<double>(acrossFar) - across - acrossNear) / 2), acrossNear);
        break;
    default:
        break;
    }
    return m_bVertical ? POINT{acrossPosition, position} : POINT{position, acrossPosition};
}

void CAxisMoveBitmap::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    if (GetAppBitmap(m_nBitmap))
    {
        const POINT place = PlaceIn(r);
        DrawClippedBitmap(dc, m_nBitmap, r, place.x, place.y, (m_nFlags & kTransparent) != 0,
                          m_crTransparent);
    }
    // The frame and the invalid overlay come after the bitmap so that it cannot cover them;
    // neither needs a bitmap to be present.
    if (m_nFlags & kFrame)
        DrawRectFrame(dc, &r);
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- Operator input ----

BOOL CAxisMoveBitmap::MouseHit(int x, int y)
{
    const LONGLONG along = m_bVertical ? y : x;
    const LONGLONG across = m_bVertical ? x : y;
    LONGLONG a = 0;
    LONGLONG z = 0;
    // `a` and `z` become the near and far ends of the mouse span, so the two branches use margins
    // A and B the other way round.
    if (m_bVertical)
    {
        a = static_cast<LONGLONG>(m_rect.top) + m_nMarginA;
        z = static_cast<LONGLONG>(m_rect.bottom) - m_nMarginB;
    }
    else
    {
        a = static_cast<LONGLONG>(m_rect.left) + m_nMarginB;
        z = static_cast<LONGLONG>(m_rect.right) - m_nMarginA;
    }
    const LONGLONG acrossNear = m_bVertical ? m_rect.left : m_rect.top;
    const LONGLONG acrossFar = m_bVertical ? m_rect.right : m_rect.bottom;
    if (along < a - kReach || along > z + kReach || across < acrossNear - kReach ||
        across > acrossFar + kReach)
        return FALSE;
    CArgLFBase* main = m_vars[kMainSlot];
    if (!main)
        return FALSE;
    // A press within reach but past a margin counts as one on the margin, so the operator can hit
    // the ends of the range easily.
    const LONGLONG c = std::min(std::max(along, a), z);
    const double d = static_cast<double>((m_nFlags & kForward) ? c - a : z - c);
    const double min = ValueOf(m_min);
    const double max = ValueOf(m_max);
    // Reverses the mouse scale. With left 0, right 200, B 10, A 30 and range 0 to 100, a forward
    // press at x 90 is 80 pixels from `a`, and 80 / 1.6 gives 50.
    double value = d / m_mouseScale + min;
    if (GetValueType() == kValueLong)
        value = std::round(value);
    // NaN would pass through both limits below.
    if (std::isnan(value))
        value = 0;
    value = std::max(value, min);
    value = std::min(value, max);
    if (GetValueType() == kValueLong)
    {
        // Kept here as well as written out, so that Refresh reports a change only when the
        // variable reads back differently.
        m_value = LongOrFloat::FromLong(GuardedPixel(value, 0));
        main->SetLong(m_value.Long());
    }
    else
    {
        m_value = LongOrFloat::FromFloat(static_cast<float>(value));
        main->SetFloat(m_value.Float());
    }
    return TRUE;
}

// ---- Stored form ----

void CAxisMoveBitmap::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The current value, bitmap size and scales are not stored; after loading, RecalcMetrics
        // has to supply the last two.
        m_varNames.Serialize(ar);
        ar << m_min.bits << m_max.bits;
        // The cast keeps only 16 bits, which is why the dialog refuses overhangs outside that
        // range.
        ar << static_cast<SHORT>(m_nFarOverhang) << static_cast<SHORT>(m_nNearOverhang);
        ar << m_nMarginA << m_nMarginB << StoredSlotNumber(m_nBitmap);
        // Colour and flags share one word: colour 0xC0C0C0 with flags 0x90 is stored as
        // 0x90C0C0C0.
        ar << static_cast<DWORD>((m_crTransparent & kColorBits) |
                                 (static_cast<DWORD>(m_nFlags) << kFlagsShift));
        ar << m_nOptions;
        return;
    }
    const int version = GetProjectFileVersion();
    CStringArray names;
    // Older files have no names at this point, so those already in the object are kept.
    if (version >= kFirstNamesVersion)
        LoadVarNames(ar, names);
    else
        names.Copy(m_varNames);
    // Everything is read into locals first, so a read that throws leaves this class's own fields
    // as they were.
    DWORD min = 0;
    DWORD max = 0;
    SHORT farOverhang = 0;
    SHORT nearOverhang = 0;
    WORD marginA = 0;
    WORD marginB = 0;
    WORD bitmap = 0;
    DWORD word = 0;
    ar >> min >> max >> farOverhang >> nearOverhang >> marginA >> marginB >> bitmap >> word;
    CString bitmapName;
    if (bitmap == kInlineNumber)
    {
        ar >> bitmapName;
        RequireStoredText(ar, bitmapName);
    }
    BYTE options = kLimited;
    if (version >= kFirstOptionsVersion)
        ar >> options;
    BYTE flags = static_cast<BYTE>(word >> kFlagsShift);
    // Type bits of 0 mark 16-bit range ends. The flags have to change along with them, or
    // GetValueType would report the widened longs as floats.
    if ((flags & kValueTypeMask) == 0)
    {
        min = WidenShort(min);
        max = WidenShort(max);
        flags |= kValueLong << kValueTypeShift;
    }
    // Adding the bitmap waits until the last read is done, so a read that throws adds none.
    if (bitmap == kInlineNumber)
        bitmap = static_cast<WORD>(AddDocBitmap(bitmapName));
    m_varNames.Copy(names);
    m_min.bits = min;
    m_max.bits = max;
    m_nFarOverhang = farOverhang;
    m_nNearOverhang = nearOverhang;
    m_nMarginA = marginA;
    m_nMarginB = marginB;
    m_nBitmap = bitmap;
    m_crTransparent = word & kColorBits;
    m_nFlags = flags;
    m_nOptions = options;
}

// ---- The two classes ----

CXMoveBitmap::CXMoveBitmap() : CAxisMoveBitmap(false) {}

CKisRect* CXMoveBitmap::Clone() const
{
    return new CXMoveBitmap(*this);
}

int CXMoveBitmap::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CXMoveBitmapPropDlg>(*this, parent, mode);
}

int CXMoveBitmap::GetTypeId() const
{
    return kTypeId;
}

CYMoveBitmap::CYMoveBitmap() : CAxisMoveBitmap(true) {}

CKisRect* CYMoveBitmap::Clone() const
{
    return new CYMoveBitmap(*this);
}

int CYMoveBitmap::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CYMoveBitmapPropDlg>(*this, parent, mode);
}

int CYMoveBitmap::GetTypeId() const
{
    return kTypeId;
}
