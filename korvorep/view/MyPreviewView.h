// CMyPreviewView: the report generator's print preview: the class library's preview with two
// commands of its own: its Print button (58116) closes the preview and prints through the layout
// view's own printing, and 2317 brings the main program's window to the front (enabled only
// while the main program runs).
#pragma once

#include "platform/ui/PreviewView.h"

class CMyPreviewView : public CPreviewView
{
    DECLARE_DYNCREATE(CMyPreviewView)
public:
    CMyPreviewView() = default;

    void OnPreviewPrint();
    void OnActivateKorvo();
    void OnUpdateActivateKorvo(CCmdUI* cmdUI);

protected:
    DECLARE_MESSAGE_MAP()
};
