// What a replay of archived values (from the database or the day files) asks of the retrieval
// that runs it: progress, the current time, the graph sampling and the replay with scripts.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class ArchiveReplayHost
{
public:
    virtual ~ArchiveReplayHost() = default;
    // Lets the progress show `shown` (the replay time) when a yield is due; FALSE when the
    // user has closed the progress.
    virtual BOOL Yield(LONGLONG shown) = 0;
    // The same with `text` alone in the progress.
    virtual BOOL YieldText(const CString& text) = 0;
    virtual LONGLONG GetNow() = 0;
    // The graphs take the samples due before t, and those due through t without the offset.
    virtual void AdvanceGraphsBefore(LONGLONG t) = 0;
    virtual void AdvanceGraphsToEnd(LONGLONG t) = 0;
    // The replay with scripts of the seconds from `from` up to, not including, `to`.
    virtual void ReplayWithScripts(LONGLONG from, LONGLONG to) = 0;
};
