// CStaBitPropDlg (dialog 101): the static bitmap's file, transparency and key colour.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/StaBit.h"

class CStaBitPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CStaBitPropDlg)
public:
    // Works on a clone of `bitmap`.
    CStaBitPropDlg(const CStaBit& bitmap, int mode, CWnd* parent);
    ~CStaBitPropDlg() override;

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CStaBit* GetBitmapObject() const { return m_pBitmap; }

protected:
    CKisRect* GetWorkingCopy() override;

private:
    BOOL HandleClick(int id);
    // A name other than the current bitmap's takes a slot of the table; the same name changes
    // nothing.
    void TakeBitmapName(const CString& name);

    CStaBit* m_pBitmap;
};
