// CKorvolibView and CKorvoMDIChildWnd: the page view and the page frame that the project's
// document template creates. Pages are drawn by the screens; until then a page is an empty
// white surface in its own child frame.
#pragma once

#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/View.h"

class CKorvolibView : public CView
{
    DECLARE_DYNCREATE(CKorvolibView)
public:
    void OnDraw(CDC* dc) override;
};

class CKorvoMDIChildWnd : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CKorvoMDIChildWnd)
};
