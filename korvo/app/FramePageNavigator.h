// The project's pages as the system variables that show and open pages see them: the page of
// the active page window, and the open-page command of the main window.
#pragma once

#include "korvo/model/MainFrameState.h"

class CMainFrame;

class CFramePageNavigator : public PageNavigator
{
public:
    explicit CFramePageNavigator(CMainFrame& frame) : m_frame(frame) {}

    int GetActivePageNumber() const override;
    CString GetActivePageName() const override;
    int FindPageToOpen(int number) const override;
    void PostOpenPageCommand() override;

private:
    CMainFrame& m_frame;
};
