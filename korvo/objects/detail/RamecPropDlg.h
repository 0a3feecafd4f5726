// CRamecPropDlg (dialog 100): the frame's width, pen style, transparent gaps, colours, shape
// and look.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/Ramec.h"

class CRamecPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CRamecPropDlg)
public:
    // Works on a clone of `frame`.
    CRamecPropDlg(const CRamec& frame, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CRamec* GetFrame() const { return m_pFrame; }

private:
    BOOL HandleClick(int id);
    BOOL HandleEdit(int id);

    CRamec* m_pFrame;
};
