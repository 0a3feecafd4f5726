// The item window's mouse and keys: selecting (click, Ctrl and Shift, the rubber band), dragging
// a frame by its handles, a line by its ends and a group as a whole or scaled, the two line
// tools and the order exchange, the property dialog, deleting, moving with keys and stepping
// through the objects.
#include "korvolib/view/KorvolibView.h"

#include "korvo/objects/Cara.h"
#include "korvo/objects/KisRect.h"
#include "korvo/util/LayoutKeys.h"
#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "lang/KorvoLibResource.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The rectangle's edges that the zone moves, each by the matching component.
void MoveByZone(RECT& r, int zone, LONG dx, LONG dy)
{
    // The zones count down the columns: 1 to 3 lie on the left edge, 7 to 9 on the right, 1, 4 and
    // 7 on the top, 3, 6 and 9 on the bottom. Zone 5 is the inside and shifts the whole rectangle.
    // Zone 7, the top right corner, thus moves right by dx and top by dy, and zone 0 moves
    // nothing.
    if (zone == 5)
    {
        ::OffsetRect(&r, dx, dy);
        return;
    }
    if (zone == 1 || zone == 2 || zone == 3)
        r.left += dx;
    if (zone == 7 || zone == 8 || zone == 9)
        r.right += dx;
    if (zone == 1 || zone == 4 || zone == 7)
        r.top += dy;
    if (zone == 3 || zone == 6 || zone == 9)
        r.bottom += dy;
}

// Both limits are inclusive, so a point may land on bounds.right itself. std::clamp needs an upper
// limit not below the lower one; the max calls guarantee that, and bounds whose edges have crossed
// pin the point to left or top.
POINT Confined(POINT p, const RECT& bounds)
{
    return POINT{std::clamp(p.x, bounds.left, std::max(bounds.left, bounds.right)),
                 std::clamp(p.y, bounds.top, std::max(bounds.top, bounds.bottom))};
}

// lround takes halves away from zero, for negative values too, where a plain cast would cut
// towards zero and pull scaled edges to one side.
LONG Rounded(float v)
{
    return static_cast<LONG>(std::lround(v));
}

// A member that keeps its size: its point (high - size / 2) is scaled.
void ScaleKeepingSize(LONG& low, LONG& high, float factor)
{
    // With low 10, high 30 and factor 2, the middle 20 goes to 40 and the result is 30 to 50,
    // still 20 wide. The size may be negative, as with a line whose second end lies left of its
    // first: 30 and 10 become 50 and 30, so the direction survives.
    const LONG size = high - low;
    const LONG half = size / 2;
    high = Rounded(static_cast<float>(high - half) * factor) + half;
    low = high - size;
}

// GetKeyState sets the high bit of its SHORT while the key is down, which makes the value
// negative.
BOOL KeyHeld(int key)
{
    return ::GetKeyState(key) < 0;
}

// One pixel in from every side; hit tests on the frame and the limits of a drag are both taken
// from this inner rectangle.
RECT Shrunk(const RECT& r)
{
    return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}
} // namespace

// ---- Press

void CKorvolibView::OnLButtonDown(UINT flags, CPoint client)
{
    // While a movement key is down the selection is in the middle of a key move that OnKeyUp has
    // yet to write to the objects, so a press must not start a second movement.
    if (m_bMoveKeyDown || !m_pItem)
        return;
    // OnMouseMove sets this again. The release handlers read it to tell a plain click from a drag.
    m_bMoved = FALSE;
    m_bButtonDown = TRUE;
    const POINT point = ClientToItem(client);
    RECT visible = VisibleView();
    ::OffsetRect(&visible, -m_rcItem.left, -m_rcItem.top);
    // The drag limits start as the visible part of the view in item coordinates. StartDrag narrows
    // them for a grabbed edge; a drag begun in PressNothingSelected uses them as they are.
    m_rcDragBounds = visible;
    const BOOL ctrl = (flags & MK_CONTROL) != 0;
    const BOOL shift = (flags & MK_SHIFT) != 0;
    switch (m_nMode)
    {
    case kModeNone:
        PressNothingSelected(point);
        break;
    case kModeSelected:
    case kModeLineSelected: {
        const int selected = m_selection.front();
        if (shift || ctrl)
        {
            // PickObject leaves what it found in m_nHitIndex, so the index may be compared only
            // after the call. With Ctrl or Shift another object joins the selection; Shift
            // anywhere else lets it go, while Ctrl alone leaves it.
            if (PickObject(point, -1, FALSE) && m_nHitIndex != selected)
                AddToGroup(m_nHitIndex);
            else if (shift)
                Deselect();
            break;
        }
        const RECT shrunk = Shrunk(m_rcSel);
        const int zone = m_nMode == kModeLineSelected ? LineZone(point) : FrameZone(point, shrunk);
        // A press outside the frame, or on a selection that must stay, is handled as if nothing
        // had been selected: it may pick another object or open a band.
        if (zone == 0 || m_bFixed)
        {
            Deselect();
            PressNothingSelected(point);
            break;
        }
        // The inside of a frame can cover other objects. If the pick yields one of those, it is
        // selected and dragged instead of the present one; if it yields nothing, the present one
        // is dragged.
        if (zone == 5 && PickObject(point, -1, FALSE) && m_nHitIndex != selected)
        {
            Deselect();
            PressNothingSelected(point);
            break;
        }
        if (m_nMode == kModeLineSelected && (zone == 1 || zone == 8))
        {
            // The grabbed end jumps to the pointer at once.
            Invert(Mark::line);
            (zone == 1 ? m_ptLineStart : m_ptLineEnd) = point;
            Invert(Mark::line);
            ShowLine();
        }
        StartDrag(zone, point, shrunk);
        break;
    }
    case kModeElbowTool:
    case kModeLineTool:
        // Both ends begin at the press. The zeroed previous differences make
        // ChooseElbowOrientation treat the next move as the first one and choose the direction
        // afresh.
        m_ptToolStart = point;
        m_ptToolEnd = point;
        m_nPrevDx = 0;
        m_nPrevDy = 0;
        m_bHorzFirst = TRUE;
        m_nMode = m_nMode == kModeElbowTool ? kModeElbowDrawn : kModeLineDrawn;
        SetCapture();
        break;
    case kModeOrderTool:
        SwapAt(point);
        break;
    case kModeGroup: {
        // Without Ctrl or Shift no pick is made, and the press goes on to the zones of the group
        // frame. The iterator points at a member only if the object hit already belongs to the
        // group.
        const BOOL hit = (ctrl || shift) && PickObject(point, -1, FALSE);
        const auto at =
            hit ? std::find(m_selection.begin(), m_selection.end(), m_nHitIndex) : m_selection.end();
        // Ctrl alone only adds. Shift, with or without Ctrl, toggles: it adds a new object, takes
        // out a member, and on empty ground drops the whole group.
        if (ctrl && !shift)
        {
            if (hit && at == m_selection.end())
                AddToGroup(m_nHitIndex);
            break;
        }
        if (shift)
        {
            if (!hit)
                Deselect();
            else if (at == m_selection.end())
                AddToGroup(m_nHitIndex);
            else
            {
                // The marks are taken off while m_selection still holds the member, because they
                // are drawn from the current state; after the erase they would no longer match
                // what is on the screen.
                Invert(Mark::mode);
                m_selection.erase(at);
                // A group needs two members. When one is left, SelectOne turns it back into a
                // single selection.
                if (m_selection.size() == 1)
                {
                    const int remaining = m_selection.front();
                    SelectOne(remaining);
                }
                else
                {
                    ComputeGroupRect(TRUE);
                    Invert(Mark::mode);
                    ShowFrame();
                    m_rcPrevUnion = m_rcSel;
                }
            }
            break;
        }
        const RECT shrunk = Shrunk(m_rcSel);
        const int zone = FrameZone(point, shrunk);
        if (zone == 0)
        {
            Deselect();
            PressNothingSelected(point);
            break;
        }
        if (m_bFixed)
            break;
        // The frame as it was before the drag. DragFrame changes m_rcSel, and ReleaseGroupDrag
        // works out the shift and the scale factors from the two.
        m_rcPrevUnion = m_rcSel;
        StartDrag(zone, point, shrunk);
        break;
    }
    default:
        break;
    }
}

// Selects and drags in one movement if an object that may move is hit, and otherwise opens a band.
// It takes its drag limits from m_rcDragBounds, which OnLButtonDown has set before.
void CKorvolibView::PressNothingSelected(POINT point)
{
    m_nMode = kModeNone;
    if (PickObject(point, -1, TRUE))
    {
        // Called with TRUE, PickObject puts the object into m_selection, and its index is read
        // from there.
        const int index = m_selection.front();
        SelectOne(index);
        // An object that must stay remains selected while the band is drawn; ReleaseBand keeps it
        // if the band turns out too small or empty.
        if (!m_bFixed)
        {
            m_nZone = 5;
            m_ptPress = point;
            m_ptLast = point;
            m_nMode = m_bLine ? kModeLineDragged : kModeDragged;
            SetCapture();
            SetZoneCursor(5);
            return;
        }
    }
    // Nothing there, or an object that must stay: a band from the press.
    m_ptPress = point;
    m_ptLast = point;
    m_nMode = kModeBand;
    SetCapture();
    Invert(Mark::band);
}

// The caller's m_nMode still tells what is grabbed, so the limits are narrowed before the mode
// changes to its dragged form.
void CKorvolibView::StartDrag(int zone, POINT point, const RECT& shrunk)
{
    m_nZone = zone;
    m_ptPress = point;
    m_ptLast = point;
    // For a frame from 10 to 50 the inner rectangle is 11 to 49. A left edge pressed at 10 can
    // follow the pointer to 47, which leaves a width of 3. A line is left out, since its ends may
    // pass each other.
    if (m_nMode != kModeLineSelected)
    {
        // A grabbed edge never passes the opposite one.
        if (zone == 1 || zone == 2 || zone == 3)
            m_rcDragBounds.right = std::min(m_rcDragBounds.right, shrunk.right - 2);
        if (zone == 7 || zone == 8 || zone == 9)
            m_rcDragBounds.left = std::max(m_rcDragBounds.left, shrunk.left + 2);
        if (zone == 1 || zone == 4 || zone == 7)
            m_rcDragBounds.bottom = std::min(m_rcDragBounds.bottom, shrunk.bottom - 2);
        if (zone == 3 || zone == 6 || zone == 9)
            m_rcDragBounds.top = std::max(m_rcDragBounds.top, shrunk.top + 2);
    }
    m_nMode = m_nMode == kModeGroup          ? kModeGroupDragged
              : m_nMode == kModeLineSelected ? kModeLineDragged
                                             : kModeDragged;
    SetCapture();
    SetZoneCursor(zone);
}

// The index must not be in the selection yet: a group move walks through m_selection, and an
// object listed twice would be moved twice. The first Invert removes the marks of the old mode, so
// m_nMode changes between the two calls.
void CKorvolibView::AddToGroup(int index)
{
    Invert(Mark::mode);
    m_selection.push_back(index);
    ComputeGroupRect(TRUE);
    m_nMode = kModeGroup;
    Invert(Mark::mode);
    ShowFrame();
    m_rcPrevUnion = m_rcSel;
}

// Exchanges the two objects lying at the point. The second pick leaves out the first one found,
// and if there are not two objects there nothing happens.
void CKorvolibView::SwapAt(POINT point)
{
    if (!PickObject(point, -1, FALSE))
        return;
    const int first = m_nHitIndex;
    if (!PickObject(point, first, FALSE))
        return;
    const int second = m_nHitIndex;
    // The step is recorded by the two indices before the exchange; they fit the state after it
    // just as well, as a second exchange restores the order.
    PushUndo(CEditUndoStack::kSwitch,
             std::make_unique<CSwitchUndo>(static_cast<WORD>(first), static_cast<WORD>(second)));
    CObArray& objects = *Objects();
    CObject* kept = objects[first];
    objects[first] = objects[second];
    objects[second] = kept;
    // The drawing order is part of the library.
    MarkChanged();
    InvalidateItemRect(*ObjectAt(first)->GetRect());
    InvalidateItemRect(*ObjectAt(second)->GetRect());
}

// ---- Move

void CKorvolibView::SetZoneCursor(int zone) const
{
    // Opposite corners share a cursor, as do opposite edges. Zone 0 and a move cursor that cannot
    // be loaded both end with the arrow.
    LPCSTR shape = IDC_ARROW;
    switch (zone)
    {
    case 1:
    case 9:
        shape = IDC_SIZENWSE;
        break;
    case 3:
    case 7:
        shape = IDC_SIZENESW;
        break;
    case 2:
    case 8:
        shape = IDC_SIZEWE;
        break;
    case 4:
    case 6:
        shape = IDC_SIZENS;
        break;
    case 5:
        // AfxFindResourceHandle finds the module that holds the cursor, which need not be the
        // program itself.
        if (HCURSOR move = ::LoadCursor(AfxFindResourceHandle(CUR_LIB_MOVE, RT_CURSOR), CUR_LIB_MOVE))
        {
            ::SetCursor(move);
            return;
        }
        break;
    default:
        break;
    }
    ::SetCursor(::LoadCursor(nullptr, shape));
}

void CKorvolibView::OnMouseMove(UINT, CPoint client)
{
    // MovePointerByKey calls this handler too, so moving the pointer with the keys also counts as
    // a move when the button is released.
    m_bMoved = TRUE;
    if (!m_pItem)
        return;
    const POINT point = ClientToItem(client);
    switch (m_nMode)
    {
    case kModeNone:
    case kModeOrderTool:
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        ShowPointer(point);
        break;
    case kModeElbowTool:
    case kModeLineTool:
        ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
        ShowPointer(point);
        break;
    case kModeDragged:
    case kModeGroupDragged:
        DragFrame(point);
        break;
    case kModeLineDragged: {
        Invert(Mark::line);
        // A grabbed end follows the pointer without limits. A line dragged as a whole moves by
        // steps within m_rcDragBounds.
        if (m_nZone == 1 || m_nZone == 8)
            (m_nZone == 1 ? m_ptLineStart : m_ptLineEnd) = point;
        else
        {
            // The step runs from the last confined point. With a right limit of 100 and the last x
            // at 98, a pointer at 130 gives a step of 2 and one at 120 then gives 0: the line
            // waits at the border until the pointer comes back inside.
            const POINT p = Confined(point, m_rcDragBounds);
            const LONG dx = p.x - m_ptLast.x;
            const LONG dy = p.y - m_ptLast.y;
            m_ptLineStart.x += dx;
            m_ptLineStart.y += dy;
            m_ptLineEnd.x += dx;
            m_ptLineEnd.y += dy;
            m_ptLast = p;
        }
        Invert(Mark::line);
        ShowLine();
        break;
    }
    case kModeElbowDrawn:
    case kModeLineDrawn: {
        Invert(m_nMode == kModeElbowDrawn ? Mark::elbow : Mark::toolLine);
        const RECT v = VisibleView();
        // The end is limited in view coordinates to the visible part and to values from 0 up, then
        // turned back. With the item at 20 and a view from 0 to 300, an item x of 295 becomes 315,
        // is cut to 299 and is stored as 279.
        const LONG x = std::clamp<LONG>(point.x + m_rcItem.left, std::max<LONG>(v.left, 0),
                                        std::max<LONG>(v.right - 1, 0));
        const LONG y = std::clamp<LONG>(point.y + m_rcItem.top, std::max<LONG>(v.top, 0),
                                        std::max<LONG>(v.bottom - 1, 0));
        m_ptToolEnd = POINT{x - m_rcItem.left, y - m_rcItem.top};
        if (m_nMode == kModeElbowDrawn)
        {
            // The direction is part of how the elbow is drawn, so it is chosen after the old mark
            // has been removed and before the new one is drawn.
            ChooseElbowOrientation();
            Invert(Mark::elbow);
        }
        else
            Invert(Mark::toolLine);
        ShowPointer(m_ptToolEnd);
        break;
    }
    case kModeBand:
        Invert(Mark::band);
        m_ptLast = point;
        Invert(Mark::band);
        break;
    case kModeSelected:
    case kModeGroup:
        // A selection that must stay is shown with zone 0, the arrow, since a press on its frame
        // starts no drag of it.
        SetZoneCursor(m_bFixed ? 0 : FrameZone(point, Shrunk(m_rcSel)));
        break;
    case kModeLineSelected: {
        const int zone = m_bFixed ? 0 : LineZone(point);
        if (zone == 1 || zone == 8)
            ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
        else
            SetZoneCursor(zone);
        break;
    }
    default:
        break;
    }
}

// Moves just the frame on the screen, for a single object and a group alike. The objects keep
// their rectangles until the button is released.
void CKorvolibView::DragFrame(POINT point)
{
    const POINT p = Confined(point, m_rcDragBounds);
    Invert(Mark::frame);
    MoveByZone(m_rcSel, m_nZone, p.x - m_ptLast.x, p.y - m_ptLast.y);
    m_ptLast = p;
    Invert(Mark::frame);
    ShowFrame();
}

void CKorvolibView::ChooseElbowOrientation()
{
    // On the first move the longer side is drawn first. Later the choice changes only when a
    // difference leaves zero or changes sign. From (0, 0) to (0, 30) the vertical leg is first; on
    // to (5, 30) only dx has turned, so it stays first. From (40, 0) to (40, 6) only dy turns, and
    // the horizontal leg stays first.
    const LONG dx = m_ptToolEnd.x - m_ptToolStart.x;
    const LONG dy = m_ptToolEnd.y - m_ptToolStart.y;
    // The squares are compared in 64 bits because the square of a LONG may not fit in a LONG.
    const long long dx2 = static_cast<long long>(dx) * dx;
    const long long dy2 = static_cast<long long>(dy) * dy;
    const BOOL dxTurned = (dx > 0 && m_nPrevDx <= 0) || (dx < 0 && m_nPrevDx >= 0);
    const BOOL dyTurned = (dy > 0 && m_nPrevDy <= 0) || (dy < 0 && m_nPrevDy >= 0);
    if (m_nPrevDx == 0 && m_nPrevDy == 0)
        m_bHorzFirst = dx2 > dy2;
    else if (dxTurned)
        m_bHorzFirst = dyTurned ? dx2 > dy2 : FALSE;
    else if (dyTurned)
        m_bHorzFirst = TRUE;
    m_nPrevDx = dx;
    m_nPrevDy = dy;
}

// ---- Release

void CKorvolibView::OnLButtonUp(UINT, CPoint client)
{
    m_bButtonDown = FALSE;
    if (!m_pItem)
        return;
    const POINT point = ClientToItem(client);
    switch (m_nMode)
    {
    case kModeDragged:
    case kModeLineDragged:
        ReleaseSingleDrag(point);
        break;
    case kModeGroupDragged:
        ReleaseGroupDrag();
        break;
    case kModeBand:
        ReleaseBand(point);
        break;
    case kModeElbowDrawn:
        // The leg to the corner, then the one on to the pointer.
        CommitDrawnLine(point);
        // From (0, 0) to (40, 30), horizontal first, the first call adds the leg to (40, 0) and
        // turns the direction; this one adds the leg from there to (40, 30).
        CommitDrawnLine(point);
        Invert(Mark::elbow);
        if (GetCapture() == this)
            ::ReleaseCapture();
        // Back to the tool, not to selecting, so that the next press draws another line.
        m_nMode = kModeElbowTool;
        break;
    case kModeLineDrawn:
        CommitDrawnLine(point);
        Invert(Mark::toolLine);
        if (GetCapture() == this)
            ::ReleaseCapture();
        m_nMode = kModeLineTool;
        break;
    case kModeSelected:
    case kModeLineSelected:
        if (GetCapture() == this)
            ::ReleaseCapture();
        break;
    default:
        break;
    }
}

void CKorvolibView::ReleaseSingleDrag(POINT point)
{
    MarkChanged();
    const POINT p = Confined(point, m_rcDragBounds);
    if (GetCapture() == this)
        ::ReleaseCapture();
    const BOOL line = m_nMode == kModeLineDragged;
    CKisRect* object = ObjectAt(m_selection.front());
    // A grabbed line end has already jumped to the pointer at the press. Reading the rectangle and
    // the ends back from the object undoes that.
    if (!m_bMoved)
    {
        // A press without a move changes nothing: the marks follow the object again.
        Invert(Mark::mode);
        m_nZone = 5;
        m_nMode = line ? kModeLineSelected : kModeSelected;
        m_rcSel = *object->GetRect();
        if (CCara* cara = LineAt(m_selection.front()))
        {
            CPoint start;
            CPoint end;
            cara->GetLineEnds(start, end);
            m_ptLineStart = start;
            m_ptLineEnd = end;
        }
        Invert(Mark::mode);
        return;
    }
    // The undo step must be built before SetRect or SetLineEnds, while the objects still have
    // their old places.
    PushUndo(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(*Objects(), m_selection));
    Invert(Mark::mode);
    InvalidateItemRect(*object->GetRect());
    if (CCara* cara = line ? dynamic_cast<CCara*>(object) : nullptr)
    {
        // Zone 5 shifts the rectangle by the way from press to release. For a grabbed end the
        // tracked points are handed over, as the drag has kept them up to date.
        if (m_nZone == 5)
        {
            RECT moved = *object->GetRect();
            ::OffsetRect(&moved, p.x - m_ptPress.x, p.y - m_ptPress.y);
            object->SetRect(moved);
        }
        else
            cara->SetLineEnds(CPoint(m_ptLineStart), CPoint(m_ptLineEnd));
        TakeLineStyle(cara);
        CPoint start;
        CPoint end;
        // The ends are read back so that the marks show what the object now holds, whichever of
        // the two ways it was changed.
        cara->GetLineEnds(start, end);
        m_ptLineStart = start;
        m_ptLineEnd = end;
    }
    else
    {
        // The whole movement at once: the steps of the drag leave no error.
        RECT moved = *object->GetRect();
        MoveByZone(moved, m_nZone, p.x - m_ptPress.x, p.y - m_ptPress.y);
        object->SetRect(moved);
        if (object->NeedsRecalcMetrics())
            object->RecalcMetrics();
    }
    m_rcSel = *object->GetRect();
    InvalidateItemRect(m_rcSel);
    m_nZone = 5;
    m_nMode = line ? kModeLineSelected : kModeSelected;
    UpdateWindow();
}

void CKorvolibView::ReleaseGroupDrag()
{
    MarkChanged();
    if (GetCapture() == this)
        ::ReleaseCapture();
    if (m_bMoved)
    {
        PushUndo(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(*Objects(), m_selection));
        const RECT old = m_rcPrevUnion;
        const RECT now = m_rcSel;
        // A union without width or height gives no factor: that axis stays unscaled.
        const float sx = old.right != old.left ? static_cast<float>(now.right - now.left) /
                                                     static_cast<float>(old.right - old.left)
                                               : 1.0f;
        const float sy = old.bottom != old.top ? static_cast<float>(now.bottom - now.top) /
                                                     static_cast<float>(old.bottom - old.top)
                                               : 1.0f;
        // With the option set the members grow with the frame; without it they keep their size and
        // just their places spread out or draw together.
        const BOOL scale = EditorOption(kOptionScaleMembers) != 0;
        for (const int index : m_selection)
        {
            CKisRect* object = ObjectAt(index);
            // Moving the group as a whole takes one shift for every member, so no rounding can
            // change a size or a distance.
            if (m_nZone == 5)
            {
                RECT r = *object->GetRect();
                ::OffsetRect(&r, now.left - old.left, now.top - old.top);
                object->SetRect(r);
            }
            else if (CCara* line = dynamic_cast<CCara*>(object))
            {
                CPoint a;
                CPoint b;
                line->GetLineEnds(a, b);
                // The ends are taken relative to the old frame. If a frame at 100 grows from 100
                // to 200 wide, a line from 120 to 140 gives 20 and 40. Scaled it becomes 40 and
                // 80, that is 140 to 180; with its size kept it becomes 50 and 70, that is 150 to
                // 170.
                LONG x1 = a.x - old.left, y1 = a.y - old.top, x2 = b.x - old.left, y2 = b.y - old.top;
                if (scale)
                {
                    x1 = Rounded(static_cast<float>(x1) * sx);
                    y1 = Rounded(static_cast<float>(y1) * sy);
                    x2 = Rounded(static_cast<float>(x2) * sx);
                    y2 = Rounded(static_cast<float>(y2) * sy);
                }
                else
                {
                    ScaleKeepingSize(x1, x2, sx);
                    ScaleKeepingSize(y1, y2, sy);
                }
                line->SetLineEnds(CPoint(x1 + now.left, y1 + now.top), CPoint(x2 + now.left, y2 + now.top));
            }
            else
            {
                RECT r = *object->GetRect();
                ::OffsetRect(&r, -old.left, -old.top);
                // An object that cannot be resized keeps its size even when the option asks for
                // scaling.
                if (object->IsResizable() && scale)
                {
                    r.left = Rounded(static_cast<float>(r.left) * sx);
                    r.right = Rounded(static_cast<float>(r.right) * sx);
                    r.top = Rounded(static_cast<float>(r.top) * sy);
                    r.bottom = Rounded(static_cast<float>(r.bottom) * sy);
                }
                else
                {
                    ScaleKeepingSize(r.left, r.right, sx);
                    ScaleKeepingSize(r.top, r.bottom, sy);
                }
                ::OffsetRect(&r, now.left, now.top);
                // Rounding can bring two edges together: 3 and 4 at factor 0.5 both become 2. The
                // rectangle is then kept one pixel wide or high.
                if (r.right <= r.left)
                    r.right = r.left + 1;
                if (r.bottom <= r.top)
                    r.bottom = r.top + 1;
                object->SetRect(r);
            }
            if (object->NeedsRecalcMetrics())
                object->RecalcMetrics();
        }
        // After rounding, and with members that kept their size, the group need not fill the
        // dragged frame, so the frame is computed again from the members.
        ComputeGroupRect(TRUE);
        // Three areas need repainting: where the group was, where the dragged frame stood and
        // where the members have really ended up.
        const RECT both{std::min({old.left, now.left, m_rcSel.left}),
                        std::min({old.top, now.top, m_rcSel.top}),
                        std::max({old.right, now.right, m_rcSel.right}),
                        std::max({old.bottom, now.bottom, m_rcSel.bottom})};
        InvalidateItemRect(both);
    }
    m_nZone = 5;
    m_nMode = kModeGroup;
    // The new frame becomes the starting point for the next drag.
    m_rcPrevUnion = m_rcSel;
    UpdateWindow();
}

void CKorvolibView::ReleaseBand(POINT point)
{
    Invert(Mark::band);
    if (GetCapture() == this)
        ::ReleaseCapture();
    // A band counts from 2 pixels each way and an area of 25: 5 by 5 passes, 4 by 6 with 24 does
    // not. Anything smaller is taken as a click and keeps the selection as it is.
    const LONG dx = point.x - m_ptPress.x;
    const LONG dy = point.y - m_ptPress.y;
    // Derives the mode from what m_selection holds, for the cases where the band changes nothing.
    auto settle = [this] {
        if (m_selection.empty())
            m_nMode = kModeNone;
        else if (m_selection.size() > 1)
            m_nMode = kModeGroup;
        else
            m_nMode = m_bLine ? kModeLineSelected : kModeSelected;
    };
    // A band dragged up and right has a negative product: its size counts, not its sign.
    if (std::abs(dx) < 2 || std::abs(dy) < 2 || std::llabs(static_cast<long long>(dx) * dy) < 25)
    {
        settle();
        return;
    }
    // SelectInRect replaces m_selection, so the old one is kept, both to restore it after an empty
    // band and to remove its marks.
    const std::vector<int> previous = m_selection;
    // The band may have been drawn in any direction; min and max put its corners in order.
    const RECT band{std::min(m_ptPress.x, point.x), std::min(m_ptPress.y, point.y),
                    std::max(m_ptPress.x, point.x), std::max(m_ptPress.y, point.y)};
    SelectInRect(band);
    if (m_selection.empty())
    {
        m_selection = previous;
        settle();
        return;
    }
    if (m_selection.size() == 1 && previous == m_selection)
    {
        settle();
        return;
    }
    // The single selection a press on a fixed object left goes.
    const std::vector<int> found = m_selection;
    if (!previous.empty())
    {
        // The marks are inverted for whatever m_selection holds, so the old selection is put back
        // for the moment its marks are removed.
        m_selection = previous;
        InvertSelectionMarks();
    }
    m_selection = found;
    if (m_selection.size() == 1)
    {
        SelectOne(m_selection.front());
        return;
    }
    ComputeGroupRect(TRUE);
    m_nMode = kModeGroup;
    Invert(Mark::mode);
    ShowFrame();
    m_rcPrevUnion = m_rcSel;
}

// ---- Drawn lines

void CKorvolibView::AppendLine(POINT start, POINT end)
{
    auto* prototype = dynamic_cast<CCara*>(m_pDoc ? m_pDoc->GetPrototype(0) : nullptr);
    CKisRect* copy = prototype ? prototype->Clone() : nullptr;
    auto* line = dynamic_cast<CCara*>(copy);
    // The clone belongs to this function until AddObject takes it. If it is not a CCara it is
    // deleted here; deleting a null pointer does nothing.
    if (!line)
    {
        delete copy;
        return;
    }
    line->SetLineEnds(CPoint(start), CPoint(end));
    // Taken before the line is added, so the count is the index that the new last object will get.
    const int index = ObjectCount();
    m_selection.assign(1, index);
    PushUndo(CEditUndoStack::kAdd, std::make_unique<CAddUndo>(std::vector<WORD>{static_cast<WORD>(index)}));
    m_pItem->AddObject(line);
    InvalidateItemRect(*line->GetRect());
}

// Adds one leg and lets the drawing go on from its end. OnLButtonUp uses it to finish and
// OnMButtonDown to fix a leg during the drag. The mark is removed before the points change and
// drawn again afterwards.
void CKorvolibView::CommitDrawnLine(POINT point)
{
    MarkChanged();
    if (m_nMode == kModeElbowDrawn)
    {
        if (!m_bMoved)
            return;
        Invert(Mark::elbow);
        const POINT corner =
            m_bHorzFirst ? POINT{m_ptToolEnd.x, m_ptToolStart.y} : POINT{m_ptToolStart.x, m_ptToolEnd.y};
        // A leg of at most 2 pixels in both directions is not added, but the start still moves on
        // to the corner and the direction still turns.
        if (std::abs(corner.x - m_ptToolStart.x) > 2 || std::abs(corner.y - m_ptToolStart.y) > 2)
            AppendLine(m_ptToolStart, corner);
        m_ptToolStart = corner;
        m_bHorzFirst = !m_bHorzFirst;
        Invert(Mark::elbow);
        return;
    }
    if (m_nMode != kModeLineDrawn)
        return;
    (void)point;
    Invert(Mark::toolLine);
    if (std::abs(m_ptToolEnd.x - m_ptToolStart.x) > 2 || std::abs(m_ptToolEnd.y - m_ptToolStart.y) > 2)
        AppendLine(m_ptToolStart, m_ptToolEnd);
    m_ptToolStart = m_ptToolEnd;
    Invert(Mark::toolLine);
}

// The middle button fixes what is drawn so far while the left one stays down; the next leg starts
// there.
void CKorvolibView::OnMButtonDown(UINT, CPoint)
{
    if (m_nMode == kModeElbowDrawn || m_nMode == kModeLineDrawn)
    {
        CommitDrawnLine(m_ptToolEnd);
        UpdateWindow();
    }
}

void CKorvolibView::OnRButtonDown(UINT, CPoint) {}

// ---- Double click and the property dialog

void CKorvolibView::OnLButtonDblClk(UINT, CPoint)
{
    if (m_nMode == kModeSelected || m_nMode == kModeLineSelected)
        EditSelected();
}

void CKorvolibView::EditSelected()
{
    CKisRect* object = ObjectAt(m_selection.empty() ? -1 : m_selection.front());
    if (!object)
        return;
    MarkChanged();
    // A copy, because the dialog may change the rectangle and the old area must still be
    // repainted.
    const RECT old = *object->GetRect();
    const BOOL confirmed = object->EditProperties(this, 0) != 0;
    if (confirmed)
    {
        // The older steps could no longer be applied to the changed object.
        m_undo.Clear();
        if (object->NeedsRecalcMetrics())
            object->RecalcMetrics();
        // The marks are removed with the old rectangle and line ends, which are still in the
        // members here, and drawn again once the new ones are read.
        Invert(Mark::mode);
        if (CCara* line = dynamic_cast<CCara*>(object))
        {
            TakeLineStyle(line);
            CPoint start;
            CPoint end;
            line->GetLineEnds(start, end);
            m_ptLineStart = start;
            m_ptLineEnd = end;
        }
        m_rcSel = *object->GetRect();
        Invert(Mark::mode);
        InvalidateItemRect(old);
        InvalidateItemRect(m_rcSel);
    }
    // This runs after a cancelled dialog as well.
    if (m_pDoc)
        m_pDoc->PurgeFontsAndBitmaps(object->GetBitmapCount() > 0, object->GetFontCount() > 0, FALSE, FALSE);
    if (confirmed)
        UpdateWindow();
}

// ---- Keys

void CKorvolibView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (!m_pItem)
    {
        CScrollView::OnKeyDown(key, repeat, flags);
        return;
    }
    const BOOL single = m_nMode == kModeSelected || m_nMode == kModeLineSelected;
    if (key == VK_BACK || key == VK_DELETE)
    {
        if (single || m_nMode == kModeGroup)
            DeleteSelection();
    }
    else if (IsLayoutMovementKey(key))
    {
        const BOOL selectionMode = single || m_nMode == kModeKeyMoved || m_nMode == kModeLineKeyMoved ||
                                   m_nMode == kModeGroup || m_nMode == kModeGroupKeyMoved;
        // With the button up, the keys move the selection. With it down, or with nothing selected,
        // they move the pointer instead, so a drag under way can be steered by keys.
        if (!m_bButtonDown && selectionMode)
        {
            m_bMoveKeyDown = TRUE;
            StepSelection(key);
        }
        else
            MovePointerByKey(key);
    }
    else if (key == VK_RETURN)
    {
        if (single)
            EditSelected();
    }
    else if (key == VK_TAB)
    {
        if (single)
            SelectNext(KeyHeld(VK_SHIFT));
    }
    else if (key == VK_ESCAPE)
    {
        // A line is let go like any other selection.
        if (single || m_nMode == kModeGroup)
            Deselect();
    }
    CScrollView::OnKeyDown(key, repeat, flags);
}

void CKorvolibView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (IsLayoutMovementKey(key))
        m_bMoveKeyDown = FALSE;
    // Holding a key repeats OnKeyDown, but the objects are written once, on release. The whole way
    // thus becomes a single undo step.
    if ((IsLayoutMovementKey(key) || key == VK_BACK || key == VK_DELETE) &&
        (m_nMode == kModeKeyMoved || m_nMode == kModeLineKeyMoved || m_nMode == kModeGroupKeyMoved))
        EndKeyMove();
    CScrollView::OnKeyUp(key, repeat, flags);
}

void CKorvolibView::DeleteSelection()
{
    MarkChanged();
    // Has to come before the loop, which deletes the objects.
    PushUndo(CEditUndoStack::kDelete, CDeleteUndo::Make(*Objects(), m_selection));
    Invert(Mark::mode);
    const RECT area = m_rcSel;
    std::vector<int> pending = m_selection;
    CObArray& objects = *Objects();
    for (std::size_t i = 0; i < pending.size(); ++i)
    {
        const int removed = pending[i];
        if (removed < 0 || removed >= objects.GetSize())
            continue;
        delete objects[removed];
        objects.RemoveAt(removed);
        // Each removal moves the later objects down by one. For 2, 5 and 3, removing 2 leaves 4
        // and 1 less than 3, which is 2; removing 4 does not touch the 2, and the right three
        // objects go.
        for (std::size_t j = i + 1; j < pending.size(); ++j)
        {
            if (pending[j] > removed)
                --pending[j];
        }
    }
    objects.FreeExtra();
    m_selection.clear();
    m_nMode = kModeNone;
    InvalidateItemRect(area);
    UpdateWindow();
}

// Moves the frame or line mark by one step and leaves the objects alone until EndKeyMove.
void CKorvolibView::StepSelection(UINT key)
{
    if (m_bFixed)
        return;
    // In item terms: the item's origin lies where new items are placed, 20 pixels in.
    RECT v = VisibleView();
    ::OffsetRect(&v, -20, -20);
    const RECT& s = m_rcSel;
    const SIZE step = NudgeStep(key, s, v);
    const LONG dx = step.cx;
    const LONG dy = step.cy;
    if (dx == 0 && dy == 0)
        return;
    const BOOL line = m_nMode == kModeLineSelected || m_nMode == kModeLineKeyMoved;
    const Mark mark = line ? Mark::line : Mark::frame;
    Invert(mark);
    // The starting place is noted on the first step alone; further steps find a key-moved mode and
    // skip this, so EndKeyMove can measure the whole way.
    if (m_nMode == kModeSelected || m_nMode == kModeLineSelected)
    {
        m_ptPress = POINT{s.left, s.top};
        m_nMode = line ? kModeLineKeyMoved : kModeKeyMoved;
    }
    else if (m_nMode == kModeGroup)
    {
        m_rcPrevUnion = m_rcSel;
        m_nMode = kModeGroupKeyMoved;
    }
    ::OffsetRect(&m_rcSel, dx, dy);
    if (line)
    {
        m_ptLineStart.x += dx;
        m_ptLineStart.y += dy;
        m_ptLineEnd.x += dx;
        m_ptLineEnd.y += dy;
    }
    Invert(mark);
    if (line)
        ShowLine();
    else
        ShowFrame();
}

void CKorvolibView::EndKeyMove()
{
    MarkChanged();
    PushUndo(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(*Objects(), m_selection));
    const RECT& s = m_rcSel;
    // A group measures from the frame saved at its first step, a single selection from the corner
    // saved in m_ptPress.
    const POINT start =
        m_nMode == kModeGroupKeyMoved ? POINT{m_rcPrevUnion.left, m_rcPrevUnion.top} : m_ptPress;
    const LONG dx = s.left - start.x;
    const LONG dy = s.top - start.y;
    for (const int index : m_selection)
    {
        CKisRect* object = ObjectAt(index);
        // Each object is invalidated at its old place and again at its new one, so both get
        // repainted.
        InvalidateItemRect(*object->GetRect());
        RECT r = *object->GetRect();
        ::OffsetRect(&r, dx, dy);
        object->SetRect(r);
        if (CCara* line = dynamic_cast<CCara*>(object))
            TakeLineStyle(line);
        else if (object->NeedsRecalcMetrics())
            object->RecalcMetrics();
        InvalidateItemRect(*object->GetRect());
    }
    if (m_nMode == kModeGroupKeyMoved)
    {
        InvalidateItemRect(m_rcPrevUnion);
        InvalidateItemRect(m_rcSel);
        m_rcPrevUnion = m_rcSel;
        m_nMode = kModeGroup;
    }
    else
        m_nMode = m_nMode == kModeKeyMoved ? kModeSelected : kModeLineSelected;
    UpdateWindow();
}

void CKorvolibView::MovePointerByKey(UINT key)
{
    if (!IsLayoutMovementKey(key))
        return;
    POINT pointer{};
    ::GetCursorPos(&pointer);
    ScreenToClient(&pointer);
    CRect client;
    GetClientRect(&client);
    pointer = PointerAfterKey(key, pointer, SIZE{client.right, client.bottom});
    POINT screen = pointer;
    ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    // The handler is called directly, with client coordinates as it expects, so that a drag or the
    // pointer display follows at once.
    OnMouseMove(m_bButtonDown ? MK_LBUTTON : 0, CPoint(pointer.x, pointer.y));
}

void CKorvolibView::SelectNext(BOOL backward)
{
    const int count = ObjectCount();
    if (count == 0 || m_selection.empty())
        return;
    Invert(Mark::mode);
    const int current = m_selection.front();
    // Wraps at both ends: of four objects, 3 is followed by 0, and going back from 0 leads to 3.
    const int next =
        backward ? (current <= 0 ? count - 1 : current - 1) : (current + 1 >= count ? 0 : current + 1);
    SelectOne(next);
    EnsureVisible(m_rcSel);
}

void CKorvolibView::EnsureVisible(const RECT& itemRect)
{
    if (!m_hWnd)
        return;
    const RECT v = VisibleView();
    RECT r = itemRect;
    ::OffsetRect(&r, m_rcItem.left, m_rcItem.top);
    // In a view from 0 to 100, a range from 90 to 130 gives -30. One from 90 to 230 would first
    // give -130, which pushes its start out of view, so -90 is taken: the low edge wins when the
    // range does not fit.
    auto shift = [](LONG low, LONG high, LONG visibleLow, LONG visibleHigh) {
        LONG by = 0;
        if (high > visibleHigh)
            by = visibleHigh - high;
        if (low + by < visibleLow)
            by = visibleLow - low;
        return by;
    };
    const LONG dx = shift(r.left, r.right, v.left, v.right);
    const LONG dy = shift(r.top, r.bottom, v.top, v.bottom);
    if (dx != 0 || dy != 0)
    {
        const CPoint scroll = GetScrollPosition();
        // The content moves against the scroll position, so the shift is subtracted: -30 scrolls
        // 30 further. Positions below 0 are cut off.
        ScrollToPosition(POINT{std::max<LONG>(scroll.x - dx, 0), std::max<LONG>(scroll.y - dy, 0)});
    }
}
