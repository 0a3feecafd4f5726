// The archive writer as the run cycle sees it: five queue operations that copy a batch of
// archive records or an event buffer and return at once, the length of the queue, and the
// discard flag that run stop sets before the writer goes. Run start makes the writer through
// the factory seam (the archive writer by default; tests install recording fakes).
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Types.h"
#include "platform/com/ComTypes.h"

#include <memory>

struct ArchiveSettings;

class ArchiveQueue
{
public:
    virtual ~ArchiveQueue() = default;

    // Value records (104 bytes each) of one archive instant (type 1; the run cycle passes
    // sub-code 2).
    virtual void QueueValues(const BYTE* records, int count, WORD subCode, BOOL forced) = 0;
    // One time-mark record (type 2, sub-code 2).
    virtual void QueueTimeMark(const BYTE* records, int count, WORD subCode, BOOL forced) = 0;
    // A block of sampled records (type 3, sub-code 1) with its block list under wide value
    // tables (one table number per group; none otherwise).
    virtual void QueueValueBlock(const BYTE* records, int count, WORD subCode, const BYTE* blockList,
                                 int blockCount, BOOL forced) = 0;
    // Asynchronous records (type 4, sub-code 3).
    virtual void QueueAsyncValues(const BYTE* records, int count, WORD subCode, BOOL forced) = 0;
    // An event buffer of whole event entries (type 5).
    virtual void QueueEvents(const BYTE* buffer, DWORD length, BOOL forced) = 0;

    // Transactions waiting in the input queue.
    virtual LONG GetQueueLength() const = 0;
    // Set by run stop before the writer is destroyed: what is still queued is not written.
    virtual void SetDiscard(BOOL discard) = 0;
};

// Makes the writer for a run with the project's archive settings; the result code of its
// construction goes to `result`. The default makes the archive writer.
class ArchiveQueueFactory
{
public:
    virtual ~ArchiveQueueFactory() = default;
    virtual std::unique_ptr<ArchiveQueue> MakeQueue(const ArchiveSettings& settings, HRESULT* result);
};
template <> CSeam<ArchiveQueueFactory>::Slot CSeam<ArchiveQueueFactory>::s_slot;

// The run's writer, from the installed factory.
std::unique_ptr<ArchiveQueue> CreateArchiveQueue(const ArchiveSettings& settings, HRESULT* result);
