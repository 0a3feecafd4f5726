// CKorvolibMDIChildWnd: the window of one report: its caption follows the name of the report
// its view shows.
#pragma once

#include "platform/ui/MDIChildWnd.h"

class CView;

class CKorvolibMDIChildWnd : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CKorvolibMDIChildWnd)
public:
    CKorvolibMDIChildWnd() = default;

    // After the class library's title: with the document title added and a view active, the
    // caption becomes the name of the view's report where it differs.
    void OnUpdateFrameTitle(BOOL addToTitle) override;

    // The view of the window (set by the view when it is made).
    CView* m_pView = nullptr;
};
