// CSipkaPropDlg (dialog 106): the arrow's direction, size, stroke width and colour.
#pragma once

#include "korvo/objects/ProperDlg.h"
#include "korvo/objects/Sipka.h"

class CSipkaPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CSipkaPropDlg)
public:
    // Works on a clone of `arrow`.
    CSipkaPropDlg(const CSipka& arrow, int mode, CWnd* parent);

    // The arrow at its own size in the pane's top-left corner.
    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CSipka* GetArrow() const { return m_pArrow; }
    // The size from the number in the size field (which shows size + 1): held to 5..17, one
    // taken off and made even.
    static WORD SizeFromField(UINT number);

private:
    BOOL HandleClick(int id);
    BOOL HandleEdit(int id);

    CSipka* m_pArrow;
};
