// Version information of a module: the version resource's fixed part (file and product
// version, flags, type) and its named texts and values, read with GetFileVersionInfo and
// VerQueryValue the way the system asks for "\\", "\\VarFileInfo\\Translation" and
// "\\StringFileInfo\\040904B0\\FileVersion".
//
// Stored form (resource type 16) is a tree of nodes, each: u16 length (the node with its
// children), u16 value length (bytes; texts count their closing zero), u16 type (0 binary,
// 1 text), the key in UTF-8 with a closing zero, zero bytes to a multiple of 4, the value,
// zero bytes to a multiple of 4, then the children, each starting at a multiple of 4. The
// root's key is "VS_VERSION_INFO" and its value the 52-byte fixed part.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;

// The fixed part, as VerQueryValue(.., "\\", ..) hands it out.
struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// One node of the tree, as the resource compiler builds it.
struct VersionNode
{
    CString key;
    bool isText = false;
    // A text value holds its bytes without the closing zero; the encoder adds it.
    std::vector<BYTE> value;
    std::vector<VersionNode> children;
};

std::vector<BYTE> EncodeFixedFileInfo(const VS_FIXEDFILEINFO& info);
// False when the tree does not fit the 16-bit lengths.
bool EncodeVersionInfo(const VersionNode& root, std::vector<BYTE>& out);
// True when the bytes hold one whole, consistent tree.
bool IsValidVersionInfo(const BYTE* data, std::size_t size);

// The size of the version information of a module file (a program, a code library, a
// language library's "X.DLL" or a resource file itself); 0 with the last error set when it
// has none. `handle` is set to 0.
DWORD GetFileVersionInfoSize(const char* fileName, DWORD* handle);
// Copies the version information; fails with ERROR_INSUFFICIENT_BUFFER rather than copy
// a part of it.
BOOL GetFileVersionInfo(const char* fileName, DWORD handle, DWORD length, void* data);
// A value of the information: "\\" the fixed part, "\\VarFileInfo\\Translation" the
// language and code page pairs, "\\StringFileInfo\\<lang><cp>\\<name>" a text (keys compare
// without regard to case). `length` receives the value's length (texts: with the zero).
BOOL VerQueryValue(const void* block, const char* subBlock, void** buffer, UINT* length);

inline DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle)
{
    return GetFileVersionInfoSize(fileName, handle);
}
inline BOOL GetFileVersionInfoA(const char* fileName, DWORD handle, DWORD length, void* data)
{
    return GetFileVersionInfo(fileName, handle, length, data);
}
inline BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* length)
{
    return VerQueryValue(block, subBlock, buffer, length);
}
