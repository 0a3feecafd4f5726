// Automation strings on the C library's heap: [byte length][characters][zero character].
#include "platform/com/Bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// The largest byte length a BSTR can record.
constexpr std::size_t kMaxBytes = 0x7FFFFFF0u;

BSTR Allocate(const void* source, std::size_t bytes)
{
    if (bytes > kMaxBytes)
        return nullptr;
    // Length, data, a zero character, and one more zero byte for an odd byte count.
    auto* raw = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR) + 1));
    if (!raw)
        return nullptr;
    const auto length = static_cast<std::uint32_t>(bytes);
    std::memcpy(raw, &length, sizeof length);
    unsigned char* data = raw + sizeof length;
    if (source)
        std::memcpy(data, source, bytes);
    else
        std::memset(data, 0, bytes);
    std::memset(data + bytes, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(data);
}

std::uint32_t ByteLength(BSTR string)
{
    std::uint32_t length = 0;
    std::memcpy(&length, reinterpret_cast<const unsigned char*>(string) - sizeof length, sizeof length);
    return length;
}
} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    std::size_t n = 0;
    while (text[n])
        ++n;
    return Allocate(text, n * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    return Allocate(text, static_cast<std::size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength)
{
    return Allocate(bytes, byteLength);
}

BOOL SysReAllocString(BSTR* string, const OLECHAR* text)
{
    if (!string)
        return FALSE;
    BSTR copy = SysAllocString(text);
    if (text && !copy)
        return FALSE;
    SysFreeString(*string);
    *string = copy;
    return TRUE;
}

BOOL SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length)
{
    if (!string)
        return FALSE;
    BSTR copy = SysAllocStringLen(text, length);
    if (!copy)
        return FALSE;
    SysFreeString(*string);
    *string = copy;
    return TRUE;
}

void SysFreeString(BSTR string)
{
    if (string)
        std::free(reinterpret_cast<unsigned char*>(string) - sizeof(std::uint32_t));
}

UINT SysStringLen(BSTR string)
{
    return string ? ByteLength(string) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR string)
{
    return string ? ByteLength(string) : 0;
}
