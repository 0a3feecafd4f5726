/*
 * Enlarges an existing dialog at its lower edge and creates further controls in the strip gained.
 * ExtendDialogTo resizes the window and records the strip in m_rectAddedClient; AddedRect then
 * turns positions counted from the strip's corner into client coordinates for the Append methods.
 * The extension therefore has to come before any control is appended. Most controls are created
 * through AppendWindow, while icons take their own path because of the module they load from. The
 * text and number setters fill controls that already exist.
 */
#include "korvo/tools/detail/AppendDlg.h"

#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Static.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/res/Resource.h"

void CAppendDlg::ExtendDialog()
{
    CWnd* dialog = GetDialog();
    if (!dialog || !dialog->m_hWnd)
        return;
    CRect window;
    dialog->GetWindowRect(&window);
    // The outer width stays as it is and the height grows by two rows.
    ExtendDialogTo(window.Width(), 2 * GetRowHeight());
}

void CAppendDlg::ExtendDialogTo(CSize size)
{
    // The two parts of the size mean different things: cx is the new outer width, cy the height to
    // add, not the total height.
    ExtendDialogTo(size.cx, size.cy);
}

void CAppendDlg::ExtendDialogTo(int width, int addedHeight)
{
    CWnd* dialog = GetDialog();
    if (!dialog || !dialog->m_hWnd)
        return;
    CRect window;
    dialog->GetWindowRect(&window);
    CRect client;
    dialog->GetClientRect(&client);
    // The width is an outer one, so the client area grows by the difference. A window 300 wide
    // with a client area of 290 by 200, extended to width 340 with 50 added, gives a strip of left
    // 0, top 200, right 330, bottom 250.
    const int widthChange = width - window.Width();
    window.right = window.left + width;
    window.bottom += addedHeight;
    dialog->SetWindowPos(nullptr, 0, 0, window.Width(), window.Height(),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_rectDialog = window;
    // client was read before the resize, so its bottom is the old lower edge and becomes the top
    // of the strip. A second extension replaces the strip, and controls appended later count from
    // the new one.
    m_rectAddedClient = CRect(0, client.bottom, client.right + widthChange, client.bottom + addedHeight);
    m_rectAddedScreen = m_rectAddedClient;
    dialog->ClientToScreen(&m_rectAddedScreen);
}

CRect CAppendDlg::AddedRect(int x, int y, int cx, int cy) const
{
    // With the strip starting at 0, 200, a control at 10, 5 of size 80 by 20 gets the rectangle
    // 10, 205, 90, 225.
    const int left = m_rectAddedClient.left + x;
    const int top = m_rectAddedClient.top + y;
    return CRect(left, top, left + cx, top + cy);
}

BOOL CAppendDlg::AppendWindow(CWnd& control, LPCSTR className, LPCSTR text, DWORD style, UINT id, int x,
                              int y, int cx, int cy)
{
    CWnd* dialog = GetDialog();
    if (!dialog || !dialog->m_hWnd)
        return FALSE;
    const CRect rect = AddedRect(x, y, cx, cy);
    // WS_CHILD and WS_VISIBLE are added here, so callers pass only the styles special to their
    // control.
    return control.CreateEx(0, className, text, style | WS_CHILD | WS_VISIBLE, rect, dialog, id);
}

BOOL CAppendDlg::AppendEdit(UINT id, CEdit& edit, int x, int y, int cx, int cy)
{
    return AppendWindow(edit, WC_EDIT, "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, id, x, y, cx, cy);
}

BOOL CAppendDlg::AppendStatic(UINT id, CStatic& text, int x, int y, int cx, int cy)
{
    return AppendWindow(text, WC_STATIC, "", SS_LEFT, id, x, y, cx, cy);
}

BOOL CAppendDlg::AppendBitmap(UINT id, CStatic& picture, UINT bitmapId, int x, int y, int cx, int cy)
{
    CString name;
    // A static control with a picture style takes its window text as the resource name, and "#205"
    // is the text form of the numeric id 205.
    name.Format("#%u", bitmapId);
    return AppendWindow(picture, WC_STATIC, name, SS_BITMAP | SS_CENTERIMAGE, id, x, y, cx, cy);
}

BOOL CAppendDlg::AppendIcon(UINT id, CStatic& picture, UINT iconId, int x, int y, int cx, int cy)
{
    // The picture comes from the module that holds it (the language library).
    CWnd* dialog = GetDialog();
    if (!dialog || !dialog->m_hWnd)
        return FALSE;
    CString name;
    name.Format("#%u", iconId);
    const CRect rect = AddedRect(x, y, cx, cy);
    // The static control looks its icon up in the instance given at creation, so the window is
    // created directly with that module.
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(iconId), RT_ICON);
    HWND window = ::CreateWindowEx(0, WC_STATIC, name, WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE,
                                   rect.left, rect.top, rect.Width(), rect.Height(), dialog->m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), module, nullptr);
    // The window was created without a C++ object; subclassing ties it to picture. The result is
    // FALSE if either step fails.
    return window && picture.SubclassWindow(window);
}

BOOL CAppendDlg::AppendButton(UINT id, CButton& button, int x, int y, int cx, int cy)
{
    return AppendWindow(button, WC_BUTTON, "", BS_PUSHBUTTON | WS_TABSTOP, id, x, y, cx, cy);
}

BOOL CAppendDlg::AppendGroupBox(UINT id, CButton& box, int x, int y, int cx, int cy)
{
    return AppendWindow(box, WC_BUTTON, "", BS_GROUPBOX, id, x, y, cx, cy);
}

BOOL CAppendDlg::AppendRadioButton(UINT id, CButton& button, int x, int y, int cx, int cy)
{
    // WS_GROUP on each button makes each one start a group of its own, and BS_RADIOBUTTON does not
    // check itself on a click, so the checks are left to the dialog's code.
    return AppendWindow(button, WC_BUTTON, "", BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP, id, x, y, cx, cy);
}

void CAppendDlg::SetControlText(CWnd& control, LPCSTR text, CFont* font)
{
    // A null font leaves the control's present font in place.
    if (font)
        control.SetFont(font, TRUE);
    control.SetWindowText(text);
}

void CAppendDlg::SetControlNumber(CWnd& control, long number, CFont* font)
{
    CString text;
    text.Format("%ld", number);
    SetControlText(control, text, font);
}
