// CStatic.
#include "platform/ui/Static.h"

#include "platform/ui/WindowMessage.h"

// Wraps the system's static control: creation passes the fixed class name to CWnd, and the icon
// and bitmap accessors are single messages to m_hWnd, so the object itself keeps no copy of either
// handle.
IMPLEMENT_DYNAMIC(CStatic, CWnd)

namespace
{
// A window of the class taken by handle is a CStatic.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_STATIC, [] { return static_cast<CWnd*>(new CStatic); }), true);
} // namespace

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_STATIC, text, style, rect, parent, id);
}

// Hands back the icon shown before, which the control no longer uses; null means there was none.
HICON CStatic::SetIcon(HICON icon)
{
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
}

HICON CStatic::GetIcon() const
{
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_GETICON, 0, 0));
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    return reinterpret_cast<HBITMAP>(
        ::SendMessage(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CStatic::GetBitmap() const
{
    return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
}
