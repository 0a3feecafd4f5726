// The task allocator over the C library's heap. Each block carries its size in front of it so
// that GetSize answers what was asked for.
#include "platform/com/TaskMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
struct alignas(16) TaskBlock
{
    std::size_t size;
};

TaskBlock* BlockOf(void* data)
{
    return static_cast<TaskBlock*>(data) - 1;
}

class TaskAllocator final : public IMalloc
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMalloc)
        {
            *object = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One allocator for the whole process: references are not counted.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void* Alloc(std::size_t size) override { return CoTaskMemAlloc(size); }
    void* Realloc(void* block, std::size_t size) override { return CoTaskMemRealloc(block, size); }
    void Free(void* block) override { CoTaskMemFree(block); }
    std::size_t GetSize(void* block) override
    {
        return block ? BlockOf(block)->size : static_cast<std::size_t>(-1);
    }
    // Telling a foreign pointer apart would mean reading memory in front of it.
    int DidAlloc(void* block) override { return -1; }
    void HeapMinimize() override {}
};

TaskAllocator g_allocator;
} // namespace

void* CoTaskMemAlloc(std::size_t size)
{
    if (size > SIZE_MAX - sizeof(TaskBlock))
        return nullptr;
    void* raw = std::malloc(sizeof(TaskBlock) + size);
    if (!raw)
        return nullptr;
    auto* block = new (raw) TaskBlock{size};
    return block + 1;
}

void* CoTaskMemRealloc(void* data, std::size_t size)
{
    if (!data)
        return CoTaskMemAlloc(size);
    if (size == 0)
    {
        CoTaskMemFree(data);
        return nullptr;
    }
    if (size > SIZE_MAX - sizeof(TaskBlock))
        return nullptr;
    void* raw = std::realloc(BlockOf(data), sizeof(TaskBlock) + size);
    if (!raw)
        return nullptr;
    auto* block = static_cast<TaskBlock*>(raw);
    block->size = size;
    return block + 1;
}

void CoTaskMemFree(void* data)
{
    if (data)
        std::free(BlockOf(data));
}

HRESULT CoGetMalloc(DWORD memoryContext, IMalloc** malloc)
{
    if (!malloc)
        return E_INVALIDARG;
    if (memoryContext != MEMCTX_TASK)
    {
        *malloc = nullptr;
        return E_INVALIDARG;
    }
    *malloc = &g_allocator;
    return S_OK;
}
