// CSetValuePropDlg: the property dialog of the set-value button (dialog 141): what the button
// writes (its preset in a value type, or a source variable) and its face.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/detail/ButtonFaceControls.h"

class CSetValuePropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CSetValuePropDlg)
public:
    // Works on a clone of `button`.
    CSetValuePropDlg(const CSetValue& button, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CSetValue* GetButton() const { return m_pButton; }

private:
    ButtonFaceFields Face() const;
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);
    // The preset field read in the button's value type; a text that is no number keeps the
    // preset's value, converted to the new type.
    void ReadPreset(int previousType);

    CSetValue* m_pButton;
};
