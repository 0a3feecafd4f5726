// The main window's side of the archive retrieval, and the replay with scripts of the run
// start: the scripts run on the replayed values second by second as the run cycle would have.
#include "korvo/app/detail/MainFrameRetrievalLink.h"

#include "korvo/app/MainFrame.h"
#include "korvo/archive/RestorePeriod.h"
#include "korvo/archive/RetrievalSampling.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/util/Yield.h"

#include "platform/base/Clock.h"

#include <algorithm>

CMainFrameRetrievalLink::CMainFrameRetrievalLink(CMainFrame& frame) : m_frame(frame) {}

CMainFrameRetrievalLink::~CMainFrameRetrievalLink() = default;

BOOL CMainFrameRetrievalLink::IsHistoryOn()
{
    return m_frame.m_archivePageOption != 0;
}

BOOL CMainFrameRetrievalLink::IsDatabaseHistoryOn()
{
    return m_frame.m_mainOptions[kDatabaseHistoryOption] != 0;
}

const ArchiveSettings& CMainFrameRetrievalLink::GetArchiveSettings()
{
    CKorvolibDoc* document = m_frame.GetRunDocument();
    return document ? document->Content().m_archive : m_noProject;
}

CString CMainFrameRetrievalLink::GetArchiveFolder()
{
    // The folder of the settings as they are now: the run start restores before it makes the
    // archive folder known to the writer.
    CString folder = m_frame.DayFileFolder();
    while (folder.GetLength() > 1 && (folder.Right(1) == "\\" || folder.Right(1) == "/"))
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

CString CMainFrameRetrievalLink::GetDearchiveFolder()
{
    // The day files lie where the run writes them.
    return GetArchiveFolder();
}

BOOL CMainFrameRetrievalLink::IsRunStarting()
{
    return m_frame.m_runStarting != 0;
}

LONGLONG CMainFrameRetrievalLink::GetNow()
{
    return GetClock().CalendarMilliseconds() / 1000;
}

DWORD CMainFrameRetrievalLink::GetTickCount()
{
    return ::GetTickCount();
}

DWORD CMainFrameRetrievalLink::GetRunSliceMs()
{
    return m_frame.m_sliceMs;
}

void CMainFrameRetrievalLink::BeginProgress(CWnd* parent, CYield* progress, BOOL cancelEnabled,
                                            const CString& text)
{
    if (progress)
    {
        m_progress = progress;
    }
    else
    {
        m_ownProgress = std::make_unique<CYield>(parent ? parent : &m_frame, TRUE, cancelEnabled);
        m_progress = m_ownProgress.get();
    }
    m_progress->EnableCancel(cancelEnabled);
    m_progress->SetText(text);
}

BOOL CMainFrameRetrievalLink::PumpProgress()
{
    if (!m_progress)
        return TRUE;
    m_progress->PumpMessages();
    return m_progress->m_open;
}

void CMainFrameRetrievalLink::SetProgressText(const CString& text)
{
    if (m_progress)
        m_progress->SetText(text);
}

void CMainFrameRetrievalLink::EndProgress()
{
    m_progress = nullptr;
    m_ownProgress.reset();
}

void CMainFrameRetrievalLink::RunCycleSlice()
{
    m_frame.OnRunCycle();
}

void CMainFrameRetrievalLink::ReplayWithScripts(ArchiveRetrievalRequest& request, LONGLONG from, LONGLONG to,
                                                const std::function<void(LONGLONG second)>& yield)
{
    CKorvolibDoc* document = m_frame.GetRunDocument();
    const DWORD interval = document ? std::max<DWORD>(1, document->Content().m_scriptOptions[3]) : 10;
    ForEachReplaySecond(from, to, interval, [&](LONGLONG s, bool runScripts) {
        if (runScripts)
        {
            SetCycleTimeMilliseconds(s * 1000);
            for (CPMaker* variable : request.scripted)
            {
                variable->MarkForRefresh();
                variable->SetQuality(CPMaker::kQualityGood);
            }
            m_frame.RunScripts();
            // What no device reads again: the scripts' variables and the internal ones replayed.
            m_replayedQualities.clear();
            for (CPMaker* variable : request.scripted)
                m_replayedQualities.emplace_back(variable, variable->GetQuality());
            for (int i = 0; request.requested && i < request.requested->GetSize(); ++i)
                if (CPMaker* variable = request.requested->GetVariable(i);
                    variable && variable->PMakerType == kTypeInternal)
                    m_replayedQualities.emplace_back(variable, variable->GetQuality());
            // Only the first script run sees the run start.
            m_frame.m_runStartState = 0;
            m_frame.m_runToggleState = 0;
        }
        AdvanceGraphsThrough(request.graphs, s, request.mode, request.timeVariable);
        yield(s);
    });
}
