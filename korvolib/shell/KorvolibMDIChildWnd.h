// CKorvolibMDIChildWnd: the window of one library item: its caption follows the name of the
// item its view shows.
#pragma once

#include "platform/ui/MDIChildWnd.h"

class CView;

class CKorvolibMDIChildWnd : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CKorvolibMDIChildWnd)
public:
    CKorvolibMDIChildWnd() = default;

    // After the class library's title: with the document title added and a view active, the
    // caption becomes the item name of the view where it differs.
    void OnUpdateFrameTitle(BOOL addToTitle) override;

    // The view of the window (registered by the view when it is made).
    CView* m_pView = nullptr;
};
