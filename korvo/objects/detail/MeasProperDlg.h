// The property dialogs of the meters: CMeasProperDlg (dialog 107) and CMeas4ProperDlg (dialog
// 108), one code for both; they differ in the counts they accept.
#pragma once

#include "korvo/objects/Meas.h"
#include "korvo/objects/ProperDlg.h"

class CMeterProperDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CMeterProperDlg)
public:
    // The counts a meter form accepts.
    struct Limits
    {
        int maxMajor;
        int maxMinor;
        int maxProduct;
    };
    static constexpr Limits kQuarterLimits{99, 99, 100};
    static constexpr Limits kRoundLimits{149, 149, 149};

    // Works on a clone of `meter`.
    CMeterProperDlg(UINT templateId, const CMeter& meter, int mode, CWnd* parent, const Limits& limits);

    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CMeter* GetMeter() const { return m_pMeter; }
    BOOL AcceptsCounts(int major, int minor) const;

private:
    BOOL HandleClick(int id);
    BOOL HandleEdit(int id);

    CMeter* m_pMeter;
    Limits m_limits;
};

class CMeasProperDlg : public CMeterProperDlg
{
public:
    CMeasProperDlg(const CMeas& meter, int mode, CWnd* parent);
};

class CMeas4ProperDlg : public CMeterProperDlg
{
public:
    CMeas4ProperDlg(const CMeas4& meter, int mode, CWnd* parent);
};
