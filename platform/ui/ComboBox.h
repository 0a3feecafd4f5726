// CComboBox: drop-down lists, drop-downs with an edit field and simple combo boxes (the
// "ComboBox" class): items with item data, the selection, searching, the edit field and the
// drop-down list. Indexes that do not exist give CB_ERR.
#pragma once

#include "platform/ui/ControlMessages.h"
#include "platform/ui/Wnd.h"

class CComboBox : public CWnd
{
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, LPSTR text) const;
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    // At the end, or in its sorted place with CBS_SORT; the index.
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    // The number of items left.
    int DeleteString(UINT index);
    void ResetContent();
    // The first item after `startAfter` (-1: from the top) that starts with / equals the text,
    // without regard to case; wraps around.
    int FindString(int startAfter, LPCSTR text) const;
    int FindStringExact(int startAfter, LPCSTR text) const;
    int SelectString(int startAfter, LPCSTR text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data);
    void* GetItemDataPtr(int index) const;
    BOOL LimitText(int maxChars);
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    void GetDroppedControlRect(LPRECT rect) const;
    int SetDroppedWidth(UINT width);
    int GetDroppedWidth() const;
    DWORD GetEditSel() const;
    BOOL SetEditSel(int start, int end);
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    void Clear();
    void Copy();
    void Cut();
    void Paste();
};
