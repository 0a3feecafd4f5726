// CListCtrl.
#include "platform/ui/ListCtrl.h"

#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/WindowMessage.h"

#include <string>

// Wraps a list view window: each call packs its arguments into an LVM_* message, sends it to
// m_hWnd and casts the answer, so columns, items and selection are kept by the control. The short
// overloads fill an LVCOLUMN, LVITEM or LVHITTESTINFO and pass it to the overload that sends it,
// with mask bits marking which fields count. Some messages also take input through the structure
// they later fill with the result, so fields must be set before sending. Owner drawing comes back
// through OnChildNotify to the virtual DrawItem.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace
{
// A window of the class taken by handle is a CListCtrl.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_LISTVIEW, [] { return static_cast<CWnd*>(new CListCtrl); }), true);
} // namespace

namespace
{
// Also takes pointers to const, since T is deduced with its const; the conversion to an integer
// then drops it, so constness rests on the message only reading.
template <class T> LPARAM Ptr(T* p)
{
    return reinterpret_cast<LPARAM>(p);
}
} // namespace

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_LISTVIEW, nullptr, style, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, const LVCOLUMN* info)
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_INSERTCOLUMN, static_cast<WPARAM>(column), Ptr(info)));
}

// -1 for width or subItem means not given: the mask bit stays clear and the control ignores the
// field. InsertColumn(0, text, LVCFMT_LEFT, 120) sends text, format and width but no subitem.
// LVSCW_AUTOSIZE is also -1, so it cannot be asked for here; call SetColumnWidth afterwards.
int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int subItem)
{
    LVCOLUMN info{};
    info.mask = LVCF_TEXT | LVCF_FMT;
    // The structure serves for reading columns too, so its text pointer is not const; inserting
    // only reads through it.
    info.pszText = const_cast<LPSTR>(heading);
    info.fmt = format;
    if (width != -1)
    {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    if (subItem != -1)
    {
        info.mask |= LVCF_SUBITEM;
        info.iSubItem = subItem;
    }
    return InsertColumn(column, &info);
}

BOOL CListCtrl::DeleteColumn(int column)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0));
}

// `info` works both ways: its mask must name the wanted fields before the call, and for the text
// it must also bring a buffer and its size.
BOOL CListCtrl::GetColumn(int column, LVCOLUMN* info) const
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETCOLUMN, static_cast<WPARAM>(column), Ptr(info)));
}

BOOL CListCtrl::SetColumn(int column, const LVCOLUMN* info)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETCOLUMN, static_cast<WPARAM>(column), Ptr(info)));
}

int CListCtrl::GetColumnWidth(int column) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    // The width travels in the low word, so LVSCW_AUTOSIZE, -1, goes out as 0xFFFF and has to be
    // read back as a signed 16-bit number.
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                                           MAKELPARAM(static_cast<WORD>(width), 0)));
}

int CListCtrl::GetItemCount() const
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

BOOL CListCtrl::SetItemCount(int count)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0));
}

int CListCtrl::InsertItem(const LVITEM* item)
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_INSERTITEM, 0, Ptr(item)));
}

int CListCtrl::InsertItem(int index, LPCSTR text)
{
    // With LVIF_TEXT alone in the mask, the zeros for state, image and data are not applied.
    return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int index, LPCSTR text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

// The overloads that take a text end here. Only fields named in `mask` count; the others may hold
// anything.
int CListCtrl::InsertItem(UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image,
                          LPARAM lParam)
{
    LVITEM item{};
    item.mask = mask;
    item.iItem = index;
    item.pszText = const_cast<LPSTR>(text);
    item.state = state;
    item.stateMask = stateMask;
    item.iImage = image;
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int index)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(index), 0));
}

BOOL CListCtrl::DeleteAllItems()
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETEALLITEMS, 0, 0));
}

// The caller sets mask, iItem and iSubItem first, and pszText with cchTextMax when it asks for the
// text.
BOOL CListCtrl::GetItem(LVITEM* item) const
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEM, 0, Ptr(item)));
}

BOOL CListCtrl::SetItem(const LVITEM* item)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEM, 0, Ptr(item)));
}

BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask,
                        LPARAM lParam)
{
    LVITEM item{};
    item.mask = mask;
    item.iItem = index;
    item.iSubItem = subItem;
    item.pszText = const_cast<LPSTR>(text);
    item.iImage = image;
    item.state = state;
    item.stateMask = stateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

// The row goes in wParam and only the subitem in the structure, so iItem and mask stay zero.
// `length` counts the terminator too.
int CListCtrl::GetItemText(int index, int subItem, LPSTR text, int length) const
{
    LVITEM item{};
    item.iSubItem = subItem;
    item.pszText = text;
    item.cchTextMax = length;
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMTEXT, static_cast<WPARAM>(index), Ptr(&item)));
}

// The message returns only the length copied, never that a text was cut, so a nearly full buffer
// is taken as a sign to retry with a larger one. A text of 300 characters fills the first buffer,
// passes the limit of 248 and is read again into 1024 bytes, where 300 is below 1016.
CString CListCtrl::GetItemText(int index, int subItem) const
{
    // Item texts are short; a long one is read in a larger buffer.
    char shortText[256];
    shortText[0] = '\0'; // what a list that cannot answer leaves
    const int shortLength = GetItemText(index, subItem, shortText, static_cast<int>(sizeof shortText));
    if (shortLength < static_cast<int>(sizeof shortText) - 8)
        return CString(shortText);
    for (int size = 1024;; size *= 4)
    {
        std::string buffer(static_cast<std::size_t>(size), '\0');
        const int length = GetItemText(index, subItem, buffer.data(), size);
        // The second test ends the loop, which has no condition of its own: sizes run 1024, 4096
        // and so on to 1048576, and a text longer than that is returned cut.
        if (length < size - 8 || size >= (1 << 20))
            return CString(buffer.c_str());
    }
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text)
{
    LVITEM item{};
    item.iSubItem = subItem;
    item.pszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMTEXT, static_cast<WPARAM>(index), Ptr(&item)));
}

// 0 stands both for a missing item and for an item whose data is 0; use GetItem where the
// difference matters.
DWORD_PTR CListCtrl::GetItemData(int index) const
{
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    // The mask names the data alone, so the null text and the zeros leave the item's text, image
    // and state untouched.
    return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
    return static_cast<UINT>(::SendMessage(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
}

// `mask` picks the bits to change and `state` gives their new values. SetItemState(3, 0,
// LVIS_SELECTED) deselects item 3 and leaves its focus as it was.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    LVITEM item{};
    item.state = state;
    item.stateMask = mask;
    return SetItemState(index, &item);
}

BOOL CListCtrl::SetItemState(int index, LVITEM* item)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), Ptr(item)));
}

// To visit all matches, begin with -1 and pass each result back as `start` until the answer is -1.
int CListCtrl::GetNextItem(int start, int flags) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
}

UINT CListCtrl::GetSelectedCount() const
{
    return static_cast<UINT>(::SendMessage(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0));
}

int CListCtrl::GetSelectionMark() const
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETSELECTIONMARK, 0, 0));
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOK)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOK));
}

// The comparison is given the data of two items, not their indexes, together with `data`, so
// SetItemData or an insertion with LVIF_PARAM has to come first.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare)));
}

int CListCtrl::FindItem(LVFINDINFO* find, int start) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_FINDITEM, static_cast<WPARAM>(start), Ptr(find)));
}

BOOL CListCtrl::RedrawItems(int first, int last)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
}

BOOL CListCtrl::Update(int index)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_UPDATE, static_cast<WPARAM>(index), 0));
}

int CListCtrl::GetTopIndex() const
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETTOPINDEX, 0, 0));
}

int CListCtrl::GetCountPerPage() const
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const
{
    if (!rect)
        return FALSE;
    // The message has no parameter left for the code, so it travels in `left`, which the answer
    // then overwrites. This write is why a null rect is turned away above.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(index), Ptr(rect)));
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int code, CRect& rect) const
{
    // The subitem goes in `top` and the code in `left`; both are replaced by the rectangle on
    // success.
    rect.top = subItem;
    rect.left = code;
    // The cast to RECT comes first because Ptr turns the address into a plain number, after which
    // no conversion to the base can happen.
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETSUBITEMRECT, static_cast<WPARAM>(index),
                                           Ptr(static_cast<RECT*>(&rect))));
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_HITTEST, 0, Ptr(info)));
}

// Fills only the point; the control adds the flags, which say what part of the item was hit. They
// can be left out by passing null.
int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    LVHITTESTINFO info{};
    info.pt = point;
    const int index = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return index;
}

// Besides returning the item, the control writes iSubItem into `info`, which HitTest does not
// report.
int CListCtrl::SubItemHitTest(LVHITTESTINFO* info)
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_SUBITEMHITTEST, 0, Ptr(info)));
}

BOOL CListCtrl::Scroll(CSize size)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy));
}

int CListCtrl::GetStringWidth(LPCSTR text) const
{
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(text)));
}

// The zero in wParam means no mask, so the whole extended style is replaced. To add one style,
// combine it with GetExtendedStyle() first.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
    return static_cast<DWORD>(::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle));
}

HIMAGELIST CListCtrl::SetImageList(CImageList* images, int type)
{
    // A null `images` sends a null handle, which takes the current list away from the control.
    return reinterpret_cast<HIMAGELIST>(
        ::SendMessage(m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(type),
                      reinterpret_cast<LPARAM>(images ? images->GetSafeHandle() : nullptr)));
}

// Gives the bare handle, not the CImageList object that was passed to SetImageList.
HIMAGELIST CListCtrl::GetImageList(int type) const
{
    return reinterpret_cast<HIMAGELIST>(
        ::SendMessage(m_hWnd, LVM_GETIMAGELIST, static_cast<WPARAM>(type), 0));
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return static_cast<DWORD>(::SendMessage(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

COLORREF CListCtrl::GetBkColor() const
{
    return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETBKCOLOR, 0, 0));
}

BOOL CListCtrl::SetBkColor(COLORREF colour)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETBKCOLOR, 0, colour));
}

COLORREF CListCtrl::GetTextColor() const
{
    return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTCOLOR, 0, 0));
}

BOOL CListCtrl::SetTextColor(COLORREF colour)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETTEXTCOLOR, 0, colour));
}

COLORREF CListCtrl::GetTextBkColor() const
{
    return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTBKCOLOR, 0, 0));
}

BOOL CListCtrl::SetTextBkColor(COLORREF colour)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETTEXTBKCOLOR, 0, colour));
}

CWnd* CListCtrl::EditLabel(int index)
{
    return CWnd::FromHandle(
        reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_EDITLABEL, static_cast<WPARAM>(index), 0)));
}

CWnd* CListCtrl::GetEditControl() const
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETEDITCONTROL, 0, 0)));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    const auto header = reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0));
    // The null test covers a list without a header. static_cast does not check the type, so this
    // relies on FromHandle giving a CHeaderCtrl for a header window.
    return header ? static_cast<CHeaderCtrl*>(CWnd::FromHandle(header)) : nullptr;
}

// Does nothing, so an owner-drawn list needs a derived class that overrides it; otherwise its rows
// stay undrawn.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    auto* drawItem = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    // lParam is read as a DRAWITEMSTRUCT only for WM_DRAWITEM, and a request for another control
    // type is left to others by returning FALSE.
    if (!drawItem || drawItem->CtlType != ODT_LISTVIEW)
        return FALSE;
    // The structure belongs to the sender, so an override should use it during the call and not
    // keep the pointer.
    DrawItem(drawItem);
    if (result)
        *result = TRUE;
    return TRUE;
}
