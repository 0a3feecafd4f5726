// Language keywords.
#include "korvo/util/LanguageKeywords.h"

#include "platform/base/Registry.h"

namespace
{
// Maps language keywords to their positions in one table and back; GetLanguageSetting reads the
// keyword from the registry and passes it through FindLanguageKeyword. The positions are the
// stored choice, so the order must not change.
const char* const kKeywords[kLanguageKeywordCount] = {"DEFAULT", "SYS_DEFAULT", "MUI_DEFAULT", "ENGLISH",
                                                      "CZECH",   "GERMAN",      "HUNGARIAN",   "RUSSIAN",
                                                      "FRENCH",  "SPANISH"};
} // namespace

const char* GetLanguageKeyword(int index)
{
    return index >= 0 && index < kLanguageKeywordCount ? kKeywords[index] : nullptr;
}

int FindLanguageKeyword(const char* keyword)
{
    // Null counts as empty text. "czech" becomes "CZECH" and gives 4; an unknown word gives 0, the
    // same as "DEFAULT".
    CString upper(keyword ? keyword : "");
    upper.MakeUpper();
    for (int i = 0; i < kLanguageKeywordCount; ++i)
    {
        if (upper == kKeywords[i])
            return i;
    }
    return 0;
}

int GetLanguageSetting(const char* registryKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, registryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    CString value;
    const LONG result = RegQueryString(key, "Language", value, 128);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? FindLanguageKeyword(value) : 0;
}
