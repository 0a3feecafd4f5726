// The installed maker of the run's archive writer.
#include "korvo/archive/ArchiveQueue.h"

#include "korvo/archive/ArchiveWriter.h"

namespace
{
ArchiveQueueFactory& Factory()
{
    static ArchiveQueueFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<ArchiveQueue> CreateArchiveQueue(const ArchiveSettings& settings, HRESULT* result)
{
    if (const ArchiveQueueFactory& factory = Factory())
        return factory(settings, result);
    return std::make_unique<CArchiveWriter>(settings, result);
}

ArchiveQueueFactory GetArchiveQueueFactory()
{
    return Factory();
}

void SetArchiveQueueFactory(ArchiveQueueFactory factory)
{
    Factory() = std::move(factory);
}
