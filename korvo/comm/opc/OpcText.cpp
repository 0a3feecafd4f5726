// Text conversions of the OPC code.
#include "korvo/comm/opc/OpcText.h"

#include "platform/com/WideText.h"

#include <cstring>
#include <new>

// Converts zero-terminated texts between narrow and wide form and copies wide texts, optionally
// into memory from a component allocator. Each conversion calls the system twice, first to measure
// and then to fill. The allocator used to make a block must also be passed to FreeWideWith, since
// null there selects delete[].
WCHAR* AnsiToWide(const char* text)
{
    if (!text)
        return nullptr;
    // The length -1 counts the terminator too: "abc" gives 4 and an empty text 1, so 0 can only
    // mean failure.
    const int size = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0);
    if (size <= 0)
        return nullptr;
    auto* wide = new (std::nothrow) WCHAR[static_cast<std::size_t>(size)];
    if (!wide)
        return nullptr;
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, wide, size) <= 0)
    {
        delete[] wide;
        return nullptr;
    }
    return wide;
}

char* WideToAnsi(const WCHAR* text)
{
    if (!text)
        return nullptr;
    // The narrow form of a character may take more than one byte: the buffer is the size the
    // conversion needs.
    constexpr DWORD kFlags = WC_COMPOSITECHECK | WC_DEFAULTCHAR;
    const int size = WideCharToMultiByte(CP_ACP, kFlags, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return nullptr;
    auto* narrow = new (std::nothrow) char[static_cast<std::size_t>(size)];
    if (!narrow)
        return nullptr;
    if (WideCharToMultiByte(CP_ACP, kFlags, text, -1, narrow, size, nullptr, nullptr) <= 0)
    {
        delete[] narrow;
        return nullptr;
    }
    return narrow;
}

LPWSTR AnsiToWideWith(const char* text, IMalloc* allocator)
{
    if (!allocator)
        return AnsiToWide(text);
    WCHAR* wide = AnsiToWide(text);
    if (!wide)
        return nullptr;
    // The temporary is deleted whether or not the copy succeeded; a failed allocation comes back
    // as null.
    LPWSTR copy = CopyWideWith(wide, allocator);
    delete[] wide;
    return copy;
}

LPWSTR CopyWideWith(LPCWSTR text, IMalloc* allocator)
{
    if (!text)
        return nullptr;
    // For "abc" this is 3 * 2 + 2 = 8 bytes, which the new[] branch turns back into 4 characters.
    const std::size_t bytes = WideLength(text) * sizeof(WCHAR) + sizeof(WCHAR);
    void* block = allocator ? allocator->Alloc(bytes) : new (std::nothrow) WCHAR[bytes / sizeof(WCHAR)];
    if (!block)
        return nullptr;
    std::memcpy(block, text, bytes);
    return static_cast<LPWSTR>(block);
}

void FreeWideWith(LPWSTR text, IMalloc* allocator)
{
    if (!text)
        return;
    if (allocator)
        allocator->Free(text);
    else
        delete[] text;
}
