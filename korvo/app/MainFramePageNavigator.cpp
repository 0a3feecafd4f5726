/*
 * Finds the page on screen or the page with a given number, and posts the command that opens a
 * page. Lookups start afresh from the current document, so a result holds only for the moment of
 * the call. The object enters itself in the frame's m_pPages when built.
 */
#include "korvo/app/detail/MainFramePageNavigator.h"

#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"

#include "lang/Resource.h"

#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

CMainFramePageNavigator::CMainFramePageNavigator(CMainFrame& frame) : m_frame(frame)
{
    m_frame.m_pPages = this;
}

CMainFramePageNavigator::~CMainFramePageNavigator()
{
    // A navigator built later may have taken the slot, and its entry must survive this one's end.
    if (m_frame.m_pPages == this)
        m_frame.m_pPages = nullptr;
}

COnePage* CMainFramePageNavigator::ActivePage() const
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document || !::IsWindow(m_frame.m_hWnd))
        return nullptr;
    CMDIChildWnd* child = m_frame.MDIGetActive();
    auto* view = child ? dynamic_cast<CKorvolibView*>(child->GetActiveView()) : nullptr;
    // The index is looked up in the current document, so a view of another one must not supply it.
    if (!view || view->GetDocument() != document)
        return nullptr;
    return document->Content().GetPage(view->m_nPage);
}

int CMainFramePageNavigator::GetActivePageNumber() const
{
    const COnePage* page = ActivePage();
    return page ? static_cast<int>(page->m_nNumber) : -1;
}

CString CMainFramePageNavigator::GetActivePageName() const
{
    const COnePage* page = ActivePage();
    return page ? page->m_strName : CString();
}

// Gives an index into m_pages, the first match winning: with pages numbered 10, 20 and 30, number
// 20 gives 1.
int CMainFramePageNavigator::FindPageToOpen(int number) const
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document)
        return -1;
    const CProjectContent& content = document->Content();
    for (int i = 0; i < content.m_pages.GetSize(); ++i)
    {
        const COnePage* page = content.GetPage(i);
        // Templates are opened by their switches, never by number.
        if (page && page->m_nNumber == number && !page->IsTemplate())
            return i;
    }
    return -1;
}

void CMainFramePageNavigator::PostOpenPageCommand()
{
    // The command carries no page, so m_pageIndex must be set before the call.
    if (m_frame.m_pageIndex < 0 || !::IsWindow(m_frame.m_hWnd))
        return;
    m_frame.PostMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
}
