// The item window's commands: the tools, the arrangement of the selection (align, centre in the
// item, same size, distribute), select all, deselect, fix and unfix with their enabling rules,
// insertion of prototypes, the undo of the last five steps, and copy, cut and paste through the
// clipboard format of parts of item pages. Clipboard data is outside input: what does not read
// whole leaves the item as it was.
#include "korvolib/view/KorvolibView.h"

#include "korvo/objects/Cara.h"
#include "korvo/objects/KisRect.h"
#include "korvo/util/Alignment.h"
#include "korvo/util/ArrangeMenu.h"
#include "korvo/util/LayoutArrange.h"
#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/PartPage.h"
#include "lang/KorvoLibResource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace
{
// An id outside the six listed gives an empty optional. The ids go in by position, so their order
// in the braces must stay as it is.
std::optional<AlignLine> AlignLineOf(UINT id)
{
    return AlignLineOfCommand(id,
                              {ID_LIB_ALIGN_LEFT, ID_LIB_ALIGN_RIGHT, ID_LIB_ALIGN_TOP, ID_LIB_ALIGN_BOTTOM,
                               ID_LIB_ALIGN_HORZ_CENTRES, ID_LIB_ALIGN_VERT_CENTRES});
}

// The clipboard is closed on every path out of a command.
class ClipboardOpen
{
public:
    // m_open keeps the result of the open, and the destructor closes the clipboard only if this
    // object opened it. A user must test the object before touching the clipboard.
    explicit ClipboardOpen(HWND owner) : m_open(::OpenClipboard(owner)) {}
    ~ClipboardOpen()
    {
        if (m_open)
            ::CloseClipboard();
    }
    // A copy would close the clipboard a second time, so copying is ruled out.
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    explicit operator bool() const { return m_open != FALSE; }

private:
    BOOL m_open;
};
} // namespace

// The static runs the registration once, and later calls return the same value. The result is 0 if
// the registration failed, which is why the enabling of Copy and Paste and the paste itself test
// for 0.
UINT CKorvolibView::PartPageFormat()
{
    static const UINT format = ::RegisterClipboardFormat(kPartPageFormat);
    return format;
}

// Only the three resting selection modes count: 2, 5 and 23. Drags, key moves, the band and the
// tools give FALSE, so commands that start with this test do nothing in the middle of a mouse or
// key action.
BOOL CKorvolibView::IsSelectionMode() const
{
    return m_nMode == kModeSelected || m_nMode == kModeLineSelected || m_nMode == kModeGroup;
}

// The record passes into the stack's ownership. Commands that change existing objects must build
// and push it before the first change, since it is built from the object list as it stands; kAdd
// records come after the insertion because they hold the new indexes.
void CKorvolibView::PushUndo(CEditUndoStack::Type type, std::unique_ptr<CObject> record)
{
    m_undo.Push(type, std::move(record));
}

// ---- Tools

void CKorvolibView::SetToolMode(int armed, int last)
{
    // A line still being drawn has to be erased while the mode is still 11 or 16, because
    // Mark::mode picks what to draw by the current mode. The capture is released only if this
    // window holds it.
    if (m_nMode == kModeElbowDrawn || m_nMode == kModeLineDrawn)
    {
        Invert(Mark::mode);
        if (GetCapture() == this)
            ::ReleaseCapture();
    }
    // A line selection goes as well: its marks would stay on screen otherwise.
    if (IsSelectionMode())
        Deselect();
    // Choosing a tool that is already active switches it off. With the line tool (armed 15, last
    // 19), mode 16 lies in the range and becomes 1, while mode 10 or 1 becomes 15. Deselect has
    // set mode 1 by now if there was a selection.
    m_nMode = m_nMode >= armed && m_nMode <= last ? kModeNone : armed;
}

void CKorvolibView::OnToolNone() {}

void CKorvolibView::OnToolOrder()
{
    SetToolMode(kModeOrderTool, kModeOrderTool);
}

void CKorvolibView::OnToolLine()
{
    // The range 15 to 19 takes in both the armed and the drawing mode. OnUpdateToolLine sets its
    // check mark by the same range, so the two must change together.
    SetToolMode(kModeLineTool, 19);
}

void CKorvolibView::OnToolElbow()
{
    // The same bounds, 10 to 14, stand in OnUpdateToolElbow.
    SetToolMode(kModeElbowTool, 14);
}

void CKorvolibView::OnUpdateToolNone(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
}

void CKorvolibView::OnUpdateToolOrder(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
    cmdUI->SetCheck(m_nMode == kModeOrderTool ? 1 : 0);
}

void CKorvolibView::OnUpdateToolLine(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
    cmdUI->SetCheck(m_nMode >= kModeLineTool && m_nMode <= 19 ? 1 : 0);
}

void CKorvolibView::OnUpdateToolElbow(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
    cmdUI->SetCheck(m_nMode >= kModeElbowTool && m_nMode <= 14 ? 1 : 0);
}

// ---- Enabling

void CKorvolibView::OnUpdateAlign(CCmdUI* cmdUI)
{
    // The enabling rules repeat the tests at the start of the command handlers: two objects for
    // aligning, one for centring, three for distributing. A change to one side needs the same
    // change on the other.
    EnableWithSubmenu(cmdUI, IsSelectionMode() && m_selection.size() > 1 && !m_bFixed);
}

void CKorvolibView::OnUpdateCentre(CCmdUI* cmdUI)
{
    EnableWithSubmenu(cmdUI, IsSelectionMode() && !m_selection.empty() && !m_bFixed);
}

void CKorvolibView::OnUpdateSameSize(CCmdUI* cmdUI)
{
    // Same size also needs m_bAllResizable, which ComputeGroupRect works out for a group.
    EnableWithSubmenu(cmdUI, IsSelectionMode() && m_selection.size() > 1 && !m_bFixed && m_bAllResizable);
}

void CKorvolibView::OnUpdateDistribute(CCmdUI* cmdUI)
{
    EnableWithSubmenu(cmdUI, IsSelectionMode() && m_selection.size() > 2 && !m_bFixed);
}

void CKorvolibView::OnUpdateSelectAll(CCmdUI* cmdUI)
{
    const BOOL mode = m_nMode == kModeNone || IsSelectionMode();
    // In an empty item both counts are 0, so the command is disabled there, just as when the whole
    // item is already selected.
    cmdUI->Enable(mode && static_cast<int>(m_selection.size()) != ObjectCount());
}

// A single selection goes by m_bFixed, but a group asks its objects one by one. A group with one
// fixed and one free object therefore enables both Fix and Unfix.
void CKorvolibView::OnUpdateFix(CCmdUI* cmdUI)
{
    BOOL on = FALSE;
    if (m_nMode == kModeSelected || m_nMode == kModeLineSelected)
        on = !m_bFixed;
    else if (m_nMode == kModeGroup)
        on = std::any_of(m_selection.begin(), m_selection.end(),
                         [this](int i) { return !ObjectAt(i)->IsFixed(); });
    cmdUI->Enable(on);
}

void CKorvolibView::OnUpdateUnfix(CCmdUI* cmdUI)
{
    BOOL on = FALSE;
    if (m_nMode == kModeSelected || m_nMode == kModeLineSelected)
        on = m_bFixed;
    else if (m_nMode == kModeGroup)
        on = std::any_of(m_selection.begin(), m_selection.end(),
                         [this](int i) { return ObjectAt(i)->IsFixed(); });
    cmdUI->Enable(on);
}

void CKorvolibView::OnUpdateDeselect(CCmdUI* cmdUI)
{
    cmdUI->Enable(IsSelectionMode());
}

void CKorvolibView::OnUpdateEditUndo(CCmdUI* cmdUI)
{
    // Undo may delete objects and empties the selection, so it is not offered during drags, key
    // moves, the band or a half-drawn line, which still work with those objects.
    const int m = m_nMode;
    cmdUI->Enable(!m_undo.IsEmpty() &&
                  (m == kModeNone || m == kModeSelected || m == kModeLineSelected || m == kModeElbowTool ||
                   m == kModeLineTool || m == kModeOrderTool || m == kModeGroup));
}

void CKorvolibView::OnUpdateEditCopy(CCmdUI* cmdUI)
{
    cmdUI->Enable(IsSelectionMode() && PartPageFormat() != 0);
}

void CKorvolibView::OnUpdateEditPaste(CCmdUI* cmdUI)
{
    BOOL on = FALSE;
    const UINT format = PartPageFormat();
    if ((m_nMode == kModeNone || IsSelectionMode()) && format != 0)
    {
        // The open fails while another window holds the clipboard, and Paste is then disabled. The
        // guard closes the clipboard again at the end of this block.
        ClipboardOpen clipboard(m_hWnd);
        on = clipboard && ::IsClipboardFormatAvailable(format);
    }
    cmdUI->Enable(on);
}

// ---- Selection as a whole

void CKorvolibView::ShowNewSelection(BOOL lineStyle)
{
    // Sets the rectangle, flags, mode and panes from m_selection, which the caller must have
    // filled with at least one index. It draws no marks: OnSelectAll inverts them afterwards, and
    // OnEditPaste leaves them to the repaint.
    if (m_selection.size() == 1)
    {
        CKisRect* object = ObjectAt(m_selection.front());
        m_rcSel = *object->GetRect();
        m_bFixed = object->IsFixed();
        if (CCara* line = dynamic_cast<CCara*>(object))
        {
            // Only a paste passes TRUE, so that the next drawn line follows a single pasted line.
            if (lineStyle)
                TakeLineStyle(line);
            CPoint start;
            CPoint end;
            line->GetLineEnds(start, end);
            m_ptLineStart = start;
            m_ptLineEnd = end;
            m_bLine = TRUE;
            m_bResizable = TRUE;
            m_nMode = kModeLineSelected;
            ShowLine();
            return;
        }
        m_bLine = FALSE;
        m_bResizable = object->IsResizable();
        m_nMode = kModeSelected;
        ShowFrame();
        return;
    }
    // Uniting makes m_rcSel the rectangle around the whole group, so this must come before the
    // pane and m_rcPrevUnion read it.
    ComputeGroupRect(TRUE);
    m_nMode = kModeGroup;
    ShowFrame();
    m_rcPrevUnion = m_rcSel;
}

void CKorvolibView::OnSelectAll()
{
    if (ObjectCount() == 0)
        return;
    // The old marks must be erased while the old selection and mode still describe them.
    if (IsSelectionMode())
        Invert(Mark::mode);
    m_selection.clear();
    for (int i = 0; i < ObjectCount(); ++i)
        m_selection.push_back(i);
    if (m_selection.size() == 1)
    {
        // SelectOne draws its own marks. Going on to the Invert below would erase them again.
        SelectOne(0);
        return;
    }
    ShowNewSelection(FALSE);
    Invert(Mark::mode);
}

void CKorvolibView::OnDeselect()
{
    Deselect();
}

void CKorvolibView::FixSelection(BYTE fixed)
{
    if (m_selection.empty() || !IsSelectionMode())
        return;
    // The record is taken before SetFixed changes the objects, so it can hold their former state.
    PushUndo(CEditUndoStack::kFix, std::make_unique<CFixUndo>(*Objects(), m_selection));
    // Only the handles change: crosses for fixed objects.
    Invert(Mark::mode);
    // The flag changes between the two inversions: the first erases the marks as they were drawn
    // under the old value, the second draws them under the new one. Setting it earlier would leave
    // parts of the old handles on screen.
    m_bFixed = fixed;
    Invert(Mark::mode);
    for (const int index : m_selection)
        ObjectAt(index)->SetFixed(fixed);
    MarkChanged();
}

void CKorvolibView::OnFix()
{
    FixSelection(1);
}

void CKorvolibView::OnUnfix()
{
    FixSelection(0);
}

// ---- Arrangement

void CKorvolibView::FinishArrangement()
{
    // The area before the change has to be saved first, as m_rcSel is overwritten just below. The
    // arrangement commands move the objects but not m_rcSel, so for a single object it still holds
    // the old place.
    const RECT old = m_nMode == kModeGroup ? m_rcPrevUnion : m_rcSel;
    if (m_nMode == kModeGroup)
        ComputeGroupRect(TRUE);
    else
    {
        CKisRect* object = ObjectAt(m_selection.front());
        m_rcSel = *object->GetRect();
        if (CCara* line = dynamic_cast<CCara*>(object))
        {
            CPoint start;
            CPoint end;
            line->GetLineEnds(start, end);
            m_ptLineStart = start;
            m_ptLineEnd = end;
        }
    }
    if (m_nMode == kModeLineSelected)
        ShowLine();
    else
        ShowFrame();
    // The marks come again with the repaint of the old and new areas.
    InvalidateItemRect(old);
    InvalidateItemRect(m_rcSel);
    // Becomes the old area for the next arrangement of this selection.
    m_rcPrevUnion = m_rcSel;
    UpdateWindow();
}

void CKorvolibView::OnAlign(UINT id)
{
    if (!IsSelectionMode() || m_selection.size() < 2 || m_bFixed)
        return;
    // The undo record must be built before the loop below moves anything.
    PushUndo(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(*Objects(), m_selection));
    MarkChanged();
    Invert(Mark::mode);
    // A copy of the selection rectangle, so that every object is lined up against the same edges,
    // whatever has moved before it in the loop.
    const RECT s = m_rcSel;
    const std::optional<AlignLine> line = AlignLineOf(id);
    for (const int index : m_selection)
    {
        CKisRect* object = ObjectAt(index);
        RECT r = *object->GetRect();
        // An id that names no line gives a zero offset, and the objects keep their places.
        const SIZE d = line ? AlignmentOffset(*line, s, r) : SIZE{0, 0};
        ::OffsetRect(&r, d.cx, d.cy);
        object->SetRect(r);
        // Comes after SetRect, so that the metrics are worked out from the new rectangle.
        if (object->NeedsRecalcMetrics())
            object->RecalcMetrics();
    }
    Invert(Mark::mode);
    FinishArrangement();
}

void CKorvolibView::OnCentre(UINT id)
{
    if (!IsSelectionMode() || m_selection.empty() || m_bFixed)
        return;
    PushUndo(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(*Objects(), m_selection));
    MarkChanged();
    Invert(Mark::mode);
    const RECT s = m_rcSel;
    // Any other id centres vertically. An item whose screen rectangle runs from 300 to 500 enters
    // the calculation as 0 to 200, the scale in which the object rectangles are kept.
    const BOOL horizontal = id == ID_LIB_CENTRE_HORZ;
    // In item coordinates: the item runs from 0 to its width and height.
    const LONG d = horizontal ? CentreOffset({0, m_rcItem.right - m_rcItem.left}, {s.left, s.right})
                              : CentreOffset({0, m_rcItem.bottom - m_rcItem.top}, {s.top, s.bottom});
    // One offset, found for the selection rectangle, moves every object, so the distances inside a
    // group stay the same.
    for (const int index : m_selection)
    {
        CKisRect* object = ObjectAt(index);
        RECT r = *object->GetRect();
        ::OffsetRect(&r, horizontal ? d : 0, horizontal ? 0 : d);
        object->SetRect(r);
        if (object->NeedsRecalcMetrics())
            object->RecalcMetrics();
    }
    Invert(Mark::mode);
    FinishArrangement();
}

void CKorvolibView::OnSameSize(UINT id)
{
    if (!IsSelectionMode() || m_selection.size() < 2 || m_bFixed)
        return;
    // A line has a width only when it runs across, a height only when it runs down.
    auto counts = [](CKisRect* object, BOOL& width, BOOL& height) {
        // Objects that are not lines count in both directions. For a line the end points decide
        // and not its rectangle: a vertical line has equal x values and so counts for height
        // alone.
        width = TRUE;
        height = TRUE;
        if (CCara* line = dynamic_cast<CCara*>(object))
        {
            CPoint start;
            CPoint end;
            line->GetLineEnds(start, end);
            width = start.x != end.x;
            height = start.y != end.y;
        }
    };
    // The first pass collects the sizes before any object changes. Two boxes 40 and 60 wide and a
    // vertical line put just 40 and 60 into widths, so the line does not pull the mean of 50 down.
    std::vector<LONG> widths;
    std::vector<LONG> heights;
    for (const int index : m_selection)
    {
        CKisRect* object = ObjectAt(index);
        BOOL width = FALSE;
        BOOL height = FALSE;
        counts(object, width, height);
        const RECT* r = object->GetRect();
        if (width)
            widths.push_back(r->right - r->left);
        if (height)
            heights.push_back(r->bottom - r->top);
    }
    PushUndo(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(*Objects(), m_selection));
    MarkChanged();
    Invert(Mark::mode);
    const std::optional<LONG> width = MeanExtent(widths, HalfRounding::AddHalfCut);
    const std::optional<LONG> height = MeanExtent(heights, HalfRounding::AddHalfCut);
    // Testing has_value here means that the loop never reads an empty optional. If there is no
    // mean for a direction, that direction is left alone.
    const BOOL doWidth = (id == ID_LIB_SAME_WIDTH || id == ID_LIB_SAME_SIZE) && width.has_value();
    const BOOL doHeight = (id == ID_LIB_SAME_HEIGHT || id == ID_LIB_SAME_SIZE) && height.has_value();
    for (const int index : m_selection)
    {
        CKisRect* object = ObjectAt(index);
        BOOL countsWidth = FALSE;
        BOOL countsHeight = FALSE;
        counts(object, countsWidth, countsHeight);
        RECT r = *object->GetRect();
        // The left and top edges stay put and the size changes to the right and downwards: with a
        // mean width of 50, an object from 10 to 50 ends at 60. An object that did not count for
        // the mean keeps its size too.
        if (doWidth && countsWidth)
            r.right = r.left + *width;
        if (doHeight && countsHeight)
            r.bottom = r.top + *height;
        object->SetRect(r);
        if (object->NeedsRecalcMetrics())
            object->RecalcMetrics();
    }
    Invert(Mark::mode);
    FinishArrangement();
}

void CKorvolibView::OnDistribute(UINT id)
{
    if (!IsSelectionMode() || m_selection.size() < 3 || m_bFixed)
        return;
    const BOOL across = id == ID_LIB_DISTRIBUTE_HORZ;
    // The spans follow the order of m_selection, so that shifts[i] below belongs to the object
    // m_selection[i]. Sorting either list on its own would move the wrong objects.
    std::vector<AxisSpan> spans;
    for (const int index : m_selection)
    {
        const RECT* r = ObjectAt(index)->GetRect();
        spans.push_back(across ? AxisSpan{r->left, r->right} : AxisSpan{r->top, r->bottom});
    }
    // An object sticking out beyond the outer two leaves nothing to distribute (and no step to
    // undo).
    const std::optional<std::vector<LONG>> shifts =
        DistributeShifts(spans, CentreTies::SwapIntoPlace, HalfRounding::AddHalfCut);
    if (!shifts)
        return;
    PushUndo(CEditUndoStack::kMove, std::make_unique<CMoveUndo>(*Objects(), m_selection));
    MarkChanged();
    Invert(Mark::mode);
    for (std::size_t i = 0; i < m_selection.size(); ++i)
    {
        CKisRect* object = ObjectAt(m_selection[i]);
        RECT r = *object->GetRect();
        const LONG by = (*shifts)[i];
        ::OffsetRect(&r, across ? by : 0, across ? 0 : by);
        object->SetRect(r);
    }
    Invert(Mark::mode);
    FinishArrangement();
}

// ---- Insertion

void CKorvolibView::InsertPrototype(CKisRect* prototype, int x, int y)
{
    if (!prototype || !m_pItem)
        return;
    if (IsSelectionMode())
        Deselect();
    // The item gets a clone, so the prototype stays unchanged and can be inserted again.
    CKisRect* clone = prototype->Clone();
    if (!clone)
        return;
    const RECT* r = prototype->GetRect();
    // The size comes from the prototype, the place from the arguments. A prototype from (30, 10)
    // to (90, 50) inserted at (5, 5) runs to (65, 45).
    clone->SetRect(RECT{x, y, x + (r->right - r->left), y + (r->bottom - r->top)});
    if (clone->NeedsRecalcMetrics())
        clone->RecalcMetrics();
    // Read before AddObject: the count so far is the index that the appended object will have.
    const int index = ObjectCount();
    m_pItem->AddObject(clone);
    // The object is painted straight into the window instead of through a repaint. OnPrepareDC has
    // to come first, as it sets the device context to the scroll position. Without a window there
    // is nothing to draw on.
    if (m_hWnd)
    {
        CClientDC dc(this);
        OnPrepareDC(&dc);
        const POINT origin = ItemOrigin();
        clone->Draw(&dc, &origin, nullptr, 1.0f);
    }
    m_selection.assign(1, index);
    m_bLine = prototype->IsLine();
    // A line always counts as resizable, as it does in ShowNewSelection.
    m_bResizable = m_bLine ? TRUE : prototype->IsResizable();
    m_bFixed = prototype->IsFixed();
    m_rcSel = *clone->GetRect();
    if (CCara* line = dynamic_cast<CCara*>(clone))
    {
        CPoint start;
        CPoint end;
        line->GetLineEnds(start, end);
        m_ptLineStart = start;
        m_ptLineEnd = end;
        m_nMode = kModeLineSelected;
        // The end points and the mode are set before this inversion, so that the marks are drawn
        // where a later inversion will erase them.
        Invert(Mark::line);
        ShowLine();
    }
    else
    {
        m_nMode = kModeSelected;
        Invert(Mark::frame);
        ShowFrame();
    }
    // Undoing an insertion needs no copy of the object, just its index. Indexes are stored as WORD
    // and so must stay within 65535.
    PushUndo(CEditUndoStack::kAdd, std::make_unique<CAddUndo>(std::vector<WORD>{static_cast<WORD>(index)}));
    MarkChanged();
}

void CKorvolibView::InsertPrototypeAtScroll(int prototype)
{
    if (!m_pDoc)
        return;
    const CPoint scroll = GetScrollPosition();
    // A null prototype needs no test here, because InsertPrototype returns on it.
    InsertPrototype(m_pDoc->GetPrototype(prototype), scroll.x, scroll.y);
}

// ---- Undo

void CKorvolibView::OnEditUndo()
{
    if (m_undo.IsEmpty() || !m_pDoc || !Objects())
        return;
    m_undo.Undo(*Objects(), *m_pDoc);
    MarkChanged();
    // Undo can add or remove objects, so the old indexes may no longer fit the list.
    m_selection.clear();
    // An armed tool stays armed after an undo. Every other mode falls back to 1, since the
    // selection it relied on is gone.
    if (m_nMode != kModeElbowTool && m_nMode != kModeLineTool && m_nMode != kModeOrderTool)
        m_nMode = kModeNone;
    if (m_hWnd)
    {
        // The whole window is repainted with the selection already empty, which also removes the
        // old marks, so no inversion is needed.
        Invalidate(TRUE);
        UpdateWindow();
    }
}

// ---- Clipboard

BOOL CKorvolibView::CopySelection()
{
    if (m_selection.empty() || !Objects())
        return FALSE;
    ClipboardOpen clipboard(m_hWnd);
    if (!clipboard)
        return FALSE;
    AfxBeginWaitCursor();
    BOOL copied = FALSE;
    BOOL failed = FALSE;
    try
    {
        // The data is complete before the clipboard is emptied and the block allocated. An
        // exception on the way ends in the catch below and counts as a failure.
        const std::vector<BYTE> data = WritePartPage(*Objects(), m_selection);
        ::EmptyClipboard();
        // SetClipboardData requires a movable block, which must be unlocked before it is handed
        // over.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, data.size());
        if (!block)
            failed = TRUE;
        else
        {
            std::memcpy(::GlobalLock(block), data.data(), data.size());
            ::GlobalUnlock(block);
            // On success the system owns the block and it must not be freed here. On failure it
            // still belongs to this code, hence the GlobalFree.
            if (::SetClipboardData(PartPageFormat(), block))
                copied = TRUE;
            else
            {
                ::GlobalFree(block);
                failed = TRUE;
            }
        }
    }
    catch (...)
    {
        failed = TRUE;
    }
    // Any failure leaves the clipboard empty, including one that came before the first
    // EmptyClipboard.
    if (failed)
        ::EmptyClipboard();
    // Runs for the selected objects after a failed copy as well as after a good one.
    for (const int index : m_selection)
        ObjectAt(index)->AfterLoad();
    AfxEndWaitCursor();
    if (failed)
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
    // OnEditCut deletes the selection only on TRUE, so this must not report success before the
    // system has taken the block.
    return copied;
}

void CKorvolibView::OnEditCopy()
{
    if (IsSelectionMode())
        CopySelection();
}

void CKorvolibView::OnEditCut()
{
    // Objects that did not reach the clipboard stay in the item.
    if (IsSelectionMode() && CopySelection())
        DeleteSelection();
}

void CKorvolibView::OnEditPaste()
{
    if (!m_pDoc || !m_pItem || !(m_nMode == kModeNone || IsSelectionMode()))
        return;
    const UINT format = PartPageFormat();
    // The bytes are copied out inside the inner block, so the clipboard is closed again before any
    // message box appears or the data is parsed. The handle belongs to the clipboard and is not
    // freed.
    std::vector<BYTE> data;
    {
        ClipboardOpen clipboard(m_hWnd);
        if (!clipboard || format == 0 || !::IsClipboardFormatAvailable(format))
            return;
        HANDLE block = ::GetClipboardData(format);
        if (!block)
            return;
        const auto* bytes = static_cast<const BYTE*>(::GlobalLock(block));
        // GlobalSize can be larger than the size asked for at allocation, so data may end with
        // extra bytes that are not part of the page.
        if (bytes)
            data.assign(bytes, bytes + ::GlobalSize(block));
        ::GlobalUnlock(block);
    }
    // The data starts with a two-byte version. A newer one gets its own message instead of the
    // general failure; shorter data is left for ReadPartPage to judge.
    if (data.size() >= 2)
    {
        SHORT version = 0;
        std::memcpy(&version, data.data(), sizeof version);
        if (version > kPartPageVersion)
        {
            AfxMessageBox(IDP_LIB_PART_PAGE_TOO_NEW, MB_OK);
            return;
        }
    }
    AfxBeginWaitCursor();
    CObArray pasted;
    const BOOL read = ReadPartPage(data, *m_pDoc, pasted);
    AfxEndWaitCursor();
    if (!read)
    {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (pasted.GetSize() == 0)
        return;
    // Only now, with objects to paste, the marks of the old selection go.
    if (IsSelectionMode())
        Invert(Mark::mode);
    BOOL fonts = FALSE;
    BOOL bitmaps = FALSE;
    // The limits are reversed so that the first object sets all four sides. Objects (10, 20, 50,
    // 60) and (30, 5, 80, 40) give the box (10, 5, 80, 60).
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    m_selection.clear();
    for (int i = 0; i < pasted.GetSize(); ++i)
    {
        auto* object = static_cast<CKisRect*>(pasted[i]);
        fonts = fonts || object->GetFontCount() > 0;
        bitmaps = bitmaps || object->GetBitmapCount() > 0;
        const RECT* r = object->GetRect();
        box = RECT{std::min(box.left, r->left), std::min(box.top, r->top), std::max(box.right, r->right),
                   std::max(box.bottom, r->bottom)};
        // The count before AddObject is the new object's index, so these two lines must keep their
        // order.
        m_selection.push_back(ObjectCount());
        m_pItem->AddObject(object);
    }
    // Empties the array without deleting the objects, which are now in the item.
    pasted.RemoveAll();
    m_pDoc->PurgeFontsAndBitmaps(bitmaps, fonts, FALSE, FALSE);
    // At the pointer held to the client area, then kept in the visible area (its left and top
    // edges win when the block is larger).
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    POINT pointer{};
    ::GetCursorPos(&pointer);
    if (m_hWnd)
        ScreenToClient(&pointer);
    pointer.x = std::max(pointer.x, client.left);
    pointer.y = std::max(pointer.y, client.top);
    pointer.x = std::min(pointer.x, client.right);
    pointer.y = std::min(pointer.y, client.bottom);
    const RECT visible = VisibleView();
    const CPoint scroll = GetScrollPosition();
    // Client position plus scroll position gives a view point, the scale that VisibleView uses
    // too.
    RECT placed = box;
    ::OffsetRect(&placed, pointer.x + scroll.x - box.left, pointer.y + scroll.y - box.top);
    // Right and bottom are corrected before left and top. With 0 to 400 visible and the pointer at
    // 350, a block 300 wide moves from 350..650 to 100..400. One 500 wide goes to -100..400 and
    // then to 0..500.
    if (placed.right > visible.right)
        ::OffsetRect(&placed, visible.right - placed.right, 0);
    if (placed.bottom > visible.bottom)
        ::OffsetRect(&placed, 0, visible.bottom - placed.bottom);
    if (placed.left < visible.left)
        ::OffsetRect(&placed, visible.left - placed.left, 0);
    if (placed.top < visible.top)
        ::OffsetRect(&placed, 0, visible.top - placed.top);
    ::OffsetRect(&placed, -m_rcItem.left, -m_rcItem.top);
    // placed is in item coordinates by now. All objects get the same offset, so the block keeps
    // its inner layout: a box corner at (10, 5) placed at (110, 25) moves each by (100, 20).
    for (const int index : m_selection)
    {
        CKisRect* object = ObjectAt(index);
        RECT r = *object->GetRect();
        ::OffsetRect(&r, placed.left - box.left, placed.top - box.top);
        object->SetRect(r);
        object->RecalcMetrics();
    }
    // Must follow the loop, since it takes m_rcSel and the line ends from the final rectangles.
    // The repaint of m_rcSel below then shows the objects together with their marks.
    ShowNewSelection(TRUE);
    MarkChanged();
    InvalidateItemRect(m_rcSel);
    std::vector<WORD> added;
    for (const int index : m_selection)
        added.push_back(static_cast<WORD>(index));
    // One record covers all the pasted objects, so a single undo takes back the whole paste.
    PushUndo(CEditUndoStack::kAdd, std::make_unique<CAddUndo>(std::move(added)));
    if (m_hWnd)
        UpdateWindow();
}
