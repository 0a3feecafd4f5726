// CReportApp: the report generator's application object: its start-up in order (the language
// library, the time-zone switches, one interactive instance per installation, the window
// classes, cursors and printer, the command line and the day file of its period, the program
// folder, the user's rights from "korvo.cof", the document template, the main frame, the
// report document or the last one of "korvorep.cof", the clipboard formats), its idle
// handling that drives the evaluation, its commands and its printer services.
#pragma once

#include "korvorep/shell/KorvoCofRights.h"

#include "korvo/util/LanguageLibrary.h"
#include "korvo/util/ReportCommandLine.h"

#include "platform/ui/InstanceChannel.h"
#include "platform/ui/WinApp.h"

#include <vector>

class CMainFrame;
class CMultiDocTemplate;
class CKorvolibDoc;

class CReportApp : public CWinApp
{
public:
    CReportApp();
    ~CReportApp() override;

    static CReportApp* GetApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    // The class library's idle work; then one evaluation step while a run is active.
    BOOL OnIdle(LONG count) override;
    // Repaints, the system timer, mouse moves and DDE traffic do not restart idle work.
    BOOL IsIdleMessage(MSG* msg) override;
    // Refreshes the printer (keeping the orientation) first; a stale printer (not found,
    // mismatched blocks, another default) frees both blocks and asks again.
    int DoPrintDialog(CPrintDialog* dialog) override;
    // The application's printer brought up to date, its page orientation kept.
    void RefreshPrinterSelection(BOOL force);

    CMainFrame* GetMainFrame() const;
    CKorvolibDoc* GetReportDocument() const;
    // The program folder of this installation: the registry value ExeFile, else the legacy
    // profile's Exefile, else the default program folder; never a drive path.
    static CString FindProgramFolder();
    // The channel of interactive starts of this installation.
    static CString GetInstanceChannelName();
    // The main program's channel, through which its window is brought to the front.
    static CString GetMainProgramChannelName();
    // Whether the main program of this installation runs, and bringing its window to the
    // front (the print preview's command 2317).
    static BOOL IsMainProgramRunning();
    static BOOL ActivateMainProgram();

    // ---- commands

    void OnAppExit();
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnPrinterSetupAll();
    void OnPrinterSetupReport();
    void OnHelp();
    void OnUpdatePrinterSetup(CCmdUI* cmdUI);

    // ---- members

    HCURSOR m_arrowCursor = nullptr;
    HCURSOR m_crossCursor = nullptr;
    HCURSOR m_sizeCursors[4] = {}; // NW-SE, NE-SW, N-S, W-E
    HCURSOR m_crossHairCursor = nullptr;
    HCURSOR m_waitCursor = nullptr;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
    // The command line as read: its action (print, preview, unattended) is the engine's to
    // follow.
    ReportCommand m_commandLine;
    // The command line carried kRunStatementsSwitch: the document's statements run unconfirmed.
    BOOL m_bRunStatements = FALSE;
    KorvoCofRights m_rights;
    // The user may move and size the window during a command-line run.
    BOOL m_bWindowControl = FALSE;
    // A run that ended with an error message: the program's exit status is 1.
    BOOL m_bRunFailed = FALSE;
    UINT m_cfFullPage = 0;
    UINT m_cfPartPage = 0;
    CString m_strProgramFolder;
    CLanguageLibrary m_languageLibrary;
    // The arguments after the program name (the program entry sets them).
    std::vector<CString> m_arguments;
    CInstanceChannel m_instanceChannel;

protected:
    DECLARE_MESSAGE_MAP()

private:
    BOOL RegisterWindowClasses();
    void LoadCursors();
    BOOL TakeInteractiveInstance();
    void HandleInstanceMessage(const CString& message);
    // Closes the document after the save question (the layout modified flag decides); FALSE
    // when the user keeps it.
    BOOL CloseDocument();
    void NewDocument();
};
