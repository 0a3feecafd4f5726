// Control bars: layout along the frame's edges, docking rows, dragging to dock or float, and
// the idle-time update of their command state.
#include "platform/ui/ControlBar.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/MiniFrameWnd.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/qt/GdiData.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

using namespace korvo::ui;

namespace
{
// How far the mouse must move with the button down before a bar is dragged.
constexpr int kDragThreshold = 4;
// How near an edge of the frame a dropped bar docks there.
constexpr int kDockReach = 48;

QColor SysColour(int index)
{
    return QColor::fromRgb(ToPixel(::GetSysColor(index)));
}

CFrameWnd* FrameAbove(const CWnd* wnd)
{
    for (HWND h = wnd ? ::GetParent(wnd->m_hWnd) : nullptr; h; h = ::GetParent(h))
    {
        CWnd* parent = CWnd::FromHandlePermanent(h);
        if (parent && parent->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(parent);
    }
    return nullptr;
}
} // namespace

// ---- CControlBar ----

CControlBar::CControlBar() = default;

CControlBar::~CControlBar()
{
    if (m_pDockBar)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
}

void CControlBar::SetBarStyle(DWORD style)
{
    m_dwStyle = style & ~CBRS_FLOATING;
    if (IsFloating())
        m_dwStyle |= CBRS_FLOATING;
    if (m_hWnd)
        Invalidate();
}

void CControlBar::EnableDocking(DWORD dockStyle)
{
    m_dwDockStyle = dockStyle & CBRS_ALIGN_ANY;
}

BOOL CControlBar::IsFloating() const
{
    return m_pDockBar && m_pDockBar->m_bFloating ? TRUE : FALSE;
}

BOOL CControlBar::IsHorz() const
{
    return (m_dwStyle & CBRS_ORIENT_HORZ) != 0 ? TRUE : FALSE;
}

BOOL CControlBar::IsVisible() const
{
    return m_hWnd && (GetStyle() & WS_VISIBLE) ? TRUE : FALSE;
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    return m_pDockSite ? m_pDockSite : FrameAbove(this);
}

CFrameWnd* CControlBar::CommandTarget() const
{
    return GetDockingFrame();
}

CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CSize size(m_rectBorders.left + m_rectBorders.right, m_rectBorders.top + m_rectBorders.bottom);
    if (stretch)
    {
        if (horz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD mode)
{
    // Bit 0 of the mode asks for the full length along the edge, bit 1 for a horizontal one.
    return CalcFixedLayout((mode & 0x1) != 0, (mode & 0x2) != 0);
}

void CControlBar::SetBorders(int left, int top, int right, int bottom)
{
    m_rectBorders = CRect(left, top, right, bottom);
}

BOOL CControlBar::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = FrameWindowClass();
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

BOOL CControlBar::PreTranslateMessage(MSG* msg)
{
    return CWnd::PreTranslateMessage(msg);
}

void CControlBar::PostNcDestroy()
{
    if (m_bAutoDelete)
        delete this;
}

int CControlBar::OnCreate(LPCREATESTRUCT)
{
    if (CFrameWnd* frame = FrameAbove(this))
    {
        // Bars made inside a floating frame belong to the frame they dock into.
        if (auto* mini = dynamic_cast<CMiniDockFrameWnd*>(frame); mini && mini->m_pDockSite)
            frame = mini->m_pDockSite;
        m_pDockSite = frame;
        frame->AddControlBar(this);
    }
    return 0;
}

void CControlBar::OnDestroy()
{
    if (m_pDockBar)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite)
    {
        m_pDockSite->RemoveControlBar(this);
        m_pDockSite = nullptr;
    }
    Default();
}

BOOL CControlBar::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

CRect CControlBar::InsideRect() const
{
    CRect rect;
    GetClientRect(&rect);
    rect.left += m_rectBorders.left;
    rect.top += m_rectBorders.top;
    rect.right -= m_rectBorders.right;
    rect.bottom -= m_rectBorders.bottom;
    if ((m_dwStyle & CBRS_GRIPPER) && !IsFloating())
    {
        if (IsHorz())
            rect.left += kGripperSize;
        else
            rect.top += kGripperSize;
    }
    return rect;
}

bool CControlBar::OnGripper(CPoint) const
{
    // A bar that may dock is taken hold of anywhere its items leave free.
    return m_dwDockStyle != 0 && m_pDockSite != nullptr;
}

void CControlBar::DrawBarBackground(CDC*)
{
    QImage* image = ClientImage(m_hWnd);
    if (!image)
        return;
    QPainter painter(image);
    const QRect all = image->rect();
    painter.fillRect(all, SysColour(COLOR_BTNFACE));
    const QColor light = SysColour(COLOR_BTNHIGHLIGHT);
    const QColor shadow = SysColour(COLOR_BTNSHADOW);
    // The 3D edges the bar's border style asks for.
    if (m_dwStyle & CBRS_BORDER_TOP)
    {
        painter.fillRect(QRect(0, 0, all.width(), 1), shadow);
        painter.fillRect(QRect(0, 1, all.width(), 1), light);
    }
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
    {
        painter.fillRect(QRect(0, all.height() - 2, all.width(), 1), shadow);
        painter.fillRect(QRect(0, all.height() - 1, all.width(), 1), light);
    }
    if (m_dwStyle & CBRS_BORDER_LEFT)
        painter.fillRect(QRect(0, 0, 1, all.height()), light);
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        painter.fillRect(QRect(all.width() - 1, 0, 1, all.height()), shadow);
    if ((m_dwStyle & CBRS_GRIPPER) && !IsFloating())
    {
        // Two raised ridges to take hold of.
        for (int i = 0; i < 2; ++i)
        {
            if (IsHorz())
            {
                const QRect ridge(m_rectBorders.left + 1 + i * 3, m_rectBorders.top + 2, 3,
                                  all.height() - m_rectBorders.top - m_rectBorders.bottom - 4);
                painter.fillRect(QRect(ridge.left(), ridge.top(), 1, ridge.height()), light);
                painter.fillRect(QRect(ridge.left() + 1, ridge.top(), 1, ridge.height()), shadow);
            }
            else
            {
                const QRect ridge(m_rectBorders.left + 2, m_rectBorders.top + 1 + i * 3,
                                  all.width() - m_rectBorders.left - m_rectBorders.right - 4, 3);
                painter.fillRect(QRect(ridge.left(), ridge.top(), ridge.width(), 1), light);
                painter.fillRect(QRect(ridge.left(), ridge.top() + 1, ridge.width(), 1), shadow);
            }
        }
    }
    painter.end();
    ClientImageChanged(m_hWnd, all);
}

void CControlBar::OnLButtonDown(UINT, CPoint point)
{
    if (!OnGripper(point) || !m_dwDockStyle)
    {
        Default();
        return;
    }
    m_dragStart = point;
    ClientToScreen(&m_dragStart);
    m_dragging = false;
    SetCapture();
}

void CControlBar::OnMouseMove(UINT flags, CPoint point)
{
    if (GetCapture() == this && (flags & MK_LBUTTON))
    {
        CPoint screen = point;
        ClientToScreen(&screen);
        if (!m_dragging && (std::abs(screen.x - m_dragStart.x) > kDragThreshold ||
                            std::abs(screen.y - m_dragStart.y) > kDragThreshold))
        {
            m_dragging = true;
            ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
        }
        return;
    }
    Default();
}

void CControlBar::OnLButtonUp(UINT, CPoint point)
{
    if (GetCapture() != this)
    {
        Default();
        return;
    }
    const bool dragging = m_dragging;
    m_dragging = false;
    ::ReleaseCapture();
    if (dragging)
    {
        CPoint screen = point;
        ClientToScreen(&screen);
        EndDrag(screen, false);
    }
}

void CControlBar::OnCaptureChanged(CWnd*)
{
    m_dragging = false;
}

void CControlBar::OnLButtonDblClk(UINT, CPoint point)
{
    CFrameWnd* frame = GetDockingFrame();
    if (!m_dwDockStyle || !frame)
    {
        Default();
        return;
    }
    // A double click floats a docked bar where it is, and docks a floating one where it was.
    if (IsFloating())
    {
        frame->DockControlBar(this, m_uMRUDockID);
    }
    else
    {
        CRect rect;
        GetWindowRect(&rect);
        frame->FloatControlBar(this, rect.TopLeft(), m_dwStyle & CBRS_ALIGN_ANY);
    }
    (void)point;
}

UINT CControlBar::DropTarget(CPoint screen, DWORD& style) const
{
    CFrameWnd* frame = GetDockingFrame();
    style = m_dwStyle & CBRS_ALIGN_ANY;
    if (!frame)
        return 0;
    CRect client;
    frame->GetClientRect(&client);
    frame->ClientToScreen(&client);
    if (!client.PtInRect(screen))
        return 0;
    struct Side
    {
        UINT id;
        DWORD align;
        int distance;
    };
    const Side sides[] = {{AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP, screen.y - client.top},
                          {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM, client.bottom - screen.y},
                          {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT, screen.x - client.left},
                          {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT, client.right - screen.x}};
    const Side* best = nullptr;
    for (const Side& side : sides)
    {
        if (!(m_dwDockStyle & side.align) || side.distance > kDockReach)
            continue;
        if (!frame->GetDlgItem(static_cast<int>(side.id)))
            continue;
        if (!best || side.distance < best->distance)
            best = &side;
    }
    if (!best)
        return 0;
    style = best->align;
    return best->id;
}

void CControlBar::EndDrag(CPoint screen, bool cancel)
{
    CFrameWnd* frame = GetDockingFrame();
    if (cancel || !frame)
        return;
    DWORD style = 0;
    const UINT target = DropTarget(screen, style);
    if (target)
    {
        const CRect drop(screen, CSize(1, 1));
        frame->DockControlBar(this, target, &drop);
    }
    else
    {
        frame->FloatControlBar(this, screen, m_dwStyle & CBRS_ALIGN_ANY);
    }
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    if (CFrameWnd* target = CommandTarget())
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

// ---- CDockBar ----

CDockBar::~CDockBar()
{
    for (const auto& row : m_rows)
    {
        for (CControlBar* bar : row)
        {
            if (bar->m_pDockBar == this)
                bar->m_pDockBar = nullptr;
        }
    }
}

BOOL CDockBar::Create(CWnd* parent, DWORD style, UINT id)
{
    m_dwStyle = style & CBRS_ALL;
    return CWnd::Create(nullptr, nullptr, (style & ~CBRS_ALL) | WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                        parent, id);
}

int CDockBar::GetDockedCount() const
{
    int count = 0;
    for (const auto& row : m_rows)
        count += static_cast<int>(row.size());
    return count;
}

bool CDockBar::FindBar(const CControlBar* bar, int& row, int& column) const
{
    for (std::size_t r = 0; r < m_rows.size(); ++r)
    {
        for (std::size_t c = 0; c < m_rows[r].size(); ++c)
        {
            if (m_rows[r][c] == bar)
            {
                row = static_cast<int>(r);
                column = static_cast<int>(c);
                return true;
            }
        }
    }
    return false;
}

namespace
{
// The bar takes on the side of the dock bar it joins.
void TakeSide(CControlBar* bar, CDockBar* dockBar)
{
    const DWORD align =
        dockBar->m_bFloating ? (bar->m_dwStyle & CBRS_ALIGN_ANY) : (dockBar->m_dwStyle & CBRS_ALIGN_ANY);
    DWORD style = (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY | CBRS_FLOATING)) | align;
    if (dockBar->m_bFloating)
        style |= CBRS_FLOATING;
    else if (align & CBRS_ALIGN_TOP)
        style |= CBRS_BORDER_BOTTOM;
    else if (align & CBRS_ALIGN_BOTTOM)
        style |= CBRS_BORDER_TOP;
    else if (align & CBRS_ALIGN_LEFT)
        style |= CBRS_BORDER_RIGHT;
    else if (align & CBRS_ALIGN_RIGHT)
        style |= CBRS_BORDER_LEFT;
    bar->m_dwStyle = style;
}
} // namespace

void CDockBar::DockControlBar(CControlBar* bar, LPCRECT rect)
{
    if (!bar || !bar->m_hWnd)
        return;
    int oldRow = 0;
    int oldColumn = 0;
    if (FindBar(bar, oldRow, oldColumn))
        RemoveControlBar(bar);
    TakeSide(bar, this);
    if (::GetParent(bar->m_hWnd) != m_hWnd)
        bar->SetParent(this);
    bar->m_pDockBar = this;
    if (!rect || m_rows.empty())
    {
        m_rows.push_back({bar});
    }
    else
    {
        // The row under the point of the drop, or a new row before the first or after the last.
        CPoint point((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
        ScreenToClient(&point);
        const bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
        const int along = horz ? point.x : point.y;
        const int across = horz ? point.y : point.x;
        int start = 0;
        bool placed = false;
        for (std::size_t r = 0; r < m_rows.size() && !placed; ++r)
        {
            int thickness = 0;
            for (CControlBar* other : m_rows[r])
            {
                if (!other->IsVisible())
                    continue;
                const CSize size = other->CalcFixedLayout(FALSE, horz);
                thickness = std::max(thickness, static_cast<int>(horz ? size.cy : size.cx));
            }
            if (across < start + thickness)
            {
                // Before the first bar whose middle lies past the point.
                std::size_t column = 0;
                int position = 0;
                for (; column < m_rows[r].size(); ++column)
                {
                    const CSize size = m_rows[r][column]->CalcFixedLayout(FALSE, horz);
                    const int length = horz ? size.cx : size.cy;
                    if (along < position + length / 2)
                        break;
                    position += length;
                }
                m_rows[r].insert(m_rows[r].begin() + static_cast<std::ptrdiff_t>(column), bar);
                placed = true;
            }
            start += thickness;
        }
        if (!placed)
        {
            if (across < 0)
                m_rows.insert(m_rows.begin(), {bar});
            else
                m_rows.push_back({bar});
        }
    }
    LayoutBars();
}

void CDockBar::DockControlBarAt(CControlBar* bar, int row, int column)
{
    if (!bar || !bar->m_hWnd)
        return;
    int oldRow = 0;
    int oldColumn = 0;
    if (FindBar(bar, oldRow, oldColumn))
        RemoveControlBar(bar);
    TakeSide(bar, this);
    if (::GetParent(bar->m_hWnd) != m_hWnd)
        bar->SetParent(this);
    bar->m_pDockBar = this;
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
    {
        m_rows.push_back({bar});
    }
    else
    {
        auto& line = m_rows[static_cast<std::size_t>(row)];
        const auto at =
            std::clamp<std::size_t>(static_cast<std::size_t>(std::max(column, 0)), 0, line.size());
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), bar);
    }
    LayoutBars();
}

BOOL CDockBar::RemoveControlBar(CControlBar* bar)
{
    bool found = false;
    for (auto row = m_rows.begin(); row != m_rows.end();)
    {
        const auto before = row->size();
        std::erase(*row, bar);
        found = found || row->size() != before;
        if (row->empty())
            row = m_rows.erase(row);
        else
            ++row;
    }
    if (found && bar->m_pDockBar == this)
        bar->m_pDockBar = nullptr;
    if (found && m_hWnd)
        LayoutBars();
    return found ? TRUE : FALSE;
}

CSize CDockBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    const bool horzBar = (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || m_bFloating;
    int length = 0;
    int thickness = 0;
    for (const auto& row : m_rows)
    {
        int rowLength = 0;
        int rowThickness = 0;
        for (CControlBar* bar : row)
        {
            if (!bar->IsVisible())
                continue;
            const CSize size = bar->CalcFixedLayout(FALSE, bar->IsHorz());
            rowLength += horzBar ? size.cx : size.cy;
            rowThickness = std::max(rowThickness, static_cast<int>(horzBar ? size.cy : size.cx));
        }
        length = std::max(length, rowLength);
        thickness += rowThickness;
    }
    if (stretch && !m_bFloating)
        length = 32767;
    (void)horz;
    return horzBar ? CSize(length, thickness) : CSize(thickness, length);
}

void CDockBar::LayoutBars()
{
    if (!m_hWnd)
        return;
    const bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || m_bFloating;
    int across = 0;
    for (const auto& row : m_rows)
    {
        int along = 0;
        int thickness = 0;
        for (CControlBar* bar : row)
        {
            if (!bar->IsVisible())
                continue;
            const CSize size = bar->CalcFixedLayout(FALSE, bar->IsHorz());
            if (horz)
                bar->SetWindowPos(nullptr, along, across, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            else
                bar->SetWindowPos(nullptr, across, along, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            along += horz ? size.cx : size.cy;
            thickness = std::max(thickness, static_cast<int>(horz ? size.cy : size.cx));
        }
        across += thickness;
    }
    Invalidate();
}

void CDockBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CDockBar::OnPaint()
{
    CPaintDC dc(this);
    QImage* image = ClientImage(m_hWnd);
    if (!image)
        return;
    QPainter painter(image);
    painter.fillRect(image->rect(), SysColour(COLOR_BTNFACE));
    painter.end();
    ClientImageChanged(m_hWnd, image->rect());
}

void CDockBar::OnSize(UINT, int, int)
{
    LayoutBars();
}

LRESULT CDockBar::OnSizeParent(WPARAM, LPARAM)
{
    return 0;
}

// ---- Layout of a frame ----

CRect RepositionControlBars(CWnd* parent, const CRect& rect, UINT leftOver)
{
    CRect remaining = rect;
    if (!parent || !parent->m_hWnd)
        return remaining;
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children)
    {
        // Every control bar takes part, whatever its id (tool bars of the programs have their own).
        if (static_cast<UINT>(::GetDlgCtrlID(child)) == leftOver)
            continue;
        auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child));
        if (!bar)
            continue;
        const DWORD align = bar->m_dwStyle & CBRS_ALIGN_ANY;
        if (!(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE) || !align)
            continue;
        const BOOL horz = (align & CBRS_ORIENT_HORZ) != 0;
        CSize size = bar->CalcFixedLayout(TRUE, horz);
        size.cx = std::min(size.cx, static_cast<LONG>(std::max(0, remaining.Width())));
        size.cy = std::min(size.cy, static_cast<LONG>(std::max(0, remaining.Height())));
        CRect place = remaining;
        if (align & CBRS_ALIGN_TOP)
        {
            place.bottom = place.top + size.cy;
            remaining.top += size.cy;
        }
        else if (align & CBRS_ALIGN_BOTTOM)
        {
            place.top = place.bottom - size.cy;
            remaining.bottom -= size.cy;
        }
        else if (align & CBRS_ALIGN_LEFT)
        {
            place.right = place.left + size.cx;
            remaining.left += size.cx;
        }
        else
        {
            place.left = place.right - size.cx;
            remaining.right -= size.cx;
        }
        CRect now;
        bar->GetWindowRect(&now);
        parent->ScreenToClient(&now);
        if (now != place)
            bar->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                              SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (leftOver)
    {
        if (HWND pane = ::GetDlgItem(parent->m_hWnd, static_cast<int>(leftOver)))
        {
            RECT now;
            ::GetWindowRect(pane, &now);
            POINT corner{now.left, now.top};
            ::ScreenToClient(parent->m_hWnd, &corner);
            if (corner.x != remaining.left || corner.y != remaining.top ||
                now.right - now.left != remaining.Width() || now.bottom - now.top != remaining.Height())
                ::SetWindowPos(pane, nullptr, remaining.left, remaining.top, std::max(0, remaining.Width()),
                               std::max(0, remaining.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return remaining;
}
