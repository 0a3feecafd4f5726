// The variable selection dialog of the item property dialogs.
#include "korvorep/core/VariableSelectDlg.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/PMakerConf.h"
#include "korvorep/core/ReportState.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"

#include <algorithm>
#include <cctype>
#include <string>

// Lets the user pick a configured variable for a cloned report item, so that a cancelled dialog
// leaves the caller's item alone. The list box and the name field follow each other through
// OnCommand, and a flag keeps the dialog's own writes to the field from being taken for typing. On
// OK the selected entry's name and identifier go into the clone, from which the chooser copies
// them to its caller. The variables are held by reference and must outlive the dialog.
CVariableSelectDlg::CVariableSelectDlg(const CKisRect& item,
                                       const std::vector<std::unique_ptr<CPMakerConf>>& variables,
                                       CWnd* parent)
    : CDialog(IDD_REP_VARIABLE_SELECT, parent), m_pItem(item.Clone()), m_variables(variables)
{}

CVariableSelectDlg::~CVariableSelectDlg()
{
    delete m_pItem;
}

// Gives a reference into the clone, so assigning to the result changes the item's first or second
// name. EditedId follows the same selector, which keeps name and identifier paired.
CString& CVariableSelectDlg::Edited()
{
    return m_pItem->m_nVarSelector == 0 ? m_pItem->m_strVarName : m_pItem->m_strVarName2;
}

LONG& CVariableSelectDlg::EditedId()
{
    return m_pItem->m_nVarSelector == 0 ? m_pItem->m_archiveId1 : m_pItem->m_archiveId2;
}

const CString& CVariableSelectDlg::EditedName() const
{
    return m_pItem->m_nVarSelector == 0 ? m_pItem->m_strVarName : m_pItem->m_strVarName2;
}

BOOL CVariableSelectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_REP_VARIABLE_LIST));
    if (!list || !m_pItem)
        return TRUE;
    for (std::size_t i = 0; i < m_variables.size(); ++i)
    {
        // In a sorted list the position is not the variable's index, so the index is kept as item
        // data. With "Pump" (0) and then "Air" (1), "Air" is put at position 0 but still carries
        // 1.
        const int at = list->AddString(m_variables[i]->m_strName);
        list->SetItemData(at, static_cast<DWORD_PTR>(i));
    }
    // An item whose name is no longer configured, or is not yet set, starts with the first entry,
    // and the clone takes that name. Its identifier follows in TakeSelection on OK.
    int selected = list->FindStringExact(-1, Edited());
    if (selected < 0 && list->GetCount() > 0)
    {
        selected = 0;
        list->GetText(0, Edited());
    }
    if (selected >= 0)
        list->SetCurSel(selected);
    // Setting the text raises EN_CHANGE, which would run the typing search on the dialog's own
    // text; the flag holds that off.
    m_bSettingText = TRUE;
    SetDlgItemText(IDC_REP_VARIABLE_NAME, Edited());
    m_bSettingText = FALSE;
    return TRUE;
}

BOOL CVariableSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_REP_VARIABLE_LIST));
    if (id == IDC_REP_VARIABLE_NAME && code == EN_CHANGE && !m_bSettingText && list)
    {
        CString typed;
        GetDlgItemText(IDC_REP_VARIABLE_NAME, typed);
        // A longer text is cut for the search only: of 70 typed characters the first 63 are
        // compared, and the field keeps what was typed.
        if (typed.GetLength() > kMaxTyped)
            typed = typed.Left(kMaxTyped);
        // Text that no name begins with leaves the selection where it was, so OK then takes the
        // entry selected before.
        const int found = list->FindString(-1, typed);
        if (found >= 0)
            list->SetCurSel(found);
        return TRUE;
    }
    if (id == IDC_REP_VARIABLE_LIST && code == LBN_SELCHANGE && list)
    {
        if (list->GetCount() == 0)
        {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        const int selected = list->GetCurSel();
        if (selected >= 0)
        {
            CString text;
            list->GetText(selected, text);
            m_bSettingText = TRUE;
            SetDlgItemText(IDC_REP_VARIABLE_NAME, text);
            m_bSettingText = FALSE;
        }
        return TRUE;
    }
    if (id == IDC_REP_VARIABLE_LIST && code == LBN_DBLCLK)
    {
        OnOK();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CVariableSelectDlg::TakeSelection()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_REP_VARIABLE_LIST));
    if (!list || list->GetCount() == 0)
        return;
    const int selected = list->GetCurSel();
    if (selected < 0)
        return;
    // The item data leads back from the list position to the variable. With no selection or an
    // index outside the array the clone stays unchanged, although OnOK still closes with IDOK.
    const auto index = static_cast<std::size_t>(list->GetItemData(selected));
    if (index >= m_variables.size())
        return;
    Edited() = m_variables[index]->m_strName;
    EditedId() = m_variables[index]->m_archiveId;
}

void CVariableSelectDlg::OnOK()
{
    TakeSelection();
    EndDialog(IDOK);
}

BOOL CVariableSelectChooser::Choose(const CKisRect& item, CWnd* parent, CString& name, LONG& archiveId)
{
    CVariableSelectDlg dialog(item, GetReportVariables().GetConfigured(), parent);
    if (dialog.DoModal() != IDOK || !dialog.GetItem())
        return FALSE;
    // The clone belongs to the dialog and goes with it, so name and identifier are copied out
    // before returning.
    const CKisRect& chosen = *dialog.GetItem();
    name = chosen.m_nVarSelector == 0 ? chosen.m_strVarName : chosen.m_strVarName2;
    archiveId = chosen.m_nVarSelector == 0 ? chosen.m_archiveId1 : chosen.m_archiveId2;
    return TRUE;
}

ReportVariableChooser& GetVariableSelectChooser()
{
    static CVariableSelectChooser chooser;
    return chooser;
}

std::vector<CString> CVariableSelectChooser::GetConfiguredNames() const
{
    std::vector<CString> names;
    for (const auto& variable : GetReportVariables().GetConfigured())
        names.push_back(variable->m_strName);
    // The selection's list is sorted, without regard to case.
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) {
        // Compares byte by byte in lower case, a shorter name first when it begins the longer one.
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        const std::string& x = a.Str();
        const std::string& y = b.Str();
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char c, char d) {
            return std::tolower(static_cast<unsigned char>(c)) < std::tolower(static_cast<unsigned char>(d));
        });
    });
    return names;
}
