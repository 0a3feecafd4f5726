// Locale identifiers: a language identifier in the low sixteen bits and a sort order above
// it, and the two default locales the system names. One definition for every layer, so that
// a source that reads regional settings and converts automation values sees the same names.
#pragma once

#include "platform/base/Types.h"

using LANGID = WORD;
using LCID = DWORD;

constexpr DWORD SORT_DEFAULT = 0;
constexpr LCID MAKELCID(LANGID language, DWORD sort)
{
    return (static_cast<DWORD>(sort) << 16) | language;
}
constexpr LANGID LANGIDFROMLCID(LCID locale)
{
    return static_cast<LANGID>(locale & 0xFFFF);
}

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_NEUTRAL = 0x0000;
