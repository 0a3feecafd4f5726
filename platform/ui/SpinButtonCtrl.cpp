// CSpinButtonCtrl.
#include "platform/ui/SpinButtonCtrl.h"

#include "platform/ui/WindowMessage.h"

// Wraps the up-down control behind m_hWnd by translating calls into window messages, with the
// state held by the control. Range and position come in two forms: the older calls pack 16-bit
// values into one message parameter, while those ending in 32 carry full ints. A value set through
// the wide form should be read back through the wide form, as the packed one has no room for it.
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

namespace
{
// A window of the class taken by handle is a CSpinButtonCtrl.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(UPDOWN_CLASS, [] { return static_cast<CWnd*>(new CSpinButtonCtrl); }), true);
} // namespace

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(UPDOWN_CLASS, nullptr, style, rect, parent, id);
}

// The upper limit travels in the low word and the lower limit in the high word. For SetRange(-5,
// 10) the low word is 0x000A and the high word 0xFFFB.
void CSpinButtonCtrl::SetRange(short lower, short upper)
{
    ::SendMessage(m_hWnd, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower)));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    ::SendMessage(m_hWnd, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

DWORD CSpinButtonCtrl::GetRange() const
{
    return static_cast<DWORD>(::SendMessage(m_hWnd, UDM_GETRANGE, 0, 0));
}

// Undoes the packing of SetRange. The casts to short bring the sign back: a high word of 0xFFFB
// becomes -5, where without the cast it would read as 65531.
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    const DWORD range = GetRange();
    lower = static_cast<short>(HIWORD(range));
    upper = static_cast<short>(LOWORD(range));
}

// Both parameters carry addresses, and the control writes the limits through them.
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    ::SendMessage(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}

// Only the low 16 bits of the position are sent, so 40000 would arrive as 0x9C40, which is -25536
// as a short. SetPos32 takes such values whole.
int CSpinButtonCtrl::SetPos(int position)
{
    return static_cast<short>(LOWORD(static_cast<DWORD>(
        ::SendMessage(m_hWnd, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(position), 0)))));
}

// Unlike SetPos, this hands back the whole result without cutting it to the low word, so a caller
// has to take the low word itself, as a short if the range goes below zero.
int CSpinButtonCtrl::GetPos() const
{
    return static_cast<int>(::SendMessage(m_hWnd, UDM_GETPOS, 0, 0));
}

int CSpinButtonCtrl::SetPos32(int position)
{
    return static_cast<int>(::SendMessage(m_hWnd, UDM_SETPOS32, 0, position));
}

int CSpinButtonCtrl::GetPos32(BOOL* error) const
{
    return static_cast<int>(::SendMessage(m_hWnd, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
}

// The returned window is the buddy from before the call, not the one passed in.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        ::SendMessage(m_hWnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(AfxGetSafeHwnd(buddy)), 0)));
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, UDM_GETBUDDY, 0, 0)));
}

int CSpinButtonCtrl::SetBase(int base)
{
    return static_cast<int>(::SendMessage(m_hWnd, UDM_SETBASE, static_cast<WPARAM>(base), 0));
}

UINT CSpinButtonCtrl::GetBase() const
{
    return static_cast<UINT>(::SendMessage(m_hWnd, UDM_GETBASE, 0, 0));
}

BOOL CSpinButtonCtrl::SetAccel(int count, UDACCEL* accel)
{
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, UDM_SETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
}

UINT CSpinButtonCtrl::GetAccel(int count, UDACCEL* accel) const
{
    return static_cast<UINT>(
        ::SendMessage(m_hWnd, UDM_GETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
}
