// The access rights dialog: the level list, the rights list and the name field.
#include "korvo/events/AccessRightsDlg.h"

#include "lang/Resource.h"

#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"

#include <vector>

namespace
{
// The window side of an access rights table: it fills the controls and turns their events into
// calls of m_model, which decides what is granted. List events, leaving the name field and closing
// lead to TakeOver, which reads both lists, lets the model apply them and switch level, then
// writes the resulting rights and name back. The name goes through StoreName, which has to run
// before TakeOver because TakeOver overwrites the field.
CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

constexpr UINT kSimpleBeep = 0xFFFFFFFF;
} // namespace

CAccessRightsDlg::CAccessRightsDlg(CWnd* parent,
                                   const AccessLevelRecord (&records)[CMainFrameState::kLevelRecordCount],
                                   WORD editorLevel, const AccessLevelRecord* editorRecord)
    : CDialog(IDD_ACCESS_RIGHTS, parent),
      m_model(records, CAccessRightsModel::ParseRightCount(LoadText(IDS_RIGHT_COUNT)), editorLevel,
              editorRecord)
{}

BOOL CAccessRightsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* rights = static_cast<CListBox*>(GetDlgItem(IDC_RIGHTS_FLAGS));
    auto* levels = static_cast<CListBox*>(GetDlgItem(IDC_RIGHTS_LEVELS));
    for (int i = 0; i < m_model.GetRightCount(); ++i)
        rights->AddString(LoadText(IDS_RIGHT_NAME_FIRST + i));
    const CString prefix = LoadText(IDS_LEVEL_PREFIX);
    for (int g = 0; g < CAccessRightsModel::kGroupCount; ++g)
        levels->AddString(FormatString("%s%02d", prefix.GetString(), g + 1));
    levels->AddString(LoadText(IDS_LEVEL_18));
    levels->AddString(LoadText(IDS_LEVEL_19));
    levels->SetCurSel(0);
    if (auto* name = static_cast<CEdit*>(GetDlgItem(IDC_RIGHTS_NAME)))
        name->LimitText(AccessLevelRecord::kNameSize - 1);
    // The shown record's rights must be in the list before the first TakeOver, which takes
    // unselected lines for withdrawals and would otherwise clear them, and those of levels 18 and
    // 19 with them.
    for (int i = m_model.GetRightCount() - 1; i >= 0; --i)
        rights->SetSel(i, m_model.IsGranted(m_model.GetShown(), i));
    TakeOver();
    return TRUE;
}

BOOL CAccessRightsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if ((id == IDC_RIGHTS_LEVELS || id == IDC_RIGHTS_FLAGS) &&
        (code == LBN_SELCHANGE || code == LBN_SELCANCEL))
    {
        TakeOver();
        return TRUE;
    }
    if (id == IDC_RIGHTS_NAME && code == EN_KILLFOCUS)
    {
        StoreName();
        TakeOver();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CAccessRightsDlg::StoreName()
{
    CString name;
    GetDlgItemText(IDC_RIGHTS_NAME, name);
    m_model.SetName(name.View());
}

void CAccessRightsDlg::TakeOver()
{
    auto* rights = static_cast<CListBox*>(GetDlgItem(IDC_RIGHTS_FLAGS));
    auto* levels = static_cast<CListBox*>(GetDlgItem(IDC_RIGHTS_LEVELS));
    if (!rights || !levels)
        return;
    std::vector<bool> selected(static_cast<std::size_t>(m_model.GetRightCount()));
    for (int i = 0; i < m_model.GetRightCount(); ++i)
        selected[static_cast<std::size_t>(i)] = rights->GetSel(i) > 0;
    const int top = rights->GetTopIndex();
    const int next = levels->GetCurSel();
    // Without a selected level GetCurSel is negative, and the model stays on the level it shows.
    if (m_model.TakeOver(selected, next >= 0 ? next : m_model.GetShown()) > 0)
        MessageBeep(kSimpleBeep);
    ShowRights();
    // Selecting lines can scroll the list, so the user's place is put back.
    rights->SetTopIndex(top);
    SetDlgItemText(IDC_RIGHTS_NAME, m_model.GetName(m_model.GetShown()));
}

void CAccessRightsDlg::ShowRights()
{
    auto* rights = static_cast<CListBox*>(GetDlgItem(IDC_RIGHTS_FLAGS));
    const int shown = m_model.GetShown();
    for (int i = m_model.GetRightCount() - 1; i >= 0; --i)
    {
        const bool granted = m_model.IsGranted(shown, i);
        if ((rights->GetSel(i) > 0) != granted)
            rights->SetSel(i, granted);
    }
}

void CAccessRightsDlg::OnOK()
{
    // A name typed and confirmed with Enter never left its field.
    StoreName();
    TakeOver();
    EndDialog(IDOK);
}

void CAccessRightsDlg::OnCancel()
{
    // The model holds the list edits after Cancel too; only the result IDCANCEL tells the caller
    // to leave them.
    TakeOver();
    EndDialog(IDCANCEL);
}
