// The layout view's commands on the selection as a whole: select all and none, fix and unfix,
// align, centre on the page, make the same size and space evenly, with their enabling rules.
#include "korvorep/view/KorvolibView.h"

#include "korvo/util/Alignment.h"
#include "korvo/util/ArrangeMenu.h"
#include "korvo/util/LayoutArrange.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/items/Cara.h"
#include "korvorep/view/UndoFixed.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/CmdUI.h"

#include <algorithm>
#include <optional>

namespace
{
// The position of an id in the list ties the command to its line, so the order must be kept. For
// an id without a line the result is empty, and AlignItems then shifts nothing.
std::optional<AlignLine> AlignLineOf(UINT id)
{
    return AlignLineOfCommand(id, {ID_REP_ALIGN_LEFT, ID_REP_ALIGN_RIGHT, ID_REP_ALIGN_TOP,
                                   ID_REP_ALIGN_BOTTOM, ID_REP_ALIGN_HORZ_CENTRE, ID_REP_ALIGN_VERT_CENTRE});
}

} // namespace

// ---- enabling

void CKorvolibView::OnUpdateSelectAll(CCmdUI* cmdUI)
{
    // The modes named here are the resting ones of a selection: 1 has nothing selected, 2 one
    // item, 5 one line and 23 a group. Drags and key moves run in modes of their own, so the
    // command is off while one is under way.
    const BOOL mode = m_nMode == 1 || m_nMode == 2 || m_nMode == 5 || m_nMode == 23;
    cmdUI->Enable(mode && m_pItems && m_selection.size() != m_pItems->size());
}

void CKorvolibView::OnUpdateDeselectAll(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_nMode == 2 || m_nMode == 5 || m_nMode == 23);
}

void CKorvolibView::OnUpdateFixItems(CCmdUI* cmdUI)
{
    // In modes 2 and 5 m_bContainsFixed speaks for the one selected item. In a group the items are
    // asked one by one, and a single unfixed one is enough: with one fixed item among three, both
    // this command and its opposite are enabled.
    BOOL on = FALSE;
    if (m_nMode == 2 || m_nMode == 5)
        on = !m_bContainsFixed;
    else if (m_nMode == 23 && m_pItems)
        on = std::any_of(m_selection.begin(), m_selection.end(),
                         [this](int i) { return !(*m_pItems)[static_cast<std::size_t>(i)]->IsFixed(); });
    cmdUI->Enable(on);
}

void CKorvolibView::OnUpdateUnfixItems(CCmdUI* cmdUI)
{
    BOOL on = FALSE;
    if (m_nMode == 2 || m_nMode == 5)
        on = m_bContainsFixed;
    else if (m_nMode == 23 && m_pItems)
        on = std::any_of(m_selection.begin(), m_selection.end(),
                         [this](int i) { return (*m_pItems)[static_cast<std::size_t>(i)]->IsFixed(); });
    cmdUI->Enable(on);
}

void CKorvolibView::OnUpdateAlign(CCmdUI* cmdUI)
{
    const BOOL mode = m_nMode == 2 || m_nMode == 5 || m_nMode == 23;
    // m_bContainsFixed is true as soon as one selected item is fixed, so a single fixed item
    // blocks the alignment of the whole group. AlignItems tests the same conditions again.
    EnableWithSubmenu(cmdUI, mode && m_selection.size() >= 2 && !m_bContainsFixed);
}

void CKorvolibView::OnUpdateCenter(CCmdUI* cmdUI)
{
    const BOOL mode = m_nMode == 2 || m_nMode == 5 || m_nMode == 23;
    EnableWithSubmenu(cmdUI, mode && !m_selection.empty() && !m_bContainsFixed);
}

void CKorvolibView::OnUpdateSameSize(CCmdUI* cmdUI)
{
    const BOOL mode = m_nMode == 2 || m_nMode == 5 || m_nMode == 23;
    // UpdateSelectionState computes m_bAllResizable for groups. Selecting a single item leaves it
    // untouched, so it counts only together with the test for two or more items.
    EnableWithSubmenu(cmdUI, mode && m_selection.size() >= 2 && !m_bContainsFixed && m_bAllResizable);
}

void CKorvolibView::OnUpdateSpace(CCmdUI* cmdUI)
{
    const BOOL mode = m_nMode == 2 || m_nMode == 5 || m_nMode == 23;
    EnableWithSubmenu(cmdUI, mode && m_selection.size() >= 3 && !m_bContainsFixed);
}

// ---- selection

void CKorvolibView::OnSelectAll()
{
    if (!m_pItems || m_pItems->empty())
        return;
    // Mode 1 has no feedback on the screen. In the others the old one must go before m_selection
    // changes, since a second inversion erases only what the same data drew.
    if (m_nMode != 1)
        InvertFeedback();
    const int count = static_cast<int>(m_pItems->size());
    m_selection.clear();
    for (int i = 0; i < count; ++i)
        m_selection.push_back(i);
    if (count == 1)
    {
        // Selected as a single item, without the line becoming the current line style.
        CKisRect* item = (*m_pItems)[0];
        m_rectSelection = *item->GetRect();
        m_bContainsFixed = item->IsFixed();
        if (auto* line = dynamic_cast<CCara*>(item))
        {
            POINT first{};
            POINT second{};
            line->GetEndPoints(first, second);
            // m_lineEnds holds x and y of the first end at 0 and 1, and those of the second end at
            // 2 and 3. Hit testing and dragging rely on this layout.
            m_lineEnds[0] = first.x;
            m_lineEnds[1] = first.y;
            m_lineEnds[2] = second.x;
            m_lineEnds[3] = second.y;
            m_bLineSelected = TRUE;
            m_bHandlesResizable = TRUE;
            m_nMode = 5;
            InvertFeedback();
            ShowLineEnds();
            return;
        }
        m_bHandlesResizable = item->IsResizable();
        m_bLineSelected = FALSE;
        m_nMode = 2;
        InvertFeedback();
        ShowSelectionRect();
        return;
    }
    UpdateSelectionState(TRUE);
    m_nMode = 23;
    InvertFeedback();
    ShowSelectionRect();
    // A later drag or arrangement measures from this frame, so mode 23 must not be entered without
    // setting it.
    m_rectGroupStart = m_rectSelection;
}

void CKorvolibView::OnDeselectAll()
{
    DeselectAll();
}

// Writes one state to all selected items. Their former states go to the undo stack first, since
// afterwards a mixed group could not be told apart.
void CKorvolibView::FixSelection(BOOL fixed)
{
    if (!m_pItems || m_selection.empty())
        return;
    SaveFixedUndo();
    // Only the handles change: crosses for fixed items.
    if (m_bLineSelected && m_nMode == 5)
        InvertLineSelection();
    else
        InvertSelectionFrame();
    // DrawHandle picks the look of the handles by this flag. The inversion above still needs the
    // old value to erase the old handles, the one below draws the new ones.
    m_bContainsFixed = fixed;
    if (m_bLineSelected && m_nMode == 5)
        InvertLineSelection();
    else
        InvertSelectionFrame();
    for (int index : m_selection)
        (*m_pItems)[static_cast<std::size_t>(index)]->SetFixed(fixed);
    if (CKorvolibDoc* document = GetReportDocument())
        document->m_nLayoutModified = 1;
}

void CKorvolibView::OnFixItems()
{
    FixSelection(TRUE);
}

void CKorvolibView::OnUnfixItems()
{
    FixSelection(FALSE);
}

// ---- arrangement

void CKorvolibView::FinishArrangement()
{
    // The last step of the arrangement commands. Callers erase the feedback, leave the area
    // occupied before in m_rectGroupStart and change the items; here the new geometry is read back
    // and both areas are repainted.
    const RECT old = m_rectGroupStart;
    // Only CenterOnPage gets here with a single item; the other commands need two or more.
    if (m_nMode == 23)
        UpdateSelectionState(TRUE);
    else
    {
        CKisRect* item = (*m_pItems)[static_cast<std::size_t>(m_selection.front())];
        m_rectSelection = *item->GetRect();
        if (auto* line = dynamic_cast<CCara*>(item))
        {
            POINT first{};
            POINT second{};
            line->GetEndPoints(first, second);
            m_lineEnds[0] = first.x;
            m_lineEnds[1] = first.y;
            m_lineEnds[2] = second.x;
            m_lineEnds[3] = second.y;
        }
    }
    if (m_nMode == 5)
        ShowLineEnds();
    else
        ShowSelectionRect();
    InvalidatePageRect(old);
    InvalidatePageRect(m_rectSelection);
    m_rectGroupStart = m_rectSelection;
    UpdateWindow();
}

// Moves each selected item against the frame of the whole selection, so sizes stay and only
// positions change.
void CKorvolibView::AlignItems(UINT id)
{
    if (!m_pItems || m_selection.size() < 2 || m_bContainsFixed)
        return;
    // Has to come before the first SetRect, because it reads the items' present rectangles.
    SaveGeometryUndo();
    if (CKorvolibDoc* document = GetReportDocument())
        document->m_nLayoutModified = 1;
    // The old feedback goes, the new one comes with the repaint of the old and new areas.
    InvertFeedback();
    const RECT s = m_rectSelection;
    m_rectGroupStart = s;
    const std::optional<AlignLine> line = AlignLineOf(id);
    for (int index : m_selection)
    {
        CKisRect* item = (*m_pItems)[static_cast<std::size_t>(index)];
        RECT r = *item->GetRect();
        const SIZE d = line ? AlignmentOffset(*line, s, r) : SIZE{0, 0};
        ::OffsetRect(&r, d.cx, d.cy);
        item->SetRect(&r);
        if (item->NeedsRecalcMetrics())
            item->RecalcMetrics();
    }
    FinishArrangement();
}

// The selection moves as one block: a single offset is worked out from its frame and given to all
// items, so their distances to each other stay.
void CKorvolibView::CenterOnPage(UINT id)
{
    if (!m_pItems || m_selection.empty() || m_bContainsFixed)
        return;
    SaveGeometryUndo();
    if (CKorvolibDoc* document = GetReportDocument())
        document->m_nLayoutModified = 1;
    InvertFeedback();
    const RECT& p = m_rectPage;
    const RECT s = m_rectSelection;
    // In a group m_rectGroupStart is already the current frame. Selecting a single item does not
    // set it, so the item's own rectangle is taken; otherwise FinishArrangement would repaint an
    // unrelated area.
    m_rectGroupStart = m_nMode == 23 ? m_rectGroupStart
                                     : *(*m_pItems)[static_cast<std::size_t>(m_selection.front())]->GetRect();
    const BOOL horizontal = id == ID_REP_CENTRE_HORZ;
    const LONG d = horizontal ? CentreOffset({p.left, p.right}, {s.left, s.right})
                              : CentreOffset({p.top, p.bottom}, {s.top, s.bottom});
    for (int index : m_selection)
    {
        CKisRect* item = (*m_pItems)[static_cast<std::size_t>(index)];
        RECT r = *item->GetRect();
        ::OffsetRect(&r, horizontal ? d : 0, horizontal ? 0 : d);
        item->SetRect(&r);
    }
    FinishArrangement();
}

// Two passes over the selection: the first collects the extents, the second applies their mean.
// Left and top edges stay, the right and bottom ones move.
void CKorvolibView::MakeSameSize(UINT id)
{
    if (!m_pItems || m_selection.size() < 2 || m_bContainsFixed || !m_bAllResizable)
        return;
    SaveGeometryUndo();
    if (CKorvolibDoc* document = GetReportDocument())
        document->m_nLayoutModified = 1;
    InvertFeedback();
    const RECT s = m_rectSelection;
    m_rectGroupStart = s;
    // A line has a width only when it runs across, a height only when it runs down.
    auto extents = [](const CKisRect* item, BOOL& hasWidth, BOOL& hasHeight) {
        hasWidth = TRUE;
        hasHeight = TRUE;
        if (const auto* line = dynamic_cast<const CCara*>(item))
        {
            POINT first{};
            POINT second{};
            line->GetEndPoints(first, second);
            // A vertical line from (50, 10) to (50, 90) has a height of 80 but no width: it
            // neither lowers the mean width nor gets one, which would tilt it.
            hasWidth = first.x != second.x;
            hasHeight = first.y != second.y;
        }
    };
    std::vector<LONG> widths;
    std::vector<LONG> heights;
    for (int index : m_selection)
    {
        const CKisRect* item = (*m_pItems)[static_cast<std::size_t>(index)];
        BOOL hasWidth = FALSE;
        BOOL hasHeight = FALSE;
        extents(item, hasWidth, hasHeight);
        const RECT* r = item->GetRect();
        if (hasWidth)
            widths.push_back(r->right - r->left);
        if (hasHeight)
            heights.push_back(r->bottom - r->top);
    }
    const std::optional<LONG> width = MeanExtent(widths, HalfRounding::AddHalfCut);
    const std::optional<LONG> height = MeanExtent(heights, HalfRounding::AddHalfCut);
    // If no item contributed, as with the widths of vertical lines only, there may be no mean;
    // has_value keeps *width and *height from being read then.
    const BOOL doWidths = (id == ID_REP_SAME_SIZE || id == ID_REP_SAME_WIDTH) && width.has_value();
    const BOOL doHeights = (id == ID_REP_SAME_SIZE || id == ID_REP_SAME_HEIGHT) && height.has_value();
    for (int index : m_selection)
    {
        CKisRect* item = (*m_pItems)[static_cast<std::size_t>(index)];
        BOOL hasWidth = FALSE;
        BOOL hasHeight = FALSE;
        extents(item, hasWidth, hasHeight);
        RECT r = *item->GetRect();
        if (doWidths && hasWidth)
            r.right = r.left + *width;
        if (doHeights && hasHeight)
            r.bottom = r.top + *height;
        item->SetRect(&r);
        if (item->NeedsRecalcMetrics())
            item->RecalcMetrics();
    }
    FinishArrangement();
}

// The spans are collected in selection order and the shifts are read back by the same index: shift
// i belongs to m_selection[i]. Only the chosen axis moves.
void CKorvolibView::SpaceEvenly(UINT id)
{
    if (!m_pItems || m_selection.size() < 3 || m_bContainsFixed)
        return;
    SaveGeometryUndo();
    if (CKorvolibDoc* document = GetReportDocument())
        document->m_nLayoutModified = 1;
    const BOOL across = id == ID_REP_SPACE_ACROSS;
    std::vector<AxisSpan> spans;
    for (int index : m_selection)
    {
        const RECT* r = (*m_pItems)[static_cast<std::size_t>(index)]->GetRect();
        spans.push_back(across ? AxisSpan{r->left, r->right} : AxisSpan{r->top, r->bottom});
    }
    const std::optional<std::vector<LONG>> shifts =
        DistributeShifts(spans, CentreTies::SwapIntoPlace, HalfRounding::AddHalfCut);
    if (!shifts)
        return;
    // Erased only once the shifts exist, so the return above leaves the frames on the screen as
    // they are.
    InvertFeedback();
    const RECT s = m_rectSelection;
    m_rectGroupStart = s;
    for (std::size_t i = 0; i < m_selection.size(); ++i)
    {
        CKisRect* item = (*m_pItems)[static_cast<std::size_t>(m_selection[i])];
        RECT r = *item->GetRect();
        const LONG by = (*shifts)[i];
        ::OffsetRect(&r, across ? by : 0, across ? 0 : by);
        item->SetRect(&r);
    }
    FinishArrangement();
}
