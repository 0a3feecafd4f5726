// CTabCtrl: the tab control (the "SysTabControl32" class): tabs with text and item data, the
// current tab, and the display area below the tabs where the program puts its pages.
#pragma once

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Wnd.h"

class CImageList;

class CTabCtrl : public CWnd
{
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    LONG InsertItem(int index, TCITEM* item);
    LONG InsertItem(int index, LPCSTR text);
    LONG InsertItem(UINT mask, int index, LPCSTR text, int image, LPARAM lParam);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL GetItem(int index, TCITEM* item) const;
    BOOL SetItem(int index, TCITEM* item);
    int GetCurSel() const;
    // Returns the tab that was current; nobody is told.
    int SetCurSel(int index);
    int GetCurFocus() const;
    void SetCurFocus(int index);
    BOOL GetItemRect(int index, LPRECT rect) const;
    int HitTest(TCHITTESTINFO* info) const;
    // larger FALSE: the display area of a window rectangle; TRUE: the window rectangle of a
    // display area.
    void AdjustRect(BOOL larger, LPRECT rect);
    int GetRowCount() const;
    CSize SetItemSize(CSize size);
    // The tabs' images; the list's handle is kept (the caller keeps the list). Returns the
    // handle set before.
    HIMAGELIST SetImageList(CImageList* images);
    HIMAGELIST GetImageList() const;
};
