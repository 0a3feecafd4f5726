/*
 * Carries out archive retrievals, one at a time. DearchiveValues enters the restore phase, opens
 * the progress and gives a Replay to the database path or the day-file path. Each path copies the
 * request into a retrieval object, which reads the archive and calls the Replay back to yield, to
 * sample graphs and to replay scripts. A database failure sets m_errorFlag, which bars further
 * database retrievals until it is cleared, and the day files take over only while the run is
 * starting.
 */
#include "korvo/archive/ArchiveRetriever.h"

#include "korvo/archive/DayFileRetrieval.h"
#include "korvo/archive/RetrievalSampling.h"
#include "korvo/archive/detail/ArchiveConnection.h"
#include "korvo/archive/detail/DatabaseRetrieval.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Time.h"
#include "platform/db/Database.h"

#include <new>

namespace
{
constexpr UINT kProgressTextId = 10155;
constexpr UINT kFromDatabaseId = 30428;
constexpr UINT kNoMemoryId = 30518;
constexpr UINT kWideTablesId = 30630;

void Log(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

CString Message(UINT id, const char* fallback)
{
    CString text;
    // A text missing from the resources falls back to the English one, so the log and the progress
    // never get a blank line for it.
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// Puts back the earlier phase instead of FALSE, so a phase already on when the retrieval began
// stays on. The destructor does this on every way out, exceptions included.
class RestorePhaseScope
{
public:
    RestorePhaseScope() : m_was(IsRestorePhase()) { SetRestorePhase(TRUE); }
    ~RestorePhaseScope() { SetRestorePhase(m_was); }
    RestorePhaseScope(const RestorePhaseScope&) = delete;
    RestorePhaseScope& operator=(const RestorePhaseScope&) = delete;

private:
    BOOL m_was;
};
} // namespace

// The replay's side of one retrieval: yields, the clock shown, the graph sampling.
class CArchiveRetriever::Replay : public ArchiveReplayHost
{
public:
    // The clock starts here, so the first yield falls due only after a full run slice.
    Replay(ArchiveRetrievalHost& host, ArchiveRetrievalRequest& request)
        : m_host(host), m_request(request), m_text(Message(kProgressTextId, "Retrieving archived values...")),
          m_lastYield(host.GetTickCount())
    {}

    BOOL Yield(LONGLONG shown) override
    {
        // Once the progress was closed, m_closed stays set and every later call returns FALSE,
        // which tells the replay to stop.
        if (!YieldDue())
            return !m_closed;
        // The date shown moves on in steps of kShownDateStep seconds. After showing second 1000,
        // the text stays until a due yield brings a second beyond 1600, which spares formatting it
        // at every yield.
        if (shown > m_lastShown)
        {
            const CLocaleTime time(shown);
            m_host.SetProgressText(m_text + " " + time.FormatShortDate() + " " +
                                   time.FormatTime(TRUE, TRUE, FALSE, TRUE));
            m_lastShown = shown + kShownDateStep;
        }
        return !m_closed;
    }
    BOOL YieldText(const CString& text) override
    {
        if (YieldDue())
            m_host.SetProgressText(text);
        return !m_closed;
    }
    LONGLONG GetNow() override { return m_host.GetNow(); }
    void AdvanceGraphsBefore(LONGLONG t) override
    {
        ::AdvanceGraphsBefore(m_request.graphs, t, m_request.mode, m_request.timeVariable);
    }
    void AdvanceGraphsToEnd(LONGLONG t) override
    {
        ::AdvanceGraphsToEnd(m_request.graphs, t, m_request.mode, m_request.timeVariable);
    }
    void ReplayWithScripts(LONGLONG from, LONGLONG to) override
    {
        m_host.ReplayWithScripts(m_request, from, to, [this](LONGLONG second) { Yield(second); });
    }

    ArchiveRetrievalRequest& Request() { return m_request; }

private:
    // Once the run slice's length has passed since the last: the progress's messages pumped,
    // in modes 1 and 2 a slice of the run cycle between. FALSE when it is not due yet.
    bool YieldDue()
    {
        // The unsigned difference stays right when the tick count wraps: from FFFFFFF0 to 10
        // (hexadecimal) it gives 32 ms.
        if (static_cast<DWORD>(m_host.GetTickCount() - m_lastYield) <= m_host.GetRunSliceMs())
            return false;
        // Pumped before and after the slice, so that a close made while the slice ran is noticed
        // in the same yield.
        if (!m_host.PumpProgress())
            m_closed = true;
        if (m_request.mode == ArchiveRetrievalRequest::kModeGraphWindow ||
            m_request.mode == ArchiveRetrievalRequest::kModeGraph)
            m_host.RunCycleSlice();
        if (!m_host.PumpProgress())
            m_closed = true;
        if (m_request.mode == ArchiveRetrievalRequest::kModeGraphWindow && WindowReplayEnded())
            m_closed = true;
        // Read after the work above, so the time spent in the slice and the messages does not
        // count towards the next yield.
        m_lastYield = m_host.GetTickCount();
        return true;
    }

    // A trend window's replay has no reader left once run mode stopped while it ran or every
    // window it fills was closed: what it would read goes nowhere.
    bool WindowReplayEnded() const
    {
        // Counts only if run mode was on at the start. A replay begun outside run mode is not
        // ended by this.
        if (m_runningAtStart && !GetMainFrameState().IsRunning())
            return true;
        // Without this test an empty list would pass the loop below and look as if every window
        // had been closed.
        if (m_request.graphs.empty())
            return false;
        for (ArchiveRetrievalTarget* graph : m_request.graphs)
            if (!graph->IsGone())
                return false;
        return true;
    }

    ArchiveRetrievalHost& m_host;
    ArchiveRetrievalRequest& m_request;
    CString m_text;
    DWORD m_lastYield;
    LONGLONG m_lastShown = 0;
    bool m_closed = false;
    bool m_runningAtStart = GetMainFrameState().IsRunning() != FALSE;
};

CString RetrievalConnectString(const CString& connect)
{
    return WithCursorFetch(connect);
}

CArchiveRetriever::CArchiveRetriever(ArchiveRetrievalHost& host) : m_host(host) {}

CArchiveRetriever::~CArchiveRetriever() = default;

BOOL CArchiveRetriever::IsHistoryOn()
{
    return m_host.IsHistoryOn() || m_host.IsDatabaseHistoryOn();
}

BOOL CArchiveRetriever::IsDatabaseHistoryOn()
{
    return m_host.IsDatabaseHistoryOn();
}

void CArchiveRetriever::DearchiveValues(ArchiveRetrievalRequest& request)
{
    if (m_request)
    {
        Log("An archive retrieval was asked for while one runs: it is left out.");
        return;
    }
    // Set before the progress opens, since messages dispatched from then on may ask for another
    // retrieval, which the test above must refuse.
    m_request = &request;
    RestorePhaseScope restoring;
    const CMainFrameState& state = GetMainFrameState();
    // A graph window can always be cancelled. In the other modes, a user at access level 2 or
    // higher needs the archive options right, while levels 0 and 1 do not.
    const BOOL cancelEnabled = request.mode == ArchiveRetrievalRequest::kModeGraphWindow ||
                               state.m_accessLevel < 2 ||
                               state.HasRight(CMainFrameState::kRightArchiveOptions);
    m_host.BeginProgress(request.parent, request.progress, cancelEnabled,
                         Message(kProgressTextId, "Retrieving archived values..."));
    // Made after BeginProgress, so the time taken to open the progress is not counted in the first
    // slice.
    Replay replay(m_host, request);
    if (request.useDatabase)
    {
        if (m_host.GetArchiveSettings().WideValueTables)
        {
            Log(Message(kWideTablesId, "Archived values cannot be retrieved from wide value tables."));
            // The day files are not tried here. The requested variables are left invalid, so no
            // older value passes for a retrieved one.
            InvalidateRequestedVariables(request.requested);
        }
        else
            DatabasePath(replay);
    }
    else
    {
        DayFilePath(replay);
    }
    // The progress closes while m_request is still set, so a call arriving during the closing is
    // refused too.
    m_host.EndProgress();
    m_request = nullptr;
}

void CArchiveRetriever::DatabasePath(Replay& replay)
{
    ArchiveRetrievalRequest& request = replay.Request();
    Log(Message(kFromDatabaseId, "Archived values are retrieved from the archive database."));
    // Whichever way the database path ends, every requested variable is left invalid; the
    // day files may then set those they describe.
    const auto fallBack = [&] {
        // Invalidated before the day files are read, as a failed database replay may already have
        // set some of the variables.
        InvalidateRequestedVariables(request.requested);
        m_errorFlag = 1;
        if (m_host.IsRunStarting())
            DayFilePath(replay);
    };
    // An earlier failure ends the retrieval here without a new connection attempt, and without the
    // day files even while the run is starting.
    if (m_errorFlag)
    {
        InvalidateRequestedVariables(request.requested);
        return;
    }
    const ArchiveSettings& settings = m_host.GetArchiveSettings();
    // The connection the writer uses: the credentials file's password, never one in the
    // settings or the log.
    const ArchiveConnection connection =
        BuildArchiveConnection(settings, m_host.GetArchiveFolder(), ReadArchiveTimeouts().query);
    if (!connection.problem.IsEmpty())
    {
        Log(connection.problem);
        fallBack();
        return;
    }
    try
    {
        CDatabase database;
        // noOdbcDialog keeps the driver from opening a dialog for missing connection entries.
        if (!database.OpenEx(RetrievalConnectString(connection.connect), CDatabase::noOdbcDialog))
        {
            fallBack();
            return;
        }
        DatabaseRetrievalRequest replayRequest;
        replayRequest.start = request.start;
        replayRequest.end = request.end;
        replayRequest.requested = request.requested;
        replayRequest.mode = request.mode;
        replayRequest.extendToNow = request.extendToNow;
        replayRequest.runScripts = request.runScripts;
        replayRequest.restoredTimes = request.restoredTimes;
        CDatabaseRetrieval retrieval(database, settings, replayRequest, replay, m_errorFlag);
        retrieval.Run();
        database.Close();
    }
    catch (const CDBException& e)
    {
        CString text = e.m_strError + e.m_strStateNativeOrigin;
        // The last character is dropped before logging. The test keeps an empty text from asking
        // for a length of -1.
        if (!text.IsEmpty())
            text = text.Left(text.GetLength() - 1);
        Log(text);
        // `database` belongs to the try block and is already destroyed here, so the day files are
        // not replayed over an open connection.
        fallBack();
    }
    catch (const std::bad_alloc&)
    {
        Log(Message(kNoMemoryId, "Not enough memory to retrieve archived values from the database."));
        fallBack();
    }
}

void CArchiveRetriever::DayFilePath(Replay& replay)
{
    ArchiveRetrievalRequest& request = replay.Request();
    DayFileRetrievalRequest files;
    // A folder named in the request takes precedence over the main window's.
    files.folder = request.folder.IsEmpty() ? m_host.GetDearchiveFolder() : request.folder;
    files.start = request.start;
    files.end = request.end;
    files.startYear = request.startYear;
    files.startMonth = request.startMonth;
    files.startDay = request.startDay;
    files.endYear = request.endYear;
    files.endMonth = request.endMonth;
    files.endDay = request.endDay;
    files.startPart = request.startPart;
    files.requested = request.requested;
    files.mode = request.mode;
    files.extendToNow = request.extendToNow;
    files.runScripts = request.runScripts;
    files.restoredTimes = request.restoredTimes;
    // After a failed database attempt this is the same Replay, so a progress closed during that
    // attempt still stops the day files.
    CDayFileRetrieval retrieval(files, replay);
    retrieval.Run();
}
