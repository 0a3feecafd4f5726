// The library manager's main window: creation with its bars, closing, the commands and their
// update handlers, the object chooser, the option dialogs, the settings file and the
// document's link.
#include "korvolib/shell/MainFrame.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/shell/EditOption.h"
#include "korvolib/shell/KorvolibMDIChildWnd.h"
#include "korvolib/shell/LibCofFile.h"
#include "korvolib/shell/LibraryOrganizerDlg.h"
#include "korvolib/shell/ObjectChooserWnd.h"
#include "korvolib/view/KorvolibView.h"

#include "lang/KorvoLibResource.h"

#include "platform/ui/Accelerators.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ControlBarIds.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <iterator>

namespace
{
// The tool bar: 23 entries, separators included.
const UINT kToolBarButtons[] = {ID_FILE_OPEN,
                                ID_FILE_SAVE,
                                ID_SEPARATOR,
                                ID_APP_EXIT,
                                ID_SEPARATOR,
                                ID_EDIT_CUT,
                                ID_EDIT_COPY,
                                ID_EDIT_PASTE,
                                ID_SEPARATOR,
                                ID_LIB_CHOOSE_DYNAMIC_MENU,
                                ID_LIB_CHOOSE_STATIC_MENU,
                                ID_SEPARATOR,
                                ID_LIB_TOOL_NONE,
                                ID_LIB_TOOL_ORDER,
                                ID_LIB_TOOL_LINE,
                                ID_LIB_TOOL_ELBOW,
                                ID_SEPARATOR,
                                ID_WINDOW_NEW,
                                ID_WINDOW_TILE_HORZ,
                                ID_WINDOW_TILE_VERT,
                                ID_WINDOW_CASCADE,
                                ID_SEPARATOR,
                                ID_CONTEXT_HELP};
// The object bar: 21 entries, separators included.
const UINT kObjectBarButtons[] = {ID_EDIT_UNDO,
                                  ID_SEPARATOR,
                                  ID_LIB_FIX,
                                  ID_LIB_UNFIX,
                                  ID_SEPARATOR,
                                  ID_LIB_ALIGN_LEFT,
                                  ID_LIB_ALIGN_RIGHT,
                                  ID_LIB_ALIGN_TOP,
                                  ID_LIB_ALIGN_BOTTOM,
                                  ID_LIB_ALIGN_HORZ_CENTRES,
                                  ID_LIB_ALIGN_VERT_CENTRES,
                                  ID_SEPARATOR,
                                  ID_LIB_CENTRE_VERT,
                                  ID_LIB_CENTRE_HORZ,
                                  ID_SEPARATOR,
                                  ID_LIB_DISTRIBUTE_HORZ,
                                  ID_LIB_DISTRIBUTE_VERT,
                                  ID_SEPARATOR,
                                  ID_LIB_SAME_WIDTH,
                                  ID_LIB_SAME_HEIGHT,
                                  ID_LIB_SAME_SIZE};
// The first pane, the separator, takes the message texts. CreateBars addresses the next two by
// position, 1 and 2, so their places must not change.
const UINT kIndicators[] = {ID_SEPARATOR, ID_LIB_INDICATOR_POSITION, ID_LIB_INDICATOR_SIZE, ID_INDICATOR_CAPS,
                            ID_INDICATOR_NUM};

static_assert(std::size(kToolBarButtons) == 23);
static_assert(std::size(kObjectBarButtons) == 21);

// Where each chooser command opens its pop-up, from the client area's top-left corner.
struct ChooserPlace
{
    UINT command;
    int kind;
    int x;
    int y;
};
// The message map sends the whole id range from ID_LIB_CHOOSE_DYNAMIC to ID_LIB_CHOOSE_STATIC_MENU
// to OnChooseObject, which looks its id up here. An id in that range without a row opens nothing.
constexpr ChooserPlace kChooserPlaces[] = {{ID_LIB_CHOOSE_DYNAMIC, 1, 166, 25},
                                           {ID_LIB_CHOOSE_STATIC, 0, 190, 25},
                                           {ID_LIB_CHOOSE_DYNAMIC_MENU, 1, 105, 1},
                                           {ID_LIB_CHOOSE_STATIC_MENU, 0, 105, 1}};
} // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_COMMAND(ID_WINDOW_NEW, OnOrganizer)
ON_COMMAND_RANGE(ID_LIB_CHOOSE_DYNAMIC, ID_LIB_CHOOSE_STATIC_MENU, OnChooseObject)
ON_COMMAND(ID_LIB_EDITOR_OPTIONS, OnEditorOptions)
ON_COMMAND(ID_LIB_LAYOUT_OPTION, OnLayoutOption)
ON_COMMAND(ID_LIB_RESTORE_LAYOUT, OnRestoreLayout)
ON_COMMAND(ID_LIB_APPLY_LAYOUT, OnRestoreLayout)
ON_COMMAND(ID_LIB_CLOSE_WINDOWS, OnCloseWindows)
ON_COMMAND(ID_LIB_OFFER_RESAVE, OnOfferResave)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnToggleBar)
ON_COMMAND_EX(ID_LIB_OBJECT_BAR, OnToggleBar)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnToggleBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateBar)
ON_UPDATE_COMMAND_UI(ID_LIB_OBJECT_BAR, OnUpdateBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateBar)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateDocument)
ON_UPDATE_COMMAND_UI_RANGE(ID_LIB_CHOOSE_DYNAMIC, ID_LIB_CHOOSE_STATIC, OnUpdateChooser)
ON_UPDATE_COMMAND_UI_RANGE(ID_LIB_CHOOSE_DYNAMIC_MENU, ID_LIB_CHOOSE_STATIC_MENU, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_LIB_EDITOR_OPTIONS, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_LIB_LAYOUT_OPTION, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_LIB_RESTORE_LAYOUT, OnUpdateRestoreLayout)
ON_UPDATE_COMMAND_UI(ID_LIB_CLOSE_WINDOWS, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateDocument)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_APP_ABOUT, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_HELP_INDEX, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_HELP_USING, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_LIB_INDICATOR_POSITION, OnUpdatePane)
ON_UPDATE_COMMAND_UI(ID_LIB_INDICATOR_SIZE, OnUpdatePane)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    // Makes this frame the one that answers as CLibraryFrameLink. The destructor takes it out
    // again, so that no pointer to a destroyed frame stays installed.
    CSeam<CLibraryFrameLink>::Install(this);
}

CMainFrame::~CMainFrame()
{
    CSeam<CLibraryFrameLink>::Remove(this);
}

CKorvolibDoc* CMainFrame::GetLibraryDocument() const
{
    return FindOpenDocument<CKorvolibDoc>();
}

// ---- creation

BOOL CMainFrame::CreateBars()
{
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP;
    // The tests run in order and stop at the first failure, so each bar exists before its bitmap
    // and buttons are loaded. FALSE makes OnCreate return -1, and the creation of the window
    // fails.
    if (!m_wndToolBar.Create(this, style, AFX_IDW_TOOLBAR) || !m_wndToolBar.LoadBitmap(IDB_LIB_TOOLBAR) ||
        !m_wndToolBar.SetButtons(kToolBarButtons, static_cast<int>(std::size(kToolBarButtons))))
        return FALSE;
    if (!m_wndObjectBar.Create(this, style, ID_LIB_OBJECT_BAR) ||
        !m_wndObjectBar.LoadBitmap(IDB_LIB_OBJECT_BAR) ||
        !m_wndObjectBar.SetButtons(kObjectBarButtons, static_cast<int>(std::size(kObjectBarButtons))))
        return FALSE;
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return FALSE;
    m_wndStatusBar.SetPaneInfo(1, ID_LIB_INDICATOR_POSITION, 0, 70);
    m_wndStatusBar.SetPaneInfo(2, ID_LIB_INDICATOR_SIZE, 0, 150);
    // SetIndicators fills the panes with the texts of their string resources; these two are
    // cleared and stay empty until SetPaneText gives them a value.
    m_wndStatusBar.SetPaneText(1, "");
    m_wndStatusBar.SetPaneText(2, "");
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CMDIFrameWnd::OnCreate(createStruct) == -1)
        return -1;
    // The keys the menus show are the language library's table that the start checked; the
    // frame's own resources hold none, so the frame takes that table before it would look for
    // its own.
    if (!m_hAccelTable)
    {
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_LIB_ACCELERATORS));
        m_bOwnsAccelTable = m_hAccelTable != nullptr;
    }
    if (!CreateBars())
        return -1;
    // Docking needs both sides: the bars and the frame must allow it before DockControlBar can
    // place a bar.
    for (CToolBar* bar : {&m_wndToolBar, &m_wndObjectBar})
        bar->EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    DockControlBar(&m_wndObjectBar);
    for (CToolBar* bar : {&m_wndToolBar, &m_wndObjectBar})
        bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_FLOAT_MULTI);
    CString caption;
    caption.LoadString(IDS_LIB_TOOLBAR_CAPTION);
    m_wndToolBar.SetWindowText(caption);
    caption.LoadString(IDS_LIB_OBJECT_BAR_CAPTION);
    m_wndObjectBar.SetWindowText(caption);
    {
        // A device context for the whole screen serves as the model for the memory one. The inner
        // block releases it as soon as that is done, while m_memoryDC is kept until OnDestroy.
        CClientDC screen(nullptr);
        m_memoryDC.CreateCompatibleDC(&screen);
    }
    // Starting values for a run without a settings file. ReadSettingsFile replaces the layout and
    // editor options when it succeeds and leaves the bar flags alone.
    for (LONG& shown : m_barShown)
        shown = 1;
    m_nStoreLayout = 1;
    m_editorOptions[0] = 1;
    m_editorOptions[1] = 1;
    m_editorOptions[2] = 1;
    m_editorOptions[3] = 0;
    m_nOrganizerGroup = 0;
    ShowBars();
    return 0;
}

// Brings the bars into line with m_barShown: entry 0 is the tool bar, 1 the object bar, 2 the
// status bar, the same numbering as in OnToggleBar. Without a window it does nothing.
void CMainFrame::ShowBars()
{
    if (!::IsWindow(m_hWnd))
        return;
    ShowControlBar(&m_wndToolBar, m_barShown[0] != 0, FALSE);
    ShowControlBar(&m_wndObjectBar, m_barShown[1] != 0, FALSE);
    ShowControlBar(&m_wndStatusBar, m_barShown[2] != 0, FALSE);
    RecalcLayout();
}

// ---- closing

void CMainFrame::OnClose()
{
    if (CKorvolibDoc* document = GetLibraryDocument())
    {
        // The settings take the library's path from the open document and the layout is stored
        // from it too, so both steps come before the base class starts closing.
        WriteSettingsFile();
        StoreLayout(*document);
        document->RewriteLayoutBlock();
        document->m_bAutoDelete = TRUE;
        // The base class asks about saving when the document is flagged as modified. The flag is
        // taken from m_bContentChanged as it stands after the layout steps; reading it back
        // reduces any non-zero value to 1.
        document->SetModifiedFlag(document->m_bContentChanged != 0);
        document->m_bContentChanged = document->IsModified() ? 1 : 0;
    }
    // Closing may take this object with the window: only the handle is looked at afterwards.
    const HWND self = m_hWnd;
    CMDIFrameWnd::OnClose();
    // A save question answered with Cancel keeps the window and the library, which must not
    // go with its last item window.
    if (::IsWindow(self))
    {
        // Looked up afresh, because the pointer taken before the base class ran may no longer be
        // valid.
        if (CKorvolibDoc* kept = GetLibraryDocument())
            kept->m_bAutoDelete = FALSE;
    }
}

void CMainFrame::OnDestroy()
{
    // The pop-up's callbacks hold a pointer to this frame, so it has to go before the frame does.
    // Its handle is tested first because the window may already have closed.
    if (m_pChooser && ::IsWindow(m_pChooser->m_hWnd))
        m_pChooser->DestroyWindow();
    m_pChooser = nullptr;
    // If OnCreate gave up before it made the memory context, there is no handle and nothing to
    // delete.
    if (m_memoryDC.GetSafeHdc())
        m_memoryDC.DeleteDC();
    CMDIFrameWnd::OnDestroy();
}

// ---- commands

void CMainFrame::OnOrganizer()
{
    // The library organiser is the only way to open item windows besides the stored layout;
    // the class library's new window is never used.
    CKorvolibDoc* document = GetLibraryDocument();
    if (!document)
        return;
    // The dialog object outlives DoModal and is handed on whole: its chosen items and change
    // flags, and not just the result, tell what the user did.
    CLibraryOrganizerDlg dialog(this, *document, m_nOrganizerGroup);
    const int result = static_cast<int>(dialog.DoModal());
    ApplyOrganizer(dialog, result);
}

void CMainFrame::OnChooseObject(UINT id)
{
    CKorvolibDoc* document = GetLibraryDocument();
    // While a chooser is open a second one is refused; its closing callback clears m_pChooser.
    if (!document || m_pChooser)
        return;
    const ChooserPlace* place = nullptr;
    for (const ChooserPlace& candidate : kChooserPlaces)
    {
        if (candidate.command == id)
            place = &candidate;
    }
    if (!place)
        return;
    std::vector<CKisRect*> prototypes;
    // m_pPrototypes is tested before its size is asked, so a library without the array yields an
    // empty list.
    for (int i = 0; document->m_pPrototypes && i < document->m_pPrototypes->GetSize(); ++i)
        prototypes.push_back(document->GetPrototype(i));

    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    int width = 0;
    {
        CClientDC dc(this);
        width = CObjectChooserWnd::ChooserWidth(dc, prototypes, place->kind);
    }
    // With the client area's top left at (100, 200) on the screen and its bottom at 800,
    // ID_LIB_CHOOSE_DYNAMIC_MENU gives left 205, top 201 and bottom 780. The right edge stays 0
    // until the measured width is added.
    CRect rect(client.left + place->x, client.top + place->y, 0, client.bottom - 20);
    rect.right = rect.left + width;
    // In a low window fewer than 30 pixels would remain between the top and the bottom just set. A
    // client bottom of 240 gives 190, less than the top of 201, and the pop-up then runs from 201
    // to 231.
    if (client.bottom - 50 < rect.top)
        rect.bottom = rect.top + 30;
    // The first callback passes on the chosen prototype, the second reports that the pop-up has
    // closed and so lets OnChooseObject open another.
    m_pChooser = new CObjectChooserWnd([this](int prototype) { InsertIntoActiveWindow(prototype); },
                                       [this] { m_pChooser = nullptr; });
    if (!m_pChooser->Open(this, rect, prototypes, place->kind))
        m_pChooser = nullptr;
}

// The active window is looked up when the choice is made, not when the pop-up was opened. If it
// has no Korvolib view, the choice is dropped.
void CMainFrame::InsertIntoActiveWindow(int prototype)
{
    CMDIChildWnd* child = MDIGetActive();
    if (CKorvolibView* view = ViewOf(child))
        view->InsertPrototypeAtScroll(prototype);
}

void CMainFrame::OnEditorOptions()
{
    CEditOption dialog(this, m_editorOptions);
    if (dialog.DoModal() != IDOK)
        return;
    for (int i = 0; i < 4; ++i)
        m_editorOptions[i] = dialog.m_options[i];
    // The options are saved at once, unlike the layout option. The views are then updated, and the
    // null sender means that none of them is left out.
    WriteSettingsFile();
    if (CKorvolibDoc* document = GetLibraryDocument())
        document->UpdateAllViews(nullptr);
}

void CMainFrame::OnLayoutOption()
{
    CLayoutOptionDlg dialog(this, m_nStoreLayout);
    // The choice is kept in memory here and reaches the file with the next WriteSettingsFile call,
    // such as the one in OnClose.
    if (dialog.DoModal() == IDOK)
        m_nStoreLayout = dialog.m_nStore;
}

void CMainFrame::OnRestoreLayout()
{
    RestoreLayout();
}

void CMainFrame::OnCloseWindows()
{
    CloseItemWindows();
}

// A Yes is sent as the ordinary save command, so it takes the normal route and an active item
// window gets it first. SendMessage returns after the command has been handled.
void CMainFrame::OnOfferResave()
{
    if (AfxMessageBox(IDP_LIB_OFFER_RESAVE, MB_YESNO | MB_ICONQUESTION) == IDYES)
        SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
}

// An active item window hands the save commands to the library itself; without one they
// reach the library here (a library may be open without item windows).
void CMainFrame::OnFileSave()
{
    if (CKorvolibDoc* document = GetLibraryDocument())
        document->OnFileSave();
}

void CMainFrame::OnFileSaveAs()
{
    if (CKorvolibDoc* document = GetLibraryDocument())
        document->OnFileSaveAs();
}

BOOL CMainFrame::OnToggleBar(UINT id)
{
    // ON_COMMAND_EX hands over the command id, so one handler serves all three bars. The tool bar
    // is the default when the id is neither of the other two.
    int index = 0;
    CControlBar* bar = &m_wndToolBar;
    if (id == ID_LIB_OBJECT_BAR)
    {
        index = 1;
        bar = &m_wndObjectBar;
    }
    else if (id == ID_VIEW_STATUS_BAR)
    {
        index = 2;
        bar = &m_wndStatusBar;
    }
    m_barShown[index] = m_barShown[index] ? 0 : 1;
    ShowControlBar(bar, m_barShown[index] != 0, FALSE);
    RecalcLayout();
    return TRUE;
}

// ---- update handlers

void CMainFrame::OnUpdateAlways(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
}

void CMainFrame::OnUpdateDocument(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetLibraryDocument() != nullptr);
}

void CMainFrame::OnUpdateSave(CCmdUI* cmdUI)
{
    const CKorvolibDoc* document = GetLibraryDocument();
    cmdUI->Enable(document && document->m_bContentChanged != 0);
}

void CMainFrame::OnUpdateRestoreLayout(CCmdUI* cmdUI)
{
    const CKorvolibDoc* document = GetLibraryDocument();
    // The field reads the other way round: zero means that a stored layout exists.
    cmdUI->Enable(document && document->m_nNoStoredLayout == 0);
}

void CMainFrame::OnUpdateChooser(CCmdUI* cmdUI)
{
    const CKorvolibDoc* document = GetLibraryDocument();
    const CKorvolibView* view = ViewOf(MDIGetActive());
    // This serves the ids from ID_LIB_CHOOSE_DYNAMIC to ID_LIB_CHOOSE_STATIC; the two menu ids use
    // OnUpdateAlways instead. An active view whose m_nMode is 8 or more turns the choice off.
    cmdUI->Enable(document && !document->Views().empty() && view && view->m_nMode < 8);
}

void CMainFrame::OnUpdateBar(CCmdUI* cmdUI)
{
    const CWnd* bar = cmdUI->m_nID == ID_LIB_OBJECT_BAR
                          ? static_cast<const CWnd*>(&m_wndObjectBar)
                          : (cmdUI->m_nID == ID_VIEW_STATUS_BAR ? static_cast<const CWnd*>(&m_wndStatusBar)
                                                                : static_cast<const CWnd*>(&m_wndToolBar));
    // The check mark comes from the window itself and not from m_barShown, so it also follows a
    // floating bar that the user closed by its own button.
    cmdUI->SetCheck(::IsWindow(bar->m_hWnd) && bar->IsWindowVisible() ? 1 : 0);
}

void CMainFrame::OnUpdatePane(CCmdUI* cmdUI)
{
    const CKorvolibDoc* document = GetLibraryDocument();
    // The framework draws a disabled pane without its text, so position and size disappear once
    // the last view is gone.
    cmdUI->Enable(document && !document->Views().empty());
}

// ---- the document's link

void CMainFrame::PostCommand(UINT command)
{
    // Posted rather than sent: the caller finishes first, and the command runs when the message
    // loop reaches it. Without a window the command is dropped.
    if (::IsWindow(m_hWnd))
        PostMessage(WM_COMMAND, command, 0);
}

void CMainFrame::SetPaneText(UINT pane, const char* text)
{
    if (!m_wndStatusBar.m_hWnd)
        return;
    // pane is a command id and not a position. The index is negative when the status bar has no
    // such pane, and the text is then dropped; a null text clears the pane.
    const int index = m_wndStatusBar.CommandToIndex(pane);
    if (index >= 0)
        m_wndStatusBar.SetPaneText(index, text ? text : "");
}

void CMainFrame::GetEditorOptions(LONG options[4]) const
{
    for (int i = 0; i < 4; ++i)
        options[i] = m_editorOptions[i];
}

void CMainFrame::RegisterView(CFrameWnd* frame, CView* view)
{
    // A null frame or one of another class fails the cast and is ignored.
    if (auto* child = dynamic_cast<CKorvolibMDIChildWnd*>(frame))
        child->m_pView = view;
}

// ---- the settings file

BOOL CMainFrame::ReadSettingsFile()
{
    LibCofSettings settings;
    // The record goes in filled with the present values, so a setting the reader does not touch
    // keeps its value.
    settings.storeLayout = m_nStoreLayout;
    for (int i = 0; i < 4; ++i)
        settings.editorOptions[i] = m_editorOptions[i];
    const LibCofResult result = ReadLibCof(m_strProgramFolder, settings);
    m_strLastLibrary = settings.lastLibrary;
    if (result != LibCofResult::read)
    {
        m_strLastLibrary.Empty();
        // A first start has no file yet: nothing to say. A file that is there but cannot be
        // read loses the user's settings, and that is said.
        if (result != LibCofResult::absent)
            AfxMessageBox(IDP_LIB_SETTINGS_MISSING, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_nStoreLayout = settings.storeLayout;
    for (int i = 0; i < 4; ++i)
        m_editorOptions[i] = settings.editorOptions[i];
    // TRUE means that there is a last library to go back to. A file that was read but holds an
    // empty name gives FALSE as well, with its options already taken over.
    return !m_strLastLibrary.IsEmpty();
}

void CMainFrame::WriteSettingsFile()
{
    CKorvolibDoc* document = GetLibraryDocument();
    // With no library open the stored name is empty, and a later ReadSettingsFile then returns
    // FALSE.
    m_strLastLibrary = document ? document->GetPathName() : CString();
    LibCofSettings settings;
    settings.lastLibrary = m_strLastLibrary;
    settings.storeLayout = m_nStoreLayout;
    for (int i = 0; i < 4; ++i)
        settings.editorOptions[i] = m_editorOptions[i];
    WriteLibCof(m_strProgramFolder, settings);
}
