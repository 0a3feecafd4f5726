// Choosing, loading and switching to the language resource library.
#include "korvo/util/LanguageLibrary.h"

#include "korvo/util/LanguageKeywords.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/SystemServices.h"
#include "korvo/util/Utilities.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/ui/res/Resource.h"

#include <atomic>

namespace
{
// Turns a keyword or registry setting into a language, loads that language's resource library and
// sets up the locale data that goes with it. The keyword gives an index, GetKeywordLanguage turns
// it into a primary language, and this table supplies the file code, name, menu slot and host
// locale. LoadLanguageLibrary walks that path, tries English when the library does not load, and
// changes its loaded state only once a library is in hand. The first-day flag is shared by the
// whole process, the rest belongs to the CLanguageLibrary object.
constexpr LanguageDescription kLanguages[] = {
    {LANG_ENGLISH, "ENG", "English", 0, "en_US.UTF-8"},
    {LANG_CZECH, "CZE", "Czech", 1, "cs_CZ.UTF-8"},
    {LANG_GERMAN, "GER", "German", 2, "de_DE.UTF-8"},
    {LANG_HUNGARIAN, "HUN", "Hungarian", 3, "hu_HU.UTF-8"},
    {LANG_RUSSIAN, "RUS", "Russian", 4, "ru_RU.UTF-8"},
    {LANG_FRENCH, "FRE", "French", 5, "fr_FR.UTF-8"},
    {LANG_SPANISH, "SPA", "Spanish", 6, "es_ES.UTF-8"},
};

// The languages of the keywords "ENGLISH" to "SPANISH" (indexes 3 to 9).
constexpr WORD kNamedLanguages[] = {LANG_ENGLISH, LANG_CZECH,  LANG_GERMAN, LANG_HUNGARIAN,
                                    LANG_RUSSIAN, LANG_FRENCH, LANG_SPANISH};

constexpr UINT kProgramTitleId = 2;
// These two arrays and m_localeNames run in parallel: the same position must mean the same
// category in all three.
constexpr int kLocaleCategories[3] = {LC_COLLATE, LC_CTYPE, LC_TIME};
constexpr int kLocaleMasks[3] = {LC_COLLATE_MASK, LC_CTYPE_MASK, LC_TIME_MASK};

std::atomic<BOOL> g_firstDayMonday{FALSE};

CString LibraryFileName(const char* suffix, const LanguageDescription& language)
{
    // With no suffix, Czech gives "KorvoCZE.DLL".
    return CString("Korvo") + (suffix ? suffix : "") + language.code + ".DLL";
}

CString FolderOf(const char* file)
{
    const CString path(file ? file : "");
    const int slash = path.ReverseFind('\\');
    if (slash < 0)
        return GetExecutableFolder();
    // A file directly under the root keeps the backslash as its folder; "C:\\Korvo\\a.exe" gives
    // "C:\\Korvo". A name without any backslash took the executable folder above.
    return slash == 0 ? CString("\\") : path.Left(slash);
}

// The library of the language: its resource file stands for it, wherever the folder is.
HINSTANCE LoadLibraryOf(const CString& path, const CString& fileName)
{
    // The registration has to come before the load, since LoadLibrary is then asked for a file of
    // that name.
    RegisterResourceLibrary(fileName);
    return LoadLibrary(path);
}

BOOL ReadUseLocaleNumeric(const char* registryKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, registryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    DWORD value = 0;
    const LONG result = RegQueryDword(key, "UseLocaleNumeric", value);
    RegCloseKey(key);
    // A missing key, a failed read and a stored 0 all give FALSE.
    return result == ERROR_SUCCESS && value != 0 ? TRUE : FALSE;
}
} // namespace

namespace
{
const LanguageDescription& ChooseLanguage(const char* registryKey, const char* preferredKeyword)
{
    // Only a null keyword leads to the registry. An empty one is looked up, not found, and counts
    // as "DEFAULT".
    const int keyword = preferredKeyword ? FindLanguageKeyword(preferredKeyword)
                                         : GetLanguageSetting(registryKey ? registryKey : "");
    return GetLanguageDescription(GetKeywordLanguage(keyword));
}
} // namespace

const LanguageDescription& GetLanguageDescription(WORD primaryLanguage)
{
    for (const LanguageDescription& language : kLanguages)
    {
        if (language.primaryLanguage == primaryLanguage)
            return language;
    }
    // The first entry must stay English, as it answers for every language not in the table.
    return kLanguages[0];
}

WORD GetKeywordLanguage(int keywordIndex)
{
    switch (keywordIndex)
    {
    case 1:
        return PRIMARYLANGID(GetSystemDefaultLangID());
    case 2: {
        LoadSystemInfo();
        // The system call is held as a pointer that may be null; the user's default locale then
        // stands in.
        const auto query = GetSystemInfo().userInterfaceLanguage;
        return PRIMARYLANGID(query ? query() : GetUserDefaultLangID());
    }
    default:
        // The named languages start at index 3, so keyword 4, "CZECH", takes entry 1. Index 0 and
        // anything out of range go on to the user's default locale.
        if (keywordIndex >= 3 && keywordIndex < kLanguageKeywordCount)
            return kNamedLanguages[keywordIndex - 3];
        return PRIMARYLANGID(GetUserDefaultLangID());
    }
}

void ComposeLanguageLibraryPath(CString& path, CString& languageName, const char* programFile,
                                const char* registryKey, const char* suffix, const char* preferredKeyword,
                                int* languageIndex)
{
    // Only composes the names. Nothing is loaded and there is no fallback to English, so the path
    // may differ from the one LoadLanguageLibrary ends up with.
    const LanguageDescription& language = ChooseLanguage(registryKey, preferredKeyword);
    path = JoinPath(FolderOf(programFile), LibraryFileName(suffix, language));
    languageName = language.name;
    if (languageIndex)
        *languageIndex = language.index;
}

void ResetFirstDayOfWeek()
{
    g_firstDayMonday.store(FALSE);
}

void SetFirstDayOfWeekMonday(BOOL monday)
{
    g_firstDayMonday.store(monday ? TRUE : FALSE);
}

BOOL IsFirstDayOfWeekMonday()
{
    return g_firstDayMonday.load();
}

CLanguageLibrary::CLanguageLibrary(const char* registryKey, const char* suffix)
    : m_registryKey(registryKey ? registryKey : ""), m_suffix(suffix ? suffix : "")
{
    char file[4096];
    const DWORD length = GetModuleFileName(nullptr, file, sizeof file);
    // A length equal to the buffer means a cut-off path. The name then stays empty and FolderOf
    // answers with the executable folder.
    if (length > 0 && length < sizeof file)
        m_programFile = CString(file, static_cast<int>(length));
}

CLanguageLibrary::~CLanguageLibrary()
{
    if (m_locale)
        ::freelocale(m_locale);
}

void CLanguageLibrary::SetProgramFile(const char* programFile)
{
    m_programFile = programFile ? programFile : "";
}

int CLanguageLibrary::LoadLanguageLibrary(const char* preferredKeyword, int* languageIndex, BOOL freePrevious)
{
    // The description lies in the constant table, so the pointer stays valid and can be turned to
    // English below.
    const LanguageDescription* language = &ChooseLanguage(m_registryKey, preferredKeyword);
    if (languageIndex)
        *languageIndex = language->index;
    // The caller's index is already set here, although the return value is 0.
    if (m_library && m_languageName == language->name)
    {
        m_lastResult = LanguageLoadResult::alreadyLoaded;
        return 0;
    }
    CString fileName = LibraryFileName(m_suffix, *language);
    CString path = JoinPath(FolderOf(m_programFile), fileName);
    HINSTANCE library = LoadLibraryOf(path, fileName);
    if (!library)
    {
        // A second try with English. The caller's index is rewritten to match, and English may
        // turn out to be the library already loaded.
        language = &GetLanguageDescription(LANG_ENGLISH);
        if (languageIndex)
            *languageIndex = language->index;
        if (m_library && m_languageName == language->name)
        {
            m_lastResult = LanguageLoadResult::alreadyLoaded;
            return 0;
        }
        fileName = LibraryFileName(m_suffix, *language);
        path = JoinPath(FolderOf(m_programFile), fileName);
        library = LoadLibraryOf(path, fileName);
        if (!library)
        {
            // The library, name and locale of an earlier load stay in use; only the result and the
            // caller's index have changed.
            m_lastResult = LanguageLoadResult::missing;
            return 0;
        }
    }
    // Kept aside because the old library may be freed only after the resource handle points to the
    // new one.
    const HINSTANCE previous = m_library;
    m_library = library;
    m_libraryPath = path;
    m_languageName = language->name;
    m_languageIndex = language->index;
    AfxSetResourceHandle(library);

    m_programVersion = GetFileVersionText(m_programFile);
    m_libraryVersion = GetFileVersionText(path);

    SetLanguageLocale(language->hostLocale);

    m_userLocale = GetUserDefaultLCID();
    char firstDay[4] = {};
    const bool read = GetLocaleInfo(m_userLocale, LOCALE_IFIRSTDAYOFWEEK, firstDay, sizeof firstDay) > 0;
    // The locale reports the first day as a digit, "0" for Monday up to "6" for Sunday. A failed
    // read counts as not Monday.
    g_firstDayMonday.store(read && firstDay[0] == '0' ? TRUE : FALSE);

    // The numeric category stays "C" whatever the switch says: the switch only decides
    // whether numbers shown to the user take the regional decimal separator.
    m_useLocaleNumbers = ReadUseLocaleNumeric(m_registryKey);
    ReadDecimalSeparator(m_useLocaleNumbers);

    // A handle equal to the new one is kept, as freeing it would release the library just loaded.
    if (freePrevious && previous && previous != library)
        FreeLibrary(previous);
    m_lastResult = LanguageLoadResult::loaded;
    return 1;
}

void CLanguageLibrary::SetLanguageLocale(const char* hostLocale)
{
    // Starts with every category at "C" and then replaces three of them, which is why the numeric
    // category keeps the point as its decimal separator.
    locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    for (int i = 0; i < 3; ++i)
    {
        // newlocale hands the base on only when it succeeds.
        if (locale_t next = ::newlocale(kLocaleMasks[i], hostLocale, locale))
        {
            // A successful newlocale takes over the base it was given, so only the returned handle
            // may be used or freed afterwards. After a failure the base is still valid and serves
            // the next try.
            locale = next;
            m_localeNames[i] = hostLocale;
        }
        else if (locale_t user = ::newlocale(kLocaleMasks[i], "", locale))
        {
            locale = user;
            m_localeNames[i] = "";
        }
        else
        {
            m_localeNames[i] = "C";
        }
    }
    // The old locale is released here, so a handle that a caller got from GetLocale before this
    // load must no longer be used.
    if (m_locale)
        ::freelocale(m_locale);
    m_locale = locale;
}

CString CLanguageLibrary::GetLocaleCategoryName(int category) const
{
    for (int i = 0; i < 3; ++i)
    {
        if (kLocaleCategories[i] == category)
            return m_localeNames[i];
    }
    return CString("C");
}

BOOL CLanguageLibrary::HasProgramTitle() const
{
    CString title;
    // Without a loaded library the answer is FALSE and no string is looked up.
    return m_library && LoadStringResource(m_library, kProgramTitleId, title) && !title.IsEmpty() ? TRUE
                                                                                                  : FALSE;
}
