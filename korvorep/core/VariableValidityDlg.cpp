// The variable validity dialog.
#include "korvorep/core/VariableValidityDlg.h"

#include "korvorep/core/ReportState.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

// Edits the validity periods of the configured variables on a vector of copies, which the list
// entries refer to by index. Selecting an entry shows its copy's values; leaving the period field
// or pressing OK stores the typed number in the selected copy. OK then writes the periods back by
// position, so the configured list must keep its order while the dialog is open.
CVariableValidityDlg::CVariableValidityDlg(CReportVariables& variables, CWnd* parent)
    : CDialog(IDD_REP_VARIABLE_VALIDITY, parent), m_variables(variables)
{
    for (const auto& variable : variables.GetConfigured())
        m_copies.push_back(*variable);
}

BOOL CVariableValidityDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_REP_VALIDITY_LIST)))
    {
        for (std::size_t i = 0; i < m_copies.size(); ++i)
        {
            // The sorted list decides the position, so the copy's index travels with the entry as
            // item data and Selected reads it back.
            const int at = list->AddString(m_copies[i].m_strName);
            list->SetItemData(at, static_cast<DWORD_PTR>(i));
        }
    }
    ShowSelected();
    return TRUE;
}

CPMakerConf* CVariableValidityDlg::Selected()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_REP_VALIDITY_LIST));
    const int selected = list ? list->GetCurSel() : -1;
    if (selected < 0)
        return nullptr;
    const auto index = static_cast<std::size_t>(list->GetItemData(selected));
    return index < m_copies.size() ? &m_copies[index] : nullptr;
}

void CVariableValidityDlg::ShowSelected()
{
    const CPMakerConf* variable = Selected();
    // These texts stand when nothing is selected, as when the dialog opens.
    CString id = "- - -";
    CString period = "0";
    if (variable)
    {
        id.Format("%ld", static_cast<long>(variable->m_archiveId));
        period.Format("%ld", static_cast<long>(variable->m_validityPeriod));
    }
    SetDlgItemText(IDC_REP_VALIDITY_ID, id);
    SetDlgItemText(IDC_REP_VALIDITY_PERIOD, period);
}

void CVariableValidityDlg::TakePeriod()
{
    CPMakerConf* variable = Selected();
    if (!variable)
        return;
    CString text;
    GetDlgItemText(IDC_REP_VALIDITY_PERIOD, text);
    const char* begin = text.GetString();
    char* end = nullptr;
    errno = 0;
    // strtol stops at the first character that is no digit, so "12x" leaves "x" behind and is
    // refused, as is an empty field. "3000000000" exceeds INT_MAX and is refused even where long
    // is wider. A refused text leaves the copy's period as it was.
    const long value = std::strtol(begin, &end, 10);
    // Only a whole number that a period can hold is taken.
    if (end == begin || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return;
    variable->m_validityPeriod = static_cast<LONG>(value);
}

BOOL CVariableValidityDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // The number is taken when the field loses the focus, so that it is stored before ShowSelected
    // overwrites the field for another entry.
    if (id == IDC_REP_VALIDITY_PERIOD && code == EN_KILLFOCUS)
    {
        TakePeriod();
        return TRUE;
    }
    if (id == IDC_REP_VALIDITY_LIST && code == LBN_SELCHANGE)
    {
        ShowSelected();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CVariableValidityDlg::OnOK()
{
    // Enter presses OK without moving the focus from the field, so the number typed last is taken
    // here as well.
    TakePeriod();
    const auto& configured = m_variables.GetConfigured();
    for (std::size_t i = 0; i < configured.size() && i < m_copies.size(); ++i)
        configured[i]->m_validityPeriod = m_copies[i].m_validityPeriod;
    EndDialog(IDOK);
}
