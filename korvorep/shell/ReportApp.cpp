// The report generator's application object: start-up, idle handling and shut-down.
#include "korvorep/shell/ReportApp.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/core/VariableSelectDlg.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/shell/KorvolibMDIChildWnd.h"
#include "korvorep/shell/MainFrame.h"
#include "korvorep/shell/ReportStatements.h"
#include "korvorep/view/KorvolibView.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/ProgramLog.h"
#include "korvo/util/ProjectPath.h"
#include "korvo/util/RegistrySettings.h"
#include "korvo/util/TimeZoneConverter.h"
#include "korvo/util/Utilities.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/base/TimeZone.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/res/Resource.h"

#include <optional>
#include <string>

namespace
{
// Start-up loads the language library, reads the command line and then takes one of two ways: a
// command-line run with a minimised frame, or an interactive session that first claims the
// installation's instance channel. Both share the window classes, the document template and the
// frame, and differ in rights, resources and the choice of document. After that the message loop
// calls OnIdle, which drives an active evaluation step by step through the main frame.
// m_bRunFailed collects failures along the way and becomes the exit code in ExitInstance.
constexpr const char* kRegistryKey = "SOFTWARE\\HALM\\Korvo";

void LogLine(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

// A folder value in the host's form; one without a system form is not taken.
std::optional<CString> TakeFolder(const CString& value, const char* where)
{
    // An empty value counts as not set and is passed over without a log line; only a value that
    // cannot be converted is logged. Either way the caller goes on to its next source.
    if (value.IsEmpty())
        return std::nullopt;
    if (auto converted = PosixToWin(value.View()))
        return converted;
    LogLine(CString(where) + ": \"" + value + "\" is not a folder of this system.");
    return std::nullopt;
}
} // namespace

BEGIN_MESSAGE_MAP(CReportApp, CWinApp)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_REP_PRINTER_SETUP_ALL, OnPrinterSetupAll)
ON_COMMAND(ID_REP_PRINTER_SETUP_REPORT, OnPrinterSetupReport)
ON_UPDATE_COMMAND_UI(ID_REP_PRINTER_SETUP_ALL, OnUpdatePrinterSetup)
ON_UPDATE_COMMAND_UI(ID_REP_PRINTER_SETUP_REPORT, OnUpdatePrinterSetup)
ON_COMMAND(ID_HELP_INDEX, OnHelp)
ON_COMMAND(ID_DEFAULT_HELP, OnHelp)
ON_COMMAND(ID_HELP_USING, OnHelp)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(ID_CONTEXT_HELP, OnHelp)
END_MESSAGE_MAP()

CReportApp::CReportApp() : CWinApp("KorvoRep"), m_languageLibrary(kRegistryKey, "REP") {}

CReportApp::~CReportApp()
{
    FreeThreadTimeCache();
}

// Null when there is no application object or it is of another class, so callers test the result.
CReportApp* CReportApp::GetApp()
{
    return dynamic_cast<CReportApp*>(AfxGetApp());
}

// Null until InitInstance has loaded the frame and stored it in m_pMainWnd.
CMainFrame* CReportApp::GetMainFrame() const
{
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

// Takes the first document of the template and ignores further ones; null before the template
// exists or while no document is open.
CKorvolibDoc* CReportApp::GetReportDocument() const
{
    if (!m_pDocTemplate)
        return nullptr;
    POSITION position = m_pDocTemplate->GetFirstDocPosition();
    return position ? dynamic_cast<CKorvolibDoc*>(m_pDocTemplate->GetNextDoc(position)) : nullptr;
}

// The installation folder is part of the name, so two starts from one installation meet on the
// same channel while another installation uses its own. If the folder has no host form, it is used
// as it stands.
CString CReportApp::GetInstanceChannelName()
{
    const CString folder = GetInstallationFolder();
    const std::optional<std::string> host = WinToPosix(folder.View());
    return MakeInstanceChannelName("korvorep", host ? host->c_str() : folder.GetString());
}

CString CReportApp::GetMainProgramChannelName()
{
    // The main program's channel of the same installation.
    const CString folder = GetInstallationFolder();
    const std::optional<std::string> host = WinToPosix(folder.View());
    return MakeInstanceChannelName("korvo", host ? host->c_str() : folder.GetString());
}

BOOL CReportApp::IsMainProgramRunning()
{
    return CInstanceChannel::IsAnswering(GetMainProgramChannelName());
}

BOOL CReportApp::ActivateMainProgram()
{
    // The main program's window belongs to another process: it brings itself to the front
    // when its channel asks it to.
    return CInstanceChannel::Send(GetMainProgramChannelName(), "activate");
}

// Tries the registry, then the profile file, then the default folder. A source that is absent,
// unreadable or not convertible leads on to the next, so the caller gets an answer without an
// error path.
CString CReportApp::FindProgramFolder()
{
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        CString value;
        // The result is kept and the key closed before it is examined, so that no return leaves
        // the key open.
        const LONG result = RegQueryString(key, "ExeFile", value, MAX_PATH);
        ::RegCloseKey(key);
        if (result == ERROR_SUCCESS)
        {
            if (auto folder = TakeFolder(value, "ExeFile"))
                return *folder;
        }
    }
    // The older installation's profile is the main program's, spelt as the main program
    // spells it: on this system file names differ by case.
    char buffer[256] = {};
    ::GetPrivateProfileString("Korvo", "Exefile", "", buffer, sizeof buffer,
                              CRegistrySettings::kProgramProfile);
    if (auto folder = TakeFolder(CString(buffer), "Exefile"))
        return *folder;
    return GetDefaultProgramFolder();
}

// ---- start-up

BOOL CReportApp::InitInstance()
{
    int language = 0;
    // Comes first because later steps take resources from this library. If it is missing, the
    // message has to come from a text built into the program.
    m_languageLibrary.LoadLanguageLibrary(nullptr, &language);
    if (m_languageLibrary.GetLastResult() == LanguageLoadResult::missing)
    {
        AfxMessageBox(kLanguageLibraryMissingText, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    UtilitiesStart();

    ConfigureInstallationZone();

    // Both calls work on m_arguments, whose size decides further down whether a lone argument
    // names the report to open.
    m_bRunStatements = TakeRunStatementsSwitch(m_arguments);
    const ReportCommandResult commandResult = ReadReportCommand(m_arguments, m_commandLine);
    const BOOL commandLineRun = m_commandLine.action != ReportAction::Interactive;
    // Only an interactive start claims the channel. A command-line run may therefore work beside
    // an open report generator.
    if (!commandLineRun && !TakeInteractiveInstance())
        return FALSE;

    if (!m_languageLibrary.HasProgramTitle())
    {
        AfxMessageBox(kMultilingualNotSupportedText, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (!::FindResource(m_languageLibrary.GetLibrary(), MAKEINTRESOURCE(IDR_REP_ACCELERATORS),
                        RT_ACCELERATOR))
    {
        AfxMessageBox(IDP_REP_ACCELERATORS_MISSING, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // Must follow the loading of the language library, whose handle one class uses, and come
    // before the frame is loaded.
    if (!RegisterWindowClasses())
        return FALSE;
    RegisterReportItemClasses();
    CSeam<ReportVariableChooser>::Install(&GetVariableSelectChooser());
    LoadCursors();
    LoadStdProfileSettings(4);
    RefreshPrinterSelection(TRUE);

    if (commandResult == ReportCommandResult::InternalTypeError)
    {
        AfxMessageBox(kInternalTypeReportError, MB_OK | MB_ICONSTOP);
        return FALSE;
    }

    m_strProgramFolder = FindProgramFolder();
    m_rights = ReadKorvoCofRights(JoinPath(m_strProgramFolder, "korvo.cof"));
    // An interactive start needs a readable rights file that grants the interactive right. A
    // command-line run goes on without either.
    if (!commandLineRun && (!m_rights.read || !m_rights.HasRight(KorvoCofRights::kInteractiveRight)))
    {
        AfxMessageBox(IDP_REP_NO_RIGHT, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A rights file that was not read gives no window control.
    m_bWindowControl = m_rights.read && m_rights.HasRight(KorvoCofRights::kWindowRight);

    // Filled before the frame and the documents exist, so that they find the command line's values
    // in place.
    ReportEvalState& eval = GetEvalState();
    eval.reportType = m_commandLine.type;
    eval.typeArgument = m_commandLine.typeArgument;
    eval.recordStep = m_commandLine.catchCount;

    m_pDocTemplate = new CMultiDocTemplate(commandLineRun ? IDR_REP_RUN_REPORT : IDR_REP_REPORT,
                                           RUNTIME_CLASS(CKorvolibDoc), RUNTIME_CLASS(CKorvolibMDIChildWnd),
                                           RUNTIME_CLASS(CKorvolibView));
    AddDocTemplate(m_pDocTemplate);

    auto* frame = new CMainFrame(commandLineRun, m_bWindowControl);
    frame->m_strProgramFolder = m_strProgramFolder;
    // 65535 is the highest number that enters the list; -1 or 65536 sets the flag instead, and
    // OnOpenListedReports then ends the run with an error.
    for (const LONG report : m_commandLine.reports)
    {
        // A number no report can have must not let the run go ahead with another report.
        if (report < 0 || report > 0xFFFF)
            frame->m_bBadReportNumber = TRUE;
        else
            frame->m_commandLineReports.push_back(static_cast<WORD>(report));
    }
    if (!frame->LoadFrame(commandLineRun ? IDR_REP_RUN_FRAME : IDR_REP_FRAME,
                          WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;
    // Assigned only after LoadFrame has succeeded; from here on GetMainFrame finds the frame.
    m_pMainWnd = frame;
    // A command-line run starts minimised whatever show state the program was started with.
    frame->ShowWindow(commandLineRun ? SW_SHOWMINIMIZED : m_nCmdShow);
    frame->UpdateWindow();

    if (commandLineRun)
    {
        // Posted, so the bars are hidden once messages are being dispatched, not in the middle of
        // start-up.
        frame->PostMessage(WM_COMMAND, ID_REP_HIDE_BARS, 0);
        CDocument* document =
            m_commandLine.document.IsEmpty() ? nullptr : OpenDocumentFile(m_commandLine.document);
        if (!document)
        {
            // Start-up still returns TRUE after this failure: the message loop has to run to
            // handle the posted close, and ExitInstance then returns 1.
            m_bRunFailed = TRUE;
            AfxMessageBox(IDP_REP_CANNOT_OPEN_REPORT, MB_OK | MB_ICONEXCLAMATION);
            frame->PostMessage(WM_COMMAND, ID_REP_CLOSE_RUN, 0);
        }
    }
    else
    {
        CDocument* document = nullptr;
        // Read before a document is chosen, because m_strLastReport is needed as the second choice
        // below.
        const BOOL settingsRead = frame->ReadSettings();
        // A report named on the command line is what the user asked for: the report token, or
        // the one argument given alone.
        CString named = !m_commandLine.document.IsEmpty() ? m_commandLine.document
                        : m_arguments.size() == 1         ? m_commandLine.startFile
                                                          : CString();
        // A relative name is the current folder's, held as a whole path so that korvorep.cof
        // finds the report again from anywhere.
        char current[4096] = {};
        const DWORD length = ::GetCurrentDirectory(sizeof current, current);
        // GetCurrentDirectory returns 0 on failure and the size needed when the buffer is too
        // small; in both cases the name is used as given.
        if (length > 0 && length < sizeof current)
            named = MakeAbsolutePath(current, named);
        if (!named.IsEmpty())
            document = OpenDocumentFile(named);
        // Also reached when a named report could not be opened. If the last report fails too, a
        // new document is made.
        if (!document && settingsRead)
            document = OpenDocumentFile(frame->m_strLastReport);
        if (!document)
            NewDocument();
    }

    // The system gives the same number for the same format name in each process, so two running
    // report generators can exchange pages.
    m_cfFullPage = ::RegisterClipboardFormat("KORVOREP - Full Page");
    m_cfPartPage = ::RegisterClipboardFormat("KORVOREP - Part Page");
    return TRUE;
}

// FALSE only when another instance has accepted the request to come forward. If listening fails
// and nobody answers either, the program starts all the same, without a channel of its own.
BOOL CReportApp::TakeInteractiveInstance()
{
    const CString name = GetInstanceChannelName();
    // The callback holds this object, so the channel must be closed before the application goes;
    // ExitInstance does that.
    if (m_instanceChannel.Listen(name, 256,
                                 [this](const CString& message) { HandleInstanceMessage(message); }))
        return TRUE;
    // Another interactive report generator of this installation comes to the front instead.
    if (CInstanceChannel::Send(name, "activate"))
        return FALSE;
    return TRUE;
}

// Understands the single request "activate"; anything else is logged and ignored.
void CReportApp::HandleInstanceMessage(const CString& message)
{
    if (message != "activate")
    {
        LogLine("A request of another start of the report generator was refused.");
        return;
    }
    // The channel listens before the frame is created, so a request can arrive during start-up. It
    // is then dropped.
    CWnd* main = m_pMainWnd;
    if (!main || !::IsWindow(main->m_hWnd))
        return;
    // Bringing a minimised window to the foreground does not restore it, so that is done first.
    if (main->IsIconic())
        main->ShowWindow(SW_RESTORE);
    ::SetForegroundWindow(main->m_hWnd);
    main->SetFocus();
}

// One structure is reused for three classes, and fields not set again carry over from the class
// before. A failure returns at once and leaves the earlier classes registered.
BOOL CReportApp::RegisterWindowClasses()
{
    // The frames take their icons from their resource ids when they are loaded.
    HINSTANCE library = m_languageLibrary.GetLibrary();
    WNDCLASS windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = ::DefWindowProc;
    windowClass.hInstance = AfxGetInstanceHandle();
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
    windowClass.lpszClassName = "MyView";
    if (!::RegisterClass(&windowClass))
        return FALSE;
    // Differs from the first class only in its white background and its name.
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = CMainFrame::kWindowClass;
    if (!::RegisterClass(&windowClass))
        return FALSE;
    // No double-click messages and no background brush: windows of this class are not erased by
    // default and must paint their whole area. The class belongs to the language library's module.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.hbrBackground = nullptr;
    windowClass.hInstance = library;
    windowClass.lpszClassName = "Instance";
    return ::RegisterClass(&windowClass) ? TRUE : FALSE;
}

void CReportApp::LoadCursors()
{
    m_arrowCursor = ::LoadCursor(nullptr, IDC_ARROW);
    m_crossCursor = ::LoadCursor(nullptr, IDC_CROSS);
    // The order fixes the indexes of m_sizeCursors: 0 and 1 are the two diagonals, 2 is vertical
    // and 3 horizontal.
    const LPCSTR sizing[] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS, IDC_SIZEWE};
    for (int i = 0; i < 4; ++i)
        m_sizeCursors[i] = ::LoadCursor(nullptr, sizing[i]);
    // The language library's cursor is preferred; the program's own resource is the fallback.
    m_crossHairCursor = ::LoadCursor(m_languageLibrary.GetLibrary(), CUR_REP_CROSS_HAIR);
    if (!m_crossHairCursor)
        m_crossHairCursor = ::LoadCursor(AfxGetInstanceHandle(), CUR_REP_CROSS_HAIR);
    m_waitCursor = ::LoadCursor(nullptr, IDC_WAIT);
}

// ---- shut-down

int CReportApp::ExitInstance()
{
    UtilitiesStop();
    m_instanceChannel.Close();
    for (const char* name : {"MyView", CMainFrame::kWindowClass, "Instance"})
        ::UnregisterClass(name, nullptr);
    // The base class's result is dropped, because the exit code reports only whether the run
    // failed.
    CWinApp::ExitInstance();
    return m_bRunFailed ? 1 : 0;
}

// ---- idle time

BOOL CReportApp::OnIdle(LONG count)
{
    // The count is not used for any decision here; the frame is fetched after the base class's
    // idle work and tested, since the window may already be gone.
    CWinApp::OnIdle(count);
    CMainFrame* frame = GetMainFrame();
    if (!frame || !::IsWindow(frame->m_hWnd))
        return FALSE;
    // The reading waits until a document is open; until then the pending flag is tested again at
    // each idle call.
    if (frame->m_bSystemDescriptionPending && frame->GetReportDocument())
        frame->ReadSystemDescriptionNow();
    if (frame->m_bRunActive)
    {
        frame->EvaluationStep();
        // TRUE asks for another idle call at once, so the steps follow one another while the queue
        // is empty. If the step has just ended the run, the next call finds the flag cleared and
        // returns FALSE, which lets the loop wait.
        return TRUE;
    }
    return FALSE;
}

// Tells the message loop whether idle work should start again after this message. Painting, mouse
// moves, the system timer and the DDE range are left out, since they come often and would cause
// needless idle rounds; 0x3E4, for example, lies in the range and gives FALSE.
BOOL CReportApp::IsIdleMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    constexpr UINT kSystemTimer = 0x118;
    constexpr UINT kDdeFirst = 0x3E0;
    constexpr UINT kDdeLast = 0x3E8;
    const UINT message = msg->message;
    return !(message == WM_PAINT || message == kSystemTimer || message == WM_MOUSEMOVE ||
             message == WM_NCMOUSEMOVE || (message >= kDdeFirst && message <= kDdeLast));
}
