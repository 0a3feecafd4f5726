// CDynBitPropDlg (dialog 121): the dynamic bitmap's states, each with its bitmap file and
// transparent colour, and the test value. The state the test value selects is the one the
// other fields edit.
#pragma once

#include "korvo/objects/DynBit.h"
#include "korvo/objects/ProperDlg.h"

class CDynBitPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CDynBitPropDlg)
public:
    // The most states the dialog makes: a number typed by mistake must not allocate gigabytes.
    static constexpr int kMaxStates = 1000;

    // Works on a clone of `bitmap`.
    CDynBitPropDlg(const CDynBit& bitmap, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The up-down control: a typed value is taken first, then the test value moves by the
    // step, held to the states.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CDynBit* GetBitmap() const { return m_pBitmap; }

private:
    int State() const { return m_pBitmap->GetCurrentState(); }
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);

    CDynBit* m_pBitmap;
};
