// The launcher's Report page: the reports of the open document and the data source.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/PropertyPage.h"

#include <vector>

class CLaunchSheet;

class CLaunchReportPage : public CPropertyPage
{
    DECLARE_DYNAMIC(CLaunchReportPage)
public:
    explicit CLaunchReportPage(CLaunchSheet* sheet);

    // Older report documents hold no report list the launcher offers.
    static constexpr int kFirstListedVersion = 200;

    // Reads the open document's report list into the page and chooses the report and the
    // pages that fit (an unreadable document: an empty list and the Report page alone).
    void LoadReportList();
    // The combo box from the source list, selecting the source text (entry 0 when none is).
    void FillSourceCombo();
    // A new source entry chosen (index into the source list).
    void SourceChosen(int entry);
    // A data folder picked with "Browse": it becomes entry 2 (the oldest beyond the twelfth
    // entry goes) and the source.
    void FolderChosen(const CString& folder);
    // "Browse": the folder picker, preselecting the chosen data folder.
    void OnBrowse();
    // A report chosen by its list entry (-1 none).
    void ReportChosen(int entry);

    // The report list in the order the list box shows it: names sorted, with their positions
    // in the document.
    struct Entry
    {
        CString name;
        int position = 0;
    };
    const std::vector<Entry>& Entries() const { return m_entries; }
    int SelectedEntry() const { return m_selected; }

    std::vector<CString> m_names;
    std::vector<WORD> m_words;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void FillList();

private:
    CLaunchSheet* m_sheet;
    std::vector<Entry> m_entries;
    int m_selected = -1;
};
