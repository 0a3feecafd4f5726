// CStepButtonPropDlg: the property dialog of the step button (dialog 129): the states, their
// stepping, and the face of the look being edited, which is the look the current state (and,
// with two looks a state, the pressed switch) selects.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/StepButton.h"
#include "korvo/objects/detail/ButtonFaceControls.h"

class CStepButtonPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CStepButtonPropDlg)
public:
    // The most states the dialog makes: a number typed by mistake must not allocate gigabytes.
    static constexpr int kMaxStates = 1000;

    // Works on a clone of `button`.
    CStepButtonPropDlg(const CStepButton& button, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The up-down control: the field with the focus is taken first, then the current state
    // moves by the step, held to the states.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CStepButton* GetButton() const { return m_pButton; }

private:
    ButtonFaceFields Face() const;
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);

    CStepButton* m_pButton;
};
