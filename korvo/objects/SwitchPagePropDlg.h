// CSwitchPagePropDlg: the property dialog of the page switch (dialog 130): the target page,
// one or two looks, the look being edited and its face.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/SwitchPage.h"
#include "korvo/objects/detail/ButtonFaceControls.h"

class CSwitchPagePropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CSwitchPagePropDlg)
public:
    // Works on a clone of `button`.
    CSwitchPagePropDlg(const CSwitchPage& button, int mode, CWnd* parent);

    // Lists the pages that are not templates as targets, then fills the controls.
    BOOL OnInitDialog() override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CSwitchPage* GetButton() const { return m_pButton; }

private:
    ButtonFaceFields Face() const;
    BOOL HandleClick(int id);

    CSwitchPage* m_pButton;
};
