// CStateBitmapPropDlg: the property dialog of the state bitmap (dialog 127). It shows one
// state at a time: its limits, bitmap and transparency; choosing a state sets the working
// copy's value to one that shows it in the preview.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/StateBitmap.h"

class CStateBitmapPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CStateBitmapPropDlg)
public:
    // Works on a clone of `object`; the state of its value is selected first.
    CStateBitmapPropDlg(const CStateBitmap& object, int mode, CWnd* parent);

    BOOL OnInitDialog() override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CStateBitmap* GetObject() const { return m_pObject; }
    // The selected state, from 0.
    int GetSelectedState() const { return m_nState; }
    // Selects a state (limited to the states) and shows it in the preview.
    void SelectState(int state);

private:
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);
    void TakeBitmapName(const CString& name);

    CStateBitmap* m_pObject;
    int m_nState = 0;
};
