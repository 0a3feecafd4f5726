// CTreePage: the tree page of the multi-tab control. Its items stand for the control's objects
// (item data), with texts and images asked for when shown; a map finds an object's item. With
// multi-selection on, Ctrl-click toggles items and Shift-click and Shift+Up/Down select ranges
// of visible items beside the tree's own caret; the clipboard keys hand the caret item to the
// control's Copy, Paste, Cut and Delete.
#pragma once

#include "korvo/tools/detail/TabChild.h"

#include "platform/base/List.h"
#include "platform/ui/TreeCtrl.h"

#include <unordered_map>

class CTreePage : public CTreeCtrl, public CTabChild
{
    DECLARE_DYNAMIC(CTreePage)
public:
    CTreePage();
    ~CTreePage() override;

    // Parent 0 is the root; an unknown parent adds nothing (kNotAdded).
    DWORD_PTR AddItem(DWORD_PTR parent, DWORD_PTR object) override;
    // Parent kRoot is the root (0 is looked up like any other).
    DWORD_PTR AddItemSorted(DWORD_PTR parent, DWORD_PTR object) override;
    BOOL Create(CImageList* images, CWnd* parent) override;
    void SelectItem(DWORD_PTR object, BOOL expand) override;
    void DeleteAll() override;
    // The neighbour is the previous sibling, else the next one, else the item above. The
    // object and everything below it leave every page of the control.
    DWORD_PTR DeleteItem(DWORD_PTR object) override;
    void ForgetItem(DWORD_PTR object) override;
    void ItemChanged(DWORD_PTR object, CString text) override;
    void Refresh(LPARAM first, LPARAM second) override;
    // Every level below the first root item (the root level itself is not sorted).
    void SortAll() override;
    void SortLevel(DWORD_PTR object) override;
    void OnGetDispInfo(NMHDR* header, LRESULT* result) override;

    // The clipboard keys: passed on to the control (Delete always with the flag 1).
    virtual void Copy(CPtrArray& records);
    virtual void Paste(CItemRecord* record);
    virtual void Cut(CPtrArray& records);
    virtual void Delete(CPtrArray& records, int flag);
    virtual void SetMultiSelect(BOOL on);
    // An item opens: a derived page may fill its children here; the base allows it (0).
    virtual void OnItemExpanding(NMTREEVIEW* info, LRESULT* result);

    // The visible items from one end to the other get the selected state and are marked, the
    // visible items after the range lose it; FALSE (nothing changed) when neither end is met.
    BOOL SelectRange(HTREEITEM first, HTREEITEM second);
    // The object's item (the newest one of an object added twice), or null.
    HTREEITEM FindItem(DWORD_PTR object) const;
    BOOL IsMultiSelect() const { return m_bMultiSelect; }
    HTREEITEM GetAnchor() const { return m_hAnchor; }
    int GetMarkCount() const { return m_marks.GetCount(); }

protected:
    void OnSelChanged(NMHDR* header, LRESULT* result);
    void OnExpanding(NMHDR* header, LRESULT* result);
    void OnExpanded(NMHDR* header, LRESULT* result);
    void OnDispInfo(NMHDR* header, LRESULT* result);
    void OnDblClk(NMHDR* header, LRESULT* result);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    // The marks lose the selected state and are forgotten.
    void ClearMarks();
    void Mark(HTREEITEM item, BOOL selected);
    // The objects of everything below the item, then its own, leave every page.
    void Withdraw(HTREEITEM item);
    void SortBelow(HTREEITEM item);

    std::unordered_map<DWORD_PTR, HTREEITEM> m_items;
    HTREEITEM m_hAnchor = nullptr;
    BOOL m_bMultiSelect = FALSE;
    CList<HTREEITEM, HTREEITEM> m_marks{10};
};
