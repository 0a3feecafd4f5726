// The project's pages as the system variables reach them through the main window's state: the
// page of the active page window, the page to open for a page number, and the open-page
// command (282) posted to the main window. The main window owns one and installs it in its
// state block while it lives.
#pragma once

#include "korvo/model/MainFrameState.h"

class CMainFrame;
class COnePage;

class CMainFramePageNavigator : public PageNavigator
{
public:
    explicit CMainFramePageNavigator(CMainFrame& frame);
    ~CMainFramePageNavigator() override;
    CMainFramePageNavigator(const CMainFramePageNavigator&) = delete;
    CMainFramePageNavigator& operator=(const CMainFramePageNavigator&) = delete;

    int GetActivePageNumber() const override;
    CString GetActivePageName() const override;
    int FindPageToOpen(int number) const override;
    // Command 282 opens the page at the index the caller set in the state block.
    void PostOpenPageCommand() override;

private:
    // The page of the active page window of the project; null when none.
    COnePage* ActivePage() const;

    CMainFrame& m_frame;
};
