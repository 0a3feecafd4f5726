// CReportListDlg: the reports of the document. The user opens report windows (OK, at most
// eight), creates, deletes and re-dimensions reports, and copies whole reports between
// documents through the clipboard. The first change makes a working copy of all reports (in the
// document's spare array); the main frame applies it after OK or Close, and Cancel drops it.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"

#include <vector>

class CKorvolibDoc;
class COneReport;
class CReportPropertySheet;

class CReportListDlg : public CDialog
{
public:
    CReportListDlg(CWnd* parent, CKorvolibDoc& document);
    ~CReportListDlg() override;

    // The reports the dialog works on: the document's until the first change, then the copy.
    std::vector<COneReport*>& Working();
    // Drops the working copy (Cancel).
    void DiscardWorkingCopy();

    // ---- the buttons (tests call them as the user would)
    void OnNewReport();
    void OnReportProperties();
    void OnDeleteReports();
    void OnCopyReports();
    void OnPasteReports();
    void FillList();

    // The report numbers of the selected lines, from the top.
    std::vector<int> SelectedReports() const;

    // ---- what tests answer
    virtual int ShowMessage(UINT messageId, UINT type);
    virtual INT_PTR RunSheet(CReportPropertySheet& sheet);
    // The paper (millimetres) and resolution of the application's printer; FALSE when no
    // printer context can be made.
    virtual BOOL ReadApplicationPrinter(SIZE& paper, SIZE& resolution);
    // Another name for a pasted report whose name is taken.
    virtual CString AskOtherName(const CString& name);

    CKorvolibDoc& m_document;
    // For each line of the list, the index of its report.
    std::vector<int> m_positions;
    // The chosen reports (OK): at most eight.
    std::vector<WORD> m_chosen;
    BOOL m_bAddedOrChanged = FALSE;
    BOOL m_bDeleted = FALSE;
    BOOL m_bListChanged = FALSE;
    BOOL m_bPasted = FALSE;
    BOOL m_bWorkingCopy = FALSE;

    static constexpr int kMaxChosen = 8;
    static constexpr UINT kHelpId = 57648;
    static constexpr UINT_PTR kPasteTimer = 1;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);
    void EnableButtons();
    BOOL MakeWorkingCopy();
    BOOL NameTaken(const CString& name, const COneReport* except) const;
    void EndWith(int result);
    DECLARE_MESSAGE_MAP()
};

// The reports a pasted block brings get names that no report of `reports` has.
UINT FullPageClipboardFormat();
