// CSwitchTemplatePropDlg: the property dialog of the template switch (dialog 140): the template
// page, the instance window's title, the texts the template's text objects take, one or two
// looks, the look being edited and its face.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/objects/detail/ButtonFaceControls.h"

class CListCtrl;

class CSwitchTemplatePropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CSwitchTemplatePropDlg)
public:
    // Works on a clone of `button`.
    CSwitchTemplatePropDlg(const CSwitchTemplate& button, int mode, CWnd* parent);

    // The texts' one column, five times the list's width, then the controls.
    BOOL OnInitDialog() override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The end of a text's label edit.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CSwitchTemplate* GetButton() const { return m_pButton; }
    // A finished label edit of text `index`: a new text (null: cancelled) replaces it.
    void OnEndLabelEdit(int index, const char* text);
    // The text whose label edit is pending, -1 none.
    int GetPendingEdit() const { return m_nPendingEdit; }

private:
    ButtonFaceFields Face() const;
    BOOL HandleClick(int id);
    // The target page list and the texts' list with their buttons, brought up to date.
    void UpdateTargetAndTexts();
    // Controls whose commands and notifications are ignored (the library manager's build, which
    // has no project pages).
    static BOOL IsProjectControl(int id);
    CListCtrl* TextList();
    // The selected text, -1 none.
    int SelectedText();
    void SelectText(int index);

    CSwitchTemplate* m_pButton;
    int m_nPendingEdit = -1;
    // While the list's editor closes: the list takes the new text itself, and rebuilding it
    // then would pull the edited row away under the editor.
    BOOL m_bEndingLabelEdit = FALSE;
};
