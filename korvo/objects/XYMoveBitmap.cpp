// The two-axis moving bitmap: scales, drawing, the value state of both variables, and the
// stored form.
#include "korvo/objects/XYMoveBitmap.h"
#include "korvo/objects/ObjectArchive.h"

#include "korvo/objects/AxisMoveBitmap.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/ClippedBitmap.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/objects/detail/XYMoveBitmapPropDlg.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DC.h"

// Places a bitmap inside the object's rectangle by two values, one per axis. RecalcMetrics turns
// the rectangle, bitmap size, ranges, limits and overhangs into two cached scales; Refresh fetches
// the current values from the linked variables; PlaceIn joins scales and values into the corner
// that Draw uses. A change to anything the scales depend on therefore needs RecalcMetrics before
// the next placing. Serialize neither stores the scales and current values nor rebuilds them.
IMPLEMENT_SERIAL_EXPLICIT(CXYMoveBitmap, CEnableVarObject, 0)

namespace
{
constexpr int kFirstOverhangsVersion = 334;
constexpr WORD kInlineNumber = 0xFFFF;
constexpr DWORD kColorBits = 0x00FFFFFF;
// Colour and flags share one DWORD: flags 0x50 with colour 0xC0C0C0 pack to 0x50C0C0C0.
constexpr int kFlagsShift = 24;
} // namespace

CXYMoveBitmap::CXYMoveBitmap() : CEnableVarObject(3) {}

CXYMoveBitmap::CXYMoveBitmap(const CXYMoveBitmap& other) : CEnableVarObject(other)
{
    CopyXYFields(other);
}

// The copy constructor and CopyFrom both rely on this list, so a new field left out of it is lost
// by Clone too. The variable names are copied here, the links in m_vars are not.
void CXYMoveBitmap::CopyXYFields(const CXYMoveBitmap& other)
{
    m_nFlags = other.m_nFlags;
    m_nOptions = other.m_nOptions;
    m_nBitmap = other.m_nBitmap;
    m_xMax = other.m_xMax;
    m_xMin = other.m_xMin;
    m_yMax = other.m_yMax;
    m_yMin = other.m_yMin;
    m_xValue = other.m_xValue;
    m_yValue = other.m_yValue;
    m_xScale = other.m_xScale;
    m_yScale = other.m_yScale;
    m_nBitmapWidth = other.m_nBitmapWidth;
    m_nBitmapHeight = other.m_nBitmapHeight;
    m_crTransparent = other.m_crTransparent;
    m_nXFarOverhang = other.m_nXFarOverhang;
    m_nXNearOverhang = other.m_nXNearOverhang;
    m_nYNearOverhang = other.m_nYNearOverhang;
    m_nYFarOverhang = other.m_nYFarOverhang;
    m_varNames.Copy(other.m_varNames);
}

void CXYMoveBitmap::CopyFrom(const CKisRect* other)
{
    // A source of another class fails the cast and hands over its base part alone; null changes
    // nothing.
    if (const auto* move = dynamic_cast<const CXYMoveBitmap*>(other); move && move != this)
        CopyXYFields(*move);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CXYMoveBitmap::Clone() const
{
    return new CXYMoveBitmap(*this);
}

// ---- Queries ----

int CXYMoveBitmap::GetValueType() const
{
    return (m_nFlags & kValueTypeMask) == kValueLong ? kValueLong : kValueFloat;
}

int CXYMoveBitmap::GetValueState()
{
    const int x = ValueStateOf(m_vars[kXSlot]);
    const int y = ValueStateOf(m_vars[kYSlot]);
    // State 1 outranks 2, so both axes are tested for 1 first: X at 2 with Y at 1 gives 1.
    if (x == 1 || y == 1)
        return 1;
    if (x == 2 || y == 2)
        return 2;
    return 0;
}

void CXYMoveBitmap::FillVarNames(CComboBox* combo)
{
    CString enable;
    enable.LoadString(IDS_ENABLE_VARIABLE);
    combo->AddString(enable);
    combo->AddString("X");
    combo->AddString("Y");
}

BOOL CXYMoveBitmap::IsOperable()
{
    return (m_nFlags & kOperable) != 0;
}

int CXYMoveBitmap::GetCursorId(POINT)
{
    return 1;
}

int CXYMoveBitmap::GetBitmapCount() const
{
    return 1;
}

void CXYMoveBitmap::SetBitmap(int, WORD number)
{
    m_nBitmap = number;
}

WORD CXYMoveBitmap::GetBitmap(int) const
{
    return m_nBitmap;
}

int CXYMoveBitmap::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CXYMoveBitmapPropDlg>(*this, parent, mode);
}

int CXYMoveBitmap::GetTypeId() const
{
    return kTypeId;
}

BOOL CXYMoveBitmap::Refresh()
{
    BOOL changed = FALSE;
    const bool asLong = GetValueType() == kValueLong;
    for (const int slot : {kXSlot, kYSlot})
    {
        CArgLFBase* variable = m_vars[slot];
        // An axis with no linked variable keeps the value it has.
        if (!variable)
            continue;
        // The variable is read in the object's own type, so the comparison below sets like against
        // like.
        const LongOrFloat value = asLong ? LongOrFloat::FromLong(variable->GetLong())
                                         : LongOrFloat::FromFloat(variable->GetFloat());
        LongOrFloat& current = slot == kXSlot ? m_xValue : m_yValue;
        if (value != current)
        {
            current = value;
            changed = TRUE;
        }
    }
    return changed;
}

void CXYMoveBitmap::ChangeValueType(int valueType)
{
    const int from = GetValueType();
    const int to = valueType == kValueLong ? kValueLong : kValueFloat;
    if (from == to)
        return;
    // The bits mean nothing without their type: long 100 read as float would be about 1.4e-43. All
    // six are converted while the old type is still known, and the flag changes after them.
    for (LongOrFloat* value : {&m_xMin, &m_xMax, &m_xValue, &m_yMin, &m_yMax, &m_yValue})
        ConvertValueType(from, to, &value->bits);
    m_nFlags = static_cast<BYTE>((m_nFlags & ~kValueTypeMask) | to);
    RecalcMetrics();
}

void CXYMoveBitmap::RecalcMetrics()
{
    const SIZE size = AppBitmapSize(m_nBitmap);
    m_nBitmapWidth = size.cx;
    m_nBitmapHeight = size.cy;
    // Travel is the free room left beside the bitmap, widened by the overhangs on a limited axis:
    // a 200 wide rectangle, a 50 wide bitmap and overhangs of 10 and 10 give 170, or 150 without
    // the limit. The cast to double comes before the subtraction so that extreme coordinates
    // cannot overflow a LONG.
    double xTravel = static_cast<double>(m_rect.right) - m_rect.left - size.cx;
    if (m_nOptions & kLimitedX)
        xTravel += static_cast<double>(m_nXNearOverhang) + m_nXFarOverhang;
    double yTravel = static_cast<double>(m_rect.bottom) - m_rect.top - size.cy;
    if (m_nOptions & kLimitedY)
        yTravel += static_cast<double>(m_nYNearOverhang) + m_nYFarOverhang;
    const int type = GetValueType();
    m_xScale = SpanScale(xTravel, m_xMin, m_xMax, type);
    m_yScale = SpanScale(yTravel, m_yMin, m_yMax, type);
}

// ---- Drawing ----

POINT CXYMoveBitmap::PlaceIn(const RECT& r) const
{
    // The size is looked up afresh, but the scales date from the last RecalcMetrics, so that must
    // have run for this bitmap and rectangle size.
    const SIZE size = AppBitmapSize(m_nBitmap);
    const int type = GetValueType();
    AxisTravel x;
    x.min = m_xMin.AsDouble(type);
    x.max = m_xMax.AsDouble(type);
    x.value = m_xValue.AsDouble(type);
    x.scale = m_xScale;
    x.limited = (m_nOptions & kLimitedX) != 0;
    x.forward = (m_nFlags & kXForward) != 0;
    x.nearOverhang = m_nXNearOverhang;
    x.farOverhang = m_nXFarOverhang;
    AxisTravel y;
    y.min = m_yMin.AsDouble(type);
    y.max = m_yMax.AsDouble(type);
    y.value = m_yValue.AsDouble(type);
    y.scale = m_yScale;
    y.limited = (m_nOptions & kLimitedY) != 0;
    y.forward = (m_nFlags & kYForward) != 0;
    y.nearOverhang = m_nYNearOverhang;
    y.farOverhang = m_nYFarOverhang;
    return POINT{PlaceAlong(x, r.left, r.right, size.cx), PlaceAlong(y, r.top, r.bottom, size.cy)};
}

void CXYMoveBitmap::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    // Without a bitmap the frame and the invalid overlay are still drawn; both come after it so
    // that they lie on top.
    if (GetAppBitmap(m_nBitmap))
    {
        const POINT place = PlaceIn(r);
        DrawClippedBitmap(dc, m_nBitmap, r, place.x, place.y, (m_nFlags & kTransparent) != 0,
                          m_crTransparent);
    }
    if (m_nFlags & kFrame)
        DrawRectFrame(dc, &r);
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- Stored form ----

void CXYMoveBitmap::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        m_varNames.Serialize(ar);
        ar << m_xMin.bits << m_xMax.bits << m_yMin.bits << m_yMax.bits << StoredSlotNumber(m_nBitmap);
        // The mask keeps a stray top byte of the colour from mixing into the flags.
        ar << static_cast<DWORD>((m_crTransparent & kColorBits) |
                                 (static_cast<DWORD>(m_nFlags) << kFlagsShift));
        ar << m_nXFarOverhang << m_nXNearOverhang << m_nYNearOverhang << m_nYFarOverhang << m_nOptions;
        return;
    }
    const int version = GetProjectFileVersion();
    CStringArray names;
    LoadVarNames(ar, names);
    // Everything is read into locals and assigned at the end, so an archive exception midway
    // leaves this class's fields as they were; the base part has been read by then.
    DWORD xMin = 0;
    DWORD xMax = 0;
    DWORD yMin = 0;
    DWORD yMax = 0;
    WORD bitmap = 0;
    DWORD word = 0;
    ar >> xMin >> xMax >> yMin >> yMax >> bitmap >> word;
    CString bitmapName;
    if (bitmap == kInlineNumber)
    {
        ar >> bitmapName;
        RequireStoredText(ar, bitmapName);
    }
    LONG xFar = 0;
    LONG xNear = 0;
    LONG yNear = 0;
    LONG yFar = 0;
    // Files before the overhangs version load with both axes limited and zero overhangs.
    BYTE options = kLimitedX | kLimitedY;
    if (version >= kFirstOverhangsVersion)
        ar >> xFar >> xNear >> yNear >> yFar >> options;
    // The bitmap is added after the last read, so a load that fails earlier adds nothing.
    if (bitmap == kInlineNumber)
        bitmap = static_cast<WORD>(AddDocBitmap(bitmapName));
    m_varNames.Copy(names);
    m_xMin.bits = xMin;
    m_xMax.bits = xMax;
    m_yMin.bits = yMin;
    m_yMax.bits = yMax;
    m_nBitmap = bitmap;
    m_crTransparent = word & kColorBits;
    m_nFlags = static_cast<BYTE>(word >> kFlagsShift);
    m_nXFarOverhang = xFar;
    m_nXNearOverhang = xNear;
    m_nYNearOverhang = yNear;
    m_nYFarOverhang = yFar;
    m_nOptions = options;
}
