// The collation of names: case-insensitive order first, case only between texts equal without
// case, every Unicode letter folded; a locale's own order (Czech "ch" after "h") where the
// system has the locale; the common start of two texts counted in characters.
#include "korvo/util/Collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace
{
const std::vector<std::string> kNames = {"alpha",  "Alpha", "ALPHA", "beta",  "Äpfel",  "äpfel",
                                         "Ärger",  "zebra", "émile", "Émile", "Zürich", "zurich",
                                         "ZÜRICH", "b",     "B",     "",      "čaj",    "Čaj",
                                         "chleba", "Hora",  "ida",   "_x",    "10",     "9"};

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// CompareNoCaseOfKeys of the keys that AppendSortKeyNoCase writes for the two texts, which
// are the keys of SortKeyNoCase.
int CompareKeys(const CCollation& collation, const std::string& a, const std::string& b)
{
    std::string keys = "x"; // keys are appended after what a store holds
    const std::size_t atA = keys.size();
    const std::size_t lengthA = collation.AppendSortKeyNoCase(keys, a.c_str());
    const std::size_t atB = keys.size();
    const std::size_t lengthB = collation.AppendSortKeyNoCase(keys, b.c_str());
    EXPECT_EQ(keys.substr(atA, lengthA), collation.SortKeyNoCase(a.c_str()));
    EXPECT_EQ(keys.substr(atB, lengthB), collation.SortKeyNoCase(b.c_str()));
    EXPECT_EQ(keys[atA + lengthA], '\0');
    EXPECT_EQ(keys.size(), atB + lengthB + 1);
    return collation.CompareNoCaseOfKeys(std::string_view(keys).substr(atA, lengthA),
                                         std::string_view(keys).substr(atB, lengthB));
}

// The two orders of a collation agree: texts that differ without case are ordered the same by
// both, both are antisymmetric, only identical texts compare equal with case, and sort keys
// order as the comparison without case.
void ExpectConsistent(const CCollation& collation)
{
    for (const std::string& a : kNames)
    {
        for (const std::string& b : kNames)
        {
            SCOPED_TRACE(a + " / " + b);
            const int noCase = collation.CompareNoCase(a.c_str(), b.c_str());
            const int withCase = collation.Compare(a.c_str(), b.c_str());
            if (noCase != 0)
            {
                EXPECT_EQ(Sign(withCase), Sign(noCase));
            }
            EXPECT_EQ(withCase == 0, a == b);
            EXPECT_EQ(Sign(collation.Compare(b.c_str(), a.c_str())), -Sign(withCase));
            EXPECT_EQ(Sign(collation.CompareNoCase(b.c_str(), a.c_str())), -Sign(noCase));
            // Sort keys order as CompareNoCase does, and give it back exactly.
            EXPECT_EQ(Sign(collation.SortKeyNoCase(a.c_str()).compare(collation.SortKeyNoCase(b.c_str()))),
                      Sign(noCase));
            EXPECT_EQ(CompareKeys(collation, a, b), Sign(noCase));
        }
    }
}
} // namespace

TEST(CollationTest, CodePointOrderFoldsEveryLetter)
{
    const CCollation collation("C");
    EXPECT_FALSE(collation.IsLocaleCollation());
    ExpectConsistent(collation);
    EXPECT_EQ(collation.CompareNoCase("ÄPFEL", "äpfel"), 0);
    EXPECT_EQ(collation.CompareNoCase("Zürich", "ZÜRICH"), 0);
    EXPECT_LT(collation.Compare("alpha", "BETA"), 0); // not byte order, where "B" < "a"
    EXPECT_LT(collation.CompareNoCase("zebra", "äpfel"), 0);
    EXPECT_EQ(collation.Compare(nullptr, ""), 0);
    EXPECT_LT(collation.Compare(nullptr, "a"), 0);
    // An unknown locale gives code-point order.
    const CCollation unknown("xx_YY.UTF-8");
    EXPECT_FALSE(unknown.IsLocaleCollation());
    EXPECT_EQ(unknown.GetLocaleName(), "xx_YY.UTF-8");
    EXPECT_LT(unknown.Compare("Alpha", "beta"), 0);
}

TEST(CollationTest, LocaleOrderOfTheChosenLanguage)
{
    const CCollation czech("cs_CZ.UTF-8");
    if (!czech.IsLocaleCollation())
        GTEST_SKIP() << "the system has no cs_CZ.UTF-8 locale";
    ExpectConsistent(czech);
    std::vector<std::string> words = {"ida", "Chleba", "hora", "čaj", "cukr", "Čaj"};
    std::sort(words.begin(), words.end(), [&czech](const std::string& a, const std::string& b) {
        return czech.Compare(a.c_str(), b.c_str()) < 0;
    });
    // C before Č, H before CH before I; case (here lower first) only between equal words.
    EXPECT_EQ(words, (std::vector<std::string>{"cukr", "čaj", "Čaj", "hora", "Chleba", "ida"}));
}

// The locale's keys of texts that differ in characters it ignores may order them otherwise
// than its comparison; the comparison of two keys gives the comparison's order all the same.
TEST(CollationTest, TheComparisonOfKeysIsTheComparisonOfTheTexts)
{
    const std::vector<std::string> texts = {
        "9'Ch", "9Ch", "0\xF0\x9F\x98\x80\xC5\x98", "-0\xC5\x99", "a b", "a-b", "ab", "a_b", "A'B", "",
        "\xFF", "\xC3"};
    for (const char* locale : {"C", "cs_CZ.UTF-8"})
    {
        const CCollation collation(locale);
        if (std::string(locale) != "C" && !collation.IsLocaleCollation())
            continue;
        for (const std::string& a : texts)
        {
            for (const std::string& b : texts)
            {
                SCOPED_TRACE(std::string(locale) + ": " + a + " / " + b);
                EXPECT_EQ(CompareKeys(collation, a, b), Sign(collation.CompareNoCase(a.c_str(), b.c_str())));
            }
        }
    }
}

TEST(CollationTest, CommonStartInCharacters)
{
    EXPECT_EQ(CCollation::CommonPrefixNoCase("bet", "BETA"), 3);
    EXPECT_EQ(CCollation::CommonPrefixNoCase("žlu", "ŽLUTÝ"), 3);
    EXPECT_EQ(CCollation::CommonPrefixNoCase("žlutá", "ŽLUTÝ"), 4);
    EXPECT_EQ(CCollation::CommonPrefixNoCase("", "x"), 0);
    EXPECT_EQ(CCollation::CommonPrefixNoCase("x", nullptr), 0);
    EXPECT_EQ(CCollation::CommonPrefixNoCase("Tank", "Tank"), 4);
}

TEST(CollationTest, ProcessCollationIsCapturedOnce)
{
    const auto before = GetProcessCollation();
    EXPECT_EQ(before->GetLocaleName(), "C");
    SetProcessCollation("cs_CZ.UTF-8");
    const auto after = GetProcessCollation();
    EXPECT_EQ(after->GetLocaleName(), "cs_CZ.UTF-8");
    EXPECT_EQ(before->GetLocaleName(), "C"); // whoever holds the old one keeps it
    SetProcessCollation("C");
}
