// The regional settings of the user: read once at start from the "[intl]" section of the
// emulated WIN.INI and turned into strftime formats (with the "#" flag), input pictures and
// the order of the date fields; and the decimal separator for numbers shown to the user.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// Date fields in the date field order.
enum DateField : int
{
    dateFieldDay = 0,
    dateFieldMonth = 1,
    dateFieldYear = 2
};

// The process-wide formats; built on the main thread before any worker starts, read-only
// afterwards. The time and date separators are inserted where the formats need them.
struct LocaleFormats
{
    int clockMode = 0;       // iTime: 1 = 24-hour, 0 = 12-hour
    CString timeSeparator;   // sTime, one character
    CString dateSeparator;   // sDate, one character
    CString timeFormat;      // sTimeFormat converted
    CString shortDateFormat; // sShortDate converted
    CString longDateFormat;  // sLongDate converted
    CString dateFormat;      // e.g. %#d.%#m.%Y
    CString dayMonthFormat;  // e.g. %#d.%#m.
    CString datePicture;     // e.g. d.M.y with the language's field letters
    CString dayPicture;      // the day field's letter
    CString hourPictures[3]; // hour; hour-minute; hour-minute-second
    CString formats24[3];    // %H, %H:%M, %H:%M:%S
    CString formats12[3];    // %I %p, %I:%M %p, %I:%M:%S %p
    int dateFieldOrder[3] = {dateFieldMonth, dateFieldDay, dateFieldYear};
};

// Reads the regional values and builds every format; also called again by tests after they
// change the profile. Missing values take the defaults "iTime" 0, "sTime" ":", "sDate" ".",
// "sTimeFormat" "h:mm:ss tt", "sShortDate" "M/d/yy", "sLongDate" "dddd, MMMM d, yyyy" (an empty separator
// counts as missing).
void BuildLocaleFormats();
const LocaleFormats& GetLocaleFormats();

// The letter of a date or time field ('y', 'M', 'd', 'H', 'm', 's') in the user's language:
// the field of string 30656 ("y|M|d|H|m|s" in that order), or the letter itself where the
// field is empty; any other letter gives "".
CString GetFieldPicture(char letter);

// A Windows date or time picture as a strftime format. The quote is '\'' for the regional
// settings ("d", "y" and "t" are field letters) and '"' for the user's display masks ("D",
// "Y" and "p" are). Text copied literally keeps a '%' as "%%", so it shows as written.
CString ConvertDatePicture(const char* picture, char quote);

// The date format of the fields of a short date picture, in the picture's order, joined by
// the date separator; without the year only day and month (with a separator after both when
// the separator is '.'). With `pictures` the fields are the language's field letters. The
// field order found is given back when `order` is not null.
CString BuildDateFormat(const char* picture, BOOL withYear, BOOL pictures, int* order = nullptr);

// Input hints.
CString GetDayPicture();
CString GetTimePicture(BOOL minutes, BOOL seconds);
CString GetDateTimePicture(BOOL minutes, BOOL seconds);

// The decimal separator: "sDecimal" of the current user's "Control Panel\International" key
// (else of the profile's "[intl]" section, which stands for the same setting here) when it
// is a text of one to three characters, its first character; "." until read. The switch
// (the registry value UseLocaleNumeric) says whether numbers shown to the user use it; the
// process's numeric locale is never changed.
void ReadDecimalSeparator(BOOL useLocaleNumbers);
// The formats and the separator of a fresh start, before anything was read.
void ResetLocaleFormats();
CString GetDecimalSeparator();
BOOL GetUseLocaleNumbers();
// Replaces the first "." or "," by the decimal separator when the switch is on, by "."
// when it is off; a text with neither stays as it is.
void LocalizeDecimalSeparator(CString& text);
// The reverse for text the user typed: with the switch on, the first decimal separator
// becomes "."; then the text reads in the "C" locale.
void DelocalizeDecimalSeparator(CString& text);
