// The task allocator: the memory that crosses the boundaries between objects. A callee hands
// out blocks from it and the caller frees them with CoTaskMemFree (or the allocator's Free);
// blocks that arrive from another apartment or process come from the receiver's allocator.
#pragma once

#include "platform/com/ComTypes.h"

#include <cstddef>

inline constexpr IID IID_IMalloc{0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr DWORD MEMCTX_TASK = 1;

class IMalloc : public IUnknown
{
public:
    virtual void* Alloc(std::size_t size) = 0;
    virtual void* Realloc(void* block, std::size_t size) = 0;
    virtual void Free(void* block) = 0;
    // The size asked for; (size_t)-1 for null.
    virtual std::size_t GetSize(void* block) = 0;
    // 1 when the block is one of the allocator's, 0 when not, -1 when that cannot be told.
    virtual int DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};
using LPMALLOC = IMalloc*;

// A block of `size` bytes (0 gives a valid block of its own); null when memory is short.
void* CoTaskMemAlloc(std::size_t size);
// As realloc: null block allocates, size 0 frees and returns null.
void* CoTaskMemRealloc(void* block, std::size_t size);
// Null is accepted.
void CoTaskMemFree(void* block);
// The process's one task allocator, with a reference for the caller; the context must be
// MEMCTX_TASK (E_INVALIDARG otherwise).
HRESULT CoGetMalloc(DWORD memoryContext, IMalloc** malloc);
