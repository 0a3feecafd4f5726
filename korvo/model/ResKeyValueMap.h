// Alias tables of the language library: a string resource of "key=value" entries separated by
// '|' (with backslash escapes), read on the first lookup. The schedules' text form looks its
// type and hardness words up in them, so that a file written in one language reads in another.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string>
#include <unordered_map>

class CResKeyValueMap
{
public:
    CResKeyValueMap(UINT id, char entrySeparator, char keyValueSeparator);

    // The value of a key; the table is loaded from its string resource first when it has not
    // been yet.
    BOOL Lookup(const CString& key, CString& value);
    // Decodes the escapes of the text and enters its entries: each entry is trimmed and split
    // at its first key/value separator; an entry without one is left out.
    void Load(const CString& text);
    // Empty again; the next lookup loads the resource anew.
    void Forget();

    // Each backslash with 'x' or 'X' and up to three hexadecimal digits, or with up to three
    // octal digits, becomes the character of that code; a backslash whose digits do not give
    // a character (none, or code 0) stays with what follows it; a backslash at the end stays.
    static CString DecodeEscapes(const CString& text);

    UINT m_nId;
    CString m_strText;

private:
    char m_entrySeparator;
    char m_keyValueSeparator;
    bool m_loaded = false;
    std::unordered_map<std::string, CString> m_map;
};

// The type words' aliases (string 1426) and the hardness words' aliases (string 1430).
CResKeyValueMap& GetScheduleTypeAliases();
CResKeyValueMap& GetScheduleHardnessAliases();
