// The text helpers: zeros removed from number texts, number texts both ways, the character
// test, the string duplicator, and the run-once object.
#include "engine/evalcore/TextUtils.h"

#include "engine/evalcore/Do.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

// Runs the text helpers on fixed inputs and compares the exact text or number that results.
// RemoveZeros edits its buffer in place, AppendToCString adds to what the string already holds,
// and GetFromString answers 1 or 0 apart from the value it writes. Several checks reuse one
// variable, so their order matters: each failed read is judged by the value the read before it
// left.
TEST(TextUtilsTest, RemoveZerosKeepsWhatTheNumberNeeds)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"0.500", "0.5"}, {"2.000", "2"},   {"10", "10"},    {"1.5e+10", "1.5e+10"},  {"007", "07"},
        {"00.5", "0.5"},  {"100.0", "100"}, {"0.000", "0"},  {"1.50e-05", "1.5e-05"}, {" 2.5", " 2.5"},
        {"0", "0"},       {"", ""},         {"2.E5", "2E5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        char buffer[32];
        // RemoveZeros writes into its argument, so the literal is copied to a buffer first.
        std::strcpy(buffer, c.in);
        RemoveZeros(buffer);
        EXPECT_STREQ(buffer, c.out);
    }
}

TEST(TextUtilsTest, NumbersToTextAndBack)
{
    const struct
    {
        float value;
        const char* text;
    } floats[] = {{2.5f, " 2.5"}, {1e10f, "1e+10"}, {0.1f, " 0.1"}, {100.0f, " 100"}, {-0.25f, "-0.25"}};
    for (const auto& c : floats)
    {
        SCOPED_TRACE(c.text);
        // The ">" shows that text is appended: 2.5 gives "> 2.5", with a space where a minus sign
        // would stand.
        CString out = ">";
        AppendToCString(c.value, out);
        EXPECT_EQ(out, std::string(">") + c.text);
    }
    CString out;
    AppendToCString(LONG{-7}, out);
    AppendToCString(LONG{2147483647}, out);
    EXPECT_EQ(out, "-72147483647");

    LONG l = 5;
    EXPECT_EQ(GetFromString("12abc", l), 1);
    EXPECT_EQ(l, 12);
    EXPECT_EQ(GetFromString("abc", l), 0);
    EXPECT_EQ(l, 12);
    EXPECT_EQ(GetFromString(" -3", l), 1);
    EXPECT_EQ(l, -3);
    EXPECT_EQ(GetFromString("99999999999", l), 1);
    // A number too large for the type is held at the maximum and still counts as read.
    EXPECT_EQ(l, INT_MAX);
    EXPECT_EQ(GetFromString(nullptr, l), 0);
    float f = 1.0f;
    EXPECT_EQ(GetFromString("2.5x", f), 1);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(GetFromString("x2.5", f), 0);
    EXPECT_EQ(f, 2.5f);
}

TEST(TextUtilsTest, CharacterTestDuplicatorAndRunOnce)
{
    EXPECT_EQ(IsAlphaNum('_'), 0);
    EXPECT_EQ(IsAlphaNum('a'), 1);
    EXPECT_EQ(IsAlphaNum('Z'), 1);
    EXPECT_EQ(IsAlphaNum('5'), 1);
    EXPECT_EQ(IsAlphaNum(' '), 0);
    EXPECT_EQ(IsAlphaNum('\xC3'), 0);

    std::unique_ptr<char[]> empty(NewChar(nullptr));
    // Null gives an allocated empty string, which the caller releases with delete[] as for other
    // text.
    EXPECT_STREQ(empty.get(), "");
    const char* source = "abc";
    std::unique_ptr<char[]> copy(NewChar(source));
    EXPECT_STREQ(copy.get(), "abc");
    EXPECT_NE(copy.get(), source);

    static int runs = 0;
    CDo once([] { ++runs; });
    CDo copyOfOnce = once;
    copyOfOnce = once;
    // Neither copying nor assigning the object runs the function again.
    EXPECT_EQ(runs, 1);
}
