// The line object: its stored form, drawing, hit test and layout by end points.
#include "korvo/objects/Cara.h"

#include "korvo/objects/LineGeometry.h"
#include "korvo/objects/detail/CaraPropDlg.h"
#include "korvo/objects/detail/EditWithDialog.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

// Keeps a line as a bounding rectangle plus a direction packed into the style byte, and derives
// the two end points from them when needed. SetBoundingRect is the way back from end points to
// rectangle and direction, used by both SetLineEnds and Layout. Layout starts from the design
// rectangle, while hit testing and drawing use the current one. Rectangle, margin and direction
// must therefore change together, or the ends come out elsewhere.
IMPLEMENT_SERIAL_EXPLICIT(CCara, CKisRect, 0)

namespace
{
constexpr DWORD kColorBits = 0x00FFFFFF;
constexpr int kByteShift = 24;
// The last file version whose lines stored their end points as the screen rectangle.
constexpr int kLastEndPointRect = 221;

// Brings 64-bit end points back into the range the drawing calls take.
LONG ClampLong(LONGLONG value)
{
    return static_cast<LONG>(
        std::clamp<LONGLONG>(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

using line_geometry::EndsInRect;
} // namespace

CCara::CCara() = default;

CCara::~CCara() = default;

void CCara::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // Colour in the low 24 bits, width byte on top: colour 0x0000FF with width byte 3 is
        // stored as 0x030000FF. The width byte also carries the kTransparent bit.
        ar << static_cast<DWORD>((m_crLine & kColorBits) | (static_cast<DWORD>(m_nWidth) << kByteShift));
        // The style byte goes along whole, so the direction bits are stored with it.
        ar << static_cast<DWORD>((m_crBackground & kColorBits) |
                                 (static_cast<DWORD>(m_nStyle) << kByteShift));
        return;
    }
    DWORD line = 0;
    DWORD background = 0;
    ar >> line >> background;
    m_crLine = line & kColorBits;
    m_nWidth = static_cast<BYTE>(line >> kByteShift);
    m_crBackground = background & kColorBits;
    m_nStyle = static_cast<BYTE>(background >> kByteShift);
    // Must follow the reading of the style byte, which would otherwise overwrite the direction set
    // here. In these files left and top are the start point, so a left of 100 with a right of 20
    // is a line running leftwards.
    if (GetProjectFileVersion() <= kLastEndPointRect)
        SetLineEnds(CPoint(m_rect.left, m_rect.top), CPoint(m_rect.right, m_rect.bottom));
}

void CCara::CopyFrom(const CKisRect* other)
{
    // An object of another type supplies only the base part below, and null changes nothing.
    if (const auto* line = dynamic_cast<const CCara*>(other); line && line != this)
    {
        m_crLine = line->m_crLine;
        m_crBackground = line->m_crBackground;
        m_nWidth = line->m_nWidth;
        m_nStyle = line->m_nStyle;
    }
    if (other)
        CopyBaseFrom(*other);
}

// Leaves m_rcDesign alone, which lets Layout call it without losing the design position.
void CCara::SetBoundingRect(LONGLONG x1, LONGLONG y1, LONGLONG x2, LONGLONG y2)
{
    const int direction = line_geometry::DirectionOf(x1, y1, x2, y2);
    // Clears the old direction first and keeps the pen style bits.
    m_nStyle = static_cast<BYTE>((m_nStyle & kStyleMask) | (direction << kDirectionShift));
    m_rect = line_geometry::BoundingRect(x1, y1, x2, y2, GetMargin());
}

void CCara::GetLineEnds(CPoint& start, CPoint& end) const
{
    line_geometry::EndPoints(m_rect, GetMargin(), GetDirection(), start, end);
}

void CCara::SetLineEnds(const CPoint& start, const CPoint& end)
{
    SetBoundingRect(start.x, start.y, end.x, end.y);
    // The design rectangle is derived from the new m_rect, so this must come second; the next
    // Layout would otherwise start from the old position.
    m_rcDesign = MakeDesignRect(m_rect);
}

BOOL CCara::HitTest(int x, int y)
{
    // 64 bits throughout: the products of page coordinates overflow 32.
    const LONGLONG m = GetMargin();
    LONGLONG x1, y1, x2, y2;
    EndsInRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, m, GetDirection(), x1, y1, x2, y2);
    // A point outside the box around both ends, widened by the margin, is rejected before any
    // division.
    if (x < std::min(x1, x2) - m || x > std::max(x1, x2) + m || y < std::min(y1, y2) - m ||
        y > std::max(y1, y2) + m)
        return FALSE;
    const LONGLONG dx = x2 - x1;
    const LONGLONG dy = y2 - y1;
    // For a horizontal or vertical line the widened box is already the exact band, and the
    // divisions below are kept away from zero.
    if (dx == 0 || dy == 0)
        return TRUE;
    // Dividing by the longer extent keeps the slope at most 1. For a line from (0,0) to (100,50),
    // x 40 gives y 20, so a margin of 3 accepts y from 17 to 23. The distance is measured along
    // the axis, not at right angles to the line.
    if (std::llabs(dx) > std::llabs(dy))
    {
        const LONGLONG onLine = y1 + (x - x1) * dy / dx;
        return std::llabs(y - onLine) <= m ? TRUE : FALSE;
    }
    const LONGLONG onLine = x1 + (y - y1) * dx / dy;
    return std::llabs(x - onLine) <= m ? TRUE : FALSE;
}

void CCara::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    // Never wider than the rectangle it is drawn in.
    const LONGLONG w =
        std::max<LONGLONG>(0, std::min({LONGLONG{GetLineWidth()}, static_cast<LONGLONG>(r.right) - r.left,
                                        static_cast<LONGLONG>(r.bottom) - r.top}));
    // A style from a file that no pen has would fail the paint: such a line is solid.
    const int style =
        GetPenStyle() > static_cast<int>(PS_DASHDOTDOT) ? static_cast<int>(PS_SOLID) : GetPenStyle();
    CSharePen pen(style, static_cast<int>(w), m_crLine & kColorBits);
    // Background mode and colour decide whether the gaps of a dashed pen are filled.
    const int previousMode = dc->SetBkMode((m_nWidth & kTransparent) ? TRANSPARENT : OPAQUE);
    const COLORREF previousBackground = dc->SetBkColor(m_crBackground & kColorBits);
    CPen* previousPen = dc->SelectObject(&pen);
    LONGLONG x1, y1, x2, y2;
    // The inset depends on the width actually drawn, so that a thick stroke stays inside the
    // rectangle: a width of 5 gives 3 pixels.
    EndsInRect(r.left, r.top, r.right, r.bottom, w / 2 + 1, GetDirection(), x1, y1, x2, y2);
    dc->MoveTo(ClampLong(x1), ClampLong(y1));
    dc->LineTo(ClampLong(x2), ClampLong(y2));
    // The pen must be deselected before it goes out of scope; mode and colour go back to the
    // caller's values as well.
    dc->SelectObject(previousPen);
    dc->SetBkColor(previousBackground);
    dc->SetBkMode(previousMode);
}

// Computes the ends from the design rectangle at each call, so rounding does not add up over
// repeated resizing.
void CCara::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    const LONGLONG width = static_cast<LONGLONG>(containerRect.right) - containerRect.left;
    const LONGLONG height = static_cast<LONGLONG>(containerRect.bottom) - containerRect.top;
    const LONGLONG designWidth = containerDesign.right - containerDesign.left;
    const LONGLONG designHeight = containerDesign.bottom - containerDesign.top;
    // A container without design extent along an axis is not scaled along it.
    const double sx = designWidth != 0 ? static_cast<double>(width) / static_cast<double>(designWidth) : 1.0;
    const double sy =
        designHeight != 0 ? static_cast<double>(height) / static_cast<double>(designHeight) : 1.0;
    // The container's growth against its design size: 400 shown at 600 gives a dw of 200 and a
    // factor of 1.5.
    const LONGLONG dw = width - designWidth;
    const LONGLONG dh = height - designHeight;
    const auto scaleX = [sx](LONGLONG v) {
        return static_cast<LONGLONG>(NearestLong(static_cast<double>(v) * sx));
    };
    const auto scaleY = [sy](LONGLONG v) {
        return static_cast<LONGLONG>(NearestLong(static_cast<double>(v) * sy));
    };

    const DESIGNRECT& d = m_rcDesign;
    const int direction = GetDirection();
    LONGLONG x1, y1, x2, y2;
    EndsInRect(d.left, d.top, d.right, d.bottom, GetMargin(), direction, x1, y1, x2, y2);
    const bool scale = (m_nLayout & LAYOUT_SCALE) != 0;
    // Takes precedence over the keep flags, which are not looked at in this branch.
    if (m_nLayout & LAYOUT_UNIFORM)
    {
        if (scale)
        {
            x1 = scaleX(x1), x2 = scaleX(x2), y1 = scaleY(y1), y2 = scaleY(y2);
        }
        else
        {
            // Only the middle is scaled and the extent stays: ends 20 and 60 at factor 1.5 have
            // their middle moved from 40 to 60 and become 40 and 80. The spans are signed, so the
            // direction is kept.
            const LONGLONG spanX = x2 - x1;
            const LONGLONG spanY = y2 - y1;
            x1 = scaleX(x2 - spanX / 2) - spanX / 2;
            x2 = x1 + spanX;
            y1 = scaleY(y2 - spanY / 2) - spanY / 2;
            y2 = y1 + spanY;
        }
    }
    else if (scale)
    {
        // Each end keeps, moves or scales its own coordinate by the edge it is nearer to.
        const bool startLeft = direction == 0 || direction == 1;
        // Direction 0 starts at the top left, 1 at the bottom left, 2 at the bottom right and 3 at
        // the top right.
        const bool startTop = direction == 0 || direction == 3;
        // References, so that the assignments below write straight into the end that lies on that
        // side.
        LONGLONG& leftX = startLeft ? x1 : x2;
        LONGLONG& rightX = startLeft ? x2 : x1;
        LONGLONG& topY = startTop ? y1 : y2;
        LONGLONG& bottomY = startTop ? y2 : y1;
        leftX = (m_nLayout & LAYOUT_KEEP_LEFT) ? leftX : scaleX(leftX);
        // With the container growing from 400 to 600, a right end at 380 goes to 580 when kept to
        // the right edge and to 570 when scaled.
        rightX = (m_nLayout & LAYOUT_KEEP_RIGHT) ? rightX + dw : scaleX(rightX);
        topY = (m_nLayout & LAYOUT_KEEP_TOP) ? topY : scaleY(topY);
        bottomY = (m_nLayout & LAYOUT_KEEP_BOTTOM) ? bottomY + dh : scaleY(bottomY);
    }
    else
    {
        // Both ends move by the same amount, so length and slope stay; without these flags the
        // design position is used unchanged.
        if (m_nLayout & LAYOUT_KEEP_RIGHT)
            x1 += dw, x2 += dw;
        if (m_nLayout & LAYOUT_KEEP_BOTTOM)
            y1 += dh, y2 += dh;
    }
    // The direction is worked out afresh, since separately moved ends may have changed sides.
    SetBoundingRect(x1, y1, x2, y2);
}

CKisRect* CCara::Clone() const
{
    return new CCara(*this);
}

BOOL CCara::IsDynamic()
{
    return FALSE;
}

BOOL CCara::IsLine()
{
    return TRUE;
}

int CCara::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CCaraPropDlg>(*this, parent, mode);
}

int CCara::GetTypeId() const
{
    return kTypeId;
}
