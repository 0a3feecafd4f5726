// CSetZoomDialog: the zoom of one page window: zoom on, the factor following the window's
// size, a third option that is only kept with the window layout, and the factor itself, which
// is held between the zoom limits.
#pragma once

#include "platform/ui/Dialog.h"

class CSetZoomDialog : public CDialog
{
public:
    explicit CSetZoomDialog(CWnd* parent = nullptr);

    BOOL m_bZoom = FALSE;
    BOOL m_bFit = FALSE;
    BOOL m_bOption = TRUE;
    float m_fFactor = 1.0f;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // A factor typed and not yet taken (the edit still has the focus) is taken first.
    void OnOK() override;

private:
    // Reads the factor from the edit: a number is held between the limits and shown again;
    // anything else shows the factor as it was.
    void TakeFactor();
    // Checks and enabling from the four values.
    void UpdateControls();
};
