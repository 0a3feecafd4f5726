// CScrollBar.
#include "platform/ui/ScrollBar.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

// Wraps the system scroll bar control: nearly every method turns its arguments into one SBM_
// message, and range, page and position live in the control, not in the object. The window must
// therefore exist before they are called. A factory registered during static initialization lets a
// scroll bar known only by its handle be wrapped as this class.
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace
{
// A window of the class taken by handle is a CScrollBar.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_SCROLLBAR, [] { return static_cast<CWnd*>(new CScrollBar); }), true);
} // namespace

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_SCROLLBAR, nullptr, style, rect, parent, id);
}

int CScrollBar::SetScrollPos(int position, BOOL redraw)
{
    return static_cast<int>(::SendMessage(m_hWnd, SBM_SETPOS, static_cast<WPARAM>(position), redraw));
}

int CScrollBar::GetScrollPos() const
{
    return static_cast<int>(::SendMessage(m_hWnd, SBM_GETPOS, 0, 0));
}

void CScrollBar::SetScrollRange(int minPosition, int maxPosition, BOOL redraw)
{
    ::SendMessage(m_hWnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPosition),
                  maxPosition);
}

void CScrollBar::GetScrollRange(LPINT minPosition, LPINT maxPosition) const
{
    ::SendMessage(m_hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPosition),
                  reinterpret_cast<LPARAM>(maxPosition));
}

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw)
{
    if (!info)
        return FALSE;
    ::SendMessage(m_hWnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info));
    return TRUE;
}

// The mask replaces the caller's fMask, but cbSize is not filled in, so the caller must set it
// first.
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask)
{
    if (!info)
        return FALSE;
    info->fMask = mask;
    return static_cast<BOOL>(::SendMessage(m_hWnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}

// Gives the highest position the thumb can reach. The range includes its maximum, so a maximum of
// 99 with a page of 10 gives 90; with a page of 0 or 1 it is the maximum itself.
int CScrollBar::GetScrollLimit()
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    GetScrollInfo(&info, SIF_RANGE | SIF_PAGE);
    const int page = static_cast<int>(info.nPage);
    return page > 1 ? info.nMax - page + 1 : info.nMax;
}

BOOL CScrollBar::EnableScrollBar(UINT arrowFlags)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, SBM_ENABLE_ARROWS, arrowFlags, 0));
}

void CScrollBar::ShowScrollBar(BOOL show)
{
    ::ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE);
}
