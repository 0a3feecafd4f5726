// The organiser's result applied: the working copy taken over or dropped, the tables kept in
// step, the item windows closed, rebound and opened for the chosen items.
#include "korvolib/shell/MainFrame.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/shell/LibraryOrganizerDlg.h"
#include "korvolib/view/KorvolibView.h"

#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Settles an organiser session by the dialog's result. Cancel deletes the groups of the working
// copy and stops; IDOK and IDCLOSE take over an edited copy, then close or rebind the item windows
// and update the document's flags; IDOK also opens the chosen items. The order matters, because
// views hold pointers to items of the old groups and must be closed or bound anew once those are
// deleted. Windows that already show a chosen item are kept, and others make room for the new
// ones.
void CMainFrame::ApplyOrganizer(CLibraryOrganizerDlg& dialog, int result)
{
    CKorvolibDoc& document = dialog.m_document;
    if (result == IDCANCEL)
    {
        DeleteLibraryGroups(*document.m_pWorkingCopy);
        return;
    }
    if (result != IDOK && result != IDCLOSE)
        return;
    if (dialog.m_bEdited)
    {
        // The old groups are deleted first, then the two pointers change places, so m_pGroups now
        // holds the edited groups. Until the views are closed or rebound below, their m_pItem
        // still points to a deleted item.
        DeleteLibraryGroups(*document.m_pGroups);
        std::swap(document.m_pGroups, document.m_pWorkingCopy);
    }
    // A negative current group from the dialog is kept as group 0.
    m_nOrganizerGroup = std::max(0, dialog.m_nCurrentGroup);
    if (dialog.m_bStructureChanged)
        document.m_bStructureChanged = 1;
    // The windows let go of the items of the replaced groups before anything else happens.
    if (dialog.m_bDeleted)
    {
        document.m_bContentChanged = 1;
        // Deleting shifts the numbers behind the gap: with group 1 gone, the former group 2 is
        // group 1. A view's stored numbers could then name another item, so rebinding is no option
        // here.
        CloseItemWindows();
    }
    else
    {
        if (dialog.m_bRenamedOrAdded || dialog.m_bTablesChanged)
            document.m_bContentChanged = 1;
        for (CView* view : std::vector<CView*>(document.Views()))
        {
            if (auto* itemView = dynamic_cast<CKorvolibView*>(view))
            {
                // The same numbers are looked up again in the groups now in place; this also
                // empties the view's selection and undo steps.
                itemView->BindItem(itemView->m_nGroup, itemView->m_nItem);
                // A renamed item's window shows the new name at once.
                if (CFrameWnd* frame = itemView->GetParentFrame())
                    frame->OnUpdateFrameTitle(TRUE);
            }
        }
    }
    if (dialog.m_bTablesChanged || dialog.m_bDeleted)
        document.PurgeFontsAndBitmaps(TRUE, TRUE, dialog.m_bTablesChanged, TRUE);

    if (result == IDOK && !dialog.m_chosenItems.empty())
    {
        // The two lists run in parallel: entry i of one is the group for entry i of the other.
        m_chosenGroups = dialog.m_chosenGroups;
        m_chosenItems = dialog.m_chosenItems;
        const WORD firstGroup = m_chosenGroups.front();
        const WORD firstItem = m_chosenItems.front();
        // A chosen item that a window shows already keeps that window.
        std::vector<CMDIChildWnd*> keep;
        std::vector<std::pair<WORD, WORD>> open;
        for (std::size_t i = 0; i < m_chosenItems.size(); ++i)
        {
            // The search does not stop at a match, so of two windows on the same item the lower
            // one is kept and the upper one may be closed.
            CMDIChildWnd* showing = nullptr;
            for (CMDIChildWnd* child : ItemWindowsTopmostFirst())
            {
                CKorvolibView* view = ViewOf(child);
                if (view->m_pItem && view->m_nGroup == m_chosenGroups[i] && view->m_nItem == m_chosenItems[i])
                    showing = child;
            }
            if (showing)
                keep.push_back(showing);
            else
                open.emplace_back(m_chosenGroups[i], m_chosenItems[i]);
        }
        // Other windows close, in view order, until the chosen ones fit into eight.
        std::vector<CFrameWnd*> closable;
        for (CView* view : document.Views())
        {
            CFrameWnd* frame = view->GetParentFrame();
            if (std::find(keep.begin(), keep.end(), frame) == keep.end())
                closable.push_back(frame);
        }
        // With 7 windows open, one of them kept, and 3 items to open, two windows close: 7+3 and
        // 6+3 exceed eight, 5+3 fits.
        std::size_t openCount = document.Views().size();
        for (CFrameWnd* frame : closable)
        {
            if (openCount + open.size() <= static_cast<std::size_t>(kMaxItemWindows))
                break;
            frame->DestroyWindow();
            --openCount;
        }
        for (const auto& [group, item] : open)
        {
            // Read before the new view joins the list: only a window opened into an empty frame is
            // maximized.
            const bool first = document.Views().empty();
            CMDIChildWnd* child = OpenItemWindow(group, item);
            if (!child)
            {
                AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
                break;
            }
            if (first)
                MDIMaximize(child);
        }
        // Windows opened later lie on top, so the first chosen item's window, new or kept, is
        // brought forward at the end.
        for (CMDIChildWnd* child : ItemWindowsTopmostFirst())
        {
            CKorvolibView* view = ViewOf(child);
            if (view->m_pItem && view->m_nGroup == firstGroup && view->m_nItem == firstItem)
            {
                if (child->IsIconic())
                    child->ShowWindow(SW_RESTORE);
                MDIActivate(child);
                break;
            }
        }
        m_chosenGroups.clear();
        m_chosenItems.clear();
    }
    document.UpdateAllViews(nullptr);
}
