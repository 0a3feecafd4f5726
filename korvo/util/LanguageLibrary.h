// The language resource library: the user-interface language chosen by the keyword rules,
// its library ("Korvo" + suffix + code + ".DLL" beside the program) loaded and made the
// resource module, with English as the fallback; the language's locale for collation,
// character classes and time texts, the first day of the week and the decimal separator
// switch. The application aggregates one CLanguageLibrary.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/LocaleInfo.h"

#include <locale.h>

// One language the program has libraries for.
struct LanguageDescription
{
    WORD primaryLanguage;   // LANG_CZECH, ...
    const char* code;       // "CZE": the end of the library's name
    const char* name;       // "Czech": the language name
    int index;              // menu slot: 0 English, 1 Czech, 2 German, ... 6 Spanish
    const char* hostLocale; // the host locale the language name stands for: "cs_CZ.UTF-8"
};

// The language of a primary language identifier; English for any other.
const LanguageDescription& GetLanguageDescription(WORD primaryLanguage);
// The primary language a keyword index takes: the user's default locale (0), the system's
// default locale (1), the user's user-interface language, else the user's default locale
// (2), or the language named (3 to 9). Outside 0..9 as 0.
WORD GetKeywordLanguage(int keywordIndex);

// The library path, language name and language index for the keyword (upper-cased; one not
// in the table counts as "DEFAULT"), or with none for the "Language" value of the registry
// key of HKEY_LOCAL_MACHINE. The library lies in the folder of the program file (the
// executable folder when the program file has none).
void ComposeLanguageLibraryPath(CString& path, CString& languageName, const char* programFile,
                                const char* registryKey, const char* suffix, const char* preferredKeyword,
                                int* languageIndex);

// What the application shows when a start fails here.
constexpr const char* kLanguageLibraryMissingText = "Language DLL missing";
constexpr const char* kMultilingualNotSupportedText = "Multilingual applications are not supported.";

// The process-wide first-day flag: TRUE when the user's week starts on Monday (FALSE when the
// locale's first day cannot be read). Set by every load; the shift calendar reads it.
BOOL IsFirstDayOfWeekMonday();
// What a fresh start knows before a language library is loaded: the week starts on Sunday.
void ResetFirstDayOfWeek();
// Sets the flag as a load would for a user's locale (tests of both kinds of week).
void SetFirstDayOfWeekMonday(BOOL monday);

enum class LanguageLoadResult
{
    none,          // nothing asked yet
    loaded,        // the chosen language's library, or English in its place
    alreadyLoaded, // the language (or English as the fallback) is the one loaded already
    missing        // neither the chosen language's library nor English: the start fails
};

class CLanguageLibrary
{
public:
    // registryKey: the program's key of HKEY_LOCAL_MACHINE; suffix: "" for the main program.
    explicit CLanguageLibrary(const char* registryKey = "SOFTWARE\\HALM\\Korvo", const char* suffix = "");
    // The loaded library stays loaded until the program ends.
    ~CLanguageLibrary();
    CLanguageLibrary(const CLanguageLibrary&) = delete;
    CLanguageLibrary& operator=(const CLanguageLibrary&) = delete;

    // The program file whose folder holds the libraries (system form); the running program's
    // file until set.
    void SetProgramFile(const char* programFile);
    const CString& GetProgramFile() const { return m_programFile; }

    // Chooses the language (the keyword, or with none the registry value), loads its library,
    // else English, and makes it the resource module. 1 when a library was loaded; 0 when the
    // language is the one loaded already or no library could be loaded (GetLastResult tells
    // which: on `missing` the application shows kLanguageLibraryMissingText and ends). With
    // freePrevious the library loaded before is freed.
    int LoadLanguageLibrary(const char* preferredKeyword, int* languageIndex, BOOL freePrevious = FALSE);
    LanguageLoadResult GetLastResult() const { return m_lastResult; }

    HINSTANCE GetLibrary() const { return m_library; }
    const CString& GetLibraryPath() const { return m_libraryPath; }
    // "English", "Czech", ...; empty until a library is loaded.
    const CString& GetLanguageName() const { return m_languageName; }
    int GetLanguageIndex() const { return m_languageIndex; }
    // The FileVersion texts of the program file and of the library.
    const CString& GetProgramVersion() const { return m_programVersion; }
    const CString& GetLibraryVersion() const { return m_libraryVersion; }
    // True when string 2 (the program's title) of the loaded library is there and not empty:
    // a library without it belongs to no program of this system.
    BOOL HasProgramTitle() const;

    // The language's locale: collation, character classes and time texts of the language's
    // host locale, each category that the host does not have taken from the user's locale
    // (""); numbers stay "C". For *_l functions and uselocale on the caller's own thread:
    // the process locale is never switched. Valid until the next load; null before the first.
    locale_t GetLocale() const { return m_locale; }
    // The name LC_COLLATE, LC_CTYPE or LC_TIME was set to (the host locale or ""); "C" for
    // any other category.
    CString GetLocaleCategoryName(int category) const;
    // The user's default locale when the library was loaded.
    LCID GetUserLocaleId() const { return m_userLocale; }
    // The registry value UseLocaleNumeric as read by the last load.
    BOOL GetUseLocaleNumbers() const { return m_useLocaleNumbers; }

private:
    void SetLanguageLocale(const char* hostLocale);

    CString m_registryKey;
    CString m_suffix;
    CString m_programFile;
    HINSTANCE m_library = nullptr;
    CString m_libraryPath;
    CString m_languageName;
    int m_languageIndex = 0;
    CString m_programVersion;
    CString m_libraryVersion;
    locale_t m_locale = nullptr;
    CString m_localeNames[3]; // LC_COLLATE, LC_CTYPE, LC_TIME
    LCID m_userLocale = 0;
    BOOL m_useLocaleNumbers = FALSE;
    LanguageLoadResult m_lastResult = LanguageLoadResult::none;
};
