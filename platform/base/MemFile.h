// Files in memory: CMemFile grows a heap block; CSharedFile keeps its data in a global
// memory block that can be handed to the clipboard.
#pragma once

#include "platform/base/File.h"

class CMemFile : public CFile
{
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT growBytes = 1024);
    CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
    ~CMemFile() override;

    // Takes a block the caller keeps owning; with growBytes 0 the file cannot grow.
    void Attach(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
    // Hands the block to the caller (free it with free()) and empties the file.
    BYTE* Detach();

    ULONGLONG GetPosition() const override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    void SetLength(ULONGLONG newLength) override;
    ULONGLONG GetLength() const override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void LockRange(ULONGLONG, ULONGLONG) override;
    void UnlockRange(ULONGLONG, ULONGLONG) override;
    void Flush() override {}
    void Close() override;
    void Abort() override;
    CFile* Duplicate() const override;

    // Direct view of the data (for tests and for readers of whole blocks).
    const BYTE* GetData() const { return m_lpBuffer; }

protected:
    virtual BYTE* Alloc(std::size_t bytes);
    virtual BYTE* Realloc(BYTE* block, std::size_t bytes);
    virtual void Free(BYTE* block);
    void GrowFile(std::size_t newLength);

    UINT m_nGrowBytes;
    std::size_t m_nPosition = 0;
    std::size_t m_nBufferSize = 0;
    std::size_t m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;
};

class CSharedFile : public CMemFile
{
    DECLARE_DYNAMIC(CSharedFile)
public:
    explicit CSharedFile(UINT allocFlags = 0x2002 /* moveable, shared */, UINT growBytes = 4096);
    ~CSharedFile() override;

    // Hands the global block to the caller; the file is empty afterwards.
    HGLOBAL Detach();
    // Reads from (and may grow) an existing block; the file does not own it.
    void SetHandle(HGLOBAL memory, BOOL allowGrow = TRUE);

protected:
    BYTE* Alloc(std::size_t bytes) override;
    BYTE* Realloc(BYTE* block, std::size_t bytes) override;
    void Free(BYTE* block) override;

    UINT m_nAllocFlags;
    HGLOBAL m_hGlobalMemory = nullptr;
    BOOL m_bAllowGrow = TRUE;
};
