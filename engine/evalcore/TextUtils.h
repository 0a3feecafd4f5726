// Small text helpers that the engine exports for its packages: number texts in both
// directions, a character test and a string duplicator.
#pragma once

#include "platform/base/String.h"

// A new heap copy of `text` (of "" for none), owned by the caller (delete[]).
char* NewChar(const char* text);
// Removes superfluous zeros from a number text in place: leading zeros (a "0" before "." and
// the last character stay) and, when there is a ".", trailing zeros of the part before an
// exponent, with the "." itself when nothing follows it.
void RemoveZeros(char* text);
// "%4.3g" of the value without superfluous zeros, appended.
void AppendToCString(float value, CString& out);
// "%ld" of the value, appended.
void AppendToCString(LONG value, CString& out);
// One number from the start of the text; 1 when one was read (the value is kept otherwise).
int GetFromString(const char* text, float& value);
int GetFromString(const char* text, LONG& value);
// 1 for the ASCII letters and digits only.
int IsAlphaNum(char ch);
