// CDialogBar: a control bar made from a dialog template: the template's controls in a bar as
// large as the template, along an edge of its frame. Its buttons' commands go to the frame (so
// to the frame's active view first), and the frame's update handlers enable them.
#pragma once

#include "platform/ui/ControlBar.h"

class CDialogBar : public CControlBar
{
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    ~CDialogBar() override;

    // The bar of template `templateId` (the resource module's), with bar style `style` (a side,
    // CBRS_TOP ...) and window id `id`; FALSE when the template or a control cannot be made.
    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The template's size in pixels.
    CSize m_sizeDefault;

protected:
    DECLARE_MESSAGE_MAP()
};
