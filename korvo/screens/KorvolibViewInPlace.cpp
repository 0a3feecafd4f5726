// In-place value entry on a page: opening the edit field over an object, ending it with or
// without the value, and moving it on to the next or previous editable object.
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/objects/KisRect.h"
#include "korvo/screens/InnerEdit.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/PageViewLinks.h"

#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <vector>

namespace
{
// The slot of the main variable of every object that edits in place.
constexpr int kInPlaceSlot = 1;

LONG ZoomedEdge(LONG value, BOOL zoom, float factor, bool roundUp)
{
    // Adding 0.99 before the cut to a whole number rounds up: 101 at 1.5 is 151.5, giving 151 down
    // and 152 up, while 100 gives 150 both ways. The clamp is needed because converting a double
    // outside the range of LONG is undefined.
    if (!zoom)
        return value;
    const double scaled = static_cast<double>(value) * factor + (roundUp ? 0.99 : 0.0);
    return static_cast<LONG>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

int ZoomedExtent(LONG extent, BOOL zoom, float factor)
{
    return static_cast<int>(ZoomedEdge(extent, zoom, factor, true));
}

bool Touches(const RECT& a, const RECT& b)
{
    // Shared edges count as touching: one rectangle ending at 50 and another starting at 50 are
    // both redrawn.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void Rebind(COneItem& item, int slot, CArgLFBase* from, CArgLFBase* to)
{
    if (!from || !to)
        return;
    // The exchange covers all objects of the item that use the variable in this slot, not just the
    // one being edited, so they follow the same value during the entry.
    for (int j = 0; j < item.GetObjectCount(); ++j)
    {
        CKisRect* object = item.GetObject(j);
        if (object->GetVar(slot) == from)
            object->SetVar(slot, to);
    }
}
} // namespace

void CKorvolibView::OpenInPlaceControl(COneItem& item, CKisRect& object)
{
    const CRect r(*item.GetRect());
    CRect e(*object.GetRect());
    e.OffsetRect(r.left, r.top);
    // Set before the field is created, because EndInPlaceEdit returns at once without it and the
    // failure path below depends on that call.
    m_bInPlaceEdit = TRUE;
    m_rcInPlaceEdit = e;
    const CPoint scroll = GetDeviceScrollPosition();
    // Left and top round down and right and bottom round up, so the field covers the zoomed
    // object. The scroll position is in device units and is therefore taken off after zooming:
    // edge 101 at 1.5 with scroll 20 gives 131 as a left and 132 as a right edge.
    const CRect control(ZoomedEdge(e.left, m_bZoom, m_fZoom, false) - scroll.x,
                        ZoomedEdge(e.top, m_bZoom, m_fZoom, false) - scroll.y,
                        ZoomedEdge(e.right, m_bZoom, m_fZoom, true) - scroll.x,
                        ZoomedEdge(e.bottom, m_bZoom, m_fZoom, true) - scroll.y);
    m_pInnerEdit = new CInnerEdit;
    SetInPlaceEditOwner(this);
    if (!m_pInnerEdit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, control, this, 0))
    {
        // A window that was never made does not delete its object.
        delete m_pInnerEdit;
        m_pInnerEdit = nullptr;
        SetInPlaceEditOwner(nullptr);
        // OpenInPlaceEntryOn has already bound the working copy and made the buffer by now; ending
        // without the value undoes both.
        EndInPlaceEdit(FALSE);
        return;
    }
    if (CFont* font = object.GetEditFont())
        m_pInnerEdit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
    object.InitInPlaceEdit(m_pInnerEdit);
    m_pInnerEdit->SetFocus();
    CSeam<PageViewFrameLink>::Get()->UpdateAllFramesCmdUI();
}

void CKorvolibView::EndInPlaceEdit(BOOL apply)
{
    // A second call finds the flag cleared and does nothing, so the several ways of ending an
    // entry need not know of each other.
    if (!m_bInPlaceEdit)
        return;
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    if (m_nOperState != 0)
    {
        // Set this early because a confirmation dialog takes the focus from the field while the
        // entry is still being ended.
        if (m_pInnerEdit)
            m_pInnerEdit->m_bClosing = TRUE;
        COneItem* item = ItemAt(m_nOperItem);
        CKisRect* object =
            item && m_nOperObject < item->GetObjectCount() ? item->GetObject(m_nOperObject) : nullptr;
        if (item && object)
        {
            const CRect r(*item->GetRect());
            // This is the counterpart of the OnClick with which OpenInPlaceEntryOn began the
            // operation.
            object->OnRelease(0, 0);
            // The object is still bound to the working copy here, on cancel as well. The original
            // variable gets its turn only after the rebind below.
            if (m_pInnerEdit)
                object->ApplyInPlaceEdit(m_pInnerEdit);
            CString comment;
            BOOL commit = FALSE;
            if (apply && m_pEditTemp)
            {
                // The dialog's own loop must find no entry open.
                if (m_pEditVar && m_pEditVar->Flags.Confirm)
                {
                    m_nOperState = 0;
                    m_bInPlaceEdit = FALSE;
                }
                commit = ConfirmChange(*object, comment);
            }
            // The original must be back in the slots before DeleteWorkingCopy, or the objects
            // would keep pointers to a freed variable. CommitChange also comes after this, so it
            // meets the object with its real variable.
            Rebind(*item, kInPlaceSlot, m_pEditTemp, m_pEditVar);
            if (commit)
                CommitChange(*object, comment);
            else
                frame.RestartPageRedraw(this, FALSE);
            DeleteWorkingCopy();
            m_nOperState = 0;
            // Several objects may have shared the working copy, so the whole item is refreshed and
            // not just the edited object.
            for (int j = 0; j < item->GetObjectCount(); ++j)
                item->GetObject(j)->Refresh();
            if (::IsWindow(m_hWnd))
            {
                CClientDC dc(this);
                const CPoint scroll = GetDeviceScrollPosition();
                dc.SetViewportOrg(-scroll.x, -scroll.y);
                RedrawItemsOffscreen(&dc, &scroll, &r);
                if (object->HasAutoRepeat())
                    KillTimer(kAutoRepeatTimer);
            }
        }
        else
        {
            // The item or object is gone, so there is nothing to rebind or redraw; the copy still
            // has to be freed.
            DeleteWorkingCopy();
            m_nOperState = 0;
        }
        m_redrawItems.RemoveAll();
        m_redrawItems.FreeExtra();
        frame.DeleteOffscreenBuffer();
    }
    m_bInPlaceEdit = FALSE;
    if (CInnerEdit* edit = m_pInnerEdit)
    {
        // The member is cleared before the window is destroyed, so code that runs during the
        // destruction finds no field to work on.
        m_pInnerEdit = nullptr;
        edit->m_bClosing = TRUE;
        // The field goes with its caret; closing is set, so losing the focus posts nothing.
        if (::IsWindow(edit->m_hWnd))
            edit->DestroyWindow();
    }
}

BOOL CKorvolibView::IsInPlaceCandidate(COneItem& item, CKisRect& object)
{
    if (!object.IsOperable() || !object.CanEditInPlace() || !object.IsEnabled())
        return FALSE;
    // The keyboard gives no point inside the object, so its corner stands for one. An object whose
    // main variable is missing or of another type is not turned down here.
    auto* variable = dynamic_cast<CPMaker*>(object.GetMainVar(POINT{0, 0}));
    if (variable && !variable->CanUserWrite())
        return FALSE;
    return GetMainFrameState().m_operatorActions != 0 && !item.IsMarked();
}

void CKorvolibView::MoveInPlaceEntry(BOOL forward)
{
    EndInPlaceEdit(TRUE);
    // Ending the entry may run a dialog, and the view's window may be gone when it returns.
    if (!::IsWindow(m_hWnd))
        return;
    // Every object of the page in page order; the search walks it from the entry's object
    // and wraps at the ends.
    struct Position
    {
        int item;
        int object;
    };
    std::vector<Position> positions;
    int stop = -1;
    for (int i = 0; i < ItemCount(); ++i)
    {
        COneItem* item = ItemAt(i);
        if (item->IsLine())
            continue;
        for (int j = 0; j < item->GetObjectCount(); ++j)
        {
            if (i == m_nOperItem && j == m_nOperObject)
                stop = static_cast<int>(positions.size());
            positions.push_back(Position{i, j});
        }
    }
    const int count = static_cast<int>(positions.size());
    if (count == 0)
        return;
    // Going back is done as count - 1 steps forward, which keeps the index from turning negative:
    // with 5 positions, 0 goes to (0 + 4) % 5 = 4.
    const int step = forward ? 1 : count - 1;
    // If the former object is no longer on the page, the start lies one step before the first
    // candidate: forward begins at position 0, backward at the last.
    int at = stop < 0 ? (forward ? count - 1 : 0) : stop;
    // The bound ends the search when there is no stop position, and leaves room for a second round
    // after stop has been moved.
    for (int visited = 0; visited < 2 * count; ++visited)
    {
        at = (at + step) % count;
        if (at == stop)
            return;
        const Position here = positions[static_cast<std::size_t>(at)];
        COneItem* item = ItemAt(here.item);
        if (!IsInPlaceCandidate(*item, *item->GetObject(here.object)))
            continue;
        if (OpenInPlaceEntryOn(here.item, here.object))
            return;
        // No buffer for this one: the search goes on with the following item and ends here.
        stop = at;
        // The buffer's size depends on the item alone, so its other objects would fail in the same
        // way and are skipped. They lie next to each other in the list.
        while (positions[static_cast<std::size_t>((at + step) % count)].item == here.item &&
               (at + step) % count != stop)
            at = (at + step) % count;
    }
}

BOOL CKorvolibView::OpenInPlaceEntryOn(int itemIndex, int objectIndex)
{
    COneItem* item = ItemAt(itemIndex);
    CKisRect* object = item->GetObject(objectIndex);
    const CPoint scroll = GetDeviceScrollPosition();
    POINT pointer{};
    GetCursorClientPos(&pointer);
    const POINT p{pointer.x + scroll.x, pointer.y + scroll.y};
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    CClientDC dc(this);
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    const CRect r(*item->GetRect());
    // The buffer comes before any member is changed, so on FALSE the caller can simply try another
    // item.
    if (!frame.CreateOffscreenBuffer(&dc, ZoomedExtent(r.Width(), m_bZoom, m_fZoom),
                                     ZoomedExtent(r.Height(), m_bZoom, m_fZoom)))
        return FALSE;
    m_nOperItem = itemIndex;
    m_nOperObject = objectIndex;
    m_nOperVarIndex = kInPlaceSlot;
    DeleteWorkingCopy();
    m_pEditVar = dynamic_cast<CPMaker*>(object->GetVar(kInPlaceSlot));
    if (m_pEditVar)
    {
        // The raw value is brought up to date first, because the copy made next starts from it.
        if (m_pEditVar->NeedsRawValueUpdate())
            m_pEditVar->UpdateRawValue();
        auto* copy = new CPMakerExtend(*m_pEditVar, nullptr);
        copy->PrepareAsWorkingCopy(CPMaker::kQualityGood);
        m_pEditTemp = copy;
        // From here the item's objects work on the copy, and the original keeps its value until
        // the entry is committed.
        Rebind(*item, kInPlaceSlot, m_pEditVar, m_pEditTemp);
    }
    m_redrawItems.RemoveAll();
    // Neighbours that overlap or touch the item must be painted with it. The item itself passes
    // the test too, and the ascending order keeps the drawing order.
    for (int i = 0; i < ItemCount(); ++i)
    {
        if (Touches(*ItemAt(i)->GetRect(), r))
            m_redrawItems.Add(static_cast<WORD>(i));
    }
    frame.RestartPageRedraw(this, FALSE);
    if (m_pEditTemp)
        m_pEditTemp->ClearValueCaches();
    // Must be set before the field is opened: if that fails, EndInPlaceEdit frees the copy and the
    // buffer only when this is not zero.
    m_nOperState = 1;
    object->OnClick(p.x - r.left, p.y - r.top);
    OnMouseMove(0, CPoint(pointer));
    if (object->HasAutoRepeat())
        SetTimer(kAutoRepeatTimer, frame.GetAutoRepeatDelay(), nullptr);
    m_bRepeatDelayPending = TRUE;
    OpenInPlaceControl(*item, *object);
    // The next object in page order may lie outside the window, so it is scrolled into view.
    EnsureRectVisible(&m_rcInPlaceEdit, &scroll);
    return TRUE;
}

void CKorvolibView::OnInPlaceApply()
{
    EndInPlaceEdit(TRUE);
}

void CKorvolibView::OnInPlaceNext()
{
    MoveInPlaceEntry(TRUE);
}

void CKorvolibView::OnInPlacePrevious()
{
    MoveInPlaceEntry(FALSE);
}

void CKorvolibView::OnInPlaceCancel()
{
    EndInPlaceEdit(FALSE);
}
