// The run start's restore: every page object's run-time state reset, the trend graphs that
// keep a history filled from the archive, the archived variables given their last values and,
// when the project asks for it, the last period replayed second by second through the scripts.
#include "korvo/app/MainFrame.h"
#include "korvo/archive/RestorePeriod.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/KisRect.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/LanguageLibrary.h"

#include "platform/base/Clock.h"
#include "platform/base/Time.h"

#include <algorithm>

namespace
{
// The switch and settings of the replay with scripts among the project's script options.
constexpr int kRestoreByScripts = 0;
constexpr int kRestorePeriod = 2;
constexpr int kRestoreAlignment = 4;
} // namespace

void CMainFrame::DearchiveAtRunStart(CProjectContent& content, std::map<CPMaker*, LONGLONG>* restoredTimes)
{
    CArchiveRetriever& retriever = m_retrievalLink.Retriever();
    const BOOL history = retriever.IsHistoryOn();
    const BOOL byScripts = content.m_scriptOptions[kRestoreByScripts] != 0;
    const LONGLONG now = GetClock().CalendarMilliseconds() / 1000;
    SetCurrentCycleTime(static_cast<LONG>(now));

    // The pages and their objects for the run (template pages stay as they are): every
    // dynamic item redrawn in the first cycle, no instance open, the items' run-start bit
    // cleared, the items with a trend graph listed, the objects' run-time state reset, a graph
    // with history one span back.
    std::vector<ArchiveRetrievalTarget*> graphs;
    LONG longestSpan = 0;
    ResetPageObjectStates(content.m_pages);
    for (int p = 0; p < content.m_pages.GetSize(); ++p)
    {
        auto* page = static_cast<COnePage*>(content.m_pages.GetAt(p));
        if (page->IsTemplate())
            continue;
        page->m_nMode |= 0x04;
        page->m_bOpen = 0;
        page->m_runObjects.RemoveAll();
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            item->m_nRunFlags &= static_cast<BYTE>(~COneItem::kRunStartCleared);
            BOOL graph = FALSE;
            for (int o = 0; o < item->GetObjectCount(); ++o)
            {
                CKisRect* object = item->GetObject(o);
                auto* historyGraph = dynamic_cast<ArchiveHistoryGraph*>(object);
                if (history && object->IsTrendGraph() && historyGraph && historyGraph->HasHistoryOption())
                {
                    const LONG span = historyGraph->GetHistorySpan();
                    graphs.push_back(historyGraph);
                    longestSpan = std::max(longestSpan, span);
                    SetCurrentCycleTime(static_cast<LONG>(now - span));
                    object->ResetRuntimeState(page);
                    SetCurrentCycleTime(static_cast<LONG>(now));
                }
                else
                {
                    object->ResetRuntimeState(page);
                }
                graph = graph || object->IsTrendGraph();
            }
            if (graph)
                page->m_runObjects.Add(item);
        }
    }

    if (!graphs.empty() || (history && byScripts))
    {
        LONGLONG start = now - longestSpan;
        std::vector<CPMaker*> scripted;
        if (byScripts)
        {
            for (int s = 0; s < content.m_stations.GetSize(); ++s)
            {
                auto* station = static_cast<CStation*>(content.m_stations.GetAt(s));
                if (!station->GetDescription() || station->GetDescription()->GetKind() != 3)
                    continue;
                for (int b = 0; b < station->GetDbsCount(); ++b)
                {
                    CDbs* block = station->GetDbs(b);
                    for (int v = 0; block && v < block->GetVariableCount(); ++v)
                        if (auto* variable = dynamic_cast<CPMaker*>(block->GetVariable(v)))
                            scripted.push_back(variable);
                }
            }
            const LONGLONG restoreStart =
                ComputeRestoreStart(now, std::max<DWORD>(1, content.m_scriptOptions[kRestorePeriod]),
                                    content.m_scriptOptions[kRestoreAlignment], IsFirstDayOfWeekMonday());
            start = std::min(start, restoreStart);
        }
        CPSortObArray requested;
        for (int i = 0; i < content.m_allVariables.GetSize(); ++i)
        {
            CPMaker* variable = content.m_allVariables.GetVariable(i);
            if (variable && variable->Flags.Dearch)
                requested.Add(variable);
        }
        requested.Sort();
        LONG sampleTime = static_cast<LONG>(now);
        ArchiveRetrievalRequest request;
        request.parent = this;
        request.progress = m_pProgress.get();
        request.requested = &requested;
        request.graphs = graphs;
        request.scripted = scripted;
        request.start = static_cast<LONG>(start);
        request.end = static_cast<LONG>(now);
        const CTime first(start);
        const CTime last(now);
        request.startYear = first.GetYear();
        request.startMonth = first.GetMonth();
        request.startDay = first.GetDay();
        request.endYear = last.GetYear();
        request.endMonth = last.GetMonth();
        request.endDay = last.GetDay();
        request.mode = ArchiveRetrievalRequest::kModeRunStart;
        request.timeVariable = &sampleTime;
        request.useDatabase = retriever.IsDatabaseHistoryOn();
        request.extendToNow = TRUE;
        request.runScripts = byScripts;
        m_retrievalLink.m_replayedQualities.clear();
        request.restoredTimes = restoredTimes;
        retriever.DearchiveValues(request);
        // The retrieval leaves what it replayed invalid, for the devices to be read again; what
        // no device reads (the scripts' variables, the internal ones) stays as valid as the
        // replay's last script run left it, so that the first live cycle goes on from it (a
        // script that starts a value over when it is invalid would drop the restored one).
        for (const auto& [variable, quality] : m_retrievalLink.m_replayedQualities)
            variable->SetQuality(quality);
        m_retrievalLink.m_replayedQualities.clear();
        requested.RemoveAll();
        SetCurrentCycleTime(static_cast<LONG>(now));
    }

    // Then the axes of the graphs (of every page, as before the restore existed).
    for (int p = 0; p < content.m_pages.GetSize(); ++p)
    {
        auto* page = static_cast<COnePage*>(content.m_pages.GetAt(p));
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            for (int o = 0; o < item->GetObjectCount(); ++o)
                item->GetObject(o)->UpdateAxisRange();
        }
    }
}
