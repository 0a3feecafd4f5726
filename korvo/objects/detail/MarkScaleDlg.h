// The property dialogs of the scales: CMarkScaleHDlg (dialog 111) and CMarkScaleVDlg (dialog
// 112), one code for both; they differ in their alignment boxes (top and bottom, or left and
// right).
#pragma once

#include "korvo/objects/MarkScale.h"
#include "korvo/objects/ProperDlg.h"

class CMarkScaleDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CMarkScaleDlg)
public:
    // Counts the dialog accepts: each within the stored byte, their product within 500.
    static constexpr LONG kMinMajor = 2;
    static constexpr LONG kMaxCount = CMarkScale::kMaxStoredCount;
    static constexpr LONG kMaxProduct = 500;

    // Works on a clone of `scale`; `firstBox` and `secondBox` are the alignment boxes.
    CMarkScaleDlg(UINT templateId, const CMarkScale& scale, int mode, CWnd* parent, int firstBox,
                  int secondBox);

    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CMarkScale* GetScale() const { return m_pScale; }
    // Whether a major and a minor count may stand together.
    static BOOL AcceptsCounts(LONG major, LONG minor);

private:
    BOOL HandleClick(int id);
    BOOL HandleEdit(int id);
    // The alignment from the two boxes' own states: only one ticked picks its edge.
    void TakeAlignment();

    CMarkScale* m_pScale;
    int m_nFirstBox;
    int m_nSecondBox;
    // The boxes' states as the dialog keeps them (both ticked is centred, shown as neither).
    BOOL m_bFirst = FALSE;
    BOOL m_bSecond = FALSE;
};

class CMarkScaleHDlg : public CMarkScaleDlg
{
public:
    CMarkScaleHDlg(const CMarkScaleH& scale, int mode, CWnd* parent);
};

class CMarkScaleVDlg : public CMarkScaleDlg
{
public:
    CMarkScaleVDlg(const CMarkScaleV& scale, int mode, CWnd* parent);
};
