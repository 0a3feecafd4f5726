// The numeric locale stays "C": after a toolkit takes the user's locale, the reset brings the
// decimal point back, and time formats never follow the user's locale at all. The whole test
// program runs in that state (the user's locale with numbers in "C"), as the real programs
// do; one of its runs uses a comma locale.
#include "platform/base/Locale.h"
#include "platform/base/Strftime.h"
#include "platform/base/String.h"
#include "platform/base/Time.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <string>

namespace
{
const bool g_programLocale = [] {
    korvo::test::AddBeforeTests([](int&, char**) {
        std::setlocale(LC_ALL, "");
        ResetNumericLocale();
    });
    return true;
}();

// Puts back the whole process locale as the test found it.
class LocaleRestorer
{
public:
    LocaleRestorer()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_saved = current ? current : "C";
    }
    ~LocaleRestorer() { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

constexpr const char* kCommaLocale = "cs_CZ.UTF-8";
} // namespace

TEST(LocaleTest, NumbersKeepTheirPointAfterTheToolkitTakesTheUserLocale)
{
    LocaleRestorer restore;
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr); // what the toolkit does at start
    ResetNumericLocale();

    EXPECT_TRUE(IsNumericLocaleC());
    CString text;
    text.Format("%g", 2.5);
    EXPECT_EQ(text, "2.5");
    EXPECT_EQ(FormatString("%.3f|%g", 1234.5, 0.125), "1234.500|0.125");

    // Times render the same in every locale.
    EXPECT_EQ(CTime(795184889).FormatGmt("%#c|%a %b %p"), "Tuesday, March 14, 1995, 12:41:29|Tue Mar PM");
    struct tm t = CTime(795184889).GetGmtTm();
    char buffer[64];
    ASSERT_GT(Strftime(buffer, sizeof buffer, "%A %B %#d", &t), 0u);
    EXPECT_STREQ(buffer, "Tuesday March 14");
}

TEST(LocaleTest, ResetUndoesACommaLocale)
{
    LocaleRestorer restore;
    if (!std::setlocale(LC_ALL, kCommaLocale))
        GTEST_SKIP() << kCommaLocale << " is not installed";
    // The comma locale really changes numbers, so the check below means something.
    EXPECT_FALSE(IsNumericLocaleC());
    EXPECT_EQ(FormatString("%g", 2.5), "2,5");

    ResetNumericLocale();
    EXPECT_TRUE(IsNumericLocaleC());
    EXPECT_EQ(FormatString("%g", 2.5), "2.5");
    // Only the numbers went back to "C".
    EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), kCommaLocale);
}

TEST(LocaleTest, CheckSeesALocaleOfTheCallingThread)
{
    const locale_t comma = ::newlocale(LC_NUMERIC_MASK, kCommaLocale, nullptr);
    if (comma == nullptr)
        GTEST_SKIP() << kCommaLocale << " is not installed";
    const locale_t previous = ::uselocale(comma);
    EXPECT_FALSE(IsNumericLocaleC());
    ::uselocale(previous);
    ::freelocale(comma);
    EXPECT_TRUE(IsNumericLocaleC());
}
