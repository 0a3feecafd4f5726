// CLayoutOptionsDlg: the window options (template 616): whether the window layout is written
// into the report file at closing (check 201), and the unit positions are shown in (radio
// buttons 2176 millimetres, 2177 inches, 2178 points).
#pragma once

#include "platform/ui/Dialog.h"

class CLayoutOptionsDlg : public CDialog
{
public:
    CLayoutOptionsDlg(CWnd* parent, LONG keepLayout, LONG unit);

    BOOL OnInitDialog() override;
    void OnOK() override;

    LONG m_keepLayout;
    LONG m_unit;
};
