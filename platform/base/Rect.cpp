// Rectangle arithmetic of CRect and the plain RECT functions.
#include "platform/base/Rect.h"

#include <algorithm>

// The plain functions hold the arithmetic and the three set operations of CRect forward to them,
// passing the object itself as the output. Each pointer is checked for null first, and a null one
// gives FALSE with nothing written. The set operations finish reading their inputs before they
// store through the output, so the output may be one of the inputs.
void CRect::NormalizeRect()
{
    // Each axis is put in order by itself: {10,5,2,8} becomes {2,5,10,8}.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

BOOL CRect::IntersectRect(const RECT* a, const RECT* b)
{
    // The "::" is required, since the member of the same name hides the plain function here.
    return ::IntersectRect(this, a, b);
}

BOOL CRect::UnionRect(const RECT* a, const RECT* b)
{
    return ::UnionRect(this, a, b);
}

BOOL CRect::SubtractRect(const RECT* from, const RECT* cut)
{
    return ::SubtractRect(this, from, cut);
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom)
{
    if (!r)
        return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* r)
{
    return SetRect(r, 0, 0, 0, 0);
}

BOOL CopyRect(RECT* to, const RECT* from)
{
    if (!to || !from)
        return FALSE;
    *to = *from;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* r)
{
    // Null and inverted rectangles count as empty too.
    return !r || r->right <= r->left || r->bottom <= r->top;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    // Edges are compared, not areas, so two empty rectangles at different places are unequal.
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* r, POINT p)
{
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

BOOL InflateRect(RECT* r, int dx, int dy)
{
    if (!r)
        return FALSE;
    // Negative amounts shrink, and may invert: {0,0,10,10} with dx -6 gets left 6 and right 4.
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // Rectangles that are apart or only touch give right <= left or bottom <= top here, which the
    // next test catches.
    const RECT result{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                      std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&result))
    {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = result;
    return TRUE;
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // An empty rectangle adds nothing to a union.
    if (IsRectEmpty(a) && IsRectEmpty(b))
    {
        SetRectEmpty(out);
        return FALSE;
    }
    // Without this case an empty rectangle at {100,100,100,100} would stretch the union out to its
    // position.
    if (IsRectEmpty(a))
    {
        *out = *b;
        return TRUE;
    }
    if (IsRectEmpty(b))
    {
        *out = *a;
        return TRUE;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(RECT* out, const RECT* from, const RECT* cut)
{
    if (!out || !from || !cut)
        return FALSE;
    RECT result = *from;
    RECT overlap;
    // Only a cut that spans the whole width or height of one side shortens the rectangle.
    if (IntersectRect(&overlap, from, cut))
    {
        // Cutting {6,-5,20,20} from {0,0,10,10} overlaps in {6,0,10,10}, which is full height and
        // touches the right edge, so right becomes 6.
        if (overlap.top == from->top && overlap.bottom == from->bottom)
        {
            if (overlap.left == from->left)
                result.left = overlap.right;
            else if (overlap.right == from->right)
                result.right = overlap.left;
        }
        else if (overlap.left == from->left && overlap.right == from->right)
        {
            if (overlap.top == from->top)
                result.top = overlap.bottom;
            else if (overlap.bottom == from->bottom)
                result.bottom = overlap.top;
        }
    }
    // A cut covering everything moves left onto right and ends here.
    if (IsRectEmpty(&result))
    {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = result;
    return TRUE;
}
