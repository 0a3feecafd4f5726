// CKorvolibApp: the main program's application object. Its start-up in a fixed order (the
// language library, the utility layer, the command line, the component object library, one
// running instance per installation, window classes, cursors, palette, recent files, document
// templates, the script packages, the main frame, the font and bitmap tables, the settings
// file and the last project, the graphic library, clipboard formats and the sound entry
// point), its shut-down, the idle-time driver of run mode, and the application's commands.
#pragma once

#include "korvo/app/InstanceRequest.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/util/LanguageLibrary.h"

#include "platform/base/String.h"
#include "platform/com/ComErrors.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/InstanceChannel.h"
#include "platform/ui/WinApp.h"

#include <functional>
#include <vector>

class CKorvoDocTemplate;
class CMainFrame;
class CMathDLLs;
class CMultiDocTemplate;

// A shell command of the kind "[FindVarObject("Pump1",W)]": the search kind 1 to 5, the match
// mode (bit 0 case-sensitive: "C"; bit 1 whole text: "W") and the name. False when the text
// starts with none of the five commands or the name has no closing quote.
bool ParseFindCommand(const char* text, int& kind, int& mode, CString& name);

class CKorvolibApp : public CWinApp, public CFontBitmapTables
{
public:
    CKorvolibApp();
    ~CKorvolibApp() override;

    // The running application object, or null.
    static CKorvolibApp* GetApp();
    // The script packages' loader, made on first use.
    static CMathDLLs& GetMathDLLs();

    // ---- Process start and end. The start and the end call these through ShellServices,
    // which tests replace.
    // The OPC server's registration entries for this program ("regserver"/"unregserver").
    static HRESULT RegisterOpcServer();
    static HRESULT UnregisterOpcServer();
    // The component object library for the user-interface thread, with the process-wide
    // security; failures go to the program log.
    static void InitializeCom();
    static void UninitializeCom();
    // The script engine's type packages beside the program, loaded at start and released at
    // the end.
    static void StartScriptEngine();
    static void StopScriptEngine();

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;
    BOOL IsIdleMessage(MSG* msg) override;
    // The shell's find commands; FALSE for any other text.
    BOOL OnDDECommand(LPCSTR command);
    BOOL OnOpenRecentFile(UINT id) override;
    BOOL OnRecentFileCommand(UINT id);

    // The application's commands.
    void OnFileNew();
    void OnFileOpen();
    void OnFileReopen();
    void OnFilePrintSetup();
    void OnAppAbout();
    void OnAppExit();
    void OnHelp();
    // A dialog's help topic (F1): there is no help viewer, which the user is told.
    void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT) override;
    void OnHelpTutorial();
    void OnUpdateHelpTutorial(CCmdUI* cmdUI);

    // What another start of the program asked for: checked strictly; a malformed message is
    // refused with a program log line. TRUE when carried out.
    BOOL HandleInstanceMessage(const CString& message);
    // The channel name of this installation (the registry folder in use).
    static CString GetInstanceChannelName();

    // The open project document, or null.
    CDocument* GetProjectDocument() const;
    CMainFrame* GetMainFrame() const;

    // ---- members the other parts read

    CLanguageLibrary m_languageLibrary;
    CString m_programPath;
    CKorvoDocTemplate* m_pProjectTemplate = nullptr;
    CMultiDocTemplate* m_pEditorTemplate = nullptr;

    enum NamedCursor
    {
        cursorCrossHair,
        cursorEmptyFrame,
        cursorFullFrame,
        cursorDisabled,
        cursorFindN,
        cursorFindNE,
        cursorFindE,
        cursorFindSE,
        cursorFindS,
        cursorFindSW,
        cursorFindW,
        cursorFindNW,
        cursorFound,
        cursorSystemCross,
        cursorSystemArrow,
        cursorSystemWait,
        cursorSizeNWSE,
        cursorSizeNESW,
        cursorSizeNS,
        cursorSizeWE,
        namedCursorCount
    };
    HCURSOR m_cursors[namedCursorCount] = {};
    // Indexed by the cursor number that graphic objects report.
    std::vector<HCURSOR> m_objectCursors;

    CBitmap m_patternBitmap;
    CBrush m_patternBrush;
    CPalette m_palette;

    UINT m_cfFullPage = 0;
    UINT m_cfPartPage = 0;
    UINT m_cfFullStation = 0;
    UINT m_cfBuildingBlock = 0;
    UINT m_cfOpcParameterFull = 0;
    UINT m_cfParameter = 0; // the identifier of "KORVO - OpcParameter"
    UINT m_cfStation = 0;
    UINT m_cfBuffer = 0;
    UINT m_cfProcessVariable = 0;
    std::vector<UINT> m_offeredFormats;
    UINT m_opcStreamFormats[3] = {};

    using SoundProc = BOOL (*)(LPCSTR sound, UINT flags);
    HINSTANCE m_soundLibrary = nullptr;
    SoundProc m_pSndPlaySound = nullptr;

    CString m_lastProjectName;
    CString m_variantDataFile;
    LONG m_variantChosen = 0;

    // The command-line arguments after the program name (the program entry sets them).
    std::vector<CString> m_arguments;
    // "-run" (or "/run") among the arguments: the project opened at start starts run mode
    // at once, as the settings file's autostart flag makes it (taken out of m_arguments at
    // start).
    BOOL m_runAtStart = FALSE;
    // The channel on which later starts of the program reach this one.
    CInstanceChannel m_instanceChannel;

    static constexpr int kRecentFiles = 8;
    static constexpr UINT kMultilingualStringId = 2;

protected:
    DECLARE_MESSAGE_MAP()

private:
    enum class SaveAnswer
    {
        noDocument,
        goOn,
        cancelled
    };
    SaveAnswer AskToSave();
    // Opens a project in place of the open one, which stays as it was when the file cannot be
    // read whole. TRUE when opened.
    BOOL OpenProject(const CString& path);
    void CloseScriptEditor();
    void CloseProject();
    void AfterProjectCommand();
    void BringMainWindowToFront();
    BOOL HandleRegistrationArgument();
    // Takes the run-mode switch out of the arguments into m_runAtStart.
    void TakeRunSwitch();
    BOOL TakeSingleInstance();
    BOOL RegisterWindowClasses();
    void LoadCursors();
    void LoadAnimatedCursor();
    void CreatePatternAndPalette();
    void LoadRecentFiles();
    void SaveRecentFiles();
    void AddTemplates();
    // Start-up: the project named on the command line, else the last project of the settings
    // file, else a new one.
    void OpenFirstProject(const CString* namedProject);
    void RegisterClipboardFormats();
    void LookUpSound();
    BOOL CarryOut(const InstanceRequest& request);
    InstanceRequest CommandLineRequest() const;
};
