// Regional formats. Pictures are the Windows ones ("d.M.yyyy", "h:mm:ss tt"); a run of the
// same letter is read as one field, quoted text is literal.
#include "korvo/util/LocaleFormats.h"

#include "korvo/util/NumberText.h"

#include "platform/base/Profile.h"
#include "platform/base/Registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// String of the language library with the six field letters, "|" between them.
constexpr UINT kFieldPicturesId = 30656;

LocaleFormats g_formats;
// Guards the separator and the flag below; g_formats is used without it.
std::mutex g_separatorMutex;
CString g_decimalSeparator = ".";
BOOL g_useLocaleNumbers = FALSE;

// The bytes of the first UTF-8 character of the text ("" for an empty text).
CString FirstCharacter(const CString& text)
{
    if (text.IsEmpty())
        return CString();
    // Without the unsigned type, bytes from 0x80 up could be negative and fail the comparisons.
    const auto lead = static_cast<unsigned char>(text[0]);
    int length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // A sequence cut short at the end of the text yields the bytes that are there. For C2 A0, a
    // no-break space, both bytes are taken.
    return text.Left(std::min(length, text.GetLength()));
}

// Counts the bytes that start a UTF-8 character; continuation bytes have the form 10xxxxxx and are
// passed over.
int CharacterCount(const CString& text)
{
    int count = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// A separator placed inside a strftime format: a percent sign must be doubled.
CString InFormat(const CString& text)
{
    CString out = text;
    out.Replace("%", "%%");
    return out;
}

// The output is a strftime format, where a single percent sign would start a code.
void AppendLiteral(CString& out, char c)
{
    if (c == '%')
        out += "%%";
    else
        out += c;
}

// p must not point at the terminator, which would match itself and lead past the end. Callers test
// *p first.
int RunLength(const char* p)
{
    int run = 1;
    while (p[run] == p[0])
        ++run;
    return run;
}

// The strftime code of a run of a picture letter, or null when the letter is literal.
const char* CodeOf(char letter, int run, char quote)
{
    const bool windows = quote != '"'; // apostrophe: the regional settings
    // Chooses by length, with the last value for four or more: d, dd, ddd and dddd give day,
    // two-digit day, short and full weekday name.
    auto pick = [run](const char* one, const char* two, const char* three, const char* more) {
        return run == 1 ? one : run == 2 ? two : run == 3 ? three : more;
    };
    switch (letter)
    {
    case 'd':
        return windows ? pick("%#d", "%d", "%a", "%A") : nullptr;
    case 'D':
        return windows ? nullptr : pick("%#d", "%d", "%a", "%A");
    case 'M':
        return pick("%#m", "%m", "%b", "%B");
    case 'y':
        return windows ? pick("%#y", "%y", "%#Y", "%Y") : nullptr;
    case 'Y':
        return windows ? nullptr : pick("%#y", "%y", "%#Y", "%Y");
    case 'H':
        return run == 1 ? "%#H" : "%H";
    case 'h':
        return run == 1 ? "%#I" : "%I";
    // Case matters here: small m is the minute, capital M above the month.
    case 'm':
        return run == 1 ? "%#M" : "%M";
    case 's':
        return run == 1 ? "%#S" : "%S";
    case 'W':
        return run == 1 ? "%#W" : "%W";
    case 'w':
        return "%w";
    case 't':
        return windows ? "%#p" : nullptr;
    case 'p':
        return windows ? nullptr : "%p";
    default:
        return nullptr;
    }
}

// Skips quoted text that starts at p (which points at the quote); `literal` receives it.
const char* SkipQuoted(const char* p, char quote, CString* literal)
{
    // Steps over the opening quote; the result points behind the closing one. With a null
    // `literal` the text is just skipped.
    ++p;
    if (*p == quote) // a doubled quote right after the opening one: one literal quote
    {
        if (literal)
            AppendLiteral(*literal, quote);
        return p + 1;
    }
    while (*p)
    {
        if (*p == quote)
        {
            if (p[1] == quote)
            {
                if (literal)
                    AppendLiteral(*literal, quote);
                p += 2;
                continue;
            }
            return p + 1;
        }
        if (literal)
            AppendLiteral(*literal, *p);
        ++p;
    }
    // The closing quote is missing: the rest of the picture was taken as literal text, and p is at
    // its end.
    return p;
}

// Removing the field first keeps it from standing twice, so its last place in the picture counts.
void MoveToEnd(std::vector<int>& order, int field)
{
    order.erase(std::remove(order.begin(), order.end(), field), order.end());
    order.push_back(field);
}

CString ProfileValue(const char* key, const char* defaultValue)
{
    char buffer[256];
    GetProfileString("intl", key, defaultValue, buffer, sizeof buffer);
    CString value(buffer);
    // An entry that is present but empty is treated like a missing one.
    return value.IsEmpty() ? CString(defaultValue) : value;
}
} // namespace

CString GetFieldPicture(char letter)
{
    const char* letters = "yMdHms";
    // The zero check is needed because strchr would find the terminator. The position in `letters`
    // is the field's number in the resource string: 'H' gives 3.
    const char* at = letter ? std::strchr(letters, letter) : nullptr;
    if (!at)
        return CString();
    CString field = LoadStringField(kFieldPicturesId, static_cast<int>(at - letters), '|');
    // Without a text in the resource the letter itself serves as the picture.
    return field.IsEmpty() ? CString(letter) : field;
}

// Turns "d.M.yyyy" into "%#d.%#m.%Y". Letters without a code and punctuation are copied as they
// stand; a null picture gives an empty format.
CString ConvertDatePicture(const char* picture, char quote)
{
    CString out;
    const char* p = picture ? picture : "";
    while (*p)
    {
        if (*p == quote)
        {
            p = SkipQuoted(p, quote, &out);
            continue;
        }
        const int run = RunLength(p);
        if (const char* code = CodeOf(*p, run, quote))
        {
            out += code;
            p += run;
        }
        else
        {
            AppendLiteral(out, *p);
            ++p;
        }
    }
    return out;
}

// Takes just the order and the width of the fields from the picture and joins them with the
// regional date separator, which must therefore be set in g_formats beforehand. With `pictures`
// the result is text for display, otherwise a strftime format.
CString BuildDateFormat(const char* picture, BOOL withYear, BOOL pictures, int* order)
{
    const LocaleFormats& f = g_formats;
    CString fields[3];
    // These values remain for fields that the picture does not contain.
    fields[dateFieldDay] = pictures ? GetFieldPicture('d') : CString("%#d");
    fields[dateFieldMonth] = pictures ? GetFieldPicture('M') : CString("%#m");
    fields[dateFieldYear] = pictures ? GetFieldPicture('y') : CString("%y");
    bool settled[3] = {false, false, false};
    std::vector<int> fieldOrder;

    const char* p = picture ? picture : "";
    while (*p && !(settled[0] && settled[1] && settled[2]))
    {
        // Letters inside quotes are text and must not be read as fields.
        if (*p == '\'')
        {
            p = SkipQuoted(p, '\'', nullptr);
            continue;
        }
        const int run = RunLength(p);
        // A run of three or more day or month letters is a name (a weekday, a month name):
        // it holds the place but a later short field may still replace it.
        if ((*p == 'M' || *p == 'd') && !settled[*p == 'M' ? dateFieldMonth : dateFieldDay])
        {
            const int field = *p == 'M' ? dateFieldMonth : dateFieldDay;
            if (!pictures)
                fields[field] = run == 1 ? (field == dateFieldMonth ? "%#m" : "%#d")
                                         : (field == dateFieldMonth ? "%m" : "%d");
            // In "dddd, MMMM d, yyyy" the weekday holds the day's place until the single d settles
            // it and moves it behind the month. The order becomes month, day, year with the codes
            // "%m", "%#d" and "%Y".
            settled[field] = run <= 2;
            MoveToEnd(fieldOrder, field);
        }
        else if (*p == 'y' && !settled[dateFieldYear])
        {
            if (!pictures)
                fields[dateFieldYear] = run == 1 ? "%#y" : run == 2 ? "%y" : run == 3 ? "%#Y" : "%Y";
            settled[dateFieldYear] = true;
            MoveToEnd(fieldOrder, dateFieldYear);
        }
        p += run;
    }
    // Adds the missing fields, so the order has three entries and the indexing below is valid. The
    // picture "yyyy" gives year, month, day.
    for (int field : {dateFieldMonth, dateFieldDay, dateFieldYear})
    {
        if (std::find(fieldOrder.begin(), fieldOrder.end(), field) == fieldOrder.end())
            fieldOrder.push_back(field);
    }
    // The caller's array needs room for three entries.
    if (order)
        std::copy(fieldOrder.begin(), fieldOrder.end(), order);

    // In a format a percent sign has to be doubled; in a displayed picture it must stay single.
    const CString separator = pictures ? f.dateSeparator : InFormat(f.dateSeparator);
    CString out;
    if (withYear)
    {
        out = fields[fieldOrder[0]] + separator + fields[fieldOrder[1]] + separator + fields[fieldOrder[2]];
        return out;
    }
    std::vector<int> dayMonth;
    for (int field : fieldOrder)
    {
        if (field != dateFieldYear)
            dayMonth.push_back(field);
    }
    out = fields[dayMonth[0]] + separator + fields[dayMonth[1]];
    // Day and month with points end in a point, as in "5.3."; with a slash it stays "5/3".
    if (f.dateSeparator == ".")
        out += separator;
    return out;
}

// The separators are read first, since BuildDateFormat and the time formats are built from them.
void BuildLocaleFormats()
{
    LocaleFormats& f = g_formats;
    f.clockMode = static_cast<int>(GetProfileInt("intl", "iTime", 0));
    f.timeSeparator = FirstCharacter(ProfileValue("sTime", ":"));
    f.dateSeparator = FirstCharacter(ProfileValue("sDate", "."));
    f.timeFormat = ConvertDatePicture(ProfileValue("sTimeFormat", "h:mm:ss tt"), '\'');
    const CString shortDate = ProfileValue("sShortDate", "M/d/yy");
    // Keeps the picture's own punctuation and quoted words, whereas dateFormat below is put
    // together anew from the three fields.
    f.shortDateFormat = ConvertDatePicture(shortDate, '\'');
    f.longDateFormat = ConvertDatePicture(ProfileValue("sLongDate", "dddd, MMMM d, yyyy"), '\'');
    f.dayMonthFormat = BuildDateFormat(shortDate, FALSE, FALSE);
    f.dateFormat = BuildDateFormat(shortDate, TRUE, FALSE, f.dateFieldOrder);
    f.datePicture = BuildDateFormat(shortDate, TRUE, TRUE);

    const CString colon = InFormat(f.timeSeparator);
    f.dayPicture = GetFieldPicture('d');
    f.hourPictures[0] = GetFieldPicture('H');
    // Each picture extends the one before it, and the separator goes in unescaped because this is
    // display text.
    f.hourPictures[1] = f.hourPictures[0] + f.timeSeparator + GetFieldPicture('m');
    f.hourPictures[2] = f.hourPictures[1] + f.timeSeparator + GetFieldPicture('s');
    f.formats24[0] = "%H";
    f.formats24[1] = "%H" + colon + "%M";
    f.formats24[2] = f.formats24[1] + colon + "%S";
    f.formats12[0] = "%I %p";
    f.formats12[1] = "%I" + colon + "%M %p";
    f.formats12[2] = "%I" + colon + "%M" + colon + "%S %p";
}

const LocaleFormats& GetLocaleFormats()
{
    // Hands out a reference to the shared object, so a holder sees the effect of a later build or
    // reset.
    return g_formats;
}

CString GetDayPicture()
{
    return g_formats.dayPicture;
}

CString GetTimePicture(BOOL minutes, BOOL seconds)
{
    // Without minutes the seconds flag has no effect: the result is the hour alone.
    return g_formats.hourPictures[!minutes ? 0 : !seconds ? 1 : 2];
}

CString GetDateTimePicture(BOOL minutes, BOOL seconds)
{
    return g_formats.datePicture + " " + GetTimePicture(minutes, seconds);
}

void ResetLocaleFormats()
{
    g_formats = LocaleFormats();
    std::lock_guard lock(g_separatorMutex);
    g_decimalSeparator = ".";
    g_useLocaleNumbers = FALSE;
}

void ReadDecimalSeparator(BOOL useLocaleNumbers)
{
    CString value;
    bool found = false;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS)
    {
        found = RegQueryString(key, "sDecimal", value) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    // The profile is asked only if the registry has no value; an empty value that was found does
    // not lead here.
    if (!found)
    {
        char buffer[64];
        GetProfileString("intl", "sDecimal", "", buffer, sizeof buffer);
        value = buffer;
    }
    // Taken after the reading is done, so other threads do not wait for the registry.
    std::lock_guard<std::mutex> lock(g_separatorMutex);
    g_useLocaleNumbers = useLocaleNumbers;
    const int count = CharacterCount(value);
    // With no characters or more than three the previous separator stays. Of a longer valid value
    // the first character is used.
    if (count >= 1 && count <= 3)
        g_decimalSeparator = FirstCharacter(value);
}

CString GetDecimalSeparator()
{
    std::lock_guard<std::mutex> lock(g_separatorMutex);
    return g_decimalSeparator;
}

BOOL GetUseLocaleNumbers()
{
    std::lock_guard<std::mutex> lock(g_separatorMutex);
    return g_useLocaleNumbers;
}

void LocalizeDecimalSeparator(CString& text)
{
    // The first point or comma is taken as the decimal one, so the text should have no digit
    // grouping.
    const int at = text.FindOneOf(".,");
    if (at < 0)
        return;
    // With locale numbers off a comma becomes a point: "3,5" gives "3.5". Both getters lock the
    // mutex themselves, so this must not be called while it is held.
    const CString separator = GetUseLocaleNumbers() ? GetDecimalSeparator() : CString(".");
    text = text.Left(at) + separator + text.Mid(at + 1);
}

// Works the other way round, from the regional separator to a point, and leaves the text alone
// when locale numbers are off.
void DelocalizeDecimalSeparator(CString& text)
{
    if (!GetUseLocaleNumbers())
        return;
    const CString separator = GetDecimalSeparator();
    if (separator == ".")
        return;
    const int at = text.Find(separator);
    // The separator can be several bytes long, so its whole length is skipped.
    if (at >= 0)
        text = text.Left(at) + "." + text.Mid(at + separator.GetLength());
}
