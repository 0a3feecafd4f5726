// CProperDlg: the base of the report items' property dialogs. It works on a working copy of
// the item, shows the item's type name followed by string 1999 as its caption, and keeps a
// preview pane (control 2109) that it erases light grey and in which the dialog draws the
// working copy; after each change the dialog fills its controls again and repaints the pane.
#pragma once

#include "platform/ui/Dialog.h"

class CDC;
class CProperDlg;

// The preview pane: a control of the template that the dialog paints.
class CPreviewPane : public CWnd
{
public:
    CProperDlg* m_pOwner = nullptr;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CProperDlg : public CDialog
{
public:
    // typeId 0: the caption of the template stays.
    CProperDlg(UINT templateId, CWnd* parent, int typeId);

    // The pane taken over, the controls filled, the caption set.
    BOOL OnInitDialog() override;
    // Draws the working copy into the pane (already erased). The base draws nothing.
    virtual void DrawPreview(CDC* dc, const RECT& pane);
    // Fills the controls from the working copy. The base does nothing.
    virtual void UpdateControls();
    // The pane painted again.
    void RefreshPreview();
    // After a change: the controls filled again and the pane repainted.
    void Refresh();

protected:
    CPreviewPane m_pane;
    int m_typeId;
};
