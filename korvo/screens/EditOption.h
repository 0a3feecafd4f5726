// CEditOption: the page editor's options: how selection marks are drawn (solid, dotted or
// thick; never dotted and thick at once), whether several selected items are resized together
// and, only then, whether their sizes scale too. The dialog holds the four values itself; its
// owner takes them back after OK.
#pragma once

#include "platform/ui/Dialog.h"

class CEditOption : public CDialog
{
public:
    // The help context of the dialog: the main window's command that opens it.
    static constexpr UINT kHelpContext = 1154;

    CEditOption(CWnd* parent, BOOL dottedMarks, BOOL resizeTogether, BOOL scaleSizes, BOOL thickMarks);

    BOOL m_bDottedMarks;
    BOOL m_bResizeTogether;
    BOOL m_bScaleSizes;
    BOOL m_bThickMarks;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The controls from the four values.
    void UpdateControls();
};
