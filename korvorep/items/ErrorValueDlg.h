// CErrorValueDlg: the error value field's property dialog (template 112) on a working copy: the
// record kinds it lists, the merge seconds of text records, the message groups and classes,
// what it prints, mask, colours, font, alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CErrorValue;

class CErrorValueDlg : public CProperDlg
{
public:
    CErrorValueDlg(CErrorValue* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CErrorValue* m_pItem;

private:
    BOOL m_groupsFilled = FALSE;
};
