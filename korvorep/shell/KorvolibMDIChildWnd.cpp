// The report window's caption.
#include "korvorep/shell/KorvolibMDIChildWnd.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportViewLink.h"

#include "platform/ui/View.h"

// Lets the class library set its title and then replaces it with the report's name, found through
// the active view's link and document; without either of them the library's title stays.
IMPLEMENT_DYNCREATE(CKorvolibMDIChildWnd, CMDIChildWnd)

void CKorvolibMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CMDIChildWnd::OnUpdateFrameTitle(addToTitle);
    if (!addToTitle || !(GetStyle() & FWS_ADDTOTITLE))
        return;
    CView* view = GetActiveView();
    auto* link = dynamic_cast<ReportViewLink*>(view);
    auto* document = view ? dynamic_cast<CKorvolibDoc*>(view->GetDocument()) : nullptr;
    const COneReport* report = document && link ? document->GetReport(link->GetReportNumber()) : nullptr;
    if (!report)
        return;
    CString caption;
    GetWindowText(caption);
    // An equal caption is left alone, which spares a needless repaint.
    if (caption != report->m_strName)
        SetWindowText(report->m_strName);
}
