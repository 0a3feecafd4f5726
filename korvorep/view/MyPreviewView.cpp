// The report generator's print preview.
#include "korvorep/view/MyPreviewView.h"

#include "korvorep/view/KorvolibView.h"
#include "korvorep/view/LayoutFrameLink.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/StandardIds.h"

// Adds a print command and a main window command to the preview; both hand their work on, to the
// layout view or to the installed LayoutFrameLink.
IMPLEMENT_DYNCREATE(CMyPreviewView, CPreviewView)

BEGIN_MESSAGE_MAP(CMyPreviewView, CPreviewView)
ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
ON_COMMAND(ID_REP_ACTIVATE_KORVO, OnActivateKorvo)
ON_UPDATE_COMMAND_UI(ID_REP_ACTIVATE_KORVO, OnUpdateActivateKorvo)
END_MESSAGE_MAP()

void CMyPreviewView::OnPreviewPrint()
{
    // The preview and this view go; the layout view prints with its own loop.
    auto* view = dynamic_cast<CKorvolibView*>(m_pPrintView);
    // The layout view's pointer is fetched before this call because m_pPrintView may not be read
    // once the preview is closed; afterwards just the local is used.
    OnPreviewClose();
    if (view && view->m_hWnd)
        view->OnFilePrint();
}

void CMyPreviewView::OnActivateKorvo()
{
    if (LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get())
        link->ActivateMainProgram();
}

void CMyPreviewView::OnUpdateActivateKorvo(CCmdUI* cmdUI)
{
    const LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    // Without an installed link the command is disabled.
    cmdUI->Enable(link && link->IsMainProgramRunning());
}
