// A window's own scroll bars as a band of its non-client area, the forms of the scroll bar
// functions for controls, and scrolling the backing image of a window.
#include "platform/ui/WindowScrollBars.h"

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/ScrollCodes.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowSurface.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

namespace korvo::ui
{
namespace
{
// Gives a window its own two scroll bars, kept as one ScrollBarsPart among the window's non-client
// parts and made when a setter first needs it. The scroll functions change the SCROLLINFO held
// there, and Apply copies it to the Qt bars. In the other direction, a Qt slider action becomes
// WM_HSCROLL or WM_VSCROLL, and the program's handler decides the position by calling back into
// the setters. Handlers can destroy the window, so code that has sent a message or changed the
// layout looks the part up again. SB_CTL calls go to the control, mostly as SBM_* messages.
struct BarState
{
    // A new bar starts with range 0 to 100, no page and position 0. A position set before a range
    // is therefore limited to 100.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    bool shown = false;
    bool enabled = true;
    // True from the first thumb move until Released has had its SB_THUMBPOSITION handled.
    // Meanwhile GetScrollInfo reports nTrackPos instead of nPos.
    bool tracking = false;
};

// The highest position the thumb can take. With range 0 to 99 and page 10 it is 99 - 10 + 1 = 90,
// where the last page just fits; without a page it is nMax. The result does not fall below nMin,
// so the std::clamp in ClampPosition gets ordered bounds even when the page exceeds the range.
int MaxPosition(const SCROLLINFO& info)
{
    const int page = static_cast<int>(std::min<UINT>(info.nPage, 0x7FFFFFFF));
    return std::max(info.nMin, page > 0 ? info.nMax - page + 1 : info.nMax);
}

// A range that cannot scroll: no bar is needed.
bool CannotScroll(const SCROLLINFO& info)
{
    if (info.nMin >= info.nMax)
        return true;
    // The range includes both ends: 0 to 9 has ten units, so page 10 gives 10 > 9 and nothing is
    // left to scroll, while page 9 still leaves one step. The subtraction is done in 64 bits
    // because nMax - nMin may not fit an int.
    return info.nPage > 0 &&
           static_cast<long long>(info.nPage) > static_cast<long long>(info.nMax) - info.nMin;
}

// The window's two bars, right and bottom of the client area, and the box where they meet.
class ScrollBarsPart final : public NonClientPart
{
public:
    ScrollBarsPart(HWND hwnd, QWidget* parent) : NonClientPart(kScrollBarOrder), m_hwnd(hwnd)
    {
        for (int bar = SB_HORZ; bar <= SB_VERT; ++bar)
        {
            auto* widget = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, parent);
            widget->hide();
            // A click on the bar must not take the keyboard focus from the window's contents.
            widget->setFocusPolicy(Qt::NoFocus);
            // Qt emits actionTriggered after moving the slider position but before changing the
            // value, which lets Action ask the program first.
            QObject::connect(widget, &QAbstractSlider::actionTriggered, widget,
                             [this, bar](int action) { Action(bar, action); });
            QObject::connect(widget, &QAbstractSlider::sliderReleased, widget,
                             [this, bar] { Released(bar); });
            m_widgets[bar] = widget;
            Apply(bar);
        }
    }

    // The bars are children of the window's widget and may already have been deleted with it,
    // hence the QPointer test. deleteLater is needed because this can run inside a signal of the
    // same bar, when a handler called through Send destroys the window.
    ~ScrollBarsPart() override
    {
        for (QPointer<QScrollBar>& widget : m_widgets)
        {
            if (widget)
            {
                widget->hide();
                widget->deleteLater();
            }
        }
    }

    // The vertical bar takes its width from the right and the horizontal bar its height from the
    // bottom. A hidden bar takes nothing, so a change of shown has to be followed by
    // UpdateNonClient.
    QMargins Margins(const QRect&) const override
    {
        return QMargins(0, 0, m_state[SB_VERT].shown ? ::GetSystemMetrics(SM_CXVSCROLL) : 0,
                        m_state[SB_HORZ].shown ? ::GetSystemMetrics(SM_CYHSCROLL) : 0);
    }

    void Place(const QRect&, const QRect& inner) override
    {
        if (QScrollBar* horz = m_widgets[SB_HORZ])
        {
            // QRect::bottom() is the last row inside: with top 0 and height 200 it is 199, so the
            // bar starts at row 200, directly below the client area. The vertical bar uses right()
            // + 1 in the same way.
            horz->setGeometry(inner.left(), inner.bottom() + 1, inner.width(),
                              ::GetSystemMetrics(SM_CYHSCROLL));
            horz->setVisible(m_state[SB_HORZ].shown);
            horz->raise();
        }
        if (QScrollBar* vert = m_widgets[SB_VERT])
        {
            vert->setGeometry(inner.right() + 1, inner.top(), ::GetSystemMetrics(SM_CXVSCROLL),
                              inner.height());
            vert->setVisible(m_state[SB_VERT].shown);
            vert->raise();
        }
    }

    void Paint(QPainter& painter, const QRect&, const QRect& inner) override
    {
        // Each bar is only as long as the client edge beside it, so with both shown a square at
        // the lower right belongs to neither and is filled here.
        if (m_state[SB_HORZ].shown && m_state[SB_VERT].shown)
        {
            const QRect corner(inner.right() + 1, inner.bottom() + 1, ::GetSystemMetrics(SM_CXVSCROLL),
                               ::GetSystemMetrics(SM_CYHSCROLL));
            painter.fillRect(corner, QColor::fromRgb(ToPixel(::GetSysColor(COLOR_BTNFACE))));
        }
    }

    BarState& State(int bar) { return m_state[bar]; }

    // The toolkit's bar shows the state.
    void Apply(int bar)
    {
        QScrollBar* widget = m_widgets[bar];
        if (!widget)
            return;
        const SCROLLINFO& info = m_state[bar].info;
        // Moving the slider from code also runs a slider action. Without the blocker it would
        // reach Action and be reported to the window as if the user had scrolled.
        const QSignalBlocker blocker(widget);
        widget->setRange(info.nMin, MaxPosition(info));
        // The page is limited to what an int holds, and a bar without a page still moves by 1 when
        // its trough is clicked.
        widget->setPageStep(info.nPage > 0 ? static_cast<int>(std::min<UINT>(info.nPage, 0x7FFFFFFF)) : 1);
        widget->setSingleStep(1);
        if (!m_state[bar].tracking)
            widget->setSliderPosition(info.nPos);
        widget->setValue(info.nPos);
        // Two conditions must hold: EnableScrollBar has not switched the bar off, and the range
        // can scroll. A bar kept by SIF_DISABLENOSCROLL is greyed here.
        widget->setEnabled(m_state[bar].enabled && !CannotScroll(info));
    }

private:
    void Send(int bar, UINT code, int position)
    {
        const UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
        const QPoint cursor = QCursor::pos();
        // The high word has room for 16 bits: position 70000 arrives as 4464. The zero lParam
        // tells the handler that the message comes from the window's own bar and not from a
        // control.
        MSG msg{m_hwnd, message,          MAKEWPARAM(code, static_cast<WORD>(position)),
                0,      ::GetTickCount(), {cursor.x(), cursor.y()}};
        DeliverInputMessage(msg);
    }

    // Turns one slider action into a scroll message, then shows the position the program chose.
    // Actions without a scroll code are ignored.
    void Action(int bar, int action)
    {
        // The widget and handle are copied to locals because the handler run by Send may delete
        // this part, after which its members must not be read.
        QPointer<QScrollBar> widget = m_widgets[bar];
        const HWND hwnd = m_hwnd;
        UINT code = SB_ENDSCROLL;
        if (!ScrollCodeForSliderAction(action, code))
            return;
        const int track = widget ? widget->sliderPosition() : 0;
        if (code == SB_THUMBTRACK)
        {
            m_state[bar].tracking = true;
            // Stored before sending, so that a handler asking for SIF_TRACKPOS gets the position
            // this message is about.
            m_state[bar].info.nTrackPos = track;
        }
        Send(bar, code, track);
        // The window may be gone, or this part with it.
        if (!::IsWindow(hwnd) || !widget || FindNonClientPart<ScrollBarsPart>(hwnd) != this)
            return;
        // The bar shows what the program made of it; a dragged thumb stays under the mouse.
        if (code != SB_THUMBTRACK)
        {
            // Qt copies the slider position into the value once this signal returns. Writing nPos
            // back makes the bar end where the program put it, or stay where it was if the handler
            // did nothing.
            widget->setSliderPosition(m_state[bar].info.nPos);
            Send(bar, SB_ENDSCROLL, 0);
        }
    }

    // Ends a drag: SB_THUMBPOSITION with the last tracked position, then SB_ENDSCROLL, then the
    // bar takes the program's position. A thumb pressed and released without moving has not set
    // tracking and sends nothing here.
    void Released(int bar)
    {
        QPointer<QScrollBar> widget = m_widgets[bar];
        const HWND hwnd = m_hwnd;
        if (!m_state[bar].tracking)
            return;
        const int track = m_state[bar].info.nTrackPos;
        Send(bar, SB_THUMBPOSITION, track);
        if (!::IsWindow(hwnd) || FindNonClientPart<ScrollBarsPart>(hwnd) != this)
            return;
        // Cleared only after SB_THUMBPOSITION was handled, so its handler could still read the
        // full track position. The Apply below then puts the thumb on nPos.
        m_state[bar].tracking = false;
        Send(bar, SB_ENDSCROLL, 0);
        if (::IsWindow(hwnd) && FindNonClientPart<ScrollBarsPart>(hwnd) == this)
            Apply(bar);
    }

    HWND m_hwnd;
    BarState m_state[2];
    QPointer<QScrollBar> m_widgets[2];
};

bool IsOwnBar(int bar)
{
    return bar == SB_HORZ || bar == SB_VERT;
}

// Finds the window's part, or makes it when make is true. It gives null with the last error set
// for a wrong thread or window, and null without an error when the window simply has no bars yet.
ScrollBarsPart* PartOf(HWND hwnd, bool make)
{
    if (!IsUiThread())
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->widget)
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto* part = FindNonClientPart<ScrollBarsPart>(hwnd);
    if (!part && make)
    {
        auto made = std::make_unique<ScrollBarsPart>(hwnd, record->widget);
        // The raw pointer is taken first, since made gives up its ownership in the next call.
        part = made.get();
        AddNonClientPart(hwnd, std::move(made));
    }
    return part;
}

// Shows or hides one bar and keeps the style bits and the client area in step.
void ShowBar(HWND hwnd, ScrollBarsPart& part, int bar, bool show)
{
    BarState& state = part.State(bar);
    if (state.shown == show)
        return;
    // Both shown and the style bit are set before UpdateNonClient, because the layout reads shown
    // through Margins.
    state.shown = show;
    if (WindowRecord* record = FindWindowRecord(hwnd))
    {
        const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        record->style = show ? (record->style | bit) : (record->style & ~bit);
    }
    UpdateNonClient(hwnd);
}

// After a change of range or page: hidden when it cannot scroll, unless asked to stay
// (disabled) instead.
void FollowRange(HWND hwnd, ScrollBarsPart& part, int bar, bool keepDisabled)
{
    BarState& state = part.State(bar);
    const bool cannot = CannotScroll(state.info);
    if (cannot && keepDisabled)
        ShowBar(hwnd, part, bar, true);
    else
        ShowBar(hwnd, part, bar, !cannot);
}

void ClampPosition(SCROLLINFO& info)
{
    info.nPos = std::clamp(info.nPos, info.nMin, MaxPosition(info));
}
} // namespace
} // namespace korvo::ui

using namespace korvo::ui;

// Changes the parts named in fMask, first range, then page, then position, so that the page is
// limited by the new range and the position by both. The redraw argument matters for SB_CTL only.
// A result of 0 is either a failure or position 0.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (!info)
        return 0;
    if (bar == SB_CTL)
        return static_cast<int>(
            ::SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    if (!IsOwnBar(bar))
        return 0;
    ScrollBarsPart* part = PartOf(hwnd, true);
    if (!part)
        return 0;
    SCROLLINFO& state = part->State(bar).info;
    if (info->fMask & SIF_RANGE)
    {
        state.nMin = info->nMin;
        state.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
    {
        const long long span = static_cast<long long>(state.nMax) - state.nMin + 1;
        // The page can be at most the whole range: 500 with range 0 to 99 becomes 100. An inverted
        // range has no positive span and gives page 0.
        state.nPage = static_cast<UINT>(std::clamp<long long>(info->nPage, 0, std::max<long long>(span, 0)));
    }
    if (info->fMask & SIF_POS)
        state.nPos = info->nPos;
    ClampPosition(state);
    // Saved now because state refers into the part, which may be gone after FollowRange changes
    // the layout. For the same reason part is looked up again below.
    const int position = state.nPos;
    if (info->fMask & (SIF_RANGE | SIF_PAGE))
        FollowRange(hwnd, *part, bar, (info->fMask & SIF_DISABLENOSCROLL) != 0);
    if ((part = PartOf(hwnd, false)))
        part->Apply(bar);
    return position;
}

// Fills the fields fMask asks for and leaves the others as they were. Asking does not create bars:
// without them the answer is FALSE, unless a control reports its inner bars.
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    if (!info)
        return FALSE;
    if (bar == SB_CTL)
        return ::SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
    if (!IsOwnBar(bar))
        return FALSE;
    ScrollBarsPart* part = PartOf(hwnd, false);
    if (!part)
    {
        // A control that scrolls its widget by the widget's own bars reports those; any other
        // window whose bar was never set has none.
        SCROLLINFO inner{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        const ControlState* control = FindControl(hwnd);
        if (!control || !control->InnerScrollInfo(bar, inner))
            return FALSE;
        const UINT mask = info->fMask;
        if (mask & SIF_RANGE)
        {
            info->nMin = inner.nMin;
            info->nMax = inner.nMax;
        }
        if (mask & SIF_PAGE)
            info->nPage = inner.nPage;
        if (mask & SIF_POS)
            info->nPos = inner.nPos;
        if (mask & SIF_TRACKPOS)
            info->nTrackPos = inner.nTrackPos;
        return TRUE;
    }
    const BarState& state = part->State(bar);
    const UINT mask = info->fMask;
    if (mask & SIF_RANGE)
    {
        info->nMin = state.info.nMin;
        info->nMax = state.info.nMax;
    }
    if (mask & SIF_PAGE)
        info->nPage = state.info.nPage;
    if (mask & SIF_POS)
        info->nPos = state.info.nPos;
    // Outside a drag the track position is the ordinary position, so an old nTrackPos is not seen.
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = state.tracking ? state.info.nTrackPos : state.info.nPos;
    return TRUE;
}

// Makes the part if needed, but does not show the bar: the position is stored for when a range or
// ShowScrollBar brings it up. On a window without bars, position 150 is stored as 100, the end of
// the default range.
int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw)
{
    if (bar == SB_CTL)
        return static_cast<int>(::SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(position), redraw));
    ScrollBarsPart* part = IsOwnBar(bar) ? PartOf(hwnd, true) : nullptr;
    if (!part)
        return 0;
    SCROLLINFO& state = part->State(bar).info;
    const int previous = state.nPos;
    state.nPos = position;
    ClampPosition(state);
    part->Apply(bar);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar)
{
    if (bar == SB_CTL)
        return static_cast<int>(::SendMessage(hwnd, SBM_GETPOS, 0, 0));
    ScrollBarsPart* part = IsOwnBar(bar) ? PartOf(hwnd, false) : nullptr;
    return part ? part->State(bar).info.nPos : 0;
}

// For an own bar this is SetScrollInfo with SIF_RANGE alone, so equal ends hide the bar. The part
// is checked beforehand because SetScrollInfo's result cannot tell failure from position 0.
BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw)
{
    if (bar == SB_CTL)
    {
        ::SendMessage(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minimum),
                      static_cast<LPARAM>(maximum));
        return TRUE;
    }
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
    if (!IsOwnBar(bar) || !PartOf(hwnd, true))
        return FALSE;
    ::SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minimum, LPINT maximum)
{
    if (!minimum || !maximum)
        return FALSE;
    if (bar == SB_CTL)
    {
        ::SendMessage(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minimum),
                      reinterpret_cast<LPARAM>(maximum));
        return TRUE;
    }
    *minimum = *maximum = 0;
    ScrollBarsPart* part = IsOwnBar(bar) ? PartOf(hwnd, false) : nullptr;
    // An existing window without bars succeeds with the range 0 to 0, where GetScrollInfo may
    // answer FALSE.
    if (!part)
        return IsOwnBar(bar) && ::IsWindow(hwnd);
    *minimum = part->State(bar).info.nMin;
    *maximum = part->State(bar).info.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (bar == SB_CTL)
    {
        ::ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return ::IsWindow(hwnd);
    }
    if (!IsOwnBar(bar) && bar != SB_BOTH)
        return FALSE;
    // A part is made only for showing. Hiding bars that were never made succeeds as long as the
    // window exists.
    ScrollBarsPart* part = PartOf(hwnd, show != FALSE);
    if (!part)
        return show ? FALSE : ::IsWindow(hwnd);
    for (int which = SB_HORZ; which <= SB_VERT; ++which)
    {
        if (bar == SB_BOTH || bar == which)
        {
            ShowBar(hwnd, *part, which, show != FALSE);
            // ShowBar may have changed the layout and ended the window, so the pointer is renewed
            // before the next bar is touched.
            if (!(part = PartOf(hwnd, false)))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows)
{
    if (bar == static_cast<UINT>(SB_CTL))
        return ::SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
    ScrollBarsPart* part = PartOf(hwnd, true);
    if (!part)
        return FALSE;
    for (int which = SB_HORZ; which <= SB_VERT; ++which)
    {
        if (bar == static_cast<UINT>(SB_BOTH) || bar == static_cast<UINT>(which))
        {
            // Switching off a single arrow leaves the whole bar enabled; just ESB_DISABLE_BOTH
            // disables it.
            part->State(which).enabled = arrows != ESB_DISABLE_BOTH;
            part->Apply(which);
        }
    }
    return TRUE;
}

// Works on the stored image: limits the area, moves its pixels, works out what was uncovered, then
// moves children and invalidates as the flags say. The result is ERROR or the kind of the
// uncovered region.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion,
                   LPRECT update, UINT flags)
{
    WindowRecord* record = IsUiThread() ? FindWindowRecord(hwnd) : nullptr;
    if (!record)
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return ERROR;
    }
    const QRect client(QPoint(0, 0), ClientSize(*record));
    QRect area =
        scroll
            ? QRect(QPoint(scroll->left, scroll->top), QPoint(scroll->right - 1, scroll->bottom - 1)) & client
            : client;
    if (clip)
        area &= QRect(QPoint(clip->left, clip->top), QPoint(clip->right - 1, clip->bottom - 1));
    QRegion uncovered;
    if (!area.isEmpty() && (dx || dy))
    {
        // The pixels that stay visible move; where they came from is to be painted again.
        if (CBitmap* bitmap = SurfaceOf(*record).GetSurfaceBitmap())
        {
            if (auto data = FindGdiObjectAs<BitmapData>(bitmap->m_hObject))
            {
                // Source and target overlap, so the pixels are drawn from a copy. The clip on the
                // next lines keeps them from spilling outside the area.
                const QImage before = data->image.copy(area);
                QPainter painter(&data->image);
                painter.setClipRect(area);
                painter.drawImage(area.topLeft() + QPoint(dx, dy), before);
            }
            SurfaceOf(*record).InvalidateSurface(
                RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
        }
        // For an area 100 wide and 80 high moved by dy = -10, the moved copy covers rows -10 to
        // 69, which leaves rows 70 to 79 to paint.
        uncovered = QRegion(area) - QRegion(area.translated(dx, dy));
        // Whatever still waits to be painted moves with the pixels.
        record->update =
            record->update.subtracted(QRegion(area)) | (record->update & QRegion(area)).translated(dx, dy);
    }
    if ((flags & SW_SCROLLCHILDREN) || !scroll)
    {
        // The children's screen positions are turned into client coordinates before the offset is
        // added. SWP_NOZORDER also keeps the sibling order this loop follows.
        for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        {
            RECT rect;
            ::GetWindowRect(child, &rect);
            POINT corner{rect.left, rect.top};
            ::ScreenToClient(hwnd, &corner);
            ::SetWindowPos(child, nullptr, corner.x + dx, corner.y + dy, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    const QRect box = uncovered.boundingRect();
    if (update)
        *update = uncovered.isEmpty()
                      ? RECT{0, 0, 0, 0}
                      : RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    if (updateRegion)
    {
        if (auto data = FindGdiObjectAs<RegionData>(updateRegion))
            data->region = uncovered;
    }
    if (flags & SW_INVALIDATE)
    {
        // Invalidating piece by piece spares the moved pixels. A move by (10, 10) uncovers an L of
        // two rectangles, whose bounding box would be the entire area.
        for (const QRect& rect : uncovered)
        {
            const RECT r{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
            ::InvalidateRect(hwnd, &r, (flags & SW_ERASE) ? TRUE : FALSE);
        }
    }
    if (uncovered.isEmpty())
        return NULLREGION;
    return uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    return ::ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE) != ERROR
               ? TRUE
               : FALSE;
}

// ---- CWnd's forms ----

int CWnd::SetScrollPos(int bar, int position, BOOL redraw)
{
    return ::SetScrollPos(m_hWnd, bar, position, redraw);
}

int CWnd::GetScrollPos(int bar) const
{
    return ::GetScrollPos(m_hWnd, bar);
}

void CWnd::SetScrollRange(int bar, int minimum, int maximum, BOOL redraw)
{
    ::SetScrollRange(m_hWnd, bar, minimum, maximum, redraw);
}

void CWnd::GetScrollRange(int bar, LPINT minimum, LPINT maximum) const
{
    ::GetScrollRange(m_hWnd, bar, minimum, maximum);
}

BOOL CWnd::SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw)
{
    if (!info)
        return FALSE;
    ::SetScrollInfo(m_hWnd, bar, info, redraw);
    return TRUE;
}

// The caller's cbSize and fMask are overwritten; the mask argument decides which fields are
// filled.
BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask)
{
    if (!info)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

// The same limit as MaxPosition, worked out from what GetScrollInfo reports so that controls are
// covered too: range 0 to 99 with page 10 gives 90. A window without the bar gives 0.
int CWnd::GetScrollLimit(int bar)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!::GetScrollInfo(m_hWnd, bar, &info))
        return 0;
    const int page = static_cast<int>(std::min<UINT>(info.nPage, 0x7FFFFFFF));
    return std::max(info.nMin, info.nMax - std::max(page - 1, 0));
}

void CWnd::ShowScrollBar(UINT bar, BOOL show)
{
    ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show);
}

// Shows or hides the bar; the enabled state of its arrows is not touched.
void CWnd::EnableScrollBarCtrl(int bar, BOOL enable)
{
    ::ShowScrollBar(m_hWnd, bar, enable);
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT scroll, LPCRECT clip)
{
    ::ScrollWindow(m_hWnd, dx, dy, scroll, clip);
}

CScrollBar* CWnd::GetScrollBarCtrl(int) const
{
    return nullptr;
}
