// The property dialogs of the older bar indicators: CHorizontalBarDlg (dialog 113) and
// CVerticalBarDlg (dialog 114), one code for both. The colour table is edited in its own
// dialog (button 9).
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/detail/OldBar.h"

class COldBarDlg : public CProperDlg
{
    DECLARE_DYNAMIC(COldBarDlg)
public:
    // Works on a clone of `bar`.
    COldBarDlg(UINT templateId, const COldBar& bar, int mode, CWnd* parent);

    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    COldBar* GetBar() const { return m_pBar; }

private:
    BOOL HandleClick(int id);

    COldBar* m_pBar;
};

class CHorizontalBarDlg : public COldBarDlg
{
public:
    CHorizontalBarDlg(const CHorizontalBar& bar, int mode, CWnd* parent);
};

class CVerticalBarDlg : public COldBarDlg
{
public:
    CVerticalBarDlg(const CVerticalBar& bar, int mode, CWnd* parent);
};
