// Library items and line items: stored forms, value states, copies, rectangles, drawing, the
// line's geometry and hit test.
#include "korvo/screens/OneItem.h"

#include "korvo/objects/LineGeometry.h"
#include "korvo/screens/CaraGlPropDlg.h"
#include "korvo/screens/ItemDialogs.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/PenBrushCache.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/ui/DC.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

// Loads, saves, copies, lays out, draws and edits the items of a page: composites that own an
// array of objects, and the line, which works from its rectangle and four packed fields. The
// passes over a composite walk its array in order and count a null array as no objects. Editing
// works on a clone, and CopyFrom takes the clone's values back in place once the dialog is
// accepted. A line does not store its end points: drawing and hit test derive them from the screen
// rectangle, the margin and the direction bits, which SetEndPoints writes together.
IMPLEMENT_SERIAL_EXPLICIT(COneItem, CObject, 0)
IMPLEMENT_SERIAL_EXPLICIT(CCaraGl, COneItem, 0)

namespace
{
// Lines of this version and older store no direction.
constexpr int kLastLineWithoutDirection = 221;
// The top byte of each stored colour word carries m_nWidth or m_nStyle, so the colour is masked
// both on saving and on loading.
constexpr DWORD kColourMask = 0x00FFFFFF;

// Calls `action` for every object of an item's array (none without one); the passes of the run
// cycle go through it, so they take the array's elements without checking each index.
template <class Action> void ForEachObject(CObArray* objects, Action&& action)
{
    if (!objects)
        return;
    // Pointer and count are taken once, before the loop, so `action` must not add or remove
    // objects of this array.
    CObject** data = objects->GetData();
    const int count = objects->GetSize();
    for (int i = 0; i < count; ++i)
        action(*static_cast<CKisRect*>(data[i]));
}
} // namespace

// The braces matter: without an initializer, an explicit specialization of a static member only
// declares it. EditProperties fetches its join dialog through this slot.
template <> CSeam<ItemDialogs>::Slot CSeam<ItemDialogs>::s_slot{};

COneItem::~COneItem()
{
    DeleteObjects();
}

void COneItem::DeleteObjects()
{
    DeleteOwnedArray(m_pObjects);
    // Serialize also calls this before reading, so the pointer must not stay behind: if the read
    // then throws, the destructor would delete the same array again.
    m_pObjects = nullptr;
}

void COneItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        SerializeItemRecord(ar, m_strName, m_rcDesign, m_rect, m_nItemFlags);
        ar.WriteObject(m_pObjects);
        return;
    }
    DeleteObjects();
    SerializeItemRecord(ar, m_strName, m_rcDesign, m_rect, m_nItemFlags);
    // The run flags are not stored, so an item that is read again would otherwise keep the mark of
    // its earlier contents.
    m_nRunFlags = 0;
    m_pObjects = LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(CKisRect), TRUE);
}

void COneItem::CopyItemFieldsTo(COneItem& copy) const
{
    copy.m_strName = m_strName;
    copy.m_rcDesign = m_rcDesign;
    copy.m_rect = m_rect;
    // The copy's flags are assigned whole, so a bit outside the mask is 0 in a clone. CopyFrom
    // differs: it keeps the target's other bits.
    copy.m_nItemFlags = static_cast<BYTE>(m_nItemFlags & (kResizable | kFixed));
    copy.m_nRunFlags = static_cast<BYTE>(m_nRunFlags & (kMarked | kRunStartCleared | kDynamic));
}

BOOL COneItem::UpdateValueStates()
{
    // Run every cycle over every dynamic object of the open pages: no branch on the state, which
    // changes from object to object.
    BYTE marked = 0;
    ForEachObject(m_pObjects, [&marked](CKisRect& object) {
        if (!object.IsDynamic())
            return;
        // State 1 marks the item, state 2 takes away VALID_NOW, and other states than 2 set it.
        // Three dynamic objects with states 0, 2 and 1 end with the bit set, clear and set, and
        // the item is marked because of the third.
        const int state = object.GetValueState();
        marked |= state == 1 ? kMarked : 0;
        // Written only when it changes: most objects keep their byte from cycle to cycle.
        const BYTE validity = static_cast<BYTE>((object.m_nValidity & ~CKisRect::VALID_NOW) |
                                                (state != 2 ? CKisRect::VALID_NOW : 0));
        if (validity != object.m_nValidity)
            object.m_nValidity = validity;
    });
    // The old mark is replaced by the one collected in this pass, so an item loses it in the first
    // cycle in which no object is in state 1. The other run flags stay.
    m_nRunFlags = static_cast<BYTE>((m_nRunFlags & ~kMarked) | marked);
    return IsMarked();
}

void COneItem::NormalizeValueStates()
{
    // A settled byte stays as it is whatever the object is, so only an unsettled one asks.
    ForEachObject(m_pObjects, [](CKisRect& object) {
        const BYTE validity = object.m_nValidity;
        // UpdateValueStates changes only the VALID_NOW bit, which can leave the byte between the
        // two settled values. With that bit set it becomes VALID_SETTLED here, without it 0.
        if (validity != CKisRect::VALID_SETTLED && validity != 0 && object.IsDynamic())
            object.m_nValidity = (validity & CKisRect::VALID_NOW) ? CKisRect::VALID_SETTLED : 0;
    });
}

BOOL COneItem::Refresh()
{
    // Every object refreshes, whatever the ones before it answered: each keeps its own shown
    // value up to date.
    BOOL changed = FALSE;
    ForEachObject(m_pObjects, [&changed](CKisRect& object) {
        if (object.Refresh())
            changed = TRUE;
    });
    return changed;
}

COneItem* COneItem::Clone() const
{
    auto* copy = new COneItem;
    // The array is made even if this item has none, so a clone has an empty array where the
    // original may have a null one. Both count as 0 objects.
    copy->m_pObjects = new CObArray;
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        CKisRect* object = GetObject(i)->Clone();
        // A null clone ends the loop but not the copy: if the third of five objects cannot be
        // cloned, the result holds two.
        if (!object)
            break;
        copy->m_pObjects->Add(object);
    }
    CopyItemFieldsTo(*copy);
    return copy;
}

void COneItem::CopyFrom(const COneItem* other)
{
    // Objects are paired by index, so equal counts keep GetObject within both arrays. The objects'
    // classes are not compared here.
    if (!other || other->GetObjectCount() != GetObjectCount())
        return;
    // The objects are overwritten in place and not replaced, so pointers held to the item or its
    // objects stay valid.
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->CopyFrom(other->GetObject(i));
    m_strName = other->m_strName;
    m_rcDesign = other->m_rcDesign;
    m_rect = other->m_rect;
    constexpr BYTE kItemBits = kResizable | kFixed;
    constexpr BYTE kRunBits = kMarked | kRunStartCleared | kDynamic;
    // Only the two masked bits come from the other item. Flags 0x81 here and 0x02 there give 0x82.
    m_nItemFlags = static_cast<BYTE>((m_nItemFlags & ~kItemBits) | (other->m_nItemFlags & kItemBits));
    m_nRunFlags = static_cast<BYTE>((m_nRunFlags & ~kRunBits) | (other->m_nRunFlags & kRunBits));
}

RECT* COneItem::GetRect()
{
    // This is the item's own rectangle: a write through the pointer moves the item without laying
    // out its objects, whereas SetRect does both.
    return &m_rect;
}

DESIGNRECT* COneItem::GetDesignRect()
{
    return &m_rcDesign;
}

BOOL COneItem::HitTest(int x, int y)
{
    // Unlike the Windows PtInRect, the right and bottom edges count: in the default rectangle x =
    // 20 hits and x = 21 does not.
    return x >= m_rect.left && x <= m_rect.right && y >= m_rect.top && y <= m_rect.bottom ? TRUE : FALSE;
}

BOOL COneItem::IsResizable() const
{
    return (m_nItemFlags & kResizable) != 0;
}

BOOL COneItem::IsFixed() const
{
    return (m_nItemFlags & kFixed) != 0;
}

void COneItem::SetFixed(BOOL fixed)
{
    if (fixed)
        m_nItemFlags |= kFixed;
    else
        m_nItemFlags &= static_cast<BYTE>(~kFixed);
}

void COneItem::SetResizable(BOOL resizable)
{
    if (resizable)
        m_nItemFlags |= kResizable;
    else
        m_nItemFlags &= static_cast<BYTE>(~kResizable);
}

BOOL COneItem::IsLine() const
{
    return FALSE;
}

void COneItem::AddObject(CKisRect* object)
{
    // A default-constructed item has a null array, so the first object added creates it.
    if (!m_pObjects)
        m_pObjects = new CObArray;
    m_pObjects->Add(object);
}

BOOL COneItem::HasFonts() const
{
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        if (GetObject(i)->GetFontCount() != 0)
            return TRUE;
    }
    return FALSE;
}

BOOL COneItem::HasBitmaps() const
{
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        if (GetObject(i)->GetBitmapCount() != 0)
            return TRUE;
    }
    return FALSE;
}

void COneItem::RecalcMetrics()
{
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        if (GetObject(i)->NeedsRecalcMetrics())
            GetObject(i)->RecalcMetrics();
    }
}

void COneItem::AfterLoad()
{
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->AfterLoad();
}

void COneItem::SetRect(const RECT& rect)
{
    // Stored first, because the loop passes m_rect itself to each object. The design rectangle
    // stays as it is, so the scale changes with the screen size.
    m_rect = rect;
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->Layout(m_rcDesign, m_rect);
}

void COneItem::SetRectPlain(const RECT& rect)
{
    m_rect = rect;
    for (int i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->LayoutRect(m_rcDesign, m_rect);
}

void COneItem::SetDesignRect(const RECT& rect)
{
    // A design rectangle without width or height gives the scale 1 along that axis.
    const LONGLONG designWidth = m_rcDesign.right - m_rcDesign.left;
    const LONGLONG designHeight = m_rcDesign.bottom - m_rcDesign.top;
    // Both scales must be taken before m_rcDesign is replaced below. A design width of 20 shown 50
    // wide gives 2.5, so a new design width of 30 becomes 75 on the screen. The sides are widened
    // before subtracting, so the difference cannot overflow.
    const double sx = designWidth != 0
                          ? static_cast<double>(static_cast<LONGLONG>(m_rect.right) - m_rect.left) /
                                static_cast<double>(designWidth)
                          : 1.0;
    const double sy = designHeight != 0
                          ? static_cast<double>(static_cast<LONGLONG>(m_rect.bottom) - m_rect.top) /
                                static_cast<double>(designHeight)
                          : 1.0;
    // The sizes below are read from this converted rectangle and not from the argument, so the
    // screen size follows what is really kept.
    m_rcDesign = MakeDesignRect(rect);
    const LONGLONG right =
        m_rect.left + static_cast<LONGLONG>(NearestLong((m_rcDesign.right - m_rcDesign.left) * sx));
    const LONGLONG bottom =
        m_rect.top + static_cast<LONGLONG>(NearestLong((m_rcDesign.bottom - m_rcDesign.top) * sy));
    // Left plus the scaled width can leave the range of LONG: 2147483000 + 1000 would not fit and
    // is held at 2147483647.
    m_rect.right = static_cast<LONG>(std::clamp<LONGLONG>(right, INT_MIN, INT_MAX));
    m_rect.bottom = static_cast<LONG>(std::clamp<LONGLONG>(bottom, INT_MIN, INT_MAX));
}

void COneItem::DrawObjects(CDC* dc, const POINT* scroll, float zoom)
{
    const POINT origin{m_rect.left, m_rect.top};
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        CKisRect* object = GetObject(i);
        if (!object->m_bHidden)
            object->Draw(dc, &origin, scroll, zoom);
    }
    if (IsMarked())
    {
        // Drawn inverting, so that the cross shows on any colour of the objects below.
        dc->SetROP2(R2_NOT);
        dc->MoveTo(m_rect.left, m_rect.top);
        dc->LineTo(m_rect.right, m_rect.bottom);
        dc->MoveTo(m_rect.right, m_rect.top);
        dc->LineTo(m_rect.left, m_rect.bottom);
        // The mode is set to R2_COPYPEN, the default of a device context, not to the one found
        // before. A caller that draws in another mode must set it again after a marked item.
        dc->SetROP2(R2_COPYPEN);
    }
}

void COneItem::Draw(CDC* dc)
{
    DrawObjects(dc, nullptr, 0.0f);
}

void COneItem::DrawEx(CDC* dc, const POINT* scroll, float zoom)
{
    DrawObjects(dc, scroll, zoom);
}

int COneItem::EditProperties(CWnd* parent, COnePage* page)
{
    // The dialog works on this clone, so cancelling leaves the item untouched, and the unique_ptr
    // frees the clone on every return.
    std::unique_ptr<COneItem> copy(Clone());
    BOOL firstChange = FALSE;
    BOOL secondChange = FALSE;
    ItemDialogs* dialogs = CSeam<ItemDialogs>::Get();
    if (!dialogs || !dialogs->JoinItem(parent, page, *copy, firstChange, secondChange))
        return 0;
    CopyFrom(copy.get());
    // Only the second flag gives 2, both give 3. An accepted dialog that reports no change returns
    // 0, the same as a cancelled one.
    return (firstChange ? 1 : 0) | (secondChange ? 2 : 0);
}

CCaraGl::CCaraGl()
{
    m_strName = "Line";
}

void CCaraGl::Serialize(CArchive& ar)
{
    COneItem::Serialize(ar);
    if (ar.IsStoring())
    {
        // The width byte is widened to DWORD before the shift, since 0x81 shifted by 24 does not
        // fit a signed int. Colour 0x0000FF with the default m_nWidth 0x81 is stored as
        // 0x810000FF.
        ar << static_cast<DWORD>((m_crLine & kColourMask) | (static_cast<DWORD>(m_nWidth) << 24));
        ar << static_cast<DWORD>((m_crGap & kColourMask) | (static_cast<DWORD>(m_nStyle) << 24));
        return;
    }
    DWORD line;
    DWORD gap;
    ar >> line >> gap;
    m_crLine = line & kColourMask;
    m_nWidth = static_cast<BYTE>(line >> 24);
    m_crGap = gap & kColourMask;
    m_nStyle = static_cast<BYTE>(gap >> 24);
    if (GetProjectFileVersion() <= kLastLineWithoutDirection)
    {
        // The stored rectangle runs from the first point to the second.
        const CPoint first(m_rect.left, m_rect.top);
        const CPoint second(m_rect.right, m_rect.bottom);
        // Width and style must already be read: SetEndPoints takes the margin from m_nWidth and
        // keeps the low six bits of m_nStyle. It replaces both rectangles, which is why the points
        // were copied out first.
        SetEndPoints(first, second);
    }
}

COneItem* CCaraGl::Clone() const
{
    auto* copy = new CCaraGl;
    // The copy's object array stays null, unlike that of a cloned composite.
    CopyItemFieldsTo(*copy);
    copy->m_crLine = m_crLine;
    copy->m_crGap = m_crGap;
    copy->m_nWidth = m_nWidth;
    copy->m_nStyle = m_nStyle;
    return copy;
}

BOOL CCaraGl::UpdateValueStates()
{
    return FALSE;
}

void CCaraGl::NormalizeValueStates() {}

BOOL CCaraGl::Refresh()
{
    return FALSE;
}

void CCaraGl::CopyFrom(const COneItem* other)
{
    // The cast gives null both for a null pointer and for an item that is not a line, so neither
    // changes anything.
    const auto* line = dynamic_cast<const CCaraGl*>(other);
    if (!line)
        return;
    m_strName = line->m_strName;
    m_rcDesign = line->m_rcDesign;
    m_rect = line->m_rect;
    constexpr BYTE kItemBits = kResizable | kFixed;
    m_nItemFlags = static_cast<BYTE>((m_nItemFlags & ~kItemBits) | (line->m_nItemFlags & kItemBits));
    m_crLine = line->m_crLine;
    m_crGap = line->m_crGap;
    m_nWidth = line->m_nWidth;
    m_nStyle = line->m_nStyle;
}

BOOL CCaraGl::HitTest(int x, int y)
{
    // The end points along the line's diagonal; the test is the same from either end.
    const LONGLONG m = GetMargin();
    LONGLONG x1, y1, x2, y2;
    line_geometry::EndsInRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, m, GetDirection(), x1, y1,
                              x2, y2);
    if (x < std::min(x1, x2) - m || x > std::max(x1, x2) + m || y < std::min(y1, y2) - m ||
        y > std::max(y1, y2) + m)
        return FALSE;
    const LONGLONG dx = x2 - x1;
    const LONGLONG dy = y2 - y1;
    // For a horizontal or vertical line the box test above is already exact. A line shrunk to one
    // point also ends here, before it could divide by zero.
    if (dx == 0 || dy == 0)
        return TRUE;
    if (std::llabs(dx) > std::llabs(dy))
    {
        // The line's y at this x; dividing by the longer extent keeps the slope below 1. For a
        // line from (0,0) to (10,5) with margin 1, x = 4 gives 20 / 10 = 2, so y = 3 hits and y =
        // 4 misses.
        const LONGLONG onLine = (x * dy - x1 * y2 + x2 * y1) / dx;
        return std::llabs(y - onLine) <= m ? TRUE : FALSE;
    }
    // The same with x and y exchanged. Lines at exactly 45 degrees come here, because the
    // comparison above is strict.
    const LONGLONG onLine = (y * dx - x2 * y1 + x1 * y2) / dy;
    return std::llabs(x - onLine) <= m ? TRUE : FALSE;
}

BOOL CCaraGl::IsLine() const
{
    return TRUE;
}

BOOL CCaraGl::IsResizable() const
{
    // The kResizable bit of a line is copied and stored but does not decide this answer.
    return TRUE;
}

void CCaraGl::RecalcMetrics() {}

void CCaraGl::DrawLine(CDC* dc)
{
    // A pen never wider than the rectangle it is drawn in.
    const LONGLONG rectWidth = static_cast<LONGLONG>(m_rect.right) - m_rect.left;
    const LONGLONG rectHeight = static_cast<LONGLONG>(m_rect.bottom) - m_rect.top;
    const int width =
        static_cast<int>(std::max<LONGLONG>(0, std::min({LONGLONG{GetWidth()}, rectWidth, rectHeight})));
    CSharePen pen;
    // The direction bits must be masked off, or direction 1 would add 64 to the pen style. Nothing
    // on the device context has changed yet, so a failure can simply return.
    if (!pen.CreatePen(m_nStyle & kStyleMask, width, m_crLine & 0xFFFFFF))
        return;
    CPen* oldPen = dc->SelectObject(&pen);
    int oldMode;
    // CLR_INVALID means that the background colour was not changed, and the restoring below is
    // then skipped.
    COLORREF oldBack = CLR_INVALID;
    if (m_nWidth & kTransparentGaps)
    {
        oldMode = dc->SetBkMode(TRANSPARENT);
    }
    else
    {
        oldMode = dc->SetBkMode(OPAQUE);
        oldBack = dc->SetBkColor(m_crGap & 0xFFFFFF);
    }
    CPoint first;
    CPoint second;
    GetEndPoints(first, second);
    dc->MoveTo(first);
    dc->LineTo(second);
    if (oldBack != CLR_INVALID)
        dc->SetBkColor(oldBack);
    dc->SetBkMode(oldMode);
    // The old pen goes back before the local `pen` is destroyed, so the device context is not left
    // with a pen that is gone.
    dc->SelectObject(oldPen);
}

void CCaraGl::Draw(CDC* dc)
{
    DrawLine(dc);
}

void CCaraGl::DrawEx(CDC* dc, const POINT*, float)
{
    // Scroll point and zoom are ignored: a line draws the same through both calls.
    DrawLine(dc);
}

int CCaraGl::EditProperties(CWnd* parent, COnePage*)
{
    std::unique_ptr<COneItem> copy(Clone());
    CCaraGlPropDlg dialog(static_cast<CCaraGl&>(*copy), parent);
    if (dialog.DoModal() <= 0)
        return 0;
    CopyFrom(copy.get());
    return 1;
}

void CCaraGl::GetEndPoints(CPoint& first, CPoint& second) const
{
    line_geometry::EndPoints(m_rect, GetMargin(), GetDirection(), first, second);
}

void CCaraGl::SetEndPoints(const CPoint& first, const CPoint& second)
{
    const int direction = line_geometry::DirectionOf(first.x, first.y, second.x, second.y);
    // The direction must fit two bits. Style 1 with direction 2 gives 0x81, from which
    // GetDirection reads 2 again.
    m_nStyle = static_cast<BYTE>((m_nStyle & kStyleMask) | (direction << kDirectionShift));
    // The margin comes from m_nWidth, so the width must be set before this call: width 5 grows the
    // box by 3. The design rectangle is then made from the same box.
    m_rect = line_geometry::BoundingRect(first.x, first.y, second.x, second.y, GetMargin());
    m_rcDesign = MakeDesignRect(m_rect);
}
