// CListCtrl: the list view control (the "SysListView32" class) in report view: columns,
// items with subitem texts, item data and states, selection and focus, searching, sorting
// with a comparison of item data, rectangles and hit tests, label editing.
#pragma once

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Wnd.h"

class CHeaderCtrl;
class CImageList;

class CListCtrl : public CWnd
{
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // ---- Columns ----
    int InsertColumn(int column, const LVCOLUMN* info);
    int InsertColumn(int column, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);
    BOOL GetColumn(int column, LVCOLUMN* info) const;
    BOOL SetColumn(int column, const LVCOLUMN* info);
    int GetColumnWidth(int column) const;
    // LVSCW_AUTOSIZE, LVSCW_AUTOSIZE_USEHEADER or pixels.
    BOOL SetColumnWidth(int column, int width);

    // ---- Items ----
    int GetItemCount() const;
    BOOL SetItemCount(int count);
    int InsertItem(const LVITEM* item);
    int InsertItem(int index, LPCSTR text);
    int InsertItem(int index, LPCSTR text, int image);
    int InsertItem(UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM lParam);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL GetItem(LVITEM* item) const;
    BOOL SetItem(const LVITEM* item);
    BOOL SetItem(int index, int subItem, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask,
                 LPARAM lParam);
    int GetItemText(int index, int subItem, LPSTR text, int length) const;
    CString GetItemText(int index, int subItem) const;
    BOOL SetItemText(int index, int subItem, LPCSTR text);
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    UINT GetItemState(int index, UINT mask) const;
    // Index -1 changes every item.
    BOOL SetItemState(int index, UINT state, UINT mask);
    BOOL SetItemState(int index, LVITEM* item);
    // The next item after `start` (-1: from the first) with every state LVNI_* asks for.
    int GetNextItem(int start, int flags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    BOOL EnsureVisible(int index, BOOL partialOK);
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
    int FindItem(LVFINDINFO* find, int start = -1) const;
    BOOL RedrawItems(int first, int last);
    BOOL Update(int index);

    // ---- Geometry ----
    int GetTopIndex() const;
    int GetCountPerPage() const;
    // code LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL or LVIR_SELECTBOUNDS.
    BOOL GetItemRect(int index, LPRECT rect, UINT code) const;
    BOOL GetSubItemRect(int index, int subItem, int code, CRect& rect) const;
    int HitTest(LVHITTESTINFO* info) const;
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* info);
    BOOL Scroll(CSize size);
    int GetStringWidth(LPCSTR text) const;

    // ---- Style and colours ----
    // LVSIL_NORMAL, LVSIL_SMALL (the report view's) or LVSIL_STATE; the list's handle is kept
    // (the caller keeps the list). Returns the handle set before.
    HIMAGELIST SetImageList(CImageList* images, int type);
    HIMAGELIST GetImageList(int type) const;
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const;
    COLORREF GetBkColor() const;
    BOOL SetBkColor(COLORREF colour);
    COLORREF GetTextColor() const;
    BOOL SetTextColor(COLORREF colour);
    COLORREF GetTextBkColor() const;
    BOOL SetTextBkColor(COLORREF colour);

    // ---- Editing ----
    // Starts editing the label (LVS_EDITLABELS); the editor is no window of its own here.
    CWnd* EditLabel(int index);
    CWnd* GetEditControl() const;

    // ---- Header and owner drawing ----
    // The header child (id 0) of a list in report view; null otherwise.
    CHeaderCtrl* GetHeaderCtrl() const;
    // With LVS_OWNERDRAWFIXED every shown row is drawn here (WM_DRAWITEM to the parent,
    // reflected); the base draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
