// CMemFile and CSharedFile.
#include "platform/base/MemFile.h"

#include "platform/base/GlobalMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Keeps a file's contents in one memory block and tracks the position, the file length and the
// block size separately. Write and SetLength call GrowFile when the block is too small, and
// GrowFile gets memory through the virtual Alloc and Realloc, so CSharedFile reuses the file logic
// and swaps only the storage for a locked global block. The length stays within the block size,
// while the position may lie past the length. m_bAutoDelete decides whether the file frees the
// block itself.
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes)
{
}

CMemFile::CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes) : m_nGrowBytes(growBytes)
{
    // The member initializers have already set the buffer to null, so Attach finds nothing to free
    // here.
    Attach(buffer, bufferSize, growBytes);
}

CMemFile::~CMemFile()
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

void CMemFile::Attach(BYTE* buffer, UINT bufferSize, UINT growBytes)
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_nGrowBytes = growBytes;
    m_nPosition = 0;
    m_nBufferSize = bufferSize;
    // A fixed block is a file of its full size; a growable one starts empty.
    m_nFileSize = growBytes == 0 ? bufferSize : 0;
    m_lpBuffer = buffer;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach()
{
    BYTE* buffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = m_nBufferSize = m_nPosition = 0;
    return buffer;
}

BYTE* CMemFile::Alloc(std::size_t bytes)
{
    // malloc(0) may return null, which GrowFile would take for a failure, so at least one byte is
    // requested.
    return static_cast<BYTE*>(std::malloc(bytes ? bytes : 1));
}

BYTE* CMemFile::Realloc(BYTE* block, std::size_t bytes)
{
    return static_cast<BYTE*>(std::realloc(block, bytes ? bytes : 1));
}

void CMemFile::Free(BYTE* block)
{
    std::free(block);
}

void CMemFile::GrowFile(std::size_t newLength)
{
    if (newLength <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        throw CMemoryException();
    std::size_t newSize = m_nBufferSize;
    // The block grows in whole steps: with a step of 1024, an empty file that needs 1500 bytes
    // gets 2048.
    while (newSize < newLength)
        newSize += m_nGrowBytes;
    BYTE* block = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
    if (!block)
        throw CMemoryException();
    // The fields change only once the allocation has succeeded, so after a throw the old block and
    // its size still stand.
    m_lpBuffer = block;
    m_nBufferSize = newSize;
}

ULONGLONG CMemFile::GetPosition() const
{
    return m_nPosition;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    // A value other than begin or current counts from the end: length 10 and offset -3 give
    // position 7. A target past the end is accepted and leaves the length alone until a Write.
    LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_nPosition)
                                                           : static_cast<LONGLONG>(m_nFileSize);
    const LONGLONG target = base + offset;
    if (target < 0)
        throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
    m_nPosition = static_cast<std::size_t>(target);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    if (newLength > m_nBufferSize)
        GrowFile(static_cast<std::size_t>(newLength));
    if (newLength < m_nPosition)
        m_nPosition = static_cast<std::size_t>(newLength);
    // After a shrink the block still holds old bytes beyond the length, so they are cleared before
    // they become part of the file.
    if (newLength > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<std::size_t>(newLength) - m_nFileSize);
    m_nFileSize = static_cast<std::size_t>(newLength);
}

ULONGLONG CMemFile::GetLength() const
{
    return m_nFileSize;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // This test also keeps the subtraction below from wrapping when a seek has left the position
    // past the end. With length 10 and position 8, a request for 5 bytes returns 2.
    if (m_nPosition >= m_nFileSize || count == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(count, m_nFileSize - m_nPosition);
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    const std::size_t end = m_nPosition + count;
    if (end > m_nBufferSize)
        GrowFile(end);
    // Writing past the end after a seek leaves zero bytes in the gap.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition = end;
    if (end > m_nFileSize)
        m_nFileSize = end;
}

void CMemFile::LockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

void CMemFile::UnlockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

void CMemFile::Close()
{
    // The next Write allocates a fresh block, growing in steps of 1024 whatever the step was
    // before.
    m_nGrowBytes = 1024;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

void CMemFile::Abort()
{
    Close();
}

CFile* CMemFile::Duplicate() const
{
    AfxThrowNotSupportedException();
}

CSharedFile::CSharedFile(UINT allocFlags, UINT growBytes) : CMemFile(growBytes), m_nAllocFlags(allocFlags)
{
}

CSharedFile::~CSharedFile()
{
    // The block has to be freed here: in the base destructor a virtual call reaches
    // CMemFile::Free, which would pass global memory to free(). The null pointer then makes the
    // base skip its own call.
    if (m_lpBuffer && m_bAutoDelete)
    {
        Free(m_lpBuffer);
        m_lpBuffer = nullptr;
    }
}

BYTE* CSharedFile::Alloc(std::size_t bytes)
{
    m_hGlobalMemory = GlobalAlloc(m_nAllocFlags, bytes);
    return m_hGlobalMemory ? static_cast<BYTE*>(GlobalLock(m_hGlobalMemory)) : nullptr;
}

BYTE* CSharedFile::Realloc(BYTE*, std::size_t bytes)
{
    if (!m_bAllowGrow)
        return nullptr;
    // Unlocking lets the block move while it grows; GrowFile replaces its old pointer with the one
    // returned here.
    GlobalUnlock(m_hGlobalMemory);
    HGLOBAL grown = GlobalReAlloc(m_hGlobalMemory, bytes, m_nAllocFlags);
    if (!grown)
    {
        // The old handle is still valid after a failure, so the lock given up above is taken
        // again.
        GlobalLock(m_hGlobalMemory);
        return nullptr;
    }
    m_hGlobalMemory = grown;
    return static_cast<BYTE*>(GlobalLock(m_hGlobalMemory));
}

void CSharedFile::Free(BYTE*)
{
    if (m_hGlobalMemory)
    {
        GlobalUnlock(m_hGlobalMemory);
        GlobalFree(m_hGlobalMemory);
        m_hGlobalMemory = nullptr;
    }
}

HGLOBAL CSharedFile::Detach()
{
    HGLOBAL memory = m_hGlobalMemory;
    if (memory)
    {
        GlobalUnlock(memory);
        // The block keeps the file's length, so that a reader sees exactly what was written.
        if (GlobalSize(memory) != m_nFileSize)
        {
            // Growing in steps leaves slack: 100 bytes written with a step of 4096 are cut back to
            // a 100-byte block. If the resize fails, the larger block is handed over.
            HGLOBAL fitted = GlobalReAlloc(memory, m_nFileSize, m_nAllocFlags);
            if (fitted)
                memory = fitted;
        }
    }
    m_hGlobalMemory = nullptr;
    m_lpBuffer = nullptr;
    m_nFileSize = m_nBufferSize = m_nPosition = 0;
    return memory;
}

void CSharedFile::SetHandle(HGLOBAL memory, BOOL allowGrow)
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_hGlobalMemory = memory;
    m_lpBuffer = static_cast<BYTE*>(GlobalLock(memory));
    // The whole block counts as file content, so Write overwrites from position 0 instead of
    // appending.
    m_nBufferSize = m_nFileSize = GlobalSize(memory);
    m_nPosition = 0;
    m_bAllowGrow = allowGrow;
    m_bAutoDelete = FALSE;
}
