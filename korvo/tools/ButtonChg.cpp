// The choice button of the schedule and input dialogs.
#include "korvo/tools/ButtonChg.h"

#include "korvo/util/PenBrushCache.h"

#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowStyles.h"

BEGIN_MESSAGE_MAP(CButtonChg, CButton)
ON_STN_CLICKED(CButtonChg::kArrowId, OnArrowClicked)
ON_CBN_SELCHANGE(CButtonChg::kComboId, OnComboSelChange)
ON_CBN_SELENDCANCEL(CButtonChg::kComboId, OnComboSelEndCancel)
ON_CBN_CLOSEUP(CButtonChg::kComboId, OnComboSelEndCancel)
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace
{
// A button's mnemonic markers do not belong in a list: single '&' go, "&&" becomes "&".
CString WithoutMnemonics(const CString& text)
{
    CString plain;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // "&Cut && Paste" becomes "Cut & Paste"; a single '&' at the very end is dropped as well.
        if (text[i] == '&')
        {
            if (i + 1 < text.GetLength() && text[i + 1] == '&')
            {
                plain += '&';
                ++i;
            }
            continue;
        }
        plain += text[i];
    }
    return plain;
}
} // namespace

// Needs the button's own window to exist, since both children are placed by its client area. The
// arrow covers the right end; the combo box starts hidden, without WS_VISIBLE.
BOOL CButtonChg::CreateControls()
{
    CRect client;
    GetClientRect(&client);
    const CRect arrowRect(client.right - kArrowWidth, client.top, client.right, client.bottom);
    // The arrow has no text: our static shows its text above what the window paints, and the
    // arrow paints all of its area itself.
    if (!m_arrow.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, arrowRect, this, kArrowId))
        return FALSE;
    // A combo box's height includes its dropped list: a button 24 high gives 240 for field and
    // list together.
    const CRect comboRect(client.left, client.top, client.right, client.top + client.Height() * 10);
    if (!m_combo.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, comboRect, this, kComboId))
        return FALSE;
    m_combo.SetFont(GetFont(), FALSE);
    // The button's own painting must keep off its children, or it would paint over the arrow.
    ModifyStyle(0, WS_CLIPCHILDREN);
    m_combo.ModifyStyle(WS_CLIPSIBLINGS, 0);
    ::SetWindowPos(m_arrow.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Items set before the controls existed reach the combo box here, because FillCombo does
    // nothing until it has a window.
    FillCombo();
    return TRUE;
}

int CButtonChg::ValidIndex(int index) const
{
    // An index out of range becomes 0, also when there are no items, so users of the result still
    // check the count.
    return index >= 0 && index < GetItemCount() ? index : 0;
}

void CButtonChg::SetItems(LPCSTR text, int index, char separator)
{
    m_items.RemoveAll();
    const CString all(text ? text : "");
    int start = 0;
    // Each separator ends an item, so empty ones are kept: "a||b" split at '|' gives "a", "" and
    // "b". Empty or null text gives a single empty item.
    for (;;)
    {
        const int at = all.Find(separator, start);
        if (at < 0)
        {
            m_items.Add(all.Mid(start));
            break;
        }
        m_items.Add(all.Mid(start, at - start));
        start = at + 1;
    }
    FillCombo();
    SetSelection(index, TRUE);
}

void CButtonChg::SetSelection(int index, BOOL updateCombo)
{
    m_nSelection = ValidIndex(index);
    // The combo box has no CBS_SORT style, so its positions follow the order of m_items and the
    // item index serves as the position. A choice that came from the combo box itself is not
    // written back.
    if (updateCombo && m_combo.m_hWnd)
        m_combo.SetCurSel(m_nSelection);
    if (m_hWnd)
        SetWindowText(GetItemCount() > 0 ? m_items[m_nSelection] : CString());
}

void CButtonChg::FillCombo()
{
    if (!m_combo.m_hWnd)
        return;
    m_combo.ResetContent();
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const int at = m_combo.AddString(WithoutMnemonics(m_items[i]));
        // The item's index travels with the entry, so OnComboSelChange reads the choice from there
        // and not from the text, which has lost its mnemonic markers.
        if (at >= 0)
            m_combo.SetItemData(at, static_cast<DWORD_PTR>(i));
    }
}

void CButtonChg::ChildClicked()
{
    if (!m_bDropDown)
    {
        if (GetItemCount() > 0)
            m_nSelection = (m_nSelection + 1) % GetItemCount();
    }
    else if (m_combo.m_hWnd)
    {
        // The arrow gives way to the combo box, which is shown and enabled before its list is
        // opened. ShowArrow undoes this once the list closes.
        m_arrow.ShowWindow(SW_HIDE);
        m_arrow.EnableWindow(FALSE);
        m_combo.ShowWindow(SW_SHOW);
        m_combo.EnableWindow(TRUE);
        m_combo.ShowDropDown(TRUE);
    }
    SetWindowText(GetItemCount() > 0 ? m_items[m_nSelection] : CString());
}

void CButtonChg::OnArrowClicked()
{
    ChildClicked();
}

void CButtonChg::ShowArrow()
{
    m_combo.ShowWindow(SW_HIDE);
    m_combo.EnableWindow(FALSE);
    m_arrow.ShowWindow(SW_SHOW);
    m_arrow.EnableWindow(TRUE);
    m_arrow.RedrawWindow();
}

void CButtonChg::OnComboSelChange()
{
    const int at = m_combo.GetCurSel();
    // GetCurSel gives -1 when nothing is selected; the earlier choice then stays.
    if (at >= 0)
        SetSelection(static_cast<int>(m_combo.GetItemData(at)), FALSE);
    ShowArrow();
}

// The list closed without a choice (our combo box tells only that it closed up): the arrow
// comes back, the choice stays.
void CButtonChg::OnComboSelEndCancel()
{
    ShowArrow();
}

void CButtonChg::OnPaint()
{
    // GetDC, unlike BeginPaint, leaves the update region invalid, so Default below still has an
    // area to paint the button in, on top of this plain face-coloured ground.
    if (CDC* dc = GetDC())
    {
        CRect client;
        GetClientRect(&client);
        const COLORREF face = GetSysColor(COLOR_3DFACE);
        CSharePen pen(PS_SOLID, 1, face);
        CShareBrush brush(face);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->Rectangle(&client);
        // The old pen and brush go back before the DC is released and before the shared ones leave
        // scope.
        if (oldPen)
            dc->SelectObject(oldPen);
        if (oldBrush)
            dc->SelectObject(oldBrush);
        ReleaseDC(dc);
    }
    Default();
    // The arrow paints at once, after the button's own drawing is done.
    if (m_arrow.m_hWnd)
        m_arrow.UpdateWindow();
}
