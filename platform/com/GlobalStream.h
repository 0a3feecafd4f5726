// Streams over global memory blocks: what a data-transfer receiver reads a block through, and
// what carries an interface from one thread to another. Clones share the block and keep their
// own position; the block is freed with the last stream when the creator asked for that.
#pragma once

#include "platform/com/ComTypes.h"

#include <functional>

inline constexpr IID IID_ISequentialStream{
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

struct STATSTG
{
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

class ISequentialStream : public IUnknown
{
public:
    // Reads what is there up to `count` bytes: S_OK also when fewer came (see *read).
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

class IStream : public ISequentialStream
{
public:
    // A position before the start is STG_E_INVALIDFUNCTION; beyond the end is allowed.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** stream) = 0;

protected:
    ~IStream() = default;
};
using LPSTREAM = IStream*;

// A stream over `block` (null: a new block of the stream's own that grows as it is written).
// A given block is read and written within its size: it is never moved, since its owner
// keeps its handle (a write past its end is STG_E_MEDIUMFULL). With deleteOnRelease the
// block is freed when the last stream on it goes.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream);
// The block a stream of CreateStreamOnHGlobal works on.
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block);

// For the layer itself: a stream of its own block whose `lastRelease` runs with the block,
// before it is freed, when the last stream on it goes.
HRESULT CreateOwnedStream(std::function<void(HGLOBAL)> lastRelease, IStream** stream);
