// Day words: the lists of the language library and of the locale with their prefixes, a list
// of seven names, later lists over earlier ones, and the names each name set writes.
#include "korvo/model/MapWeekDayNameToIndex.h"

#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

namespace
{
LONG IndexOf(const CMapWeekDayNameToIndex& map, const char* name)
{
    LONG index = 99;
    return map.Lookup(name, index) ? index : 99;
}
} // namespace

TEST(MapWeekDayNameToIndexTest, ListsWithPrefixesAndTheLastName)
{
    CMapWeekDayNameToIndex map;
    map.AddNames(" monday|tuesday|wednesday|thursday|friday|saturday|sunday|work|special|last ");
    struct Case
    {
        const char* name;
        LONG index; // 99: not a day word
    };
    const Case cases[] = {
        {"monday", 0}, {"mon", 0},   {"monda", 0}, {"mo", 99},      {"wednes", 2}, {"sunday", 6},
        {"sun", 6},    {"work", -1}, {"wor", 99},  {"special", -2}, {"last", -3},  {"MONDAY", 99},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexOf(map, c.name), c.index);
    }
    // A later list overwrites; the first list alone names days.
    map.AddNames("mardi|x|y|z|v|samedi|w");
    EXPECT_EQ(IndexOf(map, "mar"), 0);
    CMapWeekDayNameToIndex::SetNameSet(CMapWeekDayNameToIndex::kResourceNames);
    EXPECT_EQ(map.GetName(1), "tuesday");
    EXPECT_EQ(map.GetName(-3), "last");
    EXPECT_EQ(map.GetName(7), "");
    // A list of only seven names enters its seventh with the index 0.
    CMapWeekDayNameToIndex seven;
    seven.AddNames("a1|b1|c1|d1|e1|f1|g1");
    EXPECT_EQ(IndexOf(seven, "g1"), 0);
    EXPECT_EQ(IndexOf(seven, "f1"), 5);
    EXPECT_EQ(seven.GetName(-1), "d"); // no special names: the defaults
}

TEST(MapWeekDayNameToIndexTest, TheProgramsMapWithTheLanguageAndTheLocale)
{
    korvo::test::LoadEnglishLanguageLibrary();
    CMapWeekDayNameToIndex::Forget();
    const CMapWeekDayNameToIndex& map = CMapWeekDayNameToIndex::Get();
    // The locale's names, upper-cased, and every language list, lower-cased.
    EXPECT_EQ(IndexOf(map, "MO"), 0);
    EXPECT_EQ(IndexOf(map, "SATURDAY"), 5);
    EXPECT_EQ(IndexOf(map, "SAT"), 5);
    EXPECT_EQ(IndexOf(map, "mittwoch"), 2);
    EXPECT_EQ(IndexOf(map, "čtvrtek"), 3);
    EXPECT_EQ(IndexOf(map, "čtv"), 3);
    EXPECT_EQ(IndexOf(map, "dimanche"), 6);
    EXPECT_EQ(IndexOf(map, "d"), -1);
    EXPECT_EQ(IndexOf(map, "m"), -3);
    // The names by the set: two letters at start, full names, the language's names.
    EXPECT_EQ(CMapWeekDayNameToIndex::GetNameSet(), CMapWeekDayNameToIndex::kTwoLetterNames);
    EXPECT_EQ(map.GetName(2), "we");
    CMapWeekDayNameToIndex::SetNameSet(CMapWeekDayNameToIndex::kFullNames);
    EXPECT_EQ(map.GetName(2), "wednesday");
    CMapWeekDayNameToIndex::SetNameSet(CMapWeekDayNameToIndex::kResourceNames);
    EXPECT_EQ(map.GetName(2), "wed");
    EXPECT_EQ(map.GetName(-2), "w");
}
