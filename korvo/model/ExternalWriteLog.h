// Where the program's servers record the writes of other programs that they let through (DDE
// pokes and OPC writes): the running program's event log, which the events layer installs
// while its output lives. Without one nothing is recorded.
#pragma once

#include "platform/base/Seam.h"

class CPMaker;

class ExternalWriteLog
{
public:
    virtual ~ExternalWriteLog() = default;
    // The variable took a value that a peer wrote: the channel ("DDE", "OPC"), the peer as the
    // server names it (a local process or a network address), the value before and the value
    // written, as texts.
    virtual void RecordExternalWrite(const CPMaker& variable, const char* channel, const char* peer,
                                     const char* before, const char* written) = 0;
};

// The installed log (not owned), or none.
template <> CSeam<ExternalWriteLog>::Slot CSeam<ExternalWriteLog>::s_slot;
