#include "korvo/app/MainFrameTrendGraphHost.h"

#include "korvo/app/MainFrame.h"

CWnd* CMainFrameTrendGraphHost::GetMainWindow()
{
    return &m_frame;
}

WORD CMainFrameTrendGraphHost::NextWindowNumber()
{
    return ++m_frame.m_graphWindowCounter;
}

void CMainFrameTrendGraphHost::AddGraph(std::unique_ptr<CTrendGraphDefinition> graph)
{
    m_frame.AddGraph(std::move(graph));
}

void CMainFrameTrendGraphHost::RemoveGraph(UINT id)
{
    m_frame.RemoveGraph(id);
}

void CMainFrameTrendGraphHost::RestartGraphPhase()
{
    m_frame.RestartGraphState();
}

void CMainFrameTrendGraphHost::SetGraphSheet(CWnd* sheet)
{
    m_frame.SetGraphSheet(sheet, sheet ? &m_frame : nullptr);
}

void CMainFrameTrendGraphHost::SaveGraphSettings()
{
    m_frame.SaveCofFile(FALSE);
}

CString CMainFrameTrendGraphHost::GetDearchiveFolder()
{
    return m_frame.m_retrievalLink.GetDearchiveFolder();
}
