// CViewMiniFrame: the floating window of a template instance in run mode: one page view, an
// optional modal hold on the program's top window, an optional fixed size, and the marks of
// the opener (the switch's instance window, a single-instance page's open byte) that it keeps
// while it exists and clears however it goes.
#pragma once

#include "platform/base/Rect.h"
#include "platform/ui/MiniFrameWnd.h"

class CKorvolibView;
class COnePage;
class CTemplateSwitchLists;

class CViewMiniFrame : public CMiniFrameWnd
{
public:
    // The id of the view in the frame.
    static constexpr UINT kViewId = 100;

    // Constructs and creates the window; on failure the owner is enabled again and the object
    // deletes itself (so the caller keeps no pointer to it).
    CViewMiniFrame(CWnd* parent, CWnd* mainFrame, int page, const char* title, int left, int top, int right,
                   int bottom, BOOL modal, BOOL fixedSize, COnePage* openerPage,
                   CTemplateSwitchLists* openerSwitch);
    ~CViewMiniFrame() override;
    CViewMiniFrame(const CViewMiniFrame&) = delete;
    CViewMiniFrame& operator=(const CViewMiniFrame&) = delete;

    int m_nPage = 0;
    RECT m_rcPage{};
    CKorvolibView* m_pView = nullptr;
    CWnd* m_pMainFrame = nullptr;
    CWnd* m_pDisabledOwner = nullptr;
    COnePage* m_pOpenerPage = nullptr;
    CTemplateSwitchLists* m_pOpenerSwitch = nullptr;
    BOOL m_bFixedSize = FALSE;

protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnClose();
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnGetMinMaxInfo(MINMAXINFO* minMaxInfo);
    void OnSysCommand(UINT id, LPARAM lParam);
    // A menu or dialog loop of this window keeps the run cycle turning.
    void OnEnterIdle(UINT reason, CWnd* who);
    DECLARE_MESSAGE_MAP()

private:
    // The opener's marks are cleared and a disabled owner is enabled again: on close and,
    // whatever ended the window, on its destruction.
    void ReleaseOpener();
    // The window this one floats over: the top of its parents.
    CWnd* GetFloatOwner() const;
    // The floating window's share of the system commands; TRUE when it took the command.
    BOOL HandleFloatingSysCommand(UINT id, LPARAM lParam);

    // The style the window was created with, MFS_* bits included.
    DWORD m_miniStyle = 0;
};
