// CListPage: the list page of the multi-tab control: one column without a header that follows
// the page's width, a row per object (item data) with its text and image asked for when
// shown, sorted by the texts the tree page shows for the objects, a tool tip per row, and the
// clipboard keys that hand the selected row to the control's Copy, Paste, Cut and Delete.
#pragma once

#include "korvo/tools/detail/TabChild.h"

#include "platform/ui/ListCtrl.h"

class CListPage : public CListCtrl, public CTabChild
{
    DECLARE_DYNAMIC(CListPage)
public:
    CListPage();
    ~CListPage() override;

    // The first value is the row index (an index that is no row appends).
    DWORD_PTR AddItem(DWORD_PTR position, DWORD_PTR object) override;
    DWORD_PTR AddItemSorted(DWORD_PTR position, DWORD_PTR object) override;
    BOOL Create(CImageList* images, CWnd* parent) override;
    void SelectItem(DWORD_PTR object, BOOL expand) override;
    void DeleteAll() override;
    // The neighbour is the row above, or for the first row the row below.
    DWORD_PTR DeleteItem(DWORD_PTR object) override;
    void ForgetItem(DWORD_PTR object) override;
    void ItemChanged(DWORD_PTR object, CString text) override;
    void Refresh(LPARAM first, LPARAM second) override;
    // By the tree page's texts, without regard to case, in the collation order.
    void SortAll() override;
    void OnGetDispInfo(NMHDR* header, LRESULT* result) override;

    virtual void Copy(CPtrArray& records);
    virtual void Paste(CItemRecord* record);
    virtual void Cut(CPtrArray& records);
    virtual void Delete(CPtrArray& records, int flag);

    // The row of an object, or -1.
    int FindRow(DWORD_PTR object) const;
    // A row's tool: its label rectangle, its index as id and a copy of its text.
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const override;

protected:
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDispInfo(NMHDR* header, LRESULT* result);
    void OnDblClk(NMHDR* header, LRESULT* result);
    void OnSize(UINT type, int cx, int cy);
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
