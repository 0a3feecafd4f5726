// The edit box laid over a cell of the sortable list: it widens with its text, ends on Tab,
// Shift+Tab, Up, Down, Enter, Escape or when it loses the focus, reports its text to the list
// as the end of a label edit (LVN_ENDLABELEDIT with the end key in the item's mask) and deletes
// itself with its window.
#pragma once

#include "platform/ui/Edit.h"

// End keys carried beside LVIF_TEXT in the reported item's mask.
constexpr UINT kEndKeyTab = 0x10;
constexpr UINT kEndKeyBackTab = 0x20;
constexpr UINT kEndKeyUp = 0x40;
constexpr UINT kEndKeyDown = 0x80;

class CInPlaceEdit : public CEdit
{
public:
    CInPlaceEdit(int item, int subItem, const char* text);

    BOOL PreTranslateMessage(MSG* msg) override;

    BOOL m_bCancelIfUnchanged = TRUE;
    int m_nItem;
    int m_nSubItem;
    CString m_strInitText;
    BOOL m_bEscape = FALSE;
    UINT m_nEndKey = 0;

protected:
    void PostNcDestroy() override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()
};

// Shared by the edit box and the combo box: the end keys and the report to the list.
namespace inplace
{
// The end key of a key-down message (0 for none); sets `escape` for Escape. `choices`: Up and
// Down end only with Shift or Ctrl held.
bool IsEndKey(UINT vk, bool choices, UINT& endKey, BOOL& escape);
// LVN_ENDLABELEDIT from the editor to the list's parent (reflected to the list).
void ReportEnd(CWnd* editor, int item, int subItem, UINT endKey, const CString* text);
} // namespace inplace
