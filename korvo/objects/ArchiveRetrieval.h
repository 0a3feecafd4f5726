// The archive retrieval as graphs and their windows reach it: the main window's history
// options, the request that replays a period of archived values into the live variables, and
// what a graph offers the replay so that it takes its samples as the replay clock passes. The
// work is in the archive layer behind the main window, which installs it.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <map>
#include <vector>

class CPMaker;
class CPSortObArray;
class CWnd;
class CYield;

// A graph (a trend graph object, a trend window's request) as the replay samples it.
class ArchiveRetrievalTarget
{
public:
    virtual ~ArchiveRetrievalTarget() = default;
    // The time of its last sample (calendar seconds).
    virtual LONG GetLastSampleTime() = 0;
    // Seconds a sample waits past its time, and seconds between samples (1 at least).
    virtual LONG GetSampleLag() = 0;
    virtual LONG GetSampleInterval() = 0;
    // Takes one sample of the variables as they are now and moves its last sample time on by
    // one interval.
    virtual void TakeSample() = 0;
    // TRUE once the graph is gone (its window closed): it wants no more samples.
    virtual BOOL IsGone() { return FALSE; }
};

// A graph that may fill its history from the archive: its history option and the time span
// its history covers (seconds).
class ArchiveHistoryGraph : public ArchiveRetrievalTarget
{
public:
    virtual BOOL HasHistoryOption() = 0;
    virtual LONG GetHistorySpan() = 0;
};

// One retrieval: what is replayed, over which period, into which graphs.
struct ArchiveRetrievalRequest
{
    static constexpr int kModeRunStart = 0;
    static constexpr int kModeGraphWindow = 1;
    static constexpr int kModeGraph = 2;

    CWnd* parent = nullptr;
    CYield* progress = nullptr; // the caller's progress, else the retrieval makes its own
    CPSortObArray* requested = nullptr;
    std::vector<ArchiveRetrievalTarget*> graphs;
    std::vector<CPMaker*> scripted; // variables the replay with scripts marks as fresh
    LONG start = 0;
    LONG end = 0;
    // The calendar dates of start and end (month 1 to 12, four-digit year).
    int startDay = 1;
    int endDay = 1;
    int startMonth = 1;
    int endMonth = 1;
    int startYear = 1970;
    int endYear = 1970;
    int startPart = 4;
    int mode = kModeGraph;
    LONG* timeVariable = nullptr; // where each sample's time is written before it is taken
    BOOL useDatabase = FALSE;
    BOOL extendToNow = FALSE;
    BOOL runScripts = FALSE;
    // The folder of the day archive files this retrieval reads (empty: the main window's).
    CString folder;
    // When given: each requested variable that holds a value from the archive afterwards, with
    // the time of the record that gave it (an invalid later record takes the entry away).
    std::map<CPMaker*, LONGLONG>* restoredTimes = nullptr;
};

class ArchiveRetrieval
{
public:
    virtual ~ArchiveRetrieval() = default;
    // The main window's history option and its database history option.
    virtual BOOL IsHistoryOn() = 0;
    virtual BOOL IsDatabaseHistoryOn() = 0;
    virtual void DearchiveValues(ArchiveRetrievalRequest& request) = 0;
};

// The installed retrieval, else null (graphs then start from the live values).
template <> CSeam<ArchiveRetrieval>::Slot CSeam<ArchiveRetrieval>::s_slot;
