// The property dialogs of the newer bar indicators: CHorizontalBarNewDlg (dialog 139) and
// CVerticalBarNewDlg (dialog 138), one code for both. The limit boxes and their colours are
// hidden in the gradient mode, which shows its two colour buttons instead.
#pragma once

#include "korvo/objects/NewBar.h"
#include "korvo/objects/ProperDlg.h"

class CNewBarDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CNewBarDlg)
public:
    // Works on a clone of `bar`.
    CNewBarDlg(UINT templateId, const CNewBar& bar, int mode, CWnd* parent);

    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CNewBar* GetBar() const { return m_pBar; }

private:
    BOOL HandleClick(int id);
    BOOL PickBarColor(COLORREF& colour);

    CNewBar* m_pBar;
};

class CHorizontalBarNewDlg : public CNewBarDlg
{
public:
    CHorizontalBarNewDlg(const CHorizontalBarNew& bar, int mode, CWnd* parent);
};

class CVerticalBarNewDlg : public CNewBarDlg
{
public:
    CVerticalBarNewDlg(const CVerticalBarNew& bar, int mode, CWnd* parent);
};
