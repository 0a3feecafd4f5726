// Seam standing in for the archive retrieval, which does not exist yet: the main window's two
// archive-retrieval switches, the history option and time span of a trend graph, and the
// replay of archived values into trend graphs. A new template instance asks it whether its
// trend graphs fill their curves from the archive and, when they do, has it fill their history
// copies. The main window installs the retrieval's side when it exists; without one an
// instance starts from the live values.
#pragma once

#include "korvo/util/Seam.h"

#include "platform/base/Types.h"

class CKisRect;
class CObArray;
class CWnd;

class ArchiveRetrievalSeam
{
public:
    virtual ~ArchiveRetrievalSeam() = default;
    // Whether either of the main window's two archive-retrieval switches is set, and the
    // second one alone (the retrieval is told it).
    virtual BOOL IsRetrievalOn() = 0;
    virtual BOOL GetSecondSwitch() = 0;
    // A trend graph that fills its curves from the archive: TRUE with its time span in seconds.
    // FALSE for every other object.
    virtual BOOL GetHistorySpan(CKisRect& graph, LONG& span) = 0;
    // Loads the archived values of the history copies (CPMaker; the first list sorted by name)
    // for begin to end (calendar seconds) and replays them into the graphs (CKisRect) in time
    // order, writing each due sample time into pageTime before the graph refreshes. parent is
    // the window its progress shows over.
    virtual void DearchiveValues(CWnd* parent, CObArray& sortedCopies, CObArray& otherCopies,
                                 CObArray& graphs, LONG begin, LONG end, LONG& pageTime,
                                 BOOL secondSwitch) = 0;
};

// The installed side, else null.
template <> CSeam<ArchiveRetrievalSeam>::Slot CSeam<ArchiveRetrievalSeam>::s_slot;
