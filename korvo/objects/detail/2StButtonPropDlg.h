// C2StButtonPropDlg: the property dialog of the two-state button (dialog 123). The look that
// the test value and the pressed box select is the one its other fields edit.
#pragma once

#include "korvo/objects/2StButton.h"
#include "korvo/objects/ProperDlg.h"

class C2StButtonPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(C2StButtonPropDlg)
public:
    // Works on a clone of `button`.
    C2StButtonPropDlg(const C2StButton& button, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    C2StButton* GetButton() const { return m_pButton; }

private:
    // The look the other fields edit.
    int Look() const { return m_pButton->GetCurrentLook(); }
    DWORD& Background() const { return m_pButton->m_backgrounds.ElementAt(Look()); }
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);

    C2StButton* m_pButton;
};
