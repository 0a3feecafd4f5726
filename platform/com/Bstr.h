// Automation strings: UTF-16 text that carries its length in bytes in the four bytes before
// the first character and ends with a zero character; the text may hold zeros of its own.
// A null BSTR is the empty string.
#pragma once

#include "platform/com/ComTypes.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

// A copy of the zero-terminated text; null for null text or when memory is short.
BSTR SysAllocString(const OLECHAR* text);
// `length` characters, copied from `text` or zero-filled when `text` is null.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `bytes` bytes (an odd count is kept), copied or zero-filled, followed by a zero character.
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
// Replace *string with a new copy; FALSE when memory is short (the old string stays).
BOOL SysReAllocString(BSTR* string, const OLECHAR* text);
BOOL SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length);
void SysFreeString(BSTR string);
// Characters (the byte length halved, rounded down); 0 for null.
UINT SysStringLen(BSTR string);
UINT SysStringByteLen(BSTR string);
