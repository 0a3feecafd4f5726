// The object archive. Tags of the object stream:
//   0x0000            null object
//   0xFFFF            new class record follows (schema word, name length word, name)
//   0x8000 | n        object of the class with index n follows
//   n (< 0x7FFF)      back-reference to the object with index n
//   0x7FFF, dword     a large index: 0x80000000 | n for a class, n for an object
#include "platform/base/Archive.h"

#include "platform/base/File.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <pthread.h>

// Moves typed values, strings and linked objects between a CFile and memory through one buffer,
// storing or loading as the mode says. While storing, m_cur is the fill level of the buffer; while
// loading, the unread bytes lie between m_cur and m_max. WriteObject and ReadObject handle a class
// tag, give the object an index and call its Serialize, which comes back to the archive for its
// members. Classes and objects share one numbering that is never written out for new entries, so
// storing and loading must count in the same order. Buffered output reaches the file when room
// runs out or on Flush, Close or destruction.
static_assert(std::endian::native == std::endian::little, "the stored formats are little-endian");

namespace
{
constexpr WORD wNullTag = 0;
constexpr WORD wNewClassTag = 0xFFFF;
constexpr WORD wClassTag = 0x8000;
constexpr DWORD dwBigClassTag = 0x80000000u;
constexpr WORD wBigObjectTag = 0x7FFF;
// Keeps indexes well below bit 31, which dwBigClassTag uses to tell a class from an object in the
// large form.
constexpr DWORD nMaxMapCount = 0x3FFFFFFEu;
// CRuntimeClass::Load refuses a length equal to this, so the longest name that can be read back
// has 63 characters.
constexpr WORD kMaxClassNameLength = 64;
// Strings longer than this are checked against the data that is left before they are
// allocated, so that a damaged length cannot ask for gigabytes.
constexpr std::size_t kLargeRead = 64 * 1024;

// Bytes of stack still free below the current frame of the calling thread, or SIZE_MAX when
// the thread's stack bounds are unknown.
std::size_t StackSpaceLeft()
{
    // The lowest stack address is looked up once per thread and cached, since DepthGuard asks for
    // it at each nested object. A failed lookup is remembered too and is not tried again.
    thread_local char* stackLow = nullptr;
    thread_local bool known = false;
    if (!known)
    {
        known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0)
        {
            void* address = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &address, &size) == 0)
                stackLow = static_cast<char*>(address);
            pthread_attr_destroy(&attr);
        }
    }
    if (!stackLow)
        return std::numeric_limits<std::size_t>::max();
    // The address of a local stands in for the stack pointer. The subtraction relies on a stack
    // that grows towards lower addresses.
    char here;
    char* current = &here;
    return current > stackLow ? static_cast<std::size_t>(current - stackLow) : 0;
}

// Objects nest in the data as deep as the object graph: a chain of a thousand statements is
// a thousand levels. The limit is the stack that is really left, so that damaged or hostile
// data ends in an archive error, never in a stack overflow.
constexpr std::size_t kStackReserve = 512 * 1024;

// Counts one level of Serialize nesting for as long as it lives. The check comes before the
// increment because a constructor that throws gets no destructor call; incrementing first would
// leave the count one too high.
struct DepthGuard
{
    int& depth;
    explicit DepthGuard(int& d, const CString& name) : depth(d)
    {
        if (depth + 1 > CArchive::kMaxObjectDepth || StackSpaceLeft() < kStackReserve)
            throw CArchiveException(CArchiveException::generic, name);
        ++depth;
    }
    ~DepthGuard() { --depth; }
};
} // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*) : m_pFile(file), m_nMode(mode)
{
    if (bufferSize < 128)
        bufferSize = 128;
    m_buffer.resize(static_cast<std::size_t>(bufferSize));
    // While storing, m_max stays at the buffer's capacity, and m_cur alone shows how much waits to
    // be written.
    if (IsStoring())
    {
        m_cur = 0;
        m_max = m_buffer.size();
    }
    if (file)
        m_strFileName = file->GetFilePath();
}

// An exception must not leave a destructor, so a failed final write is swallowed here. A caller
// that needs to know whether the data was written has to call Close itself. With bNoFlushOnDelete
// set, bytes still in the buffer are dropped.
CArchive::~CArchive()
{
    if (m_pFile && !(m_nMode & bNoFlushOnDelete))
    {
        try
        {
            Close();
        }
        catch (...)
        {
            Abort();
        }
    }
}

// Hands out the schema once: a second call gets the value -1 as a UINT. Serialize should therefore
// keep the result if it needs it more than once.
UINT CArchive::GetObjectSchema()
{
    const UINT schema = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return schema;
}

// Makes at least bytesNeeded unread bytes available if the file still has them. With a 4096-byte
// buffer, m_cur 4094 and m_max 4096, a request for 4 moves 2 bytes to the front and asks the file
// for up to 4094 more. At the end of the data it simply stops short, so callers must compare m_max
// - m_cur afterwards.
void CArchive::FillBuffer(UINT bytesNeeded)
{
    // Move what is left to the front, then read until enough is there or the data ends.
    const std::size_t left = m_max - m_cur;
    if (left > 0 && m_cur > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + m_cur, left);
    m_cur = 0;
    m_max = left;
    // Growing comes after the move, as resize keeps the bytes already at the front.
    if (m_buffer.size() < bytesNeeded)
        m_buffer.resize(bytesNeeded);
    while (m_max < bytesNeeded)
    {
        const UINT n = m_pFile->Read(m_buffer.data() + m_max, static_cast<UINT>(m_buffer.size() - m_max));
        if (n == 0)
            break;
        m_max += n;
    }
}

void CArchive::FlushStore()
{
    if (m_cur > 0)
    {
        m_pFile->Write(m_buffer.data(), static_cast<UINT>(m_cur));
        // Reset only after the write returns, so an exception from the file leaves the bytes in
        // the buffer.
        m_cur = 0;
    }
}

// Returns fewer bytes than asked for only when the data ends; ReadExact turns that into an
// exception.
UINT CArchive::Read(void* buffer, UINT count)
{
    if (IsStoring())
        throw CArchiveException(CArchiveException::writeOnly, m_strFileName);
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    // First what is buffered, then large pieces straight from the file.
    const std::size_t buffered = std::min<std::size_t>(count, m_max - m_cur);
    std::memcpy(out, m_buffer.data() + m_cur, buffered);
    m_cur += buffered;
    done += static_cast<UINT>(buffered);
    if (done == count)
        return done;
    // The buffer is empty here, because a request it could satisfy has already returned. Reading
    // past it straight into the caller's memory therefore keeps the byte order.
    if (count - done >= m_buffer.size())
    {
        while (done < count)
        {
            const UINT n = m_pFile->Read(out + done, count - done);
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }
    FillBuffer(count - done);
    const std::size_t more = std::min<std::size_t>(count - done, m_max - m_cur);
    std::memcpy(out + done, m_buffer.data() + m_cur, more);
    m_cur += more;
    done += static_cast<UINT>(more);
    return done;
}

void CArchive::ReadExact(void* buffer, UINT count)
{
    if (Read(buffer, count) != count)
        throw CArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::Write(const void* buffer, UINT count)
{
    if (IsLoading())
        throw CArchiveException(CArchiveException::readOnly, m_strFileName);
    const auto* in = static_cast<const BYTE*>(buffer);
    if (count >= m_buffer.size())
    {
        // Earlier small writes must reach the file before this block, or the stream would be out
        // of order.
        FlushStore();
        m_pFile->Write(in, count);
        return;
    }
    if (m_cur + count > m_buffer.size())
        FlushStore();
    std::memcpy(m_buffer.data() + m_cur, in, count);
    m_cur += count;
}

// Callers here pass at most 8 bytes and the buffer holds at least 128, so the value fits once the
// buffer has been flushed.
void CArchive::WriteLittle(const void* value, UINT size)
{
    if (IsLoading())
        throw CArchiveException(CArchiveException::readOnly, m_strFileName);
    if (m_cur + size > m_buffer.size())
        FlushStore();
    std::memcpy(m_buffer.data() + m_cur, value, size);
    m_cur += size;
}

// The value is copied only when it is complete. If the data ends inside it, endOfFile is thrown
// and the target keeps its old content.
void CArchive::ReadLittle(void* value, UINT size)
{
    if (IsStoring())
        throw CArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (m_max - m_cur < size)
    {
        FillBuffer(size);
        if (m_max - m_cur < size)
            throw CArchiveException(CArchiveException::endOfFile, m_strFileName);
    }
    std::memcpy(value, m_buffer.data() + m_cur, size);
    m_cur += size;
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring())
    {
        FlushStore();
        m_pFile->Flush();
    }
    else if (m_max != m_cur)
    {
        // Give back what was read ahead, so that the file stands where this archive's
        // data ends.
        m_pFile->Seek(-static_cast<LONGLONG>(m_max - m_cur), CFile::current);
        m_cur = m_max = 0;
    }
}

// Detaches from the file without closing it; a second call does nothing. If flushing throws,
// m_pFile stays set and the destructor tries once more.
void CArchive::Close()
{
    if (!m_pFile)
        return;
    if (IsStoring())
        FlushStore();
    else
        Flush();
    m_pFile = nullptr;
}

// Detaches without writing, so output still in the buffer is lost.
void CArchive::Abort()
{
    m_pFile = nullptr;
    m_cur = 0;
    m_max = IsStoring() ? m_buffer.size() : 0;
}

// Writes neither a length nor a terminator. ReadString finds the end by '\n', so the caller has to
// write that itself.
void CArchive::WriteString(const char* text)
{
    if (text)
        Write(text, static_cast<UINT>(std::strlen(text)));
}

// The result tells an empty line from the end of the data: "\r\n" gives TRUE with empty text, no
// bytes at all gives FALSE. A last line without '\n' is still returned.
BOOL CArchive::ReadString(CString& text)
{
    text.Empty();
    std::string line;
    BYTE ch;
    bool any = false;
    while (Read(&ch, 1) == 1)
    {
        any = true;
        if (ch == '\n')
            break;
        line.push_back(static_cast<char>(ch));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    text = CString(std::move(line));
    return any;
}

// Has to run before m_nMapCount is used as a new index.
void CArchive::CheckCount()
{
    if (m_nMapCount >= nMaxMapCount)
        throw CArchiveException(CArchiveException::badIndex, m_strFileName);
}

// The slot is cleared rather than erased, since erasing would shift the later indexes. A
// back-reference to it then loads as null.
void CArchive::ForgetObject(const CObject* object)
{
    if (!object)
        return;
    for (LoadEntry& entry : m_loadArray)
    {
        if (!entry.isClass && entry.pointer == object)
            entry.pointer = nullptr;
    }
}

std::vector<CObject*> CArchive::GetLoadedObjects() const
{
    std::vector<CObject*> objects;
    for (const LoadEntry& entry : m_loadArray)
    {
        if (!entry.isClass && entry.pointer)
            objects.push_back(static_cast<CObject*>(entry.pointer));
    }
    return objects;
}

// Index 0 is reserved for null, so real entries start at 1; a call with null only sets that up.
// Storing ignores an object it already knows, but loading appends without looking, so an object
// must be mapped once and at the same point of the stream in both directions.
void CArchive::MapObject(const CObject* object)
{
    if (IsStoring())
    {
        if (m_nMapCount == 0)
            m_nMapCount = 1;
        if (object && m_storeMap.find(object) == m_storeMap.end())
        {
            CheckCount();
            m_storeMap[object] = m_nMapCount++;
        }
    }
    else
    {
        if (m_loadArray.empty())
        {
            m_loadArray.push_back({nullptr, false});
            m_nMapCount = 1;
        }
        if (object)
        {
            CheckCount();
            m_loadArray.push_back({const_cast<CObject*>(object), false});
            ++m_nMapCount;
        }
    }
}

void CArchive::SetStoreParams(UINT, UINT) {}

void CArchive::SetLoadParams(UINT growBy)
{
    // Only a reservation, capped at 65536 entries; the array still grows beyond it as needed.
    if (IsLoading() && growBy > 0)
        m_loadArray.reserve(std::min<std::size_t>(growBy, 1u << 16));
}

void CArchive::WriteClass(const CRuntimeClass* classRef)
{
    if (IsLoading())
        throw CArchiveException(CArchiveException::readOnly, m_strFileName);
    if (classRef->m_wSchema == 0xFFFF && classRef->m_pfnCreateObject == nullptr)
    {
        // A class that cannot be created by name can never be read back.
        throw CArchiveException(CArchiveException::badClass, m_strFileName);
    }
    MapObject(nullptr);
    auto it = m_storeMap.find(classRef);
    if (it != m_storeMap.end())
    {
        const DWORD classIndex = it->second;
        // Class 5 is written as 0x8005. Index 0x7FFF must already take the large form, because
        // 0x8000 | 0x7FFF is 0xFFFF, the tag for a new class.
        if (classIndex < wBigObjectTag)
        {
            *this << static_cast<WORD>(wClassTag | classIndex);
        }
        else
        {
            *this << wBigObjectTag;
            *this << static_cast<DWORD>(dwBigClassTag | classIndex);
        }
        return;
    }
    *this << wNewClassTag;
    classRef->Store(*this);
    // The class gets its index after its record is written, just as ReadClass adds it after Load.
    CheckCount();
    m_storeMap[classRef] = m_nMapCount++;
}

// Reads one tag and returns the class, or null with the index in objectTag when the tag is an
// object reference. The class may be new or already known; in both cases it must derive from
// requestedClass if one is given.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requestedClass, UINT* schema, DWORD* objectTag)
{
    if (IsStoring())
        throw CArchiveException(CArchiveException::writeOnly, m_strFileName);
    MapObject(nullptr);

    DWORD tag;
    WORD wTag;
    *this >> wTag;
    // Both tag sizes are brought to the large form, with the class flag in bit 31: 0x8005 becomes
    // 0x80000005 and 0x0005 stays 5. The new class tag 0xFFFF becomes 0x80007FFF, which passes as
    // a class, so wTag is tested again below.
    if (wTag == wBigObjectTag)
        *this >> tag;
    else
        tag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);

    if (!(tag & dwBigClassTag))
    {
        // Without objectTag the caller, such as SerializeClass, can accept only a class.
        if (!objectTag)
            throw CArchiveException(CArchiveException::badIndex, m_strFileName);
        *objectTag = tag;
        return nullptr;
    }

    CRuntimeClass* classRef;
    UINT storedSchema;
    if (wTag == wNewClassTag)
    {
        classRef = CRuntimeClass::Load(*this, &storedSchema);
        if (!classRef)
            throw CArchiveException(CArchiveException::badClass, m_strFileName);
        // A differing schema is accepted only for a versionable class. It is remembered because
        // later tags for this class carry just the index, not the schema.
        if ((classRef->m_wSchema & ~VERSIONABLE_SCHEMA) != storedSchema)
        {
            if (!(classRef->m_wSchema & VERSIONABLE_SCHEMA))
                throw CArchiveException(CArchiveException::badSchema, m_strFileName);
            m_schemaMap[classRef] = storedSchema;
        }
        CheckCount();
        m_loadArray.push_back({classRef, true});
        ++m_nMapCount;
    }
    else
    {
        const DWORD classIndex = tag & ~dwBigClassTag;
        // The isClass test keeps an object's pointer from being cast to a class when the index is
        // wrong.
        if (classIndex == 0 || classIndex >= m_loadArray.size() || !m_loadArray[classIndex].isClass)
            throw CArchiveException(CArchiveException::badIndex, m_strFileName);
        classRef = static_cast<CRuntimeClass*>(m_loadArray[classIndex].pointer);
        auto it = m_schemaMap.find(classRef);
        // A class missing from m_schemaMap was stored with its current schema.
        storedSchema = it != m_schemaMap.end() ? it->second : (classRef->m_wSchema & ~VERSIONABLE_SCHEMA);
    }

    if (requestedClass && !classRef->IsDerivedFrom(requestedClass))
        throw CArchiveException(CArchiveException::badClass, m_strFileName);

    if (schema)
        *schema = storedSchema;
    else
        m_nObjectSchema = storedSchema;
    return classRef;
}

void CArchive::SerializeClass(const CRuntimeClass* classRef)
{
    if (IsStoring())
        WriteClass(classRef);
    else
        ReadClass(classRef);
}

// Objects are recognised by address, so they must stay alive until storing ends; a new object at a
// reused address would be written as a reference to the old one. The first object takes index 2,
// after its class at 1. A second of that class starts with 0x8001 and takes 3, and writing the
// first again gives just 0x0002.
void CArchive::WriteObject(const CObject* object)
{
    if (IsLoading())
        throw CArchiveException(CArchiveException::readOnly, m_strFileName);
    MapObject(nullptr);
    if (!object)
    {
        *this << wNullTag;
        return;
    }
    auto it = m_storeMap.find(object);
    if (it != m_storeMap.end())
    {
        const DWORD objectIndex = it->second;
        if (objectIndex < wBigObjectTag)
        {
            *this << static_cast<WORD>(objectIndex);
        }
        else
        {
            *this << wBigObjectTag;
            *this << objectIndex;
        }
        return;
    }
    WriteClass(object->GetRuntimeClass());
    CheckCount();
    // Registered before Serialize, so that a cycle back to this object ends in a back-reference
    // instead of endless recursion.
    m_storeMap[object] = m_nMapCount++;
    DepthGuard guard(m_depth, m_strFileName);
    const_cast<CObject*>(object)->Serialize(*this);
}

// Returns a new object, which the caller then owns, or a pointer already handed out for a
// back-reference. The two look the same to the caller, so ownership has to follow from the data
// model. Null is returned for the null tag and for a forgotten object.
CObject* CArchive::ReadObject(const CRuntimeClass* requestedClass)
{
    UINT schema = 0;
    DWORD objectTag = 0;
    CRuntimeClass* classRef = ReadClass(requestedClass, &schema, &objectTag);

    if (!classRef)
    {
        if (objectTag >= m_loadArray.size() || m_loadArray[objectTag].isClass)
            throw CArchiveException(CArchiveException::badIndex, m_strFileName);
        auto* object = static_cast<CObject*>(m_loadArray[objectTag].pointer);
        if (object && requestedClass && !object->IsKindOf(requestedClass))
            throw CArchiveException(CArchiveException::badClass, m_strFileName);
        return object;
    }

    std::unique_ptr<CObject> object(classRef->CreateObject());
    if (!object)
        throw CArchiveException(CArchiveException::badClass, m_strFileName);
    CheckCount();
    // Kept as an index because nested reads may reallocate m_loadArray.
    const std::size_t slot = m_loadArray.size();
    // Entered before Serialize, to match WriteObject and to let members refer back to their
    // parent. Such a reference can lead to an object that is only partly read.
    m_loadArray.push_back({object.get(), false});
    ++m_nMapCount;

    DepthGuard guard(m_depth, m_strFileName);
    // Nested objects set their own schema and put this one back, so Serialize can still ask for
    // its schema after reading a member object.
    const UINT savedSchema = m_nObjectSchema;
    m_nObjectSchema = schema;
    try
    {
        object->Serialize(*this);
    }
    catch (...)
    {
        // The half-read object is destroyed; its index no longer leads anywhere.
        m_loadArray[slot].pointer = nullptr;
        m_nObjectSchema = savedSchema;
        throw;
    }
    m_nObjectSchema = savedSchema;
    return object.release();
}

DWORD CArchive::ReadCount()
{
    WORD count;
    *this >> count;
    if (count != 0xFFFF)
        return count;
    DWORD big;
    *this >> big;
    return big;
}

// A count of 65534 takes 2 bytes. 65535 takes 6, as 0xFFFF is the mark that tells ReadCount to
// read a DWORD.
void CArchive::WriteCount(DWORD count)
{
    if (count < 0xFFFF)
    {
        *this << static_cast<WORD>(count);
    }
    else
    {
        *this << static_cast<WORD>(0xFFFF);
        *this << count;
    }
}

// The file position is already past what was read ahead, so the buffered bytes are added to the
// rest of the file. If the file cannot tell its length or position, the maximum is returned, so
// RequireAvailable lets the request through and the read itself finds the end.
ULONGLONG CArchive::GetAvailable() const
{
    const ULONGLONG buffered = m_max - m_cur;
    if (!m_pFile || IsStoring())
        return buffered;
    try
    {
        const ULONGLONG length = m_pFile->GetLength();
        const ULONGLONG position = m_pFile->GetPosition();
        return buffered + (length > position ? length - position : 0);
    }
    catch (const CException&)
    {
        return std::numeric_limits<ULONGLONG>::max();
    }
}

void CArchive::RequireAvailable(ULONGLONG bytes)
{
    // Answered from the buffer where possible, to spare the calls to the file.
    if (bytes <= m_max - m_cur)
        return;
    if (GetAvailable() < bytes)
        throw CArchiveException(CArchiveException::endOfFile, m_strFileName);
}

// The literal sizes in these operators are the stored widths. A change to one must be made in the
// matching >> operator too, and it makes existing data unreadable.
CArchive& CArchive::operator<<(BYTE value)
{
    WriteLittle(&value, 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD value)
{
    WriteLittle(&value, 2);
    return *this;
}

CArchive& CArchive::operator<<(LONG value)
{
    WriteLittle(&value, 4);
    return *this;
}

CArchive& CArchive::operator<<(DWORD value)
{
    WriteLittle(&value, 4);
    return *this;
}

CArchive& CArchive::operator<<(LONGLONG value)
{
    WriteLittle(&value, 8);
    return *this;
}

CArchive& CArchive::operator<<(ULONGLONG value)
{
    WriteLittle(&value, 8);
    return *this;
}

CArchive& CArchive::operator<<(float value)
{
    WriteLittle(&value, 4);
    return *this;
}

CArchive& CArchive::operator<<(double value)
{
    WriteLittle(&value, 8);
    return *this;
}

CArchive& CArchive::operator>>(BYTE& value)
{
    ReadLittle(&value, 1);
    return *this;
}

CArchive& CArchive::operator>>(WORD& value)
{
    ReadLittle(&value, 2);
    return *this;
}

CArchive& CArchive::operator>>(LONG& value)
{
    ReadLittle(&value, 4);
    return *this;
}

CArchive& CArchive::operator>>(DWORD& value)
{
    ReadLittle(&value, 4);
    return *this;
}

CArchive& CArchive::operator>>(LONGLONG& value)
{
    ReadLittle(&value, 8);
    return *this;
}

CArchive& CArchive::operator>>(ULONGLONG& value)
{
    ReadLittle(&value, 8);
    return *this;
}

CArchive& CArchive::operator>>(float& value)
{
    ReadLittle(&value, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& value)
{
    ReadLittle(&value, 8);
    return *this;
}

// Must agree with operator<< below: 254 gives 1, 255 and 65533 give 3 (mark and WORD), 65534 gives
// 7 (mark, WORD mark and DWORD).
int ArchiveStringPrefixSize(std::size_t length)
{
    return length < 255 ? 1 : length < 0xFFFE ? 3 : 7;
}

CArchive& operator<<(CArchive& ar, const CString& text)
{
    const std::size_t length = static_cast<std::size_t>(text.GetLength());
    if (length < 255)
    {
        ar << static_cast<BYTE>(length);
    }
    else if (length < 0xFFFE)
    {
        ar << static_cast<BYTE>(0xFF);
        ar << static_cast<WORD>(length);
    }
    else
    {
        ar << static_cast<BYTE>(0xFF);
        ar << static_cast<WORD>(0xFFFF);
        ar << static_cast<DWORD>(length);
    }
    ar.Write(text.GetString(), static_cast<UINT>(length));
    return ar;
}

// Undoes the three prefix forms. The text is assigned only after the bytes have been read in full,
// so an exception leaves the old value in place.
CArchive& operator>>(CArchive& ar, CString& text)
{
    BYTE b;
    ar >> b;
    DWORD length = b;
    if (b == 0xFF)
    {
        WORD w;
        ar >> w;
        length = w;
        if (w == 0xFFFF)
            ar >> length;
    }
    // Shorter strings skip the check, as their allocation is small and ReadExact reports missing
    // data anyway.
    if (length > kLargeRead)
        ar.RequireAvailable(length);
    std::string bytes(length, '\0');
    ar.ReadExact(bytes.data(), length);
    text = CString(std::move(bytes));
    return ar;
}

CArchive& operator<<(CArchive& ar, const CObject* object)
{
    ar.WriteObject(object);
    return ar;
}

// No class is requested, so whatever type the stream names is returned; the caller has to check it
// before casting.
CArchive& operator>>(CArchive& ar, CObject*& object)
{
    object = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& object)
{
    object = ar.ReadObject(nullptr);
    return ar;
}

// Writes the fields in the order Load reads them. The schema is cut to 16 bits.
void CRuntimeClass::Store(CArchive& ar) const
{
    const WORD length = static_cast<WORD>(std::strlen(m_lpszClassName));
    ar << static_cast<WORD>(m_wSchema);
    ar << length;
    ar.Write(m_lpszClassName, length);
}

// Returns null for a name that is too long, cut short or malformed, which ReadClass reports as
// badClass. The schema is set before the name is examined, so it means nothing when null is
// returned.
CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* schema)
{
    WORD storedSchema;
    WORD length;
    ar >> storedSchema;
    *schema = storedSchema;
    ar >> length;
    char name[kMaxClassNameLength + 1];
    if (length >= kMaxClassNameLength || ar.Read(name, length) != length)
        return nullptr;
    name[length] = '\0';
    // The lookup takes a C string, so a zero inside the name would make it match a shorter class
    // name.
    if (std::memchr(name, '\0', length))
        return nullptr;
    return FromName(name);
}
