// An archive transaction: an owned copy of one batch that the run cycle hands to the archive
// writer, value records of one type or an event buffer. Whatever the producer does with its
// buffers afterwards, the writer, the backup files and the stores work on the transaction.
#pragma once

#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/MainFrameState.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/Types.h"

#include <memory>
#include <mutex>

class CArchiveTransaction : public CObject
{
    DECLARE_DYNAMIC(CArchiveTransaction)
public:
    // Copies count × 104 bytes of records and the block list (when given: one table number
    // per group of a wide value block).
    CArchiveTransaction(const BYTE* records, DWORD count, WORD type, WORD subCode, const BYTE* blockList,
                        int blockCount, BOOL forced);
    ~CArchiveTransaction() override;
    CArchiveTransaction(const CArchiveTransaction&) = delete;
    CArchiveTransaction& operator=(const CArchiveTransaction&) = delete;

    BYTE* GetData() const { return m_data; }

    // Blocks of deleted transactions are reused (see the source).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    // Values for types 1 to 3, asynchronous values for 4, events for 5.
    ArchiveKind GetKind() const;

    DWORD m_recordSize;  // 104, or 0 for an event buffer
    DWORD m_byteLength;  // count × 104, or the event buffer's length
    DWORD m_recordCount; // 0 for an event buffer
    WORD m_type;         // ArchiveRecord::Type
    WORD m_subCode;      // ArchiveRecord::SubCode: the family of target tables
    CByteArray m_blockList;
    // Written even while the writer keeps its kind in backup (replayed from a backup file);
    // producers always pass FALSE.
    BOOL m_forced;
    // Guards the transaction where a store shares it between threads; a lock of this
    // process only.
    std::mutex m_lock;

protected:
    // An event buffer of `length` bytes.
    CArchiveTransaction(const BYTE* buffer, DWORD length, BOOL forced);

private:
    // A block of one record stays inside the transaction: a single allocation for the most
    // frequent batch.
    BYTE* Allocate(std::size_t length);

    std::unique_ptr<BYTE[]> m_heap;
    BYTE* m_data = nullptr;
    alignas(8) BYTE m_inline[ArchiveRecord::kSize];
};

// The class of every type-5 transaction.
class CArchiveTransactionEvent : public CArchiveTransaction
{
    DECLARE_DYNAMIC(CArchiveTransactionEvent)
public:
    CArchiveTransactionEvent(const BYTE* buffer, DWORD length, BOOL forced);
};
