// The keywords of the user-interface language as the registry value "Language" holds them.
// The index in the table is the language choice that the settings keep.
#pragma once

#include "platform/base/String.h"

constexpr int kLanguageKeywordCount = 10;

// "DEFAULT", "SYS_DEFAULT", "MUI_DEFAULT", "ENGLISH", "CZECH", "GERMAN", "HUNGARIAN",
// "RUSSIAN", "FRENCH", "SPANISH"; null outside 0..9.
const char* GetLanguageKeyword(int index);
// The index of the keyword, compared in upper case; 0 ("DEFAULT") when it is not in the table.
int FindLanguageKeyword(const char* keyword);
// The index of the "Language" value (a text of up to 127 bytes) of the key of
// HKEY_LOCAL_MACHINE; 0 when it is missing, of another type or not in the table.
int GetLanguageSetting(const char* registryKey);
