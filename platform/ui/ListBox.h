// CListBox: list boxes (the "ListBox" class) with single, multiple or extended selection,
// sorted insertion and item data. Indexes that do not exist give LB_ERR. An owner-drawn list
// box (LBS_OWNERDRAWFIXED) asks its owner to draw each item (WM_DRAWITEM); the owner's default
// hands the request to the list box's own object, whose DrawItem draws it.
#pragma once

#include "platform/ui/ControlMessages.h"
#include "platform/ui/Wnd.h"

class CListBox : public CWnd
{
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetCount() const;
    // Single selection.
    int GetCurSel() const;
    int SetCurSel(int index);
    // Multiple selection: one item, or all with index -1.
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    // The selected indexes into `items`; how many.
    int GetSelItems(int maxItems, LPINT items) const;
    int SelItemRange(BOOL select, int first, int last);
    int GetText(int index, LPSTR text) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int FindString(int startAfter, LPCSTR text) const;
    int FindStringExact(int startAfter, LPCSTR text) const;
    int SelectString(int startAfter, LPCSTR text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data);
    void* GetItemDataPtr(int index) const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int GetCaretIndex() const;
    int SetCaretIndex(int index, BOOL scroll = TRUE);
    int GetItemRect(int index, LPRECT rect) const;
    int GetItemHeight(int index) const;
    int SetItemHeight(int index, UINT height);
    BOOL SetTabStops(int count, LPINT stops);
    // The item nearest a point of the client area; outside is TRUE past the last item.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;

    // Draws one item of an owner-drawn list box; the default draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
