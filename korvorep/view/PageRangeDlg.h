// CPageRangeDlg: the pages of a command-line run's print (template 621): from (edit 220) and to
// (edit 221), each taken when its edit loses the focus and only within 1 .. to and from .. last
// (an invalid entry reverts); a run that may not be steered ignores system commands but scrolling
// and the menus.
#pragma once

#include "platform/ui/Dialog.h"

class CPageRangeDlg : public CDialog
{
public:
    CPageRangeDlg(CWnd* parent, int from, int to, int last);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int m_nFromPage;
    int m_nToPage;
    int m_nLastPage;

protected:
    void OnSysCommand(UINT id, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
