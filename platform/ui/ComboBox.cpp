// CComboBox.
#include "platform/ui/ComboBox.h"

#include "platform/ui/WindowMessage.h"

#include <string>

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace
{
// A window of the class taken by handle is a CComboBox.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_COMBOBOX, [] { return static_cast<CWnd*>(new CComboBox); }), true);
} // namespace

// The window has to exist before the other members are used, since they all send their message to
// m_hWnd.
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_COMBOBOX, nullptr, style, rect, parent, id);
}

int CComboBox::GetCount() const
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0));
}

// CB_ERR (-1) when nothing is selected; it survives the narrowing from LRESULT to int.
int CComboBox::GetCurSel() const
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETCURSEL, 0, 0));
}

// An index of -1 clears the selection, and the result is then CB_ERR although nothing failed.
int CComboBox::SetCurSel(int index)
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

// The message carries no buffer size: text must have room for GetLBTextLen(index) + 1 characters.
int CComboBox::GetLBText(int index, LPSTR text) const
{
    return static_cast<int>(
        ::SendMessage(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

void CComboBox::GetLBText(int index, CString& text) const
{
    const int length = GetLBTextLen(index);
    // Has to come before the buffer is made: with a length of -1 the size below would wrap round
    // to 0. A bad index thus gives an empty string.
    if (length == CB_ERR)
    {
        text.Empty();
        return;
    }
    // One more than the length for the terminating null: "Blue" has length 4 and needs 5.
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    GetLBText(index, buffer.data());
    text = CString(buffer.c_str());
}

int CComboBox::GetLBTextLen(int index) const
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
}

// Returns the index the item got, which in a sorted box need not be the last one; use that index
// for SetItemData.
int CComboBox::AddString(LPCSTR text)
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

// Puts the item at index even in a sorted box; -1 appends it.
int CComboBox::InsertString(int index, LPCSTR text)
{
    return static_cast<int>(
        ::SendMessage(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

// Returns the number of items left, not an index. Later items move down by one, so a loop that
// deletes several should run from the end.
int CComboBox::DeleteString(UINT index)
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_DELETESTRING, index, 0));
}

void CComboBox::ResetContent()
{
    ::SendMessage(m_hWnd, CB_RESETCONTENT, 0, 0);
}

// Matches the beginning of an item, without regard to case. The search starts after startAfter and
// wraps round: with 5 items and startAfter 2 the order is 3, 4, 0, 1, 2. Pass -1 to start at the
// first item.
int CComboBox::FindString(int startAfter, LPCSTR text) const
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_FINDSTRING, static_cast<WPARAM>(startAfter),
                                          reinterpret_cast<LPARAM>(text)));
}

// Searches in the same order as FindString, but the whole item has to match.
int CComboBox::FindStringExact(int startAfter, LPCSTR text) const
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter),
                                          reinterpret_cast<LPARAM>(text)));
}

// Finds as FindString does and selects the match; without a match it returns CB_ERR and the
// selection stays.
int CComboBox::SelectString(int startAfter, LPCSTR text)
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_SELECTSTRING, static_cast<WPARAM>(startAfter),
                                          reinterpret_cast<LPARAM>(text)));
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(
        ::SendMessage(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

// A failure comes back as CB_ERR, which looks the same as a stored value with all bits set.
DWORD_PTR CComboBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// Only the pointer's value is stored, so the object has to outlive its use through the item and be
// freed by its owner.
int CComboBox::SetItemDataPtr(int index, void* data)
{
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}

// For a bad index the result is the pointer form of -1, not null, so a null test does not catch
// it.
void* CComboBox::GetItemDataPtr(int index) const
{
    return reinterpret_cast<void*>(GetItemData(index));
}

BOOL CComboBox::LimitText(int maxChars)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, CB_LIMITTEXT, static_cast<WPARAM>(maxChars), 0));
}

void CComboBox::ShowDropDown(BOOL show)
{
    ::SendMessage(m_hWnd, CB_SHOWDROPDOWN, static_cast<WPARAM>(show), 0);
}

BOOL CComboBox::GetDroppedState() const
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, CB_GETDROPPEDSTATE, 0, 0));
}

// The rectangle is in screen coordinates.
void CComboBox::GetDroppedControlRect(LPRECT rect) const
{
    ::SendMessage(m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect));
}

int CComboBox::SetDroppedWidth(UINT width)
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_SETDROPPEDWIDTH, width, 0));
}

int CComboBox::GetDroppedWidth() const
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETDROPPEDWIDTH, 0, 0));
}

// Start in the low word, end in the high word: a selection from 2 to 5 gives 0x00050002.
DWORD CComboBox::GetEditSel() const
{
    return static_cast<DWORD>(::SendMessage(m_hWnd, CB_GETEDITSEL, 0, 0));
}

BOOL CComboBox::SetEditSel(int start, int end)
{
    // Both positions are cut to 16 bits. An end of -1 becomes 0xFFFF, which selects up to the end
    // of the text.
    return static_cast<BOOL>(::SendMessage(m_hWnd, CB_SETEDITSEL, 0,
                                           MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end))));
}

// An index of -1 means the selection field instead of the list items.
int CComboBox::SetItemHeight(int index, UINT height)
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
}

int CComboBox::GetItemHeight(int index) const
{
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0));
}

// Deletes the selected text of the edit field; the items stay, and ResetContent is what removes
// those.
void CComboBox::Clear()
{
    ::SendMessage(m_hWnd, WM_CLEAR, 0, 0);
}

void CComboBox::Copy()
{
    ::SendMessage(m_hWnd, WM_COPY, 0, 0);
}

void CComboBox::Cut()
{
    ::SendMessage(m_hWnd, WM_CUT, 0, 0);
}

void CComboBox::Paste()
{
    ::SendMessage(m_hWnd, WM_PASTE, 0, 0);
}
