// The event groups the alarm window shows.
#include "korvo/events/detail/GroupsDlg.h"

#include "lang/ids/Events.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"

// Lets the user choose event groups as a 16-bit mask in which bit n belongs to line n of the list.
// The mask is the state that counts: the two buttons set it whole and redraw the selection through
// ShowMask, while a change in the list flips a single bit.
static_assert(CGroupsDlg::kTemplateId == IDD_EVENT_GROUPS);
static_assert(CGroupsDlg::kListId == IDC_EVENT_GROUPS_LIST);
static_assert(CGroupsDlg::kAllId == IDC_EVENT_GROUPS_ALL);
static_assert(CGroupsDlg::kNoneId == IDC_EVENT_GROUPS_NONE);

CGroupsDlg::CGroupsDlg(CWnd* parent, WORD mask, const CStringArray& names)
    : CDialog(kTemplateId, parent), m_mask(mask)
{
    m_names.Copy(names);
}

BOOL CGroupsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* list = static_cast<CListBox*>(GetDlgItem(kListId)))
    {
        // A group without a name still gets an empty line; otherwise the later lines would move up
        // and no longer match their bits.
        for (int group = 0; group < kGroupCount; ++group)
        {
            CString name;
            name.Format("%s", group < m_names.GetSize() ? m_names.GetAt(group).GetString() : "");
            list->AddString(name);
        }
    }
    ShowMask();
    return TRUE;
}

void CGroupsDlg::ShowMask()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kListId));
    if (!list)
        return;
    for (int group = 0; group < kGroupCount; ++group)
        list->SetSel(group, (m_mask >> group) & 1 ? TRUE : FALSE);
}

BOOL CGroupsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kAllId && code == BN_CLICKED)
    {
        m_mask = 0xFFFF;
        ShowMask();
        return TRUE;
    }
    if (id == kNoneId && code == BN_CLICKED)
    {
        m_mask = 0;
        ShowMask();
        return TRUE;
    }
    if (id == kListId && code == LBN_SELCHANGE)
    {
        if (auto* list = static_cast<CListBox*>(GetDlgItem(kListId)))
        {
            const int caret = list->GetCaretIndex();
            // The notification names no line, so the caret tells which one was toggled. With the
            // caret at 3, mask 0x0009 becomes 0x0001.
            if (caret >= 0 && caret < kGroupCount)
                m_mask ^= static_cast<WORD>(1u << caret);
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
