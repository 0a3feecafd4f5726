// The columns of the schedule lists: each turns a schedule item (the row object) into its cell
// text and a typed or chosen text back into the item. Cells the current user may not change
// are closed by CanEdit: the item's own rights rule, for the Value column that of its values.
#pragma once

#include "korvo/util/ListCtrlColumn.h"

class CPMCalendarItem;
class CWnd;

class CPMCalendarColumn : public CListCtrlColumn
{
public:
    using CListCtrlColumn::CListCtrlColumn;

    BOOL ApplyText(DWORD_PTR rowObject, CString& text) override;
    BOOL IsEditable(DWORD_PTR rowObject) override;
    BOOL CanEdit(DWORD_PTR rowObject) override;
    BOOL IsComboEditable(DWORD_PTR rowObject) override;
    void GetCellText(DWORD_PTR rowObject, CString& text) override;

    virtual BOOL ApplyItemText(CPMCalendarItem* item, CString& text);
    virtual BOOL Reserved15();
    virtual BOOL IsItemEditable(CPMCalendarItem* item);
    virtual BOOL IsItemComboEditable(CPMCalendarItem* item);
    virtual void GetItemText(CPMCalendarItem* item, CString& text);

protected:
    static CPMCalendarItem* Item(DWORD_PTR rowObject)
    {
        return reinterpret_cast<CPMCalendarItem*>(rowObject);
    }
    // The index of the choice the text equals exactly (case-sensitive); -1 for none.
    int FindChoice(const CString& text) const;
    // The choice's text; "???" outside the choices.
    CString Choice(int index) const;
    // Fills the choices from string ids.
    void LoadChoiceIds(const UINT* ids, int count);
};

class CPMCalendarColumn_Name : public CPMCalendarColumn
{
public:
    CPMCalendarColumn_Name();
    void GetItemText(CPMCalendarItem* item, CString& text) override;
};

class CPMCalendarColumn_Comment : public CPMCalendarColumn
{
public:
    CPMCalendarColumn_Comment();
    void GetItemText(CPMCalendarItem* item, CString& text) override;
};

// The window's begin, end and repetition. A changed window files the item again, since the
// tree groups items by window.
class CPMCalendarColumn_Window : public CPMCalendarColumn
{
public:
    using CPMCalendarColumn::CPMCalendarColumn;
    BOOL ApplyItemText(CPMCalendarItem* item, CString& text) override;
    BOOL IsItemEditable(CPMCalendarItem* item) override;
    void GetItemText(CPMCalendarItem* item, CString& text) override;

protected:
    virtual class CPMCalDate& Rule(CPMCalendarItem* item) = 0;
};

class CPMCalendarColumn_BeginOffset : public CPMCalendarColumn_Window
{
public:
    CPMCalendarColumn_BeginOffset();

protected:
    CPMCalDate& Rule(CPMCalendarItem* item) override;
};

class CPMCalendarColumn_End : public CPMCalendarColumn_Window
{
public:
    CPMCalendarColumn_End();

protected:
    CPMCalDate& Rule(CPMCalendarItem* item) override;
};

class CPMCalendarColumn_BeginPeriod : public CPMCalendarColumn_Window
{
public:
    CPMCalendarColumn_BeginPeriod();

protected:
    CPMCalDate& Rule(CPMCalendarItem* item) override;
};

// Choice 1 (yes) or 0 (no). In run mode an item whose variable is not bound shows no, since it
// cannot act.
class CPMCalendarColumn_Enable : public CPMCalendarColumn
{
public:
    CPMCalendarColumn_Enable(UINT captionId = 0, int id = 5, int width = 50);
    void LoadChoices() override;
    BOOL ApplyItemText(CPMCalendarItem* item, CString& text) override;
    BOOL IsItemComboEditable(CPMCalendarItem* item) override;
    void GetItemText(CPMCalendarItem* item, CString& text) override;
};

class CPMCalendarColumn_Type : public CPMCalendarColumn
{
public:
    CPMCalendarColumn_Type();
    void LoadChoices() override;
    BOOL ApplyItemText(CPMCalendarItem* item, CString& text) override;
    BOOL IsItemComboEditable(CPMCalendarItem* item) override;
    void GetItemText(CPMCalendarItem* item, CString& text) override;
};

class CPMCalendarColumn_Hardness : public CPMCalendarColumn
{
public:
    CPMCalendarColumn_Hardness();
    void LoadChoices() override;
    BOOL ApplyItemText(CPMCalendarItem* item, CString& text) override;
    BOOL IsItemComboEditable(CPMCalendarItem* item) override;
    void GetItemText(CPMCalendarItem* item, CString& text) override;
};

class CPMCalendarColumn_Start : public CPMCalendarColumn_Enable
{
public:
    CPMCalendarColumn_Start();
    BOOL ApplyItemText(CPMCalendarItem* item, CString& text) override;
    void GetItemText(CPMCalendarItem* item, CString& text) override;
};

class CPMCalendarColumn_TimePeriod : public CPMCalendarColumn
{
public:
    CPMCalendarColumn_TimePeriod();
    BOOL ApplyItemText(CPMCalendarItem* item, CString& text) override;
    BOOL IsItemEditable(CPMCalendarItem* item) override;
    void GetItemText(CPMCalendarItem* item, CString& text) override;
};

class CPMCalendarColumn_NTimes : public CPMCalendarColumn
{
public:
    CPMCalendarColumn_NTimes();
    BOOL ApplyItemText(CPMCalendarItem* item, CString& text) override;
    BOOL IsItemEditable(CPMCalendarItem* item) override;
    void GetItemText(CPMCalendarItem* item, CString& text) override;
};

// The value list, always as the item holds it exactly.
class CPMCalendarColumn_Value : public CPMCalendarColumn
{
public:
    CPMCalendarColumn_Value();
    BOOL CanEdit(DWORD_PTR rowObject) override;
    // A double-click on a periodic item's value opens the values dialog, owned by this window.
    BOOL IsToggleCell(DWORD_PTR rowObject) override;
    BOOL ToggleCell(DWORD_PTR rowObject) override;
    CWnd* m_pDialogParent = nullptr;
    BOOL ApplyItemText(CPMCalendarItem* item, CString& text) override;
    BOOL IsItemEditable(CPMCalendarItem* item) override;
    void GetItemText(CPMCalendarItem* item, CString& text) override;
};
