// Conversions of zero-terminated texts between the system's narrow text and wide text (UTF-8
// and UTF-16 here), for the OPC server and client and the dialogs that show OPC names. The
// plain forms return arrays of the language's allocation that the caller deletes (delete[]);
// the engine's forms take a component allocator, which every block handed to a client comes
// from.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/TaskMemory.h"

// A wide copy of the text, terminator included; null for null text or when memory is short.
WCHAR* AnsiToWide(const char* text);
// A narrow copy; what does not convert becomes the default character.
char* WideToAnsi(const WCHAR* text);

// The same from the allocator (its Alloc) or, without one, as AnsiToWide.
LPWSTR AnsiToWideWith(const char* text, IMalloc* allocator);
// A copy of a wide text (its length times two plus two bytes).
LPWSTR CopyWideWith(LPCWSTR text, IMalloc* allocator);
// Frees what the two above made with the same allocator.
void FreeWideWith(LPWSTR text, IMalloc* allocator);
