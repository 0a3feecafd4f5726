// CWinApp: the program's application object (one, usually static), its start-up and
// shut-down (InitInstance, ExitInstance) and its message loop with idle processing (Run,
// OnIdle, IsIdleMessage), and the program entry that creates the toolkit first.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Thread.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/WinUser.h"

class CWnd;
class CException;
class CDocManager;
class CDocTemplate;
class CDocument;
class CDC;
class CPrintDialog;
class CRecentFileList;
struct tagPD;
using PRINTDLG = tagPD;

// A thread of the platform (the user-interface thread) that is also a command target, so
// that commands routed to the application reach its message map.
class CWinApp : public CWinThread, public CCmdTarget
{
    DECLARE_DYNAMIC(CWinApp)
public:
    using CCmdTarget::IsKindOf;
    using CCmdTarget::IsSerializable;

    // The newest living application object is the one AfxGetApp gives.
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    // FALSE ends the program at once (ExitInstance is still called).
    virtual BOOL InitInstance();
    // The message loop: delivers what waits; when nothing does, calls OnIdle with a count
    // from 0 while it returns TRUE, then blocks until input arrives. A handled message that
    // IsIdleMessage counts starts idle processing again from 0. Ends at WM_QUIT with
    // ExitInstance's result.
    virtual int Run();
    // Count 0 updates the command state of the main window and its descendants
    // (WM_IDLEUPDATECMDUI) and asks for more; later counts ask for nothing more.
    virtual BOOL OnIdle(LONG count);
    // Whether handling this message restarts idle processing: not for WM_PAINT, the system
    // timer 0x118, or a mouse move that does not move from where the last one was.
    virtual BOOL IsIdleMessage(MSG* msg);
    // The exit code: WM_QUIT's.
    virtual int ExitInstance();
    // Before a message from the queue or input is dispatched: the windows from the message's
    // window upwards may take it (CWnd::PreTranslateMessage).
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Waits for input and handles it; FALSE when WM_QUIT arrived.
    virtual BOOL PumpMessage();
    // An exception of the class library that a window procedure let out: reported, and the
    // message gives -1 (WM_CREATE: the window is not made) or 0.
    virtual LRESULT ProcessWndProcException(const CException& exception, const MSG* msg);
    // Routes commands to this object's own message map.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
    virtual CWnd* GetMainWnd();
    // Shows help: `data` is the topic for HELP_CONTEXT. There is no help viewer on this
    // platform, so the default shows nothing; a program gives its own answer.
    virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);

    // ---- Documents (WinAppDocuments.cpp) ----
    // The application owns its templates from now on.
    void AddDocTemplate(CDocTemplate* docTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& position) const;
    // Opens the file with the template that suits it best (or activates it when it is open).
    virtual CDocument* OpenDocumentFile(LPCSTR fileName);
    virtual void AddToRecentFileList(LPCSTR path);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    int GetOpenDocumentCount() const;
    // The file name prompt of the open and save-as commands; FALSE when cancelled.
    virtual BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                                  CDocTemplate* docTemplate);
    // New document: with several templates the user chooses one.
    void OnFileNew();
    void OnFileOpen();
    // ID_FILE_MRU_FILE1..16: opens that entry; one that cannot be opened leaves the list.
    virtual BOOL OnOpenRecentFile(UINT id);
    void OnUpdateRecentFileMenu(CCmdUI* cmdUI);
    // The recent-file list of nMaxMRU entries (0: none) from the profile: section
    // "Recent File List", entries "File1".."File<n>"; written back by SaveStdProfileSettings.
    void LoadStdProfileSettings(UINT maxMRU = 4);
    void SaveStdProfileSettings();

    // ---- Printer set-up (WinAppDocuments.cpp) ----
    void OnFilePrintSetup();
    // Runs the dialog with the application's DEVMODE and DEVNAMES; on OK keeps the dialog's.
    virtual int DoPrintDialog(CPrintDialog* dialog);
    // The default printer's settings when the application has none (or always with force).
    void UpdatePrinterSelection(BOOL forceDefaults);
    BOOL GetPrinterDeviceDefaults(PRINTDLG* printDialog);
    // A printer context of the application's printer (its default first where it has none).
    BOOL CreatePrinterDC(CDC& dc);
    // The application takes the blocks (and frees its old ones with freeOld).
    void SelectPrinter(HGLOBAL devNames, HGLOBAL devMode, BOOL freeOld = TRUE);
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;

    // ---- Profile (WinAppProfile.cpp) ----
    // With a registry key the profile is HKEY_CURRENT_USER\Software\<key>\<profile name>,
    // else the INI file m_pszProfileName (the program's name + ".ini" when null).
    void SetRegistryKey(LPCSTR registryKey);
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCSTR section);
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    // A null value deletes the entry; a null entry deletes the section.
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);

    CDocManager* m_pDocManager = nullptr;
    CRecentFileList* m_pRecentFileList = nullptr;

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = 1; // SW_SHOWNORMAL
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    // The profile's registry key and name: kept for the profile layer, which reads them.
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The message last taken from the queue or from input.
    MSG m_msgCur{};

    DECLARE_MESSAGE_MAP()

private:
    // The templates, the recent-file list and the printer blocks go (WinAppDocuments.cpp).
    void ReleaseDocumentParts();
    // The INI file of the profile when m_pszProfileName is null: the application's name + ".ini".
    CString DefaultProfileName() const;

    CString m_appName;
    CString m_registryKey;
    POINT m_lastMousePoint{-1, -1};
    UINT m_lastMouseMessage = 0;
    CWinApp* m_previousApp = nullptr;
};

// The newest living application object, or null.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The running program's module (with the resource functions, platform/ui/Resource.h).
HINSTANCE AfxGetInstanceHandle();
LPCSTR AfxGetAppName();

// The program entry: sets QT_NO_GLIB before anything of the toolkit exists (so "the queue is
// empty" is exact), creates the toolkit's application, puts the numeric locale back to "C",
// makes the calling thread the user-interface thread, then runs the application object:
// InitInstance, Run (or ExitInstance when InitInstance failed), and tears the toolkit down.
// Returns the exit code.
int AfxWinMain(int argc, char** argv);
// The first and last halves of AfxWinMain, for programs and tests that drive the
// application object themselves. AfxWinInit fails when a toolkit application exists
// already. argc and argv must live until AfxWinTerm.
BOOL AfxWinInit(int& argc, char** argv);
void AfxWinTerm();

namespace korvo::ui
{
// The end of the session: AfxWinInit turns SIGTERM into this call on the user-interface
// thread. It posts WM_ENDSESSION (wParam TRUE) to the application's main window, whose frame
// ends the program without asking anything. False when there is no main window (the signal
// then ends the process as it would without a handler); a second SIGTERM always does.
// From then on every modal loop ends at once (a dialog as if cancelled, a message box with its
// Escape answer, else No or Abort), the innermost first, and one started later does not wait;
// while any still runs the message waits until the outermost has returned.
bool DeliverSessionEnd();
// Whether the session is ending.
bool IsSessionEnding();
// Forgets an ending session (the end of the application, and tests).
void ForgetSessionEnd();
} // namespace korvo::ui
