// Alias tables from string resources.
#include "korvo/model/ResKeyValueMap.h"

#include "lang/ids/Events.h"

namespace
{
// Looks up aliases in tables parsed from string resources. The first lookup loads the resource,
// decodes its escapes and splits it into key and value pairs, which then serve later lookups until
// Forget drops them. The two accessors at the end each hand out one shared table.
constexpr UINT kTypeAliasesId = IDS_SCHEDULE_TYPE_ALIASES;
constexpr UINT kHardnessAliasesId = IDS_SCHEDULE_HARDNESS_ALIASES;

int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // A digit too large for the base is refused: '9' gives -1 in base 8.
    return value < base ? value : -1;
}
} // namespace

CResKeyValueMap::CResKeyValueMap(UINT id, char entrySeparator, char keyValueSeparator)
    : m_nId(id), m_entrySeparator(entrySeparator), m_keyValueSeparator(keyValueSeparator)
{}

BOOL CResKeyValueMap::Lookup(const CString& key, CString& value)
{
    // Text passed to Load beforehand also counts as loaded, so the resource is then not read.
    if (!m_loaded)
    {
        CString text;
        text.LoadString(m_nId);
        Load(text);
    }
    auto found = m_map.find(key.Str());
    if (found == m_map.end())
        return FALSE;
    value = found->second;
    return TRUE;
}

void CResKeyValueMap::Load(const CString& text)
{
    // Set even when the text is empty, so an empty table is not loaded again before Forget.
    m_loaded = true;
    m_strText = text;
    // Escapes are decoded before splitting, so \x7C acts as a '|' separator.
    const CString decoded = DecodeEscapes(text);
    int start = 0;
    for (;;)
    {
        const int end = decoded.Find(m_entrySeparator, start);
        CString entry = end < 0 ? decoded.Mid(start) : decoded.Mid(start, end - start);
        entry.Trim();
        const int separator = entry.Find(m_keyValueSeparator);
        // The first separator splits, so a=b=c maps a to b=c. Entries without one are skipped, and
        // a repeated key takes the last value.
        if (separator >= 0)
            m_map[entry.Left(separator).Str()] = entry.Mid(separator + 1);
        if (end < 0)
            break;
        start = end + 1;
    }
}

void CResKeyValueMap::Forget()
{
    m_loaded = false;
    m_strText.Empty();
    m_map.clear();
}

CString CResKeyValueMap::DecodeEscapes(const CString& text)
{
    std::string out;
    const std::string& in = text.Str();
    std::size_t i = 0;
    while (i < in.size())
    {
        if (in[i] != '\\')
        {
            out += in[i++];
            continue;
        }
        if (i + 1 == in.size())
        {
            out += in[i];
            break;
        }
        const bool hex = in[i + 1] == 'x' || in[i + 1] == 'X';
        const int base = hex ? 16 : 8;
        std::size_t digits = i + (hex ? 2 : 1);
        const std::size_t first = digits;
        unsigned code = 0;
        // Takes at most three digits: \101 and \x41 both give 'A'.
        while (digits < in.size() && digits < first + 3 && DigitValue(in[digits], base) >= 0)
            code = code * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(in[digits++], base));
        if (digits == first || code == 0)
        {
            // Not a character: the backslash stays, and what follows is read as text.
            out += in[i++];
            continue;
        }
        // Three digits reach 0xFFF at most, below the surrogates, so one UTF-16 unit is a whole
        // character.
        out += Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(code))).Str();
        i = digits;
    }
    return CString(std::move(out));
}

CResKeyValueMap& GetScheduleTypeAliases()
{
    // Built on the first call; the resource is read only at the first Lookup.
    static CResKeyValueMap aliases(kTypeAliasesId, '|', '=');
    return aliases;
}

CResKeyValueMap& GetScheduleHardnessAliases()
{
    static CResKeyValueMap aliases(kHardnessAliasesId, '|', '=');
    return aliases;
}
