// CEditOption: the layout editor's options dialog (template 629, help 1149): a three-way
// choice of radio buttons 255, 256 and 257 held as the pair (b, d) = (0, 0), (1, 0), (0, 1),
// check 252 for a, and check 253 for c, usable only while a is set.
#pragma once

#include "platform/ui/Dialog.h"

class CEditOption : public CDialog
{
public:
    CEditOption(CWnd* parent, LONG a, LONG b, LONG c, LONG d);

    BOOL OnInitDialog() override;
    void OnOK() override;

    LONG m_a;
    LONG m_b;
    LONG m_c;
    LONG m_d;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableSubSwitch();
};
