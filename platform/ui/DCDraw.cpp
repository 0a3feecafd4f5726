// CDC: lines, arcs and filled shapes, rectangle fills and frames, pixels and flood fill.
// Geometry is mapped to device units first; GDI's pixel rules are applied there.
#include "platform/ui/DC.h"

#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

using namespace korvo::ui;

namespace
{
using PointList = std::vector<QPoint>;

QPoint RoundPoint(double x, double y)
{
    return QPoint(static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)));
}

// Drops a point only when it equals the one just before it, so an outline may still come back to
// an earlier pixel.
void AppendUnique(PointList& line, QPoint p)
{
    if (line.empty() || line.back() != p)
        line.push_back(p);
}

// A device rectangle from two mapped corners, normalised, right and bottom exclusive.
struct DeviceBox
{
    // With left 0 and right 10 the box covers pixel columns 0 to 9, which is why the outline code
    // below subtracts 1 from right and bottom.
    int left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

// The corners may arrive in either order, and a mapping that flips an axis can swap them too, so
// minimum and maximum are taken after mapping. Corners mapped to x 30 and 10 give left 10 and
// right 30.
DeviceBox MapBox(DeviceContext& dc, int x1, int y1, int x2, int y2)
{
    const QPoint a = dc.ToDevice(x1, y1);
    const QPoint b = dc.ToDevice(x2, y2);
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
}

// An ellipse through the pixel centres of a box (right and bottom excluded).
struct EllipseShape
{
    // Centre and half axes in device pixels. They are doubles because a box with an even number of
    // columns has its centre between two pixels.
    double cx, cy, a, b;
};

// How far an inside-frame pen pulls a shape in: a stroke w pixels wide covers w pixels, so
// the left and top give half of it and the right and bottom half of the rest.
struct Insets
{
    int leading = 0;
    int trailing = 0;
};

// The two insets add up to w - 1. A width of 4 gives 2 and 1, a width of 5 gives 2 and 2. Thin
// pens and pens without the inside-frame style leave the shape where it is.
Insets FrameInsets(const RealizedPen& pen)
{
    if (!pen.insideFrame || pen.thin)
        return {};
    const int w = static_cast<int>(pen.width);
    return {w / 2, (w - 1) / 2};
}

// A box from 0 to 10 without insets spans pixel centres 0 to 9, so the centre is 4.5 and the half
// axis 4.5. When the insets use up more than the box, the half axis is held at 0 and the shape
// collapses onto its centre instead of turning inside out.
EllipseShape EllipseOf(const DeviceBox& box, Insets inset)
{
    const double l = box.left + inset.leading;
    const double r = box.right - 1 - inset.trailing;
    const double t = box.top + inset.leading;
    const double bm = box.bottom - 1 - inset.trailing;
    return {(l + r) / 2, (t + bm) / 2, std::max(0.0, (r - l) / 2), std::max(0.0, (bm - t) / 2)};
}

// Points of the ellipse from parameter t0 over sweep (counter-clockwise on the screen), at
// most a pixel apart on either axis, so that the outline is the run of rounded points;
// both ends included.
void AppendArc(PointList& line, const EllipseShape& e, double t0, double sweep)
{
    // Capped, so that a huge ellipse (mostly off the device) costs no more than a large one.
    const double full = std::clamp(std::ceil(2 * std::numbers::pi * std::max(e.a, e.b)), 16.0, 16384.0);
    // Rounded up to a multiple of four, so that a full turn from 0 samples the four extreme points
    // of the ellipse exactly. A radius of 4.5 gives a length of 28.3, then 29, then 32 steps.
    const int fullSteps = static_cast<int>(std::ceil(full / 4.0)) * 4;
    // A partial sweep takes its share of the full count, which keeps the spacing equal: a quarter
    // of 32 steps is 8. At least one step is needed because the loop divides by this number.
    const int steps =
        std::max(1, static_cast<int>(std::ceil(fullSteps * std::abs(sweep) / (2 * std::numbers::pi))));
    for (int i = 0; i <= steps; ++i)
    {
        const double t = t0 + sweep * i / steps;
        // Device y grows downwards, so the sine is subtracted to make a growing parameter run
        // counter-clockwise on the screen. Steps that round to the same pixel are merged here.
        AppendUnique(line, RoundPoint(e.cx + e.a * std::cos(t), e.cy - e.b * std::sin(t)));
    }
}

// Drops the corner pixel of every L-shaped turn between two diagonal neighbours, so that a
// curve stays one pixel thin (a closed line also across its ends).
void ThinCorners(PointList& line, bool closed)
{
    // True when p and r touch diagonally and q shares an edge with both, as in (0,0), (1,0),
    // (1,1). Leaving q out keeps the line connected through the diagonal.
    auto isCorner = [](QPoint p, QPoint q, QPoint r) {
        const QPoint pr = r - p;
        const QPoint pq = q - p;
        const QPoint qr = r - q;
        return std::abs(pr.x()) == 1 && std::abs(pr.y()) == 1 && pq.manhattanLength() == 1 &&
               qr.manhattanLength() == 1;
    };
    if (line.size() < 3)
        return;
    PointList out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        // The ends of an open line lack a neighbour on one side, so they are kept.
        const bool hasPrevious = i > 0 || closed;
        const bool hasNext = i + 1 < line.size() || closed;
        if (hasPrevious && hasNext)
        {
            // The comparison uses the last point kept, not the last point read, so two neighbours
            // are not both dropped in a row. In (0,0), (1,0), (1,1), (2,1), (2,2) the point (1,0)
            // goes, (1,1) is then measured from (0,0) and stays, and (2,1) goes. For a closed
            // line, the point before the first is the last one.
            const QPoint previous = out.empty() ? line.back() : out.back();
            const QPoint next = line[(i + 1) % line.size()];
            if (isCorner(previous, line[i], next))
                continue;
        }
        out.push_back(line[i]);
    }
    line = std::move(out);
}

// The parameter on the ellipse where the radial through point p meets it.
double RadialParameter(const EllipseShape& e, QPoint p)
{
    // The angle of p as seen from the centre, with y negated to match the counter-clockwise
    // direction used by AppendArc.
    const double theta = std::atan2(-(p.y() - e.cy), p.x() - e.cx);
    // A flat ellipse would turn one argument of the conversion below into zero and lose the
    // direction, so the plain angle is used.
    if (e.a <= 0 || e.b <= 0)
        return theta;
    // The angle and the ellipse parameter differ unless both half axes are equal. With a 20, b 10
    // and p at 45 degrees the parameter is about 63.4 degrees, and the point (20 cos t, 10 sin t)
    // is about (8.9, 8.9), which lies on the 45 degree ray.
    return std::atan2(e.a * std::sin(theta), e.b * std::cos(theta));
}

// The arc from the start radial counter-clockwise to the end radial; equal radials give
// the whole ellipse.
PointList ArcPoints(const EllipseShape& e, QPoint start, QPoint end)
{
    const double t0 = RadialParameter(e, start);
    double sweep = RadialParameter(e, end) - t0;
    // Both parameters come from atan2, so the difference can be negative: from 90 to 0 degrees it
    // is -90 and becomes 270. The small tolerance treats a difference that is only rounding noise
    // as equal radials, which gives a full turn rather than an empty arc.
    while (sweep <= 1e-9)
        sweep += 2 * std::numbers::pi;
    while (sweep > 2 * std::numbers::pi + 1e-9)
        sweep -= 2 * std::numbers::pi;
    PointList line;
    AppendArc(line, e, t0, sweep);
    ThinCorners(line, false);
    return line;
}

PointList EllipsePoints(const EllipseShape& e)
{
    PointList line;
    AppendArc(line, e, 0, 2 * std::numbers::pi);
    // The full sweep ends on the pixel it began with. The repeat is removed because callers close
    // the outline themselves, while a shape of one pixel keeps its single point.
    if (line.size() > 1 && line.front() == line.back())
        line.pop_back();
    ThinCorners(line, true);
    return line;
}

// Lists the corners without repeating the first, as the outline is stroked closed. A box from 0 to
// 10 gives corners at 0 and 9; with an inside-frame pen of width 4 they move to 2 and 8.
PointList BoxOutline(const DeviceBox& box, Insets inset)
{
    const int l = box.left + inset.leading;
    const int t = box.top + inset.leading;
    const int r = box.right - 1 - inset.trailing;
    const int b = box.bottom - 1 - inset.trailing;
    return {QPoint(l, t), QPoint(r, t), QPoint(r, b), QPoint(l, b)};
}

// Each rectangle of the region is mapped separately and the results are united. QRect's right and
// bottom name the last pixel inside, so 1 is added to get the exclusive edge: a rectangle at 0
// with width 10 has right() 9 and is passed as 10.
QRegion LogicalRegionToDevice(DeviceContext& dc, const QRegion& region)
{
    QRegion out;
    for (const QRect& r : region)
        out += dc.ToDeviceRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return out;
}
} // namespace

// A filled shape: the brush fills the outline's inside (top-left rule), then the pen draws
// the outline.
static BOOL DrawFilled(DeviceContext* dc, const std::vector<PointList>& outlines, int fillMode)
{
    if (!dc)
        return FALSE;
    // The fill comes first so that the pen stays on top where both touch a pixel. The brush goes
    // through the context's rop2 here, unlike the rectangle and region fills further down, which
    // pass a fixed mode.
    dc->FillPolygons(outlines, fillMode, dc->MakeBrush(dc->state.brush.get()), dc->state.rop2);
    dc->StrokePolylines(outlines, true);
    return TRUE;
}

// The position is stored in logical units and mapped when a line is drawn, so a mapping change
// between MoveTo and LineTo also moves the start of the line.
POINT CDC::MoveTo(int x, int y)
{
    if (!GetDeviceContext())
        return {0, 0};
    const POINT previous = GetDeviceContext()->state.current;
    GetDeviceContext()->state.current = {x, y};
    return previous;
}

BOOL CDC::LineTo(int x, int y)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    // The stroke must come before the position is updated, since the old position is its starting
    // point.
    dc->StrokePolyline({dc->ToDevice(dc->state.current), dc->ToDevice(x, y)}, false);
    dc->state.current = {x, y};
    return TRUE;
}

POINT CDC::GetCurrentPosition() const
{
    return GetDeviceContext() ? GetDeviceContext()->state.current : POINT{0, 0};
}

// Neither reads nor moves the current position, so a following LineTo starts where it would have
// started without this call.
BOOL CDC::Polyline(const POINT* points, int count)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !points || count < 2)
        return FALSE;
    PointList line;
    for (int i = 0; i < count; ++i)
        line.push_back(dc->ToDevice(points[i]));
    dc->StrokePolyline(line, false);
    return TRUE;
}

BOOL CDC::PolyPolyline(const POINT* points, const DWORD* counts, int count)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !points || !counts || count <= 0)
        return FALSE;
    // The points form one flat array that is consumed in order: counts of 3 and 2 take points 0 to
    // 2 and then 3 to 4. Everything is collected before the stroke, so a count below 2 makes the
    // call fail with nothing drawn, even when earlier lines were valid.
    std::vector<PointList> lines(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        if (counts[i] < 2)
            return FALSE;
        for (DWORD k = 0; k < counts[i]; ++k)
            lines[static_cast<std::size_t>(i)].push_back(dc->ToDevice(*points++));
    }
    dc->StrokePolylines(lines, false);
    return TRUE;
}

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    const DeviceBox box = MapBox(*dc, x1, y1, x2, y2);
    // An empty box counts as success with nothing drawn; the other box-based shapes do the same.
    if (box.Empty())
        return TRUE;
    const EllipseShape e = EllipseOf(box, FrameInsets(dc->RealizePen()));
    // The two radial points give directions from the centre and need not lie on the ellipse. The
    // arc runs counter-clockwise from the first to the second, and the line is left open.
    dc->StrokePolyline(ArcPoints(e, dc->ToDevice(x3, y3), dc->ToDevice(x4, y4)), false);
    return TRUE;
}

BOOL CDC::Arc(LPCRECT rect, POINT start, POINT end)
{
    return rect ? Arc(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y)
                : FALSE;
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    // Passing the corners in reverse order draws the same rectangle, because the box is normalised
    // before the pen insets are applied.
    const DeviceBox box = MapBox(*dc, x1, y1, x2, y2);
    if (box.Empty())
        return TRUE;
    return DrawFilled(dc, {BoxOutline(box, FrameInsets(dc->RealizePen()))}, ALTERNATE);
}

BOOL CDC::Rectangle(LPCRECT rect)
{
    return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

// Builds one closed outline from four quarter arcs. The straight sides are not added as points;
// they appear when the stroke and fill join the end of one arc to the start of the next.
BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    const DeviceBox box = MapBox(*dc, x1, y1, x2, y2);
    if (box.Empty())
        return TRUE;
    const Insets inset = FrameInsets(dc->RealizePen());
    const double l = box.left + inset.leading;
    const double t = box.top + inset.leading;
    const double r = box.right - 1 - inset.trailing;
    const double b = box.bottom - 1 - inset.trailing;
    // The corners are quarters of an ellipse of the given width and height.
    const double rx = std::min(std::abs(x3) * dc->ScaleX() / 2, (r - l) / 2);
    // The corner size is a full width and height, hence the halving. It is limited to half the
    // side so that opposite corners at most meet: on a side spanning 20, a corner size of 30 at
    // scale 1 gives 15 and is cut to 10.
    const double ry = std::min(std::abs(y3) * dc->ScaleY() / 2, (b - t) / 2);
    constexpr double q = std::numbers::pi / 2;
    PointList line;
    // The quarters run counter-clockwise from the right edge: top right, top left, bottom left,
    // bottom right. Keep this order, since each arc has to end on the side where the next one
    // begins.
    AppendArc(line, {r - rx, t + ry, rx, ry}, 0, q);
    AppendArc(line, {l + rx, t + ry, rx, ry}, q, q);
    AppendArc(line, {l + rx, b - ry, rx, ry}, 2 * q, q);
    AppendArc(line, {r - rx, b - ry, rx, ry}, 3 * q, q);
    // The last arc ends on the first point when the corners take up the whole right side;
    // otherwise the closing edge draws that side.
    if (line.size() > 1 && line.front() == line.back())
        line.pop_back();
    // The long straight sides are not affected, because only turns between points one pixel apart
    // are thinned.
    ThinCorners(line, true);
    return DrawFilled(dc, {line}, ALTERNATE);
}

BOOL CDC::RoundRect(LPCRECT rect, POINT corner)
{
    return rect ? RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y) : FALSE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    const DeviceBox box = MapBox(*dc, x1, y1, x2, y2);
    if (box.Empty())
        return TRUE;
    return DrawFilled(dc, {EllipsePoints(EllipseOf(box, FrameInsets(dc->RealizePen())))}, ALTERNATE);
}

BOOL CDC::Ellipse(LPCRECT rect)
{
    return rect ? Ellipse(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    const DeviceBox box = MapBox(*dc, x1, y1, x2, y2);
    if (box.Empty())
        return TRUE;
    const EllipseShape e = EllipseOf(box, FrameInsets(dc->RealizePen()));
    PointList line = ArcPoints(e, dc->ToDevice(x3, y3), dc->ToDevice(x4, y4));
    // With the centre as the last point, the edge to it and the closing edge become the two radii.
    // On a tiny ellipse the centre can round to the arc's last pixel and is then not repeated.
    AppendUnique(line, RoundPoint(e.cx, e.cy));
    return DrawFilled(dc, {line}, ALTERNATE);
}

BOOL CDC::Pie(LPCRECT rect, POINT start, POINT end)
{
    return rect ? Pie(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y)
                : FALSE;
}

BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    const DeviceBox box = MapBox(*dc, x1, y1, x2, y2);
    if (box.Empty())
        return TRUE;
    const EllipseShape e = EllipseOf(box, FrameInsets(dc->RealizePen()));
    // No point is added to the arc, so the closing edge from its end to its start is the chord
    // itself.
    return DrawFilled(dc, {ArcPoints(e, dc->ToDevice(x3, y3), dc->ToDevice(x4, y4))}, ALTERNATE);
}

BOOL CDC::Chord(LPCRECT rect, POINT start, POINT end)
{
    return rect ? Chord(rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y)
                : FALSE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    // The count is passed as an array of one element, so the null check and the minimum of two
    // points come from PolyPolygon.
    return PolyPolygon(points, &count, 1);
}

BOOL CDC::PolyPolygon(const POINT* points, const INT* counts, int polygonCount)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !points || !counts || polygonCount < 1)
        return FALSE;
    // All polygons are gathered and filled in one call, so the fill mode sees them together: with
    // ALTERNATE, a polygon inside another leaves a hole. A bad count returns before anything is
    // painted.
    std::vector<PointList> outlines;
    const POINT* p = points;
    for (int i = 0; i < polygonCount; ++i)
    {
        if (counts[i] < 2)
            return FALSE;
        PointList line;
        for (int k = 0; k < counts[i]; ++k, ++p)
            line.push_back(dc->ToDevice(*p));
        outlines.push_back(std::move(line));
    }
    return DrawFilled(dc, outlines, dc->state.polyFillMode);
}

// ---------------------------------------------------------------------------------------
// Rectangles

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    DeviceContext* dc = GetDeviceContext();
    auto data = brush ? FindGdiObjectAs<BrushData>(brush->m_hObject) : nullptr;
    if (!dc || !rect || !data)
        return;
    const QRect box = dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);
    // The brush replaces the pixels whatever drawing mode is set in the context. A missing brush
    // object makes the call do nothing.
    dc->FillDeviceRegion(QRegion(box), dc->MakeBrush(data.get()), R2_COPYPEN);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush)
{
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    // One logical unit on every side.
    const RECT sides[4] = {{rect->left, rect->top, rect->right, rect->top + 1},
                           {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                           {rect->left, rect->top + 1, rect->left + 1, rect->bottom - 1},
                           {rect->right - 1, rect->top + 1, rect->right, rect->bottom - 1}};
    for (const RECT& side : sides)
    {
        // The side strips start below the top strip and end above the bottom one, so in a low
        // rectangle they vanish: at height 2 they have no rows, and at height 1 their bottom lies
        // above their top. Such strips are skipped.
        if (side.right > side.left && side.bottom > side.top)
            FillRect(&side, brush);
    }
}

void CDC::InvertRect(LPCRECT rect)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !rect)
        return;
    // DSTINVERT flips the pixels already there, so a second call with the same rectangle restores
    // them.
    dc->PatternBlt(dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom), DSTINVERT);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !rect)
        return;
    // The class library fills through the background colour and leaves it set.
    SetBkColor(colour);
    const QRect box = dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);
    dc->FillDeviceRegion(QRegion(box), BrushSampler::Solid(dc->DevicePixel(colour)), R2_COPYPEN);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    // The size may be negative, which puts the right or bottom edge before the left or top one.
    // Draw3dRect relies on this.
    const RECT rect{x, y, x + cx, y + cy};
    FillSolidRect(&rect, colour);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect)
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
                   bottomRight);
}

// The first two strips stop one unit short, which leaves the top right and bottom left corners to
// the second colour. The strips with size -1 reach back from the far edge: with x 0 and cx 10 the
// right one runs from 10 to 9 and stands for column 9. Since FillSolidRect sets the background
// colour, bottomRight stays set afterwards.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

void CDC::DrawFocusRect(LPCRECT rect)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !rect)
        return;
    dc->InvertFrameDots(dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom));
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc || !rect)
        return FALSE;
    // Refused before anything is painted, so the caller's rectangle is not adjusted either.
    if (flags & 0x10)
        return FALSE; // diagonal edges are not drawn
    // A working copy that shrinks with each layer. The inner layer, the middle fill and the
    // adjusted result all depend on what is left of it.
    RECT r = *rect;
    auto fill = [&](LONG l, LONG t, LONG rr, LONG b, COLORREF c) {
        if (rr > l && b > t)
            dc->FillDeviceRegion(QRegion(dc->ToDeviceRect(l, t, rr, b)),
                                 BrushSampler::Solid(dc->DevicePixel(c)), R2_COPYPEN);
    };
    // Paints one ring a unit thick, then shrinks r on the sides that were requested. All strips
    // must be painted before r changes. The right and bottom strips run the full length and own
    // the corners they share with the top and left ones. Two layers on all sides turn 0,0,10,10
    // into 2,2,8,8.
    auto layer = [&](COLORREF tl, COLORREF br) {
        if (flags & BF_TOP)
            fill(r.left, r.top, r.right - 1, r.top + 1, tl);
        if (flags & BF_LEFT)
            fill(r.left, r.top, r.left + 1, r.bottom - 1, tl);
        if (flags & BF_RIGHT)
            fill(r.right - 1, r.top, r.right, r.bottom, br);
        if (flags & BF_BOTTOM)
            fill(r.left, r.bottom - 1, r.right, r.bottom, br);
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    };
    const UINT outer = edge & BDR_OUTER;
    const UINT inner = edge & BDR_INNER;
    // Mono is tested first and wins when the flat flag is set as well.
    if (flags & BF_MONO)
    {
        if (outer)
            layer(GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        if (inner)
            layer(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW));
    }
    else if (flags & BF_FLAT)
    {
        if (outer)
            layer(GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
        if (inner)
            layer(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE));
    }
    else
    {
        // Within a layer raised wins over sunken when both bits are set. An etched edge is a
        // sunken outer layer with a raised inner one: shadow then highlight at the top left,
        // highlight then shadow at the bottom right, which looks like a groove.
        if (outer & BDR_RAISEDOUTER)
            layer(GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        else if (outer & BDR_SUNKENOUTER)
            layer(GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
        if (inner & BDR_RAISEDINNER)
            layer(GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
        else if (inner & BDR_SUNKENINNER)
            layer(GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
    // Must follow the layers, because r is now the area inside the edges; filled earlier, it would
    // cover the space they are drawn in.
    if (flags & BF_MIDDLE)
        fill(r.left, r.top, r.right, r.bottom, GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state)
{
    DeviceContext* dc = GetDeviceContext();
    // Only the scroll bar size grip is drawn. Other types and states return FALSE and leave the
    // surface untouched.
    if (!dc || !rect || type != DFC_SCROLL || !(state & (DFCS_SCROLLSIZEGRIP | DFCS_SCROLLSIZEGRIPRIGHT)))
        return FALSE;
    const RECT r = *rect;
    const QRect area = dc->ToDeviceRect(r.left, r.top, r.right, r.bottom);
    dc->FillDeviceRegion(QRegion(area), BrushSampler::Solid(dc->DevicePixel(GetSysColor(COLOR_3DFACE))),
                         R2_COPYPEN);
    // Ridges from the right edge to the bottom edge, every fourth diagonal from the corner:
    // a light line above two shadow lines, as the system's grip is drawn.
    const int size = std::min(area.width(), area.height());
    // QRect's bottomRight is the last pixel inside the area, so distances are counted from it
    // without a further -1.
    const QPoint corner = area.bottomRight();
    const QRgb light = dc->DevicePixel(GetSysColor(COLOR_3DHILIGHT));
    const QRgb shadow = dc->DevicePixel(GetSysColor(COLOR_3DSHADOW));
    QRegion lightPixels;
    QRegion shadowPixels;
    // The longest diagonal of a ridge lies at distance ridge + 3, so the condition keeps whole
    // ridges within the shorter side. Size 13 gives ridges at 0, 4 and 8, with lines at distances
    // 1 to 3, 5 to 7 and 9 to 11; the corner pixel and distances 4 and 8 keep the face colour.
    for (int ridge = 0; ridge + 3 < size; ridge += 4)
    {
        for (int line = 0; line < 3; ++line)
        {
            const int d = ridge + line + 1; // distance of the diagonal from the corner
            for (int i = 0; i <= d && i < size; ++i)
            {
                // Walks from the bottom row, d pixels left of the corner, up to the right column,
                // d pixels above it, which makes d + 1 pixels.
                const QRect pixel(corner.x() - d + i, corner.y() - i, 1, 1);
                (line == 0 ? lightPixels : shadowPixels) += pixel;
            }
        }
    }
    dc->FillDeviceRegion(lightPixels, BrushSampler::Solid(light), R2_COPYPEN);
    dc->FillDeviceRegion(shadowPixels, BrushSampler::Solid(shadow), R2_COPYPEN);
    return TRUE;
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush)
{
    DeviceContext* dc = GetDeviceContext();
    auto rgn = region ? FindGdiObjectAs<RegionData>(region->m_hObject) : nullptr;
    auto data = brush ? FindGdiObjectAs<BrushData>(brush->m_hObject) : nullptr;
    if (!dc || !rgn || !data)
        return FALSE;
    // The region is held in logical units and has to be mapped before it reaches the device fill.
    dc->FillDeviceRegion(LogicalRegionToDevice(*dc, rgn->region), dc->MakeBrush(data.get()), R2_COPYPEN);
    return TRUE;
}

BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height)
{
    DeviceContext* dc = GetDeviceContext();
    auto rgn = region ? FindGdiObjectAs<RegionData>(region->m_hObject) : nullptr;
    auto data = brush ? FindGdiObjectAs<BrushData>(brush->m_hObject) : nullptr;
    if (!dc || !rgn || !data || width < 1 || height < 1)
        return FALSE;
    // The frame is what the region loses when shrunk by width and height.
    QRegion inner = rgn->region;
    // After the four intersections a point remains only if the points width to its left and right
    // and height above and below it also belong to the region. For columns 0 to 9 and width 2 the
    // inner part is 2 to 7, so the frame is 0, 1, 8 and 9.
    inner &= rgn->region.translated(width, 0);
    inner &= rgn->region.translated(-width, 0);
    inner &= rgn->region.translated(0, height);
    inner &= rgn->region.translated(0, -height);
    // The subtraction is done in logical units and mapped afterwards, so the frame thickness
    // scales with the mapping.
    dc->FillDeviceRegion(LogicalRegionToDevice(*dc, rgn->region.subtracted(inner)), dc->MakeBrush(data.get()),
                         R2_COPYPEN);
    return TRUE;
}

BOOL CDC::InvertRgn(CRgn* region)
{
    DeviceContext* dc = GetDeviceContext();
    auto rgn = region ? FindGdiObjectAs<RegionData>(region->m_hObject) : nullptr;
    if (!dc || !rgn)
        return FALSE;
    // XOR with all bits set flips the colour, so inverting the same region twice brings the old
    // pixels back.
    dc->FillDeviceRegion(LogicalRegionToDevice(*dc, rgn->region), BrushSampler::Solid(0xFFFFFFFFu),
                         R2_XORPEN);
    return TRUE;
}

BOOL CDC::PaintRgn(CRgn* region)
{
    return FillRgn(region, GetCurrentBrush());
}

// ---------------------------------------------------------------------------------------
// Pixels

COLORREF CDC::SetPixel(int x, int y, COLORREF colour)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return CLR_INVALID;
    QImage* image = dc->Image();
    // The origin is added because the image and the clip are addressed in surface coordinates, not
    // relative to this context.
    const QPoint p = dc->ToDevice(x, y) + dc->Origin();
    const QRegion clip = dc->EffectiveClip();
    // This clip test is the bounds check for the direct scan line access below, so it has to come
    // first.
    if (!image || !clip.contains(p))
        return CLR_INVALID;
    const QRgb pixel = dc->DevicePixel(colour);
    reinterpret_cast<QRgb*>(image->scanLine(p.y()))[p.x()] = pixel;
    dc->Changed(QRect(p, QSize(1, 1)));
    // Returns the colour as converted for the device, which may differ from the one requested.
    return ToColorRef(pixel);
}

BOOL CDC::SetPixelV(int x, int y, COLORREF colour)
{
    return SetPixel(x, y, colour) != CLR_INVALID;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return CLR_INVALID;
    QImage* image = dc->Image();
    const QPoint p = dc->ToDevice(x, y) + dc->Origin();
    // A pixel outside the clip cannot be read, even if the image has it; the result is then
    // CLR_INVALID, as it is without a context or image.
    if (!image || !dc->EffectiveClip().contains(p))
        return CLR_INVALID;
    return ToColorRef(reinterpret_cast<const QRgb*>(image->constScanLine(p.y()))[p.x()]);
}

BOOL CDC::FloodFill(int x, int y, COLORREF colour)
{
    // The colour is the border here: the fill spreads over other colours until it meets this one.
    return ExtFloodFill(x, y, colour, FLOODFILLBORDER);
}

BOOL CDC::ExtFloodFill(int x, int y, COLORREF colour, UINT fillType)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return FALSE;
    QImage* image = dc->Image();
    const QRegion clip = dc->EffectiveClip();
    const QPoint start = dc->ToDevice(x, y) + dc->Origin();
    if (!image || !clip.contains(start))
        return FALSE;
    const ClipTester tester(clip);
    const QRect bounds = tester.Bounds();
    // The top byte is masked off here and in the comparison, so alpha does not decide whether
    // colours match.
    const QRgb key = dc->DevicePixel(colour) & 0xFFFFFFu;
    // A surface fill spreads over pixels of the key colour, a border fill over pixels of any other
    // colour.
    auto fillable = [&](int px, int py) {
        const QRgb value = reinterpret_cast<const QRgb*>(image->constScanLine(py))[px] & 0xFFFFFFu;
        return fillType == FLOODFILLSURFACE ? value == key : value != key;
    };
    // A start point that cannot be filled, such as one lying on the border colour, is a failure
    // and paints nothing.
    if (!fillable(start.x(), start.y()))
        return FALSE;
    // Scan-line fill into a mask first, then the brush paints the mask.
    QImage mask(bounds.size(), QImage::Format_Alpha8);
    if (mask.isNull())
        return FALSE;
    mask.fill(0);
    // The image does not change while the area is searched, so the mask alone records what has
    // been taken. Without this test, neighbouring rows would keep queuing each other. The mask
    // covers just the clip bounds, hence the offsets.
    auto marked = [&](int px, int py) {
        return mask.constScanLine(py - bounds.top())[px - bounds.left()] != 0;
    };
    std::deque<QPoint> pending{start};
    while (!pending.empty())
    {
        const QPoint p = pending.front();
        pending.pop_front();
        // A seed may have been covered by another span while it waited in the queue.
        if (marked(p.x(), p.y()) || !fillable(p.x(), p.y()))
            continue;
        int left = p.x();
        // Bounds alone are not enough, as the clip can have gaps inside them; the span stops at
        // such a gap.
        while (left - 1 >= bounds.left() && tester.Contains(left - 1, p.y()) && !marked(left - 1, p.y()) &&
               fillable(left - 1, p.y()))
            --left;
        int right = p.x();
        while (right + 1 <= bounds.right() && tester.Contains(right + 1, p.y()) &&
               !marked(right + 1, p.y()) && fillable(right + 1, p.y()))
            ++right;
        uchar* row = mask.scanLine(p.y() - bounds.top());
        // The right pixel is included and std::fill excludes its end, hence the + 1: columns 3 to
        // 5 write three bytes.
        std::fill(row + (left - bounds.left()), row + (right - bounds.left()) + 1, uchar(255));
        for (int ny : {p.y() - 1, p.y() + 1})
        {
            // Has to precede the scan below, which would otherwise index mask rows that do not
            // exist.
            if (ny < bounds.top() || ny > bounds.bottom())
                continue;
            bool inSpan = false;
            for (int nx = left; nx <= right; ++nx)
            {
                // One seed per run of fillable pixels.
                const bool open = tester.Contains(nx, ny) && !marked(nx, ny) && fillable(nx, ny);
                if (open && !inSpan)
                    pending.emplace_back(nx, ny);
                // Closed pixels reset the flag, so the next open one starts a new run. Open
                // columns 2, 3 and 5 queue seeds at 2 and 5; the span search finds column 3 from
                // the seed at 2.
                inSpan = open;
            }
        }
    }
    // Painting after the search keeps the brush's own colours from influencing which pixels count
    // as fillable. The brush replaces the pixels regardless of the context's drawing mode.
    CompositeMask(*image, mask, bounds.topLeft(), dc->MakeBrush(dc->state.brush.get()), R2_COPYPEN);
    // Reports the whole clip bounds as changed, which may be larger than the area actually filled.
    dc->Changed(bounds);
    return TRUE;
}
