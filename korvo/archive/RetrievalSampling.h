// The graph sampling of a replay: as the replay clock reaches t, each graph takes the samples
// that fell due, writing each sample's time into the caller's time variable before it is
// taken. Before: samples due before t (with the graph's lag); Through: due at or before t;
// ToEnd: due at or before t without the lag (the last samples of a replay). Modes other than
// run start, graph window and graph take none.
#pragma once

#include "korvo/objects/ArchiveRetrieval.h"

#include <vector>

void AdvanceGraphsBefore(const std::vector<ArchiveRetrievalTarget*>& graphs, LONGLONG t, int mode,
                         LONG* timeVariable);
void AdvanceGraphsThrough(const std::vector<ArchiveRetrievalTarget*>& graphs, LONGLONG t, int mode,
                          LONG* timeVariable);
void AdvanceGraphsToEnd(const std::vector<ArchiveRetrievalTarget*>& graphs, LONGLONG t, int mode,
                        LONG* timeVariable);
