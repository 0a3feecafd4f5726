#include "korvo/app/PageListDialogs.h"

#include "korvo/app/MainFrame.h"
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

void DeletePages(CObArray& pages)
{
    for (int i = 0; i < pages.GetSize(); ++i)
        delete static_cast<COnePage*>(pages.GetAt(i));
    pages.RemoveAll();
}
} // namespace

PageListRequest::~PageListRequest()
{
    DeletePages(pages);
}

int PageListDialogs::Run(CMainFrame&, CKorvolibDoc&, PageListRequest&)
{
    return IDCANCEL;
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
    if (CMDIChildWnd* child = MDIGetActive())
        if (auto* view = dynamic_cast<CKorvolibView*>(child->GetActiveView()))
            if (const COnePage* page = document->Content().GetPage(view->m_nPage))
                request.preselection = page->m_strName;
    const int result = CSeam<PageListDialogs>::Get()->Run(*this, *document, request);
    if ((result != IDOK && result != PageListDialogs::kOpened) || !request.edited)
        return;
    // A page list that may not be edited here is not taken, whatever the dialog did.
    if (!request.editable)
        return;

    CProjectContent& content = document->Content();
    const int oldCount = content.m_pages.GetSize();
    // The page windows follow their pages into the new list; a window whose page is gone
    // closes before the old pages are deleted.
    std::vector<std::pair<CKorvolibView*, int>> kept;
    std::vector<CFrameWnd*> orphaned;
    POSITION position = document->GetFirstViewPosition();
    while (position)
    {
        auto* view = dynamic_cast<CKorvolibView*>(document->GetNextView(position));
        if (!view)
            continue;
        int found = -1;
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

    DeletePages(content.m_pages);
    for (int i = 0; i < request.pages.GetSize(); ++i)
        content.m_pages.Add(request.pages.GetAt(i));
    request.pages.RemoveAll();
    for (int i = 0; i < content.m_pages.GetSize(); ++i)
        static_cast<COnePage*>(content.m_pages.GetAt(i))->m_pView = nullptr;
    for (const auto& [view, index] : kept)
    {
        view->m_nPage = index;
        view->RebindToNewPages();
    }
    document->PurgeFontsAndBitmaps(true, true, true, false);
    m_configChanged[kPagesChanged] = TRUE;
    // The errors of the last check name pages by their place in the old list.
    ClearFindResults();
    while (content.m_pagePositions.GetSize() < content.m_pages.GetSize())
        content.m_pagePositions.Add(new CComplexWindowPos);
    if (content.m_pages.GetSize() != oldCount)
    {
        m_windowLayoutChanged = TRUE;
        document->m_settingsChanged = TRUE;
    }
}
