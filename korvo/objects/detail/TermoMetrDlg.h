// The thermometer's property dialog (dialog 115); the colour table is edited in its own
// dialog (button 9), on floats, with bands allowed.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/TermoMetr.h"

class CTermoMetrDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CTermoMetrDlg)
public:
    // Works on a clone of `thermometer`.
    CTermoMetrDlg(const CTermoMetr& thermometer, int mode, CWnd* parent);

    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CTermoMetr* GetThermometer() const { return m_pThermometer; }

private:
    BOOL HandleClick(int id);

    CTermoMetr* m_pThermometer;
};
