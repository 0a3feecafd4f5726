// CArchive: the class library's object archive, byte for byte. Scalars are little-endian;
// a string is a length prefix of 1, 3 or 7 bytes and its bytes; an object is a class
// reference (a new class record with schema and name once per archive, later an index)
// followed by its own data; classes and objects share one index count per archive.
#pragma once

#include "platform/base/Exception.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CFile;
class CDocument;

class CArchive
{
public:
    enum Mode : UINT
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
        bNoByteSwap = 4
    };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_cur == m_max; }
    CFile* GetFile() const { return m_pFile; }

    // The schema of the object being read (once; later calls give (UINT)-1).
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }

    // Raw bytes. Read returns how many bytes there were (fewer at the end of the data).
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Reads exactly count bytes or throws endOfFile.
    void ReadExact(void* buffer, UINT count);

    // Writes what is buffered (storing), or gives back what was read ahead (loading), so
    // that another archive can continue on the same file.
    void Flush();
    void Close();
    // Drops the archive without writing what is buffered.
    void Abort();

    // Lines of text; a stored line ends with "\r\n" only if the caller wrote one.
    void WriteString(const char* text);
    BOOL ReadString(CString& text);

    CObject* ReadObject(const CRuntimeClass* requestedClass);
    void WriteObject(const CObject* object);
    CRuntimeClass* ReadClass(const CRuntimeClass* requestedClass = nullptr, UINT* schema = nullptr,
                             DWORD* objectTag = nullptr);
    void WriteClass(const CRuntimeClass* classRef);
    void SerializeClass(const CRuntimeClass* classRef);
    // Enters an object into the archive's index without writing it, so that later
    // references to it are written (and read) as back-references.
    void MapObject(const CObject* object);
    // Takes an object that was mapped while loading out of the index again (its reader
    // destroyed it half-read): later references to it fail instead of leading to freed memory.
    void ForgetObject(const CObject* object);

    // The objects this archive has read so far, in the order read; a half-read object that was
    // destroyed is left out. For readers that must settle who owns what after a failed read.
    std::vector<CObject*> GetLoadedObjects() const;

    // Tuning of the index maps; kept for code that sets them, they change no bytes.
    void SetStoreParams(UINT hashSize = 2053, UINT blockSize = 128);
    void SetLoadParams(UINT growBy = 1024);

    // The element count of a collection: a word, or 0xFFFF and a double word.
    DWORD ReadCount();
    void WriteCount(DWORD count);

    // Our own guard for readers of counts and lengths: throws endOfFile when fewer than
    // `bytes` bytes can still be read, before anything is allocated for them. Archives on
    // streams of unknown length accept every count.
    void RequireAvailable(ULONGLONG bytes);
    // Bytes that can still be read, or ~0 when the length of the data is unknown.
    ULONGLONG GetAvailable() const;

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(char value) { return *this << static_cast<BYTE>(value); }
    CArchive& operator<<(signed char value) { return *this << static_cast<BYTE>(value); }
    CArchive& operator<<(WORD value);
    CArchive& operator<<(short value) { return *this << static_cast<WORD>(value); }
    CArchive& operator<<(LONG value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(LONGLONG value);
    CArchive& operator<<(ULONGLONG value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    // A host "long" has no fixed width in the stored formats: say LONG or LONGLONG.
    CArchive& operator<<(long) = delete;
    CArchive& operator<<(unsigned long) = delete;
    CArchive& operator<<(bool) = delete;

    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(char& value) { return *this >> reinterpret_cast<BYTE&>(value); }
    CArchive& operator>>(signed char& value) { return *this >> reinterpret_cast<BYTE&>(value); }
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(short& value) { return *this >> reinterpret_cast<WORD&>(value); }
    CArchive& operator>>(LONG& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(LONGLONG& value);
    CArchive& operator>>(ULONGLONG& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    CArchive& operator>>(long&) = delete;
    CArchive& operator>>(unsigned long&) = delete;
    CArchive& operator>>(bool&) = delete;

    CDocument* m_pDocument = nullptr;
    CString m_strFileName;

    // Deepest nesting of objects an archive accepts; deeper data is damaged. Nesting also
    // stops where the thread's stack runs short, whichever comes first.
    static constexpr int kMaxObjectDepth = 1000000;

private:
    void FillBuffer(UINT bytesNeeded);
    void FlushStore();
    void CheckCount();
    void WriteLittle(const void* value, UINT size);
    void ReadLittle(void* value, UINT size);

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buffer;
    std::size_t m_cur = 0; // next byte to read or write
    std::size_t m_max = 0; // end of valid data (loading) or of the buffer (storing)
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    int m_depth = 0;

    // Index maps: both count classes and objects together, starting at 1 (0 is null).
    DWORD m_nMapCount = 0;
    std::unordered_map<const void*, DWORD> m_storeMap;
    struct LoadEntry
    {
        void* pointer;
        bool isClass;
    };
    std::vector<LoadEntry> m_loadArray;
    std::unordered_map<const CRuntimeClass*, UINT> m_schemaMap;
};

CArchive& operator<<(CArchive& ar, const CString& text);
CArchive& operator>>(CArchive& ar, CString& text);
CArchive& operator<<(CArchive& ar, const CObject* object);
CArchive& operator>>(CArchive& ar, CObject*& object);
CArchive& operator>>(CArchive& ar, const CObject*& object);

// The stored length prefix of a string of the given length (for size calculations).
int ArchiveStringPrefixSize(std::size_t length);
