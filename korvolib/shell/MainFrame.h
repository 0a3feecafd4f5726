// CMainFrame: the library manager's main window, an MDI frame whose children each show one
// item of the library document. It carries the tool bar, the object bar and the status bar,
// opens the object chooser that inserts new objects into the active item window, keeps the
// editor options and the store-layout option (in "korvolib.cof"), stores the open item windows
// into the document and restores them, and is the document's and the item windows' link to
// the main window.
#pragma once

#include "korvolib/core/LibraryFrameLink.h"

#include "platform/ui/DC.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <vector>

class CKorvolibDoc;
class CKorvolibView;
class CMDIChildWnd;
class CLibraryOrganizerDlg;
class CObjectChooserWnd;

class CMainFrame : public CMDIFrameWnd, public CLibraryFrameLink
{
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // The one library document, or null.
    CKorvolibDoc* GetLibraryDocument() const;
    // The main window's memory device context (graphic objects blit their bitmaps through it).
    CDC* GetMemoryDC() { return m_memoryDC.GetSafeHdc() ? &m_memoryDC : nullptr; }

    // ---- the item windows

    // The item windows of the document, topmost first.
    std::vector<CMDIChildWnd*> ItemWindowsTopmostFirst() const;
    static CKorvolibView* ViewOf(CMDIChildWnd* child);
    // A window on the document's item (group, item); null when it cannot be made.
    CMDIChildWnd* OpenItemWindow(int group, int item);
    void CloseItemWindows();
    // Rebuilds the item windows from the document's stored layout.
    void RestoreLayout();

    // ---- the document's link
    void SetCurrentDocument(CKorvolibDoc* document) override { m_pDocument = document; }
    void StoreLayout(CKorvolibDoc& document) override;
    void PostCommand(UINT command) override;
    BOOL IsLayoutStored() override { return m_nStoreLayout != 0; }
    void SetPaneText(UINT pane, const char* text) override;
    void GetEditorOptions(LONG options[4]) const override;
    void RegisterView(CFrameWnd* frame, CView* view) override;

    // ---- the settings file

    // Reads "korvolib.cof" from the program folder: whether it names a last library. A file
    // that cannot be read shows message 10105 and keeps the options.
    BOOL ReadSettingsFile();
    // The current document's path becomes the last library; the file is written whole.
    void WriteSettingsFile();

    // ---- members

    CToolBar m_wndToolBar;     // 59392
    CToolBar m_wndObjectBar;   // 1130
    CStatusBar m_wndStatusBar; // 59393
    CDC m_memoryDC;
    // Tool bar, object bar, status bar shown.
    LONG m_barShown[3] = {1, 1, 1};
    CString m_strLastLibrary;
    LONG m_nStoreLayout = 1;
    // Dotted group marks, resizable groups, scaled group members, thick marks.
    LONG m_editorOptions[4] = {1, 1, 1, 0};
    // The organiser's first group, and the items it chose to open.
    int m_nOrganizerGroup = 0;
    std::vector<WORD> m_chosenGroups;
    std::vector<WORD> m_chosenItems;
    // The folder of "korvolib.cof".
    CString m_strProgramFolder;

    static constexpr int kMaxItemWindows = 8;

    // ---- handlers (public for the object chooser and the tests)

    void OnOrganizer();
    // What the organiser ended with (IDOK, IDCLOSE, IDCANCEL) applied to the library and the
    // item windows.
    void ApplyOrganizer(CLibraryOrganizerDlg& dialog, int result);
    void OnChooseObject(UINT id);
    void OnEditorOptions();
    void OnLayoutOption();
    void OnRestoreLayout();
    void OnCloseWindows();
    void OnOfferResave();
    void OnFileSave();
    void OnFileSaveAs();
    BOOL OnToggleBar(UINT id);
    // The object chooser while it is open, else null.
    CObjectChooserWnd* GetObjectChooser() const { return m_pChooser; }
    // Inserts the prototype into the active item window.
    void InsertIntoActiveWindow(int prototype);

protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnClose();
    void OnDestroy();

    void OnUpdateAlways(CCmdUI* cmdUI);
    void OnUpdateDocument(CCmdUI* cmdUI);
    void OnUpdateSave(CCmdUI* cmdUI);
    void OnUpdateRestoreLayout(CCmdUI* cmdUI);
    void OnUpdateChooser(CCmdUI* cmdUI);
    void OnUpdateBar(CCmdUI* cmdUI);
    void OnUpdatePane(CCmdUI* cmdUI);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateBars();
    void ShowBars();
    CKorvolibDoc* m_pDocument = nullptr;
    CObjectChooserWnd* m_pChooser = nullptr;
};
