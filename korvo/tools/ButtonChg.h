// CButtonChg: a button that shows one of a short list of choices. A click on its arrow (at the
// right edge) steps to the next choice or, in drop-down mode, opens a list of the choices in
// place of the arrow. Choices may carry a mnemonic ('&'), which the button shows and the list
// leaves out.
#pragma once

#include "korvo/tools/detail/StaticCBArrow.h"

#include "platform/base/Array.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"

class CButtonChg : public CButton
{
public:
    static constexpr UINT kArrowId = 0xFFFF;
    static constexpr UINT kComboId = 101;
    static constexpr int kArrowWidth = 17;

    // Makes the arrow and the hidden list; FALSE when one of them cannot be made.
    BOOL CreateControls();
    // The choices are the pieces of the text between the separators; the index outside them
    // chooses the first.
    void SetItems(LPCSTR text, int index, char separator);
    void SetSelection(int index, BOOL updateCombo);
    int GetSelection() const { return m_nSelection; }
    int GetItemCount() const { return static_cast<int>(m_items.GetSize()); }
    const CString& GetItem(int index) const { return m_items[index]; }

    void SetDropDownMode(BOOL dropDown) { m_bDropDown = dropDown; }
    BOOL GetDropDownMode() const { return m_bDropDown; }

    CStaticCBArrow& GetArrow() { return m_arrow; }
    CComboBox& GetCombo() { return m_combo; }

    // What a click on a child does (the arrow tells its clicks).
    void ChildClicked();

protected:
    void OnArrowClicked();
    void OnComboSelChange();
    void OnComboSelEndCancel();
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void FillCombo();
    void ShowArrow();
    int ValidIndex(int index) const;

    int m_nSelection = 0;
    int m_nReserved = 0;
    BOOL m_bDropDown = FALSE;
    CStaticCBArrow m_arrow;
    CComboBox m_combo;
    CStringArray m_items;
};
