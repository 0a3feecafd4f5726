// Language identifiers and the first day of the week from the host's locale settings.
#include "platform/ui/LocaleInfo.h"

#include "platform/base/LastError.h"
#include "platform/base/Profile.h"
#include "platform/ui/res/ResourceLanguage.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace
{
// Turns the host's locale names, read from environment variables and locale files, into numeric
// language identifiers. Each identifier function finds a name, cuts it down to its language code
// and looks that up in a fixed table, with US English as the fallback. GetLocaleInfo goes the
// other way, from an identifier back to a locale name and on to a text answer under one buffer
// rule. Nothing is cached, so each call reads the current settings.
constexpr LANGID kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Primary language identifiers of the ISO 639-1 codes that have one.
struct LanguageCode
{
    const char* code;
    WORD primary;
};
constexpr LanguageCode kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02},         {"ca", 0x03}, {"zh", 0x04},           {"cs", LANG_CZECH},
    {"da", 0x06}, {"de", LANG_GERMAN},  {"el", 0x08}, {"en", LANG_ENGLISH},   {"es", LANG_SPANISH},
    {"fi", 0x0B}, {"fr", LANG_FRENCH},  {"he", 0x0D}, {"hu", LANG_HUNGARIAN}, {"is", 0x0F},
    {"it", 0x10}, {"ja", 0x11},         {"ko", 0x12}, {"nl", 0x13},           {"nb", 0x14},
    {"nn", 0x14}, {"no", 0x14},         {"pl", 0x15}, {"pt", 0x16},           {"rm", 0x17},
    {"ro", 0x18}, {"ru", LANG_RUSSIAN}, {"hr", 0x1A}, {"sr", 0x1A},           {"bs", 0x1A},
    {"sk", 0x1B}, {"sq", 0x1C},         {"sv", 0x1D}, {"th", 0x1E},           {"tr", 0x1F},
    {"ur", 0x20}, {"id", 0x21},         {"uk", 0x22}, {"be", 0x23},           {"sl", 0x24},
    {"et", 0x25}, {"lv", 0x26},         {"lt", 0x27}, {"fa", 0x29},           {"vi", 0x2A},
    {"hy", 0x2B}, {"az", 0x2C},         {"eu", 0x2D}, {"mk", 0x2F},           {"af", 0x36},
    {"ka", 0x37}, {"fo", 0x38},         {"hi", 0x39}, {"ms", 0x3E},           {"kk", 0x3F},
    {"sw", 0x41}, {"gl", 0x56},
};

// English names of the primary languages above.
struct LanguageName
{
    WORD primary;
    const char* name;
};
// Holds a name for each primary identifier in kLanguages. Codes that share an identifier share the
// name too: nb, nn and no are all 0x14, "Norwegian". A language added to kLanguages alone would be
// reported as English.
constexpr LanguageName kLanguageNames[] = {
    {0x01, "Arabic"},     {0x02, "Bulgarian"},  {0x03, "Catalan"},    {0x04, "Chinese"},
    {0x05, "Czech"},      {0x06, "Danish"},     {0x07, "German"},     {0x08, "Greek"},
    {0x09, "English"},    {0x0A, "Spanish"},    {0x0B, "Finnish"},    {0x0C, "French"},
    {0x0D, "Hebrew"},     {0x0E, "Hungarian"},  {0x0F, "Icelandic"},  {0x10, "Italian"},
    {0x11, "Japanese"},   {0x12, "Korean"},     {0x13, "Dutch"},      {0x14, "Norwegian"},
    {0x15, "Polish"},     {0x16, "Portuguese"}, {0x17, "Romansh"},    {0x18, "Romanian"},
    {0x19, "Russian"},    {0x1A, "Croatian"},   {0x1B, "Slovak"},     {0x1C, "Albanian"},
    {0x1D, "Swedish"},    {0x1E, "Thai"},       {0x1F, "Turkish"},    {0x20, "Urdu"},
    {0x21, "Indonesian"}, {0x22, "Ukrainian"},  {0x23, "Belarusian"}, {0x24, "Slovenian"},
    {0x25, "Estonian"},   {0x26, "Latvian"},    {0x27, "Lithuanian"}, {0x29, "Persian"},
    {0x2A, "Vietnamese"}, {0x2B, "Armenian"},   {0x2C, "Azeri"},      {0x2D, "Basque"},
    {0x2F, "Macedonian"}, {0x36, "Afrikaans"},  {0x37, "Georgian"},   {0x38, "Faroese"},
    {0x39, "Hindi"},      {0x3E, "Malay"},      {0x3F, "Kazakh"},     {0x41, "Swahili"},
    {0x56, "Galician"},
};

const char* EnglishLanguageName(LANGID language)
{
    const WORD primary = PRIMARYLANGID(language);
    for (const LanguageName& entry : kLanguageNames)
    {
        if (entry.primary == primary)
            return entry.name;
    }
    return "English";
}

// A value of the profile's "[intl]" section; an empty one counts as missing.
std::string IntlValue(const char* key, const char* defaultValue)
{
    char buffer[256] = {};
    ::GetProfileString("intl", key, defaultValue, buffer, sizeof buffer);
    return buffer[0] ? std::string(buffer) : std::string(defaultValue);
}

// The order of the list is the precedence. A variable set to an empty string is passed over like
// an unset one.
std::string FirstSet(std::initializer_list<const char*> variables)
{
    for (const char* name : variables)
    {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return std::string();
}

// LANG of a file in the shell-variable form of /etc/default/locale.
std::string LangOfFile(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::string found;
    while (std::getline(in, line))
    {
        const std::size_t start = line.find_first_not_of(" \t");
        // The match starts at the first non-blank character and includes the equals sign, so
        // LANGUAGE= and a line commented out with # are skipped. A later LANG line replaces an
        // earlier one.
        if (start == std::string::npos || line.compare(start, 5, "LANG=") != 0)
            continue;
        std::string value = line.substr(start + 5);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        // At least two characters are needed, or a lone quote would count as both the opening and
        // the closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        found = value;
    }
    return found;
}

// The day of the week of a date, 0 Sunday to 6 Saturday.
int DayOfWeek(int year, int month, int day)
{
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as the end of the year before, which makes a leap day the last
    // day of the counted year. For 1 January 2024 the sum is 2023 + 505 - 20 + 5 + 0 + 1 = 2514,
    // which leaves 1, a Monday.
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[(month - 1) % 12] + day) % 7;
}

// Copies the whole text with its zero or nothing at all. A size of 0 is a query and is tested
// before the pointer, so data may be null then; "Czech" answers 6.
int CopyAnswer(const std::string& answer, char* data, int size)
{
    const int needed = static_cast<int>(answer.size()) + 1;
    if (size == 0)
        return needed;
    if (!data || size < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size < needed)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, answer.c_str(), static_cast<std::size_t>(needed));
    return needed;
}
} // namespace

LANGID LanguageIdOfLocaleName(const char* localeName)
{
    std::string language;
    // Stops at the first separator, so cs_CZ.UTF-8 becomes cs. Lowering by hand changes A to Z
    // alone, whatever the process locale is. A null name gives an empty language, which matches no
    // row.
    for (const char* p = localeName ? localeName : ""; *p && *p != '_' && *p != '.' && *p != '@'; ++p)
        language += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    for (const LanguageCode& entry : kLanguages)
    {
        // The region is dropped: cs_CZ gives 0x0405, the default sublanguage above primary 0x05,
        // and en_GB gives the same identifier as en_US.
        if (language == entry.code)
            return entry.primary == LANG_ENGLISH ? kEnglishUs : MAKELANGID(entry.primary, SUBLANG_DEFAULT);
    }
    return kEnglishUs;
}

CString GetUserLocaleName()
{
    return CString(FirstSet({"LC_ALL", "LC_TIME", "LANG"}));
}

CString GetUserInterfaceLocaleName()
{
    std::string language = FirstSet({"LANGUAGE"});
    // LANGUAGE may be a list such as cs:en. Without a colon find returns npos and substr keeps the
    // whole text.
    language = language.substr(0, language.find(':'));
    if (!language.empty())
        return CString(language);
    return CString(FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"}));
}

CString GetSystemLocaleName()
{
    std::string name = LangOfFile("/etc/default/locale");
    if (name.empty())
        name = LangOfFile("/etc/locale.conf");
    return CString(name);
}

LANGID GetUserDefaultLangID()
{
    return LanguageIdOfLocaleName(GetUserLocaleName());
}

LCID GetUserDefaultLCID()
{
    return MAKELCID(GetUserDefaultLangID(), SORT_DEFAULT);
}

LANGID GetSystemDefaultLangID()
{
    return LanguageIdOfLocaleName(GetSystemLocaleName());
}

LCID GetSystemDefaultLCID()
{
    return MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT);
}

LANGID GetUserDefaultUILanguage()
{
    return LanguageIdOfLocaleName(GetUserInterfaceLocaleName());
}

namespace
{
// Resources without a named language come in the user's interface language first, as long as
// this library is loaded.
struct ResourceLanguageInstaller
{
    ResourceLanguageInstaller() { SetResourceLanguageQuery(&GetUserDefaultUILanguage); }
    // The registered pointer leads into this library's code, so it must be withdrawn before the
    // library is unloaded.
    ~ResourceLanguageInstaller() { SetResourceLanguageQuery(nullptr); }
} g_resourceLanguageInstaller;
} // namespace

int FirstDayOfWeekOfLocale(const char* localeName)
{
    // An empty name would make newlocale take the environment's settings, so null and empty both
    // become C.
    const char* name = localeName && *localeName ? localeName : "C";
    locale_t locale = ::newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (!locale)
        return -1;
    // The week's reference day as the number yyyymmdd and the first day counted from it (1 is
    // the reference day itself).
    union
    {
        const char* text;
        unsigned int number;
    } reference;
    // For this item the C library returns the number itself in place of a text address, so the
    // pointer must not be followed; the union reads its bits as an integer.
    reference.text = ::nl_langinfo_l(_NL_TIME_WEEK_1STDAY, locale);
    // This item does point to data, whose first byte is the number. It is read before freelocale,
    // which ends the life of that data.
    const int first = *::nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, locale);
    ::freelocale(locale);
    const int year = static_cast<int>(reference.number / 10000);
    const int month = static_cast<int>(reference.number / 100 % 100);
    const int day = static_cast<int>(reference.number % 100);
    if (month < 1 || month > 12 || day < 1 || day > 31 || first < 1 || first > 7)
        return -1;
    // For 19971130, a Sunday (0), and first 2 this gives (0 + 2 - 1) % 7 = 1, Monday, and the
    // Monday-based result is (1 + 6) % 7 = 0. With first 1 the two values are 0 and 6, Sunday.
    const int sundayBased = (DayOfWeek(year, month, day) + first - 1) % 7;
    return (sundayBased + 6) % 7;
}

int GetLocaleInfo(LCID locale, LCTYPE type, char* data, int size)
{
    if (type != LOCALE_IFIRSTDAYOFWEEK && type != LOCALE_SENGLANGUAGE && type != LOCALE_SDATE &&
        type != LOCALE_SSHORTDATE)
    {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    CString name;
    // When both defaults have the same identifier the user's name is taken. The full name matters
    // for the first weekday: en_GB and en_US share an identifier but can start the week on
    // different days.
    if (locale == LOCALE_USER_DEFAULT || locale == GetUserDefaultLCID())
        name = GetUserLocaleName();
    else if (locale == LOCALE_SYSTEM_DEFAULT || locale == GetSystemDefaultLCID())
        name = GetSystemLocaleName();
    else
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (type == LOCALE_SENGLANGUAGE)
        return CopyAnswer(EnglishLanguageName(LanguageIdOfLocaleName(name)), data, size);
    if (type == LOCALE_SDATE)
        return CopyAnswer(IntlValue("sDate", "."), data, size);
    if (type == LOCALE_SSHORTDATE)
        return CopyAnswer(IntlValue("sShortDate", "M/d/yy"), data, size);
    const int first = FirstDayOfWeekOfLocale(name);
    if (first < 0)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return CopyAnswer(std::string(1, static_cast<char>('0' + first)), data, size);
}
