// INI profiles: the program's initialisation files and the emulated WIN.INI. They live beside
// the registry hives in the installation folder, are UTF-8 text, and are read and changed
// under the same lock and crash-safe save as the hives (see LockedFile.h).
//
// - A file name without a leading "\" ("korvo.ini", "KorTrace.ini") lies in the installation
//   folder; a name with ".." in it, or with a drive or network root, is refused (reads give
//   the default, writes fail). A full system path ("\srv\a.ini") is used as given.
// - Sections and keys compare without regard to case. Where a section or key is repeated, the
//   first one counts for reading and setting; deleting removes every copy.
// - Values are read without surrounding blanks, and without one pair of matching quotes
//   ("..." or '...') around them.
// - A file that is not UTF-8 text is left untouched: reads give the default, writes fail.
// - New files get mode 0644: they hold settings every user of a shared installation reads,
//   never secrets. An existing file keeps its mode and owner.
#pragma once

#include "platform/base/Types.h"

// Copies the value, or `defaultValue` (without its trailing blanks; null is "") when the key
// is missing, and returns its length. With a null section: the names of all sections, with a
// null key: the keys of the section, each ended by a zero, the list by a second zero.
// Too small a buffer: a value is cut and terminated and the result is size - 1; a list is cut
// in its last name, ended by two zeros, and the result is size - 2. A cut never splits a
// UTF-8 character: the bytes after the cut are zeros.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName);
// The leading decimal number of the value as atoi reads it ("-5" gives -5 as an unsigned
// value, "12abc" 12, "abc" 0); a missing or empty value gives `defaultValue`.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// Sets the value (the file and the section are created when missing); a null value deletes
// the key, a null key deletes the section. A section with "]", a key with "=" or starting with
// "[" or ";", or any text with a line break or not UTF-8 is refused (FALSE).
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The same on the emulated WIN.INI ("win.ini" in the installation folder; a null file name or
// "win.ini" in the calls above mean it too). Where the file lacks a setting of the sections
// "intl" and "windows", the system's setting is given, as Windows does; the settings are those
// of Windows in English (United States):
//   [intl] iCountry=1 sCountry=United States sLanguage=ENU sList=, iMeasure=1 sDecimal=.
//          sThousand=, sGrouping=3;0 iDigits=2 iLZero=1 iNegNumber=1 sNegativeSign=-
//          sPositiveSign= sCurrency=$ iCurrency=0 iNegCurr=0 iCurrDigits=2 sMonDecimalSep=.
//          sMonThousandSep=, sMonGrouping=3;0 iDate=0 sDate=/ sShortDate=M/d/yyyy
//          sLongDate=dddd, MMMM d, yyyy sYearMonth=MMMM yyyy iTime=0 iTLZero=0 sTime=:
//          sTimeFormat=h:mm:ss tt sShortTime=h:mm tt s1159=AM s2359=PM iFirstDayOfWeek=6
//          iFirstWeekOfYear=0 iCalendarType=1
//   [windows] KeyboardDelay=1 KeyboardSpeed=31
// Deleting such a setting from the file brings the system's setting back.
DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
