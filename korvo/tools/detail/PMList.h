// The process-variable list: an own-row sortable list over one of the project document's two
// sorted variable indexes (by name; by comment, then name), with a name and a comment column;
// a header click switches the order and keeps the selected variable selected in the first row.
// The list reads the indexes; the document owns them.
#pragma once

#include "korvo/util/ListCtrlSorted.h"

class CPMaker;
class CPSortObArray;

class CPMListColumn : public CListCtrlColumn
{
public:
    using CListCtrlColumn::CListCtrlColumn;
    virtual void GetVariableText(CPMaker* variable, CString& text) = 0;
    void GetCellText(DWORD_PTR rowObject, CString& text) override;
};

class CPMListColumn_Name : public CPMListColumn
{
public:
    CPMListColumn_Name() : CPMListColumn(1300, 0, 100) {}
    void GetVariableText(CPMaker* variable, CString& text) override;
};

class CPMListColumn_Comment : public CPMListColumn
{
public:
    CPMListColumn_Comment() : CPMListColumn(1306, 1, 100) {}
    void GetVariableText(CPMaker* variable, CString& text) override;
};

class CPMList : public CListCtrlSorted
{
    DECLARE_DYNAMIC(CPMList)
public:
    explicit CPMList(BOOL singleSelection);

    BOOL Subclass(UINT id, CWnd* parent);
    void SetSortedArrays(CPSortObArray* byName, CPSortObArray* byComment);
    int SelectByName(const char* name);
    int FindIndexOf(CPMaker* variable, BOOL byName);
    void UpdateLinkedTexts();

    void SortByColumn(int column) override;
    int GetItemCount() override;
    void NotifyParent() override;
    DWORD_PTR GetItemObject(int item) override;

    // The variable of an item, null outside the list.
    CPMaker* VariableAt(int item);
    // The variable's name in name order, its comment in comment order.
    CString KeyText(CPMaker* variable) const;
    // The item becomes the top row and the one selected item.
    void SelectAtTop(int item);

    CPSortObArray* m_pByName = nullptr;
    CPSortObArray* m_pByComment = nullptr;
    HWND m_hNameWnd = nullptr;
    HWND m_hCommentWnd = nullptr;
    HWND m_hKeyWnd = nullptr;
    BOOL m_bByName = TRUE;
    BOOL m_bKeepName = FALSE;
    CString m_strKeepName;
    CPSortObArray* m_pActive = nullptr;
    CPMListColumn_Name m_colName;
    CPMListColumn_Comment m_colComment;
};
