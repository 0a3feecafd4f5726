// The main window's desktop layout: timer 1, the title, capturing the open page windows, the
// bars and the main window's placement into the project and restoring them (commands 2219 and
// 1132), full-screen mode (1191), and the window messages that keep the placement.
#include "korvo/app/FrameTitle.h"
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/util/ComplexWindowPos.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/ui/FullScreen.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <iterator>

namespace
{
// Set when the main window is destroyed; the end of a session asks it after closing.
BOOL g_mainFrameDestroyed = FALSE;

// Bit of the main window's placement record, kept in m_flags beside kRectValid. ToggleFullScreen
// writes it and RestoreLayout reads it.
constexpr BYTE kFullScreenFlag = 0x10;

// Gives null without an application object or when its document is of another class; the callers
// below take both as "no project open".
CKorvolibDoc* ProjectOf(const CMainFrame&)
{
    CKorvolibApp* app = CKorvolibApp::GetApp();
    return app ? dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument()) : nullptr;
}
} // namespace

// The flag lives outside the frame object because it is asked after the close, when the frame
// itself may already be deleted.
BOOL IsMainFrameDestroyed()
{
    return g_mainFrameDestroyed;
}

void SetMainFrameDestroyed(BOOL destroyed)
{
    g_mainFrameDestroyed = destroyed;
}

// ---- Timer 1

void CMainFrame::OnTimer(UINT_PTR id)
{
    if (id != kTimerId)
    {
        CMDIFrameWnd::OnTimer(id);
        return;
    }
    if (!m_timerSteady)
    {
        // The first tick comes soon after the window; the others at the timer's own pace.
        m_timerSteady = TRUE;
        // Setting a timer with an id already in use replaces it, so there is still one timer 1,
        // now with the other period.
        SetTimer(kTimerId, kTimerPeriod, nullptr);
    }
    const DWORD now = ::GetTickCount();
    // The unsigned difference stays right when the tick count wraps after about 49.7 days: from
    // 0xFFFFFF00 to 0x00000100 it gives 0x200, that is 512 ms.
    if (now - m_lastLayoutSave > kLayoutSavePeriod)
    {
        SaveWorkLayout();
        // The time is noted even when nothing was saved, so the next try comes a full period later
        // and not at the next tick.
        m_lastLayoutSave = now;
    }
    if (++m_programLog.m_logTimerTicks >= kLogFlushTicks)
    {
        m_programLog.m_logTimerTicks = 0;
        FlushLog();
    }
}

void CMainFrame::SaveWorkLayout()
{
    CKorvolibDoc* project = ProjectOf(*this);
    // CaptureLayout both refreshes the project's layout data and tells whether it changed; an
    // unchanged layout is not written again.
    if (project && CaptureLayout())
        project->SaveWorkLayout(FALSE);
}

// ---- The title

void CMainFrame::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!addToTitle || !::IsWindow(m_hWnd))
        return;
    FrameTitleParts parts;
    GetWindowText(parts.current);
    // Without a project the title keeps the current text, so the comparison at the end leaves the
    // window alone.
    CString title = parts.current;
    if (CKorvolibDoc* document = ProjectOf(*this))
    {
        parts.appText.LoadString(IDR_MAINFRAME);
        parts.projectTitle = document->GetTitle();
        // The database part is filled only for a project loaded from the database that also has
        // its gateway; otherwise parts.bound keeps its initial value.
        if (CConfDatabase* gateway = document->m_loadedFromDatabase ? document->GetGateway() : nullptr)
        {
            parts.bound = TRUE;
            parts.version = gateway->versionId;
            parts.databaseText.LoadString(IDS_TITLE_DATABASE);
            parts.connect = gateway->GetConnect();
            parts.locks = gateway->rights;
        }
        CMDIChildWnd* child = MDIGetActive();
        if (auto* view = child ? dynamic_cast<CKorvolibView*>(child->GetActiveView()) : nullptr)
        {
            parts.pageActive = TRUE;
            parts.pageName = view->m_strPageName;
        }
        title = ComposeFrameTitle(parts);
    }
    // Setting an equal text would redraw the caption for nothing.
    if (title != parts.current)
        SetWindowText(title);
}

// ---- Capturing and restoring the layout

BOOL CMainFrame::CaptureLayout()
{
    CKorvolibDoc* document = ProjectOf(*this);
    if (!document)
        return FALSE;
    CProjectContent& content = document->Content();
    // The old state is kept for comparison, the count as well as the slots: slots past the new
    // count are not cleared. With pages 5 and 3 open, closing the lower window leaves the slots at
    // 5, 3 and only the count, going from 2 to 1, shows the change.
    const LONG oldCount = content.m_openWindowCount;
    LONG oldPages[CProjectContent::kOpenWindowSlots];
    std::copy(std::begin(content.m_openWindowPages), std::end(content.m_openWindowPages), oldPages);
    if (document->GetFirstViewPosition() && m_hWndMDIClient)
    {
        // The page windows from the top of the stacking order down; the first eight count.
        LONG count = 0;
        for (HWND child = ::GetWindow(m_hWndMDIClient, GW_CHILD);
             child && count < CProjectContent::kOpenWindowSlots; child = ::GetWindow(child, GW_HWNDNEXT))
        {
            // The children of the MDI client are frames, so the view is sought as the first child
            // of each. FromHandlePermanent gives null for a window without a permanent object, and
            // the cast then passes over it; such a frame takes up no slot.
            auto* view =
                dynamic_cast<CKorvolibView*>(CWnd::FromHandlePermanent(::GetWindow(child, GW_CHILD)));
            if (view)
                content.m_openWindowPages[count++] = view->m_nPage;
        }
        content.m_openWindowCount = count;
    }
    if (content.m_openWindowCount != oldCount ||
        !std::equal(std::begin(oldPages), std::end(oldPages), std::begin(content.m_openWindowPages)))
        m_windowLayoutChanged = TRUE;
    // Dock state and bar switches are taken over at each capture but not compared; they are
    // reported as a change only if m_windowLayoutChanged is already set.
    GetDockState(GetProjectFiles().m_dockState);
    std::copy(std::begin(m_barVisible), std::end(m_barVisible), std::begin(content.m_layoutSwitches));
    // Asking clears the flag: a caller that gets TRUE has to save, since the next call returns
    // FALSE unless something changed again.
    const BOOL changed = m_windowLayoutChanged;
    m_windowLayoutChanged = FALSE;
    return changed;
}

// Opens one page window and gives it its saved placement. FALSE means that there is no template or
// that no frame could be made; a frame whose view is not found still counts as opened.
BOOL CMainFrame::OpenPageWindowForRestore(CKorvolibDoc& document, int page)
{
    CKorvoDocTemplate* pageTemplate =
        CKorvolibApp::GetApp() ? CKorvolibApp::GetApp()->m_pProjectTemplate : nullptr;
    if (!pageTemplate)
        return FALSE;
    // CreateNewFrame has no argument for the page, so the number must stand in the document before
    // the call.
    document.m_nPageToOpen = static_cast<WORD>(page);
    document.m_bNextWindowMdi = TRUE;
    CFrameWnd* child = pageTemplate->CreateNewFrame(&document, nullptr);
    if (!child)
        return FALSE;
    pageTemplate->InitialUpdateFrame(child, &document, TRUE);
    CKorvolibView* view = FindPageView(document, page);
    if (!view)
        return TRUE;
    // The page's own record: show state, the rectangle when it holds one, zoom and scroll.
    if (CComplexWindowPos* record = document.GetPageWindowState(page); record && child != this)
    {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        child->GetWindowPlacement(&placement);
        placement.flags = 0;
        // The range 1 to 3 covers SW_SHOWNORMAL, SW_SHOWMINIMIZED and SW_SHOWMAXIMIZED. A record
        // still at 0 would mean SW_HIDE and is raised to 1, so the window cannot come up hidden.
        placement.showCmd = static_cast<UINT>(std::clamp<LONG>(record->m_showState, 1, 3));
        if (record->m_flags & CComplexWindowPos::kRectValid)
            placement.rcNormalPosition = record->m_rect;
        else
            record->m_rect = placement.rcNormalPosition;
        child->SetWindowPlacement(&placement);
        // Comes after SetWindowPlacement, so that IsZoomed already tells the restored state.
        view->RestoreWindowState(*record, child->IsZoomed());
    }
    view->m_bKeepState = TRUE;
    return TRUE;
}

void CMainFrame::RestoreLayout()
{
    CKorvolibDoc* document = ProjectOf(*this);
    if (!document)
        return;
    CProjectContent& content = document->Content();
    m_windowLayoutChanged = FALSE;
    for (;;)
    {
        // The search starts from the first view each time, because destroying a window takes its
        // view out of the document's list and a kept position would no longer hold. It ends when
        // no view is left or when the view's frame is the main window itself.
        POSITION position = document->GetFirstViewPosition();
        CView* view = position ? document->GetNextView(position) : nullptr;
        CFrameWnd* pageWindow = view ? view->GetParentFrame() : nullptr;
        if (!pageWindow || pageWindow == this)
            break;
        pageWindow->DestroyWindow();
    }

    // The main window's placement, without recording it back.
    m_layoutTracking = FALSE;
    CComplexWindowPos& record = content.m_mainWindowPos;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(&placement);
    placement.flags = 0;
    placement.showCmd = static_cast<UINT>(std::clamp<LONG>(record.m_showState, 1, 3));
    if (record.m_flags & CComplexWindowPos::kRectValid)
        placement.rcNormalPosition = record.m_rect;
    else
        record.m_rect = placement.rcNormalPosition;
    SetWindowPlacement(&placement);
    m_layoutTracking = TRUE;
    // Toggling is done only when the saved and the present mode differ. Tracking is on again by
    // now, so ToggleFullScreen writes the flag back, with the value the record already holds.
    if (((record.m_flags & kFullScreenFlag) != 0) != (m_fullScreen != 0))
        ToggleFullScreen();

    for (CControlBar* bar :
         {static_cast<CControlBar*>(&m_wndToolBar), static_cast<CControlBar*>(&m_wndArrangeBar),
          static_cast<CControlBar*>(&m_wndRunBar)})
        ShowControlBar(bar, FALSE, FALSE);
    SetDockState(GetProjectFiles().m_dockState);

    // The last saved page first, so that the first ends on top.
    const int count = std::clamp<LONG>(content.m_openWindowCount, 0, CProjectContent::kOpenWindowSlots);
    for (int slot = count - 1; slot >= 0; --slot)
    {
        // The first page that cannot be opened ends the restore with a message; windows opened
        // before it stay.
        if (!OpenPageWindowForRestore(*document, content.m_openWindowPages[slot]))
        {
            AfxMessageBox(AFX_IDP_FAILED_TO_CREATE, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }

    document->UpdateAllViews(nullptr);
    // The reverse of the copy in CaptureLayout; it must precede ApplyBarFlags, which shows the
    // bars.
    std::copy(std::begin(content.m_layoutSwitches), std::end(content.m_layoutSwitches),
              std::begin(m_barVisible));
    ApplyBarFlags();
    m_barsRepaintPending = TRUE;
    // Starts the save period anew, so the timer does not soon write back what was just restored.
    m_lastLayoutSave = ::GetTickCount();
}

void CMainFrame::ApplyBarFlags()
{
    ShowBars();
    RecalcLayout();
}

// ---- Full-screen mode

void CMainFrame::ToggleFullScreen()
{
    const BOOL on = !m_fullScreen;
    // Measured at each switch, so a changed screen resolution is taken up. OnGetMinMaxInfo reads
    // this rectangle, which therefore has to be set before the window grows.
    m_fullScreenRect = CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    if (!on && m_pMenuFrame && ::IsWindow(m_pMenuFrame->m_hWnd))
    {
        m_pMenuFrame->ShowWindow(SW_HIDE);
        m_pMenuFrame->m_shown = FALSE;
    }
    // Set before the window changes size, because OnGetMinMaxInfo and OnWindowPosChanged ask it
    // when the messages of that change arrive.
    m_fullScreen = on ? 1 : 0;
    // The desktop keeps a window's caption on the screen: the window layer's full-screen
    // state takes the whole screen instead.
    ::SetWindowFullScreen(m_hWnd, on);
    if (m_layoutTracking)
    {
        if (CKorvolibDoc* document = ProjectOf(*this))
        {
            BYTE& flags = document->Content().m_mainWindowPos.m_flags;
            // Touches its own bit only: 0x01 becomes 0x11 when switched on and 0x01 again when
            // switched off.
            flags = static_cast<BYTE>(on ? flags | kFullScreenFlag : flags & ~kFullScreenFlag);
            m_windowLayoutChanged = TRUE;
        }
    }
}

// ---- Window messages

void CMainFrame::OnWindowPosChanged(WINDOWPOS* windowPos)
{
    CMDIFrameWnd::OnWindowPosChanged(windowPos);
    CKorvolibDoc* document = ProjectOf(*this);
    // Full-screen mode is no placement of the user's.
    if (!m_layoutTracking || !document || !windowPos || m_fullScreen)
        return;
    CComplexWindowPos& record = document->Content().m_mainWindowPos;
    // A copy, not a reference: the record is changed in place below and compared with this state
    // at the end.
    const CComplexWindowPos before = record;
    if (IsIconic())
        record.m_showState = CComplexWindowPos::showMinimized;
    else if (IsZoomed())
        record.m_showState = CComplexWindowPos::showMaximized;
    else
    {
        record.m_showState = CComplexWindowPos::showNormal;
        // The rectangle is taken only from a normal window that was moved or sized. Minimized or
        // maximized, the record keeps the last normal rectangle, which is what RestoreLayout needs
        // for rcNormalPosition.
        if (!(windowPos->flags & SWP_NOMOVE) || !(windowPos->flags & SWP_NOSIZE))
        {
            CRect window;
            GetWindowRect(&window);
            record.m_rect = window;
        }
        record.m_flags |= CComplexWindowPos::kRectValid;
    }
    if (record.m_showState != before.m_showState || record.m_flags != before.m_flags ||
        CRect(record.m_rect) != CRect(before.m_rect))
        m_windowLayoutChanged = TRUE;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CMDIFrameWnd::OnGetMinMaxInfo(info);
    if (m_fullScreen && info)
    {
        // Lets the window be sized up to the whole screen in full-screen mode; otherwise the
        // limits of the base class stand.
        info->ptMaxTrackSize.x = m_fullScreenRect.right - m_fullScreenRect.left;
        info->ptMaxTrackSize.y = m_fullScreenRect.bottom - m_fullScreenRect.top;
    }
}

BOOL CMainFrame::OnQueryEndSession()
{
    // The window may be gone (and this object with it) once the close is through.
    SendMessage(WM_CLOSE, 0, 0);
    // SendMessage returns once the close has been handled, so the flag already holds the answer.
    // FALSE refuses the end of the session when the window stayed open. No member may be used
    // here.
    return IsMainFrameDestroyed();
}
