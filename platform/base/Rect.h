// CPoint, CSize and CRect: the class library's value classes over POINT, SIZE and RECT, and
// the plain rectangle functions. A rectangle includes its left and top edges and excludes
// its right and bottom edges.
#pragma once

#include "platform/base/Types.h"

// Gives the plain POINT, SIZE and RECT structs constructors, operators and in-place edits. The
// three classes add no fields, so an object can be passed wherever its plain struct is expected.
// Moves and resizes funnel into a few base methods such as the two-number OffsetRect and the
// four-number InflateRect, while intersection, union and subtraction go through to the plain
// functions. No constructor puts edges in order, so a rectangle may be inverted until
// NormalizeRect is called.
class CSize;
class CRect;

class CPoint : public POINT
{
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
    CPoint(const POINT& p) : POINT(p) {}
    CPoint(const SIZE& s) : POINT{s.cx, s.cy} {}
    // The halves are taken as signed 16-bit numbers, so 0xFFFF0005 gives x 5 and y -1. Being
    // explicit, it keeps a bare number from turning into a point unnoticed.
    explicit CPoint(DWORD packed) : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    // The coordinates are passed on by value, so a point can be offset by itself: both are read
    // before x changes.
    void Offset(const POINT& p) { Offset(p.x, p.y); }
    void Offset(const SIZE& s) { Offset(s.cx, s.cy); }
    void SetPoint(int x0, int y0)
    {
        x = x0;
        y = y0;
    }

    bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
    bool operator!=(const POINT& p) const { return !(*this == p); }
    CPoint& operator+=(const SIZE& s)
    {
        Offset(s);
        return *this;
    }
    CPoint& operator-=(const SIZE& s)
    {
        Offset(-s.cx, -s.cy);
        return *this;
    }
    CPoint& operator+=(const POINT& p)
    {
        Offset(p);
        return *this;
    }
    CPoint& operator-=(const POINT& p)
    {
        Offset(-p.x, -p.y);
        return *this;
    }
    CPoint operator+(const SIZE& s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(const SIZE& s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint operator+(const POINT& p) const { return CPoint(x + p.x, y + p.y); }
    // The difference of two points is a distance, hence a CSize, whereas subtracting a SIZE gives
    // another point. This and the two operators below return classes that are still incomplete
    // here, so their bodies follow further down.
    CSize operator-(const POINT& p) const;
    CRect operator+(const RECT& r) const;
    CRect operator-(const RECT& r) const;
};

class CSize : public SIZE
{
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
    CSize(const SIZE& s) : SIZE(s) {}
    CSize(const POINT& p) : SIZE{p.x, p.y} {}
    explicit CSize(DWORD packed) : SIZE{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

    void SetSize(int cx0, int cy0)
    {
        cx = cx0;
        cy = cy0;
    }
    bool operator==(const SIZE& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const SIZE& s) const { return !(*this == s); }
    // Exact forms, so that comparing two of this class is not ambiguous with the reversed
    // comparison C++20 also considers.
    bool operator==(const CSize& s) const { return *this == static_cast<const SIZE&>(s); }
    // With a CSize on both sides this picks the exact == above, whose cast to SIZE leads to the
    // field comparison and keeps it from calling itself.
    bool operator!=(const CSize& s) const { return !(*this == s); }
    CSize& operator+=(const SIZE& s)
    {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    CSize& operator-=(const SIZE& s)
    {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }
    CSize operator+(const SIZE& s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(const SIZE& s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    // Mixing a size with a point gives a point, in contrast to the operators above, which stay
    // sizes.
    CPoint operator+(const POINT& p) const { return CPoint(cx + p.x, cy + p.y); }
    CPoint operator-(const POINT& p) const { return CPoint(cx - p.x, cy - p.y); }
};

// Must stay below CSize, which has to be complete to be returned by value.
inline CSize CPoint::operator-(const POINT& p) const
{
    return CSize(x - p.x, y - p.y);
}

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // A null pointer gives the all-zero rectangle.
    CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    // The second argument is an extent, not a corner: point (10,20) with size (30,40) gives
    // {10,20,40,60}.
    CRect(const POINT& topLeft, const SIZE& size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy}
    {
    }
    CRect(const POINT& topLeft, const POINT& bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}
    {
    }

    // Negative when the rectangle is inverted, as no absolute value is taken.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // The corners as points that alias the rectangle's fields, as the class library gives them.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    // Writing through the result changes right and bottom. The cast relies on the two fields lying
    // next to each other in x, y order and on CPoint having no fields of its own.
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    // On a const rectangle the corners are copies, so changing them leaves the rectangle alone.
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction towards zero: edges 0 and 5 give 2, and edges -5 and 0
    // give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // The pointer is to the object itself, so a plain function that takes it as output edits this
    // rectangle.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }

    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    // Stricter than empty: {5,5,5,5} is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRect(const POINT& topLeft, const POINT& bottomRight)
    {
        SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // The pointer must not be null here or in EqualRect below; unlike the plain functions, these
    // members read through it without a check.
    void CopyRect(const RECT* r) { *static_cast<RECT*>(this) = *r; }
    BOOL EqualRect(const RECT* r) const
    {
        return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }

    // Each amount applies to both sides, so the size grows by twice as much: (2,3) turns
    // {10,10,20,20} into {8,7,22,23}.
    void InflateRect(int x, int y) { InflateRect(x, y, x, y); }
    void InflateRect(const SIZE& s) { InflateRect(s.cx, s.cy); }
    // The four fields of r serve as amounts per side, not as a position.
    void InflateRect(const RECT* r) { InflateRect(r->left, r->top, r->right, r->bottom); }
    void InflateRect(int l, int t, int r, int b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    // Shrinking is growing by negative amounts and has no lower limit: 6 off each side of a width
    // of 10 leaves an inverted rectangle.
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(const SIZE& s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(const RECT* r) { InflateRect(-r->left, -r->top, -r->right, -r->bottom); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(const POINT& p) { OffsetRect(p.x, p.y); }
    void OffsetRect(const SIZE& s) { OffsetRect(s.cx, s.cy); }
    void NormalizeRect();

    // The intersection or union of two rectangles; FALSE (and an empty rectangle) when the
    // result is empty.
    BOOL IntersectRect(const RECT* a, const RECT* b);
    BOOL UnionRect(const RECT* a, const RECT* b);
    BOOL SubtractRect(const RECT* from, const RECT* cut);

    // The plain == compares edges exactly, so an inverted rectangle differs from its normalized
    // form.
    bool operator==(const RECT& r) const { return EqualRect(&r) != FALSE; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    // Exact forms, so that comparing two of this class is not ambiguous with the reversed
    // comparison C++20 also considers.
    bool operator==(const CRect& r) const { return *this == static_cast<const RECT&>(r); }
    bool operator!=(const CRect& r) const { return !(*this == r); }
    // The offsets are copied before any edge moves, so adding the rectangle's own TopLeft() is
    // well defined: {10,10,20,20} becomes {20,20,30,30}.
    CRect& operator+=(const POINT& p)
    {
        OffsetRect(p);
        return *this;
    }
    CRect& operator+=(const SIZE& s)
    {
        OffsetRect(s);
        return *this;
    }
    // Subtracting the rectangle's own TopLeft() moves it to the origin with its size kept.
    CRect& operator-=(const POINT& p)
    {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    CRect& operator-=(const SIZE& s)
    {
        OffsetRect(-s.cx, -s.cy);
        return *this;
    }
    CRect& operator&=(const RECT& r)
    {
        // The object is both the left operand and the place of the result, so the operand is read
        // from a copy. Without overlap the object ends up all zeros.
        const CRect copy(*this);
        IntersectRect(&copy, &r);
        return *this;
    }
    CRect& operator|=(const RECT& r)
    {
        // An empty operand is ignored: the result is the other rectangle, or all zeros when both
        // are empty.
        const CRect copy(*this);
        UnionRect(&copy, &r);
        return *this;
    }
    CRect operator+(const POINT& p) const
    {
        CRect out(*this);
        out.OffsetRect(p);
        return out;
    }
    CRect operator-(const POINT& p) const
    {
        CRect out(*this);
        out.OffsetRect(-p.x, -p.y);
        return out;
    }
    CRect operator+(const SIZE& s) const
    {
        CRect out(*this);
        out.OffsetRect(s);
        return out;
    }
    CRect operator-(const SIZE& s) const
    {
        CRect out(*this);
        out.OffsetRect(-s.cx, -s.cy);
        return out;
    }
    CRect operator&(const RECT& r) const
    {
        CRect out;
        // The BOOL is dropped, so a caller learns of a missing overlap by testing the returned
        // rectangle with IsRectEmpty.
        out.IntersectRect(this, &r);
        return out;
    }
    CRect operator|(const RECT& r) const
    {
        CRect out;
        out.UnionRect(this, &r);
        return out;
    }
};

inline CRect CPoint::operator+(const RECT& r) const
{
    return CRect(r) + *this;
}

inline CRect CPoint::operator-(const RECT& r) const
{
    // The rectangle is moved by the negated point, although the point stands on the left: (2,3) -
    // {10,10,20,20} gives {8,7,18,17}.
    return CRect(r) - *this;
}

// The plain functions over RECT and POINT.
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* to, const RECT* from);
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(RECT* r, int dx, int dy);
// dx and dy count for both sides of their axis, as in the two-number member.
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
// A rectangle can't hold an L shape or two pieces, so a cut through a corner or the middle leaves
// `from` whole. FALSE means that nothing remained or that a pointer was null.
BOOL SubtractRect(RECT* out, const RECT* from, const RECT* cut);
