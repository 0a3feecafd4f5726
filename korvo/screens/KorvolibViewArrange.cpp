// The page editor's commands on the selection as a whole: select all, end the selection, fix
// and unfix, align, distribute, centre in the page and make the same size; the mark of an
// object found by the object search, the selection of one item from outside the view, and the
// view's background.
#include "korvo/screens/KorvolibView.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/Alignment.h"
#include "korvo/util/LayoutArrange.h"
#include "korvo/util/PenBrushCache.h"
#include "lang/Resource.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "platform/ui/res/MenuFlags.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace
{
// Carries out the editor's commands on a whole selection and shows the result. The enable rules
// decide from the mode, the editing rights and the selection's size and flags whether a command is
// offered. A command that changes items takes its undo record while they still hold their old
// state, then writes the new rectangles or flags into the page's items. The selection state is
// kept beside the items, so m_rcSel, m_rcSelStart and the line end points have to be brought up to
// date after a move. The search mark and SelectItem first end what the view was showing, because
// both replace the mode.
bool IsSelectionMode(int mode)
{
    return mode == CKorvolibView::kModeItemSelected || mode == CKorvolibView::kModeLineSelected ||
           mode == CKorvolibView::kModeItemsSelected;
}

// An update that answers for a menu entry opening a submenu answers for the whole submenu.
void EnableWithSubmenu(CCmdUI* cmdUI, BOOL on)
{
    cmdUI->Enable(on);
    if (!cmdUI->m_pSubMenu)
        return;
    // The entry that opens the submenu is addressed by its position in the parent menu, since a
    // submenu entry has no command id of its own to go by.
    if (cmdUI->m_pMenu)
        cmdUI->m_pMenu->EnableMenuItem(cmdUI->m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    CMenu* sub = cmdUI->m_pSubMenu;
    const UINT count = sub->GetMenuItemCount();
    for (UINT i = 0; i < count; ++i)
    {
        const UINT state = sub->GetMenuState(i, MF_BYPOSITION);
        // A failed state query returns all bits set; it is skipped together with separators and
        // break entries, which have nothing to enable.
        if (state == static_cast<UINT>(-1) || (state & (MF_SEPARATOR | MF_MENUBREAK)) != 0)
            continue;
        sub->EnableMenuItem(i, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    }
}

// The low and high edge of a rectangle on an axis (0 horizontal, 1 vertical).
LONG Low(const RECT& r, UINT axis)
{
    return axis == 0 ? r.left : r.top;
}
LONG High(const RECT& r, UINT axis)
{
    return axis == 0 ? r.right : r.bottom;
}
// Moves both edges by the same amount, so the extent on the axis stays as it was and the other
// axis is untouched.
void Shift(RECT& r, UINT axis, LONG by)
{
    if (axis == 0)
    {
        r.left += by;
        r.right += by;
    }
    else
    {
        r.top += by;
        r.bottom += by;
    }
}
} // namespace

// ---- Commands ----

void CKorvolibView::OnAlignCommand(UINT id)
{
    // Indexed by the distance from ID_ALIGN_LEFT, so the six ids must stay consecutive. The last
    // two are crossed: the id at distance 4 gives code 5 (one horizontal line), and
    // ID_ALIGN_CENTRES_VERT_LINE at distance 5 gives code 4 (one vertical line).
    static constexpr UINT kCodes[] = {0, 1, 2, 3, 5, 4};
    if (id >= ID_ALIGN_LEFT && id <= ID_ALIGN_CENTRES_VERT_LINE)
        OnAlign(kCodes[id - ID_ALIGN_LEFT]);
}

void CKorvolibView::OnDistributeCommand(UINT id)
{
    OnDistribute(id == ID_SPACE_ACROSS ? 0 : 1);
}

void CKorvolibView::OnCentreCommand(UINT id)
{
    OnCentreInPage(id == ID_CENTRE_HORZ ? 0 : 1);
}

void CKorvolibView::OnSameSizeCommand(UINT id)
{
    // The code is a bit mask: 1 is width, 2 is height, and an id that is neither of the two gives
    // 3, both.
    OnSameSize(id == ID_SAME_WIDTH ? 1 : id == ID_SAME_HEIGHT ? 2 : 3);
}

// ---- Enable rules ----

BOOL CKorvolibView::CanArrange(BOOL writable) const
{
    // The operations below do not test mode and rights again; they rely on this rule having
    // enabled the command.
    const CMainFrameState& frame = GetMainFrameState();
    if (frame.m_runStarting || !frame.CanEditPages() || !IsSelectionMode(m_nMode))
        return FALSE;
    // A command that leaves the project as it is, such as ending the selection, passes FALSE and
    // needs no document.
    return !writable || (m_pDoc && m_pDoc->IsProjectChangeAllowed());
}

void CKorvolibView::OnUpdateSelectAll(CCmdUI* cmdUI)
{
    const CMainFrameState& frame = GetMainFrameState();
    // The size comparison greys the command when all items are already selected, and also on an
    // empty page, where 0 < 0 is false.
    cmdUI->Enable(!frame.m_runStarting && frame.CanEditPages() &&
                  (m_nMode == kModeIdle || IsSelectionMode(m_nMode)) && m_selItems.GetSize() < ItemCount());
}

void CKorvolibView::OnUpdateEndSelection(CCmdUI* cmdUI)
{
    cmdUI->Enable(CanArrange(FALSE));
}

void CKorvolibView::OnUpdateFixItems(CCmdUI* cmdUI)
{
    // A group is searched item by item, up to the first one that is not fixed. With one fixed and
    // one free item selected, both Fix and Unfix are therefore offered.
    BOOL any = FALSE;
    if (m_nMode == kModeItemsSelected)
    {
        for (int i = 0; i < m_selItems.GetSize() && !any; ++i)
            any = ItemAt(m_selItems[i]) && !ItemAt(m_selItems[i])->IsFixed();
    }
    else
    {
        any = !m_bSelFixed;
    }
    cmdUI->Enable(CanArrange(TRUE) && any);
}

void CKorvolibView::OnUpdateUnfixItems(CCmdUI* cmdUI)
{
    BOOL any = FALSE;
    if (m_nMode == kModeItemsSelected)
    {
        for (int i = 0; i < m_selItems.GetSize() && !any; ++i)
            any = ItemAt(m_selItems[i]) && ItemAt(m_selItems[i])->IsFixed();
    }
    else
    {
        any = m_bSelFixed;
    }
    cmdUI->Enable(CanArrange(TRUE) && any);
}

void CKorvolibView::OnUpdateAlign(CCmdUI* cmdUI)
{
    EnableWithSubmenu(cmdUI, CanArrange(TRUE) && m_selItems.GetSize() > 1 && !m_bSelFixed);
}

void CKorvolibView::OnUpdateDistribute(CCmdUI* cmdUI)
{
    // Three items are asked for, because with two there is no item in between whose position could
    // be evened out.
    EnableWithSubmenu(cmdUI, CanArrange(TRUE) && m_selItems.GetSize() > 2 && !m_bSelFixed);
}

void CKorvolibView::OnUpdateCentreInPage(CCmdUI* cmdUI)
{
    EnableWithSubmenu(cmdUI, CanArrange(TRUE) && !m_bSelFixed);
}

void CKorvolibView::OnUpdateSameSize(CCmdUI* cmdUI)
{
    EnableWithSubmenu(cmdUI,
                      CanArrange(TRUE) && m_selItems.GetSize() > 1 && !m_bSelFixed && m_bSelAllResizable);
}

// ---- Selection ----

void CKorvolibView::ShowNewSelection(BOOL draw)
{
    if (m_selItems.GetSize() == 1)
    {
        COneItem* item = ItemAt(m_selItems[0]);
        // With no item at the index, the mode, frame and flags stay as they were and nothing is
        // drawn.
        if (!item)
            return;
        m_rcSel = *item->GetRect();
        m_bSelFixed = item->IsFixed();
        if (item->IsLine())
        {
            auto* line = static_cast<CCaraGl*>(item);
            // The next line drawn looks like this one.
            if (CCaraGl* defaultLine = m_pDoc ? m_pDoc->GetDefaultLine() : nullptr)
                defaultLine->CopyFrom(line);
            CPoint first;
            CPoint second;
            // The end points are kept apart from the frame, because a rectangle alone does not
            // tell which diagonal the line runs along.
            line->GetEndPoints(first, second);
            m_ptLineStart = first;
            m_ptLineEnd = second;
            m_bSelIsLine = TRUE;
            m_bSelResizable = TRUE;
            m_nMode = kModeLineSelected;
            ShowLineStatus();
        }
        else
        {
            m_bSelResizable = item->IsResizable();
            m_bSelIsLine = FALSE;
            m_nMode = kModeItemSelected;
            ShowFrameStatus();
        }
    }
    else
    {
        // The common frame and flags are computed first, since the status text and m_rcSelStart
        // below take the frame from them.
        UpdateSelectionState(TRUE);
        m_nMode = kModeItemsSelected;
        ShowFrameStatus();
        m_rcSelStart = m_rcSel;
    }
    // The overlay inverts the pixels, so a second drawing would erase it. Pass TRUE only when no
    // overlay is on the screen.
    if (draw)
        DrawSelectionOverlay();
}

void CKorvolibView::OnSelectAll()
{
    if (ItemCount() == 0)
        return;
    // Drawing the old overlay again erases it. This has to come before the index list changes, as
    // afterwards the old shape could no longer be reproduced.
    if (m_nMode != kModeIdle)
        DrawSelectionOverlay();
    m_selItems.RemoveAll();
    // Indexes are stored as 16-bit words. Without the limit, item 65536 would be stored as 0 and
    // select the first item twice.
    for (int i = 0; i < ItemCount() && i <= 0xFFFF; ++i)
        m_selItems.Add(static_cast<WORD>(i));
    ShowNewSelection(TRUE);
}

void CKorvolibView::OnEndSelection()
{
    EndSelection();
}

void CKorvolibView::OnFixItems()
{
    // The record keeps the old flags, so it is made before any item changes.
    RecordFix();
    // The first call erases the overlay while m_bSelFixed still has the value it was drawn with;
    // the second draws it for the new value. Setting the flag before the erase could leave
    // inverted remains on the page.
    DrawSelectionOverlay();
    m_bSelFixed = TRUE;
    DrawSelectionOverlay();
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        if (COneItem* item = ItemAt(m_selItems[i]))
            item->SetFixed(TRUE);
    }
    MarkProjectChanged();
}

void CKorvolibView::OnUnfixItems()
{
    RecordFix();
    DrawSelectionOverlay();
    m_bSelFixed = FALSE;
    DrawSelectionOverlay();
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        if (COneItem* item = ItemAt(m_selItems[i]))
            item->SetFixed(FALSE);
    }
    MarkProjectChanged();
}

// ---- Arrangement ----

void CKorvolibView::RefreshSelectionFrame()
{
    // Expects the items to be moved already and m_rcSelStart to hold the frame from before. Both
    // the old and the new frame are invalidated, so that the place the items left is repainted
    // too; then the new frame becomes the start for the next change.
    UpdateSelectionState(TRUE);
    ShowFrameStatus();
    const CPoint scroll = GetDeviceScrollPosition();
    InvalidateObjectRect(&m_rcSelStart, &scroll);
    InvalidateObjectRect(&m_rcSel, &scroll);
    m_rcSelStart = m_rcSel;
    UpdateWindow();
}

void CKorvolibView::OnAlign(UINT code)
{
    if (code > 5)
        return;
    RecordMove();
    MarkProjectChanged();
    // The frame is copied once, so that all items are aligned to the same reference while their
    // own rectangles change.
    const CRect s(m_rcSel);
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        COneItem* item = ItemAt(m_selItems[i]);
        if (!item)
            continue;
        CRect r(*item->GetRect());
        const SIZE d = AlignmentOffset(static_cast<AlignLine>(code), s, r);
        r.OffsetRect(d.cx, d.cy);
        item->SetRect(r);
        item->RecalcMetrics();
    }
    RefreshSelectionFrame();
}

void CKorvolibView::OnDistribute(UINT code)
{
    const UINT axis = code == 0 ? 0 : 1;
    // Missing items are left out here, so that spans, shifts and items share one index in the
    // loops below.
    std::vector<COneItem*> items;
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        if (COneItem* item = ItemAt(m_selItems[i]))
            items.push_back(item);
    }
    // Leaves before the undo record and the change mark, so a selection with nothing to distribute
    // has no effect on either.
    if (items.size() < 2)
        return;
    RecordMove();
    MarkProjectChanged();
    std::vector<AxisSpan> spans;
    for (COneItem* item : items)
        spans.push_back(AxisSpan{Low(*item->GetRect(), axis), High(*item->GetRect(), axis)});
    // Equal centres keep their selection order; the gap rounds half away from zero, so that a
    // negative gap (overlapping items) does not grow by one with every distribute.
    const std::optional<std::vector<LONG>> shifts =
        DistributeShifts(spans, CentreTies::KeepSelectionOrder, HalfRounding::AwayFromZero);
    if (!shifts)
        return;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        RECT r = *items[i]->GetRect();
        Shift(r, axis, (*shifts)[i]);
        items[i]->SetRect(r);
    }
    RefreshSelectionFrame();
}

void CKorvolibView::OnCentreInPage(UINT code)
{
    const UINT axis = code == 0 ? 0 : 1;
    RecordMove();
    MarkProjectChanged();
    const CPoint scroll = GetDeviceScrollPosition();
    const BOOL several = m_nMode == kModeItemsSelected;
    // Stays null for a group and for an empty selection; the single item or line has its own
    // refresh below.
    COneItem* single = several || m_selItems.GetSize() == 0 ? nullptr : ItemAt(m_selItems[0]);
    // The old place is invalidated before the items move, because afterwards the single item's
    // rectangle no longer tells where it was.
    if (several)
        InvalidateObjectRect(&m_rcSelStart, &scroll);
    else if (single)
        InvalidateObjectRect(single->GetRect(), &scroll);
    // One offset is taken from the frame and applied to all items, so their positions relative to
    // one another are kept. With a page from 0 to 1000 and a frame from 100 to 300, the centres
    // are 500 and 200 and the items move by 300.
    const LONG offset =
        CentreOffset({Low(m_rcPage, axis), High(m_rcPage, axis)}, {Low(m_rcSel, axis), High(m_rcSel, axis)});
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        if (COneItem* item = ItemAt(m_selItems[i]))
        {
            RECT r = *item->GetRect();
            Shift(r, axis, offset);
            item->SetRect(r);
        }
    }
    if (several)
    {
        RefreshSelectionFrame();
        return;
    }
    if (!single)
        return;
    m_rcSel = *single->GetRect();
    // A line's handles and status come from its end points, so these are read again after the
    // move; the frame alone would leave them at the old place.
    if (single->IsLine())
    {
        CPoint first;
        CPoint second;
        static_cast<CCaraGl*>(single)->GetEndPoints(first, second);
        m_ptLineStart = first;
        m_ptLineEnd = second;
        ShowLineStatus();
    }
    else
    {
        ShowFrameStatus();
    }
    InvalidateObjectRect(&m_rcSel, &scroll);
    m_rcSelStart = m_rcSel;
    UpdateWindow();
}

void CKorvolibView::OnSameSize(UINT code)
{
    const BOOL width = (code & 1) != 0;
    const BOOL height = (code & 2) != 0;
    MarkProjectChanged();
    RecordMove();
    // Whether an item counts on an axis: a line only along its extent.
    auto counts = [](COneItem* item, UINT axis) {
        if (!item->IsLine())
            return true;
        CPoint first;
        CPoint second;
        static_cast<CCaraGl*>(item)->GetEndPoints(first, second);
        // A horizontal line has equal y values and does not count for the height: it neither
        // lowers the mean nor gets stretched into a slanting line.
        return axis == 0 ? first.x != second.x : first.y != second.y;
    };
    // All extents are collected before any item is resized, so the means rest on the original
    // sizes.
    std::vector<LONG> widths;
    std::vector<LONG> heights;
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        COneItem* item = ItemAt(m_selItems[i]);
        if (!item)
            continue;
        const RECT& r = *item->GetRect();
        if (width && counts(item, 0))
            widths.push_back(r.right - r.left);
        if (height && counts(item, 1))
            heights.push_back(r.bottom - r.top);
    }
    // The second loop tests the target and not the requested bits, so an empty list must give no
    // value. Widths of 100 and 51 have the mean 75.5, which rounds to 76.
    const std::optional<LONG> targetWidth = MeanExtent(widths, HalfRounding::AwayFromZero);
    const std::optional<LONG> targetHeight = MeanExtent(heights, HalfRounding::AwayFromZero);
    for (int i = 0; i < m_selItems.GetSize(); ++i)
    {
        COneItem* item = ItemAt(m_selItems[i]);
        if (!item)
            continue;
        RECT r = *item->GetRect();
        // The left and top edges stay in place; an item grows or shrinks at its right and bottom
        // edges.
        if (targetWidth && counts(item, 0))
            r.right = r.left + *targetWidth;
        if (targetHeight && counts(item, 1))
            r.bottom = r.top + *targetHeight;
        item->SetRect(r);
        item->RecalcMetrics();
    }
    RefreshSelectionFrame();
}

// ---- The search mark and the selection from outside ----

void CKorvolibView::MarkFoundObject(CKorvolibView* previousMarkView, int hit)
{
    // Ending the selection or the old mark first brings back the mode beneath it. Otherwise the
    // mode saved below would be the search mark itself, and unmarking could not leave it.
    if (IsSelectionMode(m_nMode))
        EndSelection();
    else if (m_nMode == kModeSearchMark)
        UnmarkFoundObject(TRUE);
    if (!m_pPage || hit < 0 || hit >= m_pPage->m_hitItems.GetSize())
        return;
    COneItem* item = ItemAt(static_cast<int>(m_pPage->m_hitItems[hit]));
    if (!item)
        return;
    CRect mark(*item->GetRect());
    // The value -1 stands for a hit without an object entry; the mark then covers the whole item.
    const int objectIndex =
        hit < m_pPage->m_hitObjects.GetSize() ? static_cast<int>(m_pPage->m_hitObjects[hit]) : -1;
    if (objectIndex >= 0 && objectIndex < item->GetObjectCount())
    {
        const CPoint origin(item->GetRect()->left, item->GetRect()->top);
        mark = *item->GetObject(objectIndex)->GetRect();
        // Object rectangles are relative to their item. In an item at (200, 100), an object
        // starting at (10, 10) is marked from (210, 110).
        mark.OffsetRect(origin);
    }
    const CPoint scroll = GetDeviceScrollPosition();
    EnsureRectVisible(&mark, &scroll);
    // The other view's window may have been closed since it was marked, hence the window test. A
    // mark in this same view was already ended above.
    if (previousMarkView && previousMarkView != this && ::IsWindow(previousMarkView->m_hWnd))
        previousMarkView->UnmarkFoundObject(FALSE);
    m_rcMark = mark;
    m_ptMarkCentre = CPoint((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
    // Saved before the mode is overwritten, as UnmarkFoundObject goes back to it.
    m_nMarkSavedMode = m_nMode;
    m_nMode = kModeSearchMark;
    SetTimer(kSearchMarkTimer, 200, nullptr);
    CSeam<PageViewFrameLink>::Get()->SetSearchMarkView(this);
    // The pointer goes to the mark's centre, within the client area.
    CPoint centre = m_ptMarkCentre;
    if (m_bZoom)
        centre = CPoint(static_cast<LONG>(centre.x * m_fZoom), static_cast<LONG>(centre.y * m_fZoom));
    // Read again, because EnsureRectVisible may have scrolled since the first reading. A centre at
    // 400 with zoom 1.5 lies at 600 in the view, and with a scroll position of 250 at 350 in the
    // client area.
    const CPoint now = GetDeviceScrollPosition();
    CRect client;
    GetClientRect(&client);
    centre.x = std::min(centre.x - now.x, client.Width());
    centre.y = std::min(centre.y - now.y, client.Height());
    SetCursorClientPos(centre);
}

void CKorvolibView::SelectItem(int index)
{
    CSeam<PageViewFrameLink>::Get()->SetSearchPagesWithHits(0);
    // Runs before the index is looked up, so an index without an item still ends the previous
    // selection or mark.
    if (IsSelectionMode(m_nMode))
        EndSelection();
    else if (m_nMode == kModeSearchMark)
        UnmarkFoundObject(TRUE);
    COneItem* item = ItemAt(index);
    if (!item)
        return;
    m_selItems.RemoveAll();
    m_selItems.Add(static_cast<WORD>(index));
    const CPoint scroll = GetDeviceScrollPosition();
    // Scrolling comes before the overlay is drawn, so that the inverted marks are put at the
    // item's final place on the screen.
    EnsureRectVisible(item->GetRect(), &scroll);
    ShowNewSelection(TRUE);
    if (item->IsFixed())
    {
        // A fixed item cannot be dragged: a press starts a band from its centre.
        const CPoint centre = CRect(*item->GetRect()).CenterPoint();
        m_rcTrack = RECT{centre.x, centre.y, centre.x, centre.y};
        // Replaces the mode ShowNewSelection has just set, so it must come after that call.
        m_nMode = kModeRubberBand;
    }
    // Handle 5 is the inside of the frame in the numbering of HitTestFrameHandle, not one of its
    // edges or corners.
    m_nGrabHandle = 5;
}

// ---- Background ----

BOOL CKorvolibView::OnEraseBkgnd(CDC* dc)
{
    CScrollView::OnEraseBkgnd(dc);
    // Without a page there is no page colour, and the base class's background stays.
    if (!m_pPage)
        return TRUE;
    CRect client;
    GetClientRect(&client);
    CShareBrush brush(m_pPage->m_crBack);
    // The page colour fills the whole client area, including what lies beyond the page's edges.
    dc->FillRect(&client, &brush);
    return TRUE;
}
