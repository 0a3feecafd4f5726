// The maker of the run's archive writer.
#include "korvo/archive/ArchiveQueue.h"

#include "korvo/archive/ArchiveWriter.h"

namespace
{
ArchiveQueueFactory g_writerFactory;
} // namespace

// The slot holds the address of a static object, so the default factory must never be deleted.
template <> CSeam<ArchiveQueueFactory>::Slot CSeam<ArchiveQueueFactory>::s_slot{&g_writerFactory};

std::unique_ptr<ArchiveQueue> ArchiveQueueFactory::MakeQueue(const ArchiveSettings& settings, HRESULT* result)
{
    return std::make_unique<CArchiveWriter>(settings, result);
}

std::unique_ptr<ArchiveQueue> CreateArchiveQueue(const ArchiveSettings& settings, HRESULT* result)
{
    // Looks up the factory at each call, so one installed before run start takes effect.
    return CSeam<ArchiveQueueFactory>::Get()->MakeQueue(settings, result);
}
