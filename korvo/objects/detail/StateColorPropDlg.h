// CStateColorPropDlg: the property dialog of the state colour (dialog 128). The colour table
// is edited in its own dialog (button 9), with the object's value type as its kind and
// without the band mode.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/StateColor.h"

class CStateColorPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CStateColorPropDlg)
public:
    // Works on a clone of `object`.
    CStateColorPropDlg(const CStateColor& object, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CStateColor* GetObject() const { return m_pObject; }

private:
    BOOL HandleClick(int id);

    CStateColor* m_pObject;
};
