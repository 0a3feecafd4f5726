/*
 * Works out how many samples each graph owes at the replay clock's time and takes them in order.
 * The three entry points share one routine and differ only in whether t itself counts and whether
 * the lag applies. Each graph catches up fully before the next one starts, so the shared time
 * variable can step back between graphs.
 */
#include "korvo/archive/RetrievalSampling.h"

#include <algorithm>

namespace
{
enum class Due
{
    before,
    through,
    toEnd,
};

void Advance(const std::vector<ArchiveRetrievalTarget*>& graphs, LONGLONG t, int mode, LONG* timeVariable,
             Due due)
{
    if (mode < ArchiveRetrievalRequest::kModeRunStart || mode > ArchiveRetrievalRequest::kModeGraph)
        return;
    for (ArchiveRetrievalTarget* graph : graphs)
    {
        if (!graph)
            continue;
        const LONGLONG last = graph->GetLastSampleTime();
        const LONGLONG lag = due == Due::toEnd ? 0 : graph->GetSampleLag();
        // An interval below one second would never let the clock pass.
        const LONGLONG interval = std::max<LONGLONG>(1, graph->GetSampleInterval());
        LONGLONG count = 0;
        // The sample at `last` itself is still owed: with last 100, lag 0, interval 10 and t 120,
        // `before` counts 2 (100, 110) and `through` 3 (120 too).
        if (due == Due::before)
            count = t > last + lag ? (t - last - lag - 1) / interval + 1 : 0;
        else
            count = t >= last + lag ? (t - last - lag) / interval + 1 : 0;
        for (LONGLONG i = 0; i < count; ++i)
        {
            // Asked again on every pass, so the variable follows the graph's own clock.
            if (timeVariable)
                *timeVariable = graph->GetLastSampleTime();
            graph->TakeSample();
        }
    }
}
} // namespace

void AdvanceGraphsBefore(const std::vector<ArchiveRetrievalTarget*>& graphs, LONGLONG t, int mode,
                         LONG* timeVariable)
{
    Advance(graphs, t, mode, timeVariable, Due::before);
}

void AdvanceGraphsThrough(const std::vector<ArchiveRetrievalTarget*>& graphs, LONGLONG t, int mode,
                          LONG* timeVariable)
{
    Advance(graphs, t, mode, timeVariable, Due::through);
}

void AdvanceGraphsToEnd(const std::vector<ArchiveRetrievalTarget*>& graphs, LONGLONG t, int mode,
                        LONG* timeVariable)
{
    Advance(graphs, t, mode, timeVariable, Due::toEnd);
}
