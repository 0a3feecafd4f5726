// CPrintDialogEx: the print dialog with a group added below it for the four page margins in
// millimetres and the paper orientation, which the printing of a list reads from it. Margins
// and orientation start at 15 mm and portrait for every dialog.
#pragma once

#include "korvo/tools/detail/AppendDlg.h"
#include "korvo/tools/detail/ButtonEx.h"
#include "korvo/util/ListCtrlSorted.h"

#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/Static.h"

class CPrintDialogEx : public CPrintDialog, public CAppendDlg, public CListPrintSource
{
    DECLARE_DYNAMIC(CPrintDialogEx)
public:
    static constexpr int kDefaultMargin = 15;
    // The margin edits and labels, after the print dialog's own controls.
    static constexpr UINT kLeftEdit = 0x0600;
    static constexpr UINT kRightEdit = 0x0601;
    static constexpr UINT kTopEdit = 0x0602;
    static constexpr UINT kBottomEdit = 0x0603;

    CPrintDialogEx(BOOL printSetupOnly,
                   DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                 PD_NOSELECTION,
                   CWnd* parent = nullptr);

    int GetRowHeight() const override { return 32; }
    CWnd* GetDialog() override { return this; }

    // Each margin at least 1.
    void GetMargins(int& left, int& right, int& top, int& bottom) const override;
    BOOL IsLandscape() const override { return m_nLandscape != 0; }
    BYTE* GetDevModeBytes(int& size) override;

    // A margin as typed: blanks around it are ignored, nothing is 0, otherwise decimal digits
    // only within 32 bits. FALSE for anything else.
    static BOOL ReadMargin(const CString& text, LONG& value);

    int m_nLandscape = 0;
    CStatic m_staticLeft;
    CStatic m_staticRight;
    CStatic m_staticTop;
    CStatic m_staticBottom;
    CEdit m_editLeft;
    CEdit m_editRight;
    CEdit m_editTop;
    CEdit m_editBottom;
    CButton m_group;
    CButtonEx m_radioPortrait;
    CButtonEx m_radioLandscape;
    CStatic m_iconPortrait;
    CStatic m_iconLandscape;
    LONG m_nMarginLeft = kDefaultMargin;
    LONG m_nMarginRight = kDefaultMargin;
    LONG m_nMarginTop = kDefaultMargin;
    LONG m_nMarginBottom = kDefaultMargin;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ShowOrientation();
};
