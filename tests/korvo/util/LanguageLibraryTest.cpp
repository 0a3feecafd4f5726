// The language choice (keyword, registry value and the user's locales to library name, code
// and menu slot), the loading of the library with its English fallback, and what a load sets:
// the resource module, the version texts, the language's locale, the first day of the week
// and the decimal separator switch. The German and Hungarian libraries are the tests' own,
// copied into a test folder that stands for the program's folder.
#include "korvo/util/LanguageLibrary.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Locale.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/ui/res/Resource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

namespace
{
constexpr const char* kKey = "SOFTWARE\\HALM\\Korvo";

bool HostHasLocale(const char* name)
{
    locale_t locale = ::newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (locale)
        ::freelocale(locale);
    return locale != nullptr;
}

// The user's locale and user-interface language as the host gives them.
void SetUserLocale(const char* locale, const char* userInterface = nullptr)
{
    ::unsetenv("LC_TIME");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LC_ALL", locale, 1);
    if (userInterface)
        ::setenv("LANGUAGE", userInterface, 1);
    else
        ::unsetenv("LANGUAGE");
}

HKEY ProgramKey()
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

void SetLanguageValue(const char* text)
{
    HKEY key = ProgramKey();
    RegSetValueEx(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
}

void SetDwordValue(const char* name, DWORD value)
{
    HKEY key = ProgramKey();
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

// A program folder with the libraries named: "GER", "HUN" (the tests' own), "ENG" (the
// English library the build makes), and "CZE" (the German test library under the Czech name).
std::string ProgramFolder(std::initializer_list<const char*> codes)
{
    const std::string folder = korvo::test::NewTestFolder();
    for (const char* code : codes)
    {
        const std::string source = std::strcmp(code, "ENG") == 0
                                       ? std::string(KORVO_BIN_DIR) + "/KorvoENG.res"
                                       : std::string(KORVO_UTIL_TEST_LANG_DIR) + "/korvo_util_test_" +
                                             (std::strcmp(code, "CZE") == 0 ? "GER" : code) + ".res";
        korvo::test::WriteBytes(folder + "/Korvo" + code + ".res", korvo::test::ReadBytes(source));
    }
    return folder;
}

CString ProgramFileIn(const std::string& folder)
{
    return SystemPath(folder + "/korvo");
}

// Libraries stay loaded for the program's life and modules are known by name: each test
// leaves none loaded, no settings and the program's resources current, so that the tests
// also run one after the other in one process.
class LanguageLibraryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const char* name : {"KorvoENG.DLL", "KorvoGER.DLL", "KorvoCZE.DLL", "KorvoHUN.DLL"})
        {
            while (HMODULE module = GetModuleHandle(name))
                FreeLibrary(module);
        }
        AfxSetResourceHandle(nullptr);
        RegDeleteTree(HKEY_LOCAL_MACHINE, kKey);
        RegDeleteTree(HKEY_CURRENT_USER, "Control Panel\\International");
        for (const char* variable : {"LANGUAGE", "LC_ALL"})
            ::unsetenv(variable);
    }
};
} // namespace

// ---------------------------------------------------------------------------------------
// The choice

TEST_F(LanguageLibraryTest, KeywordsChooseTheLibraryTheLanguageAndItsMenuSlot)
{
    SetUserLocale("de_AT.UTF-8", "fr:de");
    const struct
    {
        const char* keyword;
        const char* file;
        const char* name;
        int index;
    } cases[] = {
        {"ENGLISH", "KorvoENG.DLL", "English", 0},
        {"czech", "KorvoCZE.DLL", "Czech", 1},
        {"German", "KorvoGER.DLL", "German", 2},
        {"HUNGARIAN", "KorvoHUN.DLL", "Hungarian", 3},
        {"RUSSIAN", "KorvoRUS.DLL", "Russian", 4},
        {"FRENCH", "KorvoFRE.DLL", "French", 5},
        {"SPANISH", "KorvoSPA.DLL", "Spanish", 6},
        {"DEFAULT", "KorvoGER.DLL", "German", 2},     // the user's locale
        {"MUI_DEFAULT", "KorvoFRE.DLL", "French", 5}, // the user's user-interface language
        {"KLINGON", "KorvoGER.DLL", "German", 2},     // not a keyword: as DEFAULT
        {"", "KorvoGER.DLL", "German", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keyword);
        CString path;
        CString name;
        int index = -1;
        ComposeLanguageLibraryPath(path, name, "\\opt\\korvo\\korvo", kKey, "", c.keyword, &index);
        EXPECT_EQ(path, CString("\\opt\\korvo\\") + c.file);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(index, c.index);
    }

    // The system's locale for SYS_DEFAULT; a language without a library of its own is English.
    CString path;
    CString name;
    int index = -1;
    ComposeLanguageLibraryPath(path, name, "\\opt\\korvo\\korvo", kKey, "", "SYS_DEFAULT", &index);
    EXPECT_EQ(name, GetLanguageDescription(PRIMARYLANGID(GetSystemDefaultLangID())).name);
    SetUserLocale("pl_PL.UTF-8");
    ComposeLanguageLibraryPath(path, name, "\\opt\\korvo\\korvo", kKey, "", "DEFAULT", &index);
    EXPECT_EQ(path, "\\opt\\korvo\\KorvoENG.DLL");
    EXPECT_EQ(index, 0);
    // Without LANGUAGE the user-interface language is the locale's.
    ComposeLanguageLibraryPath(path, name, "\\opt\\korvo\\korvo", kKey, "", "MUI_DEFAULT", &index);
    EXPECT_EQ(name, "English");
    SetUserLocale("hu_HU.UTF-8");
    ComposeLanguageLibraryPath(path, name, "\\opt\\korvo\\korvo", kKey, "", "MUI_DEFAULT", &index);
    EXPECT_EQ(name, "Hungarian");

    // Other programs have their suffix; a program file without a folder is in the executable
    // folder.
    ComposeLanguageLibraryPath(path, name, "\\opt\\korvo\\korvorep", kKey, "Rep", "RUSSIAN", &index);
    EXPECT_EQ(path, "\\opt\\korvo\\KorvoRepRUS.DLL");
    ComposeLanguageLibraryPath(path, name, "korvo", kKey, "", "ENGLISH", nullptr);
    EXPECT_EQ(path, JoinPath(GetExecutableFolder(), "KorvoENG.DLL"));
}

TEST_F(LanguageLibraryTest, WithoutAKeywordTheRegistryValueChooses)
{
    SetUserLocale("es_ES.UTF-8");
    const struct
    {
        const char* value; // null: missing
        const char* name;
    } cases[] = {
        {nullptr, "Spanish"}, // "DEFAULT"
        {"czech", "Czech"},   {"Russian", "Russian"}, {"KLINGON", "Spanish"}, {"", "Spanish"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value ? c.value : "missing");
        if (c.value)
            SetLanguageValue(c.value);
        CString path;
        CString name;
        int index = -1;
        ComposeLanguageLibraryPath(path, name, "\\opt\\korvo\\korvo", kKey, "", nullptr, &index);
        EXPECT_EQ(name, c.name);
    }
    // A value of another type counts as missing.
    HKEY key = ProgramKey();
    RegDeleteValue(key, "Language");
    RegCloseKey(key);
    SetDwordValue("Language", 4);
    CString path;
    CString name;
    ComposeLanguageLibraryPath(path, name, "\\opt\\korvo\\korvo", kKey, "", nullptr, nullptr);
    EXPECT_EQ(name, "Spanish");
}

// ---------------------------------------------------------------------------------------
// Loading

TEST_F(LanguageLibraryTest, EnglishBesideTheProgramBecomesTheResourceModule)
{
    CLanguageLibrary library;
    EXPECT_EQ(library.GetLanguageName(), "");
    EXPECT_EQ(library.GetLastResult(), LanguageLoadResult::none);
    // The running program's file until told otherwise.
    EXPECT_EQ(JoinPath(GetExecutableFolder(), "x"),
              JoinPath(library.GetProgramFile().Left(library.GetProgramFile().ReverseFind('\\')), "x"));

    int index = -1;
    ASSERT_EQ(library.LoadLanguageLibrary("ENGLISH", &index), 1);
    EXPECT_EQ(library.GetLastResult(), LanguageLoadResult::loaded);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(library.GetLanguageName(), "English");
    EXPECT_EQ(library.GetLibraryPath(), JoinPath(GetExecutableFolder(), "KorvoENG.DLL"));
    EXPECT_EQ(AfxGetResourceHandle(), library.GetLibrary());
    EXPECT_TRUE(library.HasProgramTitle());
    EXPECT_EQ(library.GetLibraryVersion(), "1, 0, 0, 0");
    CString title;
    EXPECT_TRUE(title.LoadString(2));
    EXPECT_EQ(title, "Korvo");

    // The same language again: nothing to do.
    EXPECT_EQ(library.LoadLanguageLibrary("english", &index), 0);
    EXPECT_EQ(library.GetLastResult(), LanguageLoadResult::alreadyLoaded);
}

TEST_F(LanguageLibraryTest, TheChosenLanguagesLibraryFromTheProgramsFolder)
{
    SetUserLocale("C");
    SetLanguageValue("german");
    const std::string folder = ProgramFolder({"GER", "ENG"});
    CLanguageLibrary library;
    library.SetProgramFile(ProgramFileIn(folder));
    int index = -1;
    ASSERT_EQ(library.LoadLanguageLibrary(nullptr, &index), 1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(library.GetLanguageName(), "German");
    EXPECT_EQ(library.GetLanguageIndex(), 2);
    EXPECT_EQ(library.GetLibraryPath(), SystemPath(folder + "/KorvoGER.DLL"));
    EXPECT_EQ(AfxGetResourceHandle(), library.GetLibrary());
    EXPECT_EQ(library.GetLibraryVersion(), "1, 0, 0, 7");
    EXPECT_EQ(library.GetProgramVersion(), ""); // the stand-in program file has none
    EXPECT_TRUE(library.HasProgramTitle());
    // Every resource now comes from it.
    CString pictures;
    EXPECT_TRUE(pictures.LoadString(30656));
    EXPECT_EQ(pictures, "jjjj|mm|tt|hh|mm|ss");
    // German where the host has it, the user's locale ("") where it does not; numbers "C".
    const char* expected = HostHasLocale("de_DE.UTF-8") ? "de_DE.UTF-8" : "";
    EXPECT_EQ(library.GetLocaleCategoryName(LC_COLLATE), expected);
    EXPECT_EQ(library.GetLocaleCategoryName(LC_CTYPE), expected);
    EXPECT_EQ(library.GetLocaleCategoryName(LC_TIME), expected);
    EXPECT_EQ(library.GetLocaleCategoryName(LC_NUMERIC), "C");
    ASSERT_NE(library.GetLocale(), nullptr);
    EXPECT_STREQ(::nl_langinfo_l(RADIXCHAR, library.GetLocale()), ".");

    // Switching back to English and freeing the German library.
    EXPECT_NE(GetModuleHandle("KorvoGER.DLL"), nullptr);
    ASSERT_EQ(library.LoadLanguageLibrary("ENGLISH", &index, TRUE), 1);
    EXPECT_EQ(library.GetLanguageName(), "English");
    EXPECT_EQ(library.GetLibraryPath(), SystemPath(folder + "/KorvoENG.DLL"));
    EXPECT_EQ(GetModuleHandle("KorvoGER.DLL"), nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), library.GetLibrary());
}

TEST_F(LanguageLibraryTest, ALowerCaseCzechValueLoadsTheCzechLibraryAndTheCzechLocale)
{
    if (!HostHasLocale("cs_CZ.UTF-8"))
        GTEST_SKIP() << "the host has no cs_CZ.UTF-8";
    SetUserLocale("C");
    SetLanguageValue("czech");
    const std::string folder = ProgramFolder({"CZE", "ENG"});
    CLanguageLibrary library;
    library.SetProgramFile(ProgramFileIn(folder));
    int index = -1;
    ASSERT_EQ(library.LoadLanguageLibrary(nullptr, &index), 1);
    EXPECT_EQ(library.GetLibraryPath(), SystemPath(folder + "/KorvoCZE.DLL"));
    EXPECT_EQ(library.GetLanguageName(), "Czech");
    EXPECT_EQ(index, 1);
    for (int category : {LC_COLLATE, LC_CTYPE, LC_TIME})
        EXPECT_EQ(library.GetLocaleCategoryName(category), "cs_CZ.UTF-8") << category;
    // Time texts in Czech for whoever formats with the language's locale; the process's own
    // locale and its numbers are untouched.
    EXPECT_STREQ(::nl_langinfo_l(DAY_2, library.GetLocale()), "Pondělí");
    EXPECT_STREQ(::nl_langinfo_l(RADIXCHAR, library.GetLocale()), ".");
    EXPECT_TRUE(IsNumericLocaleC());
}

TEST_F(LanguageLibraryTest, AMissingLibraryFallsBackToEnglish)
{
    SetUserLocale("de_DE.UTF-8"); // a German system
    const std::string withEnglish = ProgramFolder({"ENG"});
    CLanguageLibrary library;
    library.SetProgramFile(ProgramFileIn(withEnglish));
    int index = -1;
    ASSERT_EQ(library.LoadLanguageLibrary(nullptr, &index), 1);
    EXPECT_EQ(library.GetLastResult(), LanguageLoadResult::loaded);
    EXPECT_EQ(library.GetLanguageName(), "English");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(library.GetLibraryPath(), SystemPath(withEnglish + "/KorvoENG.DLL"));
    // Asked again: German is still missing and English is what is loaded.
    EXPECT_EQ(library.LoadLanguageLibrary("GERMAN", &index), 0);
    EXPECT_EQ(library.GetLastResult(), LanguageLoadResult::alreadyLoaded);
    EXPECT_EQ(index, 0);
}

TEST_F(LanguageLibraryTest, WithoutEnglishTheStartFails)
{
    // A module is known by its name once loaded: this test loads no English library first.
    SetUserLocale("de_DE.UTF-8");
    int index = -1;
    const HINSTANCE before = AfxGetResourceHandle();
    CLanguageLibrary none;
    none.SetProgramFile(ProgramFileIn(ProgramFolder({"HUN"})));
    EXPECT_EQ(none.LoadLanguageLibrary(nullptr, &index), 0);
    EXPECT_EQ(none.GetLastResult(), LanguageLoadResult::missing);
    EXPECT_EQ(none.GetLibrary(), nullptr);
    EXPECT_EQ(none.GetLanguageName(), "");
    EXPECT_EQ(AfxGetResourceHandle(), before);
    EXPECT_STREQ(kLanguageLibraryMissingText, "Language DLL missing");
}

TEST_F(LanguageLibraryTest, ALibraryWithoutTheProgramsTitleIsNoLibraryOfThisProgram)
{
    SetUserLocale("C");
    const std::string folder = ProgramFolder({"HUN", "ENG"});
    CLanguageLibrary library;
    library.SetProgramFile(ProgramFileIn(folder));
    int index = -1;
    ASSERT_EQ(library.LoadLanguageLibrary("HUNGARIAN", &index), 1);
    EXPECT_EQ(library.GetLanguageName(), "Hungarian");
    EXPECT_FALSE(library.HasProgramTitle());
    EXPECT_STREQ(kMultilingualNotSupportedText, "Multilingual applications are not supported.");
}

TEST_F(LanguageLibraryTest, FirstDayOfTheWeekOfTheUsersLocale)
{
    const struct
    {
        const char* locale;
        BOOL monday;
    } cases[] = {
        {"C", FALSE},
        {"xx_NOWHERE.UTF-8", FALSE}, // cannot be read
        {"cs_CZ.UTF-8", TRUE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.locale);
        if (!HostHasLocale(c.locale) && std::strcmp(c.locale, "xx_NOWHERE.UTF-8") != 0)
            continue;
        SetUserLocale(c.locale);
        CLanguageLibrary library;
        ASSERT_EQ(library.LoadLanguageLibrary("ENGLISH", nullptr), 1);
        EXPECT_EQ(IsFirstDayOfWeekMonday(), c.monday);
        EXPECT_EQ(library.GetUserLocaleId(), GetUserDefaultLCID());
    }
}

TEST_F(LanguageLibraryTest, UseLocaleNumericSwitchesTheShownDecimalSeparatorOnly)
{
    HKEY international = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &international, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(international, "sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(","), 2);
    RegCloseKey(international);

    for (DWORD value : {1u, 0u})
    {
        SCOPED_TRACE(value);
        SetDwordValue("UseLocaleNumeric", value);
        CLanguageLibrary library;
        ASSERT_EQ(library.LoadLanguageLibrary("ENGLISH", nullptr), 1);
        EXPECT_EQ(library.GetUseLocaleNumbers(), value != 0);
        EXPECT_EQ(GetUseLocaleNumbers(), value != 0);
        EXPECT_EQ(GetDecimalSeparator(), ",");
        CString shown("3.5");
        LocalizeDecimalSeparator(shown);
        EXPECT_EQ(shown, value ? "3,5" : "3.5");
        EXPECT_TRUE(IsNumericLocaleC());
    }
}
