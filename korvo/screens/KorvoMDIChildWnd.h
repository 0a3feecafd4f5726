// CKorvoMDIChildWnd: the MDI page window of a page view. Its title is the page's name; it
// keeps the page's window-state record and the views' visible parts up to date when it moves,
// sizes or changes its place among the page windows; it keeps the run cycle turning while a
// menu or dialog runs its own loop; and its system commands follow the rights to arrange page
// windows and to navigate the pages.
#pragma once

#include "platform/ui/MDIChildWnd.h"

class CKorvolibView;

class CKorvoMDIChildWnd : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CKorvoMDIChildWnd)
public:
    CKorvoMDIChildWnd() = default;

    void OnUpdateFrameTitle(BOOL addToTitle) override;
    // The first showing of a page that has no window of its own in the layout yet makes the
    // window as large as the page (within the screen), so the page shows whole until a saved
    // layout gives it another size.
    void ActivateFrame(int cmdShow = -1) override;

    // The frame's page view (the view records itself when it is made, and leaves when it goes).
    CKorvolibView* m_pView = nullptr;

private:
    void FitToPage();
    bool m_bShownOnce = false;

protected:
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnWindowPosChanged(WINDOWPOS* position);
    void OnEnterIdle(UINT reason, CWnd* who);
    void OnSysCommand(UINT id, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
