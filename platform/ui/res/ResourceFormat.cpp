// The resource file format and the byte helpers that every resource kind's form is built with.
#include "platform/ui/res/ResourceFormat.h"

#include <algorithm>
#include <cstring>

namespace
{
// Listing the characters one by one leaves out a terminating zero, so sizeof kMagic is 4. The
// writer, the comparison and the reader's skip rely on that size.
constexpr char kMagic[4] = {'K', 'R', 'E', 'S'};
constexpr unsigned kFormatVersion = 1;
// Magic 4, version 2, zero field 2 and entry count 4 bytes. This has to change together with the
// fields written at the start of WriteResourceFile.
constexpr std::size_t kHeaderSize = 12;
// The smallest entry: two numeric keys (4 bytes each), language, padding, offset, size.
constexpr std::size_t kSmallestEntry = 4 + 4 + 2 + 2 + 4 + 4;
constexpr unsigned kIdMarker = 0xFFFF;

// Returns -1, 0 or 1. Only a to z are folded, so the bytes of a non-ASCII UTF-8 letter must match
// exactly.
int CompareNoCaseAscii(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        // As unsigned values, bytes from 0x80 up sort after ASCII whether or not plain char is
        // signed.
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text begins the other, the shorter comes first: "Icon" sorts before "ICON2".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
} // namespace

ResourceKey ResourceKey::FromId(WORD id)
{
    ResourceKey key;
    key.m_isId = true;
    key.m_id = id;
    return key;
}

ResourceKey ResourceKey::FromName(std::string_view name)
{
    ResourceKey key;
    key.m_isId = false;
    key.m_name = CString(name);
    return key;
}

bool ResourceKey::Matches(const ResourceKey& other) const
{
    if (m_isId != other.m_isId)
        return false;
    return m_isId ? m_id == other.m_id : CompareNoCaseAscii(m_name.View(), other.m_name.View()) == 0;
}

// Uses the same comparison as Matches, so two keys of which neither is less than the other are the
// keys that match. Number 500 sorts before the name "A".
bool ResourceKey::operator<(const ResourceKey& other) const
{
    if (m_isId != other.m_isId)
        return m_isId;
    return m_isId ? m_id < other.m_id : CompareNoCaseAscii(m_name.View(), other.m_name.View()) < 0;
}

CString ResourceKey::Describe() const
{
    if (m_isId)
        return CString(std::to_string(m_id));
    return "\"" + m_name + "\"";
}

void ByteWriter::U8(unsigned value)
{
    m_bytes.push_back(static_cast<BYTE>(value & 0xFF));
}

void ByteWriter::U16(unsigned value)
{
    U8(value);
    U8(value >> 8);
}

void ByteWriter::U32(DWORD value)
{
    U16(value & 0xFFFF);
    U16(value >> 16);
}

// Negative values keep their low 16 bits: -1 is written as FF FF, and ByteReader::I16 turns that
// back into -1.
void ByteWriter::I16(int value)
{
    U16(static_cast<unsigned>(value) & 0xFFFF);
}

void ByteWriter::Bytes(const void* data, std::size_t size)
{
    const auto* p = static_cast<const BYTE*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void ByteWriter::Text(std::string_view text)
{
    U16(static_cast<unsigned>(text.size()));
    Bytes(text.data(), text.size());
}

// Number 5 becomes FF FF 05 00, and the name "AB" becomes 02 00 41 42. A reader tells the two
// apart by the first u16, so a text's length must never equal the marker.
void ByteWriter::Key(const ResourceKey& key)
{
    if (key.IsId())
    {
        U16(kIdMarker);
        U16(key.GetId());
    }
    else
    {
        Text(key.GetName().View());
    }
}

void ByteWriter::Align(std::size_t alignment)
{
    while (m_bytes.size() % alignment != 0)
        m_bytes.push_back(0);
}

// Overwrites bytes that are already there. Both must have been written before, because the offset
// is not checked.
void ByteWriter::PatchU16(std::size_t offset, unsigned value)
{
    m_bytes[offset] = static_cast<BYTE>(value & 0xFF);
    m_bytes[offset + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

void ByteWriter::PatchU32(std::size_t offset, DWORD value)
{
    PatchU16(offset, value & 0xFFFF);
    PatchU16(offset + 2, value >> 16);
}

// The one place where the value reads check their bounds. A failure is lasting: the position stays
// put and later reads fail too, even those that would fit.
bool ByteReader::Take(std::size_t count)
{
    // The position never passes m_size, so the subtraction cannot wrap, whereas adding a huge
    // count to the position could.
    if (!m_ok || count > m_size - m_position)
    {
        m_ok = false;
        return false;
    }
    return true;
}

unsigned ByteReader::U8()
{
    if (!Take(1))
        return 0;
    return m_data[m_position++];
}

unsigned ByteReader::U16()
{
    if (!Take(2))
        return 0;
    const unsigned value = m_data[m_position] | (static_cast<unsigned>(m_data[m_position + 1]) << 8);
    m_position += 2;
    return value;
}

DWORD ByteReader::U32()
{
    // Asks for all four bytes first, so a cut-off number consumes nothing. The halves are read in
    // separate statements because their order matters.
    if (!Take(4))
        return 0;
    const DWORD low = U16();
    const DWORD high = U16();
    return low | (high << 16);
}

int ByteReader::I16()
{
    return static_cast<SHORT>(static_cast<WORD>(U16()));
}

CString ByteReader::Text()
{
    const unsigned length = U16();
    // A length that runs past the end fails the reader and gives an empty text, with the position
    // left just after the length.
    if (!Take(length))
        return CString();
    CString text(reinterpret_cast<const char*>(m_data + m_position), static_cast<int>(length));
    m_position += length;
    return text;
}

ResourceKey ByteReader::Key()
{
    const std::size_t start = m_position;
    const unsigned first = U16();
    if (!m_ok)
        return ResourceKey();
    if (first == kIdMarker)
        return ResourceKey::FromId(static_cast<WORD>(U16()));
    // The first u16 was the length of a name, so step back and let Text read it again.
    m_position = start;
    const CString name = Text();
    return ResourceKey::FromName(name.View());
}

bool ByteReader::Skip(std::size_t count)
{
    if (!Take(count))
        return false;
    m_position += count;
    return true;
}

// Moves forward only. An offset behind the position fails the reader just like one past the end.
bool ByteReader::SkipTo(std::size_t offset)
{
    if (!m_ok || offset < m_position || offset > m_size)
    {
        m_ok = false;
        return false;
    }
    m_position = offset;
    return true;
}

void ByteReader::Align(std::size_t alignment)
{
    // At position 10 with alignment 4 the rest is 2, so 2 bytes are skipped. Padding that is cut
    // off fails the reader.
    const std::size_t rest = m_position % alignment;
    if (rest != 0)
        Skip(alignment - rest);
}

// Works in two passes, because an entry's data offset is known only once the whole index is
// written. The first pass writes the index with zero offsets and remembers where they stand; the
// second appends the data and patches them.
std::vector<BYTE> WriteResourceFile(const std::vector<ResourceEntry>& entries)
{
    ByteWriter out;
    out.Bytes(kMagic, sizeof kMagic);
    out.U16(kFormatVersion);
    out.U16(0);
    out.U32(static_cast<DWORD>(entries.size()));
    std::vector<std::size_t> offsetFields;
    for (const ResourceEntry& entry : entries)
    {
        out.Key(entry.type);
        out.Key(entry.name);
        out.U16(entry.language);
        out.U16(0);
        offsetFields.push_back(out.Size());
        out.U32(0);
        out.U32(static_cast<DWORD>(entry.data.size()));
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // Align before taking the offset. With two entries under numeric keys the index ends at 12
        // + 2 * 20 = 52; 5 bytes of data there end at 57, so the second entry's data starts at 60.
        out.Align(4);
        out.PatchU32(offsetFields[i], static_cast<DWORD>(out.Size()));
        out.Bytes(entries[i].data.data(), entries[i].data.size());
    }
    return out.Take();
}

bool ReadResourceFile(const BYTE* data, std::size_t size, std::vector<ResourceIndexEntry>& entries,
                      CString& error)
{
    entries.clear();
    // The size test must come first, as the comparison reads four bytes of data.
    if (size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0)
    {
        error = "not a resource file";
        return false;
    }
    ByteReader in(data, size);
    in.Skip(sizeof kMagic);
    const unsigned version = in.U16();
    in.U16();
    const DWORD count = in.U32();
    if (version != kFormatVersion)
    {
        error.Format("resource file format %u is not known", version);
        return false;
    }
    // Tested before the reserve below, so a damaged count cannot ask for memory out of proportion
    // to the file. In a file of 52 bytes the highest count accepted is (52 - 12) / 20 = 2.
    if (count > (size - kHeaderSize) / kSmallestEntry)
    {
        error.Format("resource count %u does not fit the file", count);
        return false;
    }
    entries.reserve(count);
    for (DWORD i = 0; i < count; ++i)
    {
        ResourceIndexEntry entry;
        entry.type = in.Key();
        entry.name = in.Key();
        entry.language = static_cast<WORD>(in.U16());
        in.U16();
        entry.offset = in.U32();
        entry.size = in.U32();
        // Reads past the end give zeros, so the fields mean nothing until this test has passed.
        if (!in.Ok())
        {
            error.Format("resource entry %u is cut off", i);
            return false;
        }
        if ((!entry.type.IsId() && entry.type.GetName().IsEmpty()) ||
            (!entry.name.IsId() && entry.name.GetName().IsEmpty()))
        {
            error.Format("resource entry %u has an empty name", i);
            return false;
        }
        // The offset is tested first so that the subtraction cannot wrap. In a file of 100 bytes,
        // offset 96 with size 4 passes and size 5 does not.
        if (entry.offset > size || entry.size > size - entry.offset)
        {
            error.Format("resource entry %u lies outside the file", i);
            return false;
        }
        entries.push_back(entry);
    }
    // Needs a loop of its own: the reader stands at the end of the index only after the last
    // entry. Entries without data may point anywhere up to the end of the file.
    for (const ResourceIndexEntry& entry : entries)
    {
        if (entry.offset < in.Position() && entry.size > 0)
        {
            error = "resource data overlaps the index";
            return false;
        }
    }
    return true;
}

std::vector<BYTE> EncodeStringBlock(const std::vector<CString>& strings)
{
    ByteWriter out;
    // Always writes 16 strings, because a reader finds a string by counting from the start.
    // Strings past the sixteenth are left out.
    for (std::size_t i = 0; i < 16; ++i)
    {
        if (i < strings.size())
            out.Text(strings[i].View());
        else
            out.U16(0);
    }
    return out.Take();
}

bool FindStringInBlock(const BYTE* data, std::size_t size, unsigned index, CString& out)
{
    out.Empty();
    if (index >= 16)
        return false;
    ByteReader in(data, size);
    // The strings vary in length, so the earlier ones are stepped over one by one. A failure here
    // lasts, and the Ok test below catches it.
    for (unsigned i = 0; i < index; ++i)
        in.Skip(in.U16());
    out = in.Text();
    if (!in.Ok())
    {
        out.Empty();
        return false;
    }
    // A missing string and one stored empty both have length 0 and cannot be told apart.
    return !out.IsEmpty();
}
