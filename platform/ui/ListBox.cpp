// CListBox.
#include "platform/ui/ListBox.h"

#include "platform/ui/WindowMessage.h"

#include <string>

// Turns each call into a synchronous LB_* message to m_hWnd and casts the answer back, so the
// items, selection and scroll position live in the control and not in this object. The window must
// therefore exist, through Create or by being attached, before the other calls mean anything.
// Drawing runs the other way: a WM_DRAWITEM handed back by the owner arrives in OnChildNotify,
// which passes it to the virtual DrawItem. Failures come back as the control's own return values,
// with no exception or translation on the way.
IMPLEMENT_DYNAMIC(CListBox, CWnd)

namespace
{
// A window of the class taken by handle is a CListBox.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_LISTBOX, [] { return static_cast<CWnd*>(new CListBox); }), true);
} // namespace

// Empty rather than pure virtual, because plain CListBox objects are created too, for instance for
// windows taken by handle.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    auto* drawItem = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    // FALSE reports the request as not handled, which is right for a WM_DRAWITEM meant for another
    // kind of control.
    if (!drawItem || drawItem->CtlType != ODT_LISTBOX)
        return FALSE;
    DrawItem(drawItem);
    // The caller may pass no result; the return value alone then says that the item was handled,
    // even when DrawItem is the empty default.
    if (result)
        *result = TRUE;
    return TRUE;
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_LISTBOX, nullptr, style, rect, parent, id);
}

int CListBox::GetCount() const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETCOUNT, 0, 0));
}

int CListBox::GetCurSel() const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETCURSEL, 0, 0));
}

int CListBox::SetCurSel(int index)
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int CListBox::GetSel(int index) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETSEL, static_cast<WPARAM>(index), 0));
}

int CListBox::SetSel(int index, BOOL select)
{
    // The operands are the reverse of LB_GETSEL: the flag goes in wParam and the index in lParam,
    // where -1 keeps its sign.
    return static_cast<int>(::SendMessage(m_hWnd, LB_SETSEL, static_cast<WPARAM>(select), index));
}

int CListBox::GetSelCount() const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETSELCOUNT, 0, 0));
}

int CListBox::GetSelItems(int maxItems, LPINT items) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETSELITEMS, static_cast<WPARAM>(maxItems),
                                          reinterpret_cast<LPARAM>(items)));
}

int CListBox::SelItemRange(BOOL select, int first, int last)
{
    // Both ends share one lParam as 16-bit halves, so they must lie in 0 to 65535; 70000 would
    // arrive as 4464.
    return static_cast<int>(::SendMessage(m_hWnd, LB_SELITEMRANGE, static_cast<WPARAM>(select),
                                          MAKELPARAM(static_cast<WORD>(first), static_cast<WORD>(last))));
}

// No size is passed along, so the buffer must already hold GetTextLen(index) + 1 characters.
int CListBox::GetText(int index, LPSTR text) const
{
    return static_cast<int>(
        ::SendMessage(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

void CListBox::GetText(int index, CString& text) const
{
    const int length = GetTextLen(index);
    // Must come before the buffer is sized: LB_ERR is -1, and -1 + 1 would give a buffer of no
    // bytes.
    if (length == LB_ERR)
    {
        text.Empty();
        return;
    }
    // The extra byte is for the terminator: a text of 5 characters needs 6.
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    GetText(index, buffer.data());
    text = CString(buffer.c_str());
}

int CListBox::GetTextLen(int index) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
}

// No index is sent: the control picks the place and returns it, whereas InsertString names the
// place itself.
int CListBox::AddString(LPCSTR text)
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CListBox::InsertString(int index, LPCSTR text)
{
    return static_cast<int>(
        ::SendMessage(m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CListBox::DeleteString(UINT index)
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_DELETESTRING, index, 0));
}

void CListBox::ResetContent()
{
    ::SendMessage(m_hWnd, LB_RESETCONTENT, 0, 0);
}

int CListBox::FindString(int startAfter, LPCSTR text) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_FINDSTRING, static_cast<WPARAM>(startAfter),
                                          reinterpret_cast<LPARAM>(text)));
}

int CListBox::FindStringExact(int startAfter, LPCSTR text) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter),
                                          reinterpret_cast<LPARAM>(text)));
}

int CListBox::SelectString(int startAfter, LPCSTR text)
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_SELECTSTRING, static_cast<WPARAM>(startAfter),
                                          reinterpret_cast<LPARAM>(text)));
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(
        ::SendMessage(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

// A failure comes back as LB_ERR widened to all one bits, so data of that same value cannot be
// told from an error.
DWORD_PTR CListBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// Only the pointer's value is stored; this class never deletes the object, so its owner must keep
// it alive while the item refers to it.
int CListBox::SetItemDataPtr(int index, void* data)
{
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}

// For an index that does not exist the result is LB_ERR as a pointer, which is not null, so a null
// test does not catch it.
void* CListBox::GetItemDataPtr(int index) const
{
    return reinterpret_cast<void*>(GetItemData(index));
}

int CListBox::GetTopIndex() const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETTOPINDEX, 0, 0));
}

int CListBox::SetTopIndex(int index)
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0));
}

int CListBox::GetCaretIndex() const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETCARETINDEX, 0, 0));
}

int CListBox::SetCaretIndex(int index, BOOL scroll)
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll));
}

int CListBox::GetItemRect(int index, LPRECT rect) const
{
    return static_cast<int>(
        ::SendMessage(m_hWnd, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

int CListBox::GetItemHeight(int index) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0));
}

int CListBox::SetItemHeight(int index, UINT height)
{
    return static_cast<int>(::SendMessage(m_hWnd, LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
}

BOOL CListBox::SetTabStops(int count, LPINT stops)
{
    // `stops` must point to at least `count` integers, as the control has no other way to know the
    // array's length.
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops)));
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    // The casts to WORD keep the low 16 bits of a negative coordinate: -3 travels as 0xFFFD.
    const DWORD result = static_cast<DWORD>(::SendMessage(
        m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y))));
    // The answer packs two values: 0x00010004 means item 4 with the point outside, 0x00000004 the
    // same item with the point inside. The index is thus limited to 16 bits.
    outside = HIWORD(result) != 0;
    return LOWORD(result);
}
