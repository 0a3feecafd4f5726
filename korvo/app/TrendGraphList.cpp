#include "korvo/app/detail/TrendGraphList.h"

#include "korvo/app/MainFrame.h"
#include "korvo/tools/SetGraphWndSheet.h"
#include "korvo/tools/SetGraphWndSheetSettings.h"

#include "lang/Resource.h"

#include <algorithm>
#include <vector>

namespace
{
TrendGraphSheets g_defaultSheets;
} // namespace

BOOL TrendGraphSheets::CreateSheet(CMainFrame& frame, TrendGraphSettings&, TrendLimitSettings&)
{
    // The sheet fills its own blocks from the process's record and deletes itself when its
    // window is gone; it records itself with the frame as it comes up.
    auto* sheet = new CSetGraphWndSheet(&frame);
    return sheet->m_hWnd != nullptr;
}

template <> CSeam<TrendGraphSheets>::Slot CSeam<TrendGraphSheets>::s_slot{&g_defaultSheets};

void CMainFrame::RestartGraphState()
{
    // As the run cycle enters its graph state; the state itself is left as it is.
    m_graphIndex = 0;
    m_graphStep = 0;
    m_graphStart = TRUE;
}

void CMainFrame::AddGraph(std::unique_ptr<CTrendGraphDefinition> graph)
{
    if (!graph)
        return;
    m_graphs.push_back(std::move(graph));
    RestartGraphState();
}

void CMainFrame::RemoveGraph(UINT id)
{
    const auto found = std::find_if(m_graphs.begin(), m_graphs.end(),
                                    [id](const auto& graph) { return graph->GetWindowId() == id; });
    if (found == m_graphs.end())
        return;
    m_graphs.erase(found);
    RestartGraphState();
    // Numbering of new windows starts again at 1.
    if (m_graphs.empty())
        m_graphWindowCounter = 0;
}

CTrendGraphDefinition* CMainFrame::GetGraph(int index) const
{
    return index >= 0 && index < static_cast<int>(m_graphs.size())
               ? m_graphs[static_cast<std::size_t>(index)].get()
               : nullptr;
}

void CMainFrame::CloseGraphWindows()
{
    // Each window removes its definition as it closes; one that does not is removed here.
    std::vector<UINT> ids;
    for (const auto& graph : m_graphs)
        ids.push_back(graph->GetWindowId());
    for (UINT id : ids)
    {
        const auto found = std::find_if(m_graphs.begin(), m_graphs.end(),
                                        [id](const auto& graph) { return graph->GetWindowId() == id; });
        if (found == m_graphs.end())
            continue;
        (*found)->CloseWindow();
        RemoveGraph(id);
    }
}

void CMainFrame::OnTrendGraph()
{
    if (!IsCommandAllowed(ID_TREND_GRAPH))
        return;
    // The flag holds from here: the sheet's own start cannot open a second one, nor start or
    // stop run mode.
    m_graphSheetOpen = TRUE;
    UpdateAllFramesCmdUI();
    if (!CSeam<TrendGraphSheets>::Get()->CreateSheet(*this, GetCurrentTrendGraphSettings(),
                                                     GetCurrentTrendLimitSettings()))
    {
        // No sheet came up: nothing is open.
        m_graphSheetOpen = FALSE;
        UpdateAllFramesCmdUI();
    }
}
