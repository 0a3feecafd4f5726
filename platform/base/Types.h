// The fixed-size scalar types, handles and small records that the system's code is written
// against. "long", LONG, DWORD and UINT are 32 bits wide whatever the host's long is;
// message parameters and handles are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using TCHAR = char;
using BOOL = int;
using BOOLEAN = BYTE;
using LONGLONG = long long;
using ULONGLONG = unsigned long long;
using FLOAT = float;
using DOUBLE = double;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPINT = int*;
using PBYTE = BYTE*;

using COLORREF = DWORD;

// Handles are opaque pointers; each kind is its own type so that they do not mix by accident.
#define KORVO_DECLARE_HANDLE(name) \
    struct name##__                \
    {                              \
        int unused;                \
    };                             \
    using name = name##__*

// Each name becomes a pointer to its own struct, so passing an HPEN where an HBRUSH is expected
// does not compile. All of them still convert silently to HANDLE and HGDIOBJ, which are plain void
// pointers.
KORVO_DECLARE_HANDLE(HWND);
KORVO_DECLARE_HANDLE(HINSTANCE);
KORVO_DECLARE_HANDLE(HMENU);
KORVO_DECLARE_HANDLE(HICON);
KORVO_DECLARE_HANDLE(HDC);
KORVO_DECLARE_HANDLE(HPEN);
KORVO_DECLARE_HANDLE(HBRUSH);
KORVO_DECLARE_HANDLE(HFONT);
KORVO_DECLARE_HANDLE(HBITMAP);
KORVO_DECLARE_HANDLE(HRGN);
KORVO_DECLARE_HANDLE(HPALETTE);
KORVO_DECLARE_HANDLE(HKEY);
KORVO_DECLARE_HANDLE(HACCEL);
KORVO_DECLARE_HANDLE(HRSRC);

using HANDLE = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void*;
using POSITION = struct __POSITION*;

#ifndef TRUE
// BOOL is an int, so a true result may be another non-zero value than 1; test against FALSE, not
// against TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// All bits set, so a null check does not catch it. It is a const and not a constexpr because a
// reinterpret_cast is not allowed in a constant expression.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr int MAX_PATH = 260;

constexpr WORD MAKEWORD(unsigned a, unsigned b)
{
    return static_cast<WORD>((a & 0xFF) | ((b & 0xFF) << 8));
}
// The unsigned mask keeps the shift out of signed overflow. A second argument with bit 15 set
// makes the result negative: MAKELONG(0, 0x8000) is -2147483648.
constexpr LONG MAKELONG(unsigned a, unsigned b)
{
    return static_cast<LONG>((a & 0xFFFF) | ((b & 0xFFFFu) << 16));
}
constexpr WORD LOWORD(std::uintptr_t l)
{
    return static_cast<WORD>(l & 0xFFFF);
}
// Takes bits 16 to 31, not the top of a 64-bit parameter. The result is unsigned: a packed
// coordinate of -5 reads as 65531 until it is cast to SHORT.
constexpr WORD HIWORD(std::uintptr_t l)
{
    return static_cast<WORD>((l >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(std::uintptr_t w)
{
    return static_cast<BYTE>(w & 0xFF);
}
constexpr BYTE HIBYTE(std::uintptr_t w)
{
    return static_cast<BYTE>((w >> 8) & 0xFF);
}
// Red is the lowest byte: RGB(255, 128, 0) is 0x000080FF. Each part is cut to 8 bits, so 256
// becomes 0.
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

struct POINT
{
    LONG x;
    LONG y;
};
struct SIZE
{
    LONG cx;
    LONG cy;
};
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// wDayOfWeek stands before wDay, so comparing the records field by field or byte by byte does not
// order them by time.
struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// 100-nanosecond intervals since 1 January 1601, split in two 32-bit halves.
struct FILETIME
{
    // The record is aligned to 4 bytes only. Build the 64-bit count from the two halves, widening
    // the high one before shifting it, and do not cast the pointer.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Accepts real arrays only; a pointer does not compile, where a division of sizeofs would give a
// wrong count. The terminating zero of a literal counts: countof("ab") is 3.
template <typename T, std::size_t N>
constexpr std::size_t countof(const T (&)[N])
{
    return N;
}
#define _countof(a) countof(a)
