/*
 * Runs the report launcher's window: it reads the folders and the last document from the registry,
 * manages the pages behind the Report page and turns the current choices into a command line for
 * the report generator. OpenDocument is the centre: it sets defaults, lays the remembered choices
 * over them, settles the data folder and then has the Report page read the document. The Type page
 * writes its edits straight into the sheet's members, and UpdateViewButton has to follow such a
 * change so that the button agrees with ViewAllowed. Choices go back to the registry on OK and
 * before another document replaces the open one.
 */
#include "krepRun/sheet/LaunchSheet.h"

#include "krepRun/sheet/LaunchRangePage.h"
#include "krepRun/sheet/LaunchResource.h"
#include "krepRun/sheet/LaunchTypePage.h"

#include "korvo/util/DayShifts.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/RegistrySettings.h"
#include "korvo/util/ReportCommandLine.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Icon.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/res/Resource.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CLaunchSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CLaunchSheet, CPropertySheet)
END_MESSAGE_MAP()

namespace
{
CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
} // namespace

CLaunchSheet::CLaunchSheet() : CPropertySheet(IDS_LAUNCH_CAPTION), m_reportPage(this)
{
    m_fromTime = m_toTime = CTime::GetCurrentTime();
    AddPage(&m_reportPage);
}

CLaunchSheet::~CLaunchSheet() = default;

CString CLaunchSheet::RetrievalEntry()
{
    return LoadText(IDS_LAUNCH_FROM_RETRIEVAL);
}

// The source is remembered as this text and recognized by comparing with it, so after a change of
// the string resource a stored database choice no longer matches.
CString CLaunchSheet::DatabaseEntry()
{
    return LoadText(IDS_LAUNCH_FROM_DATABASE);
}

CString CLaunchSheet::GetArchiveFolder() const
{
    return m_useRetrievalFolder ? m_retrievalFolder : m_chosenFolder;
}

BOOL CLaunchSheet::ViewAllowed() const
{
    // With a report chosen, a folder source, action 0 and shift -1 still give FALSE; action 2 is a
    // range and needs no shift.
    return !m_reportName.IsEmpty() && (m_databaseSource || m_action == 2 || m_selectedShift >= 0);
}

void CLaunchSheet::UpdateViewButton()
{
    // LoadStartState can run without the window, and then there is no button to update.
    if (m_hWnd)
        ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), ViewAllowed());
}

void CLaunchSheet::AddTypePage()
{
    RemoveTypePage();
    m_typePage = std::make_unique<CLaunchTypePage>(this);
    // The Type page stands before the Range/Shifts page.
    if (m_rangePage)
    {
        // AddPage appends, so the range page is taken out and put back behind the new page; the
        // page object itself is kept.
        RemovePage(m_rangePage.get());
        AddPage(m_typePage.get());
        AddPage(m_rangePage.get());
    }
    else
        AddPage(m_typePage.get());
}

void CLaunchSheet::AddRangePage()
{
    RemoveRangePage();
    m_rangePage = std::make_unique<CLaunchRangePage>(this);
    AddPage(m_rangePage.get());
}

void CLaunchSheet::RemoveTypePage()
{
    if (!m_typePage)
        return;
    // The sheet has to let go of the page before the object is deleted, or it would keep a
    // dangling pointer.
    RemovePage(m_typePage.get());
    m_typePage.reset();
}

void CLaunchSheet::RemoveRangePage()
{
    if (!m_rangePage)
        return;
    RemovePage(m_rangePage.get());
    m_rangePage.reset();
}

void CLaunchSheet::OpenDocument(const CString& path)
{
    m_documentPath = path;
    // LoadSettings overwrites only what it finds in the registry, so the defaults come first;
    // otherwise a document without a slot would inherit the choices of the one before.
    m_rememberDate = 0;
    m_fromTime = m_toTime = CTime::GetCurrentTime();
    m_databaseSource = FALSE;
    // LoadSettings appends the remembered folders behind these two entries and compares the source
    // text with entry 1; the search from begin() + 2 below also relies on both being present.
    m_sources = {RetrievalEntry(), DatabaseEntry()};
    m_sourceText = m_sources[0];
    m_reportName.Empty();
    m_intervalFlag = 0;
    m_selectedShift = -1;
    m_reportIndex = 0;
    m_triggerNumber = 1;
    m_endCount = 1;
    m_offset = 0;
    m_action = 0;
    // While this stays -1, SaveSettings picks a slot: an unused one, or the least recently used
    // when all five are taken.
    m_slot = -1;
    LoadSettings(path);
    // The remembered source decides the folder the day files come from (the retrieval folder
    // would be scanned for a remembered data folder otherwise).
    const auto folder = std::find(m_sources.begin() + 2, m_sources.end(), m_sourceText);
    // A fixed entry is not among the folders, so the search reaches end() and the retrieval folder
    // applies.
    m_useRetrievalFolder = folder == m_sources.end();
    if (!m_useRetrievalFolder)
        m_chosenFolder = *folder;
    // The previous document's pages go first, because LoadReportList chooses the pages for the new
    // one.
    RemoveTypePage();
    RemoveRangePage();
    m_reportPage.LoadReportList();
}

void CLaunchSheet::LoadStartState()
{
    BuildLocaleFormats();
    CString last;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kLauncherKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        CString stored;
        // The path is stored in host form; if it is missing or cannot be converted, last stays
        // empty and OpenDocument still sets up the state.
        if (RegQueryString(key, "LastOpenFile", stored, 260) == ERROR_SUCCESS)
            if (const auto converted = PosixToWin(stored.View()))
                last = *converted;
        RegCloseKey(key);
    }
    // The folders by the rules of the installation's settings (host paths, their defaults).
    CRegistrySettings settings;
    settings.LoadRegistrySettings();
    m_programFolder = settings.m_exeFile;
    // The archive folder serves only when no dearchive folder is set.
    m_retrievalFolder =
        settings.m_dearchiveFile.IsEmpty() ? settings.m_archiveFile : settings.m_dearchiveFile;
    OpenDocument(last);
}

BOOL CLaunchSheet::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    if (m_menu.LoadMenu(IDR_LAUNCH_MENU))
    {
        SetMenu(&m_menu);
        CRect window;
        GetWindowRect(&window);
        CRect ok;
        if (CWnd* button = GetDlgItem(IDOK))
            button->GetWindowRect(&ok);
        // The menu bar takes its room from the client area, so the window grows by the height of
        // the OK button to make up for it.
        SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + ok.Height(), SWP_NOMOVE | SWP_NOZORDER);
    }
    if (CWnd* view = GetDlgItem(ID_APPLY_NOW))
    {
        view->SetWindowText(LoadText(IDS_LAUNCH_VIEW));
        view->EnableWindow(FALSE);
    }
    if (CWnd* help = GetDlgItem(IDHELP))
        help->ShowWindow(SW_HIDE);
    const char* const iconName = MAKEINTRESOURCE(IDR_LAUNCH_ICON);
    if (const HICON icon = ::LoadIcon(AfxFindResourceHandle(iconName, RT_ICON), iconName))
    {
        ::SendMessage(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        ::SendMessage(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    LoadStartState();
    UpdateViewButton();
    return TRUE;
}

BOOL CLaunchSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    // The sheet's Apply button serves as "View", so its command must not reach the base class.
    case ID_APPLY_NOW:
        OnView();
        return TRUE;
    case IDOK:
        OnSheetOK();
        return TRUE;
    case ID_LAUNCH_ASSOCIATE:
        OnAssociate();
        return TRUE;
    case ID_LAUNCH_ABOUT:
        OnAbout();
        return TRUE;
    case ID_APP_EXIT:
        // Ends without SaveSettings, unlike OK.
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        return CPropertySheet::OnCommand(wParam, lParam);
    }
}

void CLaunchSheet::OnSheetOK()
{
    // The active page may refuse to be left, for instance over an invalid field; the sheet then
    // stays open and nothing is saved.
    if (CPropertyPage* current = GetActivePage(); current && current->m_hWnd && !current->OnKillActive())
        return;
    SaveSettings(m_documentPath);
    EndDialog(IDOK);
}

void CLaunchSheet::OnAssociate()
{
    CFileDialog dialog(TRUE, "krp", m_documentPath, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                       LoadText(IDS_LAUNCH_FILTER), this);
    const CString title = LoadText(IDS_LAUNCH_BROWSE_TITLE);
    // lpstrTitle only points at the text, so title has to live until DoModal returns.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return;
    // OpenDocument resets the choices and the slot, so the old document's are written first; a
    // cancelled dialog has already returned and changes nothing.
    if (!m_documentPath.IsEmpty())
        SaveSettings(m_documentPath);
    OpenDocument(dialog.GetPathName());
}

void CLaunchSheet::OnAbout()
{
    CDialog about(IDD_LAUNCH_ABOUT, this);
    about.DoModal();
}

// Uses the current archive folder and from time, so both have to be set before the call.
void CLaunchSheet::ScanShiftFiles()
{
    const DayShifts shifts = ReadDayShifts(GetArchiveFolder(), m_fromTime);
    m_shiftBegins.assign(shifts.begins.begin(), shifts.begins.end());
    m_shiftLengths.assign(shifts.lengths.begin(), shifts.lengths.end());
    // A stored shift outside 0 to 3 counts as one without a begin.
    m_selectedShift = static_cast<signed char>(shifts.Choose(std::max<int>(m_selectedShift, 0)));
    UpdateViewButton();
}

BOOL CLaunchSheet::BuildViewCommand(std::vector<CString>& argv) const
{
    ReportSheetChoice choice;
    choice.database = m_databaseSource;
    choice.dataFolder = GetArchiveFolder();
    choice.document = m_documentPath;
    choice.print = FALSE;
    choice.type = m_action;
    choice.catchCount = m_endCount;
    choice.offsetMinutes = m_offset;
    choice.triggerNumber = m_triggerNumber;
    choice.from = m_fromTime.GetTime();
    choice.to = m_toTime.GetTime();
    choice.shift = m_selectedShift;
    choice.reportIndex = m_reportIndex;
    return BuildReportSheetCommand(choice, argv);
}

// SendMessage returns only after the focused control has handled the message. For an edit field of
// the Type page this raises EN_KILLFOCUS, whose handler stores the fields in the sheet, so
// BuildViewCommand reads the new values.
void CLaunchSheet::OnView()
{
    // The value typed last reaches its page before the line is built.
    if (HWND focus = ::GetFocus())
        ::SendMessage(focus, WM_KILLFOCUS, 0, 0);
    std::vector<CString> argv;
    if (!BuildViewCommand(argv))
    {
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError(
                "The report generator was not started: the chosen report, source and period make no "
                "command line.");
        MessageBeep(MB_OK);
        return;
    }
    // A failed start has its program-log line from the start itself.
    if (!StartReportGenerator(argv, FALSE))
        MessageBeep(MB_OK);
}
