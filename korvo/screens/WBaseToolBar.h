// CWBaseToolBar: the main window's tool bars. The user may change their buttons through the
// customise dialog, which offers the buttons the main window gave the bar, named by the first
// line of their commands' strings; a change of the bar's layout marks the window layout
// changed when the bar reports it, and a floating bar has no close box (it cannot be got back
// without one otherwise).
#pragma once

#include "platform/ui/ToolBar.h"

class CWBaseToolBar : public CToolBar
{
    DECLARE_DYNAMIC(CWBaseToolBar)
public:
    CWBaseToolBar() = default;
    ~CWBaseToolBar() override;
    CWBaseToolBar(const CWBaseToolBar&) = delete;
    CWBaseToolBar& operator=(const CWBaseToolBar&) = delete;

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnWindowPosChanged(WINDOWPOS* position);

    // The buttons offered in the customise dialog (owned: new[]), their number, and whether
    // layout changes are reported.
    TBBUTTON* m_pButtons = nullptr;
    int m_nButtons = 0;
    BOOL m_bReportLayout = FALSE;

protected:
    // A floating bar's frame loses its system menu, and with it the close box.
    void DropCloseBoxWhenFloating();

    DECLARE_MESSAGE_MAP()
};
