// The line: its stored form (with the end points of old files), its geometry, hit test and
// drawing.
#include "korvorep/items/Cara.h"

#include "korvorep/core/ReportState.h"
#include "korvorep/items/CaraPropDlg.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

// A line is kept as an upright rectangle plus a two-bit direction that says which corner it starts
// from. GetEndPoints turns this into two points lying Inset() inside the rectangle, and
// SetEndPoints does the reverse. Width changes, scaling and the loading of old files all go
// through the end points, so the rectangle and direction stay in step. The design rectangle is the
// unscaled basis from which ScaleRect derives the current one.
IMPLEMENT_SERIAL_EXPLICIT(CCara, CKisRect, 0)

namespace
{
// Files before it hold the end points in the rectangle and no direction.
constexpr int kDirectionVersion = 222;
constexpr DWORD kTransparentBit = 0x80000000u;

// For the rectangle 10, 20, 110, 70 with d = 2, direction 1 gives first = (12, 68) and second =
// (108, 22). The cases must stay the counterpart of DirectionOf.
void PointsOf(const RECT& r, BYTE direction, int d, POINT& first, POINT& second)
{
    const LONG left = r.left + d;
    const LONG top = r.top + d;
    const LONG right = r.right - d;
    const LONG bottom = r.bottom - d;
    switch (direction & 3)
    {
    case 0:
        first = {left, top};
        second = {right, bottom};
        break;
    case 1:
        first = {left, bottom};
        second = {right, top};
        break;
    case 2:
        first = {right, bottom};
        second = {left, top};
        break;
    default:
        first = {right, top};
        second = {left, bottom};
        break;
    }
}

LONG RoundScaled(LONG value, float factor)
{
    // Adding 0.5 before truncating rounds a positive value to the nearest: 7 at 1.5 is 10.5 and
    // becomes 11.
    const double scaled = std::trunc(static_cast<double>(static_cast<float>(value) * factor + 0.5f));
    // NaN would pass through the clamp unchanged, and converting it or an out-of-range double to
    // LONG is undefined.
    if (std::isnan(scaled))
        return 0;
    return static_cast<LONG>(std::clamp(scaled, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
} // namespace

CCara::CCara() = default;

CCara::CCara(const CCara& other) : CKisRect(other)
{
    CopyFrom(&other);
}

CCara::~CCara() = default;

// From (100, 10) to (20, 60) the result is 3, right top to left bottom. Equal coordinates count as
// not greater, so a horizontal line drawn left to right has direction 0.
BYTE CCara::DirectionOf(const POINT& first, const POINT& second)
{
    if (first.x > second.x)
        return first.y > second.y ? 2 : 3;
    return first.y > second.y ? 1 : 0;
}

void CCara::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The width takes bits 24-30 and transparency bit 31: a transparent red line of width 3 is
        // stored as 0x830000FF. A width above 127 would lose its upper bits.
        const DWORD first = (m_lineColour & 0xFFFFFF) | (static_cast<DWORD>(m_width & 0x7F) << 24) |
                            (m_transparent ? kTransparentBit : 0);
        // The style has six bits from bit 24 and the direction the top two.
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_style & 0x3F) << 24) |
                             (static_cast<DWORD>(m_direction & 3) << 30);
        ar << first << second << m_groupMode;
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    ar >> first >> second >> m_groupMode;
    m_lineColour = first & 0xFFFFFF;
    m_width = static_cast<BYTE>((first >> 24) & 0x7F);
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_style = static_cast<BYTE>((second >> 24) & 0x3F);
    if (version >= kDirectionVersion)
    {
        m_direction = static_cast<BYTE>((second >> 30) & 3);
        return;
    }
    // The rectangle holds the two end points as they were drawn.
    const POINT a{m_rect.left, m_rect.top};
    const POINT b{m_rect.right, m_rect.bottom};
    // Old end points may be in any order. From (100, 10) to (20, 60) gives direction 3 and a
    // rectangle from 20 - d, 10 - d to 100 + d, 60 + d. The other fields are already read, so the
    // inset is that of the loaded line.
    SetEndPointsAndDesign(a, b);
}

void CCara::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CCara*>(item);
    if (!other || other == this)
        return;
    m_lineColour = other->m_lineColour;
    m_bkColour = other->m_bkColour;
    m_transparent = other->m_transparent;
    m_width = other->m_width;
    m_style = other->m_style;
    m_direction = other->m_direction;
    m_groupMode = other->m_groupMode;
    CopyBaseFrom(other);
}

CKisRect* CCara::Clone() const
{
    return new CCara(*this);
}

void CCara::GetEndPoints(POINT& first, POINT& second) const
{
    PointsOf(m_rect, m_direction, Inset(), first, second);
}

void CCara::GetDesignEndPoints(POINT& first, POINT& second) const
{
    const RECT design{m_designRect.left, m_designRect.top, m_designRect.right, m_designRect.bottom};
    PointsOf(design, m_direction, Inset(), first, second);
}

// The direction is taken from the points as given, since the minimum and maximum below lose which
// one came first. Only the current rectangle changes here.
void CCara::SetEndPoints(const POINT& first, const POINT& second)
{
    const int d = Inset();
    m_direction = DirectionOf(first, second);
    m_rect = RECT{std::min(first.x, second.x) - d, std::min(first.y, second.y) - d,
                  std::max(first.x, second.x) + d, std::max(first.y, second.y) + d};
}

void CCara::SetEndPointsAndDesign(const POINT& first, const POINT& second)
{
    SetEndPoints(first, second);
    const RECT rect = m_rect;
    SetRect(&rect);
}

void CCara::SetWidth(int width)
{
    // The end points are read with the old width and the rectangle is rebuilt with the new one, so
    // the line stays in place whatever the inset becomes.
    POINT first{};
    POINT second{};
    GetEndPoints(first, second);
    m_width = static_cast<BYTE>(std::clamp(width, 1, kMaxWidth));
    SetEndPointsAndDesign(first, second);
}

void CCara::ScaleRect(float sx, float sy)
{
    POINT first{};
    POINT second{};
    GetDesignEndPoints(first, second);
    SetEndPoints(POINT{RoundScaled(first.x, sx), RoundScaled(first.y, sy)},
                 POINT{RoundScaled(second.x, sx), RoundScaled(second.y, sy)});
}

BOOL CCara::HitTest(int x, int y) const
{
    POINT first{};
    POINT second{};
    GetEndPoints(first, second);
    // The products below can exceed 32 bits, hence the wider type.
    const long long d = Inset();
    const long long x1 = first.x, y1 = first.y, x2 = second.x, y2 = second.y;
    const long long px = x, py = y;
    if (px < std::min(x1, x2) - d || px > std::max(x1, x2) + d || py < std::min(y1, y2) - d ||
        py > std::max(y1, y2) + d)
        return FALSE;
    // For a horizontal or vertical line the box test above is already exact.
    if (x1 == x2 || y1 == y2)
        return TRUE;
    // The line is solved along its longer axis, which also keeps the divisor from being zero. For
    // (0, 0) to (100, 50) with d = 2, x = 40 gives lineY = 20, so y = 22 hits and y = 23 misses.
    if (std::llabs(x2 - x1) > std::llabs(y2 - y1))
    {
        const long long lineY = (px * (y2 - y1) - x1 * y2 + x2 * y1) / (x2 - x1);
        return std::llabs(py - lineY) <= d;
    }
    const long long lineX = (py * (x2 - x1) - y1 * x2 + y2 * x1) / (y2 - y1);
    return std::llabs(px - lineX) <= d;
}

void CCara::Draw(CDC* dc, CView*, int divisor)
{
    if (!dc)
        return;
    // Guards the divisions of the coordinates below against zero.
    if (divisor < 1)
        divisor = 1;
    // Never wider than the rectangle's smaller side; the width is not divided by the zoom.
    const long long side =
        std::min<long long>(std::llabs(static_cast<long long>(m_rect.right) - m_rect.left),
                            std::llabs(static_cast<long long>(m_rect.bottom) - m_rect.top));
    // A flat rectangle can bring the width to 0, for which GDI draws a line one pixel wide.
    const int width = static_cast<int>(std::min<long long>(m_width, side));
    CPen pen;
    // A stored style that no pen has draws nothing.
    if (!pen.CreatePen(m_style, width, m_lineColour))
        return;
    // The background colour shows in the gaps of dashed and dotted pens.
    if (!m_transparent)
    {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(m_bkColour);
    }
    else
        dc->SetBkMode(TRANSPARENT);
    POINT first{};
    POINT second{};
    GetEndPoints(first, second);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(first.x / divisor, first.y / divisor);
    dc->LineTo(second.x / divisor, second.y / divisor);
    // The previous pen goes back before the local one is destroyed, because a GDI object must not
    // be deleted while selected.
    if (old)
        dc->SelectObject(old);
}

BOOL CCara::EditProperties(CWnd* parent, int)
{
    // The dialog edits a clone, so cancelling leaves this line untouched. The cast holds because
    // Clone creates a CCara.
    std::unique_ptr<CCara> working(static_cast<CCara*>(Clone()));
    CCaraPropDlg dialog(working.get(), parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    CopyFrom(working.get());
    return TRUE;
}
