// CSpinDlg: the property dialog of the spin control (dialog 118): the arrow's direction, the
// range, the step and the value type.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/Spin.h"

class CSpinDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CSpinDlg)
public:
    // Works on a clone of `spin`.
    CSpinDlg(const CSpin& spin, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DrawPreview(CDC* dc, const RECT& rect) override;

    CSpin* GetSpin() const { return m_pSpin; }

private:
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);

    CSpin* m_pSpin;
};
