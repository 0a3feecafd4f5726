// The members of CWnd that work on dialog data and dialog items: UpdateData, the item
// functions by id, fonts, message boxes and the reflection of a control's notifications.
#include "platform/base/Exception.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/ControlHost.h"

namespace korvo::ui
{
// Runs the data exchange of a dialog and passes its item, font and message box calls on to Win32
// using the window's own handle. UpdateData stores that handle in the static slot below while
// DoDataExchange runs, so code reading the slot can tell which window is in an exchange; null
// means none is. Separately, OnChildNotify hands a control's own notification to
// ReflectChildNotify, which recodes it and offers it to the control's command handlers.
HWND& NotifyLockoutWindow()
{
    static HWND window = nullptr;
    return window;
}
} // namespace korvo::ui

using namespace korvo::ui;

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    // Whatever leaves the exchange, the lockout ends with it.
    struct Lockout
    {
        HWND previous;
        explicit Lockout(HWND hwnd) : previous(NotifyLockoutWindow()) { NotifyLockoutWindow() = hwnd; }
        ~Lockout() { NotifyLockoutWindow() = previous; }
        Lockout(const Lockout&) = delete;
        Lockout& operator=(const Lockout&) = delete;
    } lockout(m_hWnd);
    try
    {
        DoDataExchange(&dx);
        return TRUE;
    }
    catch (const CUserException&)
    {
        // The user has been told already.
        return FALSE;
    }
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::IsDialogMessage(LPMSG msg)
{
    return ::IsDialogMessage(m_hWnd, msg);
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    ::CheckDlgButton(m_hWnd, id, check);
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId)
{
    // Both ends are included, and the first checked button wins. With firstId above lastId the
    // loop never runs and the result is 0, the same as when none is checked.
    for (int id = firstId; id <= lastId; ++id)
    {
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            return id;
    }
    return 0;
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return ::IsDlgButtonChecked(m_hWnd, id);
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendDlgItemMessage(m_hWnd, id, message, wParam, lParam);
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, AfxGetSafeHwnd(control), previous));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const
{
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, AfxGetSafeHwnd(control), previous));
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const
{
    // A control that uses the system font answers WM_GETFONT with null, so callers must expect a
    // null result.
    const auto handle = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
    return handle ? CFont::FromHandle(handle) : nullptr;
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    // Win32 would title the box "Error" for a null caption, hence the application name.
    return ::MessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_COMMAND: {
        const WORD code = HIWORD(wParam);
        // The notification code goes in the low word and the reflected message in the high word,
        // which keeps it apart from an ordinary command. EN_CHANGE, 0x0300, gives a low word of
        // 0x0300. The id is 0 because the control is handling its own message. Naming CCmdTarget
        // bypasses any OnCmdMsg override.
        if (CCmdTarget::OnCmdMsg(0, static_cast<int>(MAKELONG(code, WM_REFLECT_BASE + WM_COMMAND)), nullptr,
                                 nullptr))
        {
            if (result)
                *result = 1;
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header)
            return FALSE;
        // Gives the handler a valid place to write its result even when the caller passed none.
        LRESULT ignored = 0;
        AFX_NOTIFY notify{result ? result : &ignored, header};
        // The cast keeps the low 16 bits of the code, so NM_CLICK, which is -2, becomes 0xFFFE.
        return CCmdTarget::OnCmdMsg(
            0, static_cast<int>(MAKELONG(static_cast<WORD>(header->code), WM_REFLECT_BASE + WM_NOTIFY)),
            &notify, nullptr);
    }
    default:
        return FALSE;
    }
}
