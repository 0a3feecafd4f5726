// The main window's side of the input overview: made over the project's variables on the first
// command and afterwards only shown, refreshed once per run cycle, and destroyed with the
// project's variables (a new project, a closed one, or the stations sheet replacing them).
#include "korvo/app/MainFrame.h"

#include "korvo/project/KorvolibDoc.h"
#include "korvo/tools/InputOverviewDlg.h"

void CMainFrame::OnInputOverview()
{
    if (!m_pInputOverview)
    {
        CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
        // In run mode the indexes stay as the run took them.
        if (document && !IsRunning())
            document->UpdatePMakerIndexes();
        m_pInputOverview = new CInputOverviewDlg(document ? document->GetPMakerIndexByName() : nullptr, this);
        if (document)
            m_pInputOverview->SetProjectFolder(document->m_folder);
    }
    m_pInputOverview->ShowOverview();
}

void CMainFrame::RefreshInputOverview()
{
    if (m_pInputOverview)
        m_pInputOverview->RefreshIfDue();
}

void CMainFrame::CloseInputOverview()
{
    delete m_pInputOverview;
    m_pInputOverview = nullptr;
}
