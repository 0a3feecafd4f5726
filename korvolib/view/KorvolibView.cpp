// The item window: creation and binding to its item, drawing, the marks of the selection, the
// hit tests, the status bar panes and the selection of one object.
#include "korvolib/view/KorvolibView.h"

#include "korvo/objects/Cara.h"
#include "korvo/objects/KisRect.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/LibraryFrameLink.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"
#include "lang/KorvoLibResource.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Shows one library item in a scroll view and tracks what is selected in it. BindItem looks the
// item up by group and item number and drops state that belonged to the former one; OnCreate and
// OnUpdate call it. Selection rectangles and points are relative to the item's top left corner:
// mouse points come in through ClientToItem, and drawing adds the item's position again. Marks are
// drawn by inverting pixels, so drawing them a second time removes them. The mode and the
// selection must therefore still describe the marks on screen when they are erased.
IMPLEMENT_DYNCREATE(CKorvolibView, CScrollView)

BEGIN_MESSAGE_MAP(CKorvolibView, CScrollView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
ON_COMMAND(ID_LIB_TOOL_NONE, OnToolNone)
ON_COMMAND(ID_LIB_TOOL_ORDER, OnToolOrder)
ON_COMMAND(ID_LIB_TOOL_LINE, OnToolLine)
ON_COMMAND(ID_LIB_TOOL_ELBOW, OnToolElbow)
ON_UPDATE_COMMAND_UI(ID_LIB_TOOL_NONE, OnUpdateToolNone)
ON_UPDATE_COMMAND_UI(ID_LIB_TOOL_ORDER, OnUpdateToolOrder)
ON_UPDATE_COMMAND_UI(ID_LIB_TOOL_LINE, OnUpdateToolLine)
ON_UPDATE_COMMAND_UI(ID_LIB_TOOL_ELBOW, OnUpdateToolElbow)
ON_COMMAND_RANGE(ID_LIB_ALIGN_LEFT, ID_LIB_ALIGN_HORZ_CENTRES, OnAlign)
ON_COMMAND_RANGE(ID_LIB_CENTRE_VERT, ID_LIB_CENTRE_HORZ, OnCentre)
ON_COMMAND_RANGE(ID_LIB_SAME_WIDTH, ID_LIB_SAME_SIZE, OnSameSize)
ON_COMMAND_RANGE(ID_LIB_DISTRIBUTE_HORZ, ID_LIB_DISTRIBUTE_VERT, OnDistribute)
ON_UPDATE_COMMAND_UI_RANGE(ID_LIB_ALIGN_LEFT, ID_LIB_ALIGN_HORZ_CENTRES, OnUpdateAlign)
ON_UPDATE_COMMAND_UI_RANGE(ID_LIB_CENTRE_VERT, ID_LIB_CENTRE_HORZ, OnUpdateCentre)
ON_UPDATE_COMMAND_UI_RANGE(ID_LIB_SAME_WIDTH, ID_LIB_SAME_SIZE, OnUpdateSameSize)
ON_UPDATE_COMMAND_UI_RANGE(ID_LIB_DISTRIBUTE_HORZ, ID_LIB_DISTRIBUTE_VERT, OnUpdateDistribute)
ON_COMMAND(ID_LIB_SELECT_ALL, OnSelectAll)
ON_COMMAND(ID_LIB_FIX, OnFix)
ON_COMMAND(ID_LIB_UNFIX, OnUnfix)
ON_COMMAND(ID_LIB_DESELECT, OnDeselect)
ON_UPDATE_COMMAND_UI(ID_LIB_SELECT_ALL, OnUpdateSelectAll)
ON_UPDATE_COMMAND_UI(ID_LIB_FIX, OnUpdateFix)
ON_UPDATE_COMMAND_UI(ID_LIB_UNFIX, OnUpdateUnfix)
ON_UPDATE_COMMAND_UI(ID_LIB_DESELECT, OnUpdateDeselect)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
END_MESSAGE_MAP()

namespace
{
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Distance by which handles stand out to the left of and above the frame, and the width of the
// grab zone around it in FrameZone.
constexpr LONG kHandle = 5;
} // namespace

CKorvolibView::CKorvolibView() = default;

CKorvolibView::~CKorvolibView()
{
    // Does nothing after OnDestroy, which has deleted the pen and set the pointer to null.
    delete m_pMarkPen;
}

CKorvolibDoc* CKorvolibView::GetLibraryDocument() const
{
    return dynamic_cast<CKorvolibDoc*>(m_pDocument);
}

BOOL CKorvolibView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CScrollView::PreCreateWindow(cs))
        return FALSE;
    // The application registers the item windows' own class.
    WNDCLASS registered{};
    // GetClassInfo succeeds only if the class is registered; otherwise the class chosen by the
    // base stays.
    if (::GetClassInfo(AfxGetInstanceHandle(), "MyView", &registered))
        cs.lpszClass = "MyView";
    return TRUE;
}

int CKorvolibView::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CScrollView::OnCreate(createStruct) == -1)
        return -1;
    m_pDoc = GetLibraryDocument();
    // CMainFrame::OpenItemWindow sets the document's current group and item just before it creates
    // the frame. Without a library document BindItem leaves the view without an item.
    BindItem(m_pDoc ? m_pDoc->m_nCurrentGroup : 0, m_pDoc ? m_pDoc->m_nCurrentItem : 0);
    m_nMode = kModeNone;
    m_pMarkPen = new CPen(PS_SOLID, 1, kBlack);
    CSeam<CLibraryFrameLink>::Get()->RegisterView(GetParentFrame(), this);
    m_bButtonDown = FALSE;
    m_bMoveKeyDown = FALSE;
    m_selection.reserve(10);
    return 0;
}

void CKorvolibView::OnDestroy()
{
    if (GetCapture() == this)
        ::ReleaseCapture();
    delete m_pMarkPen;
    // The mark functions and the destructor still look at this pointer, so it must not keep the
    // deleted pen's address.
    m_pMarkPen = nullptr;
    m_undo.Clear();
    CScrollView::OnDestroy();
}

void CKorvolibView::OnSetFocus(CWnd* oldWnd)
{
    CScrollView::OnSetFocus(oldWnd);
}

void CKorvolibView::OnKillFocus(CWnd* newWnd)
{
    CScrollView::OnKillFocus(newWnd);
}

// Looks the item up afresh, so it also serves to replace a pointer after the groups were
// exchanged. Numbers out of range or a missing document leave m_pItem null with an empty name and
// rectangle. The numbers themselves are kept even then, and a later kHintRebindItem tries them
// again.
void CKorvolibView::BindItem(int group, int item)
{
    m_pDoc = GetLibraryDocument();
    m_nGroup = group;
    m_nItem = item;
    m_pItem = nullptr;
    COneLib* lib =
        m_pDoc && group >= 0 && group < m_pDoc->GetGroupCount() ? m_pDoc->GetGroup(group) : nullptr;
    if (lib && item >= 0 && item < lib->GetItemCount())
        m_pItem = lib->GetItem(item);
    // The selection and the steps name objects of the item shown before.
    if (GetCapture() == this)
        ::ReleaseCapture();
    m_selection.clear();
    m_undo.Clear();
    m_bButtonDown = FALSE;
    m_bMoveKeyDown = FALSE;
    // A chosen tool outlasts the change of item; the other modes refer to selected objects or a
    // running drag and end here.
    if (m_nMode != kModeElbowTool && m_nMode != kModeLineTool && m_nMode != kModeOrderTool)
        m_nMode = kModeNone;
    if (m_pItem)
    {
        m_strItemName = m_pItem->m_strName;
        m_rcItem = m_pItem->m_rect;
    }
    else
    {
        m_strItemName.Empty();
        m_rcItem = RECT{0, 0, 0, 0};
    }
    // The scroll area is 40 pixels larger than the item: 200 by 100 gives 240 by 140. An empty or
    // inverted rectangle still gives 40 by 40.
    const LONG width = std::max<LONG>(m_rcItem.right - m_rcItem.left, 0) + 40;
    const LONG height = std::max<LONG>(m_rcItem.bottom - m_rcItem.top, 0) + 40;
    SetScrollSizes(MM_TEXT, CSize(width, height));
    if (m_hWnd)
        Invalidate(TRUE);
}

// Both hints go through BindItem, which fetches the item pointer again. Other calls, such as
// UpdateAllViews without a hint, get the base class's handling.
void CKorvolibView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    if (hint == CKorvolibDoc::kHintShowFirstItem)
        BindItem(0, 0);
    else if (hint == CKorvolibDoc::kHintRebindItem)
        BindItem(m_nGroup, m_nItem);
    else
        CScrollView::OnUpdate(sender, hint, hintObject);
}

// ---- Helpers

CObArray* CKorvolibView::Objects() const
{
    return m_pItem ? m_pItem->m_pObjects : nullptr;
}

int CKorvolibView::ObjectCount() const
{
    return m_pItem ? m_pItem->GetObjectCount() : 0;
}

// Also the range check for indexes held in m_selection: callers test for null instead of comparing
// with the count.
CKisRect* CKorvolibView::ObjectAt(int index) const
{
    return index >= 0 && index < ObjectCount() ? m_pItem->GetObject(index) : nullptr;
}

CCara* CKorvolibView::LineAt(int index) const
{
    return dynamic_cast<CCara*>(ObjectAt(index));
}

// The option must be 0 to 3. The array starts with the defaults that CMainFrame gives its own
// options.
LONG CKorvolibView::EditorOption(int option) const
{
    LONG options[4] = {1, 1, 1, 0};
    CSeam<CLibraryFrameLink>::Get()->GetEditorOptions(options);
    return options[option];
}

void CKorvolibView::MarkChanged()
{
    if (m_pDoc)
        m_pDoc->m_bContentChanged = 1;
}

// With the view scrolled by (100,0) and the item at (20,20), the client point (50,30) becomes
// (130,10).
POINT CKorvolibView::ClientToItem(POINT client) const
{
    const CPoint scroll = GetScrollPosition();
    return POINT{client.x + scroll.x - m_rcItem.left, client.y + scroll.y - m_rcItem.top};
}

// Shifts the client area by the scroll position but does not take off the item's position, so the
// result is in view coordinates, not item coordinates.
RECT CKorvolibView::VisibleView() const
{
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    return RECT{client.left + scroll.x, client.top + scroll.y, client.right + scroll.x,
                client.bottom + scroll.y};
}

// Goes the opposite way to ClientToItem, from item to client coordinates. The extra 6 pixels take
// in the handles, which stand outside the frame.
void CKorvolibView::InvalidateItemRect(const RECT& rect)
{
    if (!m_hWnd)
        return;
    const CPoint scroll = GetScrollPosition();
    RECT r = rect;
    ::OffsetRect(&r, m_rcItem.left - scroll.x, m_rcItem.top - scroll.y);
    ::InflateRect(&r, 6, 6);
    InvalidateRect(&r, TRUE);
}

// Prototype 0 takes over the line through CopyFrom. SelectOne calls this, so merely selecting a
// line already affects the prototype; the last test rules out copying a line onto itself.
void CKorvolibView::TakeLineStyle(CCara* line)
{
    CKisRect* prototype = m_pDoc ? m_pDoc->GetPrototype(0) : nullptr;
    if (line && prototype && prototype != line)
        prototype->CopyFrom(line);
}

// ---- Drawing

void CKorvolibView::OnDraw(CDC* dc)
{
    if (!m_pItem)
        return;
    CPen* oldPen = dc->SelectObject(m_pMarkPen);
    dc->SetROP2(R2_COPYPEN);
    // The frame lies one pixel outside the item's rectangle, so objects reaching its edge do not
    // cover it.
    RECT frame = m_rcItem;
    ::InflateRect(&frame, 1, 1);
    DrawRectFrame(dc, &frame);
    const POINT origin = ItemOrigin();
    // Objects are drawn in list order, later ones over earlier ones.
    for (int i = 0; i < ObjectCount(); ++i)
        ObjectAt(i)->Draw(dc, &origin, nullptr, 1.0f);
    dc->SelectObject(oldPen);
    // The marks come last because they invert what is already drawn; only then does a later Invert
    // of the same marks bring the picture back.
    DrawModeMarks(dc);
}

// Shared by painting and Invert(Mark::mode), so marks are erased by the same code that drew them.
// A tool that has not drawn anything yet falls to the default and has no marks.
void CKorvolibView::DrawModeMarks(CDC* dc)
{
    switch (m_nMode)
    {
    case kModeLineSelected:
    case kModeLineDragged:
    case kModeLineKeyMoved:
        DrawLineMarks(dc);
        break;
    case kModeElbowDrawn:
        DrawElbow(dc);
        break;
    case kModeLineDrawn:
        DrawToolLine(dc);
        break;
    case kModeGroup:
    case kModeGroupDragged:
    case kModeGroupKeyMoved:
        // This pair must match the one in InvertSelectionMarks, or part of a group's marks would
        // stay on screen.
        DrawGroupMarks(dc);
        DrawFrameMarks(dc);
        break;
    case kModeSelected:
    case kModeDragged:
    case kModeKeyMoved:
        DrawFrameMarks(dc);
        break;
    case kModeBand:
        // A band started on a fixed object keeps that object's marks beside it.
        if (m_selection.size() == 1)
        {
            if (m_bLine)
                DrawLineMarks(dc);
            else
                DrawFrameMarks(dc);
        }
        DrawBand(dc);
        break;
    default:
        break;
    }
}

// A fixed selection gets the fixed look even if it is resizable.
void CKorvolibView::DrawHandle(CDC* dc, LONG x, LONG y)
{
    DrawSelectionHandle(dc, static_cast<int>(x), static_cast<int>(y),
                        m_bFixed       ? SelectionHandleLook::Fixed
                        : m_bResizable ? SelectionHandleLook::Resizable
                                       : SelectionHandleLook::Plain);
}

void CKorvolibView::DrawFrameMarks(CDC* dc)
{
    if (!m_pMarkPen)
        return;
    CPen* oldPen = dc->SelectObject(m_pMarkPen);
    // R2_NOT inverts the pixels under the pen, so a second pass with the same coordinates restores
    // them.
    const int oldRop = dc->SetROP2(R2_NOT);
    const LONG l = m_rcSel.left + m_rcItem.left;
    const LONG t = m_rcSel.top + m_rcItem.top;
    const LONG r = m_rcSel.right + m_rcItem.left;
    const LONG b = m_rcSel.bottom + m_rcItem.top;
    // Right and bottom are exclusive, hence the -1. LineTo leaves out its end pixel, so each
    // corner is inverted exactly once; drawn twice it would vanish again.
    dc->MoveTo(l, t);
    dc->LineTo(r - 1, t);
    dc->LineTo(r - 1, b - 1);
    dc->LineTo(l, b - 1);
    dc->LineTo(l, t);
    DrawHandle(dc, l - kHandle, t - kHandle);
    DrawHandle(dc, r, t - kHandle);
    DrawHandle(dc, l - kHandle, b + 1);
    DrawHandle(dc, r, b + 1);
    const LONG width = r - l;
    const LONG height = b - t;
    // A smaller frame has no room for middle handles between the corner ones. For l = 100 and r =
    // 160 the middle handle starts at 100 + 30 - 2 = 128.
    if (width > 10 && height > 10)
    {
        const LONG cx = l + width / 2 - 2;
        const LONG cy = t + height / 2 - 2;
        DrawHandle(dc, cx, t - kHandle);
        DrawHandle(dc, cx, b + 1);
        DrawHandle(dc, l - kHandle, cy);
        DrawHandle(dc, r, cy);
    }
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void CKorvolibView::DrawLineMarks(CDC* dc)
{
    if (!m_pMarkPen)
        return;
    CPen* oldPen = dc->SelectObject(m_pMarkPen);
    const int oldRop = dc->SetROP2(R2_NOT);
    const POINT o = ItemOrigin();
    dc->MoveTo(m_ptLineStart.x + o.x, m_ptLineStart.y + o.y);
    dc->LineTo(m_ptLineEnd.x + o.x, m_ptLineEnd.y + o.y);
    // Moved back by 2 pixels so that the handle surrounds the end point instead of starting at it.
    DrawHandle(dc, m_ptLineStart.x + o.x - 2, m_ptLineStart.y + o.y - 2);
    DrawHandle(dc, m_ptLineEnd.x + o.x - 2, m_ptLineEnd.y + o.y - 2);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void CKorvolibView::DrawGroupMarks(CDC* dc)
{
    const BOOL dotted = EditorOption(kOptionDotted) != 0;
    const int style = dotted ? PS_DOT : PS_SOLID;
    CPen linePen(style, 1, kBlack);
    // GDI draws a dotted pen wider than one pixel as solid, so with thick marks on the object
    // frames are solid even if dotted marks are chosen.
    CPen framePen(style, EditorOption(kOptionThick) != 0 ? 2 : 1, kBlack);
    CPen* oldPen = dc->SelectObject(&linePen);
    const int oldRop = dc->SetROP2(R2_NOT);
    // Leaves the gaps of a dotted line untouched instead of filling them with the background
    // colour.
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    const POINT o = ItemOrigin();
    for (const int index : m_selection)
    {
        CKisRect* object = ObjectAt(index);
        if (!object)
            continue;
        if (CCara* line = dynamic_cast<CCara*>(object))
        {
            CPoint start;
            CPoint end;
            line->GetLineEnds(start, end);
            // Lines keep the one pixel pen even with thick marks on. It is selected again each
            // time because a frame before it may have left the other pen in place.
            dc->SelectObject(&linePen);
            dc->MoveTo(start.x + o.x, start.y + o.y);
            dc->LineTo(end.x + o.x, end.y + o.y);
            continue;
        }
        RECT r = *object->GetRect();
        ::OffsetRect(&r, o.x, o.y);
        dc->SelectObject(&framePen);
        DrawRectFrame(dc, &r);
    }
    dc->SetBkMode(oldBk);
    dc->SetROP2(oldRop);
    // The old pen must be back in the device context before the two local pens are destroyed at
    // the end of the function.
    dc->SelectObject(oldPen);
}

void CKorvolibView::DrawElbow(CDC* dc)
{
    if (!m_pMarkPen)
        return;
    CPen* oldPen = dc->SelectObject(m_pMarkPen);
    const int oldRop = dc->SetROP2(R2_NOT);
    const POINT o = ItemOrigin();
    // From (10,10) to (60,40) the corner is (60,10) when the horizontal leg comes first, else
    // (10,40).
    const POINT corner =
        m_bHorzFirst ? POINT{m_ptToolEnd.x, m_ptToolStart.y} : POINT{m_ptToolStart.x, m_ptToolEnd.y};
    dc->MoveTo(m_ptToolStart.x + o.x, m_ptToolStart.y + o.y);
    dc->LineTo(corner.x + o.x, corner.y + o.y);
    dc->LineTo(m_ptToolEnd.x + o.x, m_ptToolEnd.y + o.y);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void CKorvolibView::DrawToolLine(CDC* dc)
{
    if (!m_pMarkPen)
        return;
    CPen* oldPen = dc->SelectObject(m_pMarkPen);
    const int oldRop = dc->SetROP2(R2_NOT);
    const POINT o = ItemOrigin();
    dc->MoveTo(m_ptToolStart.x + o.x, m_ptToolStart.y + o.y);
    dc->LineTo(m_ptToolEnd.x + o.x, m_ptToolEnd.y + o.y);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void CKorvolibView::DrawBand(CDC* dc)
{
    CPen dotted(PS_DOT, 1, kBlack);
    CPen* oldPen = dc->SelectObject(&dotted);
    const int oldRop = dc->SetROP2(R2_NOT);
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    const POINT o = ItemOrigin();
    // The band may be pulled in any direction, so the corners are put in order first. Press
    // (80,20) and last point (30,60) give left 30, top 20, right 81, bottom 61 before the origin
    // is added; the 1 takes in the last pixel.
    const RECT band{std::min(m_ptPress.x, m_ptLast.x) + o.x, std::min(m_ptPress.y, m_ptLast.y) + o.y,
                    std::max(m_ptPress.x, m_ptLast.x) + o.x + 1, std::max(m_ptPress.y, m_ptLast.y) + o.y + 1};
    DrawRectFrame(dc, &band);
    dc->SetBkMode(oldBk);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

// Shows the marks if they are hidden and hides them if they are shown; it does not know which, so
// callers must pair their calls.
void CKorvolibView::Invert(Mark mark)
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    // Shifts the device context by the scroll position as for OnDraw. Without it the marks in a
    // scrolled view would miss those painted there.
    OnPrepareDC(&dc);
    switch (mark)
    {
    case Mark::mode:
        DrawModeMarks(&dc);
        break;
    case Mark::frame:
        DrawFrameMarks(&dc);
        break;
    case Mark::line:
        DrawLineMarks(&dc);
        break;
    case Mark::group:
        DrawGroupMarks(&dc);
        break;
    case Mark::elbow:
        DrawElbow(&dc);
        break;
    case Mark::toolLine:
        DrawToolLine(&dc);
        break;
    case Mark::band:
        DrawBand(&dc);
        break;
    }
}

// Chooses by the selection and m_bLine, not by the mode as Mark::mode does, so it works whatever
// m_nMode holds.
void CKorvolibView::InvertSelectionMarks()
{
    if (m_selection.size() > 1)
    {
        Invert(Mark::group);
        Invert(Mark::frame);
    }
    else if (m_bLine)
        Invert(Mark::line);
    else
        Invert(Mark::frame);
}

// ---- Panes

void CKorvolibView::ShowPointer(POINT item)
{
    CLibraryFrameLink& link = *CSeam<CLibraryFrameLink>::Get();
    CString text;
    text.Format("%4d,%4d", static_cast<int>(item.x), static_cast<int>(item.y));
    link.SetPaneText(kPanePosition, text);
    // PickObject writes its find to m_nHitIndex; the old value is put back so that moving the
    // pointer does not disturb an earlier hit.
    const int kept = m_nHitIndex;
    if (PickObject(item, -1, FALSE))
        link.SetPaneText(kPaneSize, ObjectAt(m_nHitIndex)->GetTypeName());
    else
        link.SetPaneText(kPaneSize, "");
    m_nHitIndex = kept;
}

void CKorvolibView::ShowFrame()
{
    CLibraryFrameLink& link = *CSeam<CLibraryFrameLink>::Get();
    CString text;
    text.Format("%4d,%4d", static_cast<int>(m_rcSel.left), static_cast<int>(m_rcSel.top));
    link.SetPaneText(kPanePosition, text);
    // The size shown is the difference plus one: left 10 and right 50 show 41.
    text.Format("%4d,%4d", static_cast<int>(m_rcSel.right - m_rcSel.left + 1),
                static_cast<int>(m_rcSel.bottom - m_rcSel.top + 1));
    link.SetPaneText(kPaneSize, text);
}

void CKorvolibView::ShowLine()
{
    CLibraryFrameLink& link = *CSeam<CLibraryFrameLink>::Get();
    CString text;
    // For a line the two panes hold its start and end points, not a position and a size.
    text.Format("%4d,%4d", static_cast<int>(m_ptLineStart.x), static_cast<int>(m_ptLineStart.y));
    link.SetPaneText(kPanePosition, text);
    text.Format("%4d,%4d,", static_cast<int>(m_ptLineEnd.x), static_cast<int>(m_ptLineEnd.y));
    link.SetPaneText(kPaneSize, text);
}

// ---- Hit tests

BOOL CKorvolibView::PickObject(POINT point, int skip, BOOL select)
{
    // Among the objects under the point the one with the smallest weight wins, so a small object
    // inside a large one can still be reached. The weights are long long because products of LONG
    // values could overflow.
    int found = -1;
    long long best = 0;
    for (int i = 0; i < ObjectCount(); ++i)
    {
        if (i == skip)
            continue;
        CKisRect* object = ObjectAt(i);
        if (!object->HitTest(point.x, point.y))
            continue;
        const RECT* r = object->GetRect();
        long long weight = 0;
        // A line weighs its width plus height times its line width, another object its area. A
        // line over 100 by 50 with line width 2 weighs 300 and wins against a box of 40 by 30 with
        // 1200.
        if (CCara* line = dynamic_cast<CCara*>(object))
            weight = (std::llabs(static_cast<long long>(r->right) - r->left) +
                      std::llabs(static_cast<long long>(r->bottom) - r->top)) *
                     line->GetLineWidth();
        else
            weight =
                (static_cast<long long>(r->right) - r->left) * (static_cast<long long>(r->bottom) - r->top);
        // At equal weight the object earlier in the list stays.
        if (found < 0 || weight < best)
        {
            found = i;
            best = weight;
        }
    }
    if (found < 0)
        return FALSE;
    // With select the find replaces the whole selection, else only m_nHitIndex changes. When
    // nothing is hit, both stay as they were.
    if (select)
        m_selection.assign(1, found);
    else
        m_nHitIndex = found;
    return TRUE;
}

void CKorvolibView::SelectInRect(const RECT& band)
{
    m_selection.clear();
    for (int i = 0; i < ObjectCount(); ++i)
    {
        const RECT* r = ObjectAt(i)->GetRect();
        // Only objects lying wholly inside the band are taken, edges included. The band must have
        // its corners in order, and the indexes come out ascending.
        if (r->left >= band.left && r->top >= band.top && r->right <= band.right && r->bottom <= band.bottom)
            m_selection.push_back(i);
    }
}

// Returns 0 outside the frame and 5 inside it. A resizable frame also has zones 1 to 4 and 6 to 9
// in the strip around it, numbered down the columns from the left: 1 is top left, 3 bottom left, 9
// bottom right. A frame that is not resizable knows only 5 and 0.
int CKorvolibView::FrameZone(POINT point, const RECT& r) const
{
    if (!m_bResizable)
        return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom ? 5 : 0;
    // Sorts a coordinate into the strip of 5 pixels before the range (0), the range with both ends
    // (1), the strip after it (2) or outside (-1).
    auto band = [](LONG v, LONG low, LONG high) {
        if (v >= low - kHandle && v < low)
            return 0;
        if (v >= low && v <= high)
            return 1;
        if (v > high && v <= high + kHandle)
            return 2;
        return -1;
    };
    const int column = band(point.x, r.left, r.right);
    const int row = band(point.y, r.top, r.bottom);
    if (column < 0 || row < 0)
        return 0;
    // For the frame (10,10,50,40) the point (8,25) is in column 0 and row 1, which gives zone 2,
    // the left edge.
    return row + 3 * column + 1;
}

BOOL CKorvolibView::IsOnLine(POINT point) const
{
    const long long x1 = m_ptLineStart.x, y1 = m_ptLineStart.y, x2 = m_ptLineEnd.x, y2 = m_ptLineEnd.y;
    const long long x = point.x, y = point.y;
    // Without this test points on the line's extension beyond its ends would count as hits.
    if (x < std::min(x1, x2) - 1 || x > std::max(x1, x2) + 1 || y < std::min(y1, y2) - 1 ||
        y > std::max(y1, y2) + 1)
        return FALSE;
    // For a horizontal or vertical line the widened box is already the answer; leaving here also
    // keeps the divisions below from dividing by zero.
    if (x1 == x2 || y1 == y2)
        return TRUE;
    const long long dx = x2 - x1;
    const long long dy = y2 - y1;
    // Dividing by the larger difference keeps the rounding error small. On the line (0,0) to
    // (10,5) the point (4,3) is compared with y = 20 / 10 = 2; the distance 1 is below 2, so it
    // hits.
    if (std::llabs(dy) < std::llabs(dx))
        return std::llabs(y - (x2 * y1 + dy * x - x1 * y2) / dx) < 2;
    return std::llabs(x - (x1 * y2 + y * dx - x2 * y1) / dy) < 2;
}

// 1 is the start, 8 the end, 5 the line between them and 0 a miss. The ends reach 2 pixels each
// way and are tested first, since they mostly lie on the line too; on a very short line the start
// wins.
int CKorvolibView::LineZone(POINT point) const
{
    if (std::abs(point.x - m_ptLineStart.x) < 3 && std::abs(point.y - m_ptLineStart.y) < 3)
        return 1;
    if (std::abs(point.x - m_ptLineEnd.x) < 3 && std::abs(point.y - m_ptLineEnd.y) < 3)
        return 8;
    return IsOnLine(point) ? 5 : 0;
}

// One fixed object makes the group fixed, while m_bAllResizable needs each object to be resizable.
// m_bResizable follows the editor option alone. With unite FALSE only the flags are refreshed and
// m_rcSel stays.
void CKorvolibView::ComputeGroupRect(BOOL unite)
{
    m_bFixed = FALSE;
    m_bAllResizable = TRUE;
    m_bResizable = EditorOption(kOptionResizableGroups) != 0;
    m_bLine = FALSE;
    // Starts inverted so that the first object's rectangle replaces all four values.
    RECT united{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const int index : m_selection)
    {
        CKisRect* object = ObjectAt(index);
        if (!object)
            continue;
        m_bFixed = m_bFixed || object->IsFixed();
        m_bAllResizable = m_bAllResizable && object->IsResizable();
        const RECT* r = object->GetRect();
        united = RECT{std::min(united.left, r->left), std::min(united.top, r->top),
                      std::max(united.right, r->right), std::max(united.bottom, r->bottom)};
    }
    // For an empty selection the inverted start rectangle must not reach m_rcSel.
    if (unite && !m_selection.empty())
        m_rcSel = united;
}

// ---- Selection

void CKorvolibView::SelectOne(int index)
{
    CKisRect* object = ObjectAt(index);
    if (!object)
        return;
    // The marks of an earlier selection must be gone by now: this function inverts only the new
    // ones, and the old positions are overwritten here.
    m_selection.assign(1, index);
    m_rcSel = *object->GetRect();
    m_bFixed = object->IsFixed();
    if (CCara* line = dynamic_cast<CCara*>(object))
    {
        CPoint start;
        CPoint end;
        line->GetLineEnds(start, end);
        m_ptLineStart = start;
        m_ptLineEnd = end;
        TakeLineStyle(line);
        // A line counts as resizable without being asked.
        m_bResizable = TRUE;
        m_bLine = TRUE;
        m_nMode = kModeLineSelected;
        // Drawn only after the end points and flags are set, because the marks are built from
        // them.
        Invert(Mark::line);
        ShowLine();
        return;
    }
    m_bResizable = object->IsResizable();
    m_bLine = FALSE;
    m_nMode = kModeSelected;
    Invert(Mark::frame);
    ShowFrame();
}

void CKorvolibView::Deselect()
{
    // Erased while mode and selection still describe the marks; cleared first, the marks would
    // stay on screen. The drag, key and band modes are not erased here.
    if (m_nMode == kModeSelected || m_nMode == kModeLineSelected || m_nMode == kModeGroup)
        Invert(Mark::mode);
    m_selection.clear();
    m_nMode = kModeNone;
}

LRESULT CKorvolibView::OnHelpHitTest(WPARAM, LPARAM lParam)
{
    // The casts to short keep negative coordinates: -1 arrives as 65535 in LOWORD and becomes -1
    // again.
    const POINT client{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const int kept = m_nHitIndex;
    const BOOL hit = PickObject(ClientToItem(client), -1, FALSE);
    // As in ShowPointer, the question for help leaves the remembered hit unchanged.
    m_nHitIndex = kept;
    return hit ? kHelpObject : kHelpNoObject;
}
