// CNoPagePropDlg: the page number's property dialog (template 114) on a working copy: colours,
// font and alignments.
#pragma once

#include "korvorep/items/ProperDlg.h"

class CNoPage;

class CNoPagePropDlg : public CProperDlg
{
public:
    CNoPagePropDlg(CNoPage* working, CWnd* parent);

    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CNoPage* m_pItem;

private:
    // The shared controls' settings that a page number has none of.
    LONG m_noMask = 0;
    CString m_noMaskText;
    WORD m_noGroup = 0;
};
