// The item window's caption.
#include "korvolib/shell/KorvolibMDIChildWnd.h"

#include "korvolib/view/KorvolibView.h"

#include "platform/ui/View.h"

IMPLEMENT_DYNCREATE(CKorvolibMDIChildWnd, CMDIChildWnd)

void CKorvolibMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CMDIChildWnd::OnUpdateFrameTitle(addToTitle);
    if (!addToTitle || !(GetStyle() & FWS_ADDTOTITLE))
        return;
    auto* view = dynamic_cast<CKorvolibView*>(GetActiveView());
    if (!view || !view->GetDocument())
        return;
    CString caption;
    GetWindowText(caption);
    // Compared on at most 256 characters, as the caption is read.
    if (caption.Left(256) != view->m_strItemName.Left(256))
        SetWindowText(view->m_strItemName);
}
