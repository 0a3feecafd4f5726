/*
 * Opens the page list dialog over a project and installs the lists it gives back in place of the
 * document's own. OnPageList fills a request, the installed PageListDialogs object runs the dialog
 * on it, and InstallPageLists swaps the edited pages in before any chosen page is opened. The page
 * arrays hold plain pointers, so each hand-over appends them to the new owner and then empties the
 * source. Page windows are matched to the new pages through m_pView, which must therefore be read
 * before it is cleared.
 */
#include "korvo/app/detail/PageListDialogs.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/ComplexWindowPos.h"

#include "platform/ui/FrameWnd.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <vector>

namespace
{
PageListDialogs g_defaultDialogs;

// The elements are deleted as COnePage, so the array may hold nothing else. It ends empty, ready
// to take new pages or to be destroyed.
void DeletePages(CObArray& pages)
{
    for (int i = 0; i < pages.GetSize(); ++i)
        delete static_cast<COnePage*>(pages.GetAt(i));
    pages.RemoveAll();
}

// The open project as the page list sees it.
class DocumentPageList : public PageListDocument
{
public:
    // Only references are kept, so the adapter must not outlive the frame or the document. Run
    // keeps it on the stack for one dialog.
    DocumentPageList(CMainFrame& frame, CKorvolibDoc& document) : m_frame(frame), m_document(document) {}
    // This is the document's live array, not a copy.
    CObArray& GetPages() override { return m_document.Content().m_pages; }
    // The removed pages are the document's recycle bin of screens.
    CObArray& GetRemovedPages() override { return m_document.Content().m_dbObjects2; }
    BOOL IsRepositoryProject() override { return m_document.m_loadedFromDatabase; }
    BOOL AllowsChanges() override { return m_document.IsProjectChangeAllowed(); }
    void RemapFontsAndBitmaps(const CObArray& items) override { m_document.RemapPageFontsAndBitmaps(items); }
    void ClearFindResults() override { m_frame.ClearFindResults(); }
    UINT GetPageFormat() override
    {
        // Without an application object the format is 0.
        CKorvolibApp* app = CKorvolibApp::GetApp();
        return app ? app->m_cfFullPage : 0;
    }

private:
    CMainFrame& m_frame;
    CKorvolibDoc& m_document;
};

// Goes page by page, item by item, in list order. No entry is checked for null, so the lists must
// be filled with real pages, items and objects.
template <typename Visit> void ForEachObject(CObArray& pages, Visit visit)
{
    for (int p = 0; p < pages.GetSize(); ++p)
    {
        auto* page = static_cast<COnePage*>(pages.GetAt(p));
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            for (int j = 0; j < item->GetObjectCount(); ++j)
                visit(*page, *item->GetObject(j));
        }
    }
}
} // namespace

PageListRequest::~PageListRequest()
{
    // After InstallPageLists both arrays are empty and nothing is deleted here. Copies that were
    // not taken, as when the dialog is cancelled or editing is not allowed, end here.
    DeletePages(pages);
    DeletePages(removedPages);
}

int PageListDialogs::Run(CMainFrame& frame, CKorvolibDoc& document, PageListRequest& request)
{
    DocumentPageList pages(frame, document);
    // Template pages are never opened on their own in run mode.
    CPageList dialog(&frame, &pages, !request.editable, static_cast<int>(request.maxPageWindows),
                     request.runMode);
    dialog.m_strPreselect = request.preselection;
    const int result = static_cast<int>(dialog.DoModal());
    // Without copies the request's arrays stay empty and edited stays FALSE. That keeps the frame
    // from replacing the project's pages with empty lists.
    if (dialog.m_bCopiesMade)
    {
        dialog.TakeCopies(request.pages, request.removedPages);
        request.changeLists = std::move(dialog.m_changeLists);
        request.edited = TRUE;
    }
    request.chosen = dialog.m_chosen;
    request.propertiesChanged = dialog.m_bPropertiesChanged;
    request.deleted = dialog.m_bDeleted;
    request.added = dialog.m_bAdded;
    request.pasted = dialog.m_bPasted;
    request.pageSetChanged = dialog.m_bPageSetChanged;
    return result;
}

// Value changes reach the matching buttons on every page, while renames touch only the template
// page itself. The caller passes the lists already installed, because the template is looked up in
// them by name.
void ApplyTemplateValueChanges(CObArray& pages, const PageChangeMap& changeLists)
{
    for (const auto& entry : changeLists)
    {
        // (Named, not bound: the lambdas below capture them.)
        const std::string& name = entry.first;
        const PageChangeLists& lists = entry.second;
        // An entry whose template is not in the list is skipped whole.
        COnePage* templatePage = FindTemplatePage(pages, name.c_str());
        if (!templatePage)
            continue;
        if (!lists.valueChanges.empty())
            ForEachObject(pages, [&](COnePage&, CKisRect& object) {
                auto* button = dynamic_cast<CSwitchTemplate*>(&object);
                if (!button || button->m_targetName != name.c_str())
                    return;
                // The changes apply in order, so each index counts in the list as the earlier
                // changes left it. With four slots (enable and three values), change 1 removes
                // slot 2 and leaves three; a following change 2 would need slot 3 and is ignored.
                for (LONG change : lists.valueChanges)
                {
                    // Slot 0 is the enable variable; value i has slot i + 1.
                    if (change < 0)
                    {
                        // A negative change makes the lists one slot longer.
                        button->ResizeParameterLists(button->m_varNames.GetSize() + 1);
                    }
                    else if (change + 1 < button->m_varNames.GetSize())
                    {
                        // Names and variables are parallel lists, so the same slot must leave
                        // both.
                        button->m_varNames.RemoveAt(change + 1);
                        button->m_vars.erase(button->m_vars.begin() + change + 1);
                    }
                }
            });
        // Old and new names alternate: {"a", "b"} turns "@a" into "@b". The bound r + 1 leaves out
        // a last name that has no partner.
        for (std::size_t r = 0; r + 1 < lists.valueRenames.size(); r += 2)
        {
            const CString from = "@" + lists.valueRenames[r];
            const CString to = "@" + lists.valueRenames[r + 1];
            // A list of one page lets ForEachObject walk just the template. It only borrows the
            // pointer, which stays owned by the project's list.
            CObArray one;
            one.Add(templatePage);
            ForEachObject(one, [&](COnePage&, CKisRect& object) {
                // A variable without a name gives null and is passed over before the comparison.
                for (int v = 0; v < object.GetVarCount(); ++v)
                    if (const char* varName = object.GetVarName(v); varName && from == varName)
                        object.SetVarName(v, to);
            });
            one.RemoveAll();
        }
    }
}

template <> CSeam<PageListDialogs>::Slot CSeam<PageListDialogs>::s_slot{&g_defaultDialogs};

void CMainFrame::OnPageList()
{
    if (!IsCommandAllowed(ID_WINDOW_NEW))
        return;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    PageListRequest request;
    request.editable = CanEditPages();
    request.maxPageWindows = m_maxPageWindows;
    request.runMode = m_runFlag != 0;
    // With no active window, another kind of view or no page behind it, the preselection stays
    // empty.
    if (CMDIChildWnd* child = MDIGetActive())
        if (auto* view = dynamic_cast<CKorvolibView*>(child->GetActiveView()))
            if (const COnePage* page = document->Content().GetPage(view->m_nPage))
                request.preselection = page->m_strName;
    const int result = CSeam<PageListDialogs>::Get()->Run(*this, *document, request);
    // Any other result, such as a cancel, drops the edited copies with the request.
    if (result != IDOK && result != PageListDialogs::kClosed)
        return;
    // A page list that may not be edited here is not taken, whatever the dialog did.
    if (request.edited && request.editable)
        InstallPageLists(*document, request);
    if (result != IDOK)
        return;
    // The lists are installed by now, so an index chosen in an edited list meets the page it was
    // chosen for.
    for (int index : request.chosen)
    {
        // The oldest page windows close when the maximum is reached.
        m_pageIndex = index;
        OnOpenPage();
    }
}

// Takes the pages out of the request and leaves its arrays empty. The order matters: match the
// views, close orphaned windows, replace the pages, apply the template changes, then rebind the
// views.
void CMainFrame::InstallPageLists(CKorvolibDoc& document, PageListRequest& request)
{
    CProjectContent& content = document.Content();
    const int oldCount = content.m_pages.GetSize();
    // The page windows follow their pages into the new list; a window whose page is gone
    // closes before the old pages are deleted.
    std::vector<std::pair<CKorvolibView*, int>> kept;
    // Windows are only gathered during the walk and closed after it, so that none is destroyed
    // while the view position is in use.
    std::vector<CFrameWnd*> orphaned;
    POSITION position = document.GetFirstViewPosition();
    while (position)
    {
        auto* view = dynamic_cast<CKorvolibView*>(document.GetNextView(position));
        if (!view)
            continue;
        int found = -1;
        // The copies still carry the view of the page they came from. The first page with this
        // view wins.
        for (int i = 0; i < request.pages.GetSize() && found < 0; ++i)
            if (static_cast<COnePage*>(request.pages.GetAt(i))->m_pView == view)
                found = i;
        if (found >= 0)
            kept.emplace_back(view, found);
        else if (CFrameWnd* pageWindow = view->GetParentFrame(); pageWindow && pageWindow != this)
            orphaned.push_back(pageWindow);
    }
    for (CFrameWnd* pageWindow : orphaned)
        pageWindow->DestroyWindow();

    // Views in kept still refer to the old pages until they are rebound below, so nothing in
    // between may make them use their page.
    DeletePages(content.m_pages);
    content.m_pages.Append(request.pages);
    request.pages.RemoveAll();
    DeletePages(content.m_dbObjects2);
    content.m_dbObjects2.Append(request.removedPages);
    request.removedPages.RemoveAll();
    // The copied view pointers have served for the matching. They are cleared in both lists before
    // the kept views are bound anew.
    for (CObArray* list : {&content.m_pages, &content.m_dbObjects2})
        for (int i = 0; i < list->GetSize(); ++i)
            static_cast<COnePage*>(list->GetAt(i))->m_pView = nullptr;
    ApplyTemplateValueChanges(content.m_pages, request.changeLists);
    for (const auto& [view, index] : kept)
    {
        // The index must be set first, since the page may have moved in the list.
        view->m_nPage = index;
        view->RebindToNewPages();
    }
    document.PurgeFontsAndBitmaps(true, true, true, false);
    m_configChanged[kPagesChanged] = TRUE;
    // The errors of the last check name pages by their place in the old list.
    ClearFindResults();
    // Every page gets a position entry. The list only grows here; entries left over from a longer
    // page list remain.
    while (content.m_pagePositions.GetSize() < content.m_pages.GetSize())
        content.m_pagePositions.Add(new CComplexWindowPos);
    // Only a changed number of pages sets these flags, not a new order or changed contents.
    if (content.m_pages.GetSize() != oldCount)
    {
        m_windowLayoutChanged = TRUE;
        document.m_settingsChanged = TRUE;
    }
}
