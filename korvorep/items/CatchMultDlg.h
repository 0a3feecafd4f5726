// CCatchMultDlg: the multiple catch field's property dialog (template 642) on a working copy:
// the configured variables to watch (several selected; OK takes them in list order), what it
// prints, the number format, mask, colours, font, alignments, the group and the extra setting.
#pragma once

#include "korvorep/items/ProperDlg.h"

#include "platform/base/String.h"

#include <vector>

class CCatchMult;

class CCatchMultDlg : public CProperDlg
{
public:
    CCatchMultDlg(CCatchMult* working, CWnd* parent);

    BOOL OnInitDialog() override;
    void UpdateControls() override;
    void DrawPreview(CDC* dc, const RECT& pane) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

    CCatchMult* m_pItem;

private:
    std::vector<CString> m_configured;
};
