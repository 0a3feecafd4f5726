// The application object: start-up, shut-down, the idle-time driver and the application's
// commands.
#include "korvo/app/KorvolibApp.h"

#include "korvo/engineering/EditorFrame.h"
#include "korvo/engineering/EditorView.h"

#include "korvo/KorvoResource.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/app/detail/MainFrameObjectLink.h"
#include "korvo/app/detail/MainFrameProjectLink.h"
#include "korvo/archive/ArchiveStores.h"
#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/engineering/JoinDlg.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/KorvoMDIChildWnd.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/Collation.h"
#include "korvo/util/Ole32Entries.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/TimeZoneConverter.h"
#include "korvo/util/Utilities.h"
#include "lang/Resource.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/MathObject.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/base/TimeZone.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Ole32Module.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/RecentFileList.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/res/Resource.h"

#include <algorithm>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>

namespace
{
// The about box: the program's and the language library's versions and the language.
class CAboutDlg : public CDialog
{
public:
    // The dialog keeps only a reference, so the library must outlive it; OnAppAbout passes the
    // application's own member.
    CAboutDlg(const CLanguageLibrary& library, CWnd* parent)
        : CDialog(IDD_ABOUTBOX, parent), m_library(library)
    {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetDlgItemText(IDC_ABOUT_PROGRAM_VERSION, m_library.GetProgramVersion());
        SetDlgItemText(IDC_ABOUT_LIBRARY_VERSION, m_library.GetLibraryVersion());
        SetDlgItemText(IDC_ABOUT_LANGUAGE, m_library.GetLanguageName());
        // TRUE leaves it to the dialog manager to set the focus to the first control.
        return TRUE;
    }

private:
    const CLanguageLibrary& m_library;
};

// Pairs the opening text of a find command with the kind number that ParseFindCommand reports for
// it.
struct FindPrefix
{
    const char* text;
    int kind;
};
// "[FindVarObject(" is no prefix of "[FindVarObjectAll(" because of the quote that follows.
const FindPrefix kFindPrefixes[] = {{"[FindVarObject(\"", 1},
                                    {"[FindVarPrimitive(\"", 2},
                                    {"[FindVarObjectAll(\"", 3},
                                    {"[FindVarPrimitiveAll(\"", 4},
                                    {"[FindObject(\"", 5}};

// Given to CMathObject::SetMessagePump during start-up.
void PumpForScripts()
{
    AfxPumpWaitingMessages();
}

void ShowLoadFailure(const char* text)
{
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

// Without a program log the line is dropped, so callers need not test for one.
void LogLine(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

void LogComFailure(const char* what, HRESULT result)
{
    CString line;
    line.Format("%s failed (0x%08X)", what, static_cast<unsigned>(result));
    LogLine(line);
}

// The recent-file list lives in the per-user registry section "Software\Halm\Korvo"; the
// application's other profile calls keep going to its initialisation file.
class RecentFileProfileScope
{
public:
    // The initialiser list saves both pointers before the body replaces them. Only pointers change
    // hands, nothing is allocated or freed, so the saved strings must stay alive while the scope
    // lasts.
    explicit RecentFileProfileScope(CWinApp& app)
        : m_app(app), m_key(app.m_pszRegistryKey), m_profile(app.m_pszProfileName)
    {
        app.m_pszRegistryKey = "Halm";
        app.m_pszProfileName = "Korvo";
    }
    // Restoring in the destructor covers each way out of the scope, an exception included.
    ~RecentFileProfileScope()
    {
        m_app.m_pszRegistryKey = m_key;
        m_app.m_pszProfileName = m_profile;
    }
    RecentFileProfileScope(const RecentFileProfileScope&) = delete;
    RecentFileProfileScope& operator=(const RecentFileProfileScope&) = delete;

private:
    CWinApp& m_app;
    LPCSTR m_key;
    LPCSTR m_profile;
};
} // namespace

// Compares the text with the prefixes case-sensitively, takes the name up to the next quote and
// reads the flags from what follows. The three outputs are written only when the result is true.
// For example, [FindVarObject("P1",W)] gives kind 1, name "P1" and mode 2.
bool ParseFindCommand(const char* text, int& kind, int& mode, CString& name)
{
    if (!text)
        return false;
    for (const FindPrefix& prefix : kFindPrefixes)
    {
        const size_t length = std::strlen(prefix.text);
        if (std::strncmp(text, prefix.text, length) != 0)
            continue;
        const char* rest = text + length;
        const char* quote = std::strchr(rest, '"');
        // A name without its closing quote refuses the whole command; no other prefix is tried.
        if (!quote)
            return false;
        kind = prefix.kind;
        name = CString(rest, static_cast<int>(quote - rest));
        mode = 0;
        // The scan begins at the closing quote, so letters inside the name do not count, and it
        // runs to the end of the text. W sets 2 and C sets 1, in either case and any order: "cw"
        // gives 3.
        if (std::strpbrk(quote, "Ww"))
            mode |= 2;
        if (std::strpbrk(quote, "Cc"))
            mode |= 1;
        return true;
    }
    return false;
}

// The recent-file range goes through the EX form because its handler returns whether the command
// ends there. The other entries are plain commands that end with their handler.
BEGIN_MESSAGE_MAP(CKorvolibApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND(ID_FILE_REOPEN, OnFileReopen)
ON_COMMAND(ID_FILE_PRINTER_SETUP, OnFilePrintSetup)
ON_COMMAND(ID_HELP_INDEX, OnHelp)
ON_COMMAND(ID_DEFAULT_HELP, OnHelp)
ON_COMMAND(ID_HELP_USING, OnHelp)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(ID_CONTEXT_HELP, OnHelp)
ON_COMMAND(ID_HELP_TUTORIAL, OnHelpTutorial)
ON_UPDATE_COMMAND_UI(ID_HELP_TUTORIAL, OnUpdateHelpTutorial)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnRecentFileCommand)
END_MESSAGE_MAP()

CKorvolibApp::CKorvolibApp() : CWinApp("Korvo")
{
    // Runs in the constructor and so ahead of everything InitInstance does.
    ConfigureInstallationZone();
}

CKorvolibApp::~CKorvolibApp()
{
    FreeThreadTimeCache();
}

CKorvolibApp* CKorvolibApp::GetApp()
{
    // Gives null when there is no application object or when it is of another class.
    return dynamic_cast<CKorvolibApp*>(AfxGetApp());
}

CMathDLLs& CKorvolibApp::GetMathDLLs()
{
    // Created at the first call and kept until the process ends, so StartScriptEngine and
    // StopScriptEngine work on the same loader.
    static CMathDLLs loader;
    return loader;
}

HRESULT CKorvolibApp::RegisterOpcServer()
{
    // The entry names this program by its absolute path: COM would start whatever program a
    // bare name finds first.
    COpcSHandler handler;
    return handler.RegisterServer(nullptr);
}

HRESULT CKorvolibApp::UnregisterOpcServer()
{
    COpcSHandler handler;
    return handler.UnregisterServer();
}

void CKorvolibApp::InitializeCom()
{
    // The component library this program carries stands for the system's "OLE32.DLL".
    InstallOle32Module();
    // The module has to be installed before its entries are looked up. UninitializeCom frees the
    // entries again.
    LoadOle32Entries();
    constexpr DWORD kApartmentThreaded = 0x2;
    // A failure is only logged and the start goes on. CoInitializeEx reports S_FALSE when the
    // thread was already initialised, and that does not count as a failure here.
    const HRESULT init = CallCoInitializeEx(nullptr, kApartmentThreaded);
    if (FAILED(init))
        LogComFailure("CoInitializeEx", init);
    // Every caller authenticates at connect level and passes the access check of the
    // program's application identifier (the machine's defaults where it has none).
    constexpr DWORD kAuthnLevelConnect = 2;
    constexpr DWORD kImpLevelImpersonate = 3;
    // COM accepts this call once per process, and it has to come before interfaces are marshalled,
    // so it follows the initialisation directly. The -1 leaves the choice of authentication
    // services to COM.
    const HRESULT security = CallCoInitializeSecurity(nullptr, -1, nullptr, nullptr, kAuthnLevelConnect,
                                                      kImpLevelImpersonate, nullptr, 0, nullptr);
    if (FAILED(security))
        LogComFailure("CoInitializeSecurity", security);
}

void CKorvolibApp::UninitializeCom()
{
    // Nothing happens when the start's initialisation failed.
    CoUninitialize();
    // Freed last, after COM has been wound down.
    FreeOle32Entries();
}

void CKorvolibApp::StartScriptEngine()
{
    GetMathDLLs().InitMathInstance();
}

void CKorvolibApp::StopScriptEngine()
{
    GetMathDLLs().ExitMathInstance();
}

CMainFrame* CKorvolibApp::GetMainFrame() const
{
    // Null until InitInstance has stored the frame in m_pMainWnd, so callers have to test the
    // result.
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

// Takes the first document of the project template. Script documents belong to the editor template
// and are not found here. The result is null before AddTemplates has run and while no project is
// open.
CDocument* CKorvolibApp::GetProjectDocument() const
{
    if (!m_pProjectTemplate)
        return nullptr;
    POSITION position = m_pProjectTemplate->GetFirstDocPosition();
    return position ? m_pProjectTemplate->GetNextDoc(position) : nullptr;
}

// The name is derived from the installation folder, so two starts of one installation meet on the
// same channel while separate installations stay apart. The host form of the folder is used when
// the conversion gives one, else the program's own form.
CString CKorvolibApp::GetInstanceChannelName()
{
    const CString folder = GetInstallationFolder();
    const std::optional<std::string> host = WinToPosix(folder.GetString());
    return MakeInstanceChannelName("korvo", host ? host->c_str() : folder.GetString());
}

// ---- start-up ----

BOOL CKorvolibApp::InitInstance()
{
    int language = 0;
    m_languageLibrary.LoadLanguageLibrary(nullptr, &language);
    if (m_languageLibrary.GetLastResult() == LanguageLoadResult::missing)
    {
        // The text is a constant of the program, since the library that was to supply texts did
        // not load.
        AfxMessageBox(kLanguageLibraryMissingText, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    m_programPath = m_languageLibrary.GetProgramFile();
    SetProcessCollation(m_languageLibrary.GetLocaleCategoryName(LC_COLLATE));
    // These hooks are set before StartScriptEngine, so they are in place by the time the script
    // engine starts.
    CDLL::SetResourceModuleSwitch(ExchangeResourceHandle);
    CMathObject::SetMessagePump(PumpForScripts);
    CMathDLLs::SetLoadFailureReport(ShowLoadFailure);

    UtilitiesStart();
    InstallArchiveStores();
    RegisterScreenClasses();

    if (!m_languageLibrary.HasProgramTitle())
    {
        AfxMessageBox(kMultilingualNotSupportedText, MB_OK | MB_ICONSTOP);
        return FALSE;
    }

    // The switch is taken out first because the two readers of the arguments,
    // HandleRegistrationArgument and RequestFromCommandLine, look only at the first one: "-run
    // /a/b.prj" must leave the path in front.
    TakeRunSwitch();
    if (HandleRegistrationArgument())
        return FALSE;

    CSeam<ShellServices>::Get()->InitializeCom();

    // This comes before the window classes, the templates and the frame, so a start that hands its
    // request over ends without showing a window.
    if (!TakeSingleInstance())
        return FALSE;

    if (!RegisterWindowClasses())
        return FALSE;
    LoadCursors();
    CreatePatternAndPalette();
    LoadRecentFiles();
    // The templates have to exist before OpenFirstProject, which creates its document through
    // them.
    AddTemplates();

    CSeam<ShellServices>::Get()->StartScriptEngine();

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;
    // Until this assignment GetMainFrame gives null, so code that runs inside LoadFrame cannot
    // reach the frame that way.
    m_pMainWnd = frame;
    m_hMainWnd = frame->m_hWnd;
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    m_addedFonts = 0;
    // Installed before OpenFirstProject, so the links are there when the first document is read.
    // ExitInstance removes them again.
    InstallProjectDocumentLinks(*frame, *this);
    InstallGraphicObjectLinks(*this, *frame);
    InstallJoinDialogs();

    AddDefaultFontAndBitmap();
    // A project named on the command line takes the last project's place: the last one is not
    // read first.
    const InstanceRequest request = CommandLineRequest();
    // Null stands for the activate and execute verbs; the project is then the one named in the
    // settings file.
    OpenFirstProject(request.verb == InstanceRequest::Verb::open ? &request.argument : nullptr);
    CSeam<RunServices>::Get()->LoadGraphicLibrary(*frame, FALSE);
    RegisterClipboardFormats();
    LookUpSound();

    // A find command of the command line.
    if (request.verb == InstanceRequest::Verb::execute)
        HandleInstanceMessage(FormatInstanceRequest(request));
    return TRUE;
}

// The pointer array refers to the strings in m_arguments and is valid only while that vector stays
// unchanged, which holds for the length of this call. An empty vector gives a count of 0 and with
// it the activate verb.
InstanceRequest CKorvolibApp::CommandLineRequest() const
{
    std::vector<const char*> arguments;
    for (const CString& argument : m_arguments)
        arguments.push_back(argument.GetString());
    return RequestFromCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

void CKorvolibApp::TakeRunSwitch()
{
    const auto isSwitch = [](const CString& argument) {
        return argument.CompareNoCase("-run") == 0 || argument.CompareNoCase("/run") == 0;
    };
    // remove_if keeps the order of the remaining arguments and finds the switch in any position.
    // Several switches have the same effect as one.
    const auto first = std::remove_if(m_arguments.begin(), m_arguments.end(), isSwitch);
    if (first != m_arguments.end())
        m_runAtStart = TRUE;
    m_arguments.erase(first, m_arguments.end());
}

// TRUE means that the first argument was a registration word, whether or not the registration
// succeeded, and InitInstance then ends the start. A message appears only on success.
BOOL CKorvolibApp::HandleRegistrationArgument()
{
    if (m_arguments.empty())
        return FALSE;
    CString word = m_arguments.front();
    // The text up to the first minus is dropped, then the text up to the first slash, so
    // "-RegServer" and "/regserver" both leave the bare word. A path is shortened as well
    // ("/home/a-b/c.prj" becomes "c.prj"), but only in this copy; m_arguments keeps it whole.
    const int minus = word.Find('-');
    if (minus >= 0)
        word = word.Mid(minus + 1);
    const int slash = word.Find('/');
    if (slash >= 0)
        word = word.Mid(slash + 1);
    if (word.CompareNoCase("regserver") == 0)
    {
        if (SUCCEEDED(CSeam<ShellServices>::Get()->RegisterOpcServer("Korvo.Exe")))
            AfxMessageBox(IDP_OPC_SERVER_REGISTERED, MB_OK | MB_ICONINFORMATION);
        return TRUE;
    }
    if (word.CompareNoCase("unregserver") == 0)
    {
        if (SUCCEEDED(CSeam<ShellServices>::Get()->UnregisterOpcServer()))
            AfxMessageBox(IDP_OPC_SERVER_UNREGISTERED, MB_OK | MB_ICONINFORMATION);
        return TRUE;
    }
    return FALSE;
}

BOOL CKorvolibApp::TakeSingleInstance()
{
    // A main window of this process (a second application object in one process).
    if (HWND running = ::FindWindow(CMainFrame::kWindowClass, nullptr))
    {
        // An iconic window has to be restored first, since bringing it to the foreground does not
        // open it.
        if (::IsIconic(running))
            ::ShowWindow(running, SW_RESTORE);
        ::SetForegroundWindow(running);
        ::SetFocus(running);
        return FALSE;
    }
    const CString name = GetInstanceChannelName();
    // The callback holds this, so the channel must be closed while the application object still
    // exists; ExitInstance does that.
    const BOOL listening = m_instanceChannel.Listen(
        name, kMaxInstanceMessage, [this](const CString& message) { HandleInstanceMessage(message); });
    if (listening)
        return TRUE;
    // Another instance of this installation runs: it gets this start's request, and this one
    // ends without a message.
    std::vector<const char*> arguments;
    for (const CString& argument : m_arguments)
        arguments.push_back(argument.GetString());
    // An open request carries an absolute path, because the instance that receives it may have
    // another current folder.
    const InstanceRequest request =
        RequestFromCommandLine(static_cast<int>(arguments.size()), arguments.data());
    if (CInstanceChannel::Send(name, FormatInstanceRequest(request)))
        return FALSE;
    // Nobody answers and the channel cannot be made: this instance runs without one.
    return TRUE;
}

// One WNDCLASS serves three registrations, each changing only what differs from the one before:
// the second class keeps the double-click style, the third drops it. The first failure ends the
// start. ExitInstance lists the same three names, so a new class has to be added there too.
BOOL CKorvolibApp::RegisterWindowClasses()
{
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASS windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = ::DefWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
    windowClass.lpszClassName = "MyView";
    if (!::RegisterClass(&windowClass))
        return FALSE;
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = CMainFrame::kWindowClass;
    if (!::RegisterClass(&windowClass))
        return FALSE;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    // With no background brush, Windows does not fill the background; the window has to paint it
    // itself.
    windowClass.hbrBackground = nullptr;
    windowClass.hInstance = m_languageLibrary.GetLibrary();
    windowClass.lpszClassName = "Instance";
    return ::RegisterClass(&windowClass) ? TRUE : FALSE;
}

void CKorvolibApp::LoadCursors()
{
    HINSTANCE library = m_languageLibrary.GetLibrary();
    // The order must match the cursor constants that start at cursorCrossHair: name i goes to slot
    // cursorCrossHair + i. A name inserted in the middle moves all later cursors to other slots.
    const char* const named[] = {CUR_CROSS_HAIR, CUR_EMPTY_FRAME, CUR_FULL_FRAME, CUR_DISABLED,
                                 CUR_FIND_N,     CUR_FIND_NE,     CUR_FIND_E,     CUR_FIND_SE,
                                 CUR_FIND_S,     CUR_FIND_SW,     CUR_FIND_W,     CUR_FIND_NW};
    for (int i = 0; i < static_cast<int>(std::size(named)); ++i)
        m_cursors[cursorCrossHair + i] = ::LoadCursor(library, named[i]);
    LoadAnimatedCursor();
    // The same scheme from cursorSystemCross on. The null module in the calls below selects the
    // system's cursors instead of the library's.
    const LPCSTR system[] = {IDC_CROSS,    IDC_ARROW,  IDC_WAIT,  IDC_SIZENWSE,
                             IDC_SIZENESW, IDC_SIZENS, IDC_SIZEWE};
    for (int i = 0; i < static_cast<int>(std::size(system)); ++i)
        m_cursors[cursorSystemCross + i] = ::LoadCursor(nullptr, system[i]);
    // Library and system cursors are mixed here by position, so the order must not change without
    // the code that picks from the list.
    m_objectCursors = {::LoadCursor(library, CUR_HAND),          ::LoadCursor(library, CUR_LR_MOVE),
                       ::LoadCursor(library, CUR_TB_MOVE),       ::LoadCursor(nullptr, IDC_IBEAM),
                       ::LoadCursor(library, CUR_BOOK),          ::LoadCursor(library, CUR_ALL_MOVE),
                       ::LoadCursor(library, CUR_Y_AXIS_SWITCH), ::LoadCursor(library, CUR_ZOOM_IN),
                       ::LoadCursor(library, CUR_ZOOM_OUT)};
}

void CKorvolibApp::LoadAnimatedCursor()
{
    // The animated cursor is kept whole in the program's own resources; the cursor loader
    // reads files, so it passes through a private temporary file (created exclusively).
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (::FindResourceData(AfxGetInstanceHandle(), ANICURSOR_FOUND, ANICURSOR_TYPE, data, size) && size > 0)
    {
        char folder[MAX_PATH] = {};
        char file[MAX_PATH] = {};
        if (::GetTempPath(MAX_PATH, folder) && ::GetTempFileName(folder, "cur", 0, file))
        {
            // A write can fail, on a full disk for instance. The slot is then null, the cursor
            // from the language library takes its place below, and the temporary file is deleted
            // either way.
            try
            {
                CFile out(file, CFile::modeWrite | CFile::modeCreate);
                out.Write(data, size);
                // The file has to be written out and closed before the cursor loader opens it by
                // name.
                out.Close();
                m_cursors[cursorFound] = ::LoadCursorFromFile(file);
            }
            catch (const CException&)
            {
                m_cursors[cursorFound] = nullptr;
            }
            ::DeleteFile(file);
        }
    }
    // Covers each failure above: no resource, no temporary folder or file, a failed write or a
    // file the loader did not accept.
    if (!m_cursors[cursorFound])
        m_cursors[cursorFound] = ::LoadCursor(m_languageLibrary.GetLibrary(), CUR_FOUND);
}

void CKorvolibApp::CreatePatternAndPalette()
{
    // The brush is made only from a bitmap that was loaded; without one it stays empty and the
    // start goes on.
    if (m_patternBitmap.LoadBitmap(IDB_PATTERN))
        m_patternBrush.CreatePatternBrush(&m_patternBitmap);
    constexpr int kColours = 216;
    // LOGPALETTE already contains one entry, so only 215 more are added: 8 + 215 * 4 = 868 bytes.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + (kColours - 1) * sizeof(PALETTEENTRY));
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(block.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = kColours;
    int n = 0;
    for (int r = 0; r < 6; ++r)
    {
        for (int g = 0; g < 6; ++g)
        {
            for (int b = 0; b < 6; ++b)
            {
                PALETTEENTRY& entry = logPalette->palPalEntry[n++];
                // Each channel takes the steps 37, 74, 111, 148, 185 and 222, which still fit a
                // BYTE. Blue runs fastest: r = 1, g = 2, b = 3 is entry 36 + 12 + 3 = 51 with the
                // colour (74, 111, 148).
                entry.peRed = static_cast<BYTE>((r + 1) * 37);
                entry.peGreen = static_cast<BYTE>((g + 1) * 37);
                entry.peBlue = static_cast<BYTE>((b + 1) * 37);
                entry.peFlags = 0;
            }
        }
    }
    // The system copies the entries, so the block may be released when the function returns.
    m_palette.CreatePalette(logPalette);
}

void CKorvolibApp::LoadRecentFiles()
{
    // SaveRecentFiles uses the same scope; both must, or the list would be read from one place and
    // written to another.
    RecentFileProfileScope scope(*this);
    LoadStdProfileSettings(kRecentFiles);
}

void CKorvolibApp::SaveRecentFiles()
{
    RecentFileProfileScope scope(*this);
    SaveStdProfileSettings();
}

void CKorvolibApp::AddTemplates()
{
    // The pointers are kept besides the registration because the project commands address the
    // project template directly, which rules out a script document being created in a project's
    // place.
    m_pProjectTemplate =
        new CKorvoDocTemplate(IDR_PROJECTTYPE, RUNTIME_CLASS(CKorvolibDoc), RUNTIME_CLASS(CKorvoMDIChildWnd),
                              RUNTIME_CLASS(CKorvolibView), m_languageLibrary.GetLanguageIndex());
    // The result can be ignored: with an empty run-mode slot SelectMenu keeps the current menu.
    m_pProjectTemplate->LoadRunModeMenu(IDR_RUNMODE);
    AddDocTemplate(m_pProjectTemplate);
    m_pEditorTemplate = new CMultiDocTemplate(IDR_SCRIPTTYPE, RUNTIME_CLASS(CEditorDoc),
                                              RUNTIME_CLASS(CEditorFrame), RUNTIME_CLASS(CEditorView));
    AddDocTemplate(m_pEditorTemplate);
}

// Settles the path (the named project, else the last one of the settings file), tries to open it
// and falls back on a new project. The settings have to be read first, because the path, the
// autostart flag and the access level all depend on them.
void CKorvolibApp::OpenFirstProject(const CString* namedProject)
{
    CMainFrame* frame = GetMainFrame();
    // The settings file is read in any case: it holds the program's options too.
    const BOOL hasSettings = frame && frame->LoadCofFile();
    if (frame)
        frame->GetTrendGraphHost().TakeFromCof();
    // A start runs at the installation's start level whatever level the settings file kept
    // (it keeps the one of the last session, also of one that crashed): a higher one needs a
    // log-in with its password.
    if (frame)
    {
        // This must follow LoadCofFile, which would otherwise overwrite the level, and the rights
        // are applied after the assignment because they are derived from the state set here.
        frame->m_accessLevel = CMainFrameState::kLevelAfterStart;
        frame->ApplyMainWindowRights();
    }
    CString path;
    if (namedProject)
    {
        // The request holds a host path, while documents are opened by the program's own form of
        // path. When the conversion fails, path stays empty and a new project is opened after the
        // message.
        const std::optional<CString> system = PosixToWin(namedProject->GetString());
        if (system)
            path = *system;
        else // a host name with a backslash, which the program's paths cannot hold
            AfxMessageBox("The path is invalid: " + *namedProject + ".", MB_OK | MB_ICONEXCLAMATION);
    }
    else if (hasSettings)
    {
        // hasSettings is true only with a frame, so the pointer needs no test of its own here.
        path = frame->m_projectName;
    }
    BOOL opened = FALSE;
    if (!path.IsEmpty())
    {
        // Set before the attempt, so even after a failed open the file dialog of OnFileOpen starts
        // from this name.
        m_lastProjectName = path;
        m_variantChosen = 0;
        opened = OpenDocumentFile(path) != nullptr;
        // Run mode comes back with the project it was left in, not with another one; the
        // run switch of the command line starts it with the project opened now.
        const BOOL autostart = frame && frame->m_autoStart && hasSettings && path == frame->m_projectName;
        // Posted, so the command waits in the queue while InitInstance goes on to the graphic
        // library and the clipboard formats.
        if (opened && frame && (autostart || m_runAtStart))
            frame->PostMessage(WM_COMMAND, ID_RUN_START_AT_LAUNCH, 0);
    }
    // Reached after a failed open as well as with no path at all.
    if (!opened)
        OnFileNew();
    AfterProjectCommand();
}

void CKorvolibApp::RegisterClipboardFormats()
{
    // Windows gives the same number for the same name in every process of a session. The names are
    // therefore what instances of the program share: a changed spelling ends copying and pasting
    // with instances that use the old one.
    m_cfFullPage = ::RegisterClipboardFormat("KORVO - Full Page");
    m_cfPartPage = ::RegisterClipboardFormat("KORVO - Part Page");
    m_cfFullStation = ::RegisterClipboardFormat("KORVO - Full Station");
    m_cfBuildingBlock = ::RegisterClipboardFormat("KORVO - Baustein");
    ::RegisterClipboardFormat("KORVO - Parameter");
    m_cfOpcParameterFull = ::RegisterClipboardFormat("KORVO - OpcParameterFull");
    m_cfParameter = ::RegisterClipboardFormat("KORVO - OpcParameter");
    m_cfStation = ::RegisterClipboardFormat("KORVO - Station");
    m_cfBuffer = ::RegisterClipboardFormat("KORVO - Buffer");
    m_cfProcessVariable = ::RegisterClipboardFormat("KORVO - PMaker");
    m_offeredFormats = {CF_TEXT, m_cfOpcParameterFull};
    // OPC Data Access fixes these three names for its data streams; clients and servers match on
    // the exact spelling.
    m_opcStreamFormats[0] = ::RegisterClipboardFormat("OPCSTMFORMATDATA");
    m_opcStreamFormats[1] = ::RegisterClipboardFormat("OPCSTMFORMATDATATIME");
    m_opcStreamFormats[2] = ::RegisterClipboardFormat("OPCSTMFORMATWRITECOMPLETE");
}

void CKorvolibApp::LookUpSound()
{
    // Loaded at run time, so the program also starts where the library is not available. The
    // function pointer is then null and has to be tested before a call.
    m_soundLibrary = ::LoadLibrary("WINMM.DLL");
    m_pSndPlaySound = m_soundLibrary
                          ? reinterpret_cast<SoundProc>(::GetProcAddress(m_soundLibrary, "sndPlaySoundA"))
                          : nullptr;
}

// ---- shut-down ----

int CKorvolibApp::ExitInstance()
{
    // The links go first, so that nothing released further down is still reached through them.
    RemoveProjectDocumentLinks();
    RemoveGraphicObjectLinks();
    DeleteAll();
    m_patternBitmap.DeleteObject();
    // Null when the library could not be loaded or when the start ended before LookUpSound.
    if (m_soundLibrary)
        ::FreeLibrary(m_soundLibrary);
    m_soundLibrary = nullptr;
    // Cleared together with the library handle, since the function lies in the module just
    // released.
    m_pSndPlaySound = nullptr;
    CSeam<ShellServices>::Get()->UninitializeCom();
    CSeam<ShellServices>::Get()->StopScriptEngine();
    UtilitiesStop();
    // Writes back the list that LoadRecentFiles read at the start.
    SaveRecentFiles();
    m_instanceChannel.Close();
    for (const char* name : {"MyView", CMainFrame::kWindowClass, "Instance"})
        ::UnregisterClass(name, nullptr);
    return 0;
}

// ---- idle-time driver ----

BOOL CKorvolibApp::OnIdle(LONG count)
{
    // The base's idle work always comes first. Its result is returned only when neither a waiting
    // posted message nor the run cycle asks for another turn.
    const BOOL more = CWinApp::OnIdle(count);
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->m_barsRepaintPending && ::IsWindow(frame->m_hWnd))
    {
        // Once after a layout was restored: the bars are drawn again. Sent, not posted: a
        // posted command would hold the run cycle's idle turns back until the queue is read.
        frame->m_barsRepaintPending = FALSE;
        // The pending flag is already cleared, so an idle turn that occurs during this call does
        // not send the command a second time.
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdRepaintBars, 0);
    }
    // The high word of GetQueueStatus tells which kinds of message are in the queue now. A waiting
    // posted message goes ahead of the run cycle, and TRUE keeps the idle turns coming until the
    // cycle has its chance.
    if (HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) != 0)
        return TRUE;
    if (frame && ::IsWindow(frame->m_hWnd) && frame->m_runFlag)
    {
        frame->OnRunCycle();
        // TRUE asks for the next idle turn without waiting for a new message, so the cycle repeats
        // for as long as m_runFlag is set.
        return TRUE;
    }
    return more;
}

// TRUE lets the message loop begin its idle turns again after this message. Messages that arrive
// in a steady flow without input from the user, or that only report a mouse move, are left out.
BOOL CKorvolibApp::IsIdleMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    const UINT message = msg->message;
    constexpr UINT kSystemTimer = 0x118;
    constexpr UINT kDdeFirst = 0x3E0;
    constexpr UINT kDdeLast = 0x3E8;
    // The comparison is "greater than", so WM_USER itself still starts the idle turns and the
    // numbers above it do not.
    if (message == WM_PAINT || message == kSystemTimer || message == WM_MOUSEMOVE ||
        message == WM_NCMOUSEMOVE || (message >= kDdeFirst && message <= kDdeLast) || message > WM_USER)
        return FALSE;
    if (message == WM_TIMER)
    {
        CMainFrame* frame = GetMainFrame();
        // A timer of the main window starts the idle turns, a timer of another window does not.
        // Before there is a main window, each timer counts.
        return !frame || msg->hwnd == frame->m_hWnd;
    }
    return TRUE;
}

// ---- shell commands and later starts ----

BOOL CKorvolibApp::OnDDECommand(LPCSTR command)
{
    int kind = 0;
    int mode = 0;
    CString name;
    if (!ParseFindCommand(command, kind, mode, name))
        return FALSE;
    // The search opens and closes page windows: another program may start it only where the
    // search command's rule holds (a refusal leaves its log line).
    if (CMainFrame* frame = GetMainFrame(); frame && frame->IsCommandAllowed(CMainFrame::kCmdFindObjects))
        frame->FindObjects(kind, mode, name);
    BringMainWindowToFront();
    // TRUE says that the text was a find command, not that the search ran: after a refusal by
    // IsCommandAllowed the window still comes to the front and the sender sees success.
    return TRUE;
}

void CKorvolibApp::BringMainWindowToFront()
{
    // The window may be missing while the program starts or ends; the call then does nothing.
    CWnd* main = m_pMainWnd;
    if (!main || !::IsWindow(main->m_hWnd))
        return;
    if (main->IsIconic())
        main->ShowWindow(SW_RESTORE);
    ::SetForegroundWindow(main->m_hWnd);
    main->SetFocus();
}

// Serves two callers: the instance channel with the message of another start, and InitInstance
// with this start's own find command. Both pass the same strict reading. FALSE means that the text
// was refused or the request was not carried out.
BOOL CKorvolibApp::HandleInstanceMessage(const CString& message)
{
    InstanceRequest request;
    CString reason;
    if (!ParseInstanceRequest(message, request, reason))
    {
        LogLine("A request of another start of the program was refused: " + reason);
        return FALSE;
    }
    return CarryOut(request);
}

BOOL CKorvolibApp::CarryOut(const InstanceRequest& request)
{
    switch (request.verb)
    {
    case InstanceRequest::Verb::activate:
        BringMainWindowToFront();
        return TRUE;
    case InstanceRequest::Verb::execute:
        if (!OnDDECommand(request.argument))
        {
            LogLine("A request of another start of the program was refused: unknown command " +
                    request.argument);
            return FALSE;
        }
        return TRUE;
    case InstanceRequest::Verb::open: {
        // Done before the rule is checked, so the window is in front even when the request is
        // refused, and a save question appears over it.
        BringMainWindowToFront();
        // A file handed over by another start replaces the open project just as File > Open
        // does, so it is asked the same rule: never while the program starts, never under run
        // mode (the running stations would be torn down beneath the run cycle), and only with
        // the right to open projects.
        CMainFrame* frame = GetMainFrame();
        if (!frame || !frame->IsCommandAllowed(ID_FILE_OPEN))
        {
            LogLine("A request of another start of the program to open " + request.argument +
                    " was refused: the program does not open a project now");
            return FALSE;
        }
        // Converted before the save question, so a path that cannot be used does not cost the user
        // an answer.
        const std::optional<CString> path = PosixToWin(request.argument.GetString());
        if (!path)
        {
            LogLine("A request of another start of the program was refused: a path the program cannot hold");
            return FALSE;
        }
        if (AskToSave() == SaveAnswer::cancelled)
            return FALSE;
        // No recipe variant comes with a project named this way.
        m_variantChosen = 0;
        const BOOL opened = OpenProject(*path);
        // The name changes only with a successful open; otherwise it goes on naming the earlier
        // project.
        if (opened)
            m_lastProjectName = *path;
        AfterProjectCommand();
        return opened;
    }
    }
    return FALSE;
}

// ---- the application's commands ----

CKorvolibApp::SaveAnswer CKorvolibApp::AskToSave()
{
    CDocument* document = GetProjectDocument();
    if (!document)
        return SaveAnswer::noDocument;
    auto* project = dynamic_cast<CKorvolibDoc*>(document);
    // The framework deletes a document on closing only while this flag is set. It is cleared
    // because OpenProject reads the next file into the same document object; CloseProject sets it
    // again.
    document->m_bAutoDelete = FALSE;
    // The question asks about the settings changed and about what the pages' editing marked
    // as modified: neither is dropped unasked.
    const BOOL changed = document->IsModified() || (project && project->m_settingsChanged);
    // SaveModified asks only when the modified flag is set, so both kinds of change are merged
    // into that flag for the question.
    document->SetModifiedFlag(changed);
    if (!document->SaveModified())
    {
        // The project stays open, and its change stays recorded.
        if (project && changed)
            project->m_settingsChanged = TRUE;
        // The flag was raised for the question only. The change lives on in m_settingsChanged,
        // from which the next call raises it again.
        document->SetModifiedFlag(FALSE);
        return SaveAnswer::cancelled;
    }
    // After a save the flag is clear and so is the record. After the answer "no" the flag is still
    // set, so the change stays recorded in case the project remains open.
    if (project)
        project->m_settingsChanged = document->IsModified();
    return SaveAnswer::goOn;
}

// Without a document the framework opens the file and creates one; with a document, the same
// object reads the new file and its views stay. No save question is asked here: that is the
// caller's part, as is AfterProjectCommand afterwards.
BOOL CKorvolibApp::OpenProject(const CString& path)
{
    CDocument* document = GetProjectDocument();
    if (!document)
    {
        if (OpenDocumentFile(path))
            return TRUE;
        // A failed open that leaves no project at all is followed by a new, empty one. The result
        // is still FALSE, because the requested file is not open.
        if (!GetProjectDocument() && m_pProjectTemplate)
            m_pProjectTemplate->OpenDocumentFile(nullptr);
        return FALSE;
    }
    CloseScriptEditor();
    // The document reads the file into a content of its own and takes it over only when it
    // was read whole: a file that does not open leaves the open project as it was.
    if (!document->OnOpenDocument(path))
        return FALSE;
    document->SetPathName(path);
    // The views outlive the change of content, so they have to be told; null addresses all of
    // them.
    document->UpdateAllViews(nullptr);
    return TRUE;
}

void CKorvolibApp::CloseScriptEditor()
{
    CMainFrame* frame = GetMainFrame();
    // Sent, not posted: the editor has handled the close by the time this returns, and the callers
    // go on to replace or close the project.
    if (frame && frame->m_editorOpen && frame->m_pEditorFrame && ::IsWindow(frame->m_pEditorFrame->m_hWnd))
        frame->m_pEditorFrame->SendMessage(WM_CLOSE, 0, 0);
}

void CKorvolibApp::CloseProject()
{
    CloseScriptEditor();
    if (CDocument* document = GetProjectDocument())
    {
        // Without this flag OnCloseDocument would leave the document object in existence. The
        // pointer must not be used after the call.
        document->m_bAutoDelete = TRUE;
        document->OnCloseDocument();
    }
}

// Puts the flags of the document back after a project command, also after one that opened nothing.
// With m_bAutoDelete cleared, the document survives the closing of its last page window. Changes
// not yet saved are not lost with the modified flag, since AskToSave has recorded them in
// m_settingsChanged.
void CKorvolibApp::AfterProjectCommand()
{
    if (CDocument* document = GetProjectDocument())
    {
        document->SetModifiedFlag(FALSE);
        document->m_bAutoDelete = FALSE;
    }
}

void CKorvolibApp::OnFileNew()
{
    CloseScriptEditor();
    // At the first start there is no document; the answer is then noDocument and the command goes
    // on.
    if (AskToSave() == SaveAnswer::cancelled)
        return;
    CloseProject();
    // A new project, never another kind of document.
    if (!GetProjectDocument() && m_pProjectTemplate)
        m_pProjectTemplate->OpenDocumentFile(nullptr);
    AfterProjectCommand();
}

// The path comes from one of two sources: with m_projectSource 0 from the frame's project list,
// perhaps with a recipe variant, otherwise from the file dialog. Both leave it in chosen, where an
// empty text means that nothing was selected, and the rest of the method is shared.
void CKorvolibApp::OnFileOpen()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame || AskToSave() == SaveAnswer::cancelled)
        return;
    // Cleared before the choice, so the variant of an earlier project does not carry over; only a
    // variant index of 0 or more sets it again.
    m_variantChosen = 0;
    CString chosen;
    int projectIndex = -1;
    int variantIndex = -1;
    if (frame->m_projectSource == 0)
    {
        // A negative index means that no project is selected yet; the choice then starts at the
        // first entry.
        projectIndex = frame->m_projectIndex < 0 ? 0 : frame->m_projectIndex;
        if (CSeam<RunServices>::Get()->ChooseRecipeProject(*frame, projectIndex, variantIndex) &&
            projectIndex >= 0 && projectIndex < frame->GetProjectCount())
        {
            chosen = frame->GetProject(projectIndex)->m_strText;
            if (variantIndex >= 0)
            {
                m_variantDataFile = frame->GetVariantFile(variantIndex);
                m_variantChosen = 1;
            }
        }
    }
    else
    {
        chosen = m_lastProjectName;
        if (!DoPromptFileName(chosen, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr))
            chosen.Empty();
    }
    if (chosen.IsEmpty())
    {
        // AskToSave has already changed the flags of the document, so they are put right even
        // though nothing is opened.
        AfterProjectCommand();
        return;
    }
    m_lastProjectName = chosen;
    OpenProject(chosen);
    if (frame->m_projectSource == 0)
    {
        frame->m_projectIndex = static_cast<SHORT>(projectIndex);
        // An index of -1 records that the project was opened without a variant. Both indexes are
        // set before SaveCofFile, which writes the settings.
        frame->SetVariantIndex(m_variantChosen ? variantIndex : -1);
        frame->SaveCofFile(FALSE);
    }
    AfterProjectCommand();
}

BOOL CKorvolibApp::OnOpenRecentFile(UINT id)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame || frame->m_projectSource == 0 || !m_pRecentFileList)
        return FALSE;
    // The menu identifiers are consecutive, so ID_FILE_MRU_FILE1 + 2 is entry 2 of the list,
    // counted from 0. The check that follows catches identifiers past the end of a short list.
    const int index = static_cast<int>(id) - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_pRecentFileList->GetSize())
        return FALSE;
    if (AskToSave() == SaveAnswer::cancelled)
        return FALSE;
    // Taken as a copy, because giving the document its new path can reorder the recent-file list
    // while the project opens.
    const CString path = (*m_pRecentFileList)[index];
    m_variantChosen = 0;
    // A file that does not open loses its place in the list. The result is TRUE in both cases,
    // since the command was carried out.
    if (OpenProject(path))
        m_lastProjectName = path;
    else
        m_pRecentFileList->Remove(index);
    AfterProjectCommand();
    return TRUE;
}

BOOL CKorvolibApp::OnRecentFileCommand(UINT id)
{
    // A recent-file command ends here even when it is not carried out, so that no other
    // handler opens a project past the project-source switch or a cancelled save question.
    OnOpenRecentFile(id);
    return TRUE;
}

void CKorvolibApp::OnFileReopen()
{
    CDocument* document = GetProjectDocument();
    // A project that was never saved has no path, so there is nothing to read again.
    if (!document || document->GetPathName().IsEmpty())
        return;
    // Read again without a save question; a file that no longer opens leaves the project as
    // it is.
    const CString path = document->GetPathName();
    OpenProject(path);
    AfterProjectCommand();
}

namespace
{
// Gives the caller a block of its own, which the print dialog may replace or free without touching
// the project's handle. The result is null for a null block or when the allocation fails;
// otherwise the caller has to free it or pass it on.
HGLOBAL CopyBlock(HGLOBAL block)
{
    if (!block)
        return nullptr;
    const std::size_t size = ::GlobalSize(block);
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return nullptr;
    std::memcpy(::GlobalLock(copy), ::GlobalLock(block), size);
    ::GlobalUnlock(copy);
    ::GlobalUnlock(block);
    return copy;
}

// The block is locked only while take runs, so take must not keep the pointer it is given.
void CopyInto(HGLOBAL block, const std::function<void(const void*, std::size_t)>& take)
{
    take(::GlobalLock(block), ::GlobalSize(block));
    ::GlobalUnlock(block);
}
} // namespace

// Lends the application copies of the project's printer handles while the dialog runs. After OK
// the application's former handles are freed and the chosen ones stay; after a cancel the copies
// are freed and the former handles return. Each handle must end up either in use or freed exactly
// once.
void CKorvolibApp::OnFilePrintSetup()
{
    auto* project = dynamic_cast<CKorvolibDoc*>(GetProjectDocument());
    // The dialog starts from the project's printer when the project has one.
    HGLOBAL projectMode = project ? CopyBlock(project->Content().m_hDevMode) : nullptr;
    HGLOBAL projectNames = project ? CopyBlock(project->Content().m_hDevNames) : nullptr;
    const HGLOBAL appMode = m_hDevMode;
    const HGLOBAL appNames = m_hDevNames;
    // The exchange needs both blocks, the device mode and the device names. A single copy is of no
    // use and is freed below.
    const bool exchanged = projectMode && projectNames;
    if (exchanged)
    {
        m_hDevMode = projectMode;
        m_hDevNames = projectNames;
    }
    else
    {
        if (projectMode)
            ::GlobalFree(projectMode);
        if (projectNames)
            ::GlobalFree(projectNames);
    }
    CPrintDialog dialog(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                  PD_NOSELECTION);
    // The dialog may replace the handles, so the code below works with the two members as they are
    // afterwards and no longer with projectMode and projectNames.
    const int result = DoPrintDialog(&dialog);
    if (result == IDOK)
    {
        // The project keeps the choice (it is saved with it); the choice stays the
        // application's printer as well.
        if (project && m_hDevMode && m_hDevNames)
        {
            // The project receives the bytes, not the handle; the application goes on owning its
            // own block.
            CopyInto(m_hDevMode,
                     [project](const void* bytes, std::size_t size) { project->SetDevMode(bytes, size); });
            CopyInto(m_hDevNames,
                     [project](const void* bytes, std::size_t size) { project->SetDevNames(bytes, size); });
            // Makes the next AskToSave ask about the new printer choice.
            project->m_settingsChanged = TRUE;
        }
        if (exchanged)
        {
            // Nothing refers to the former handle any more. The comparison protects the case in
            // which the member holds that same handle again.
            if (appMode && appMode != m_hDevMode)
                ::GlobalFree(appMode);
            if (appNames && appNames != m_hDevNames)
                ::GlobalFree(appNames);
        }
    }
    else if (exchanged)
    {
        // Frees the copy or whatever the dialog put in its place, but never the application's own
        // handle, which is restored next.
        if (m_hDevMode && m_hDevMode != appMode)
            ::GlobalFree(m_hDevMode);
        if (m_hDevNames && m_hDevNames != appNames)
            ::GlobalFree(m_hDevNames);
        m_hDevMode = appMode;
        m_hDevNames = appNames;
    }
}

void CKorvolibApp::OnAppAbout()
{
    CAboutDlg dialog(m_languageLibrary, m_pMainWnd);
    dialog.DoModal();
}

void CKorvolibApp::OnAppExit()
{
    // Posted, so this handler has returned before the window begins to close, and the main
    // window's own handling of WM_CLOSE decides what happens.
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
        m_pMainWnd->PostMessage(WM_CLOSE, 0, 0);
}

void CKorvolibApp::OnHelp()
{
    AfxMessageBox(IDP_NO_HELP_VIEWER, MB_OK | MB_ICONINFORMATION);
}

// Help requests that reach the application without a menu command end in the same message; both
// arguments are ignored.
void CKorvolibApp::WinHelp(DWORD_PTR, UINT)
{
    AfxMessageBox(IDP_NO_HELP_VIEWER, MB_OK | MB_ICONINFORMATION);
}

void CKorvolibApp::OnHelpTutorial()
{
    // The tutorial would be "Tutorial.hlp" beside the program; there is no viewer for it here.
    AfxMessageBox(IDP_NO_HELP_VIEWER, MB_OK | MB_ICONINFORMATION);
}

void CKorvolibApp::OnUpdateHelpTutorial(CCmdUI* cmdUI)
{
    // The item stays enabled because the command does answer, with the message that there is no
    // viewer.
    cmdUI->Enable(TRUE);
}
