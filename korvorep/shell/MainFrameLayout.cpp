// The report windows: making one for a report, closing them, and the window layout the
// document keeps (captured at closing, restored after loading and on command 1132).
#include "korvorep/shell/MainFrame.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/ReportViewLink.h"

#include "platform/ui/DocTemplate.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

namespace
{
UINT ShowStateOf(const CWnd& window)
{
    if (window.IsIconic())
        return SW_SHOWMINIMIZED;
    if (window.IsZoomed())
        return SW_SHOWMAXIMIZED;
    return SW_SHOWNORMAL;
}

bool HasArea(const RECT& rect)
{
    return rect.right > rect.left && rect.bottom > rect.top;
}

ReportViewLink* ViewOf(CMDIChildWnd* child)
{
    return child ? dynamic_cast<ReportViewLink*>(child->GetActiveView()) : nullptr;
}
} // namespace

std::vector<CMDIChildWnd*> CMainFrame::ReportWindowsTopmostFirst() const
{
    std::vector<CMDIChildWnd*> windows;
    if (!m_hWndMDIClient)
        return windows;
    for (HWND child = ::GetWindow(m_hWndMDIClient, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        auto* frame = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(child));
        if (frame && ViewOf(frame))
            windows.push_back(frame);
    }
    return windows;
}

CMDIChildWnd* CMainFrame::CreateReportWindow(int report)
{
    CKorvolibDoc* document = GetReportDocument();
    CDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    if (!docTemplate)
        return nullptr;
    m_nNextViewReport = report;
    document->m_wCurrentReport = static_cast<WORD>(report);
    CFrameWnd* frame = docTemplate->CreateNewFrame(document, nullptr);
    if (!frame)
        return nullptr;
    docTemplate->InitialUpdateFrame(frame, document, TRUE);
    return dynamic_cast<CMDIChildWnd*>(frame);
}

void CMainFrame::CloseReportWindows()
{
    for (CMDIChildWnd* child : ReportWindowsTopmostFirst())
        child->DestroyWindow();
}

void CMainFrame::OnCloseWindows()
{
    CloseReportWindows();
}

void CMainFrame::CaptureWindowLayout(CKorvolibDoc& document)
{
    if (!::IsWindow(m_hWnd))
        return;
    const std::vector<CMDIChildWnd*> windows = ReportWindowsTopmostFirst();
    // Of more windows than the layout holds, the topmost ones are kept.
    const int count = std::min<int>(static_cast<int>(windows.size()), ReportWindowLayout::kWindows);
    for (int slot = 0; slot < count; ++slot)
    {
        CMDIChildWnd* child = windows[slot];
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        child->GetWindowPlacement(&placement);
        placement.showCmd = ShowStateOf(*child);
        ReportViewLink* view = ViewOf(child);
        document.SetViewPlacement(slot, placement, static_cast<DWORD>(view->GetReportNumber()));
        document.SetViewScroll(slot, view->GetScrollPosition());
        document.m_layout.zooms[slot] = static_cast<DWORD>(view->GetZoom());
    }
    document.m_layout.windowCount = static_cast<DWORD>(count);
    WINDOWPLACEMENT main{};
    main.length = sizeof main;
    GetWindowPlacement(&main);
    main.showCmd = ShowStateOf(*this);
    document.SetFramePlacement(main);
    for (int i = 0; i < 3; ++i)
        document.m_layout.barSwitches[i] = static_cast<DWORD>(m_barSwitches[i]);
}

void CMainFrame::OnApplyLayout()
{
    RestoreWindowLayout();
}

void CMainFrame::RestoreWindowLayout()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document)
        return;
    CloseReportWindows();
    const ReportWindowLayout& layout = document->m_layout;

    // The main window: its show state where it differs, its rectangle when it is normal. A
    // layout that names no state or no area leaves it as it is.
    const WINDOWPLACEMENT& main = layout.mainPlacement;
    if (main.showCmd >= SW_SHOWNORMAL && main.showCmd <= SW_SHOWMAXIMIZED)
    {
        const UINT own = IsIconic() || IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        if (main.showCmd != own)
            ShowWindow(static_cast<int>(main.showCmd));
        if (main.showCmd == SW_SHOWNORMAL && HasArea(main.rcNormalPosition))
            MoveWindow(&main.rcNormalPosition);
    }

    const int count = static_cast<int>(std::min<DWORD>(layout.windowCount, ReportWindowLayout::kWindows));
    std::vector<CMDIChildWnd*> created;
    for (int slot = count - 1; slot >= 0; --slot)
    {
        const DWORD report = layout.reports[slot];
        CMDIChildWnd* child = report < static_cast<DWORD>(document->GetReportCount())
                                  ? CreateReportWindow(static_cast<int>(report))
                                  : nullptr;
        if (!child)
        {
            AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        created.push_back(child);
    }
    // The windows in the order they were made take the entries from the last to the first.
    for (std::size_t i = 0; i < created.size(); ++i)
    {
        const int slot = count - 1 - static_cast<int>(i);
        CMDIChildWnd* child = created[i];
        const WINDOWPLACEMENT& placement = layout.placements[slot];
        if (placement.showCmd == SW_SHOWNORMAL && HasArea(placement.rcNormalPosition))
            child->MoveWindow(&placement.rcNormalPosition);
        if (placement.showCmd == SW_SHOWMINIMIZED)
            child->ShowWindow(SW_SHOWMINIMIZED);
        else if (placement.showCmd == SW_SHOWMAXIMIZED)
            MDIMaximize(child);
        if (ReportViewLink* view = ViewOf(child))
        {
            view->SetZoom(layout.zooms[slot] >= 1 ? static_cast<LONG>(layout.zooms[slot]) : 1);
            view->SetScrollPosition(layout.scroll[slot]);
        }
    }

    // A layout without windows (a file saved with none open, or written by a program) would
    // leave the opened report out of sight: its first report is shown.
    if (created.empty() && count == 0 && !m_bCommandLineRun && document->GetReportCount() > 0)
        CreateReportWindow(0);

    document->RebuildFontsAndBitmaps(TRUE, TRUE, TRUE, FALSE);
    document->UpdateAllViews(nullptr);
    for (int i = 0; i < 3; ++i)
        m_barSwitches[i] = layout.barSwitches[i] ? 1 : 0;
    ShowBars();
}
