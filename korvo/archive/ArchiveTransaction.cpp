// Archive transactions.
#include "korvo/archive/ArchiveTransaction.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CArchiveTransaction, CObject)
IMPLEMENT_DYNAMIC(CArchiveTransactionEvent, CArchiveTransaction)

namespace
{
std::unique_ptr<BYTE[]> CopyBytes(const BYTE* bytes, std::size_t length)
{
    std::unique_ptr<BYTE[]> copy(new BYTE[length > 0 ? length : 1]);
    if (length > 0)
        std::memcpy(copy.get(), bytes, length);
    return copy;
}
} // namespace

CArchiveTransaction::CArchiveTransaction(const BYTE* records, DWORD count, WORD type, WORD subCode,
                                         const BYTE* blockList, int blockCount, BOOL forced)
    : m_recordSize(static_cast<DWORD>(ArchiveRecord::kSize)),
      m_byteLength(static_cast<DWORD>(count * ArchiveRecord::kSize)), m_recordCount(count), m_type(type),
      m_subCode(subCode), m_forced(forced), m_data(CopyBytes(records, m_byteLength))
{
    if (blockList && blockCount > 0)
    {
        m_blockList.SetSize(blockCount);
        std::memcpy(m_blockList.GetData(), blockList, static_cast<std::size_t>(blockCount));
    }
}

CArchiveTransaction::CArchiveTransaction(const BYTE* buffer, DWORD length, BOOL forced)
    : m_recordSize(0), m_byteLength(length), m_recordCount(0), m_type(ArchiveRecord::kEvents),
      m_subCode(ArchiveRecord::kEventTable), m_forced(forced), m_data(CopyBytes(buffer, length))
{}

CArchiveTransaction::~CArchiveTransaction() = default;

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
