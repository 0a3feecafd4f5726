// CDynKecyPropDlg (dialog 122): the text chosen by value's states, each with its text, colours
// and alignment, its font and the test value. The state the test value selects is the one the
// other fields edit.
#pragma once

#include "korvo/objects/DynKecy.h"
#include "korvo/objects/ProperDlg.h"

class CDynKecyPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CDynKecyPropDlg)
public:
    // The most states the dialog makes: a number typed by mistake must not allocate gigabytes.
    static constexpr int kMaxStates = 1000;

    // Works on a clone of `text`.
    CDynKecyPropDlg(const CDynKecy& text, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The up-down control: a typed value is taken first, then the test value moves by the
    // step, held to the states.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CDynKecy* GetText() const { return m_pText; }

private:
    int State() const { return m_pText->GetCurrentState(); }
    DWORD& Background() const { return m_pText->m_backgrounds.ElementAt(State()); }
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);

    CDynKecy* m_pText;
};
