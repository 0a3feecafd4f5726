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
    // Where the layout holds no window rectangle for the page, makes the window as large as the
    // page (within the screen), so the page shows whole until a saved layout gives it another
    // size. The program's page template calls it when it shows a new page window.
    void FitToPage();

    // The frame's page view (the view records itself when it is made, and leaves when it goes).
    CKorvolibView* m_pView = nullptr;

protected:
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnWindowPosChanged(WINDOWPOS* position);
    void OnEnterIdle(UINT reason, CWnd* who);
    void OnSysCommand(UINT id, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
