// The property dialogs of the one-axis moving bitmaps: CXMoveBitmapPropDlg (dialog 124) and
// CYMoveBitmapPropDlg (dialog 125), one code for both. The range stays ordered, the margins
// leave a mouse span, and the overhangs fit the object and their stored 16 bits.
#pragma once

#include "korvo/objects/AxisMoveBitmap.h"
#include "korvo/objects/ProperDlg.h"

class CAxisMoveBitmapPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CAxisMoveBitmapPropDlg)
public:
    // Works on a clone of `object`.
    CAxisMoveBitmapPropDlg(UINT templateId, const CAxisMoveBitmap& object, int mode, CWnd* parent);

    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CAxisMoveBitmap* GetObject() const { return m_pObject; }

private:
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);
    // The margin field 2177 edits margin B of a horizontal object and margin A of a vertical
    // one; 2178 the other.
    WORD& MarginOf(int id) const;
    WORD& OtherMarginOf(int id) const;

    CAxisMoveBitmap* m_pObject;
};

class CXMoveBitmapPropDlg : public CAxisMoveBitmapPropDlg
{
public:
    CXMoveBitmapPropDlg(const CXMoveBitmap& object, int mode, CWnd* parent);
};

class CYMoveBitmapPropDlg : public CAxisMoveBitmapPropDlg
{
public:
    CYMoveBitmapPropDlg(const CYMoveBitmap& object, int mode, CWnd* parent);
};
