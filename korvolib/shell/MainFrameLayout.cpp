// The item windows: opening one on an item, closing them, and the window layout the document
// keeps (stored before a save and at closing, restored after a read and on command 1132).
#include "korvolib/shell/MainFrame.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneLib.h"
#include "korvolib/view/KorvolibView.h"

#include "korvo/util/ProgramLog.h"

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
// Copies the item windows into the document's view entries and builds them again from there.
// StoreLayout walks the windows topmost first and writes placement, group, item and scroll
// position to entries 0 to 7. RestoreLayout closes what is open and recreates the entries from
// last to first, so the stacking comes out the same. OpenItemWindow hands the item to the new view
// through the document's current group and item, which must be set before the frame is made.
// HoldsItem and HasArea check stored values before they are used.
bool HasArea(const RECT& rect)
{
    return rect.right > rect.left && rect.bottom > rect.top;
}

// The group is checked before GetGroup is called with it, so the order of the conditions matters.
// LONG parameters take the stored entries unconverted.
bool HoldsItem(const CKorvolibDoc& document, LONG group, LONG item)
{
    return group >= 0 && group < document.GetGroupCount() && item >= 0 &&
           item < document.GetGroup(static_cast<int>(group))->GetItemCount();
}
} // namespace

// Null for a null child, for a frame without an active view and for a view of another class.
CKorvolibView* CMainFrame::ViewOf(CMDIChildWnd* child)
{
    return child ? dynamic_cast<CKorvolibView*>(child->GetActiveView()) : nullptr;
}

std::vector<CMDIChildWnd*> CMainFrame::ItemWindowsTopmostFirst() const
{
    std::vector<CMDIChildWnd*> windows;
    if (!m_hWndMDIClient)
        return windows;
    // GW_CHILD gives the topmost child of the MDI client and GW_HWNDNEXT the one below it, which
    // yields the promised order.
    for (HWND child = ::GetWindow(m_hWndMDIClient, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        // The permanent lookup makes no temporary wrapper, so a window without its own frame
        // object gives null and is left out.
        auto* frame = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(child));
        if (frame && ViewOf(frame))
            windows.push_back(frame);
    }
    return windows;
}

CMDIChildWnd* CMainFrame::OpenItemWindow(int group, int item)
{
    CKorvolibDoc* document = GetLibraryDocument();
    CDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    if (!docTemplate || !HoldsItem(*document, group, item))
        return nullptr;
    // A new view takes the document's current item.
    document->m_nCurrentGroup = static_cast<WORD>(group);
    document->m_nCurrentItem = static_cast<WORD>(item);
    CFrameWnd* frame = docTemplate->CreateNewFrame(document, nullptr);
    if (!frame)
        return nullptr;
    docTemplate->InitialUpdateFrame(frame, document, TRUE);
    return dynamic_cast<CMDIChildWnd*>(frame);
}

void CMainFrame::CloseItemWindows()
{
    CKorvolibDoc* document = GetLibraryDocument();
    if (!document)
        return;
    // The library stays open without windows.
    const BOOL autoDelete = document->m_bAutoDelete;
    // With the flag set, an MFC document deletes itself when its last view goes, and the loop
    // would then read the views of a deleted document.
    document->m_bAutoDelete = FALSE;
    while (!document->Views().empty())
    {
        CFrameWnd* frame = document->Views().front()->GetParentFrame();
        // The count shows whether DestroyWindow really removed a view; without progress the loop
        // ends instead of running forever.
        const std::size_t before = document->Views().size();
        if (!frame)
            break;
        frame->DestroyWindow();
        if (document->Views().size() >= before)
            break;
    }
    document->m_bAutoDelete = autoDelete;
}

void CMainFrame::StoreLayout(CKorvolibDoc& document)
{
    // Without a main window there are no rectangles to read, and the document keeps the layout it
    // has.
    if (!::IsWindow(m_hWnd))
        return;
    int stored = 0;
    if (!document.Views().empty())
    {
        for (CMDIChildWnd* child : ItemWindowsTopmostFirst())
        {
            if (stored >= kMaxItemWindows)
                break;
            CKorvolibView* view = ViewOf(child);
            if (!view || view->GetDocument() != &document)
                continue;
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            CRect rect;
            // GetWindowRect gives screen coordinates, but MoveWindow on a child expects those of
            // the MDI client. With the client's origin at (100,150), a window at (110,180) is
            // stored at (10,30).
            child->GetWindowRect(&rect);
            ::ScreenToClient(m_hWndMDIClient, reinterpret_cast<POINT*>(&rect.left));
            ::ScreenToClient(m_hWndMDIClient, reinterpret_cast<POINT*>(&rect.right));
            placement.rcNormalPosition = rect;
            // For an iconic or zoomed window the rectangle is not its normal one; RestoreLayout
            // uses the rectangle only with SW_SHOWNORMAL.
            placement.showCmd =
                child->IsIconic() ? SW_SHOWMINIMIZED : (child->IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
            document.SetViewPlacement(stored, placement, view->m_nGroup, view->m_nItem);
            document.SetViewScroll(stored, view->GetScrollPosition());
            ++stored;
        }
    }
    // Without views the count becomes 0, so a later restore opens no window.
    document.m_nStoredViews = stored;

    WINDOWPLACEMENT main{};
    main.length = sizeof main;
    CRect rect;
    GetWindowRect(&rect);
    main.rcNormalPosition = rect;
    // A minimized main window is stored as maximized, so a restore from this entry does not bring
    // it up as an icon.
    main.showCmd = IsIconic() || IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    document.SetFramePlacement(main);
    document.m_bToolBarShown = m_barShown[0];
    document.m_bObjectBarShown = m_barShown[1];
    document.m_bStatusBarShown = m_barShown[2];
}

void CMainFrame::RestoreLayout()
{
    CKorvolibDoc* document = GetLibraryDocument();
    if (!document)
        return;
    CloseItemWindows();

    const WINDOWPLACEMENT& main = document->m_framePlacement;
    // Only 1 to 3 pass. A stored 0 would be SW_HIDE and would make the main window vanish.
    if (main.showCmd >= SW_SHOWNORMAL && main.showCmd <= SW_SHOWMAXIMIZED)
    {
        const UINT own = IsIconic() || IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        if (main.showCmd != own)
            ShowWindow(static_cast<int>(main.showCmd));
        if (main.showCmd == SW_SHOWNORMAL && HasArea(main.rcNormalPosition))
            MoveWindow(&main.rcNormalPosition);
    }

    // The stored layout is file data: entries beyond the eight windows, or naming a group or
    // item the library does not hold, are skipped.
    const int count = static_cast<int>(std::clamp<LONG>(document->m_nStoredViews, 0, kMaxItemWindows));
    // Skipped entries make the position in the vector differ from the entry number, so each window
    // carries its own.
    struct Opened
    {
        CMDIChildWnd* child;
        int entry;
    };
    std::vector<Opened> opened;
    // With three entries the windows are made in the order 2, 1, 0.
    for (int entry = count - 1; entry >= 0; --entry)
    {
        const LONG group = document->m_viewGroups[entry];
        const LONG item = document->m_viewItems[entry];
        if (!HoldsItem(*document, group, item))
        {
            if (CLogErrorArray* log = GetProgramLog())
                log->AddError("A stored item window names an item the library does not hold; it is skipped.");
            continue;
        }
        CMDIChildWnd* child = OpenItemWindow(static_cast<int>(group), static_cast<int>(item));
        if (!child)
        {
            AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
            // Unlike an unknown item, a window that cannot be made ends the opening; those already
            // made still get their placement below.
            break;
        }
        opened.push_back({child, entry});
    }
    // Windows made later lie above the earlier ones: entry 0 ends on top.
    for (const Opened& window : opened)
    {
        // Placements wait until the windows exist: when another MDI child is activated while the
        // active one is maximized, Windows passes the maximized state on to it.
        const WINDOWPLACEMENT& placement = document->m_viewPlacements[window.entry];
        if (placement.showCmd == SW_SHOWNORMAL && HasArea(placement.rcNormalPosition))
            window.child->MoveWindow(&placement.rcNormalPosition);
        if (placement.showCmd == SW_SHOWMINIMIZED)
            window.child->ShowWindow(SW_SHOWMINIMIZED);
        else if (placement.showCmd == SW_SHOWMAXIMIZED)
            MDIMaximize(window.child);
        // Scrolling comes after sizing because the scroll range depends on the client size.
        if (CKorvolibView* view = ViewOf(window.child))
            view->ScrollToPosition(document->m_viewScroll[window.entry]);
    }

    document->UpdateAllViews(nullptr);
    m_barShown[0] = document->m_bToolBarShown ? 1 : 0;
    m_barShown[1] = document->m_bObjectBarShown ? 1 : 0;
    m_barShown[2] = document->m_bStatusBarShown ? 1 : 0;
    ShowBars();
}
