// CLibraryApp: the library manager's application object: its start-up in order (the language
// library, the pen and brush caches, the time-zone switches, the language library's title and
// accelerators, the window classes and cursors, the program folder, the access level of
// "korvo.cof", the document template and the main window, the first font and bitmap slots,
// the settings file with the last library or a new one, the clipboard formats), the library
// commands (new, open, about, exit) and the font and bitmap tables every graphic object refers
// to by number. It is the graphic objects' application link.
#pragma once

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/LanguageLibrary.h"

#include "platform/ui/WinApp.h"

class CKorvolibDoc;
class CMainFrame;
class CMultiDocTemplate;

class CLibraryApp : public CWinApp, public CFontBitmapTables, public CObjectApplicationLink
{
public:
    CLibraryApp();
    ~CLibraryApp() override;
    CLibraryApp(const CLibraryApp&) = delete;
    CLibraryApp& operator=(const CLibraryApp&) = delete;

    static CLibraryApp* GetApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    CMainFrame* GetMainFrame() const;
    // The one library document, or null.
    CKorvolibDoc* GetLibraryDocument() const;
    // The program folder of this installation: the registry value ExeFile, else the default
    // program folder.
    static CString FindProgramFolder();

    // The slot upkeep of the tables after marking (a negative slot does nothing).
    void UpdateFontSlot(int slot);
    void UpdateBitmapSlot(int slot);

    // ---- the graphic objects' application link
    CFontBitmapTables* GetFontBitmapTables() override { return this; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override;
    CRgn* GetPaintClipRegion() override { return nullptr; }

    // ---- commands
    void OnAppExit();
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnHelp();

    // ---- members
    HCURSOR m_arrowCursor = nullptr;
    HCURSOR m_crossCursor = nullptr;
    HCURSOR m_sizeCursors[4] = {}; // NW-SE, NE-SW, N-S, W-E
    HCURSOR m_moveCursor = nullptr;
    HCURSOR m_waitCursor = nullptr;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
    UINT m_cfFullPage = 0;
    UINT m_cfPartPage = 0;
    CString m_strProgramFolder;
    CLanguageLibrary m_languageLibrary;

    static constexpr const char* kFullPageFormat = "KORVOLIB - Full Page";
    static constexpr const char* kPartPageFormat = "KORVOLIB - Part Page";

protected:
    DECLARE_MESSAGE_MAP()

private:
    BOOL RegisterWindowClasses();
    void LoadCursors();
    void NewLibrary();
    GraphicObjectLinks m_previousLinks;
    bool m_linksInstalled = false;
};
