// The customise dialog of a tool bar, built from a template in memory.
#include "platform/ui/ToolBarCustomizeDlg.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/res/DialogTemplate.h"

#include <algorithm>

namespace
{
// Builds the template afresh on each call; positions and sizes are in dialog units. The order of
// the add calls is the tab order, and each caption stands directly before its list so that its
// mnemonic leads to that list: Alt+V reaches the available buttons, Alt+T the bar's own.
DialogTemplate MakeTemplate()
{
    DialogTemplate t;
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 330;
    t.cy = 136;
    t.caption = "Customize Toolbar";
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    const auto add = [&t](const char* cls, const char* text, DWORD id, DWORD style, SHORT x, SHORT y,
                          SHORT cx, SHORT cy) {
        DialogItemTemplate item;
        item.className = cls;
        item.text = ResourceKey::FromName(text);
        item.id = id;
        item.style = style | WS_CHILD | WS_VISIBLE;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        t.items.push_back(item);
    };
    add("Static", "A&vailable toolbar buttons:", 0xFFFF, SS_LEFT, 4, 5, 110, 8);
    add("ListBox", "", CToolBarCustomizeDlg::kAvailableList, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
        4, 15, 110, 115);
    add("Button", "&Add ->", CToolBarCustomizeDlg::kAddButton, BS_PUSHBUTTON | WS_TABSTOP, 120, 40, 50, 14);
    add("Button", "<- &Remove", CToolBarCustomizeDlg::kRemoveButton, BS_PUSHBUTTON | WS_TABSTOP, 120, 60, 50,
        14);
    add("Static", "&Toolbar buttons:", 0xFFFF, SS_LEFT, 176, 5, 100, 8);
    add("ListBox", "", CToolBarCustomizeDlg::kCurrentList, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
        176, 15, 100, 115);
    // Carrying IDCANCEL as the default button, Close shares one path with Escape and the caption's
    // close box, ending in OnCancel.
    add("Button", "&Close", IDCANCEL, BS_DEFPUSHBUTTON | WS_TABSTOP, 282, 15, 44, 14);
    add("Button", "R&eset", CToolBarCustomizeDlg::kResetButton, BS_PUSHBUTTON | WS_TABSTOP, 282, 33, 44, 14);
    add("Button", "&Help", CToolBarCustomizeDlg::kHelpButton, BS_PUSHBUTTON | WS_TABSTOP, 282, 51, 44, 14);
    return t;
}

// A missing control comes back as null, which the callers test before use. The cast is unchecked,
// so pass only the ids of the two lists.
CListBox* ListOf(CDialog& dialog, int id)
{
    return static_cast<CListBox*>(dialog.GetDlgItem(id));
}
} // namespace

CToolBarCustomizeDlg::CToolBarCustomizeDlg(CToolBar* bar) : m_bar(bar) {}

// Answers -1 without showing anything when there is no bar, the bar has no window, or the template
// is not accepted.
INT_PTR CToolBarCustomizeDlg::DoModal()
{
    if (!m_bar || !m_bar->m_hWnd || !InitModalIndirect(MakeTemplate(), m_bar->GetParentFrame()))
        return -1;
    return CDialog::DoModal();
}

BOOL CToolBarCustomizeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    NMTOOLBAR notify{};
    // Sent before the snapshot below, so changes the bar makes to its buttons while handling it
    // belong to the state that Reset restores.
    m_bar->SendCustomizeNotify(TBN_BEGINADJUST, notify);
    for (int i = 0; i < m_bar->GetCount(); ++i)
        m_atStart.push_back(m_bar->GetButtonRecord(i));
    // The index rises from 0 until the bar answers 0: a bar answering for 0, 1 and 2 but not for 3
    // offers three buttons.
    for (int i = 0; i < kMaxOffered; ++i)
    {
        char text[260] = {};
        NMTOOLBAR ask{};
        ask.iItem = i;
        // The name is read back from this local buffer, so a handler must copy its text here
        // rather than point pszText elsewhere.
        ask.pszText = text;
        ask.cchText = static_cast<int>(sizeof text);
        if (!m_bar->SendCustomizeNotify(TBN_GETBUTTONINFO, ask))
            break;
        // Ends the text at index 259 even when the handler filled all 260 bytes.
        text[sizeof text - 1] = 0;
        m_offered.push_back(Offered{ask.tbButton, text});
    }
    Fill();
    return TRUE;
}

// Separators are named first, since their command id identifies nothing. A button that the bar
// shows but never offered has no text, so its command id stands in for it as a number.
std::string CToolBarCustomizeDlg::TextOf(const TBBUTTON& button) const
{
    if (button.fsStyle & TBSTYLE_SEP)
        return "Separator";
    for (const Offered& offered : m_offered)
    {
        if (offered.button.idCommand == button.idCommand)
            return offered.text;
    }
    return std::to_string(button.idCommand);
}

// Rebuilds both lists from the bar, so it has to run after each change to the buttons. Row n of
// the current list is button n of the bar, which the add and remove steps rely on.
void CToolBarCustomizeDlg::Fill()
{
    CListBox* available = ListOf(*this, kAvailableList);
    CListBox* current = ListOf(*this, kCurrentList);
    if (!available || !current)
        return;
    // Read before ResetContent, which drops the selection; no selection (-1) becomes row 0.
    const int availableSel = std::max(0, available->GetCurSel());
    const int currentSel = std::max(0, current->GetCurSel());
    available->ResetContent();
    current->ResetContent();
    m_availableRows.clear();
    // The separator is always offered; a button only while the bar does not show it.
    available->AddString("Separator");
    // One entry goes in for each AddString, keeping rows and entries parallel. This holds because
    // the list is created without LBS_SORT. With three buttons offered and the second on the bar,
    // the rows are -1, 0, 2.
    m_availableRows.push_back(-1);
    for (std::size_t i = 0; i < m_offered.size(); ++i)
    {
        if (m_bar->CommandToIndex(static_cast<UINT>(m_offered[i].button.idCommand)) >= 0)
            continue;
        available->AddString(m_offered[i].text.c_str());
        m_availableRows.push_back(static_cast<int>(i));
    }
    for (int i = 0; i < m_bar->GetCount(); ++i)
        current->AddString(TextOf(m_bar->GetButtonRecord(i)).c_str());
    // The separator row keeps the count at 1 or more, so the index cannot go negative. If row 4
    // was selected and four rows remain, row 3 is taken.
    available->SetCurSel(std::min(availableSel, available->GetCount() - 1));
    current->SetCurSel(std::min(currentSel, std::max(0, current->GetCount() - 1)));
}

// Puts the selected available button before the selected button of the bar, once the bar has
// agreed.
void CToolBarCustomizeDlg::AddSelected()
{
    CListBox* available = ListOf(*this, kAvailableList);
    CListBox* current = ListOf(*this, kCurrentList);
    const int row = available ? available->GetCurSel() : -1;
    if (row < 0 || row >= static_cast<int>(m_availableRows.size()))
        return;
    TBBUTTON button{};
    if (m_availableRows[static_cast<std::size_t>(row)] < 0)
        button.fsStyle = TBSTYLE_SEP;
    else
        button = m_offered[static_cast<std::size_t>(m_availableRows[static_cast<std::size_t>(row)])].button;
    // With nothing selected the button goes to the end. Fill keeps the selected row, so after an
    // insertion at 2 the next one also goes in at 2, before the button just added.
    int at = current ? current->GetCurSel() : -1;
    if (at < 0)
        at = m_bar->GetCount();
    NMTOOLBAR notify{};
    notify.iItem = at;
    notify.tbButton = button;
    // A bar that does not handle the query answers 0, which counts as a refusal.
    if (!m_bar->SendCustomizeNotify(TBN_QUERYINSERT, notify))
        return;
    m_bar->InsertButton(at, button);
    // Sent after the insertion so that a handler finds the bar already changed; the layout and the
    // lists then follow from the new buttons.
    m_bar->SendCustomizeNotify(TBN_TOOLBARCHANGE, notify);
    m_bar->SendMessage(TB_AUTOSIZE);
    Fill();
}

void CToolBarCustomizeDlg::RemoveSelected()
{
    CListBox* current = ListOf(*this, kCurrentList);
    const int at = current ? current->GetCurSel() : -1;
    if (at < 0 || at >= m_bar->GetCount())
        return;
    NMTOOLBAR notify{};
    notify.iItem = at;
    // Copied before the deletion because the change notification needs it afterwards, when this
    // index means the following button or none.
    notify.tbButton = m_bar->GetButtonRecord(at);
    if (!m_bar->SendCustomizeNotify(TBN_QUERYDELETE, notify))
        return;
    m_bar->DeleteButton(at);
    m_bar->SendCustomizeNotify(TBN_TOOLBARCHANGE, notify);
    m_bar->SendMessage(TB_AUTOSIZE);
    Fill();
}

// Restores the buttons recorded when the dialog opened, without asking for leave to insert or
// delete.
void CToolBarCustomizeDlg::Reset()
{
    NMTOOLBAR notify{};
    // Sent before the rebuild, so the snapshot replaces any buttons its handler sets.
    m_bar->SendCustomizeNotify(TBN_RESET, notify);
    while (m_bar->GetCount() > 0)
        m_bar->DeleteButton(0);
    // Inserting at the current count appends each record, which keeps the recorded order.
    for (const TBBUTTON& button : m_atStart)
        m_bar->InsertButton(m_bar->GetCount(), button);
    m_bar->SendCustomizeNotify(TBN_TOOLBARCHANGE, notify);
    m_bar->SendMessage(TB_AUTOSIZE);
    Fill();
}

// A double click in a list does the same as the button beside it. What is not handled here goes to
// the base class, including IDOK and IDCANCEL, which lead to OnOK and OnCancel.
BOOL CToolBarCustomizeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id)
    {
    case kAddButton:
        AddSelected();
        return TRUE;
    case kRemoveButton:
        RemoveSelected();
        return TRUE;
    case kResetButton:
        Reset();
        return TRUE;
    case kHelpButton: {
        NMTOOLBAR notify{};
        m_bar->SendCustomizeNotify(TBN_CUSTHELP, notify);
        return TRUE;
    }
    case kAvailableList:
        if (code == LBN_DBLCLK)
            AddSelected();
        return code == LBN_DBLCLK ? TRUE : CDialog::OnCommand(wParam, lParam);
    case kCurrentList:
        if (code == LBN_DBLCLK)
            RemoveSelected();
        return code == LBN_DBLCLK ? TRUE : CDialog::OnCommand(wParam, lParam);
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Pairs with the TBN_BEGINADJUST from OnInitDialog, so both ways of closing must pass through
// here. The result undoes nothing: changes reach the bar as they are made, and only Reset takes
// them back.
void CToolBarCustomizeDlg::End(int result)
{
    NMTOOLBAR notify{};
    m_bar->SendCustomizeNotify(TBN_ENDADJUST, notify);
    EndDialog(result);
}

void CToolBarCustomizeDlg::OnOK()
{
    End(IDOK);
}

void CToolBarCustomizeDlg::OnCancel()
{
    End(IDCANCEL);
}
