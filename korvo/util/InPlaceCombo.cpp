// CInPlaceCombo.
#include "korvo/util/InPlaceCombo.h"

#include "korvo/util/InPlaceEdit.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/WindowMessage.h"

// Runs an edit by choice in a list cell: OnCreate fills the box and takes the focus, an end key
// hands the focus back to the parent list, and OnKillFocus reports the result and destroys the
// window. PreTranslateMessage only records how the edit ended in m_nEndKey and m_bEscape;
// OnKillFocus acts on them.
BEGIN_MESSAGE_MAP(CInPlaceCombo, CComboBox)
ON_WM_CREATE()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CInPlaceCombo::CInPlaceCombo(int item, int subItem, const CStringArray* choices, const char* text)
    : m_strInitText(text ? text : ""), m_nItem(item), m_nSubItem(subItem)
{
    if (choices)
        m_arrChoices.Copy(*choices);
}

int CInPlaceCombo::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    if (CWnd* list = GetParent())
        SetFont(list->GetFont());
    // Stays -1, no selection, when the cell's text is not among the choices.
    int current = -1;
    for (int i = 0; i < m_arrChoices.GetSize(); ++i)
    {
        const int index = AddString(m_arrChoices[i]);
        SetItemData(index, static_cast<DWORD_PTR>(i));
        if (m_arrChoices[i] == m_strInitText)
            current = index;
    }
    SetCurSel(current);
    SetFocus();
    return 0;
}

BOOL CInPlaceCombo::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd)
    {
        if (inplace::IsEndKey(static_cast<UINT>(msg->wParam), true, m_nEndKey, m_bEscape))
        {
            ::TranslateMessage(msg);
            ::DispatchMessage(msg);
            if (CWnd* list = GetParent())
                list->SetFocus();
            // The focus change has already run OnKillFocus and with it the deletion of this
            // object, so no member may be used from here on.
            return TRUE;
        }
        if (msg->wParam == VK_DELETE || (::GetKeyState(VK_CONTROL) & 0x8000))
        {
            ::TranslateMessage(msg);
            ::DispatchMessage(msg);
            return TRUE;
        }
    }
    return CComboBox::PreTranslateMessage(msg);
}

void CInPlaceCombo::OnChar(UINT ch, UINT, UINT)
{
    // The characters of Tab, Enter and Escape are dropped, as their key-down has been handled as
    // an end key.
    if (ch == '\t' || ch == '\r' || ch == 0x1B)
        return;
    Default();
}

void CInPlaceCombo::OnKillFocus(CWnd*)
{
    Default();
    CString text;
    GetWindowText(text);
    // An unchanged choice is reported like Escape, with null text, but the end key still goes
    // along.
    if (m_bCancelIfUnchanged && text == m_strInitText)
        m_bEscape = TRUE;
    inplace::ReportEnd(this, m_nItem, m_nSubItem, m_nEndKey, m_bEscape ? nullptr : &text);
    if (m_hWnd)
        DestroyWindow();
}

void CInPlaceCombo::PostNcDestroy()
{
    delete this;
}
