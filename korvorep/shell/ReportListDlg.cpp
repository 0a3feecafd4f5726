// The report list dialog.
#include "korvorep/shell/ReportListDlg.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/core/ReportNameDlg.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/SQLHeadFoot.h"
#include "korvorep/shell/FullPageBlock.h"
#include "korvorep/shell/ReportPropertySheet.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <cstring>

namespace
{
// Edits the document's reports through a list box while keeping the document's own array
// untouched. Each changing command first calls MakeWorkingCopy, which clones the reports into the
// document's spare array; from then on Working() returns the clones. A command then changes that
// array, sets the flags that tell what happened, and calls FillList, which rebuilds both the lines
// and m_positions. Selected lines reach their reports only through m_positions, so the map must be
// renewed whenever the array changes. Copying to the clipboard changes no report and makes no
// working copy.
LONG ScreenPixels(LONG millimetres, int pixelsPerInch)
{
    // The added 0.5 rounds to the nearest pixel: 210 mm at 96 pixels per inch is 793.7, which
    // becomes 794.
    return static_cast<LONG>(millimetres * pixelsPerInch / 25.4 + 0.5);
}

void CopyStatements(const std::vector<CSQLHeadFoot*>& from, SQLHeadFootList& to)
{
    to.m_entries.clear();
    for (const CSQLHeadFoot* entry : from)
        to.m_entries.push_back(*entry);
}

// The report owns its statement entries: the old ones are deleted and new ones allocated, so
// nothing is shared with the sheet's list, which ends with the sheet.
void TakeStatements(const SQLHeadFootList& from, COneReport& report)
{
    for (CSQLHeadFoot* entry : report.m_sqlHeadFoot)
        delete entry;
    report.m_sqlHeadFoot.clear();
    for (const CSQLHeadFoot& entry : from.m_entries)
        report.m_sqlHeadFoot.push_back(new CSQLHeadFoot(entry));
}
} // namespace

UINT FullPageClipboardFormat()
{
    // Windows returns the same number for the same name each time, in this and other processes, so
    // the result needs no storing.
    return ::RegisterClipboardFormat(kFullPageFormat);
}

BEGIN_MESSAGE_MAP(CReportListDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CReportListDlg::CReportListDlg(CWnd* parent, CKorvolibDoc& document)
    : CDialog(IDD_REP_REPORT_LIST, parent), m_document(document)
{
    m_nIDHelp = kHelpId;
}

CReportListDlg::~CReportListDlg() = default;

// Call this again after MakeWorkingCopy: a reference taken before the first change still names the
// document's own array, and writing through it would bypass the copy.
std::vector<COneReport*>& CReportListDlg::Working()
{
    return m_bWorkingCopy ? m_document.m_secondReports : m_document.m_reports;
}

void CReportListDlg::DiscardWorkingCopy()
{
    // The spare array owns its clones, so they are deleted before their pointers are cleared.
    // MakeWorkingCopy also comes here to remove what a failed cloning left.
    for (COneReport* report : m_document.m_secondReports)
        delete report;
    m_document.m_secondReports.clear();
    m_bWorkingCopy = FALSE;
}

BOOL CReportListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillList();
    // Another program may change the clipboard at any time, so the Paste button is checked once a
    // second.
    SetTimer(kPasteTimer, 1000, nullptr);
    return TRUE;
}

void CReportListDlg::OnTimer(UINT_PTR id)
{
    if (id == kPasteTimer)
    {
        if (CWnd* paste = GetDlgItem(IDC_REP_LIST_PASTE))
            paste->EnableWindow(::IsClipboardFormatAvailable(FullPageClipboardFormat()));
    }
}

void CReportListDlg::FillList()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_REP_LIST_REPORTS));
    m_positions.clear();
    if (!list)
        return;
    list->ResetContent();
    const std::vector<COneReport*>& reports = Working();
    for (std::size_t i = 0; i < reports.size(); ++i)
    {
        const int line = list->AddString(reports[i]->m_strName);
        // The report's index travels with its line as item data, whatever place AddString gives
        // the line.
        list->SetItemData(line, static_cast<DWORD_PTR>(i));
    }
    // The list may sort: the map follows the lines as they stand.
    for (int line = 0; line < list->GetCount(); ++line)
        m_positions.push_back(static_cast<int>(list->GetItemData(line)));
    if (list->GetCount() > 0)
        list->SetSel(0, TRUE);
    // Selecting a line from code sends no LBN_SELCHANGE, so the buttons are set here. With an
    // empty list this disables those that need a selection.
    EnableButtons();
}

// The result follows the order of the lines, not of the reports: with m_positions {2, 0, 1} and
// the first and last lines selected, it is {2, 1}.
std::vector<int> CReportListDlg::SelectedReports() const
{
    std::vector<int> reports;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_REP_LIST_REPORTS));
    if (!list)
        return reports;
    for (int line = 0; line < list->GetCount() && line < static_cast<int>(m_positions.size()); ++line)
    {
        if (list->GetSel(line) > 0)
            reports.push_back(m_positions[static_cast<std::size_t>(line)]);
    }
    return reports;
}

void CReportListDlg::EnableButtons()
{
    const std::size_t selected = SelectedReports().size();
    const std::pair<int, BOOL> states[] = {
        {IDOK, selected > 0},
        {IDC_REP_LIST_DELETE, selected > 0},
        {IDC_REP_LIST_COPY, selected > 0},
        {IDC_REP_LIST_PROPERTIES, selected == 1},
        {IDC_REP_LIST_PASTE, ::IsClipboardFormatAvailable(FullPageClipboardFormat())},
    };
    for (const auto& [id, on] : states)
    {
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(on);
    }
}

void CReportListDlg::EndWith(int result)
{
    // The timer stops first, so that no further check of the clipboard is started for a dialog
    // that is ending.
    KillTimer(kPasteTimer);
    EndDialog(result);
}

BOOL CReportListDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDC_REP_LIST_REPORTS)
    {
        // A double click on a selected line takes the same path as the OK button, including the
        // limit on chosen reports.
        if (code == LBN_DBLCLK && !SelectedReports().empty())
            return OnCommand(MAKEWPARAM(IDOK, BN_CLICKED), 0);
        if (code == LBN_SELCHANGE)
            EnableButtons();
        return TRUE;
    }
    switch (id)
    {
    case IDOK: {
        m_chosen.clear();
        for (int report : SelectedReports())
        {
            // The limit keeps the topmost selected lines: of ten selected, the first eight are
            // opened and the other two are ignored. The numbers stored are indexes into Working().
            if (m_chosen.size() == kMaxChosen)
                break;
            m_chosen.push_back(static_cast<WORD>(report));
        }
        EndWith(IDOK);
        return TRUE;
    }
    case IDCLOSE:
    case IDCANCEL:
        EndWith(id);
        return TRUE;
    case IDC_REP_LIST_NEW:
        OnNewReport();
        return TRUE;
    case IDC_REP_LIST_DELETE:
        OnDeleteReports();
        return TRUE;
    case IDC_REP_LIST_COPY:
        OnCopyReports();
        return TRUE;
    case IDC_REP_LIST_PASTE:
        OnPasteReports();
        return TRUE;
    case IDC_REP_LIST_PROPERTIES:
        OnReportProperties();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Later calls return at once, so one copy gathers the changes of the whole dialog. The flag is set
// only after cloning succeeded; until then Working() still means the document's reports. Callers
// must stop on FALSE, before they change anything.
BOOL CReportListDlg::MakeWorkingCopy()
{
    if (m_bWorkingCopy)
        return TRUE;
    AfxBeginWaitCursor();
    const int copied = CKorvolibDoc::CloneReports(m_document.m_secondReports, m_document.m_reports);
    AfxEndWaitCursor();
    if (!copied)
    {
        DiscardWorkingCopy();
        ShowMessage(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_bWorkingCopy = TRUE;
    return TRUE;
}

// The report in `except` is told apart by its address, not its name, so it must come from the
// array that Working() returns at the time of the call. The const_cast serves only to reach
// Working(), and the array is just read.
BOOL CReportListDlg::NameTaken(const CString& name, const COneReport* except) const
{
    const auto& reports = const_cast<CReportListDlg*>(this)->Working();
    return std::any_of(reports.begin(), reports.end(), [&](const COneReport* report) {
        return report != except && report->m_strName == name;
    });
}

int CReportListDlg::ShowMessage(UINT messageId, UINT type)
{
    return AfxMessageBox(messageId, type);
}

INT_PTR CReportListDlg::RunSheet(CReportPropertySheet& sheet)
{
    return sheet.DoModal();
}

BOOL CReportListDlg::ReadApplicationPrinter(SIZE& paper, SIZE& resolution)
{
    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
    GetApplicationPrinter(devMode, devNames);
    PrinterPage page;
    if (!ReadPrinterPage(devMode, devNames, page))
        return FALSE;
    paper = SIZE{page.paperWidthMm, page.paperHeightMm};
    resolution = SIZE{page.pixelsPerInchX, page.pixelsPerInchY};
    return TRUE;
}

CString CReportListDlg::AskOtherName(const CString& name)
{
    CReportNameDlg dialog(this, name);
    dialog.DoModal();
    return dialog.m_strName;
}

void CReportListDlg::OnNewReport()
{
    SIZE paper{50, 50};
    SIZE resolution{300, 300};
    if (!ReadApplicationPrinter(paper, resolution))
    {
        // The printer cannot be asked: a report laid out for the same printer tells its page.
        HGLOBAL devMode = nullptr;
        HGLOBAL devNames = nullptr;
        GetApplicationPrinter(devMode, devNames);
        const COneReport* same = nullptr;
        const COneReport* turned = nullptr;
        for (const COneReport* report : Working())
        {
            // The first report that matches with TRUE is preferred; one that matches only with
            // FALSE serves as the second choice, with its sides exchanged.
            if (!same && report->IsSamePrinter(devMode, devNames, TRUE))
                same = report;
            else if (!turned && report->IsSamePrinter(devMode, devNames, FALSE))
                turned = report;
        }
        if (same)
        {
            paper = same->m_paperSize;
            resolution = same->m_printerResolution;
        }
        else if (turned)
        {
            // Paper and resolution turn together: 210 by 297 mm becomes 297 by 210, and the
            // horizontal and vertical resolutions change places.
            paper = SIZE{turned->m_paperSize.cy, turned->m_paperSize.cx};
            resolution = SIZE{turned->m_printerResolution.cy, turned->m_printerResolution.cx};
        }
        else
        {
            paper = SIZE{50, 50};
            resolution = SIZE{300, 300};
        }
    }
    const LONG width = ScreenPixels(paper.cx, GetReportScreenPixelsPerInch(FALSE));
    const LONG height = ScreenPixels(paper.cy, GetReportScreenPixelsPerInch(TRUE));
    CReportPropertySheet sheet(this, "REPORT", 1, HighestPageCount(height), 1, 1, width, height, 0, 0,
                               m_document.m_nUnit, 0, 1, m_document.m_archive, m_document.m_archive);
    if (RunSheet(sheet) != IDOK)
        return;
    const CReportGeneralPage& general = sheet.m_general;
    // The name is checked before the working copy is made, so a refused name leaves the dialog's
    // state as it was.
    if (NameTaken(general.m_strName, nullptr))
    {
        ShowMessage(IDP_REP_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!MakeWorkingCopy())
        return;
    auto* report = new COneReport;
    report->m_strName = general.m_strName;
    // The rectangle covers the pages stacked on one another: three pages of 1123 pixels give a
    // bottom of 3369. OnReportProperties divides by the page count to get one page's height back.
    report->m_rectPage = RECT{0, 0, width, height * general.m_nPageCount};
    report->m_rectPage2 = report->m_rectPage;
    report->m_nPageCount = general.m_nPageCount;
    report->m_nOption = general.m_nOption;
    report->m_nOption2 = general.m_nOption2;
    report->m_wEndExtension = general.m_wEndExtension;
    report->m_nHeaderHeight = general.m_nHeaderHeight;
    report->m_nFooterHeight = general.m_nFooterHeight;
    report->m_paperSize = paper;
    report->m_printerResolution = resolution;
    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
    GetApplicationPrinter(devMode, devNames);
    // Each report holds its own copies of the two printer blocks, because they are freed per
    // report when its printer is replaced.
    report->m_hDevMode = CopyGlobalBlock(devMode);
    report->m_hDevNames = CopyGlobalBlock(devNames);
    TakeStatements(sheet.m_sql.m_list, *report);
    report->m_settings = sheet.m_settings;
    report->m_useDocumentSettings = general.m_useDocumentSettings;
    Working().push_back(report);
    m_bAddedOrChanged = TRUE;
    m_bListChanged = TRUE;
    FillList();
}

void CReportListDlg::OnReportProperties()
{
    const std::vector<int> selected = SelectedReports();
    if (selected.empty())
        return;
    const int index = selected.front();
    const COneReport& report = *Working()[static_cast<std::size_t>(index)];
    // At least 1, so that a report with a page count of 0 does not divide by zero below.
    const LONG pages = std::max<LONG>(1, report.m_nPageCount);
    const LONG width = report.m_rectPage.right - report.m_rectPage.left;
    const LONG height = (report.m_rectPage.bottom - report.m_rectPage.top) / pages;
    // The highest page count is worked out from the printer's paper height, not from the report's
    // own page height, which may differ.
    const LONG printerHeight = ScreenPixels(report.m_paperSize.cy, GetReportScreenPixelsPerInch(TRUE));
    CReportPropertySheet sheet(
        this, report.m_strName, report.m_nPageCount, HighestPageCount(printerHeight), report.m_nOption,
        report.m_nOption2, width, height, report.m_nHeaderHeight, report.m_nFooterHeight, m_document.m_nUnit,
        report.m_wEndExtension, report.m_useDocumentSettings,
        report.m_useDocumentSettings ? m_document.m_archive : report.m_settings, m_document.m_archive);
    CopyStatements(report.m_sqlHeadFoot, sheet.m_sql.m_list);
    if (RunSheet(sheet) != IDOK)
        return;
    const CReportGeneralPage& general = sheet.m_general;
    // This must come before MakeWorkingCopy: `report` is excluded by address, and after the first
    // copy Working() holds clones, so the report's unchanged name would count as taken.
    if (NameTaken(general.m_strName, &report))
    {
        ShowMessage(IDP_REP_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!MakeWorkingCopy())
        return;
    // Fetched again by index, since `report` still refers to the document's original if the copy
    // was made just now. This relies on the clones standing in the same order as the originals.
    COneReport& target = *Working()[static_cast<std::size_t>(index)];
    target.m_strName = general.m_strName;
    target.m_rectPage = RECT{0, 0, general.m_nPageWidth, general.m_nPageHeight * general.m_nPageCount};
    target.m_rectPage2 = target.m_rectPage;
    target.m_nPageCount = general.m_nPageCount;
    target.m_nOption = general.m_nOption;
    target.m_nOption2 = general.m_nOption2;
    target.m_wEndExtension = general.m_wEndExtension;
    target.m_nHeaderHeight = general.m_nHeaderHeight;
    target.m_nFooterHeight = general.m_nFooterHeight;
    TakeStatements(sheet.m_sql.m_list, target);
    target.m_settings = sheet.m_settings;
    target.m_useDocumentSettings = general.m_useDocumentSettings;
    m_bAddedOrChanged = TRUE;
    FillList();
}

void CReportListDlg::OnDeleteReports()
{
    std::vector<int> selected = SelectedReports();
    if (selected.empty() || ShowMessage(IDP_REP_DELETE_REPORTS, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    if (!MakeWorkingCopy())
        return;
    // Deleting from the highest index down keeps the remaining ones valid: for 1 and 3, erasing 1
    // first would move report 3 to place 2.
    std::sort(selected.begin(), selected.end(), std::greater<>());
    // Taken after MakeWorkingCopy, so the reports deleted here are clones and the document's own
    // stay until the copy is applied.
    std::vector<COneReport*>& reports = Working();
    for (int index : selected)
    {
        delete reports[static_cast<std::size_t>(index)];
        reports.erase(reports.begin() + index);
    }
    m_bDeleted = TRUE;
    m_bListChanged = TRUE;
    FillList();
}

void CReportListDlg::OnCopyReports()
{
    std::vector<COneReport*> chosen;
    for (int index : SelectedReports())
        chosen.push_back(Working()[static_cast<std::size_t>(index)]);
    if (chosen.empty())
        return;
    AfxBeginWaitCursor();
    // The working copy stands in for the document's reports while the tables are built, so that
    // the items' indexes and the tables written agree.
    const bool swapped = m_bWorkingCopy;
    // Swapping exchanges the arrays' contents but moves no report, so the pointers in `chosen`
    // stay valid. The second swap must follow on every path, or the document would be left with
    // the working copy as its reports.
    if (swapped)
        std::swap(m_document.m_reports, m_document.m_secondReports);
    m_document.RebuildFontsAtDesignSize();
    std::vector<LOGFONT> fonts;
    for (int i = 0; i < m_document.GetFontCount(); ++i)
        fonts.push_back(*m_document.GetLogFont(i));
    std::vector<CString> bitmaps;
    for (int i = 0; i < m_document.GetBitmapCount(); ++i)
        bitmaps.push_back(m_document.GetBitmapFile(i));
    // Fonts and bitmaps are gathered before this, while the rebuilt tables still match the chosen
    // reports; the block is complete before the clipboard is opened.
    const std::vector<BYTE> block = WriteFullPageBlock(fonts, bitmaps, chosen);
    m_document.RebuildFontsAndBitmaps(FALSE, TRUE, FALSE, FALSE);
    if (swapped)
        std::swap(m_document.m_reports, m_document.m_secondReports);
    if (::OpenClipboard(m_hWnd))
    {
        ::EmptyClipboard();
        if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, block.size()))
        {
            std::memcpy(::GlobalLock(memory), block.data(), block.size());
            ::GlobalUnlock(memory);
            // Once SetClipboardData succeeds, the system owns the memory and it must not be freed
            // here; only after a failure does it still belong to this method.
            if (!::SetClipboardData(FullPageClipboardFormat(), memory))
                ::GlobalFree(memory);
        }
        ::CloseClipboard();
    }
    AfxEndWaitCursor();
    // Paste becomes available at once instead of at the next timer tick.
    EnableButtons();
}

void CReportListDlg::OnPasteReports()
{
    std::vector<COneReport*> pasted;
    // This start value also covers a clipboard that cannot be opened or no longer holds the
    // format; both then end in the general failure message.
    FullPageRead read = FullPageRead::damaged;
    AfxBeginWaitCursor();
    if (::OpenClipboard(m_hWnd))
    {
        if (HANDLE memory = ::GetClipboardData(FullPageClipboardFormat()))
        {
            const auto* data = static_cast<const BYTE*>(::GlobalLock(memory));
            // The data is read while the memory is locked and the clipboard open. The reports read
            // belong to this method until they are added to the working copy.
            read = ReadFullPageBlock(data, ::GlobalSize(memory), pasted);
            ::GlobalUnlock(memory);
        }
        ::CloseClipboard();
    }
    AfxEndWaitCursor();
    if (read != FullPageRead::ok)
    {
        ShowMessage(read == FullPageRead::refused ? IDP_REP_PASTE_REFUSED : AFX_IDP_COMMAND_FAILURE,
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!MakeWorkingCopy())
    {
        // Without a working copy nothing takes over the pasted reports, so they are deleted here.
        for (COneReport* report : pasted)
            delete report;
        return;
    }
    for (COneReport* report : pasted)
    {
        // Each report is added before the next one is checked, so names are also compared within
        // the pasted block: of two reports named "A", the second is asked for another name even if
        // the list had none. A new name is checked again in the same way.
        while (NameTaken(report->m_strName, nullptr))
            report->m_strName = AskOtherName(report->m_strName);
        Working().push_back(report);
    }
    m_bPasted = TRUE;
    m_bListChanged = TRUE;
    FillList();
}
