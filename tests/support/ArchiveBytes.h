// Hand-built object archive bytes for the tests of stored records: little-endian scalars,
// strings with their length prefix, class records and references with the archive's shared
// index count, and compact string lists. Written independently of the code under test.
#pragma once

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace korvo::test
{
using Bytes = std::vector<BYTE>;

class ArchiveBytes
{
public:
    ArchiveBytes& U8(unsigned v)
    {
        m_bytes.push_back(static_cast<BYTE>(v));
        return *this;
    }
    ArchiveBytes& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    ArchiveBytes& U32(unsigned long long v) { return U16(v & 0xFFFF).U16((v >> 16) & 0xFFFF); }
    ArchiveBytes& I32(long long v) { return U32(static_cast<unsigned long long>(static_cast<uint32_t>(v))); }
    ArchiveBytes& F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    ArchiveBytes& Str(const std::string& text)
    {
        if (text.size() < 255)
            U8(static_cast<unsigned>(text.size()));
        else
            U8(0xFF).U16(static_cast<unsigned>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    ArchiveBytes& Raw(const Bytes& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A collection count (a word below 0xFFFF).
    ArchiveBytes& Count(unsigned n) { return U16(n); }

    // The start of an object of this class: a new class record the first time, a class
    // reference later; the object itself then takes the next index.
    ArchiveBytes& Object(const std::string& className, unsigned schema = 0)
    {
        auto it = m_classes.find(className);
        if (it == m_classes.end())
        {
            U16(0xFFFF).U16(schema).U16(static_cast<unsigned>(className.size()));
            m_bytes.insert(m_bytes.end(), className.begin(), className.end());
            m_classes[className] = m_next++;
        }
        else
        {
            U16(0x8000 | it->second);
        }
        m_lastObject = m_next++;
        return *this;
    }
    ArchiveBytes& Null() { return U16(0); }
    ArchiveBytes& BackReference(unsigned index) { return U16(index); }
    unsigned LastObjectIndex() const { return m_lastObject; }

    // A compact string list in its stored form: length word, then the block.
    ArchiveBytes& Texts(const std::vector<std::string>& texts)
    {
        if (texts.empty())
            return U16(0);
        Bytes block;
        auto word = [&block](unsigned v) {
            block.push_back(static_cast<BYTE>(v & 0xFF));
            block.push_back(static_cast<BYTE>(v >> 8));
        };
        unsigned offset = 4 + 4 * static_cast<unsigned>(texts.size());
        unsigned total = offset;
        for (const std::string& t : texts)
            total += static_cast<unsigned>(t.size()) + 1;
        word(static_cast<unsigned>(texts.size()));
        word(total);
        for (const std::string& t : texts)
        {
            word(offset);
            word(static_cast<unsigned>(t.size()));
            offset += static_cast<unsigned>(t.size()) + 1;
        }
        for (const std::string& t : texts)
        {
            block.insert(block.end(), t.begin(), t.end());
            block.push_back(0);
        }
        U16(static_cast<unsigned>(block.size()));
        return Raw(block);
    }

    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
    std::map<std::string, unsigned> m_classes;
    unsigned m_next = 1;
    unsigned m_lastObject = 0;
};

// The bytes an object's Serialize writes into a fresh archive.
template <class T> Bytes StoredBytes(T& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// The bytes of an object written as an object (class record first).
inline Bytes StoredObjectBytes(const CObject* object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(object);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Reads the object's own record from bytes with a fresh archive; every byte must be used.
template <class T> void LoadBytes(T& object, const Bytes& bytes, bool expectAllRead = true)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
    if (expectAllRead)
    {
        BYTE extra;
        if (ar.Read(&extra, 1) != 0)
            throw std::runtime_error("record left bytes unread");
    }
}

// Reads one object (with its class record) from bytes.
inline CObject* LoadObjectBytes(const Bytes& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    return ar.ReadObject(nullptr);
}
} // namespace korvo::test
