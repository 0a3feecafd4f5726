// Language identifiers of resources and locales: a primary language in the low ten bits and
// a sublanguage above them. The #define lines are read by the resource compiler too (it
// ignores everything else in a header).
#pragma once

#define LANG_NEUTRAL 0x00
#define LANG_CZECH 0x05
#define LANG_GERMAN 0x07
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0A
#define LANG_FRENCH 0x0C
#define LANG_HUNGARIAN 0x0E
#define LANG_RUSSIAN 0x19

#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02

#ifdef __cplusplus
#include "platform/base/Types.h"

constexpr WORD MAKELANGID(unsigned primary, unsigned sub)
{
    return static_cast<WORD>(((sub & 0x3F) << 10) | (primary & 0x3FF));
}
constexpr WORD PRIMARYLANGID(unsigned language)
{
    return static_cast<WORD>(language & 0x3FF);
}
constexpr WORD SUBLANGID(unsigned language)
{
    return static_cast<WORD>((language >> 10) & 0x3F);
}
#endif
