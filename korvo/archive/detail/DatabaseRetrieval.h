// CDatabaseRetrieval: replays the archive database's value table (and, with time marks, the
// time-mark table) into the live process variables. It takes each requested variable's state
// at the start of the period, then merges the two tables in time order from five minutes
// before the start, applying values as the replay clock passes them, expiring computers whose
// time marks stop and driving the graphs through its host.
//
// Every key and time goes to the database as a bound parameter; table and column names pass
// the identifier rule. Rows are fetched as they are replayed.
#pragma once

#include "korvo/archive/detail/ArchiveReplayHost.h"
#include "platform/base/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CDatabase;
class CPMaker;
class CPSortObArray;
class CStatement;
struct ArchiveSettings;

struct DatabaseRetrievalRequest
{
    LONGLONG start = 0;
    LONGLONG end = 0;
    CPSortObArray* requested = nullptr; // not owned
    int mode = 2;
    BOOL extendToNow = FALSE;
    BOOL runScripts = FALSE;
    // When given: the time of the record behind each requested variable's value.
    std::map<CPMaker*, LONGLONG>* restoredTimes = nullptr;
};

// Every requested variable invalid (quality 0), as the database path leaves them however it
// ends: a value from before the retrieval must not pass for a retrieved one.
void InvalidateRequestedVariables(CPSortObArray* requested);

// A driver that refuses queries on demand, which no driver does: tests put one in place to see
// how the retrieval takes a refusal. Given a query's text it answers the state of the refusal,
// or an empty text to let the query run. None is installed in the program.
class RetrievalQueryRefusals
{
public:
    virtual ~RetrievalQueryRefusals() = default;
    virtual CString Refusal(const CString& sql) = 0;
};
template <> CSeam<RetrievalQueryRefusals>::Slot CSeam<RetrievalQueryRefusals>::s_slot;

class CDatabaseRetrieval
{
public:
    static constexpr LONGLONG kLeadSeconds = 300;
    static constexpr LONGLONG kMarkLifetime = 120;
    static constexpr LONGLONG kNever = 0x7FFFFFFF;
    // Above this many keys the replay reads every row of the period and keeps the requested
    // ones, rather than bind more parameters than a driver takes.
    static constexpr std::size_t kMaxBoundKeys = 500;

    // `errorFlag` is the main window's retrieval error flag: set on every database error,
    // and while set the retrieval stops before its first query.
    CDatabaseRetrieval(CDatabase& database, const ArchiveSettings& settings,
                       const DatabaseRetrievalRequest& request, ArchiveReplayHost& host, WORD& errorFlag);
    ~CDatabaseRetrieval();
    CDatabaseRetrieval(const CDatabaseRetrieval&) = delete;
    CDatabaseRetrieval& operator=(const CDatabaseRetrieval&) = delete;

    void Run();

private:
    struct Record
    {
        CPMaker* variable = nullptr;
        LONGLONG markTime = 0;
        LONG computer = 0;
    };
    struct Row
    {
        LONGLONG time = 0;
        CString name;
        LONG number = 0;
        double value = 0.0;
        LONG validity = 0;
        LONG computer = 0;
    };
    class Stream;
    struct Merge;
    enum class Event
    {
        none,
        value,
        mark,
    };

    BOOL CheckNames();
    void StartState();
    void DetachStaleRecords();
    // The replay: the two tables' rows merged in time order against the replay clock.
    void Replay();
    // The queries and their first rows; FALSE when there is nothing to replay.
    BOOL OpenStreams(Merge& merge);
    // The next value row of a requested variable, the next time mark of one or a heartbeat.
    bool NextValue(Merge& merge);
    bool NextMark(Merge& merge);
    // Drives the clock and the graphs to t; false when the replay ends there.
    bool AdvanceTo(Merge& merge, LONGLONG t, Event event);
    // The deadline passed first: what it invalidates.
    void Expire(Merge& merge, LONGLONG t);
    void ApplyValue(Merge& merge);
    bool ApplyMark(Merge& merge, const Row& row);
    void ApplyMarkGroup(Merge& merge);
    Record* Find(const Row& row);
    BOOL IsHeartbeat(const Row& row) const;
    void Apply(Record& record, const Row& row);
    void Fail(const char* what);
    LONGLONG EarliestDeadline() const;

    CDatabase& m_database;
    const ArchiveSettings& m_settings;
    DatabaseRetrievalRequest m_request;
    ArchiveReplayHost& m_host;
    WORD& m_errorFlag;
    CString m_valueTable;
    std::vector<Record> m_records;
    std::unordered_map<std::string, std::size_t> m_byName;
    std::unordered_map<LONG, std::size_t> m_byNumber;
    std::map<LONG, LONGLONG> m_computers; // computer -> time of its latest mark
    bool m_cancelled = false;
    // Whether the value statement and the time-mark statement were tried again once already:
    // once per statement in a retrieval.
    bool m_retried[2] = {false, false};
};
