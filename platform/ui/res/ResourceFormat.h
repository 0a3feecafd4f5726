// The resource file: the compiled resources of one module (the program, a script package or
// a language library) in one file beside the program, and the byte helpers and small forms
// (resource keys, string blocks) that the resource compiler and the loaders share.
//
// File layout, every number little-endian:
//   "KRES", u16 format version (1), u16 0, u32 number of entries;
//   per entry: type key, name key, u16 language, u16 0, u32 offset, u32 size;
//   the data of the entries, each starting at a multiple of 4 from the file start.
// A key is u16 0xFFFF followed by a u16 number, or u16 n (1..0xFFFE) followed by n bytes
// of UTF-8 text (names compare without regard to ASCII case).
// A string block (type 6, name = id / 16 + 1) holds 16 strings, each as u16 length and that
// many bytes of UTF-8; a missing string has length 0.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The type numbers of the standard resource kinds.
constexpr WORD RESOURCE_CURSOR = 1;
constexpr WORD RESOURCE_BITMAP = 2;
constexpr WORD RESOURCE_ICON = 3;
constexpr WORD RESOURCE_MENU = 4;
constexpr WORD RESOURCE_DIALOG = 5;
constexpr WORD RESOURCE_STRING = 6;
constexpr WORD RESOURCE_ACCELERATOR = 9;
constexpr WORD RESOURCE_RCDATA = 10;
constexpr WORD RESOURCE_MESSAGETABLE = 11;
constexpr WORD RESOURCE_VERSION = 16;

// A resource type or name: a 16-bit number or a text.
class ResourceKey
{
public:
    ResourceKey() = default;
    static ResourceKey FromId(WORD id);
    static ResourceKey FromName(std::string_view name);

    bool IsId() const { return m_isId; }
    WORD GetId() const { return m_id; }
    const CString& GetName() const { return m_name; }

    // Numbers equal, or texts equal without regard to ASCII case.
    bool Matches(const ResourceKey& other) const;
    // An order for sorting: numbers before names, names without regard to ASCII case.
    bool operator<(const ResourceKey& other) const;
    // "12" or "\"Name\"", for messages.
    CString Describe() const;

private:
    bool m_isId = true;
    WORD m_id = 0;
    CString m_name;
};

// Writes the little-endian forms field by field.
class ByteWriter
{
public:
    void U8(unsigned value);
    void U16(unsigned value);
    void U32(DWORD value);
    void I16(int value);
    void Bytes(const void* data, std::size_t size);
    // u16 length and the bytes; longer texts than 0xFFFE bytes are the caller's error.
    void Text(std::string_view text);
    void Key(const ResourceKey& key);
    // Zero bytes up to the next multiple of `alignment` from the start.
    void Align(std::size_t alignment);
    void PatchU16(std::size_t offset, unsigned value);
    void PatchU32(std::size_t offset, DWORD value);

    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<BYTE>& Data() const { return m_bytes; }
    std::vector<BYTE> Take() { return std::move(m_bytes); }

private:
    std::vector<BYTE> m_bytes;
};

// Reads what ByteWriter wrote. A read past the end leaves the reader failed; every value
// read afterwards is 0 or empty, so a decoder checks Ok() once at the end.
class ByteReader
{
public:
    ByteReader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

    unsigned U8();
    unsigned U16();
    DWORD U32();
    int I16();
    CString Text();
    ResourceKey Key();
    bool Skip(std::size_t count);
    bool SkipTo(std::size_t offset);
    void Align(std::size_t alignment);

    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    std::size_t Position() const { return m_position; }
    std::size_t Remaining() const { return m_ok ? m_size - m_position : 0; }
    const BYTE* Here() const { return m_data + m_position; }

private:
    bool Take(std::size_t count);

    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    bool m_ok = true;
};

// One resource as the compiler collects it.
struct ResourceEntry
{
    ResourceKey type;
    ResourceKey name;
    WORD language = 0;
    std::vector<BYTE> data;
};

// One resource of a file that was read: where its data lies in the file image.
struct ResourceIndexEntry
{
    ResourceKey type;
    ResourceKey name;
    WORD language = 0;
    DWORD offset = 0;
    DWORD size = 0;
};

// The whole file, entries in the order given.
std::vector<BYTE> WriteResourceFile(const std::vector<ResourceEntry>& entries);
// Checks and indexes a file image; false with the reason when it is not a resource file or
// is damaged (an entry outside the file, a bad key, an unknown format version).
bool ReadResourceFile(const BYTE* data, std::size_t size, std::vector<ResourceIndexEntry>& entries,
                      CString& error);

// String blocks: the 16 strings of block `blockId` (ids (blockId - 1) * 16 to that + 15).
std::vector<BYTE> EncodeStringBlock(const std::vector<CString>& strings);
// String `index` (0..15) of a block; false when the block is damaged or the string empty.
bool FindStringInBlock(const BYTE* data, std::size_t size, unsigned index, CString& out);
