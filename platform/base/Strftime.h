// strftime as the system's time formats expect it: the conversions of the Windows C runtime
// in the "C" locale, with its "#" flag, rendered the same whatever the process locale is.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

// Conversions (the "#" flag goes between "%" and the letter):
//   %a %A %b %B  weekday and month names, abbreviated and full (English)
//   %c  "%m/%d/%y %H:%M:%S";  %#c  long date and time: "Tuesday, March 14, 1995, 12:41:29"
//   %x  "%m/%d/%y";           %#x  long date: "Tuesday, March 14, 1995"
//   %X  "%H:%M:%S"
//   %d %H %I %j %m %M %S %U %w %W %y %Y  numbers with their usual widths; with "#" without
//       leading zeros. Hours are printed as given, so a duration's 26 hours print as 26.
//   %p  "AM" before noon, else "PM";  %z %Z  the configured zone's name, or nothing
//   %%  a percent sign
// "#" is ignored on conversions that have no leading zeros (and on %X).
// A conversion this list does not know is copied as it stands ("%q" gives "%q", a lone "%"
// at the end gives "%"), so a stray percent sign in a user's mask stays visible.
// A weekday or month outside its range cannot be named: the whole call fails.

// Formats into the buffer like the C library's strftime: returns the number of characters
// written, not counting the terminating zero; returns 0 (and leaves an empty string where
// there is room for one) when the result with its terminating zero does not fit, or when the
// time cannot be formatted.
std::size_t Strftime(char* buffer, std::size_t size, const char* format, const struct tm* time);

// The same without a size limit. Returns false (and an empty text) when the time cannot be
// formatted.
bool StrftimeToString(std::string& out, const char* format, const struct tm& time);
