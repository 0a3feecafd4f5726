// The texts of error codes as the platform's message tables give them: platform error codes
// (WinError.h) and result codes from the system's table, network codes 2100-2999 from the
// network message module "NETMSG.DLL" (a stand-in served by this layer, loaded as a data
// file). Texts end with "\r\n" as the platform's do. There is no message table in any other
// module here.
#pragma once

#include "platform/com/ComTypes.h"

#include <cstdarg>
#include <string>

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
constexpr DWORD MAKELANGID(WORD primary, WORD sub)
{
    return static_cast<DWORD>(sub) << 10 | primary;
}

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
// Returns null on success.
HLOCAL LocalFree(HLOCAL block);

// Looks the code up in the module (FORMAT_MESSAGE_FROM_HMODULE; null module: the program,
// which has no table) and then in the system's table (FORMAT_MESSAGE_FROM_SYSTEM). With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really a char** that receives a LocalAlloc
// block. Inserts are never filled in (the tables have none); a text from the caller
// (FORMAT_MESSAGE_FROM_STRING) is not supported. Returns the characters written without the
// terminating zero, 0 with the last error set on failure: ERROR_MR_MID_NOT_FOUND when no
// table knows the code, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);
inline DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                           DWORD size, va_list* arguments)
{
    return FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
}

// The system's text of a code without the line break, or false; the network table when
// `network` (the texts FormatMessageA gives).
bool LookUpMessageText(DWORD code, bool network, std::string& text);
