// The user's and the system's locale as language identifiers, the way the system asks for
// them, taken from the host's locale settings; and the first day of the week of a locale.
//
// Where the host keeps them:
// - the user's default locale (regional formats): LC_ALL, else LC_TIME, else LANG;
// - the user's user-interface language: the first entry of LANGUAGE, else LC_ALL, else
//   LC_MESSAGES, else LANG;
// - the system's default locale: LANG of /etc/default/locale, else of /etc/locale.conf.
// The first variable that is set and not empty counts. A locale name "ll_CC.codeset@mod"
// gives the language of "ll" with SUBLANG_DEFAULT; "C", "POSIX", "C.UTF-8", nothing at all
// and a language without an identifier here read as English (United States).
#pragma once

#include "platform/base/LocaleIds.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/LanguageIds.h"

using LCTYPE = DWORD;

// The first day of the week as a digit, "0" Monday to "6" Sunday.
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;
// The date separator and the short date picture: the "sDate" and "sShortDate" values of the
// profile's "[intl]" section, which the program's regional formats read too (so both agree),
// "." and "M/d/yy" when missing or empty.
constexpr LCTYPE LOCALE_SDATE = 0x001D;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
// The English name of the locale's language ("Czech", "English", ...).
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;

LANGID GetUserDefaultLangID();
LCID GetUserDefaultLCID();
LANGID GetSystemDefaultLangID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultUILanguage();

// Locale information into a buffer of `size` characters (terminating zero included): the
// length copied with its zero, or with a size of 0 the length needed. Answers
// LOCALE_IFIRSTDAYOFWEEK, LOCALE_SENGLANGUAGE, LOCALE_SDATE and LOCALE_SSHORTDATE of the
// user's and the system's default locale (LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT or their
// identifiers; the regional values are the user's for both); 0 with ERROR_INVALID_FLAGS for another kind,
// ERROR_INVALID_PARAMETER for another locale, ERROR_FILE_NOT_FOUND when the host does not
// have that locale, ERROR_INSUFFICIENT_BUFFER when it does not fit.
int GetLocaleInfo(LCID locale, LCTYPE type, char* data, int size);

// The language identifier of a host locale name (see above).
LANGID LanguageIdOfLocaleName(const char* localeName);
// The host locale names the identifiers above come from ("" when none is set).
CString GetUserLocaleName();
CString GetUserInterfaceLocaleName();
CString GetSystemLocaleName();
// The first day of the week of a host locale, 0 Monday to 6 Sunday; -1 when the host does
// not have that locale.
int FirstDayOfWeekOfLocale(const char* localeName);

inline int GetLocaleInfoA(LCID locale, LCTYPE type, char* data, int size)
{
    return GetLocaleInfo(locale, type, data, size);
}
