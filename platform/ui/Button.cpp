// CButton.
#include "platform/ui/Button.h"

#include "platform/ui/WindowMessage.h"

// Wraps a button window and keeps no state of its own: check state, highlight and image are read
// and changed by messages to m_hWnd, so Create must have run, or a window been attached, before
// the other calls mean anything.
IMPLEMENT_DYNAMIC(CButton, CWnd)

namespace
{
// A window of the class taken by handle is a CButton.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_BUTTON, [] { return static_cast<CWnd*>(new CButton); }), true);
} // namespace

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_BUTTON, caption, style, rect, parent, id);
}

int CButton::GetCheck() const
{
    return static_cast<int>(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int check)
{
    ::SendMessage(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

UINT CButton::GetState() const
{
    return static_cast<UINT>(::SendMessage(m_hWnd, BM_GETSTATE, 0, 0));
}

void CButton::SetState(BOOL highlight)
{
    ::SendMessage(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(highlight), 0);
}

UINT CButton::GetButtonStyle() const
{
    // The button's own style is the low 16 bits of the window style: 0x50010003 gives 0x0003, the
    // WS_ bits above dropped.
    return static_cast<UINT>(GetStyle() & 0xFFFF);
}

void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    ::SendMessage(m_hWnd, BM_SETSTYLE, style, redraw);
}

void CButton::Click()
{
    ::SendMessage(m_hWnd, BM_CLICK, 0, 0);
}

HBITMAP CButton::SetBitmap(HBITMAP bitmap)
{
    // Bitmap and icon share BM_SETIMAGE, with wParam telling them apart; by Win32 convention the
    // answer is the image set before.
    return reinterpret_cast<HBITMAP>(
        ::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CButton::GetBitmap() const
{
    return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
}

HICON CButton::SetIcon(HICON icon)
{
    return reinterpret_cast<HICON>(
        ::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}

HICON CButton::GetIcon() const
{
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0));
}
