// Archive transactions.
#include "korvo/archive/ArchiveTransaction.h"

#include <atomic>
#include <cstring>

IMPLEMENT_DYNAMIC(CArchiveTransaction, CObject)
IMPLEMENT_DYNAMIC(CArchiveTransactionEvent, CArchiveTransaction)

// Transactions come and go at the run cycle's pace, made on its thread and deleted on the
// writer's: the blocks of deleted transactions are kept for the next ones, so the run cycle
// neither waits for the memory allocator's lock, which the writer's deletions take, nor
// touches fresh pages. Deleting threads push blocks onto one shared stack; a making thread
// takes the whole stack into a list of its own when its list is empty. The sanitizer build
// leaves blocks to the allocator, so that a transaction used after its deletion is found.
namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
// At most this many blocks wait on the shared stack; more go back to the allocator.
constexpr int kMaxKeptBlocks = 8192;

struct FreeBlock
{
    FreeBlock* next;
};

std::atomic<FreeBlock*> g_returnedBlocks{nullptr};
std::atomic<int> g_returnedCount{0};

struct ThreadBlocks
{
    FreeBlock* first = nullptr;
    ~ThreadBlocks()
    {
        while (first)
        {
            FreeBlock* next = first->next;
            ::operator delete(first);
            first = next;
        }
    }
};
thread_local ThreadBlocks t_blocks;
} // namespace

void* CArchiveTransaction::operator new(std::size_t size)
{
    if (kKeepBlocks && size == sizeof(CArchiveTransaction))
    {
        if (!t_blocks.first && g_returnedBlocks.load(std::memory_order_relaxed))
        {
            t_blocks.first = g_returnedBlocks.exchange(nullptr, std::memory_order_acquire);
            g_returnedCount.store(0, std::memory_order_relaxed);
        }
        if (FreeBlock* block = t_blocks.first)
        {
            t_blocks.first = block->next;
            return block;
        }
    }
    return ::operator new(size);
}

void CArchiveTransaction::operator delete(void* block, std::size_t size)
{
    if (!kKeepBlocks || size != sizeof(CArchiveTransaction) ||
        g_returnedCount.fetch_add(1, std::memory_order_relaxed) >= kMaxKeptBlocks)
    {
        ::operator delete(block);
        return;
    }
    auto* returned = static_cast<FreeBlock*>(block);
    returned->next = g_returnedBlocks.load(std::memory_order_relaxed);
    while (!g_returnedBlocks.compare_exchange_weak(returned->next, returned, std::memory_order_release,
                                                   std::memory_order_relaxed))
    {}
}

CArchiveTransaction::CArchiveTransaction(const BYTE* records, DWORD count, WORD type, WORD subCode,
                                         const BYTE* blockList, int blockCount, BOOL forced)
    : m_recordSize(static_cast<DWORD>(ArchiveRecord::kSize)),
      m_byteLength(static_cast<DWORD>(count * ArchiveRecord::kSize)), m_recordCount(count), m_type(type),
      m_subCode(subCode), m_forced(forced)
{
    BYTE* data = Allocate(m_byteLength);
    if (m_byteLength > 0)
        std::memcpy(data, records, m_byteLength);
    if (blockList && blockCount > 0)
    {
        m_blockList.SetSize(blockCount);
        std::memcpy(m_blockList.GetData(), blockList, static_cast<std::size_t>(blockCount));
    }
}

CArchiveTransaction::CArchiveTransaction(const BYTE* buffer, DWORD length, BOOL forced)
    : m_recordSize(0), m_byteLength(length), m_recordCount(0), m_type(ArchiveRecord::kEvents),
      m_subCode(ArchiveRecord::kEventTable), m_forced(forced)
{
    BYTE* data = Allocate(length);
    if (length > 0)
        std::memcpy(data, buffer, length);
}

CArchiveTransaction::~CArchiveTransaction() = default;

BYTE* CArchiveTransaction::Allocate(std::size_t length)
{
    if (length <= sizeof m_inline)
        m_data = m_inline;
    else
    {
        m_heap.reset(new BYTE[length]);
        m_data = m_heap.get();
    }
    return m_data;
}

ArchiveKind CArchiveTransaction::GetKind() const
{
    switch (m_type)
    {
    case ArchiveRecord::kAsyncValues:
        return kArchiveAsyncValues;
    case ArchiveRecord::kEvents:
        return kArchiveEvents;
    default:
        return kArchiveValues;
    }
}

CArchiveTransactionEvent::CArchiveTransactionEvent(const BYTE* buffer, DWORD length, BOOL forced)
    : CArchiveTransaction(buffer, length, forced)
{}
