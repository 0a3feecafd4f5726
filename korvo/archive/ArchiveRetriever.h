// CArchiveRetriever: the archive retrieval of the running program. It replays a period of
// archived values into the live process variables, from the archive database or from the day
// archive files, and lets the request's graphs take the samples that fall due as the replay
// clock passes. The main window owns one, installs it as the graphs' retrieval and supplies
// its side (settings, folders, progress, the run cycle, the replay with scripts) through
// ArchiveRetrievalHost.
//
// One retrieval runs at a time: a call made while one runs (from a run-cycle slice or a
// message dispatched by the progress) returns at once, logged. Replayed values never leave
// the program: sends to devices, DDE and OPC stay suppressed until the replay ends.
#pragma once

#include "korvo/archive/detail/ArchiveReplayHost.h"
#include "korvo/objects/ArchiveRetrieval.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>

struct ArchiveSettings;

// What the main window supplies.
class ArchiveRetrievalHost
{
public:
    virtual ~ArchiveRetrievalHost() = default;
    virtual BOOL IsHistoryOn() = 0;
    virtual BOOL IsDatabaseHistoryOn() = 0;
    virtual const ArchiveSettings& GetArchiveSettings() = 0;
    // The archive folder (the embedded database lies there) and the main window's folder of
    // the day archive files.
    virtual CString GetArchiveFolder() = 0;
    virtual CString GetDearchiveFolder() = 0;
    // While the run start is in progress.
    virtual BOOL IsRunStarting() = 0;
    virtual LONGLONG GetNow() = 0;
    virtual DWORD GetTickCount() = 0;
    // The run slice length in milliseconds: yields come no oftener.
    virtual DWORD GetRunSliceMs() = 0;
    // The progress: opened (the caller's, else one of its own over `parent`) with the cancel
    // button as told, its text, its messages pumped (FALSE once the user has closed it), and
    // closed again.
    virtual void BeginProgress(CWnd* parent, CYield* progress, BOOL cancelEnabled, const CString& text) = 0;
    virtual BOOL PumpProgress() = 0;
    virtual void SetProgressText(const CString& text) = 0;
    virtual void EndProgress() = 0;
    // One slice of the run cycle (graph windows and graphs keep the live cycle turning).
    virtual void RunCycleSlice() = 0;
    // The replay with scripts of the seconds from `from` up to, not including, `to`; `yield`
    // after each second, with that second (the progress shows it when a yield is due).
    virtual void ReplayWithScripts(ArchiveRetrievalRequest& request, LONGLONG from, LONGLONG to,
                                   const std::function<void(LONGLONG second)>& yield) = 0;
};

// The connection entries a retrieval opens the archive database with: the store's own,
// without the "ODBC;" that marks them, and asking a PostgreSQL driver to fetch the rows
// through a cursor as they are replayed rather than hold the whole period in memory (other
// drivers pass over the entries they do not know).
CString RetrievalConnectString(const CString& connect);

class CArchiveRetriever : public ArchiveRetrieval
{
public:
    static constexpr LONGLONG kShownDateStep = 600;

    explicit CArchiveRetriever(ArchiveRetrievalHost& host);
    ~CArchiveRetriever() override;
    CArchiveRetriever(const CArchiveRetriever&) = delete;
    CArchiveRetriever& operator=(const CArchiveRetriever&) = delete;

    BOOL IsHistoryOn() override;
    BOOL IsDatabaseHistoryOn() override;
    void DearchiveValues(ArchiveRetrievalRequest& request) override;

    // Set by a database error; while set, database retrievals stop before their first query.
    // The run start clears it.
    WORD GetErrorFlag() const { return m_errorFlag; }
    void ClearErrorFlag() { m_errorFlag = 0; }
    // The mode of the retrieval in progress (-1 when none) and its time variable.
    int GetMode() const { return m_request ? m_request->mode : -1; }
    BOOL IsRetrieving() const { return m_request != nullptr; }

private:
    class Replay;
    void DatabasePath(Replay& replay);
    void DayFilePath(Replay& replay);

    ArchiveRetrievalHost& m_host;
    ArchiveRetrievalRequest* m_request = nullptr;
    WORD m_errorFlag = 0;
};
