// CReceiptTextPropDlg (dialog 131): the recipe text's alignment, line mode, background, font,
// colours and whether the variant's or the recipe's name is shown.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/ReceiptText.h"

class CReceiptTextPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CReceiptTextPropDlg)
public:
    // Works on a clone of `text`.
    CReceiptTextPropDlg(const CReceiptText& text, int mode, CWnd* parent);
    ~CReceiptTextPropDlg() override;

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CReceiptText* GetText() const { return m_pText; }

protected:
    CKisRect* GetWorkingCopy() override;

private:
    BOOL HandleClick(int id);

    CReceiptText* m_pText;
};
