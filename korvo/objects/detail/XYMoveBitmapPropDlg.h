// CXYMoveBitmapPropDlg: the property dialog of the two-axis moving bitmap (dialog 142): for
// each axis its range, test value, limited travel with its overhangs and its direction.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/XYMoveBitmap.h"

class CXYMoveBitmapPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CXYMoveBitmapPropDlg)
public:
    // Works on a clone of `object`.
    CXYMoveBitmapPropDlg(const CXYMoveBitmap& object, int mode, CWnd* parent);

    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CXYMoveBitmap* GetObject() const { return m_pObject; }

private:
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);
    // A range end of one axis, taken only when the range stays ordered.
    void TakeRangeEnd(const CString& text, bool minimum, LongOrFloat& low, LongOrFloat& high);
    // An overhang of one axis, taken when the pair fits the extent.
    void TakeOverhang(const CString& text, bool nearOne, LONG& nearOverhang, LONG& farOverhang, LONG extent);

    CXYMoveBitmap* m_pObject;
};
