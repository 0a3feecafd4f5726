// CErrorCounterDlg: the error counter's property dialog (template 113) on a working copy: what
// it prints, the message groups and classes it counts, colours, font, alignments and the group.
#pragma once

#include "korvorep/items/ProperDlg.h"

#include "platform/base/String.h"

class CErrorCounter;

class CErrorCounterDlg : public CProperDlg
{
public:
    CErrorCounterDlg(CErrorCounter* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CErrorCounter* m_pItem;

private:
    BOOL m_groupsFilled = FALSE;
    // The field has no display mask: the shared controls' mask settings point here.
    LONG m_noMask = 0;
    CString m_noMaskText;
};
