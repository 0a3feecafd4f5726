// CEditOption: the item editor's options dialog (template 605, help 1147): the group marks
// solid (203), dotted (204) or thick (205), resizable groups (207) and scaled group members
// (206, usable only while 207 is checked).
#pragma once

#include "platform/ui/Dialog.h"

class CEditOption : public CDialog
{
public:
    // options: dotted marks, resizable groups, scaled members, thick marks.
    CEditOption(CWnd* parent, const LONG options[4]);

    BOOL OnInitDialog() override;
    void OnOK() override;

    LONG m_options[4];

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableScaleMembers();
};

// The layout option dialog (template 616, help 1131): check box 201 stores the window layout
// in the library when the program closes.
class CLayoutOptionDlg : public CDialog
{
public:
    CLayoutOptionDlg(CWnd* parent, LONG store);

    BOOL OnInitDialog() override;
    void OnOK() override;

    LONG m_nStore;
};
