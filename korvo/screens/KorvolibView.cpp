// The page view and page frame of the project template.
#include "korvo/screens/KorvolibView.h"

#include "platform/ui/DC.h"

IMPLEMENT_DYNCREATE_EXPLICIT(CKorvolibView, CView)
IMPLEMENT_DYNCREATE_EXPLICIT(CKorvoMDIChildWnd, CMDIChildWnd)

void CKorvolibView::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(client, RGB(255, 255, 255));
}
