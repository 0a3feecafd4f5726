// The drop-down list laid over a cell of the sortable list: the column's choices, the current
// one the last that equals the cell's text; Up and Down move through the choices and end the
// edit only with Shift or Ctrl held. Reports and deletes itself as the in-place edit box does.
#pragma once

#include "platform/base/Array.h"
#include "platform/ui/ComboBox.h"

class CInPlaceCombo : public CComboBox
{
public:
    CInPlaceCombo(int item, int subItem, const CStringArray* choices, const char* text);

    BOOL PreTranslateMessage(MSG* msg) override;

    CStringArray m_arrChoices;
    CString m_strInitText;
    BOOL m_bCancelIfUnchanged = TRUE;
    int m_nItem;
    int m_nSubItem;
    BOOL m_bEscape = FALSE;
    UINT m_nEndKey = 0;

protected:
    void PostNcDestroy() override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()
};
