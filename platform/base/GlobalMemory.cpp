// Global memory blocks: a header followed by the data. The handle is the address of the data,
// as a fixed block's handle is on the system the code was written for, so code that writes
// through a GMEM_FIXED handle without locking it works here too.
#include "platform/base/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
struct alignas(16) BlockHeader
{
    std::size_t size;
    UINT flags;
    int locks;
    std::uint32_t magic;
};
constexpr std::uint32_t kMagic = 0x474D454Du; // "GMEM"

BlockHeader* Header(HGLOBAL handle)
{
    if (!handle)
        return nullptr;
    auto* header = static_cast<BlockHeader*>(handle) - 1;
    return header->magic == kMagic ? header : nullptr;
}
} // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    void* raw = std::malloc(sizeof(BlockHeader) + (bytes ? bytes : 1));
    if (!raw)
        return nullptr;
    auto* header = new (raw) BlockHeader{bytes, flags, 0, kMagic};
    if (flags & GMEM_ZEROINIT)
        std::memset(header + 1, 0, bytes);
    return header + 1;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, std::size_t bytes, UINT flags)
{
    BlockHeader* header = Header(handle);
    if (!header)
        return nullptr;
    const std::size_t oldSize = header->size;
    void* raw = std::realloc(header, sizeof(BlockHeader) + (bytes ? bytes : 1));
    if (!raw)
        return nullptr;
    header = static_cast<BlockHeader*>(raw);
    if ((flags & GMEM_ZEROINIT) && bytes > oldSize)
        std::memset(reinterpret_cast<char*>(header + 1) + oldSize, 0, bytes - oldSize);
    header->size = bytes;
    return header + 1;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    BlockHeader* header = Header(handle);
    if (!header)
        return handle;
    header->magic = 0;
    std::free(header);
    return nullptr;
}

void* GlobalLock(HGLOBAL handle)
{
    BlockHeader* header = Header(handle);
    if (!header)
        return nullptr;
    ++header->locks;
    return header + 1;
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    BlockHeader* header = Header(handle);
    if (!header || header->locks == 0)
        return FALSE;
    return --header->locks > 0;
}

std::size_t GlobalSize(HGLOBAL handle)
{
    BlockHeader* header = Header(handle);
    return header ? header->size : 0;
}

UINT GlobalFlags(HGLOBAL handle)
{
    BlockHeader* header = Header(handle);
    return header ? (header->flags & ~0xFFu) | static_cast<UINT>(header->locks & 0xFF) : 0;
}
