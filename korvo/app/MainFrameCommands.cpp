// The main window's command rules as the frame applies them: the state they read, the update
// handler that enables, checks and greys submenu entries by them, the gate every command
// passes before it is routed, and the commands of the frame's windows and bars.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/detail/FrameCommandRules.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/events/ErrorJoinDlg.h"
#include "korvo/events/ErrorMessWnd.h"
#include "korvo/model/MathPM.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/ComplexWindowPos.h"
#include "korvo/util/MirrorFile.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include "platform/ui/Cursor.h"
#include <string>
#include <vector>

// Gathers the state of the frame, the project and the run into one FrameCommandContext and judges
// command ids by it, both to update menu entries and to stop a refused command before it is
// routed. Many handlers ask IsCommandAllowed again, so a direct call is held to the same rule as a
// menu command. They then work on the current project document, and the changed flags they set on
// it enter the next context. The asserts keep the frame's own command constants equal to the
// resource ids.
static_assert(CMainFrame::kCmdCloseAllPages == ID_CLOSE_ALL_PAGES);
static_assert(CMainFrame::kCmdCheckConfiguration == ID_CHECK_CONFIGURATION);
static_assert(CMainFrame::kCmdLogWindow == ID_LOG_WINDOW);

namespace
{
// Keeps the low five bits of the gateway's rights: 0xE3 becomes 0x03.
constexpr BYTE kLockMask = 0x1F;

// Null when no child window is active, and also when the active child shows a view of another
// type.
CKorvolibView* ActivePageView(const CMainFrame& frame)
{
    CMDIChildWnd* child = frame.MDIGetActive();
    return child ? dynamic_cast<CKorvolibView*>(child->GetActiveView()) : nullptr;
}
} // namespace

// Built anew for each query and never stored, so a change of state counts from the next query on
// without any notification. Without a project, the project fields keep the values that
// FrameCommandContext starts with.
FrameCommandContext CMainFrame::CommandContext() const
{
    FrameCommandContext context;
    context.level = m_accessLevel;
    // Each right held sets the bit of its own index: rights 0 and 3 set 1 and 8, together 9. The
    // shifted one is 64 bits wide so that indexes above 31 stay defined.
    for (int flag = 0; flag < AccessLevelRecord::kRightCount; ++flag)
        if (HasRight(flag))
            context.rightFlags |= std::uint64_t{1} << flag;
    context.starting = m_runStarting != 0;
    context.runMode = m_runFlag != 0;
    context.dayFileActive = m_dayFileActive;
    context.stationDisconnected = m_disconnectedServers > 0;
    context.pagesWithHits = HasSearchHits();
    context.scheduleTestClosed = CSeam<RunServices>::Get()->IsPMCalendarTestClosed();
    context.checkErrorsEmpty = m_checkErrors.GetSize() == 0;
    context.graphSheetOpen = m_graphSheetOpen || m_pGraphSheet != nullptr;
    context.graphWindowCount = CSeam<RunServices>::Get()->GetGraphWindowCount();
    context.librariesLoaded = m_libraryList.GetSize() > 0;
    context.alarmWindowShowable = m_pAlarmWindow && m_pAlarmWindow->IsShowCommandEnabled();
    // The log window offers no direct query here: it counts as open while its own command is
    // disabled.
    context.logWindowOpen = !CErrorJoinDlg::IsLogCommandEnabled();
    // Full-screen mode covers the screen as a maximised window does, and may be left again.
    context.mainWindowMaximised = ::IsWindow(m_hWnd) && (IsZoomed() || m_fullScreen);
    context.fullScreen = m_fullScreen != 0;
    context.mainBarVisible = m_barVisible[kMainBar] != 0;
    context.bar1130Visible = m_barVisible[kArrangeBar] != 0;
    context.statusBarVisible = m_barVisible[kStatusBar] != 0;
    context.reportWindowFound = m_reportWindow.Find(GetClock().TickCount());
    if (CKorvolibDoc* document = CKorvolibDoc::GetCurrent())
    {
        context.projectOpen = TRUE;
        context.projectChanged = document->m_settingsChanged || document->IsModified();
        context.boundToDatabase = document->m_loadedFromDatabase;
        context.storedConnectString = document->m_useStoredConnect;
        context.importedDescription = document->m_importedDescription;
        context.layoutRestoreBlocked = document->m_layoutFileBlocked;
        if (const CConfDatabase* gateway = document->GetGateway())
        {
            context.gatewayExists = TRUE;
            context.lockBits = static_cast<BYTE>(gateway->rights & kLockMask);
        }
        POSITION position = document->GetFirstViewPosition();
        while (position)
        {
            auto* view = dynamic_cast<CKorvolibView*>(document->GetNextView(position));
            if (!view)
                continue;
            context.pageViewExists = TRUE;
            // One page view with an in-place entry is enough, whether or not its window is the
            // active one.
            if (view->m_bInPlaceEdit)
                context.inPlaceEntryActive = TRUE;
        }
        // Only the active page view decides this: its modes below 8 count as editable. With no
        // active page view the field keeps its starting value.
        if (const CKorvolibView* active = ActivePageView(*this))
            context.activeViewEditable = active->m_nMode < 8;
    }
    return context;
}

FrameCommandState CMainFrame::CommandState(UINT id) const
{
    return EvaluateFrameCommand(id, CommandContext());
}

// An id without a rule passes at once, before a context is built for it. An id its rule enables
// passes too. For a refused one PermitChange has the last word, and it gets the id as text, such
// as "command 282".
BOOL CMainFrame::IsCommandAllowed(UINT id) const
{
    if (!HasFrameCommandRule(id) || CommandState(id).enabled)
        return TRUE;
    CString action;
    action.Format("command %u", id);
    return PermitChange(FALSE, action);
}

// Finds the reason by trial: one field at a time is changed in a copy of the context and the rule
// is evaluated again. The first change that would enable the command names the reason. If two
// conditions block it at once, say access level and run mode, no single change helps and the
// general IDS_REFUSED_NOW stays.
CString CMainFrame::CommandRefusalText(UINT id) const
{
    const FrameCommandContext context = CommandContext();
    // The command's short name is the tool tip part of its prompt.
    CString prompt;
    prompt.LoadString(id);
    // A prompt "Save the file\nSave" has its newline at index 13, so the name is "Save" from index
    // 14 on. A prompt without a newline gives an empty name, and the general wording replaces it.
    const int newline = prompt.Find('\n');
    CString name = newline >= 0 ? prompt.Mid(newline + 1) : CString();
    if (name.IsEmpty())
        name.LoadString(IDS_REFUSED_COMMAND);
    // Each trial starts from a fresh copy, so an earlier change never adds to a later one.
    const auto enabledWith = [id, &context](auto change) {
        FrameCommandContext changed = context;
        change(changed);
        return EvaluateFrameCommand(id, changed).enabled;
    };
    UINT why = IDS_REFUSED_NOW;
    // A start in progress is given as the reason without a trial. The order below also decides
    // which reason wins when several single changes would each enable the command.
    if (context.starting)
        why = IDS_REFUSED_STARTING;
    else if (!context.FullRights() && enabledWith([](FrameCommandContext& c) { c.level = 0; }))
        why = IDS_REFUSED_ACCESS_LEVEL;
    else if (context.runMode && enabledWith([](FrameCommandContext& c) { c.runMode = FALSE; }))
        why = IDS_REFUSED_RUN_MODE;
    else if (!context.projectOpen && enabledWith([](FrameCommandContext& c) { c.projectOpen = TRUE; }))
        why = IDS_REFUSED_NO_PROJECT;
    else if (!context.projectChanged && enabledWith([](FrameCommandContext& c) { c.projectChanged = TRUE; }))
        why = IDS_REFUSED_UNCHANGED;
    CString format;
    format.LoadString(why);
    CString text;
    // The loaded text is itself the format string, so a translated IDS_REFUSED text may hold one
    // placeholder at most, and that one for a string.
    text.Format(format.GetString(), name.GetString());
    return text;
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menus, accelerators, tool bars, dialog buttons that send the main window's commands and
    // posted messages all arrive here before any handler: a command its rule refuses ends here.
    const UINT code = HIWORD(wParam);
    const UINT id = LOWORD(wParam);
    // Code 0 comes from a menu item, a button click or a posted command, code 1 from an
    // accelerator. Other codes are control notifications and go on to the base class unjudged.
    if ((code == 0 || code == 1) && !IsCommandAllowed(id))
    {
        // A key pressed for a refused command is told why where the user looks; a greyed menu
        // item says it by its grey.
        if (code == 1)
            SetStatusPaneText(ID_SEPARATOR, CommandRefusalText(id));
        // TRUE reports the message as handled; the base class never sees the command.
        return TRUE;
    }
    return CMDIFrameWnd::OnCommand(wParam, lParam);
}

void CMainFrame::OnUpdateFrameCommand(CCmdUI* cmdUI)
{
    const FrameCommandState state = CommandState(cmdUI->m_nID);
    if (cmdUI->m_pSubMenu)
    {
        // The entry that opens the submenu whose first item is this command.
        cmdUI->Enable(state.hasSubmenu ? state.submenuEnabled : state.enabled);
        return;
    }
    cmdUI->Enable(state.enabled);
    // A negative check means the rule has nothing to say about a check mark, so the entry's mark
    // is left as it is.
    if (state.check >= 0)
        cmdUI->SetCheck(state.check);
}

// ---- Windows and bars

void CMainFrame::OnCloseAllPages()
{
    if (!IsCommandAllowed(kCmdCloseAllPages))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    // Destroying a page window also takes its view out of the document's list, which would leave a
    // kept position stale. So each pass starts again at the first view, until none is left.
    for (;;)
    {
        POSITION position = document->GetFirstViewPosition();
        CView* view = position ? document->GetNextView(position) : nullptr;
        if (!view)
            break;
        CFrameWnd* pageWindow = view->GetParentFrame();
        // A view without a window of its own would stay first in the list and keep the loop
        // running for ever, and the main window itself must not be destroyed here.
        if (!pageWindow || pageWindow == this)
            break;
        pageWindow->DestroyWindow();
    }
}

// Toggles one bar; an id other than the two tested below means the status bar. The result is TRUE
// even after a refusal, so the command counts as handled either way.
BOOL CMainFrame::OnBarCommand(UINT id)
{
    if (!IsCommandAllowed(id))
        return TRUE;
    int slot = kStatusBar;
    if (id == ID_VIEW_TOOLBAR)
        slot = kMainBar;
    else if (id == ID_VIEW_ARRANGE_BAR)
        slot = kArrangeBar;
    m_barVisible[slot] = m_barVisible[slot] ? 0 : 1;
    ShowBars();
    // Follows ShowBars so that the space a bar takes or frees is shared out again with the client
    // area.
    RecalcLayout();
    return TRUE;
}

void CMainFrame::OnRepaintBars()
{
    // A bar whose window does not exist is passed over.
    for (CToolBar* bar : {&m_wndToolBar, &m_wndArrangeBar, &m_wndRunBar})
        if (::IsWindow(bar->m_hWnd))
            bar->Invalidate(TRUE);
}

LRESULT CMainFrame::OnHelpHitTest(WPARAM, LPARAM)
{
    // The tracked command id is moved up by 0x20000: id 0x64 gives 0x20064. Zero says that no
    // command is being tracked.
    return m_nIDTracking ? static_cast<LRESULT>(m_nIDTracking) + 0x20000 : 0;
}

void CMainFrame::OnLogWindow()
{
    if (!IsCommandAllowed(kCmdLogWindow))
        return;
    CErrorJoinDlg::OpenLogWindow(this, m_programLog.m_logError);
}

// ---- The project's commands that the frame answers

void CMainFrame::OnWriteDataFile()
{
    if (!IsCommandAllowed(ID_DATA_FILE_SAVE))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    // Without a project the question is not asked, and only Yes goes on to write.
    if (!document || AfxMessageBox(IDP_WRITE_DATA_FILE, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Without free file choice the recipe list names the file.
    if (m_projectSource == 0)
        SaveValuesToRecipe(*document);
    else
        UpdateDataFile(TRUE);
}

void CMainFrame::UpdateDataFile(BOOL flag)
{
    if (CKorvolibDoc* document = CKorvolibDoc::GetCurrent())
        CSeam<RunServices>::Get()->UpdateDataFile(*document, flag);
}

void CMainFrame::OnAskSaveNewFormat()
{
    // Posted by the project after it read a file of an older format.
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    // The message was posted, so the project may have been closed by the time it arrives; that is
    // why the current document is looked up now.
    if (!document || AfxMessageBox(IDP_SAVE_NEW_FORMAT, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    document->OnFileSave();
}

// ---- Configuration check

void CMainFrame::OnCheckConfiguration()
{
    if (!IsCommandAllowed(kCmdCheckConfiguration))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    // Both ways out below end the wait cursor before a window opens or a message box waits for the
    // user.
    AfxBeginWaitCursor();
    document->UpdatePMakerIndexes();
    // Scripts are compiled only while they are marked as changed. If that fails, the command ends
    // inside this block and the configuration checks do not run.
    if (m_configChanged[kScriptsChanged] && !CompileScripts())
    {
        AfxEndWaitCursor();
        // Every message of the compilation in the check's list, each leading to its place in
        // the script text; the editor shows the first, as before.
        for (const CMathPM::Message& message : GetMathPM().GetLastMessages())
        {
            // The limit applies to the whole list, so entries already in it use up places too.
            if (m_checkErrors.GetSize() >= CRunCycleMembers::kListedErrors)
                break;
            m_checkErrors.AddErrorAt(message.text, CErrArray::kScriptText,
                                     static_cast<DWORD>(message.position));
        }
        if (m_checkErrors.GetSize() > 0)
            CSeam<RunServices>::Get()->OpenCheckErrorWindow(*this);
        // Posted rather than called, so the script error command is handled only after this
        // handler has returned. It passes through OnCommand like any other command.
        PostMessage(WM_COMMAND, kCmdShowScriptError, 0);
        return;
    }
    const int errors = RunConfigurationChecks(*document, TRUE);
    AfxEndWaitCursor();
    if (errors == 0)
        AfxMessageBox("OK", MB_OK);
    else
        CSeam<RunServices>::Get()->OpenCheckErrorWindow(*this);
}

// The list is emptied before the window is destroyed. From then on the command context reports
// checkErrorsEmpty.
void CMainFrame::ClearFindResults()
{
    m_checkErrors.RemoveAll();
    if (CErrorJoinDlg* window = CErrorJoinDlg::GetErrorWindow())
        window->DestroyWindow();
}

// ---- Opening a page (command 282)

void CMainFrame::OnOpenPage()
{
    CKorvoDocTemplate* pageTemplate =
        CKorvolibApp::GetApp() ? CKorvolibApp::GetApp()->m_pProjectTemplate : nullptr;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    // The page to show is passed in m_pageIndex, which must be set before the command arrives. An
    // index outside the project's page list ends the command before the run cycle's state is
    // touched.
    if (!document || !pageTemplate || m_pageIndex < 0 || m_pageIndex >= document->Content().m_pages.GetSize())
        return;
    // The next slice starts a new cycle.
    m_runCycleState = kCycleScan;
    m_stationIndex = 0;
    m_blockIndex = 0;

    struct PageWindow
    {
        CKorvolibView* view;
        // FALSE while the view has its change dialog open; such a window is passed over when
        // others are closed to make room.
        BOOL closable;
    };
    // The views are collected first because closing windows changes the document's view list,
    // which must not happen while it is being walked.
    std::vector<PageWindow> windows;
    BOOL open = TRUE;
    POSITION position = document->GetFirstViewPosition();
    while (position)
    {
        auto* view = dynamic_cast<CKorvolibView*>(document->GetNextView(position));
        if (!view)
            continue;
        windows.push_back({view, !view->m_bChangeDlgOpen});
        if (view->m_nPage == m_pageIndex)
            open = FALSE;
    }
    // With 4 windows, a limit of 4 and the page not yet open, this gives 4 - 4 + 1 = 1 window to
    // close. The signed casts matter below the limit: 2 - 4 + 1 is -1, where unsigned sizes would
    // wrap to a huge number.
    long excess = static_cast<long>(windows.size()) - static_cast<long>(m_maxPageWindows) + (open ? 1 : 0);
    if (excess > 0)
    {
        // Over the limit, a new window depends on a closable one. If every window has its change
        // dialog open, this stays FALSE and none is created.
        open = FALSE;
        for (const PageWindow& window : windows)
        {
            // Windows are closed in the order of the document's view list, and only as many as the
            // excess demands.
            if (excess < 1)
                break;
            if (!window.closable)
                continue;
            if (CFrameWnd* pageWindow = window.view->GetParentFrame(); pageWindow && pageWindow != this)
                pageWindow->DestroyWindow();
            open = TRUE;
            --excess;
        }
    }

    CKorvolibView* shown = nullptr;
    if (open)
    {
        // Both are set on the document before CreateNewFrame, since that call has no parameter for
        // the page.
        document->m_nPageToOpen = static_cast<WORD>(m_pageIndex);
        document->m_bNextWindowMdi = TRUE;
        // Must be read before the frame is created, as the new view then stands in the list
        // itself.
        const BOOL firstWindow = document->GetFirstViewPosition() == nullptr;
        CFrameWnd* child = pageTemplate->CreateNewFrame(document, nullptr);
        if (!child)
        {
            AfxMessageBox(AFX_IDP_FAILED_TO_CREATE, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // CreateNewFrame only builds the window; this call gives its views their first update and
        // shows it. Maximising follows, and still comes before PlaceNewPageWindow, which reads the
        // show state back with IsZoomed.
        pageTemplate->InitialUpdateFrame(child, document, TRUE);
        if (firstWindow)
            child->ShowWindow(SW_SHOWMAXIMIZED);
        shown = FindPageView(*document, m_pageIndex);
        if (shown)
            PlaceNewPageWindow(*document, *shown);
        return;
    }
    shown = FindPageView(*document, m_pageIndex);
    // Reached with no view when the page was not open and no window could be closed for it.
    if (!shown)
        return;
    if (CFrameWnd* pageWindow = shown->GetParentFrame(); pageWindow && pageWindow != this)
    {
        // A minimised window is restored first; activating alone would leave it an icon.
        if (pageWindow->IsIconic())
            MDIRestore(pageWindow);
        MDIActivate(pageWindow);
        pageWindow->BringWindowToTop();
    }
}

// Returns the first match in the order of the document's view list, or null. Views of other types
// are skipped.
CKorvolibView* CMainFrame::FindPageView(CKorvolibDoc& document, int page)
{
    POSITION position = document.GetFirstViewPosition();
    while (position)
        if (auto* view = dynamic_cast<CKorvolibView*>(document.GetNextView(position));
            view && view->m_nPage == page)
            return view;
    return nullptr;
}

// Merges the window's present state with the page's saved record: the show state comes from the
// window, the rectangle from the record if it has a valid one. The record is looked up by
// m_pageIndex, not by the view, so the caller must pass the view of that very page.
void CMainFrame::PlaceNewPageWindow(CKorvolibDoc& document, CKorvolibView& view)
{
    CFrameWnd* pageWindow = view.GetParentFrame();
    CComplexWindowPos* record = document.GetPageWindowState(m_pageIndex);
    if (!pageWindow || pageWindow == this || !record)
        return;
    const BOOL maximised = pageWindow->IsZoomed();
    record->m_showState = maximised ? CComplexWindowPos::showMaximized : CComplexWindowPos::showNormal;
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement fails unless the length is set beforehand.
    placement.length = sizeof(placement);
    pageWindow->GetWindowPlacement(&placement);
    // Drops flags that came with the read, such as restore-to-maximised, so that they are not
    // applied again.
    placement.flags = 0;
    placement.showCmd = static_cast<UINT>(record->m_showState);
    // Without a valid saved rectangle the record takes over the window's own. That is the restored
    // rectangle even while the window is maximised.
    if (record->m_flags & CComplexWindowPos::kRectValid)
        placement.rcNormalPosition = record->m_rect;
    else
        record->m_rect = placement.rcNormalPosition;
    pageWindow->SetWindowPlacement(&placement);
    view.RestoreWindowState(*record, maximised);
}

// A sheet puts the page views into variable pick mode; null puts them back to mode 0, whatever
// mode they had before. The sheet fields are set even when no project is open.
void CMainFrame::SetGraphSheet(CWnd* sheet, CWnd* owner)
{
    m_pGraphSheet = sheet;
    m_pGraphSheetOwner = owner;
    m_graphSheetOpen = sheet != nullptr;
    const int mode = sheet ? CKorvolibView::kModeVariablePick : 0;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    POSITION position = document->GetFirstViewPosition();
    while (position)
        if (auto* view = dynamic_cast<CKorvolibView*>(document->GetNextView(position)))
            view->m_nMode = mode;
    const CProjectContent& content = document->Content();
    // Pages from m_pagesAtStart on also get the mode through their own m_pView: with a start of 10
    // and 12 pages these are pages 10 and 11. A page without a page view is skipped by the cast.
    for (int i = m_pagesAtStart; i < content.m_pages.GetSize(); ++i)
        if (COnePage* page = content.GetPage(i))
            if (auto* view = dynamic_cast<CKorvolibView*>(page->m_pView))
                view->m_nMode = mode;
}

// ---- The script text's import and export

namespace
{
// The resource holds only the description: "Text files" becomes "Text files|*.txt||". A bar inside
// the resource text would shift the description and pattern pairs.
CString ScriptFileFilter()
{
    CString filter;
    filter.LoadString(IDS_SCRIPT_FILE_FILTER);
    return filter + "|*.txt||";
}

// The extra character is for the closing zero: a limit of 200 allows 200 characters of message.
// Going through c_str() cuts off the unused rest of the buffer.
CString FileErrorText(const CException& error, UINT maxChars)
{
    std::string text(maxChars + 1, '\0');
    error.GetErrorMessage(text.data(), maxChars + 1);
    return CString(text.c_str());
}
} // namespace

void CMainFrame::OnImportScriptText()
{
    if (!IsCommandAllowed(ID_SCRIPT_IMPORT))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    const CString filter = ScriptFileFilter();
    CString title;
    title.LoadString(IDS_SCRIPT_IMPORT_TITLE);
    CFileDialog dialog(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, this);
    // The dialog structure holds only a pointer, so the title string must live until DoModal
    // returns.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return;
    CFile file;
    CFileException error;
    if (!file.Open(dialog.GetPathName(), CFile::modeRead | CFile::shareDenyNone, &error))
    {
        AfxMessageBox(FileErrorText(error, 200), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The whole file is read before anything changes: a failed read keeps the script text.
    std::string text;
    try
    {
        text.resize(static_cast<std::size_t>(file.GetLength()));
        // An empty file is not read at all. The resize after it trims the text when fewer bytes
        // arrive than the length promised, say 80 instead of 100.
        const UINT read = text.empty() ? 0 : file.Read(text.data(), static_cast<UINT>(text.size()));
        text.resize(read);
        file.Close();
    }
    catch (const CException& failure)
    {
        AfxMessageBox(FileErrorText(failure, 200), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    document->m_settingsChanged = TRUE;
    // Makes the next configuration check compile the new text; without this mark it would skip the
    // compilation.
    m_configChanged[kScriptsChanged] = TRUE;
    document->Content().m_scriptText = CString(text.c_str());
}

void CMainFrame::OnExportScriptText()
{
    if (!IsCommandAllowed(ID_SCRIPT_EXPORT))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    const CString filter = ScriptFileFilter();
    CString title;
    title.LoadString(IDS_SCRIPT_EXPORT_TITLE);
    CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return;
    CMyMirrorFile file;
    CFileException error;
    // Collects the error of either the open or the write; empty at the end means that there is
    // nothing to report.
    CString failure;
    if (!file.Open(dialog.GetPathName(), CFile::modeCreate | CFile::modeWrite, &error))
    {
        failure = FileErrorText(error, 256);
    }
    else
    {
        try
        {
            const CString& text = document->Content().m_scriptText;
            file.Write(static_cast<const char*>(text), static_cast<UINT>(text.GetLength()));
            // Closing inside the try block lets an error raised only on closing be reported like a
            // failed write.
            file.Close();
        }
        catch (const CException& thrown)
        {
            // Abort closes the file without throwing, so the first error is the one reported.
            file.Abort();
            failure = FileErrorText(thrown, 256);
        }
    }
    if (!failure.IsEmpty())
    {
        AfxMessageBox(failure, MB_OK | MB_ICONEXCLAMATION);
        if (CLogErrorArray* programLog = GetProgramLog())
            programLog->AddError(failure);
    }
}

void CMainFrame::OnChooseReportDocument()
{
    if (!IsCommandAllowed(ID_CHOOSE_REPORT_DOCUMENT))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    CString filter;
    filter.LoadString(IDS_REPORT_DOCUMENT_FILTER);
    filter += "|*.krp||";
    CString title;
    title.LoadString(IDS_REPORT_DOCUMENT_TITLE);
    // The present path is offered as the starting name. Unlike the script import, the dialog does
    // not demand that the file exists.
    CFileDialog dialog(TRUE, "krp", document->Content().m_reportPath, OFN_HIDEREADONLY, filter, this);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return;
    document->Content().m_reportPath = dialog.GetPathName();
    document->m_settingsChanged = TRUE;
}

void CMainFrame::OnReconnectStations()
{
    if (!IsCommandAllowed(ID_RECONNECT_STATIONS))
        return;
    CKorvolibDoc* document = GetRunDocument();
    if (!document)
        return;
    RunServices& services = *CSeam<RunServices>::Get();
    CObArray& stations = document->Content().m_stations;
    for (int i = 0; i < stations.GetSize(); ++i)
    {
        // The cast is unchecked, so the array may hold nothing but CStation objects.
        auto& station = *static_cast<CStation*>(stations.GetAt(i));
        const SysDescription* description = station.GetDescription();
        // A station without a description counts as process memory, which neither branch below
        // acts on.
        const int kind = description ? description->GetKind() : SysDescription::kProcessMemory;
        // A block or DDE server is retried only if it has a client and that client is not
        // connected, so a working connection is left alone. An OPC server needs only an existing
        // client; its connection state is not asked here.
        if ((kind == SysDescription::kBlockServer || kind == SysDescription::kDdeServer) &&
            services.HasDdeClient(station) && !services.IsDdeClientConnected(station))
            services.RetryDdeClientNow(station);
        else if (kind == SysDescription::kOpcServer && services.HasOpcClient(station))
            services.ConnectOpcClientNow(station);
    }
}
