// The script editor's frame and document: a top-level frame with a tool bar and a status bar
// (message, position, Caps Lock, Num Lock) around the editor view, its options, a splash while
// the text loads, and the script text taken into the project (command 1188) or not when the
// frame closes. The document exists only so that frame and view come from a document template.
#pragma once

#include "korvo/engineering/EditorOptions.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/RichEditView.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

class CEditorView;
class CRichEditCtrl;
class ScriptEditorLink;

class CEditorDoc : public CRichEditDoc
{
    DECLARE_DYNCREATE(CEditorDoc)
public:
    CEditorDoc() = default;
};

// Shown while the editor loads its text; it only centres itself.
class CSplashWndEditor : public CDialog
{
    DECLARE_DYNAMIC(CSplashWndEditor)
public:
    CSplashWndEditor();
    BOOL Create(CWnd* parent);

protected:
    BOOL OnInitDialog() override;
};

class CEditorFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CEditorFrame)
public:
    // The tool bar's buttons.
    static constexpr int kToolBarButtons = 12;
    static const UINT kToolBarIds[kToolBarButtons];
    static constexpr int kPositionPaneWidth = 90;
    // Posted to the owner dialog when the frame closes.
    static constexpr UINT kOwnerNotice = WM_USER + 10;

    CEditorFrame();
    ~CEditorFrame() override;

    // The project and main window it works for.
    void SetOwners(ScriptEditorLink* link);
    ScriptEditorLink* GetLink() const { return m_pLink; }
    // The dialog told (message 1034) when the frame closes; null for none.
    void SetOwnerDialog(CWnd* owner) { m_pOwnerDialog = owner; }
    void SetReadOnly(BOOL readOnly);
    // The caret at the error (five characters selected) and its message; -1: nothing. The
    // position counts bytes of the script text as the compiler read it.
    void ShowCompileError(int position, const CString& message);
    // Selects the name (or the one character) that begins at that byte of the text and shows
    // it; a text changed since it was loaded is left as it is, with message 10269.
    void SelectNameAt(int position);
    // Takes the text into the project.
    void SaveToProject();
    CEditorView* GetEditorView() const;
    void SetPositionText(const CString& text);
    void DestroySplash();
    // The editor's options: loaded at creation, the window's rectangle as stored.
    void LoadOptions(RECT& window);
    void SaveOptions();
    const CString& GetCaptionText() const { return m_caption; }

    EditorOptions m_options;
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;

    // ---- Overrides ----
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    // Maximized when the options say so.
    void ActivateFrame(int cmdShow = -1) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Message handlers ----
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnOptions();
    void OnSaveToProject();
    void OnCloseCommand();

protected:
    DECLARE_MESSAGE_MAP()

private:
    // A text changed since it was compiled is told so (message 10269) and left as it is: TRUE.
    BOOL RefusedAsModified(CRichEditCtrl& control);
    CSplashWndEditor* m_pSplash = nullptr;
    CString m_caption;
    ScriptEditorLink* m_pLink = nullptr;
    CWnd* m_pOwnerDialog = nullptr;
};
