// Streams over global memory blocks.
#include "platform/com/GlobalStream.h"

#include "platform/base/GlobalMemory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// Implements IStream over a global memory block. Streams and their clones hold one SharedBlock
// through a shared_ptr, while each stream has its own position; reads, writes and seeks run under
// the block's mutex. Write and SetSize go through Fit, which grows a block the stream allocated
// itself and refuses to exceed one it was given. When the last stream goes, the shared block's
// destructor runs the callback, if there is one, and frees the memory if asked to.
struct SharedBlock
{
    // Runs once, with the last stream on the block. The callback comes first because it may still
    // need the contents that GlobalFree would destroy.
    ~SharedBlock()
    {
        if (lastRelease)
            lastRelease(handle);
        if (deleteOnRelease && handle)
            GlobalFree(handle);
    }

    std::mutex mutex;
    HGLOBAL handle = nullptr;
    // Bytes of the stream; at most the block's size.
    ULONGLONG size = 0;
    // A block of the stream's own may be moved to grow.
    bool growable = false;
    bool deleteOnRelease = false;
    // Empty except for blocks made by CreateOwnedStream.
    std::function<void(HGLOBAL)> lastRelease;
};

class GlobalStream final : public IStream
{
public:
    GlobalStream(std::shared_ptr<SharedBlock> block, ULONGLONG position)
        : m_block(std::move(block)), m_position(position)
    {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream)
        {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override
    {
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(m_block->mutex);
        ULONG taken = 0;
        // A position at or past the end yields zero bytes and S_OK. With size 100 and position 90,
        // a request for 20 takes 10.
        if (m_position < m_block->size)
            taken = static_cast<ULONG>(std::min<ULONGLONG>(count, m_block->size - m_position));
        if (taken)
            std::memcpy(buffer, static_cast<const BYTE*>(m_block->handle) + m_position, taken);
        m_position += taken;
        if (read)
            *read = taken;
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(m_block->mutex);
        const ULONGLONG end = m_position + count;
        // Room is made before anything changes, so a refused write leaves position and size as
        // they were.
        const HRESULT hr = Fit(end);
        if (FAILED(hr))
            return hr;
        if (count)
            std::memcpy(static_cast<BYTE*>(m_block->handle) + m_position, buffer, count);
        m_position = end;
        // Overwriting inside the stream keeps its size: with size 100, a write ending at 40 leaves
        // 100.
        m_block->size = std::max(m_block->size, end);
        if (written)
            *written = count;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        std::lock_guard lock(m_block->mutex);
        LONGLONG base = 0;
        switch (origin)
        {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<LONGLONG>(m_position);
            break;
        case STREAM_SEEK_END:
            base = static_cast<LONGLONG>(m_block->size);
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        LONGLONG target = 0;
        // With size 100, a move of -10 from the end lands on 90, while -101 gives -1 and is
        // refused with the position unchanged.
        if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<ULONGLONG>(target);
        if (newPosition)
            newPosition->QuadPart = m_position;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        std::lock_guard lock(m_block->mutex);
        const HRESULT hr = Fit(size.QuadPart);
        if (FAILED(hr))
            return hr;
        // Bytes gained are zeroed, since the block may hold stale contents there from before a
        // shrink.
        if (size.QuadPart > m_block->size)
            std::memset(static_cast<BYTE*>(m_block->handle) + m_block->size, 0,
                        size.QuadPart - m_block->size);
        m_block->size = size.QuadPart;
        return S_OK;
    }

    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override
    {
        if (!target)
            return STG_E_INVALIDPOINTER;
        ULONGLONG done = 0;
        ULONGLONG put = 0;
        BYTE chunk[4096];
        // No lock is held across the loop: Read takes it per chunk, and `target` may be a clone on
        // the same block whose Write needs the same non-recursive mutex. A count of 10000 goes as
        // 4096, 4096 and 1808; a source that runs out ends the copy early.
        while (done < count.QuadPart)
        {
            ULONG got = 0;
            Read(chunk, static_cast<ULONG>(std::min<ULONGLONG>(sizeof chunk, count.QuadPart - done)), &got);
            if (got == 0)
                break;
            done += got;
            ULONG wrote = 0;
            const HRESULT hr = target->Write(chunk, got, &wrote);
            put += wrote;
            if (FAILED(hr))
                return hr;
        }
        if (read)
            read->QuadPart = done;
        if (written)
            written->QuadPart = put;
        return S_OK;
    }

    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(m_block->mutex);
        std::memset(stat, 0, sizeof *stat);
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_block->size;
        return S_OK;
    }

    HRESULT Clone(IStream** stream) override
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(m_block->mutex);
        *stream = new (std::nothrow) GlobalStream(m_block, m_position);
        return *stream ? S_OK : E_OUTOFMEMORY;
    }

    HGLOBAL Handle() const { return m_block->handle; }

private:
    ~GlobalStream() = default;

    // Makes room for `end` bytes; with the block's mutex held.
    HRESULT Fit(ULONGLONG end)
    {
        // The test is against the block's capacity, which may exceed the stream's size.
        if (end <= GlobalSize(m_block->handle))
            return S_OK;
        if (!m_block->growable)
            return STG_E_MEDIUMFULL;
        if (end > 0x7FFFFFFFu)
            return STG_E_INSUFFICIENTMEMORY;
        // Doubling keeps a run of small writes from reallocating each time: at capacity 100, a
        // need of 120 gives 200 and a need of 500 gives 500.
        const ULONGLONG capacity = std::max<ULONGLONG>(end, GlobalSize(m_block->handle) * 2);
        HGLOBAL grown = GlobalReAlloc(m_block->handle, static_cast<std::size_t>(capacity), GMEM_MOVEABLE);
        if (!grown)
            return STG_E_INSUFFICIENTMEMORY;
        // Clones reach the block through the shared record, so storing the new handle here updates
        // them too.
        m_block->handle = grown;
        return S_OK;
    }

    // Starts at one, the reference handed to the creator, so MakeStream and Clone do not call
    // AddRef.
    std::atomic<ULONG> m_references{1};
    std::shared_ptr<SharedBlock> m_block;
    ULONGLONG m_position;
};

HRESULT MakeStream(std::shared_ptr<SharedBlock> block, IStream** stream)
{
    *stream = new (std::nothrow) GlobalStream(std::move(block), 0);
    return *stream ? S_OK : E_OUTOFMEMORY;
}
} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL handle, BOOL deleteOnRelease, IStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    auto block = std::make_shared<SharedBlock>();
    if (handle)
    {
        block->handle = handle;
        // The whole block counts as stream contents from the start, and growable stays false, so
        // writes past it fail.
        block->size = GlobalSize(handle);
    }
    else
    {
        block->handle = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!block->handle)
            return E_OUTOFMEMORY;
        block->growable = true;
    }
    block->deleteOnRelease = deleteOnRelease != FALSE;
    return MakeStream(std::move(block), stream);
}

HRESULT CreateOwnedStream(std::function<void(HGLOBAL)> lastRelease, IStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    auto block = std::make_shared<SharedBlock>();
    block->handle = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block->handle)
        return E_OUTOFMEMORY;
    block->growable = true;
    block->deleteOnRelease = true;
    block->lastRelease = std::move(lastRelease);
    return MakeStream(std::move(block), stream);
}

// For a growable stream the handle can change with a later write, so fetch it again after writing.
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block)
{
    if (!stream || !block)
        return E_INVALIDARG;
    // Only streams of this file can answer; a stream of another kind has no block.
    auto* own = dynamic_cast<GlobalStream*>(stream);
    if (!own)
    {
        *block = nullptr;
        return E_INVALIDARG;
    }
    *block = own->Handle();
    return S_OK;
}
