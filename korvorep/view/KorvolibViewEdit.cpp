// The layout view's editing with mouse and keys: selecting (click, Ctrl and Shift, the rubber
// band), the inverted feedback, moving and resizing single items and groups, keys that delete,
// move and step through the items, the item's properties and the geometry undo.
#include "korvorep/view/KorvolibView.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/Cara.h"
#include "korvorep/view/LayoutFrameLink.h"
#include "korvorep/view/UndoFixed.h"
#include "korvorep/view/UndoGeometry.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LayoutKeys.h"
#include "korvo/util/ProgramLog.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Paint.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace
{
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The side of a selection handle in pixels. It places the drawn handles and, times the zoom, gives
// the width of the strips that HitTestHandles accepts around the frame.
constexpr LONG kHandle = 5;

// The rectangle changed as dragging the handle of the hit code by (dx, dy) changes it.
void ApplyHitCode(RECT& r, int hitCode, LONG dx, LONG dy)
{
    // The codes number a 3 by 3 grid column by column: 1 to 3 are the left side from top to
    // bottom, 4 to 6 the middle, 7 to 9 the right side. Code 7 with dx 10 and dy -5 moves the
    // right edge by 10 and the top by -5. Code 5 is the inside and moves the whole rectangle; 0
    // changes nothing.
    switch (hitCode)
    {
    case 1:
        r.left += dx;
        r.top += dy;
        break;
    case 2:
        r.left += dx;
        break;
    case 3:
        r.left += dx;
        r.bottom += dy;
        break;
    case 4:
        r.top += dy;
        break;
    case 5:
        ::OffsetRect(&r, dx, dy);
        break;
    case 6:
        r.bottom += dy;
        break;
    case 7:
        r.right += dx;
        r.top += dy;
        break;
    case 8:
        r.right += dx;
        break;
    case 9:
        r.right += dx;
        r.bottom += dy;
        break;
    default:
        break;
    }
}

POINT Clamped(POINT p, const RECT& limit)
{
    // std::clamp needs a low bound that is not above the high one. If the sides of the limit have
    // crossed, the inner max holds the point at left or top.
    return POINT{std::clamp(p.x, limit.left, std::max(limit.left, limit.right)),
                 std::clamp(p.y, limit.top, std::max(limit.top, limit.bottom))};
}

// R(v): the integer part of v + 0.5.
LONG Rounded(float v)
{
    // The callers scale offsets from the corner of the start frame, as a rule not negative: 2.4
    // becomes 2 and 2.5 becomes 3.
    return static_cast<LONG>(v + 0.5f);
}

// A kept size whose centre is scaled: the far edge placed by the scaled centre.
void ScaleKeepingSize(LONG& low, LONG& high, float factor)
{
    // With low 10, high 31 and factor 2 the size is 21 and the half 10: the centre 21 goes to 42,
    // high becomes 52 and low 31. Working back from the far edge keeps odd sizes exact. A line's
    // ends may come in falling order; size and half are then negative and the same steps hold.
    const LONG size = high - low;
    const LONG half = size / 2;
    high = Rounded(static_cast<float>(high - half) * factor) + half;
    low = high - size;
}

RECT UnionOf(const RECT& a, const RECT& b)
{
    // Unlike ::UnionRect this counts rectangles without width or height, so level and upright
    // lines stay in the frame. It also accepts the inverted start value of UpdateSelectionState.
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

void LogUndoDropped(const char* what)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(CString("An undo step of the report layout was dropped: ") + what);
}
} // namespace

// ---- state

BOOL CKorvolibView::IsEditingAllowed() const
{
    return !IsRunMode() && !IsCommandLineReportRun() && m_pItems != nullptr;
}

LONG CKorvolibView::EditorOption(int index) const
{
    // The values without a frame link. By index: 0 draws group frames dotted, 1 gives groups
    // resizing handles, 2 scales item sizes with a dragged group, 3 draws solid frames two pixels
    // wide. The index is not checked and must be 0 to 3.
    LONG options[4] = {0, 1, 0, 0};
    if (const LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get())
        link->GetEditorOptions(options);
    return options[index];
}

RECT CKorvolibView::VisiblePageRect() const
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = CScrollView::GetScrollPosition();
    // Scroll position and client size are pixels, the result is in page units: scroll 50, a client
    // width of 800 and zoom 2 give 100 to 1700.
    return RECT{(client.left + scroll.x) * m_nZoom, (client.top + scroll.y) * m_nZoom,
                (client.right + scroll.x) * m_nZoom, (client.bottom + scroll.y) * m_nZoom};
}

void CKorvolibView::InvalidatePageRect(const RECT& rect)
{
    if (!m_hWnd)
        return;
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    const CPoint scroll = CScrollView::GetScrollPosition();
    // The way back from page units to client pixels. The margin of 6 covers the handles, which
    // begin 5 pixels outside the frame, and the remainder cut off by the division.
    RECT r{rect.left / zoom, rect.top / zoom, rect.right / zoom, rect.bottom / zoom};
    ::InflateRect(&r, 6, 6);
    ::OffsetRect(&r, -scroll.x, -scroll.y);
    InvalidateRect(&r, TRUE);
}

void CKorvolibView::NoteChanged(const RECT& rect)
{
    // Both sides enter the minimum as well as the maximum, so a rectangle with swapped sides
    // widens the area correctly too.
    m_rectChanged = RECT{std::min({m_rectChanged.left, rect.left, rect.right}),
                         std::min({m_rectChanged.top, rect.top, rect.bottom}),
                         std::max({m_rectChanged.right, rect.left, rect.right}),
                         std::max({m_rectChanged.bottom, rect.top, rect.bottom})};
}

void CKorvolibView::InvalidateChanged()
{
    // An inverted rectangle means that nothing was noted since the last call, and nothing is
    // repainted.
    if (m_rectChanged.left <= m_rectChanged.right && m_rectChanged.top <= m_rectChanged.bottom)
        InvalidatePageRect(m_rectChanged);
    m_rectChanged = RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
}

// ---- hit testing

int CKorvolibView::HitTestHandles(POINT point) const
{
    const RECT& r = m_rectSelection;
    if (!m_bHandlesResizable)
        return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom ? 5 : 0;
    const LONG d = kHandle * std::max<LONG>(m_nZoom, 1);
    // Gives 0 in the strip before the range, 1 within it, 2 in the strip after it and -1
    // elsewhere. The strips run along the whole edge, not only at the drawn handles.
    auto band = [d](LONG v, LONG low, LONG high) {
        if (v >= low - d && v < low)
            return 0;
        if (v >= low && v <= high)
            return 1;
        if (v > high && v <= high + d)
            return 2;
        return -1;
    };
    const int column = band(point.x, r.left, r.right);
    const int row = band(point.y, r.top, r.bottom);
    if (column < 0 || row < 0)
        return 0;
    // A point in the right and the top strip has column 2 and row 0, which gives 7, the code
    // ApplyHitCode reads as right and top.
    return row + 3 * column + 1;
}

BOOL CKorvolibView::IsPointOnLine(POINT point) const
{
    // The products below can exceed a 32-bit LONG for large page coordinates.
    const long long x1 = m_lineEnds[0], y1 = m_lineEnds[1], x2 = m_lineEnds[2], y2 = m_lineEnds[3];
    const long long x = point.x, y = point.y;
    if (x < std::min(x1, x2) - 1 || x > std::max(x1, x2) + 1 || y < std::min(y1, y2) - 1 ||
        y > std::max(y1, y2) + 1)
        return FALSE;
    // The box test above already settles level and upright lines. Past this point neither
    // difference is 0, so both divisions are defined.
    if (x1 == x2 || y1 == y2)
        return TRUE;
    // Solved along the longer axis, so one step of the pointer changes the computed coordinate by
    // at most one. For a line from (0, 0) to (100, 50) and the point (40, 21) the line stands at
    // 20, and a distance of 1 is a hit.
    if (std::llabs(x2 - x1) > std::llabs(y2 - y1))
    {
        const long long onLine = (y1 * x2 - y2 * x1 + x * (y2 - y1)) / (x2 - x1);
        return std::llabs(y - onLine) < 2;
    }
    const long long onLine = (y2 * x1 - y1 * x2 + y * (x2 - x1)) / (y2 - y1);
    return std::llabs(x - onLine) < 2;
}

// The codes match those of the frame handles: 1 is the first end, 8 the second, 5 the line itself
// and 0 a miss. If the ends lie close together, the first one wins.
int CKorvolibView::HitTestLineHandles(POINT point) const
{
    if (!m_bHandlesResizable)
        return IsPointOnLine(point) ? 5 : 0;
    const LONG d = 3 * std::max<LONG>(m_nZoom, 1);
    if (std::abs(point.x - m_lineEnds[0]) < d && std::abs(point.y - m_lineEnds[1]) < d)
        return 1;
    if (std::abs(point.x - m_lineEnds[2]) < d && std::abs(point.y - m_lineEnds[3]) < d)
        return 8;
    return IsPointOnLine(point) ? 5 : 0;
}

// The outcome is m_selection, which is replaced by ascending indexes; the number returned counts
// all items of the report.
int CKorvolibView::SelectItemsInRect(const RECT& rect)
{
    m_selection.clear();
    if (!m_pItems)
        return 0;
    for (std::size_t i = 0; i < m_pItems->size(); ++i)
    {
        const RECT* r = (*m_pItems)[i]->GetRect();
        // An item has to lie wholly inside, touching edges included; overlapping is not enough.
        if (r->left >= rect.left && r->top >= rect.top && r->right <= rect.right && r->bottom <= rect.bottom)
            m_selection.push_back(static_cast<int>(i));
    }
    return static_cast<int>(m_pItems->size());
}

// Derives the group flags and the united frame from the selected items. It has to follow a change
// of a group's members or of their rectangles; with FALSE m_rectSelection stays as it is.
void CKorvolibView::UpdateSelectionState(BOOL recompute)
{
    m_bContainsFixed = FALSE;
    m_bAllResizable = TRUE;
    // For a group the handles follow the editor option. Items that cannot be resized then keep
    // their size in EndGroupDrag.
    m_bHandlesResizable = EditorOption(1) != 0;
    m_bLineSelected = FALSE;
    RECT united{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int index : m_selection)
    {
        const CKisRect* item = (*m_pItems)[static_cast<std::size_t>(index)];
        m_bContainsFixed = m_bContainsFixed || item->IsFixed();
        m_bAllResizable = m_bAllResizable && item->IsResizable();
        united = UnionOf(united, *item->GetRect());
    }
    if (recompute)
        m_rectSelection = united;
}

// ---- selecting

void CKorvolibView::SelectSingleItem(int index)
{
    CKisRect* item = (*m_pItems)[static_cast<std::size_t>(index)];
    m_selection.assign(1, index);
    m_rectSelection = *item->GetRect();
    m_bContainsFixed = item->IsFixed();
    if (auto* line = dynamic_cast<CCara*>(item))
    {
        POINT first{};
        POINT second{};
        line->GetEndPoints(first, second);
        m_lineEnds[0] = first.x;
        m_lineEnds[1] = first.y;
        m_lineEnds[2] = second.x;
        m_lineEnds[3] = second.y;
        m_bLineSelected = TRUE;
        m_bHandlesResizable = TRUE;
        m_nMode = 5;
        InvertLineSelection();
        ShowLineEnds();
        // The selected line's look becomes the one new lines get.
        CKorvolibDoc* document = GetReportDocument();
        if (document && !document->m_prototypes.empty() && document->m_prototypes[0] &&
            document->m_prototypes[0]->IsLine())
            document->m_prototypes[0]->CopyFrom(line);
        return;
    }
    m_bHandlesResizable = item->IsResizable();
    m_bLineSelected = FALSE;
    m_nMode = 2;
    InvertSelectionFrame();
    ShowSelectionRect();
}

void CKorvolibView::DeselectAll()
{
    // Modes 2, 5 and 23 have feedback to erase, which must happen while m_selection and m_nMode
    // still describe it.
    if (!m_selection.empty() && (m_nMode == 2 || m_nMode == 5 || m_nMode == 23))
        InvertFeedback();
    m_selection.clear();
    m_nMode = 1;
}

// Turns a single selection into a group or enlarges one. The index must not be in m_selection yet,
// as a doubled one would move the item twice in EndGroupDrag; the callers test this.
void CKorvolibView::AddToSelection(int index)
{
    InvertFeedback();
    m_selection.push_back(index);
    UpdateSelectionState(TRUE);
    m_nMode = 23;
    InvertFeedback();
    ShowSelectionRect();
    m_rectGroupStart = m_rectSelection;
}

void CKorvolibView::ClickWithoutSelection(POINT page)
{
    // With TRUE as last argument the item found arrives in m_selection, with FALSE in m_nHitItem.
    if (HitTestItem(page.x, page.y, -1, TRUE))
    {
        const int index = m_selection.front();
        SelectSingleItem(index);
        if (!(*m_pItems)[static_cast<std::size_t>(index)]->IsFixed())
        {
            StartDrag(5, page);
            return;
        }
    }
    // Nothing there, or an item that must stay: a band selects instead.
    m_downPoint = page;
    m_lastDrag = page;
    // A fixed item stays selected under the band. EndRubberBand goes back to mode 2 or 5 if the
    // band turns out to be a plain click.
    m_nMode = 22;
    SetCapture();
    InvertRubberBand();
}

// Enters the drag mode that matches the selection: 24 for a group, 6 for a line, 3 for another
// item. The selection's frame must be current, as the limits are taken from it.
void CKorvolibView::StartDrag(int hitCode, POINT page)
{
    m_nHitCode = hitCode;
    m_downPoint = page;
    m_lastDrag = page;
    m_rectDragLimit = VisiblePageRect();
    const BOOL group = m_nMode == 23;
    if (group || !m_bLineSelected)
    {
        // A dragged edge may reach the opposite one but never pass it.
        const LONG width = m_rectSelection.right - m_rectSelection.left;
        const LONG height = m_rectSelection.bottom - m_rectSelection.top;
        if (hitCode == 1 || hitCode == 2 || hitCode == 3)
            m_rectDragLimit.right = page.x + width;
        if (hitCode == 1 || hitCode == 4 || hitCode == 7)
            m_rectDragLimit.bottom = page.y + height;
        if (hitCode == 3 || hitCode == 6 || hitCode == 9)
            m_rectDragLimit.top = page.y - height;
        // A frame from 100 to 180, grabbed at its right edge with the pointer at 182, gives a left
        // limit of 102: the edge can move by -80 at most and ends on 100.
        if (hitCode == 7 || hitCode == 8 || hitCode == 9)
            m_rectDragLimit.left = page.x - width;
    }
    SetCapture();
    m_nMode = group ? 24 : (m_bLineSelected ? 6 : 3);
    SetDragCursor(hitCode);
}

void CKorvolibView::SetDragCursor(int hitCode) const
{
    LPCSTR shape = IDC_ARROW;
    switch (hitCode)
    {
    case 1:
    case 9:
        shape = IDC_SIZENWSE;
        break;
    case 3:
    case 7:
        shape = IDC_SIZENESW;
        break;
    case 4:
    case 6:
        shape = IDC_SIZENS;
        break;
    case 2:
    case 8:
        shape = IDC_SIZEWE;
        break;
    case 5: {
        // The cursor is looked for in the resource module first, then in the program itself. If
        // neither has it, the arrow is shown.
        HCURSOR move = ::LoadCursor(AfxGetResourceHandle(), CUR_REP_CROSS_HAIR);
        if (!move)
            move = ::LoadCursor(AfxGetInstanceHandle(), CUR_REP_CROSS_HAIR);
        if (move)
        {
            ::SetCursor(move);
            return;
        }
        break;
    }
    default:
        break;
    }
    ::SetCursor(::LoadCursor(nullptr, shape));
}

// ---- mouse

void CKorvolibView::OnLButtonDown(UINT, CPoint point)
{
    if (!IsEditingAllowed())
        return;
    // Noted before the test for a running key move, which ignores the rest of the click.
    m_bButtonDown = TRUE;
    m_bMoved = FALSE;
    if (m_bKeyMoving)
        return;
    const POINT page = ClientToPage(point);
    const BOOL ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const BOOL shift = !ctrl && ::GetKeyState(VK_SHIFT) < 0;
    switch (m_nMode)
    {
    case 1:
        ClickWithoutSelection(page);
        break;
    case 10:
    case 15:
        m_toolStart = page;
        m_toolEnd = page;
        m_toolPreviousDelta = POINT{0, 0};
        m_bToolHorz = TRUE;
        SetCapture();
        m_nMode = m_nMode == 10 ? 11 : 16;
        break;
    case 20:
        SwapStackingOrder(page);
        break;
    case 2:
    case 5: {
        const int selected = m_selection.front();
        if (ctrl || shift)
        {
            // Clicking another item with either key makes a group. Elsewhere Ctrl changes nothing,
            // while Shift drops the selection, also on the selected item itself.
            const BOOL other = HitTestItem(page.x, page.y, -1, FALSE) && m_nHitItem != selected;
            if (other)
                AddToSelection(m_nHitItem);
            else if (shift)
                DeselectAll();
            break;
        }
        const int hitCode = m_nMode == 5 ? HitTestLineHandles(page) : HitTestHandles(page);
        // A fixed item cannot be dragged, so the click starts afresh: ClickWithoutSelection
        // selects what lies there and may open a rubber band.
        if (hitCode != 0 && m_bContainsFixed)
        {
            DeselectAll();
            ClickWithoutSelection(page);
            break;
        }
        if (hitCode == 0)
        {
            DeselectAll();
            ShowCursorPosition(page);
            ClickWithoutSelection(page);
            break;
        }
        if (hitCode == 5)
        {
            // The smallest item there may be another one, inside or over the selected.
            if (HitTestItem(page.x, page.y, -1, TRUE) && m_selection.front() != selected)
            {
                const int found = m_selection.front();
                // The hit test replaced m_selection. The old index is put back so that the
                // feedback erased is the one on the screen, and only then is the new item
                // selected.
                m_selection.assign(1, selected);
                InvertFeedback();
                SelectSingleItem(found);
                if (m_bContainsFixed)
                    break;
            }
            else
                m_selection.assign(1, selected);
        }
        else if (m_nMode == 5)
        {
            // The grabbed end jumps to the pointer at once.
            InvertLineSelection();
            const int end = hitCode == 1 ? 0 : 2;
            m_lineEnds[end] = page.x;
            m_lineEnds[end + 1] = page.y;
            InvertLineSelection();
            ShowLineEnds();
        }
        StartDrag(hitCode, page);
        break;
    }
    case 23: {
        const BOOL hit = (ctrl || shift) && HitTestItem(page.x, page.y, -1, FALSE);
        const auto selected =
            hit ? std::find(m_selection.begin(), m_selection.end(), m_nHitItem) : m_selection.end();
        if (ctrl)
        {
            // Ctrl only adds to a group; taking an item out is left to Shift.
            if (hit && selected == m_selection.end())
                AddToSelection(m_nHitItem);
            break;
        }
        if (shift)
        {
            if (!hit)
                DeselectAll();
            else if (selected == m_selection.end())
                AddToSelection(m_nHitItem);
            else
            {
                InvertFeedback();
                m_selection.erase(selected);
                // One item left is no group any more: SelectSingleItem leads back to mode 2 or 5.
                if (m_selection.size() == 1)
                    SelectSingleItem(m_selection.front());
                else
                {
                    UpdateSelectionState(TRUE);
                    InvertFeedback();
                    ShowSelectionRect();
                    m_rectGroupStart = m_rectSelection;
                }
            }
            break;
        }
        const int hitCode = HitTestHandles(page);
        // Here the group stays selected and the click has no effect, unlike the single item above.
        if (hitCode != 0 && m_bContainsFixed)
            break;
        if (hitCode != 0)
        {
            StartDrag(hitCode, page);
            break;
        }
        DeselectAll();
        ShowCursorPosition(page);
        ClickWithoutSelection(page);
        break;
    }
    default:
        break;
    }
}

void CKorvolibView::OnMouseMove(UINT, CPoint point)
{
    m_bMoved = TRUE;
    const POINT page = ClientToPage(point);
    switch (m_nMode)
    {
    case 1:
    case 20:
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        ShowCursorPosition(page);
        break;
    case 10:
    case 15:
        ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
        ShowCursorPosition(page);
        break;
    case 11:
    case 16: {
        InvertFeedback();
        const RECT v = VisiblePageRect();
        m_toolEnd = POINT{std::clamp<LONG>(page.x, 0, std::max<LONG>(v.right - 1, 0)),
                          std::clamp<LONG>(page.y, 0, std::max<LONG>(v.bottom - 1, 0))};
        if (m_nMode == 11)
            ChooseToolAxis();
        InvertFeedback();
        ShowCursorPosition(page);
        break;
    }
    case 22:
        InvertRubberBand();
        // The first inversion erases the band at the old corner, the second draws it at the new
        // one. m_lastDrag must not change before the first.
        m_lastDrag = page;
        InvertRubberBand();
        break;
    case 3:
    case 24:
        MoveDraggedRect(page);
        break;
    case 6:
        InvertLineSelection();
        if (m_nHitCode == 1 || m_nHitCode == 8)
        {
            // Line ends follow the pointer anywhere.
            const int end = m_nHitCode == 1 ? 0 : 2;
            m_lineEnds[end] = page.x;
            m_lineEnds[end + 1] = page.y;
        }
        else
        {
            const POINT p = Clamped(page, m_rectDragLimit);
            for (int i = 0; i < 4; i += 2)
            {
                m_lineEnds[i] += p.x - m_lastDrag.x;
                m_lineEnds[i + 1] += p.y - m_lastDrag.y;
            }
            // The clamped point is kept, not the pointer: if the pointer leaves the limit and
            // comes back, the line moves again only once it is inside.
            m_lastDrag = p;
        }
        InvertLineSelection();
        ShowLineEnds();
        break;
    case 5:
        if (m_bContainsFixed)
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        else
        {
            const int code = HitTestLineHandles(page);
            if (code == 1 || code == 8)
                ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
            else
                SetDragCursor(code);
        }
        break;
    case 2:
    case 23:
        SetDragCursor(m_bContainsFixed ? 0 : HitTestHandles(page));
        break;
    default:
        break;
    }
}

// Only the frame follows the pointer during the drag; the items are changed when the button is
// released. Erasing, changing and drawing must keep this order, since the frame is inverted.
void CKorvolibView::MoveDraggedRect(POINT page)
{
    const POINT p = Clamped(page, m_rectDragLimit);
    InvertSelectionFrame();
    ApplyHitCode(m_rectSelection, m_nHitCode, p.x - m_lastDrag.x, p.y - m_lastDrag.y);
    m_lastDrag = p;
    InvertSelectionFrame();
    ShowSelectionRect();
}

void CKorvolibView::OnLButtonUp(UINT, CPoint point)
{
    // Cleared before anything else: ReleaseCapture makes Windows send the message for
    // OnCaptureChanged, which would abandon the drag if the button still counted as down.
    m_bButtonDown = FALSE;
    if (m_nMode == 4 || m_nMode == 7 || m_nMode == 25)
        return;
    const POINT page = ClientToPage(point);
    switch (m_nMode)
    {
    case 3:
    case 6:
        EndSingleDrag(page);
        break;
    case 24:
        EndGroupDrag();
        break;
    case 22:
        EndRubberBand(page);
        break;
    case 11:
        // The leg to the corner, then the one on to the pointer.
        CommitLineSegment(page);
        CommitLineSegment(page);
        InvertFeedback();
        if (GetCapture() == this)
            ::ReleaseCapture();
        m_nMode = 10;
        break;
    case 16:
        CommitLineSegment(page);
        InvertFeedback();
        if (GetCapture() == this)
            ::ReleaseCapture();
        m_nMode = 15;
        break;
    default:
        break;
    }
}

void CKorvolibView::EndSingleDrag(POINT page)
{
    CKorvolibDoc* document = GetReportDocument();
    if (document)
        document->m_nLayoutModified = 1;
    // The same limit as during the drag, so a moved frame lands where it was last shown.
    const POINT p = Clamped(page, m_rectDragLimit);
    if (GetCapture() == this)
        ::ReleaseCapture();
    const BOOL line = m_nMode == 6;
    if (!m_bMoved)
    {
        m_nHitCode = 5;
        m_nMode = line ? 5 : 2;
        return;
    }
    SaveGeometryUndo();
    InvertFeedback();
    CKisRect* item = (*m_pItems)[static_cast<std::size_t>(m_selection.front())];
    InvalidatePageRect(*item->GetRect());
    RECT moved = *item->GetRect();
    // A dragged line end is set from m_lineEnds, which followed the pointer. A line moved as a
    // whole goes the other way, as an offset of its rectangle.
    if (auto* cara = line ? dynamic_cast<CCara*>(item) : nullptr; cara && m_nHitCode != 5)
        cara->SetEndPointsAndDesign(POINT{m_lineEnds[0], m_lineEnds[1]}, POINT{m_lineEnds[2], m_lineEnds[3]});
    else
    {
        // The item takes the whole movement at once: intermediate moves leave no error.
        ApplyHitCode(moved, line ? 5 : m_nHitCode, p.x - m_downPoint.x, p.y - m_downPoint.y);
        item->SetRect(&moved);
        if (!line && item->NeedsRecalcMetrics())
            item->RecalcMetrics();
    }
    InvalidatePageRect(*item->GetRect());
    // Read back from the item instead of keeping the dragged frame, so the feedback shows what the
    // item really holds.
    m_rectSelection = *item->GetRect();
    m_nHitCode = 5;
    m_nMode = line ? 5 : 2;
    if (auto* cara = dynamic_cast<CCara*>(item))
    {
        POINT first{};
        POINT second{};
        cara->GetEndPoints(first, second);
        m_lineEnds[0] = first.x;
        m_lineEnds[1] = first.y;
        m_lineEnds[2] = second.x;
        m_lineEnds[3] = second.y;
    }
    UpdateWindow();
}

// Carries the change from m_rectGroupStart to m_rectSelection over to each item: as a plain offset
// for hit code 5, otherwise as a scaling about the frame's corner.
void CKorvolibView::EndGroupDrag()
{
    CKorvolibDoc* document = GetReportDocument();
    if (document)
        document->m_nLayoutModified = 1;
    if (GetCapture() == this)
        ::ReleaseCapture();
    if (m_bMoved)
    {
        SaveGeometryUndo();
        const RECT g = m_rectGroupStart;
        const RECT s = m_rectSelection;
        // A start frame without width or height gives no factor: that axis is not scaled.
        const float sx = g.right != g.left
                             ? static_cast<float>(s.right - s.left) / static_cast<float>(g.right - g.left)
                             : 1.0f;
        const float sy = g.bottom != g.top
                             ? static_cast<float>(s.bottom - s.top) / static_cast<float>(g.bottom - g.top)
                             : 1.0f;
        // Sizes are either scaled or kept. A frame from 100 to 300, dragged to reach 400, gives sx
        // 1.5. An item from 140 to 180 becomes 160 to 220 with scaling; with its size kept only
        // the centre is scaled, and it becomes 170 to 210.
        const BOOL scaleSizes = EditorOption(2) != 0;
        for (int index : m_selection)
        {
            CKisRect* item = (*m_pItems)[static_cast<std::size_t>(index)];
            if (m_nHitCode == 5)
            {
                RECT r = *item->GetRect();
                ::OffsetRect(&r, s.left - g.left, s.top - g.top);
                item->SetRect(&r);
            }
            else if (auto* line = dynamic_cast<CCara*>(item))
            {
                POINT a{};
                POINT b{};
                line->GetEndPoints(a, b);
                // Relative to the corner of the start frame, so the scaling is about that corner;
                // the new corner is added at the end.
                LONG x1 = a.x - g.left, y1 = a.y - g.top, x2 = b.x - g.left, y2 = b.y - g.top;
                if (scaleSizes)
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
                line->SetEndPointsAndDesign(POINT{x1 + s.left, y1 + s.top}, POINT{x2 + s.left, y2 + s.top});
            }
            else
            {
                RECT r = *item->GetRect();
                ::OffsetRect(&r, -g.left, -g.top);
                // An item that cannot be resized keeps its size whatever the option says.
                if (!item->IsResizable() || !scaleSizes)
                {
                    ScaleKeepingSize(r.left, r.right, sx);
                    ScaleKeepingSize(r.top, r.bottom, sy);
                }
                else
                {
                    r.left = Rounded(static_cast<float>(r.left) * sx);
                    r.right = Rounded(static_cast<float>(r.right) * sx);
                    r.top = Rounded(static_cast<float>(r.top) * sy);
                    r.bottom = Rounded(static_cast<float>(r.bottom) * sy);
                }
                ::OffsetRect(&r, s.left, s.top);
                // A small item can round down to nothing: a width of 3 at the left edge and a
                // factor of 0.1 give 0. It gets one unit then.
                if (r.right == r.left)
                    r.right = r.left + 1;
                if (r.bottom == r.top)
                    r.bottom = r.top + 1;
                item->SetRect(&r);
            }
            if (item->NeedsRecalcMetrics())
                item->RecalcMetrics();
        }
        // Kept sizes and rounding can make the items' real frame differ from the dragged one, so
        // it is worked out anew and all three areas are repainted.
        UpdateSelectionState(TRUE);
        InvalidatePageRect(UnionOf(UnionOf(g, s), m_rectSelection));
    }
    m_nHitCode = 5;
    m_nMode = 23;
    m_rectGroupStart = m_rectSelection;
    UpdateWindow();
}

void CKorvolibView::EndRubberBand(POINT page)
{
    InvertRubberBand();
    if (GetCapture() == this)
        ::ReleaseCapture();
    const LONG dx = page.x - m_downPoint.x;
    const LONG dy = page.y - m_downPoint.y;
    // Takes the mode back to what it was before the band; the feedback on the screen was not
    // touched.
    auto asClick = [this] {
        if (m_selection.empty())
            m_nMode = 1;
        else
            m_nMode = m_bLineSelected ? 5 : 2;
    };
    // A band dragged up and to the right has a negative product: its size counts, not its sign.
    if (std::abs(dx) < 2 || std::abs(dy) < 2 || std::llabs(static_cast<long long>(dx) * dy) < 25)
    {
        // Reached below 2 units in one direction or 25 in area: 4 by 6 makes 24 and is a click, 5
        // by 5 makes 25 and selects.
        asClick();
        return;
    }
    // SelectItemsInRect empties m_selection, but a fixed item chosen by the same click may still
    // be selected and shown.
    const int previous = m_selection.empty() ? -1 : m_selection.front();
    const RECT band{std::min(m_downPoint.x, page.x), std::min(m_downPoint.y, page.y),
                    std::max(m_downPoint.x, page.x), std::max(m_downPoint.y, page.y)};
    SelectItemsInRect(band);
    if (m_selection.empty())
    {
        if (previous >= 0)
            m_selection.assign(1, previous);
        asClick();
        return;
    }
    if (m_selection.size() == 1)
    {
        // The same item again: its feedback is on the screen already, and drawing it once more
        // would erase it.
        if (m_selection.front() == previous)
        {
            asClick();
            return;
        }
        if (previous >= 0)
        {
            if (m_bLineSelected)
                InvertLineSelection();
            else
                InvertSelectionFrame();
        }
        SelectSingleItem(m_selection.front());
        return;
    }
    if (previous >= 0)
    {
        // m_rectSelection and m_lineEnds still belong to the previous item, as only the indexes
        // have been replaced. It has to be erased before UpdateSelectionState overwrites the
        // frame.
        if (m_bLineSelected)
            InvertLineSelection();
        else
            InvertSelectionFrame();
    }
    UpdateSelectionState(TRUE);
    m_nMode = 23;
    InvertFeedback();
    ShowSelectionRect();
    m_rectGroupStart = m_rectSelection;
}

// Drops an unfinished mouse drag. The items were not touched while it ran, so going back means
// restoring frame and mode, without an undo step.
void CKorvolibView::AbandonDrag()
{
    switch (m_nMode)
    {
    case 3:
    case 6:
    case 24: {
        InvertFeedback();
        if (m_nMode == 24)
        {
            m_rectSelection = m_rectGroupStart;
            m_nMode = 23;
        }
        else
        {
            const int index = m_selection.front();
            m_selection.clear();
            m_nMode = 1;
            // Reads frame and line ends from the item again, which still has its old place, and
            // draws the feedback itself; hence no second inversion.
            SelectSingleItem(index);
            m_bButtonDown = FALSE;
            break;
        }
        InvertFeedback();
        break;
    }
    case 11:
    case 16:
        InvertFeedback();
        m_nMode = m_nMode == 11 ? 10 : 15;
        break;
    case 22:
        InvertRubberBand();
        if (m_selection.empty())
            m_nMode = 1;
        else
            m_nMode = m_bLineSelected ? 5 : 2;
        break;
    case 4:
    case 7:
    case 25:
        // A move by keys is carried out, not dropped: EndKeyMove applies the way covered so far.
        m_bKeyMoving = FALSE;
        EndKeyMove();
        break;
    default:
        break;
    }
    m_nHitCode = 5;
    // Before ReleaseCapture, or OnCaptureChanged would come back here.
    m_bButtonDown = FALSE;
    if (GetCapture() == this)
        ::ReleaseCapture();
}

// Covers a drag whose capture is taken by another window. The ordinary end of a drag clears
// m_bButtonDown before it releases the capture and so does not pass this test.
void CKorvolibView::OnCaptureChanged(CWnd* wnd)
{
    if (wnd != this && m_bButtonDown &&
        (m_nMode == 3 || m_nMode == 6 || m_nMode == 24 || m_nMode == 22 || m_nMode == 11 || m_nMode == 16))
        AbandonDrag();
}

// Opens the item's properties. OnKeyDown calls it for Return as well, with a point that is not
// used.
void CKorvolibView::OnLButtonDblClk(UINT, CPoint)
{
    if (!IsEditingAllowed() || (m_nMode != 2 && m_nMode != 5) || m_selection.empty())
        return;
    CKorvolibDoc* document = GetReportDocument();
    if (document)
        document->m_nLayoutModified = 1;
    CKisRect* item = (*m_pItems)[static_cast<std::size_t>(m_selection.front())];
    const RECT old = *item->GetRect();
    const BOOL confirmed = item->EditProperties(this, 0);
    if (confirmed)
    {
        // The older steps could no longer be applied to the changed item.
        ClearUndo();
        if (item->NeedsRecalcMetrics())
            item->RecalcMetrics();
        if (auto* line = dynamic_cast<CCara*>(item))
        {
            POINT first{};
            POINT second{};
            line->GetEndPoints(first, second);
            m_lineEnds[0] = first.x;
            m_lineEnds[1] = first.y;
            m_lineEnds[2] = second.x;
            m_lineEnds[3] = second.y;
            if (document && !document->m_prototypes.empty() && document->m_prototypes[0] &&
                document->m_prototypes[0]->IsLine())
                document->m_prototypes[0]->CopyFrom(line);
        }
        m_rectSelection = *item->GetRect();
        InvalidatePageRect(old);
        InvalidatePageRect(m_rectSelection);
    }
    if (document)
        document->RebuildFontsAndBitmaps(item->GetBitmapCount() > 0, item->GetFontCount() > 0, FALSE, FALSE);
    if (confirmed)
        UpdateWindow();
}

// ---- keys

void CKorvolibView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (!IsEditingAllowed())
        return;
    // Modes 4, 7 and 25 belong to a key move already begun; they are listed so that the repeats of
    // a held key continue it.
    const BOOL selectionMoves =
        m_nMode == 2 || m_nMode == 4 || m_nMode == 5 || m_nMode == 7 || m_nMode == 23 || m_nMode == 25;
    if (key == VK_BACK || key == VK_DELETE)
    {
        if (!m_bButtonDown && (m_nMode == 2 || m_nMode == 5 || m_nMode == 23))
            DeleteSelection();
        else if (m_nMode != 4 && m_nMode != 7 && m_nMode != 25 && m_nMode != 0)
            MovePointerByKey(key);
    }
    else if (IsLayoutMovementKey(key))
    {
        m_bKeyMoving = TRUE;
        if (!m_bButtonDown && selectionMoves)
            MoveSelectionByKey(key);
        else if (m_nMode != 0)
            MovePointerByKey(key);
    }
    else if (key == VK_TAB)
    {
        if (!m_bButtonDown && (m_nMode == 2 || m_nMode == 5))
            StepSelection(::GetKeyState(VK_SHIFT) < 0);
    }
    else if (key == VK_RETURN)
    {
        if (!m_bButtonDown && (m_nMode == 2 || m_nMode == 5))
            OnLButtonDblClk(0, CPoint(0, 0));
    }
    else if (key == VK_ESCAPE)
    {
        // A line is let go like any other selection.
        if (m_nMode == 2 || m_nMode == 5 || m_nMode == 23)
            DeselectAll();
    }
    CScrollView::OnKeyDown(key, repeat, flags);
}

void CKorvolibView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (IsEditingAllowed())
    {
        if (IsLayoutMovementKey(key))
            m_bKeyMoving = FALSE;
        // The move is stored when the key goes up, so a held key with all its repeats makes one
        // undo step.
        if ((IsLayoutMovementKey(key) || key == VK_BACK || key == VK_DELETE) &&
            (m_nMode == 4 || m_nMode == 7 || m_nMode == 25))
            EndKeyMove();
    }
    CScrollView::OnKeyUp(key, repeat, flags);
}

// Needs a selection that is not empty. The undo record is taken first, while the items still
// exist.
void CKorvolibView::DeleteSelection()
{
    CKorvolibDoc* document = GetReportDocument();
    if (document)
        document->m_nLayoutModified = 1;
    SaveDeleteUndo();
    InvalidatePageRect(m_nMode == 23
                           ? m_rectSelection
                           : *(*m_pItems)[static_cast<std::size_t>(m_selection.front())]->GetRect());
    // The selected items go in one pass, the others keep their order: removing them one by one
    // would move the rest of the array once per item.
    std::vector<bool> removed(m_pItems->size(), false);
    for (int index : m_selection)
    {
        if (index >= 0 && static_cast<std::size_t>(index) < m_pItems->size())
            removed[static_cast<std::size_t>(index)] = true;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_pItems->size(); ++i)
    {
        // The list owns its items. Of A, B, C, D with B and C selected, D moves to place 1 and
        // kept ends at 2. kept never overtakes i, so no pointer is overwritten before it is read.
        if (removed[i])
            delete (*m_pItems)[i];
        else
            (*m_pItems)[kept++] = (*m_pItems)[i];
    }
    m_pItems->resize(kept);
    if (!m_pItems->empty())
        m_pItems->shrink_to_fit();
    m_nMode = 1;
    m_selection.clear();
    UpdateWindow();
}

void CKorvolibView::MoveSelectionByKey(UINT key)
{
    const RECT& s = m_rectSelection;
    const SIZE step = NudgeStep(key, s, VisiblePageRect());
    const LONG dx = step.cx;
    const LONG dy = step.cy;
    if (m_bContainsFixed || (dx == 0 && dy == 0))
        return;
    const BOOL line = m_nMode == 5 || m_nMode == 7;
    if (line)
        InvertLineSelection();
    else
        InvertSelectionFrame();
    // Only the first step notes where the move began and changes the mode. Later steps find mode
    // 4, 7 or 25 and leave the start alone, so EndKeyMove sees the whole way.
    if (m_nMode == 2 || m_nMode == 5)
    {
        m_downPoint = POINT{s.left, s.top};
        m_nMode = m_nMode == 2 ? 4 : 7;
    }
    else if (m_nMode == 23)
    {
        m_rectGroupStart = m_rectSelection;
        m_nMode = 25;
    }
    ::OffsetRect(&m_rectSelection, dx, dy);
    if (line)
    {
        for (int i = 0; i < 4; i += 2)
        {
            m_lineEnds[i] += dx;
            m_lineEnds[i + 1] += dy;
        }
        InvertLineSelection();
        ShowLineEnds();
    }
    else
    {
        InvertSelectionFrame();
        ShowSelectionRect();
    }
}

void CKorvolibView::EndKeyMove()
{
    CKorvolibDoc* document = GetReportDocument();
    if (document)
        document->m_nLayoutModified = 1;
    if (GetCapture() == this)
        ::ReleaseCapture();
    // The items still have their old places here, since only the frame has moved.
    SaveGeometryUndo();
    const RECT& s = m_rectSelection;
    if (m_nMode == 25)
    {
        const RECT g = m_rectGroupStart;
        for (int index : m_selection)
        {
            CKisRect* item = (*m_pItems)[static_cast<std::size_t>(index)];
            RECT r = *item->GetRect();
            ::OffsetRect(&r, s.left - g.left, s.top - g.top);
            item->SetRect(&r);
            if (item->NeedsRecalcMetrics())
                item->RecalcMetrics();
        }
        InvalidatePageRect(UnionOf(g, s));
        m_rectGroupStart = m_rectSelection;
        m_nMode = 23;
    }
    else
    {
        CKisRect* item = (*m_pItems)[static_cast<std::size_t>(m_selection.front())];
        InvalidatePageRect(*item->GetRect());
        // m_downPoint holds the frame's corner from before the first key step, not a mouse
        // position. From 100 to a frame now at 103 the item moves by 3.
        RECT r = *item->GetRect();
        ::OffsetRect(&r, s.left - m_downPoint.x, s.top - m_downPoint.y);
        item->SetRect(&r);
        if (auto* line = dynamic_cast<CCara*>(item))
        {
            CKorvolibDoc* doc = GetReportDocument();
            if (doc && !doc->m_prototypes.empty() && doc->m_prototypes[0] && doc->m_prototypes[0]->IsLine())
                doc->m_prototypes[0]->CopyFrom(line);
        }
        else if (item->NeedsRecalcMetrics())
            item->RecalcMetrics();
        InvalidatePageRect(*item->GetRect());
        m_nMode = m_nMode == 4 ? 2 : 5;
    }
    UpdateWindow();
}

void CKorvolibView::StepSelection(BOOL backwards)
{
    const int count = static_cast<int>(m_pItems->size());
    if (count == 0)
        return;
    InvertFeedback();
    const int current = m_selection.front();
    // Runs round at both ends: of four items, 3 is followed by 0, and backwards 0 by 3.
    const int next =
        backwards ? (current <= 0 ? count - 1 : current - 1) : (current + 1 >= count ? 0 : current + 1);
    SelectSingleItem(next);
    m_nHitCode = 5;
    if (!m_bLineSelected)
        EnsureRectVisible(m_rectSelection);
}

void CKorvolibView::EnsureRectVisible(const RECT& rect)
{
    if (!m_hWnd)
        return;
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = CScrollView::GetScrollPosition();
    const RECT visible{client.left + scroll.x, client.top + scroll.y, client.right + scroll.x,
                       client.bottom + scroll.y};
    const RECT zoomed{rect.left / zoom, rect.top / zoom, rect.right / zoom, rect.bottom / zoom};
    // Says how far a range must move to be seen. With 0 to 500 visible, 480 to 620 gives -120. The
    // range 100 to 800 is too long: -300 would put its start at -200, so -100 is given and the
    // start stands at 0.
    auto shift = [](LONG low, LONG high, LONG visibleLow, LONG visibleHigh) {
        LONG by = 0;
        if (high > visibleHigh)
            by = visibleHigh - high;
        // The leading edge wins over the trailing one.
        if (low + by < visibleLow)
            by = visibleLow - low;
        return by;
    };
    const LONG dx = shift(zoomed.left, zoomed.right, visible.left, visible.right);
    const LONG dy = shift(zoomed.top, zoomed.bottom, visible.top, visible.bottom);
    // The content moves against the scroll position, hence the subtraction.
    if (dx != 0 || dy != 0)
        ScrollToPosition(POINT{scroll.x - dx, scroll.y - dy});
}

void CKorvolibView::MovePointerByKey(UINT key)
{
    POINT pointer{};
    ::GetCursorPos(&pointer);
    ScreenToClient(&pointer);
    CRect client;
    GetClientRect(&client);
    // A pointer outside the window is left alone, unless a drag holds the capture.
    if (GetCapture() != this && !client.PtInRect(pointer))
        return;
    pointer = PointerAfterKey(key, pointer, SIZE{client.right, client.bottom});
    POINT screen = pointer;
    ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    OnMouseMove(m_bButtonDown ? MK_LBUTTON : 0, CPoint(pointer.x, pointer.y));
}

// ---- feedback

void CKorvolibView::DrawHandle(CDC* dc, LONG x, LONG y)
{
    // The look of fixed items takes precedence over the resizable one. FixSelection relies on the
    // choice being made anew at each call.
    DrawSelectionHandle(dc, static_cast<int>(x), static_cast<int>(y),
                        m_bContainsFixed      ? SelectionHandleLook::Fixed
                        : m_bHandlesResizable ? SelectionHandleLook::Resizable
                                              : SelectionHandleLook::Plain);
}

// The frame is drawn with R2_NOT: drawing twice with the same frame, flags and zoom restores the
// pixels. Callers therefore pair the calls around a change.
void CKorvolibView::DrawSelectionFrame(CDC* dc)
{
    if (!m_pFeedbackPen)
        return;
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    CPen* oldPen = dc->SelectObject(m_pFeedbackPen);
    const int oldRop = dc->SetROP2(R2_NOT);
    const LONG l = m_rectSelection.left / zoom;
    const LONG t = m_rectSelection.top / zoom;
    const LONG r = m_rectSelection.right / zoom - 1;
    const LONG b = m_rectSelection.bottom / zoom - 1;
    // LineTo leaves out its last pixel, which the next line starts with. So each corner is
    // inverted once and not back again.
    dc->MoveTo(l, t);
    dc->LineTo(r, t);
    dc->LineTo(r, b);
    dc->LineTo(l, b);
    dc->LineTo(l, t);
    DrawHandle(dc, l - kHandle, t - kHandle);
    DrawHandle(dc, r + 1, t - kHandle);
    DrawHandle(dc, l - kHandle, b + 1);
    DrawHandle(dc, r + 1, b + 1);
    const LONG width = m_rectSelection.right / zoom - l;
    const LONG height = m_rectSelection.bottom / zoom - t;
    // The middle handles need room: below 11 pixels in either direction only the corners are
    // drawn. At width 20 the handle starts at l + 8, two pixels before the middle.
    if (width >= 11 && height >= 11)
    {
        DrawHandle(dc, l + width / 2 - 2, t - kHandle);
        DrawHandle(dc, l + width / 2 - 2, b + 1);
        DrawHandle(dc, l - kHandle, t + height / 2 - 2);
        DrawHandle(dc, r + 1, t + height / 2 - 2);
    }
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void CKorvolibView::DrawLineSelection(CDC* dc)
{
    if (!m_pFeedbackPen)
        return;
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    CPen* oldPen = dc->SelectObject(m_pFeedbackPen);
    const int oldRop = dc->SetROP2(R2_NOT);
    dc->MoveTo(m_lineEnds[0] / zoom, m_lineEnds[1] / zoom);
    dc->LineTo(m_lineEnds[2] / zoom, m_lineEnds[3] / zoom);
    DrawHandle(dc, m_lineEnds[0] / zoom - 2, m_lineEnds[1] / zoom - 2);
    DrawHandle(dc, m_lineEnds[2] / zoom - 2, m_lineEnds[3] / zoom - 2);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void CKorvolibView::DrawGroupFrames(CDC* dc)
{
    if (!m_pItems)
        return;
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    const BOOL dotted = EditorOption(0) != 0;
    const int style = dotted ? PS_DOT : PS_SOLID;
    CPen linePen(style, 1, kBlack);
    // GDI draws dots only with pens one pixel wide, so the option for thicker frames counts just
    // for solid ones.
    CPen framePen(style, dotted ? 1 : (EditorOption(3) != 0 ? 2 : 1), kBlack);
    CPen* oldPen = dc->SelectObject(&linePen);
    const int oldRop = dc->SetROP2(R2_NOT);
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    for (int index : m_selection)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_pItems->size())
            continue;
        CKisRect* item = (*m_pItems)[static_cast<std::size_t>(index)];
        if (auto* line = dynamic_cast<CCara*>(item))
        {
            POINT first{};
            POINT second{};
            line->GetEndPoints(first, second);
            dc->SelectObject(&linePen);
            dc->MoveTo(first.x / zoom, first.y / zoom);
            dc->LineTo(second.x / zoom, second.y / zoom);
            continue;
        }
        const RECT* r = item->GetRect();
        const RECT zoomed{r->left / zoom, r->top / zoom, r->right / zoom, r->bottom / zoom};
        dc->SelectObject(&framePen);
        DrawRectFrame(dc, &zoomed);
    }
    dc->SetBkMode(oldBk);
    dc->SetROP2(oldRop);
    // The local pens must not be selected in dc when they are destroyed at the end of the method.
    dc->SelectObject(oldPen);
}

void CKorvolibView::DrawRubberBand(CDC* dc)
{
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    CPen dotted(PS_DOT, 1, kBlack);
    CPen* oldPen = dc->SelectObject(&dotted);
    const int oldRop = dc->SetROP2(R2_NOT);
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    // The band may be drawn in any direction, so the corners are sorted. The extra 1 keeps width
    // and height above 0 even at the start, when both corners are equal.
    const RECT band{
        std::min(m_downPoint.x, m_lastDrag.x) / zoom, std::min(m_downPoint.y, m_lastDrag.y) / zoom,
        std::max(m_downPoint.x, m_lastDrag.x) / zoom + 1, std::max(m_downPoint.y, m_lastDrag.y) / zoom + 1};
    DrawRectFrame(dc, &band);
    dc->SetBkMode(oldBk);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void CKorvolibView::InvertFeedback()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    DrawFeedback(&dc);
}

void CKorvolibView::InvertSelectionFrame()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    DrawSelectionFrame(&dc);
}

void CKorvolibView::InvertLineSelection()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    DrawLineSelection(&dc);
}

void CKorvolibView::InvertRubberBand()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    DrawRubberBand(&dc);
}

// ---- undo

void CKorvolibView::PushUndo(BYTE kind, std::unique_ptr<CObject> record)
{
    // The kind tells OnEditUndo how to treat the record: 1 is geometry, 2 a deletion, 3 an
    // insertion, 4 a swap and 5 the fixed flags. Number and record type must match, as the casts
    // there are not checked.
    m_undo.Push(kind, std::move(record));
}

void CKorvolibView::ClearUndo()
{
    m_undo.Clear();
}

// Stores index and rectangle of each selected item, so it must run before the first change. As
// items are named by index, OnEditUndo tests that the indexes still fit the list.
void CKorvolibView::SaveGeometryUndo()
{
    auto record = std::make_unique<CUndoGeometry>();
    for (int index : m_selection)
    {
        record->m_indexes.push_back(index);
        record->m_rects.push_back(*(*m_pItems)[static_cast<std::size_t>(index)]->GetRect());
    }
    PushUndo(1, std::move(record));
}

void CKorvolibView::SaveFixedUndo()
{
    // Holds one flag per item and not one for all, because a group may be mixed.
    auto record = std::make_unique<CUndoFixed>();
    for (int index : m_selection)
    {
        record->m_indexes.push_back(index);
        record->m_fixed.push_back((*m_pItems)[static_cast<std::size_t>(index)]->IsFixed() ? 1 : 0);
    }
    PushUndo(5, std::move(record));
}

void CKorvolibView::OnUpdateEditUndo(CCmdUI* cmdUI)
{
    const int m = m_nMode;
    cmdUI->Enable(!m_undo.IsEmpty() &&
                  (m == 1 || m == 2 || m == 5 || m == 10 || m == 15 || m == 20 || m == 23));
}

void CKorvolibView::OnEditUndo()
{
    if (m_undo.IsEmpty() || !m_pItems)
        return;
    // The entry owns the record; the bare pointer below is valid until the method ends. The step
    // is off the stack even if it cannot be applied.
    const CUndoStack::Entry entry = m_undo.Pop();
    CObject* record = entry.record.get();
    const BYTE kind = entry.kind;
    // The feedback is drawn from the present places, so it is erased before an item moves or
    // disappears. The indexes in m_selection may lose their meaning too.
    if (m_nMode == 2 || m_nMode == 5 || m_nMode == 23)
        DeselectAll();
    // All indexes are tested before the first item is changed, so such a step is undone as a whole
    // or not at all.
    auto fitting = [this](const std::vector<int>& indexes) {
        return std::all_of(indexes.begin(), indexes.end(), [this](int index) {
            return index >= 0 && static_cast<std::size_t>(index) < m_pItems->size();
        });
    };
    if (kind == 2 && !UndoDeletion(record))
        LogUndoDropped("the deleted items no longer fit the report");
    if (kind == 4 && !UndoSwap(record))
        LogUndoDropped("the exchanged items are no longer there");
    if (kind == 3 && !UndoInsertion(record))
        LogUndoDropped("the inserted items are no longer there");
    if (kind == 5)
    {
        auto* fixed = static_cast<CUndoFixed*>(record);
        if (!fitting(fixed->m_indexes))
            LogUndoDropped("its items are no longer there");
        else
        {
            for (std::size_t i = 0; i < fixed->m_indexes.size(); ++i)
            {
                CKisRect* item = (*m_pItems)[static_cast<std::size_t>(fixed->m_indexes[i])];
                item->SetFixed(fixed->m_fixed[i] != 0);
                NoteChanged(*item->GetRect());
            }
            if (CKorvolibDoc* document = GetReportDocument())
                document->m_nLayoutModified = 1;
        }
    }
    if (kind == 1)
    {
        auto* geometry = static_cast<CUndoGeometry*>(record);
        const BOOL fits = fitting(geometry->m_indexes);
        if (!fits)
            LogUndoDropped("its items are no longer there");
        else
        {
            for (std::size_t i = 0; i < geometry->m_indexes.size(); ++i)
            {
                CKisRect* item = (*m_pItems)[static_cast<std::size_t>(geometry->m_indexes[i])];
                // Old and new place both go into the area repainted at the end.
                NoteChanged(*item->GetRect());
                item->SetRect(&geometry->m_rects[i]);
                if (item->NeedsRecalcMetrics())
                    item->RecalcMetrics();
                NoteChanged(*item->GetRect());
            }
            if (CKorvolibDoc* document = GetReportDocument())
                document->m_nLayoutModified = 1;
        }
    }
    // Modes 10, 15 and 20 stay active after an undo; otherwise the view is left with nothing
    // selected.
    if (m_nMode != 10 && m_nMode != 15 && m_nMode != 20)
        m_nMode = 1;
    // Only where items were put back, taken away or moved: the feedback went with DeselectAll.
    InvalidateChanged();
    UpdateWindow();
}
