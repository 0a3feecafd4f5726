// CProgressCtrl.
#include "platform/ui/ProgressCtrl.h"

#include "platform/ui/WindowMessage.h"

// Wraps the system progress bar: calls become PBM_ messages sent to m_hWnd, and the control itself
// holds the range, position, step and colours. The object caches none of them, so it needs a
// window, from Create or by attaching to a handle, before the other calls mean anything.
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace
{
// A window of the class taken by handle is a CProgressCtrl.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(PROGRESS_CLASS, [] { return static_cast<CWnd*>(new CProgressCtrl); }), true);
} // namespace

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(PROGRESS_CLASS, nullptr, style, rect, parent, id);
}

// Both limits travel in one LPARAM as 16-bit words, the lower limit in the low word: -10 to 100
// goes out as 0x0064FFF6. Limits beyond a short need SetRange32.
void CProgressCtrl::SetRange(short lower, short upper)
{
    ::SendMessage(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    ::SendMessage(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    // Zeroed first, so the limits read 0 and 0 when the message goes unanswered.
    PBRANGE range{};
    ::SendMessage(m_hWnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
}

int CProgressCtrl::SetPos(int position)
{
    return static_cast<int>(::SendMessage(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0));
}

int CProgressCtrl::GetPos() const
{
    return static_cast<int>(::SendMessage(m_hWnd, PBM_GETPOS, 0, 0));
}

int CProgressCtrl::OffsetPos(int delta)
{
    return static_cast<int>(::SendMessage(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(delta), 0));
}

int CProgressCtrl::SetStep(int step)
{
    return static_cast<int>(::SendMessage(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(step), 0));
}

int CProgressCtrl::StepIt()
{
    return static_cast<int>(::SendMessage(m_hWnd, PBM_STEPIT, 0, 0));
}

COLORREF CProgressCtrl::SetBarColor(COLORREF colour)
{
    return static_cast<COLORREF>(::SendMessage(m_hWnd, PBM_SETBARCOLOR, 0, colour));
}

COLORREF CProgressCtrl::SetBkColor(COLORREF colour)
{
    return static_cast<COLORREF>(::SendMessage(m_hWnd, PBM_SETBKCOLOR, 0, colour));
}
