// The day words of schedule rules.
#include "korvo/model/MapWeekDayNameToIndex.h"

#include "korvo/util/LocaleTime.h"

#include <algorithm>
#include <memory>

namespace
{
// Translates day words to indexes and back: 0 to 6 for Monday to Sunday, negative numbers for the
// special words. Get builds the single map on first use, first from the resource lists, then from
// the locale's names, and AddNames splits each list and passes its words to Enter. Lookup reads
// the resulting map, while GetName reads separate display lists, chosen by a name set that is kept
// outside the map and so survives Forget.
constexpr int kMaxNames = 10;
constexpr int kWeekDays = 7;
const char* const kSpecialDefaults[] = {"d", "w", "m"};

std::unique_ptr<CMapWeekDayNameToIndex> g_map;
int g_nameSet = CMapWeekDayNameToIndex::kTwoLetterNames;

// The first `count` characters (not bytes) of UTF-8 text.
CString FirstCharacters(const CString& text, std::size_t count)
{
    const std::u16string wide = Utf8ToUtf16(text.View());
    std::size_t units = 0;
    // A surrogate pair advances by two units, so a character outside the basic plane is never cut
    // in half.
    for (std::size_t chars = 0; chars < count && units < wide.size(); ++chars)
        units += (wide[units] >= 0xD800 && wide[units] < 0xDC00 && units + 1 < wide.size()) ? 2 : 1;
    return Utf16ToUtf8(std::u16string_view(wide).substr(0, units));
}

std::size_t CharacterCount(const CString& text)
{
    const std::u16string wide = Utf8ToUtf16(text.View());
    std::size_t count = 0;
    // Low surrogates are skipped so that a pair counts once, in step with FirstCharacters.
    for (char16_t unit : wide)
        count += (unit >= 0xDC00 && unit < 0xE000) ? 0 : 1;
    return count;
}

CString Lower(CString text)
{
    text.MakeLower();
    return text;
}

CString NameAt(const std::vector<CString>& names, std::size_t index)
{
    return index < names.size() ? Lower(names[index]) : CString();
}
} // namespace

CMapWeekDayNameToIndex& CMapWeekDayNameToIndex::Get()
{
    if (!g_map)
    {
        g_map = std::make_unique<CMapWeekDayNameToIndex>();
        g_map->Build();
    }
    return *g_map;
}

void CMapWeekDayNameToIndex::Forget()
{
    // References from Get are invalid after this; the next Get loads the words again.
    g_map.reset();
}

int CMapWeekDayNameToIndex::GetNameSet()
{
    return g_nameSet;
}

void CMapWeekDayNameToIndex::SetNameSet(int nameSet)
{
    g_nameSet = nameSet;
}

CMapWeekDayNameToIndex::CMapWeekDayNameToIndex() = default;

void CMapWeekDayNameToIndex::Build()
{
    // The order matters: a later list overwrites the index of a word entered before, and the first
    // list with names supplies the display names.
    for (UINT id : kListIds)
    {
        CString list;
        list.LoadString(id);
        list.MakeLower();
        AddNames(list);
    }
    AddLocaleNames();
}

void CMapWeekDayNameToIndex::AddNames(const char* list)
{
    CString text(list ? list : "");
    text.Trim();
    if (text.IsEmpty())
        return;
    std::vector<CString> names;
    int start = 0;
    for (;;)
    {
        const int bar = text.Find('|', start);
        names.push_back(bar < 0 ? text.Mid(start) : text.Mid(start, bar - start));
        if (bar < 0)
            break;
        start = bar + 1;
    }
    // Read once before the loop, since the loop itself fills m_resourceNames and would otherwise
    // stop collecting after the first name.
    const bool display = m_resourceNames.empty();
    const std::size_t count = std::min<std::size_t>(names.size(), kMaxNames);
    for (std::size_t i = 0; i < count; ++i)
    {
        CString name = names[i];
        name.Trim();
        // Names after the seventh are the special days; the last name of the list counts back
        // from Sunday by the number of '|' before it, so that a full list ends with -3.
        const bool last = i + 1 == names.size();
        // In a list of ten, positions 0 to 6 keep their number and positions 7, 8 and 9 become -1,
        // -2 and -3.
        const LONG index =
            static_cast<LONG>(i < kWeekDays && !last ? i : kWeekDays - 1 - static_cast<LONG>(i));
        Enter(name, index, i < kWeekDays && !last);
        // An empty name is pushed too, though Enter ignores it, so that the names after it keep
        // their positions.
        if (display)
            (index >= 0 ? m_resourceNames : m_specialNames).push_back(name);
    }
}

void CMapWeekDayNameToIndex::AddLocaleNames()
{
    // A Monday, then the six days after it.
    const LONGLONG monday = CTime(1999, 12, 6, 0, 0, 0).GetTime();
    CString twoLetters;
    CString full;
    for (int day = 0; day < kWeekDays; ++day)
    {
        const CLocaleTime time(monday + day * 86400LL);
        CString abbreviation = FirstCharacters(time.Format("%a"), 2);
        abbreviation.MakeUpper();
        CString name = time.Format("%A");
        m_twoLetterNames.push_back(abbreviation);
        // Stored before the upper-casing below, which serves only the lookup list.
        m_fullNames.push_back(name);
        name.MakeUpper();
        twoLetters += abbreviation + "|";
        full += name + "|";
    }
    // The special words are appended in the order that gives d -1, w -2 and m -3, and they keep
    // the days from being last in the list.
    AddNames(twoLetters + "d|w|m");
    AddNames(full + "d|w|m");
}

void CMapWeekDayNameToIndex::Enter(const CString& name, LONG index, bool withPrefixes)
{
    if (name.IsEmpty())
        return;
    if (withPrefixes)
    {
        const std::size_t length = CharacterCount(name);
        // MONDAY is entered as MON, MOND and MONDA here and in full below. Shorter forms come only
        // from lists that spell them out, and special words get no prefixes.
        for (std::size_t count = 3; count < length; ++count)
            m_map[FirstCharacters(name, count).Str()] = index;
    }
    m_map[name.Str()] = index;
}

BOOL CMapWeekDayNameToIndex::Lookup(const CString& name, LONG& index) const
{
    auto found = m_map.find(name.Str());
    if (found == m_map.end())
        return FALSE;
    index = found->second;
    return TRUE;
}

CString CMapWeekDayNameToIndex::GetName(LONG index) const
{
    if (index < 0)
    {
        // Maps -1, -2, -3 to 0, 1, 2. Widening before the negation keeps the smallest LONG from
        // overflowing.
        const std::size_t special = static_cast<std::size_t>(-static_cast<LONGLONG>(index) - 1);
        if (special < m_specialNames.size())
            return Lower(m_specialNames[special]);
        // Without a loaded special name the built-in letter is returned; below -3 the result is
        // empty.
        return special < 3 ? CString(kSpecialDefaults[special]) : CString();
    }
    const auto day = static_cast<std::size_t>(index);
    // All three sets are filled by Build, so changing the name set needs no rebuild.
    switch (g_nameSet)
    {
    case kResourceNames:
        return NameAt(m_resourceNames, day);
    case kFullNames:
        return NameAt(m_fullNames, day);
    default:
        return NameAt(m_twoLetterNames, day);
    }
}
