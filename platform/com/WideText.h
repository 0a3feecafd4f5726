// Wide text (UTF-16) and the system's narrow text. The narrow code page of this system
// (CP_ACP) is UTF-8, so every conversion is UTF-8 <-> UTF-16; a byte sequence or surrogate
// that does not convert becomes U+FFFD (narrow: the default character), or fails where the
// caller asks for that.
#pragma once

#include "platform/base/String.h"
#include "platform/com/ComTypes.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_DISCARDNS = 0x00000010;
constexpr DWORD WC_SEPCHARS = 0x00000020;
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// The platform's contract: a length of -1 takes the text up to and with its terminating zero;
// an output size of 0 asks for the size needed (in characters). Returns the characters
// written, 0 on failure (ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION with
// MB_ERR_INVALID_CHARS, ERROR_INVALID_PARAMETER).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* wide, int wideSize);
// `defaultChar` replaces what does not convert ("?" when null); *usedDefault tells whether it
// was needed.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int length, char* text, int textSize,
                        const char* defaultChar, BOOL* usedDefault);

// Whole strings convert with Utf8ToUtf16 and Utf16ToUtf8 (platform/base/String.h).
// Characters before the terminating zero; 0 for null.
std::size_t WideLength(const WCHAR* text);
