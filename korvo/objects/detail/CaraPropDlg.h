// CCaraPropDlg (dialog 103, shared with the line item): the line object's pen style, width,
// transparent gaps and colours. A new width keeps both end points where they were.
#pragma once

#include "korvo/objects/Cara.h"
#include "korvo/objects/ProperDlg.h"

class CCaraPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CCaraPropDlg)
public:
    // Works on a clone of `line`.
    CCaraPropDlg(const CCara& line, int mode, CWnd* parent);
    ~CCaraPropDlg() override;

    // A horizontal line across the middle of the pane.
    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CCara* GetLine() const { return m_pLine; }

protected:
    CKisRect* GetWorkingCopy() override;

private:
    BOOL HandleClick(int id);
    BOOL HandleWidth();

    CCara* m_pLine;
};
