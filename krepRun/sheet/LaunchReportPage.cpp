/*
 * Lets the user choose a report and the source of its data, and keeps the sheet in step with both.
 * LoadReportList reads the document's reports, sorts them and adds the pages that fit the source;
 * ReportChosen then sets the sheet's index, flag and action. In the sheet's m_sources, entry 0
 * stands for the retrieval folder, entry 1 for the database, and entries from 2 on are folders
 * with the latest choice first. SourceChosen and FolderChosen keep that order and have the shift
 * files scanned again.
 */
#include "krepRun/sheet/LaunchReportPage.h"

#include "krepRun/sheet/LaunchResource.h"
#include "krepRun/sheet/LaunchSheet.h"

#include "korvo/util/DirDialog.h"
#include "korvo/util/ReportGroups.h"

#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ListBox.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CLaunchReportPage, CPropertyPage)

CLaunchReportPage::CLaunchReportPage(CLaunchSheet* sheet) : CPropertyPage(IDD_LAUNCH_REPORT), m_sheet(sheet)
{}

void CLaunchReportPage::LoadReportList()
{
    m_names.clear();
    m_words.clear();
    m_entries.clear();
    m_selected = -1;
    ReadReportGroups(m_sheet->m_documentPath, m_names, m_words, kFirstListedVersion);
    // The list box's order: without regard to case, a name after the equal ones before it.
    std::vector<CString> keys;
    keys.reserve(m_names.size());
    for (std::size_t i = 0; i < m_names.size(); ++i)
    {
        keys.push_back(m_names[i]);
        keys.back().MakeLower();
        // The position is the report's place in the document. It survives the sorting and is what
        // m_words, keys and the sheet's m_reportIndex go by.
        m_entries.push_back(Entry{m_names[i], static_cast<int>(i)});
    }
    // "beta", "Alpha", "ALPHA" become "Alpha", "ALPHA", "beta": the first two have equal keys and
    // keep their order.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const Entry& a, const Entry& b) {
        return keys[static_cast<std::size_t>(a.position)].Compare(
                   keys[static_cast<std::size_t>(b.position)]) < 0;
    });
    // The first report with the sheet's remembered name is taken; if there is none, the first of
    // the list becomes the choice.
    for (std::size_t i = 0; i < m_entries.size() && m_selected < 0; ++i)
        if (m_entries[i].name == m_sheet->m_reportName)
            m_selected = static_cast<int>(i);
    if (m_entries.empty())
        m_sheet->m_reportName.Empty();
    else
    {
        if (m_selected < 0)
            m_selected = 0;
        m_sheet->m_reportName = m_entries[static_cast<std::size_t>(m_selected)].name;
    }
    FillList();
    // Without reports no further page is added. The type page goes in before the range page, and a
    // database source gets no type page.
    if (!m_entries.empty())
    {
        if (!m_sheet->m_databaseSource)
        {
            m_sheet->ScanShiftFiles();
            m_sheet->AddTypePage();
        }
        m_sheet->AddRangePage();
    }
    FillSourceCombo();
    // For an empty list this passes -1, which just refreshes the View button.
    ReportChosen(m_selected);
}

void CLaunchReportPage::FillList()
{
    // The list can be loaded before the page has a window; OnInitDialog calls this again once
    // there is one.
    if (!m_hWnd)
        return;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LAUNCH_REPORTS));
    if (!list)
        return;
    list->ResetContent();
    for (const Entry& entry : m_entries)
    {
        // OnCommand passes the row number to ReportChosen as an index into m_entries, so the rows
        // have to stand in the same order as m_entries.
        const int index = list->AddString(entry.name);
        list->SetItemData(index, static_cast<DWORD_PTR>(entry.position));
    }
    list->SetCurSel(m_selected);
}

void CLaunchReportPage::FillSourceCombo()
{
    std::vector<CString>& sources = m_sheet->m_sources;
    int found = -1;
    for (std::size_t i = 0; i < sources.size() && found < 0; ++i)
        if (sources[i] == m_sheet->m_sourceText)
            found = static_cast<int>(i);
    // A source text that is not listed is emptied and entry 0 is shown. This happens even without
    // a window.
    if (found < 0)
    {
        m_sheet->m_sourceText.Empty();
        found = 0;
    }
    if (!m_hWnd)
        return;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_LAUNCH_SOURCE));
    if (!combo)
        return;
    combo->ResetContent();
    // Folders as the user reads them; the entries keep their order, so an index is an entry.
    for (std::size_t i = 0; i < sources.size(); ++i)
        combo->AddString(i < 2 ? sources[i] : DisplayPath(sources[i].View()));
    combo->SetCurSel(found);
    // The exchange enables Browse according to the row just selected.
    UpdateData(FALSE);
}

void CLaunchReportPage::SourceChosen(int entry)
{
    std::vector<CString>& sources = m_sheet->m_sources;
    if (entry < 0 || entry >= static_cast<int>(sources.size()))
        return;
    // A copy, because the erase and insert below move the strings in the list.
    const CString text = sources[static_cast<std::size_t>(entry)];
    if (entry == 0)
        m_sheet->m_useRetrievalFolder = TRUE;
    else if (entry >= 2)
    {
        m_sheet->m_useRetrievalFolder = FALSE;
        m_sheet->m_chosenFolder = text;
    }
    // The folder flags are set before this return, so choosing an entry with the same text as the
    // present source still updates them.
    if (text == m_sheet->m_sourceText)
        return;
    if (m_sheet->m_databaseSource)
    {
        m_sheet->m_databaseSource = FALSE;
        // The range page is taken out and added again so that the type page comes before it.
        m_sheet->RemoveRangePage();
        m_sheet->AddTypePage();
        m_sheet->AddRangePage();
    }
    else if (entry == 1)
    {
        m_sheet->m_databaseSource = TRUE;
        m_sheet->RemoveTypePage();
    }
    if (entry >= 2)
    {
        // The chosen folder moves to the front of the folders: entry 4 of A, B, x, y, z gives A,
        // B, z, x, y.
        sources.erase(sources.begin() + entry);
        sources.insert(sources.begin() + 2, text);
    }
    m_sheet->m_sourceText = text;
    FillSourceCombo();
    m_sheet->ScanShiftFiles();
}

// Needs the two fixed entries in the list, as the search starts behind them. m_databaseSource is
// left alone; DoDataExchange disables Browse while the database entry is selected.
void CLaunchReportPage::FolderChosen(const CString& folder)
{
    std::vector<CString>& sources = m_sheet->m_sources;
    const auto known = std::find(sources.begin() + 2, sources.end(), folder);
    // A known folder is removed first, so it moves to the front instead of appearing twice. When
    // the list is too long, the folders at its end are dropped.
    if (known != sources.end())
        sources.erase(known);
    sources.insert(sources.begin() + 2, folder);
    if (sources.size() > static_cast<std::size_t>(CLaunchSheet::kMaxSources))
        sources.resize(static_cast<std::size_t>(CLaunchSheet::kMaxSources));
    m_sheet->m_sourceText = folder;
    m_sheet->m_chosenFolder = folder;
    m_sheet->m_useRetrievalFolder = FALSE;
    FillSourceCombo();
    m_sheet->ScanShiftFiles();
}

void CLaunchReportPage::OnBrowse()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_LAUNCH_SOURCE));
    const int selected = combo ? combo->GetCurSel() : -1;
    // Entries 0 and 1 are not offered as a starting folder; the dialog then gets an empty path.
    const CString initial = selected >= 2 && selected < static_cast<int>(m_sheet->m_sources.size())
                                ? m_sheet->m_sources[static_cast<std::size_t>(selected)]
                                : CString();
    CString title;
    title.LoadString(IDS_LAUNCH_FOLDER_TITLE);
    CDirDialog dialog(title, initial, "", this);
    if (!dialog.DoModal())
        return;
    FolderChosen(dialog.m_strPath);
    UpdateData(FALSE);
}

void CLaunchReportPage::ReportChosen(int entry)
{
    if (entry < 0 || entry >= static_cast<int>(m_entries.size()))
    {
        m_sheet->UpdateViewButton();
        return;
    }
    m_selected = entry;
    const Entry& chosen = m_entries[static_cast<std::size_t>(entry)];
    m_sheet->m_reportIndex = chosen.position;
    // A report without a word in the list counts as having flag 0.
    m_sheet->m_intervalFlag = chosen.position < static_cast<int>(m_words.size())
                                  ? m_words[static_cast<std::size_t>(chosen.position)]
                                  : 0;
    const BYTE before = m_sheet->m_action;
    // A nonzero flag goes with actions 0 to 2, a zero flag with 4 and up. Action 5 with flag 1
    // becomes 0, action 2 with flag 0 becomes 4, and an action that fits is kept.
    if (m_sheet->m_intervalFlag != 0 && m_sheet->m_action > 2)
        m_sheet->m_action = 0;
    else if (m_sheet->m_intervalFlag == 0 && m_sheet->m_action < 4)
        m_sheet->m_action = 4;
    // Action 2 works without shifts; on leaving it they apply again, so the files have to be
    // scanned.
    if (!m_sheet->m_databaseSource && before == 2 && m_sheet->m_action != 2)
        m_sheet->ScanShiftFiles();
    m_sheet->m_reportName = chosen.name;
    m_sheet->UpdateViewButton();
}

BOOL CLaunchReportPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    FillList();
    FillSourceCombo();
    return TRUE;
}

// Transfers no values of its own: it sets which controls are usable, which is why the handlers
// call UpdateData(FALSE) after a change.
void CLaunchReportPage::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_LAUNCH_SOURCE));
    const int source = combo ? combo->GetCurSel() : -1;
    const BOOL listed = m_entries.empty() ? FALSE : TRUE;
    if (CWnd* browse = GetDlgItem(IDC_LAUNCH_BROWSE))
        browse->EnableWindow(source != 1 && listed);
    if (combo)
        combo->EnableWindow(listed);
    m_sheet->UpdateViewButton();
}

BOOL CLaunchReportPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_LAUNCH_SOURCE && code == CBN_SELCHANGE)
    {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_LAUNCH_SOURCE));
        // Without a selected row the index is negative, and SourceChosen turns it away by its
        // range check.
        SourceChosen(combo->GetCurSel());
        UpdateData(FALSE);
        return TRUE;
    }
    if (id == IDC_LAUNCH_REPORTS && code == LBN_SELCHANGE)
    {
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LAUNCH_REPORTS));
        ReportChosen(list->GetCurSel());
        UpdateData(FALSE);
        return TRUE;
    }
    if (id == IDC_LAUNCH_BROWSE && code == BN_CLICKED)
    {
        OnBrowse();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}
