// The layout view's tools: chains of horizontal and vertical lines, free lines, and the swap of
// two overlapping items' places in the drawing order. New lines are copies of the current line
// style, the document's first prototype.
#include "korvorep/view/KorvolibView.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/items/Cara.h"
#include "korvorep/view/UndoSwap.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/CmdUI.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

// Keeps the line and order tools of the view as ranges of m_nMode: 10 to 14 for the elbow tool, 15
// to 19 for the free line, 20 for the order tool. A middle click in mode 11 or 16 goes through
// CommitLineSegment, which turns m_toolStart and m_toolEnd into an item and moves the start on for
// the next one. ChooseToolAxis and ToolCorner decide where an elbow bends, sharing m_bToolHorz and
// m_toolPreviousDelta. The stacking swap stores two indexes, and UndoSwap exchanges the same two
// places again.
void CKorvolibView::SwitchTool(int waitingMode, int lastMode)
{
    // A selection of any kind is let go: its feedback would stay behind.
    if (m_nMode == 2 || m_nMode == 5 || m_nMode == 23)
        DeselectAll();
    // Choosing the running tool again leaves it: with the range 10 to 14, mode 12 gives 1, while
    // mode 16 gives 10.
    m_nMode = m_nMode >= waitingMode && m_nMode <= lastMode ? 1 : waitingMode;
}

void CKorvolibView::OnToolElbow()
{
    SwitchTool(10, 14);
}

void CKorvolibView::OnToolLine()
{
    SwitchTool(15, 19);
}

void CKorvolibView::OnToolOrder()
{
    SwitchTool(20, 20);
}

void CKorvolibView::OnUpdateToolElbow(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
    // The whole range counts, so the button stays checked while a chain is being drawn and not
    // just while the tool waits.
    cmdUI->SetCheck(m_nMode >= 10 && m_nMode <= 14 ? 1 : 0);
}

void CKorvolibView::OnUpdateToolLine(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
    cmdUI->SetCheck(m_nMode >= 15 && m_nMode <= 19 ? 1 : 0);
}

void CKorvolibView::OnUpdateToolOrder(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
    cmdUI->SetCheck(m_nMode == 20 ? 1 : 0);
}

// The bend between the two legs: from (10, 20) to (50, 80) it is (50, 20) when the first leg is
// horizontal and (10, 80) when it is vertical.
POINT CKorvolibView::ToolCorner() const
{
    return m_bToolHorz ? POINT{m_toolEnd.x, m_toolStart.y} : POINT{m_toolStart.x, m_toolEnd.y};
}

// Works on the change since the last call, so m_toolPreviousDelta has to match the present start
// point; CommitLineSegment resets it when it moves the start.
void CKorvolibView::ChooseToolAxis()
{
    const LONG dx = m_toolEnd.x - m_toolStart.x;
    const LONG dy = m_toolEnd.y - m_toolStart.y;
    const LONG px = m_toolPreviousDelta.x;
    const LONG py = m_toolPreviousDelta.y;
    // Squares compare the lengths without regard to sign, and 64 bits keep the products from
    // overflowing. Equal lengths give a vertical first leg.
    const long long dx2 = static_cast<long long>(dx) * dx;
    const long long dy2 = static_cast<long long>(dy) * dy;
    if (px == 0 && py == 0)
        m_bToolHorz = dx2 > dy2;
    else
    {
        // Passing the start's vertical axis turns the first leg vertical, passing its
        // horizontal axis turns it horizontal.
        const bool xCrosses = (dx > 0 && px <= 0) || (dx < 0 && px >= 0);
        // A previous delta of 0 counts as the other side. Going from (5, 30) to (-3, 30) crosses
        // in x alone, so the first leg turns vertical; without any crossing the axis stays as it
        // was.
        const bool yCrosses = (dy > 0 && py <= 0) || (dy < 0 && py >= 0);
        if (xCrosses && yCrosses)
            m_bToolHorz = dx2 > dy2;
        else if (xCrosses)
            m_bToolHorz = FALSE;
        else if (yCrosses)
            m_bToolHorz = TRUE;
    }
    m_toolPreviousDelta = POINT{dx, dy};
}

void CKorvolibView::OnMButtonDown(UINT, CPoint point)
{
    if (!IsEditingAllowed() || m_bKeyMoving)
        return;
    CommitLineSegment(ClientToPage(point));
}

void CKorvolibView::CommitLineSegment(POINT page)
{
    if (m_nMode != 11 && m_nMode != 16)
        return;
    CKorvolibDoc* document = GetReportDocument();
    if (!document || !m_pItems)
        return;
    document->m_nLayoutModified = 1;
    if (m_toolStart.x == m_toolEnd.x && m_toolStart.y == m_toolEnd.y)
        return;
    // Called while the old points still hold and again at the end with the new ones, so the points
    // must not change before this call.
    InvertFeedback();
    const POINT start = m_toolStart;
    // An elbow commits just its first leg, up to the corner; the second leg stays open as the
    // start of the next segment.
    const POINT far = m_nMode == 11 ? ToolCorner() : m_toolEnd;
    CCara* made = nullptr;
    // A segment of at most 2 units in both directions makes no item: (2, 2) is dropped, (3, 0) is
    // kept. The start point moves on in either case.
    if (std::abs(far.x - start.x) > 2 || std::abs(far.y - start.y) > 2)
    {
        const auto* style =
            document->m_prototypes.empty() ? nullptr : dynamic_cast<const CCara*>(document->m_prototypes[0]);
        made = style ? new CCara(*style) : new CCara;
        made->SetEndPointsAndDesign(far, start);
        // The index the line will have after push_back: with 7 items it is 7. It has to be taken
        // before the list grows, and it is put in the selection for SaveInsertUndo.
        m_selection.assign(1, static_cast<int>(m_pItems->size()));
        SaveInsertUndo();
        // The tool shows no selection.
        m_selection.clear();
        m_pItems->push_back(made);
        document->AssignBands();
    }
    if (m_nMode == 11)
    {
        // The next leg begins at the corner and runs the other way. After a horizontal leg from
        // (0, 0) to (50, 0), the next one leaves (50, 0) vertically.
        m_toolStart = far;
        m_toolEnd = page;
        m_bToolHorz = !m_bToolHorz;
        m_toolPreviousDelta = POINT{m_toolEnd.x - m_toolStart.x, m_toolEnd.y - m_toolStart.y};
    }
    else
    {
        m_toolStart = page;
        m_toolEnd = page;
    }
    InvertFeedback();
    if (made)
    {
        // The lower bound of 1 prevents a division by zero below.
        const LONG zoom = std::max<LONG>(m_nZoom, 1);
        const POINT scroll = GetScrollPosition();
        RECT r = *made->GetRect();
        ::InflateRect(&r, 1, 1);
        // Page to window coordinates: with zoom 4 and scroll 10, page 200 becomes 200 / 4 - 10 =
        // 40. r is a copy, so the item's own rectangle is untouched.
        r = RECT{r.left / zoom - scroll.x, r.top / zoom - scroll.y, r.right / zoom - scroll.x,
                 r.bottom / zoom - scroll.y};
        InvalidateRect(&r, TRUE);
        UpdateWindow();
    }
}

void CKorvolibView::SwapStackingOrder(POINT page)
{
    if (!HitTestItem(page.x, page.y, -1, TRUE))
        return;
    // HitTestItem leaves its hit at the front of m_selection, so the index must be read before the
    // second test, which is given this index to look for another item.
    const int first = m_selection.front();
    if (!HitTestItem(page.x, page.y, first, TRUE))
        return;
    const int second = m_selection.front();
    // No selection is shown in this tool.
    m_selection.clear();
    SaveSwapUndo(first, second);
    std::swap((*m_pItems)[static_cast<std::size_t>(first)], (*m_pItems)[static_cast<std::size_t>(second)]);
    if (CKorvolibDoc* document = GetReportDocument())
        document->m_nLayoutModified = 1;
    // The swap changes which item sits at which index, but the two indexes together still cover
    // both rectangles.
    InvalidatePageRect(*(*m_pItems)[static_cast<std::size_t>(first)]->GetRect());
    InvalidatePageRect(*(*m_pItems)[static_cast<std::size_t>(second)]->GetRect());
    UpdateWindow();
}

void CKorvolibView::SaveSwapUndo(int first, int second)
{
    auto record = std::make_unique<CUndoSwap>();
    record->m_first = first;
    record->m_second = second;
    PushUndo(4, std::move(record));
}

BOOL CKorvolibView::UndoSwap(CObject* object)
{
    auto* record = static_cast<CUndoSwap*>(object);
    const int size = m_pItems ? static_cast<int>(m_pItems->size()) : 0;
    // The indexes are checked against the present list, since they were stored earlier; a record
    // that no longer fits changes nothing and returns FALSE.
    if (record->m_first < 0 || record->m_second < 0 || record->m_first >= size || record->m_second >= size)
        return FALSE;
    std::swap((*m_pItems)[static_cast<std::size_t>(record->m_first)],
              (*m_pItems)[static_cast<std::size_t>(record->m_second)]);
    NoteChanged(*(*m_pItems)[static_cast<std::size_t>(record->m_first)]->GetRect());
    NoteChanged(*(*m_pItems)[static_cast<std::size_t>(record->m_second)]->GetRect());
    if (CKorvolibDoc* document = GetReportDocument())
        document->m_nLayoutModified = 1;
    return TRUE;
}
