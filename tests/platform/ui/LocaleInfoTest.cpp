// Language identifiers from the host's locale variables, and the first day of the week.
#include "platform/ui/LocaleInfo.h"

#include "platform/base/LastError.h"
#include "platform/base/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <string>

namespace
{
// Finds out by having the C library build a locale object for the name, so the answer depends on
// what is installed on the machine. Tests that need a real locale skip themselves when this is
// false, as its absence is no failure of the code under test.
bool HostHasLocale(const char* name)
{
    // Only the time category is asked for, so a locale without data for the other categories still
    // counts.
    locale_t locale = ::newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (locale)
        ::freelocale(locale);
    return locale != nullptr;
}

// Sets the four variables the user's locales come from; null unsets.
void SetLocaleVariables(const char* language, const char* all, const char* messages, const char* time,
                        const char* lang)
{
    // All of them are set or unset on every call, so nothing from the host's environment or an
    // earlier case can leak into the next one.
    const std::pair<const char*, const char*> variables[] = {{"LANGUAGE", language},
                                                             {"LC_ALL", all},
                                                             {"LC_MESSAGES", messages},
                                                             {"LC_TIME", time},
                                                             {"LANG", lang}};
    for (const auto& [name, value] : variables)
    {
        // An empty string is stored as an empty variable, not removed; the cases below rely on the
        // difference between empty and absent.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
}
} // namespace

TEST(LocaleInfoTest, LocaleNamesGiveTheLanguageOfTheirLanguageCode)
{
    // Territory, codeset and modifier don't count, nor does case: de_AT gives the same 0x0407 as
    // DE_de, and fr_CA the plain French 0x040C. The low ten bits are the language and the bits
    // above them the sublanguage, here always 1. Names without a known language fall back to
    // English, 0x0409.
    const struct
    {
        const char* name;
        LANGID expected;
    } cases[] = {
        {"cs_CZ.UTF-8", 0x0405},
        {"cs", 0x0405},
        {"de_AT.UTF-8@euro", 0x0407},
        {"hu_HU", 0x040E},
        {"ru_RU.KOI8-R", 0x0419},
        {"fr_CA", 0x040C},
        {"es", 0x040A},
        {"DE_de", 0x0407},
        {"pl_PL.UTF-8", 0x0415},
        {"en_GB.UTF-8", 0x0409},
        {"C", 0x0409},
        {"C.UTF-8", 0x0409},
        {"POSIX", 0x0409},
        {"", 0x0409},
        {"eo", 0x0409},
        {"xx_YY", 0x0409},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanguageIdOfLocaleName(c.name), c.expected);
    }
    EXPECT_EQ(LanguageIdOfLocaleName(nullptr), 0x0409);
}

TEST(LocaleInfoTest, TheUsersLocalesComeFromTheirVariablesInOrder)
{
    // The interface language looks at LANGUAGE, LC_ALL, LC_MESSAGES, then LANG; the user's
    // language at LC_ALL, LC_TIME, then LANG. In the third row LC_ALL is absent, so the two part:
    // Hungarian 0x040E from LC_MESSAGES, Russian 0x0419 from LC_TIME. Empty variables are passed
    // over like absent ones. Only the first entry of LANGUAGE counts: in ":fr" it is empty, so
    // LANG's Spanish wins, not French.
    const struct
    {
        const char* language;
        const char* all;
        const char* messages;
        const char* time;
        const char* lang;
        LANGID userInterface;
        LANGID user;
    } cases[] = {
        {"de:fr", "cs_CZ.UTF-8", "hu_HU.UTF-8", "ru_RU.UTF-8", "es_ES.UTF-8", 0x0407, 0x0405},
        {"", "cs_CZ.UTF-8", "hu_HU.UTF-8", "ru_RU.UTF-8", "es_ES.UTF-8", 0x0405, 0x0405},
        {nullptr, nullptr, "hu_HU.UTF-8", "ru_RU.UTF-8", "es_ES.UTF-8", 0x040E, 0x0419},
        {nullptr, "", "", "", "es_ES.UTF-8", 0x040A, 0x040A},
        {":fr", nullptr, nullptr, nullptr, "es_ES.UTF-8", 0x040A, 0x040A},
        {nullptr, nullptr, nullptr, nullptr, nullptr, 0x0409, 0x0409},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.language ? c.language : "-") << " " << (c.all ? c.all : "-"));
        SetLocaleVariables(c.language, c.all, c.messages, c.time, c.lang);
        EXPECT_EQ(GetUserDefaultUILanguage(), c.userInterface);
        EXPECT_EQ(GetUserDefaultLangID(), c.user);
        // A locale identifier with the default sort order, zero, has the same number as its
        // language identifier.
        EXPECT_EQ(GetUserDefaultLCID(), static_cast<LCID>(c.user));
    }
}

TEST(LocaleInfoTest, TheSystemLocaleIsTheLanguageOfTheSystemsLangSetting)
{
    // The system's setting is the machine's; it only has to agree with its own name.
    EXPECT_EQ(GetSystemDefaultLangID(), LanguageIdOfLocaleName(GetSystemLocaleName()));
    EXPECT_EQ(GetSystemDefaultLCID(), static_cast<LCID>(GetSystemDefaultLangID()));
}

TEST(LocaleInfoTest, FirstDayOfTheWeekOfALocale)
{
    // Days count from Monday as 0 to Sunday as 6.
    EXPECT_EQ(FirstDayOfWeekOfLocale("C"), 6); // Sunday
    EXPECT_EQ(FirstDayOfWeekOfLocale(""), 6);
    // A locale the host lacks gives -1, which can't be confused with Monday's 0.
    EXPECT_EQ(FirstDayOfWeekOfLocale("xx_NOWHERE.UTF-8"), -1);
    // The skip leaves the test at once, so the checks that need no installed locale come first.
    if (!HostHasLocale("cs_CZ.UTF-8"))
        GTEST_SKIP() << "the host has no cs_CZ.UTF-8";
    EXPECT_EQ(FirstDayOfWeekOfLocale("cs_CZ.UTF-8"), 0); // Monday
}

TEST(LocaleInfoTest, FirstDayOfWeekAsLocaleInformation)
{
    // LC_ALL outranks LC_TIME and LANG, so the user's locale is "C" and its week starts on Sunday.
    SetLocaleVariables(nullptr, "C", nullptr, nullptr, nullptr);
    // Filled with question marks so that both the digit and its terminator must come from the
    // call.
    char digit[2] = {'?', '?'};
    // With no buffer and size 0 the call returns the size needed: one digit and the terminator.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, nullptr, 0), 2);
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, digit, sizeof digit), 2);
    EXPECT_EQ(std::string(digit), "6");
    EXPECT_EQ(GetLocaleInfo(GetUserDefaultLCID(), LOCALE_IFIRSTDAYOFWEEK, digit, sizeof digit), 2);

    // One byte holds the digit but not the terminator; the call must fail and leave the buffer
    // untouched.
    char small[1] = {'?'};
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, small, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[0], '?');
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, 0x0001, digit, sizeof digit), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    // A locale that is neither the user's nor the system's.
    const LCID other = GetUserDefaultLCID() == 0x0416 || GetSystemDefaultLCID() == 0x0416 ? 0x0415 : 0x0416;
    // The identifier is 0x0416 unless the user or the system has that one, then 0x0415; the user's
    // is 0x0409 here, so neither can match.
    EXPECT_EQ(GetLocaleInfo(other, LOCALE_IFIRSTDAYOFWEEK, digit, sizeof digit), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The user's locale is one the host does not have.
    SetLocaleVariables(nullptr, "xx_NOWHERE.UTF-8", nullptr, nullptr, nullptr);
    // The language still falls back to English for this name, but the first weekday needs the
    // locale's own data, so the call fails.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, digit, sizeof digit), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    if (!HostHasLocale("cs_CZ.UTF-8"))
        GTEST_SKIP() << "the host has no cs_CZ.UTF-8";
    // LC_ALL has to be unset for LC_TIME to count; the "0" for Monday shows that it also goes
    // before LANG.
    SetLocaleVariables(nullptr, nullptr, nullptr, "cs_CZ.UTF-8", "C");
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, digit, sizeof digit), 2);
    EXPECT_EQ(std::string(digit), "0");
}

TEST(LocaleInfoTest, LanguageNameAndDateSettingsAsLocaleInformation)
{
    char text[64] = {};
    struct LanguageCase
    {
        const char* locale;
        const char* name;
    };
    // The names follow from the language code alone, so no locale has to be installed and no case
    // skips.
    const LanguageCase languages[] = {
        {"cs_CZ.UTF-8", "Czech"},  {"de_AT", "German"},       {"C", "English"},
        {"xx_NOWHERE", "English"}, {"sk_SK.UTF-8", "Slovak"},
    };
    for (const LanguageCase& c : languages)
    {
        SCOPED_TRACE(c.locale);
        SetLocaleVariables(nullptr, c.locale, nullptr, nullptr, nullptr);
        ASSERT_GT(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, text, sizeof text), 0);
        EXPECT_EQ(std::string(text), c.name);
    }
    SetLocaleVariables(nullptr, "C", nullptr, nullptr, nullptr);

    // The regional values come from the profile's "[intl]" section, with the defaults of the
    // program's regional formats where a value is missing or empty.
    ASSERT_TRUE(WriteProfileString("intl", "sDate", ""));
    ASSERT_TRUE(WriteProfileString("intl", "sShortDate", ""));
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDATE, text, sizeof text), 2);
    EXPECT_EQ(std::string(text), ".");
    // Six characters and the terminator. The default pattern keeps its slashes although the
    // default separator is a dot: the two values are independent.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, text, sizeof text), 7);
    EXPECT_EQ(std::string(text), "M/d/yy");
    ASSERT_TRUE(WriteProfileString("intl", "sDate", "-"));
    ASSERT_TRUE(WriteProfileString("intl", "sShortDate", "yyyy-MM-dd"));
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDATE, nullptr, 0), 2);
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDATE, text, sizeof text), 2);
    EXPECT_EQ(std::string(text), "-");
    // Ten characters and the terminator; the system's locale reads the same profile section as the
    // user's.
    EXPECT_EQ(GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_SSHORTDATE, text, sizeof text), 11);
    EXPECT_EQ(std::string(text), "yyyy-MM-dd");
    char small[4] = {};
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}
