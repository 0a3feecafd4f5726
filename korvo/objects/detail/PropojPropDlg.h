// CPropojPropDlg (dialog 104): the connector's colour and odd size.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/Propoj.h"

class CPropojPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CPropojPropDlg)
public:
    // Works on a clone of `connector`.
    CPropojPropDlg(const CPropoj& connector, int mode, CWnd* parent);
    ~CPropojPropDlg() override;

    // The square at the pane's top-left corner.
    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CPropoj* GetConnector() const { return m_pConnector; }

protected:
    CKisRect* GetWorkingCopy() override;

private:
    BOOL HandleClick(int id);
    BOOL HandleSize();

    CPropoj* m_pConnector;
};
