// CHeaderCtrl: the header control ("SysHeader32") that a list view in report view has as its
// child with id 0: item count, texts and formats, item rectangles, and owner drawing of
// items that carry HDF_OWNERDRAW (WM_DRAWITEM to the list, reflected to DrawItem).
#pragma once

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Wnd.h"

class CHeaderCtrl : public CWnd
{
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    CHeaderCtrl() = default;

    int GetItemCount() const;
    BOOL GetItem(int index, HDITEM* item) const;
    BOOL SetItem(int index, HDITEM* item);
    // In the header's client coordinates.
    BOOL GetItemRect(int index, LPRECT rect) const;

    // An item with HDF_OWNERDRAW is drawn here; the base draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
