// CMoveBitmapPropDlg: the property dialog of the moving bitmap (dialog 126). The place that
// the current index shows (limited to the list) is the one its x and y fields edit.
#pragma once

#include "korvo/objects/MoveBitmap.h"
#include "korvo/objects/ProperDlg.h"

class CMoveBitmapPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CMoveBitmapPropDlg)
public:
    // Works on a clone of `object`.
    CMoveBitmapPropDlg(const CMoveBitmap& object, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CMoveBitmap* GetObject() const { return m_pObject; }

    // The most places the dialog makes.
    static constexpr int kMaxPlaces = 0xFFFF;

private:
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);
    void TakeBitmapName(const CString& name);

    CMoveBitmap* m_pObject;
};
