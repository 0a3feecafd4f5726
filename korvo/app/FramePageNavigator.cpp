// The main window's pages for the page-switch variable.
#include "korvo/app/FramePageNavigator.h"

#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/Window.h"

namespace
{
// Answers page queries from two sources: the view of the active child window for the page on show,
// and the page list of the current document for a page to open. A missing window, view, page or
// document gives -1 or an empty name. Opening is only posted to the main window, so the caller
// returns before the command runs.
const COnePage* ActivePage(const CMainFrame& frame)
{
    if (!::IsWindow(frame.m_hWnd))
        return nullptr;
    CMDIChildWnd* child = frame.MDIGetActive();
    auto* view = child ? dynamic_cast<CKorvolibView*>(child->GetActiveView()) : nullptr;
    return view ? view->m_pPage : nullptr;
}
} // namespace

int CFramePageNavigator::GetActivePageNumber() const
{
    const COnePage* page = ActivePage(m_frame);
    return page ? static_cast<int>(page->m_nNumber) : -1;
}

CString CFramePageNavigator::GetActivePageName() const
{
    const COnePage* page = ActivePage(m_frame);
    return page ? page->m_strName : CString();
}

int CFramePageNavigator::FindPageToOpen(int number) const
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return -1;
    const CObArray& pages = document->Content().m_pages;
    for (int i = 0; i < pages.GetSize(); ++i)
    {
        const auto* page = static_cast<const COnePage*>(pages.GetAt(i));
        // A template page with the same number is passed over. The result is the index in the
        // list, not the page number.
        if (page->m_nNumber == number && !(page->m_nFlags & COnePage::kTemplate))
            return i;
    }
    return -1;
}

void CFramePageNavigator::PostOpenPageCommand()
{
    if (::IsWindow(m_frame.m_hWnd))
        m_frame.PostMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
}
