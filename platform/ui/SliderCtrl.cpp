// CSliderCtrl.
#include "platform/ui/SliderCtrl.h"

#include "platform/ui/WindowMessage.h"

// Wraps the trackbar window behind m_hWnd. Methods turn into window messages, and the answers come
// straight from the control, so range, position, ticks and step sizes live there and the class
// keeps no copy that could go stale. The handle has to exist first, through Create or by wrapping
// an existing window, before the other calls have anything to talk to.
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

namespace
{
// A window of the class taken by handle is a CSliderCtrl.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(TRACKBAR_CLASS, [] { return static_cast<CWnd*>(new CSliderCtrl); }), true);
} // namespace

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(TRACKBAR_CLASS, nullptr, style, rect, parent, id);
}

int CSliderCtrl::GetPos() const
{
    return static_cast<int>(::SendMessage(m_hWnd, TBM_GETPOS, 0, 0));
}

void CSliderCtrl::SetPos(int position)
{
    ::SendMessage(m_hWnd, TBM_SETPOS, TRUE, position);
}

// Sends two messages, and only the second carries the caller's redraw flag. SetRange(0, 100, TRUE)
// sets the minimum 0 silently, then sets the maximum 100 and repaints, so the control is not drawn
// with a half-changed range.
void CSliderCtrl::SetRange(int minPosition, int maxPosition, BOOL redraw)
{
    ::SendMessage(m_hWnd, TBM_SETRANGEMIN, FALSE, minPosition);
    ::SendMessage(m_hWnd, TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maxPosition);
}

void CSliderCtrl::SetRangeMin(int minPosition, BOOL redraw)
{
    ::SendMessage(m_hWnd, TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), minPosition);
}

void CSliderCtrl::SetRangeMax(int maxPosition, BOOL redraw)
{
    ::SendMessage(m_hWnd, TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maxPosition);
}

// Asks for each end with its own message, so the two values are not read as one atomic pair.
void CSliderCtrl::GetRange(int& minPosition, int& maxPosition) const
{
    minPosition = GetRangeMin();
    maxPosition = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const
{
    return static_cast<int>(::SendMessage(m_hWnd, TBM_GETRANGEMIN, 0, 0));
}

int CSliderCtrl::GetRangeMax() const
{
    return static_cast<int>(::SendMessage(m_hWnd, TBM_GETRANGEMAX, 0, 0));
}

void CSliderCtrl::SetTicFreq(int frequency)
{
    ::SendMessage(m_hWnd, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
}

BOOL CSliderCtrl::SetTic(int position)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TBM_SETTIC, 0, position));
}

void CSliderCtrl::ClearTics(BOOL redraw)
{
    ::SendMessage(m_hWnd, TBM_CLEARTICS, static_cast<WPARAM>(redraw), 0);
}

UINT CSliderCtrl::GetNumTics() const
{
    return static_cast<UINT>(::SendMessage(m_hWnd, TBM_GETNUMTICS, 0, 0));
}

// The result is the page size that was in force before the call, which lets a caller restore it
// later.
int CSliderCtrl::SetPageSize(int size)
{
    return static_cast<int>(::SendMessage(m_hWnd, TBM_SETPAGESIZE, 0, size));
}

int CSliderCtrl::GetPageSize() const
{
    return static_cast<int>(::SendMessage(m_hWnd, TBM_GETPAGESIZE, 0, 0));
}

int CSliderCtrl::SetLineSize(int size)
{
    return static_cast<int>(::SendMessage(m_hWnd, TBM_SETLINESIZE, 0, size));
}

int CSliderCtrl::GetLineSize() const
{
    return static_cast<int>(::SendMessage(m_hWnd, TBM_GETLINESIZE, 0, 0));
}
