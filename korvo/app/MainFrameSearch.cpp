// The main window's object search (commands 1222, 1223 and 1225, the station sheet and the
// instance channel's find requests), the active page, and the project information (1248).
#include "korvo/app/MainFrame.h"
#include "korvo/app/ObjectSearch.h"
#include "korvo/app/ProjectInfo.h"
#include "korvo/app/detail/FindDlg.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"

#include "lang/Resource.h"

#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

namespace
{
// Searches the project's pages for objects by name and walks through the hits. SearchPages leaves
// the hits in the pages themselves, while the main window holds only the place in the walk:
// m_searchPage, m_searchHit and the number of pages searched. FindNext and FindPrevious move that
// place, pass over pages without hits and ask before going round; ShowSearchHit then opens the
// page and marks the object. m_searchPagesWithHits switches the walk on and off, so both steps do
// nothing until FindObjects has found something. The active page and the project information are
// served here too.
int HitCount(const CObArray& pages, int page)
{
    return static_cast<const COnePage*>(pages.GetAt(page))->m_hitItems.GetSize();
}
} // namespace

BOOL CMainFrame::HasSearchHits() const
{
    return m_searchPagesWithHits > 0 && CKorvolibDoc::GetCurrent() != nullptr;
}

COnePage* CMainFrame::GetActivePage() const
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    CMDIChildWnd* child = MDIGetActive();
    if (!document || !child)
        return nullptr;
    // The active window may show something other than a page, or a page of another document; both
    // count as no active page.
    auto* view = dynamic_cast<CKorvolibView*>(child->GetActiveView());
    if (!view || view->GetDocument() != document)
        return nullptr;
    CObArray& pages = document->Content().m_pages;
    if (view->m_nPage < 0 || view->m_nPage >= pages.GetSize())
        return nullptr;
    return static_cast<COnePage*>(pages.GetAt(view->m_nPage));
}

void CMainFrame::OnFindObjects()
{
    CFindDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    FindObjects(CFindDlg::SearchKindOf(dialog.m_nKind), dialog.SearchFlags(), dialog.m_strText);
}

void CMainFrame::FindObjects(int kind, int flags, const CString& text)
{
    // The old mark and the old count go before the first return, so that a search without a
    // project or without a hit leaves no earlier walk to continue.
    EndSearchMark();
    m_searchPagesWithHits = 0;
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    CObArray& pages = document->Content().m_pages;
    // The pages opened during the run are not searched: they go with it.
    const BOOL runMode = m_runFlag != 0;
    // With 10 pages at the start of the run and 12 now, a search in run mode covers the first 10;
    // with the run stopped it covers all 12.
    m_searchPageCount =
        runMode ? std::min(m_pagesAtStart, static_cast<int>(pages.GetSize())) : pages.GetSize();
    m_searchPagesWithHits = SearchPages(pages, m_searchPageCount, runMode, kind, flags, text);
    if (m_searchPagesWithHits > 0)
    {
        // -1 stands before the first page: FindNext then skips its step within a page, moves on to
        // page 0 and begins with hit 0.
        m_searchPage = -1;
        FindNext();
        return;
    }
    AfxMessageBox(IDP_NOTHING_FOUND, MB_OK);
}

void CMainFrame::FindNext()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document || m_searchPagesWithHits <= 0)
        return;
    const CObArray& pages = document->Content().m_pages;
    // The page list may have shrunk since the search; its hits name pages by index.
    const int count = std::min(m_searchPageCount, static_cast<int>(pages.GetSize()));
    if (m_searchPage >= 0 && m_searchPage < count)
    {
        // Tries the next hit on the same page first. On a page with 3 hits, hit 2 becomes 3, which
        // fails the test, and the walk goes on to the next page.
        ++m_searchHit;
        if (m_searchHit < HitCount(pages, m_searchPage))
        {
            ShowSearchHit();
            return;
        }
    }
    m_searchHit = 0;
    ++m_searchPage;
    BOOL wrapped = FALSE;
    for (;;)
    {
        while (m_searchPage >= 0 && m_searchPage < count && HitCount(pages, m_searchPage) == 0)
            ++m_searchPage;
        if (m_searchPage >= 0 && m_searchPage < count)
            break;
        // A second end in one step: the hits went meanwhile.
        if (wrapped || AfxMessageBox(IDP_SEARCH_WRAP, MB_YESNO | MB_ICONQUESTION) != IDYES)
        {
            // Answering No ends the walk altogether: the count becomes 0, and further steps return
            // at once until a new search.
            EndSearchWalk();
            return;
        }
        wrapped = TRUE;
        // Starts over from page 0 and may come back to the page just left, as it does when that
        // page alone has hits.
        m_searchPage = 0;
    }
    ShowSearchHit();
}

void CMainFrame::FindPrevious()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document || m_searchPagesWithHits <= 0)
        return;
    const CObArray& pages = document->Content().m_pages;
    const int count = std::min(m_searchPageCount, static_cast<int>(pages.GetSize()));
    if (m_searchPage >= 0 && m_searchPage < count)
    {
        --m_searchHit;
        // The upper bound is tested going backwards too, because the page's hits may have become
        // fewer since the last step.
        if (m_searchHit >= 0 && m_searchHit < HitCount(pages, m_searchPage))
        {
            ShowSearchHit();
            return;
        }
    }
    m_searchHit = -1;
    --m_searchPage;
    BOOL wrapped = FALSE;
    for (;;)
    {
        // Brings the place back into a list that has shrunk: with 5 pages left, a walk that stood
        // on page 8 goes on at page 4. With no pages left it becomes -1, the same as having passed
        // the front.
        if (m_searchPage >= count)
            m_searchPage = count - 1;
        while (m_searchPage >= 0 && HitCount(pages, m_searchPage) == 0)
            --m_searchPage;
        if (m_searchPage >= 0)
            break;
        if (wrapped || AfxMessageBox(IDP_SEARCH_WRAP, MB_YESNO | MB_ICONQUESTION) != IDYES)
        {
            EndSearchWalk();
            return;
        }
        wrapped = TRUE;
        m_searchPage = count - 1;
    }
    // A page entered from behind begins with its last hit: index 3 of 4 hits.
    m_searchHit = HitCount(pages, m_searchPage) - 1;
    ShowSearchHit();
}

void CMainFrame::ShowSearchHit()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    // The command carries no page number, so m_pageIndex has to be set before it is sent.
    // SendMessage returns only after the handler has run, so the page's view can be looked up
    // straight afterwards; PostMessage would be too late for that.
    m_pageIndex = m_searchPage;
    SendMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
    if (CKorvolibView* view = FindPageView(*document, m_searchPage))
        view->MarkFoundObject(SearchMarkView(), m_searchHit);
}

CKorvolibView* CMainFrame::SearchMarkView() const
{
    // The view may have gone with its window since it took the mark.
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!m_pSearchMarkView || !document)
        return nullptr;
    // The stored pointer is only compared with the document's present views and not followed, as
    // the view behind it may already be deleted.
    POSITION position = document->GetFirstViewPosition();
    while (position)
        if (document->GetNextView(position) == m_pSearchMarkView)
            return m_pSearchMarkView;
    return nullptr;
}

void CMainFrame::EndSearchMark()
{
    if (CKorvolibView* view = SearchMarkView())
        view->UnmarkFoundObject(TRUE);
    // Cleared even if the view was not found; otherwise a later view created at the same address
    // would pass for the marked one.
    m_pSearchMarkView = nullptr;
}

void CMainFrame::EndSearchWalk()
{
    m_searchPagesWithHits = 0;
    EndSearchMark();
}

// Goes to one given item without touching the place in the search walk, so FindNext afterwards
// continues where the walk stood.
void CMainFrame::ShowFoundObject(int page, int item)
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document || page < 0 || page >= document->Content().m_pages.GetSize())
        return;
    m_pageIndex = page;
    SendMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
    if (CKorvolibView* view = FindPageView(*document, page))
        view->SelectItem(item);
}

void CMainFrame::OnProjectInformation()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return;
    CProjectInfo dialog(this, *document, m_layOutFile);
    dialog.DoModal();
}
