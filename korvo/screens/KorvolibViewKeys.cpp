// The page editor's keys in development mode: Tab walks the items, Enter opens the dialogs of
// a double click, Escape ends a selection or a search mark, Delete removes the selection, the
// arrow and paging keys move the selection (applied, with one undo record, when the key is let
// go) or, without a selection, the mouse pointer.
#include "korvo/model/MainFrameState.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/LayoutKeys.h"

#include "platform/ui/DC.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Paint.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"

namespace
{
bool IsBusy()
{
    return GetMainFrameState().m_runStarting != 0;
}

bool IsSelectionMode(int mode)
{
    // There are three kinds of selection, one item, one line and several items, each with a mode
    // at rest and one for a move by keys that is still pending.
    return mode == CKorvolibView::kModeItemSelected || mode == CKorvolibView::kModeItemKeyMoved ||
           mode == CKorvolibView::kModeLineSelected || mode == CKorvolibView::kModeLineKeyMoved ||
           mode == CKorvolibView::kModeItemsSelected || mode == CKorvolibView::kModeItemsKeyMoved;
}

bool IsKeyMoveMode(int mode)
{
    // In these modes the frame on the screen has moved, but the items still have their old
    // rectangles until ApplyKeyboardMove runs.
    return mode == CKorvolibView::kModeItemKeyMoved || mode == CKorvolibView::kModeLineKeyMoved ||
           mode == CKorvolibView::kModeItemsKeyMoved;
}
} // namespace

void CKorvolibView::SelectNextItem(BOOL backward)
{
    const int count = ItemCount();
    if (count == 0 || m_selItems.GetSize() == 0)
        return;
    // Drawing the marks again removes them, so this must happen while the old selection is still
    // in place.
    DrawSelectionOverlay();
    const int current = m_selItems[0];
    // Both directions wrap: with 4 items, 3 goes forward to 0 and 0 goes back to 3.
    const int next =
        backward ? (current > 0 ? current - 1 : count - 1) : (current + 1 < count ? current + 1 : 0);
    ShowSingleSelection(next);
    if (m_nMode == kModeItemSelected)
    {
        const CPoint scroll = GetDeviceScrollPosition();
        EnsureRectVisible(&m_rcSel, &scroll);
    }
    // 5 is the code the hit tests return for the inside of a selection, so no sizing handle counts
    // as held.
    m_nGrabHandle = 5;
}

void CKorvolibView::DeleteSelection()
{
    if (!m_pItems)
        return;
    MarkProjectChanged();
    // The undo record is made while the items still exist; the loop below deletes them.
    RecordDelete();
    const CPoint scroll = GetDeviceScrollPosition();
    if (m_nMode == kModeItemsSelected)
    {
        DrawSelectionOverlay();
        InvalidateObjectRect(&m_rcSel, &scroll);
    }
    else
    {
        DrawSelectionOverlay();
        if (COneItem* item = ItemAt(m_selItems[0]))
            InvalidateObjectRect(item->GetRect(), &scroll);
    }
    // In selection order; the indexes behind a removed item move down by one.
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        // With 2, 5 and 3 selected, removing 2 turns the rest into 4 and 2; removing 4 leaves the
        // 2 alone, and that is the last one removed. Without the shift the wrong items would go.
        const int index = m_selItems[i];
        if (index < 0 || index >= m_pItems->GetSize())
            continue;
        delete m_pItems->GetAt(index);
        m_pItems->RemoveAt(index);
        for (int j = i + 1; j < m_selItems.GetSize(); ++j)
        {
            if (m_selItems[j] > index)
                m_selItems[j] = static_cast<WORD>(m_selItems[j] - 1);
        }
    }
    EndSearchWalk();
    if (m_pItems->GetSize() > 0)
        m_pItems->FreeExtra();
    m_nMode = kModeIdle;
    m_selItems.RemoveAll();
    UpdateWindow();
}

BOOL CKorvolibView::StepSelection(UINT key)
{
    if (key == VK_PRIOR || key == VK_NEXT)
    {
        const BOOL shift = ::GetKeyState(VK_SHIFT) < 0;
        const BOOL ctrl = ::GetKeyState(VK_CONTROL) < 0;
        // With Shift or Ctrl the paging keys change the drawing order instead of the position, and
        // no move is begun.
        if (shift || ctrl)
        {
            ChangeOrder(key == VK_PRIOR, ctrl);
            return TRUE;
        }
    }
    if (!IsLayoutMovementKey(key))
        return FALSE;
    const SIZE step = NudgeStep(key, m_rcSel, VisiblePageArea());
    const LONG dx = step.cx;
    const LONG dy = step.cy;
    // A selection that may not move returns FALSE, so the caller hands the key to the base class.
    if (m_bSelFixed || !GetMainFrameState().CanEditPages())
        return FALSE;
    // No room or no distance to move still counts as handled, and no pending move is started for
    // it.
    if (dx == 0 && dy == 0)
        return TRUE;
    CClientDC dc(this);
    PrepareEditDC(dc);
    const BOOL line = m_nMode == kModeLineSelected || m_nMode == kModeLineKeyMoved;
    // The marks are drawn at the old place to erase them and once more after the shift. The pair
    // must use the same coordinates as the drawing it undoes, so nothing may move in between.
    if (line)
        DrawLineSelection(&dc);
    else
        DrawSelectionFrame(&dc);
    if (m_nMode == kModeItemSelected || m_nMode == kModeLineSelected)
    {
        // On the first step alone the old corner is stored, in the right and bottom fields of
        // m_rcTrack, which do not form a rectangle here. Later repeats find the moved mode and
        // leave it as it is.
        m_nMode = line ? kModeLineKeyMoved : kModeItemKeyMoved;
        m_rcTrack.right = m_rcSel.left;
        m_rcTrack.bottom = m_rcSel.top;
    }
    else if (m_nMode == kModeItemsSelected)
    {
        m_nMode = kModeItemsKeyMoved;
        m_rcSelStart = m_rcSel;
    }
    ::OffsetRect(&m_rcSel, dx, dy);
    if (m_nMode == kModeLineKeyMoved)
    {
        // A line's marks are drawn from its end points, so these must travel along with the frame.
        m_ptLineStart = CPoint(m_ptLineStart) + CSize(dx, dy);
        m_ptLineEnd = CPoint(m_ptLineEnd) + CSize(dx, dy);
        DrawLineSelection(&dc);
        ShowLineStatus();
    }
    else
    {
        DrawSelectionFrame(&dc);
        ShowFrameStatus();
    }
    return TRUE;
}

BOOL CKorvolibView::StepPointer(UINT key)
{
    if (m_nMode == kModeRun || !GetMainFrameState().CanEditPages())
        return FALSE;
    POINT p{};
    GetCursorClientPos(&p);
    CRect client;
    GetClientRect(&client);
    const HWND capture = ::GetCapture();
    // Another window that has captured the mouse keeps the key, unless the pointer is over this
    // view.
    if (capture && capture != m_hWnd && !client.PtInRect(p))
        return FALSE;
    if (!IsLayoutMovementKey(key))
        return FALSE;
    p = PointerAfterKey(key, p, SIZE{client.Width(), client.Height()});
    SetCursorClientPos(p);
    // The move is reported directly, with the button state included, so a drag in progress follows
    // the keys as it would follow the mouse.
    OnMouseMove(m_bButtonDown ? MK_LBUTTON : 0, CPoint(p));
    return TRUE;
}

void CKorvolibView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (IsBusy())
    {
        CScrollView::OnKeyDown(key, repeat, flags);
        return;
    }
    // Tab and Enter need one item or line at rest. Several selected items, a pending key move or a
    // held button make them do nothing, yet the keys are still consumed.
    const BOOL selectionShown =
        !m_bButtonDown && (m_nMode == kModeItemSelected || m_nMode == kModeLineSelected);
    switch (key)
    {
    case VK_TAB:
        if (selectionShown)
            SelectNextItem(::GetKeyState(VK_SHIFT) < 0);
        return;
    case VK_RETURN:
        if (selectionShown)
        {
            POINT p{};
            GetCursorClientPos(&p);
            OnLButtonDblClk(0, CPoint(p));
        }
        return;
    case VK_ESCAPE:
        CSeam<PageViewFrameLink>::Get()->ResetSearchHits();
        // The drag is given up before the mode is looked at, so the tests below see the mode that
        // it leaves behind. Escape returns before the check for permitted changes and thus works
        // without it.
        AbandonEditDrag();
        if (m_nMode == kModeItemSelected || m_nMode == kModeLineSelected || m_nMode == kModeItemsSelected)
            EndSelection();
        else if (m_nMode == kModeSearchMark)
            UnmarkFoundObject(TRUE);
        return;
    case VK_BACK:
    case VK_DELETE:
        break;
    default:
        if (!IsLayoutMovementKey(key))
        {
            CScrollView::OnKeyDown(key, repeat, flags);
            return;
        }
        m_bKeyMoving = TRUE;
        break;
    }
    if (!m_pDoc || !m_pDoc->IsProjectChangeAllowed())
        return;
    BOOL handled;
    if (!m_bButtonDown && IsSelectionMode(m_nMode) && m_selItems.GetSize() > 0)
    {
        if (key == VK_BACK || key == VK_DELETE)
        {
            // While a key move is pending the items are not yet where their frame is, so deletion
            // waits until the move has been applied.
            handled = GetMainFrameState().CanEditPages() && !IsKeyMoveMode(m_nMode);
            if (handled)
                DeleteSelection();
        }
        else
        {
            handled = StepSelection(key);
        }
    }
    else
    {
        // Without a usable selection the movement keys drive the mouse pointer, and the delete
        // keys fall through to the base class.
        handled = IsLayoutMovementKey(key) && StepPointer(key);
    }
    if (!handled)
        CScrollView::OnKeyDown(key, repeat, flags);
}

void CKorvolibView::ApplyKeyboardMove()
{
    MarkProjectChanged();
    // The record is made before any rectangle changes, while the items still have their old places
    // and m_rcSel already has the new one.
    RecordMove();
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    const CPoint scroll = GetDeviceScrollPosition();
    if (m_nMode == kModeItemsKeyMoved)
    {
        // All steps since the first key press add up to one distance: a start at left 100 and a
        // frame now at 108 move each item by 8.
        const SIZE d{m_rcSel.left - m_rcSelStart.left, m_rcSel.top - m_rcSelStart.top};
        for (int i = 0; i < m_selItems.GetSize(); ++i)
        {
            if (COneItem* item = ItemAt(m_selItems[i]))
            {
                RECT r = *item->GetRect();
                ::OffsetRect(&r, d.cx, d.cy);
                item->SetRect(r);
                item->RecalcMetrics();
            }
        }
        // The repaint must cover the place left as well as the place reached.
        CRect both;
        both.UnionRect(&m_rcSel, &m_rcSelStart);
        InvalidateObjectRect(&both, &scroll);
        m_rcSelStart = m_rcSel;
        m_nMode = kModeItemsSelected;
    }
    else if (COneItem* item = m_selItems.GetSize() > 0 ? ItemAt(m_selItems[0]) : nullptr)
    {
        // Called before and after the rectangle changes, so that both the old and the new place
        // are repainted.
        InvalidateObjectRect(item->GetRect(), &scroll);
        RECT r = *item->GetRect();
        ::OffsetRect(&r, m_rcSel.left - m_rcTrack.right, m_rcSel.top - m_rcTrack.bottom);
        item->SetRect(r);
        if (m_nMode == kModeItemKeyMoved)
        {
            item->RecalcMetrics();
            m_nMode = kModeItemSelected;
        }
        else
        {
            if (CCaraGl* defaultLine = m_pDoc ? m_pDoc->GetDefaultLine() : nullptr)
                defaultLine->CopyFrom(item);
            m_nMode = kModeLineSelected;
        }
        // Read back from the item, so the frame matches the rectangle it really has after the
        // move.
        m_rcSel = *item->GetRect();
        InvalidateObjectRect(item->GetRect(), &scroll);
    }
    UpdateWindow();
}

void CKorvolibView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (!IsBusy())
    {
        if (IsLayoutMovementKey(key))
            m_bKeyMoving = FALSE;
        // Repeated key presses only shift the frame; the first release of a movement or delete key
        // turns them into one change of the items with one undo record.
        if ((IsLayoutMovementKey(key) || key == VK_BACK || key == VK_DELETE) && IsKeyMoveMode(m_nMode) &&
            GetMainFrameState().CanEditPages())
            ApplyKeyboardMove();
    }
    CScrollView::OnKeyUp(key, repeat, flags);
}
