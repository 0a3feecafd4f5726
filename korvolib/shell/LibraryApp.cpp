// The library manager's application object: start-up, shut-down and the font and bitmap
// tables' slot upkeep.
#include "korvolib/shell/LibraryApp.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/LibraryClasses.h"
#include "korvolib/shell/KorvoCofLevel.h"
#include "korvolib/shell/KorvolibMDIChildWnd.h"
#include "korvolib/shell/MainFrame.h"
#include "korvolib/view/KorvolibView.h"

#include "lang/KorvoLibResource.h"

#include "korvo/util/ProgramLog.h"
#include "korvo/util/TimeZoneConverter.h"
#include "korvo/util/Utilities.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/base/TimeZone.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Icon.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/res/Resource.h"

#include <ctime>
#include <optional>

namespace
{
// Start-up runs as a chain of checks in which each failure ends InitInstance with FALSE, and the
// access check comes before any window or document is made. After that the object installs itself
// as the graphic objects' link, creates the main window and makes sure that one library document
// exists. The link reaches the memory context through the main window, so it gives null until
// m_pMainWnd is set. Shut-down empties the tables and puts the earlier links back.
constexpr const char* kRegistryKey = "SOFTWARE\\HALM\\Korvo";

} // namespace

BEGIN_MESSAGE_MAP(CLibraryApp, CWinApp)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_HELP_INDEX, OnHelp)
ON_COMMAND(ID_DEFAULT_HELP, OnHelp)
ON_COMMAND(ID_HELP_USING, OnHelp)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(ID_CONTEXT_HELP, OnHelp)
END_MESSAGE_MAP()

CLibraryApp::CLibraryApp() : CWinApp("KorvoLib"), m_languageLibrary(kRegistryKey, "Lib") {}

CLibraryApp::~CLibraryApp()
{
    // ExitInstance clears the flag after restoring the links, so this restores them just when that
    // has not happened yet.
    if (m_linksInstalled)
        ExchangeGraphicObjectLinks(m_previousLinks);
    FreeThreadTimeCache();
}

CLibraryApp* CLibraryApp::GetApp()
{
    return dynamic_cast<CLibraryApp*>(AfxGetApp());
}

CMainFrame* CLibraryApp::GetMainFrame() const
{
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

CKorvolibDoc* CLibraryApp::GetLibraryDocument() const
{
    if (!m_pDocTemplate)
        return nullptr;
    // Only the template's first document is looked at, which relies on the commands keeping one
    // library open at a time.
    POSITION position = m_pDocTemplate->GetFirstDocPosition();
    return position ? dynamic_cast<CKorvolibDoc*>(m_pDocTemplate->GetNextDoc(position)) : nullptr;
}

CDC* CLibraryApp::GetMemoryDC()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetMemoryDC() : nullptr;
}

CString CLibraryApp::FindProgramFolder()
{
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        CString value;
        const LONG result = RegQueryString(key, "ExeFile", value, MAX_PATH);
        ::RegCloseKey(key);
        // A missing, empty or unconvertible value does not stop start-up: control falls through to
        // the default folder, and only the unconvertible one is logged.
        if (result == ERROR_SUCCESS && !value.IsEmpty())
        {
            // A folder given in the host's form is taken in the system's.
            if (auto converted = PosixToWin(value.View()))
                return *converted;
            if (CLogErrorArray* log = GetProgramLog())
                log->AddError("ExeFile: \"" + value + "\" is not a folder of this system.");
        }
    }
    return GetDefaultProgramFolder();
}

// ---- start-up

BOOL CLibraryApp::InitInstance()
{
    int language = 0;
    m_languageLibrary.LoadLanguageLibrary(nullptr, &language);
    // The text is a built-in constant, because without the language library there is no string
    // resource to load it from.
    if (m_languageLibrary.GetLastResult() == LanguageLoadResult::missing)
    {
        AfxMessageBox(kLanguageLibraryMissingText, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // The pen and brush caches' keys, the regional formats and the time cache.
    UtilitiesStart();

    ConfigureInstallationZone();

    if (!m_languageLibrary.HasProgramTitle())
    {
        AfxMessageBox(kMultilingualNotSupportedText, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // The accelerator table is looked up before any window exists, so an incomplete language
    // library ends start-up early. The message can be given by its resource number here, since the
    // library is loaded.
    if (!::FindResource(m_languageLibrary.GetLibrary(), MAKEINTRESOURCE(IDR_LIB_ACCELERATORS),
                        RT_ACCELERATOR))
    {
        AfxMessageBox(IDP_LIB_ACCELERATORS_MISSING, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (!RegisterWindowClasses())
        return FALSE;
    RegisterLibraryClasses();
    LoadCursors();
    LoadStdProfileSettings(4);

    m_strProgramFolder = FindProgramFolder();
    // An unreadable file refuses access just as a level of 2 or more does, because
    // AdmitsLibraryManager needs both a complete read and a level below 2.
    if (!ReadKorvoCofLevel(JoinPath(m_strProgramFolder, "korvo.cof")).AdmitsLibraryManager())
    {
        AfxMessageBox(IDP_LIB_NO_ACCESS, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }

    // The graphic objects reach the tables and the main window's memory context from here on.
    m_previousLinks = GetGraphicObjectLinks();
    // The earlier links were saved just above, before Install replaces the application link; saved
    // afterwards, they would hold this object and restoring them would leave a pointer to it.
    m_linksInstalled = true;
    CSeam<CObjectApplicationLink>::Install(this);

    m_pDocTemplate = new CMultiDocTemplate(IDR_LIB_ITEM, RUNTIME_CLASS(CKorvolibDoc),
                                           RUNTIME_CLASS(CKorvolibMDIChildWnd), RUNTIME_CLASS(CKorvolibView));
    AddDocTemplate(m_pDocTemplate);

    auto* frame = new CMainFrame;
    frame->m_strProgramFolder = m_strProgramFolder;
    if (!frame->LoadFrame(IDR_LIB_FRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;
    // GetMainFrame casts this pointer, so GetMemoryDC has no context to give before this
    // assignment. The default font and bitmap and the first document therefore come later.
    m_pMainWnd = frame;
    m_hMainWnd = frame->m_hWnd;
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();

    AddDefaultFontAndBitmap();

    CDocument* document = nullptr;
    if (frame->ReadSettingsFile())
        document = OpenDocumentFile(frame->m_strLastLibrary);
    // The test asks the template rather than the local pointer, so unread settings and a library
    // that failed to open both end in a new library.
    if (!GetLibraryDocument())
        NewLibrary();
    if (document)
    {
        // With auto-delete off, the document outlives the closing of its last view. A new library
        // gets the same setting in NewLibrary.
        document->m_bAutoDelete = FALSE;
        document->SetModifiedFlag(FALSE);
    }

    // Windows gives the same number to every program that registers the same name, so two running
    // library managers can exchange these blocks.
    m_cfFullPage = ::RegisterClipboardFormat(kFullPageFormat);
    m_cfPartPage = ::RegisterClipboardFormat(kPartPageFormat);
    return TRUE;
}

// Registers two classes, one for the item windows and one named "Instance". Either failure returns
// FALSE and ends start-up. The language library must already be loaded, as its handle supplies the
// icon and the second class's instance.
BOOL CLibraryApp::RegisterWindowClasses()
{
    HINSTANCE library = m_languageLibrary.GetLibrary();
    WNDCLASS windowClass{};
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = ::DefWindowProc;
    windowClass.hInstance = AfxGetInstanceHandle();
    // The item windows' icon; without it they show the system's (the layer has no icon of its
    // own to name).
    windowClass.hIcon = ::LoadIcon(library, MAKEINTRESOURCE(IDR_LIB_ITEM));
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
    windowClass.lpszClassName = "MyView";
    if (!::RegisterClass(&windowClass))
        return FALSE;
    WNDCLASS preview{};
    preview.style = CS_VREDRAW | CS_HREDRAW;
    preview.lpfnWndProc = ::DefWindowProc;
    preview.hInstance = library;
    preview.lpszClassName = "Instance";
    return ::RegisterClass(&preview) ? TRUE : FALSE;
}

void CLibraryApp::LoadCursors()
{
    m_arrowCursor = ::LoadCursor(nullptr, IDC_ARROW);
    m_crossCursor = ::LoadCursor(nullptr, IDC_CROSS);
    // The order must match m_sizeCursors: index 0 is NW-SE, 1 NE-SW, 2 N-S and 3 W-E.
    const LPCSTR sizing[] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS, IDC_SIZEWE};
    for (int i = 0; i < 4; ++i)
        m_sizeCursors[i] = ::LoadCursor(nullptr, sizing[i]);
    // Unlike the system cursors around it, this one is a resource of the language library.
    m_moveCursor = ::LoadCursor(m_languageLibrary.GetLibrary(), CUR_LIB_MOVE);
    m_waitCursor = ::LoadCursor(nullptr, IDC_WAIT);
}

// ---- shut-down

int CLibraryApp::ExitInstance()
{
    DeleteAll();
    UtilitiesStop();
    for (const char* name : {"MyView", "Instance"})
        ::UnregisterClass(name, nullptr);
    CWinApp::ExitInstance();
    if (m_linksInstalled)
    {
        // The saved links return before this object goes away, and clearing the flag keeps the
        // destructor from exchanging them a second time.
        ExchangeGraphicObjectLinks(m_previousLinks);
        m_linksInstalled = false;
    }
    return 0;
}

// ---- the tables' upkeep

void CLibraryApp::UpdateFontSlot(int slot)
{
    // A negative slot means that there is no table entry to refresh.
    if (slot >= 0)
        RefreshFont(slot);
}

void CLibraryApp::UpdateBitmapSlot(int slot)
{
    if (slot >= 0)
        RefreshBitmap(slot);
}
