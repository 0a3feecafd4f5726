// CInPlaceEdit. The end keys are dispatched to the box at once and the focus goes back to the
// list, so that every end of an edit takes one road: the box losing the focus.
#include "korvo/util/InPlaceEdit.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/DC.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

namespace inplace
{
// Holds the in-place edit box and the two helpers it shares with the combo box. A key-down reaches
// IsEndKey through PreTranslateMessage, which notes the end key or the escape and moves the focus
// to the list; OnKillFocus then sends the result through ReportEnd and destroys the box. Losing
// the focus in another way, such as by a mouse click, takes the same path with no end key. Enter
// and Escape leave endKey as it was, so the caller has to start it at 0.
bool IsEndKey(UINT vk, bool choices, UINT& endKey, BOOL& escape)
{
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (vk)
    {
    case VK_TAB:
        endKey = shift ? 0x20 : 0x10;
        return true;
    case VK_RETURN:
        return true;
    case VK_ESCAPE:
        escape = TRUE;
        return true;
    case VK_UP:
    case VK_DOWN:
        // In a choice list plain arrows move the selection; in an edit box they always end the
        // edit.
        if (choices && !shift && !ctrl)
            return false;
        endKey = vk == VK_UP ? 0x40 : 0x80;
        return true;
    default:
        return false;
    }
}

// Builds the notification as if the list itself had sent it and delivers it to the list's parent.
// Without a list or an owner nothing is sent.
void ReportEnd(CWnd* editor, int item, int subItem, UINT endKey, const CString* text)
{
    CWnd* list = editor->GetParent();
    CWnd* owner = list ? list->GetParent() : nullptr;
    if (!list || !owner)
        return;
    NMLVDISPINFO info{};
    info.hdr.hwndFrom = list->m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(editor->GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    // The end key shares the mask with LVIF_TEXT (1): Tab gives 0x11, Shift+Tab 0x21. A receiver
    // must mask the bits apart rather than compare the whole value.
    info.item.mask = LVIF_TEXT | endKey;
    info.item.iItem = item;
    info.item.iSubItem = subItem;
    // Null text means a cancelled edit. The pointer is borrowed from the caller's string and holds
    // during the SendMessage call; a receiver that keeps the text must copy it.
    info.item.pszText = text ? const_cast<LPSTR>(text->GetString()) : nullptr;
    info.item.cchTextMax = text ? text->GetLength() : 0;
    owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
}
} // namespace inplace

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
ON_WM_CREATE()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(int item, int subItem, const char* text)
    : m_nItem(item), m_nSubItem(subItem), m_strInitText(text ? text : "")
{}

int CInPlaceEdit::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    if (CWnd* list = GetParent())
        SetFont(list->GetFont());
    SetWindowText(m_strInitText);
    SetFocus();
    // The whole text is selected, so the first character typed replaces it.
    SetSel(0, -1);
    return 0;
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd)
    {
        if (inplace::IsEndKey(static_cast<UINT>(msg->wParam), false, m_nEndKey, m_bEscape))
        {
            ::TranslateMessage(msg);
            ::DispatchMessage(msg);
            // SetFocus sends the kill-focus message before it returns, so the box is reported,
            // destroyed and deleted inside this call.
            if (CWnd* list = GetParent())
                list->SetFocus();
            return TRUE;
        }
        // Delete and the Ctrl keys (the clipboard's) go to the box before any accelerator.
        if (msg->wParam == VK_DELETE || (::GetKeyState(VK_CONTROL) & 0x8000))
        {
            ::TranslateMessage(msg);
            ::DispatchMessage(msg);
            return TRUE;
        }
    }
    return CEdit::PreTranslateMessage(msg);
}

void CInPlaceEdit::OnChar(UINT ch, UINT, UINT)
{
    if (ch == '\t' || ch == '\r' || ch == 0x1B)
        return;
    // The character goes in first, so that the text measured below already contains it.
    Default();
    // The box widens to its text, up to the list's right edge.
    CWnd* list = GetParent();
    if (!list || !m_hWnd)
        return;
    CString text;
    GetWindowText(text);
    CClientDC dc(this);
    CFont* font = list->GetFont();
    // Measured with the list's font, which the box also shows, not with the default font of the
    // device context.
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    const int width = dc.GetTextExtent(text).cx + 5;
    if (old)
        dc.SelectObject(old);
    CRect rect;
    GetWindowRect(&rect);
    // MoveWindow places a child in its parent's client coordinates, so the screen rectangle is
    // converted first.
    list->ScreenToClient(&rect);
    if (width > rect.Width())
    {
        CRect client;
        list->GetClientRect(&client);
        // With the box at 100, 60 wide, a text needing 95 and a client edge of 180, the box ends
        // at 180 and becomes 80 wide. A shorter text leaves the size alone.
        const int right = std::min(rect.left + width, static_cast<int>(client.right));
        MoveWindow(rect.left, rect.top, right - rect.left, rect.Height());
    }
}

void CInPlaceEdit::OnKillFocus(CWnd*)
{
    Default();
    CString text;
    GetWindowText(text);
    if (m_bCancelIfUnchanged && text == m_strInitText)
        m_bEscape = TRUE;
    inplace::ReportEnd(this, m_nItem, m_nSubItem, m_nEndKey, m_bEscape ? nullptr : &text);
    if (m_hWnd)
        DestroyWindow();
}

void CInPlaceEdit::PostNcDestroy()
{
    // Runs as the last step of destroying the window, so the box must be created with new and no
    // member may be touched after DestroyWindow.
    delete this;
}
