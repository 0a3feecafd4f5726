// CObdelPropDlg (dialog 105): the rectangle's fill pattern, see-through, outline, rounded
// corners, shape, border and colours.
#pragma once

#include "korvo/objects/Obdel.h"
#include "korvo/objects/ProperDlg.h"

class CObdelPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CObdelPropDlg)
public:
    // Works on a clone of `shape`.
    CObdelPropDlg(const CObdel& shape, int mode, CWnd* parent);
    ~CObdelPropDlg() override;

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CObdel* GetShape() const { return m_pShape; }
    // The pattern of a pattern button (the two diagonal ones are in the other order); -1 for
    // another control.
    static int PatternOfButton(int id);

protected:
    CKisRect* GetWorkingCopy() override;

private:
    CObdel* m_pShape;
};
