// CCaraGlPropDlg: the line item's property dialog (dialog 103): pen style, transparent or
// coloured gaps, line colour and width. It edits the line it is given (the item's working
// copy); the preview draws a clone across the middle of the pane.
#pragma once

#include "korvo/objects/ProperDlg.h"

class CCaraGl;

class CCaraGlPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CCaraGlPropDlg)
public:
    static constexpr int kMaxWidth = 30;

    CCaraGlPropDlg(CCaraGl& line, CWnd* parent);

    void DrawPreview(CDC* dc, const RECT& rect) override;
    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The width as typed: 0 gives 1, more than 30 (a negative number too) gives 30; the end
    // points stay where they are and the rectangle follows the new margin.
    void SetWidth(LONG width);

private:
    BOOL HandleClick(int id);

    CCaraGl& m_line;
};
