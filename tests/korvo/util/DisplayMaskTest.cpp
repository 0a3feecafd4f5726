// Display masks of long and float values, and masks prepared as time formats.
#include "korvo/util/DisplayMask.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DisplayMaskTest, LongValues)
{
    const struct
    {
        LONG value;
        const char* mask;
        const char* expected;
    } cases[] = {
        {1234, "#,##0", "1,234"},
        {5, "000", "005"},
        {-5, "###", "-5"},
        {123456, "##", "123456"},
        {-123456, "##", "-123456"},
        {255, "xxxx", "ff"},
        {255, "XXXX", "FF"},
        {-255, "X", "FF"},
        {255, "0x0X", "0FF"}, // the last hexadecimal place decides the case
        {5, "\"No.\" 000", "No. 005"},
        {5, "0 \"a\"\"b\"", "5 a\"b"},
        {5, "\"\"0", "\"5"},
        {1234, "##*#", "124"},
        {5, "+###", "+5"},
        {-5, "+###", "-5"},
        {5, "-###", " 5"},
        {-5, "###-", "5-"},
        {0, "###", "0"},
        {0, "#", "0"},
        {INT32_MIN, "#", "-2147483648"},
        {INT32_MIN, "X", "80000000"},
        // Blanks group digits that are there; a leading '0' place keeps them.
        {1234567, "# ### ###", "1 234 567"},
        {12, "# ### ###", "12"},
        {12, "#0 000", "0 012"},
        {12, "0 000", "0012"},
        {12, "  ##", "  12"},
        // No digit place: the mask as it stands, quotes and all.
        {5, "\"abc\" kg", "\"abc\" kg"},
        {5, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.mask);
        CString out = "old";
        FormatLongByMask(out, c.mask, c.value, FALSE, FALSE);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(DisplayMaskTest, TimeMasksArePreparedOnceAndUsedWithTheValue)
{
    CString prepared;
    FormatLongByMask(prepared, "DD.MM.YYYY hh:mm", 0, FALSE, TRUE);
    EXPECT_EQ(prepared, "%d.%m.%Y %I:%M");
    CString numeric = "old";
    FormatLongByMask(numeric, "#0", 0, FALSE, TRUE);
    EXPECT_EQ(numeric, "");
    FormatLongByMask(prepared, "\"at\" H:mm \"100%\"", 0, FALSE, TRUE);
    EXPECT_EQ(prepared, "at %#H:%M 100%%");

    CString out;
    const LONG t = static_cast<LONG>(CTime(2005, 3, 15, 14, 7, 0).GetTime());
    FormatLongByMask(out, "%d.%m.%Y %I:%M %p", t, TRUE, FALSE);
    EXPECT_EQ(out, "15.03.2005 02:07 PM");
    FormatLongByMask(out, "at %#H:%M 100%%", t, TRUE, FALSE);
    EXPECT_EQ(out, "at 14:07 100%");
}

TEST(DisplayMaskTest, FloatValues)
{
    const struct
    {
        double value;
        const char* mask;
        const char* expected;
    } cases[] = {
        {3.14159, "0.00", "3.14"},
        {2.5, "0.##", "2.5"},
        {2, "0.##", "2."},
        {2.05, "0.#0", "2.05"},
        {0.000123, "0.00E+00", "1.23E-04"},
        {12345, "##0.0K#", "12.3k"},
        {-2.5, "0.0", "-2.5"},
        {9.99, "0.0", "10.0"},
        {1234.5, "# ##0.0", "1 234.5"},
        {-1234.5, "+# ##0.0", "-1 234.5"},
        {1234.5, "0,0", "1234,5"},         // the first ',' is the separator
        {1234.5, "#,##0.0", "1234,500.0"}, // ... and a later '.' is text
        {0.5, ".00", ".50"},
        {-0.5, ".00", "-.50"},
        {1.25, "0.0# \"m\"", "1.25 m"},
        {1.2, "0.0# \"m\"", "1.2 m"},
        {1.2, "0.# ##", "1.2"},
        {12, "0.0 kg", "12.0 kg"}, // a letter without digit places behind it is text
        {1500, "0.0E+0", "1.5E+3"},
        {1500, "0.0e-00", "1.5e 03"},
        {0.015, "0.0e-00", "1.5e-02"},
        {0.015, "0.0e00", "1.5e-02"},
        {1500, "0.0E_00", "1.5E 03"},
        {123456, "##0.0E+0", "123.5E+3"},
        {0.0123, "##0.0E+0", "12.3E-3"},
        {0, "0.00E+00", "0.00E+00"},
        {25, "0.0K#", "2.5da"},
        {0.0012, "0.0K#", "1.2m"},
        {1e30, "0.0K#", "1.0E30"}, // no prefix: scientific
        {1e-30, "0.0k#", "1.0e-30"},
        {5, "kg", "kg"},
        {5, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.mask);
        CString out = "old";
        FormatFloatByMask(out, c.mask, c.value);
        EXPECT_EQ(out, c.expected);
    }
}

// The exponent form at its edges: zero has the exponent 0; a value too small for a normal
// float keeps its digits; a mantissa that rounds up to the next power (or the next thousands
// group) is written in that one; values that are no numbers have texts of their own.
TEST(DisplayMaskTest, ExponentFormsAtTheEdges)
{
    const struct
    {
        double value;
        const char* mask;
        const char* expected;
    } cases[] = {
        {0, "0.00E+00", "0.00E+00"},       {-0.0, "0.00E+00", "0.00E+00"},
        {0, ".00E+00", ".00E+00"},         {0, "##0.0K#", "0.0"},
        {1e-320, "0.00E+00", "1.00E-320"}, {4.9406564584124654e-324, "0.00E+00", "4.94E-324"},
        {-1e-320, "0.0K#", "-1.0E-320"},   {1e308, "0.00E+00", "1.00E+308"},
        {9.999, "0.00E+00", "1.00E+01"},   {-9.999, "0.00E+00", "-1.00E+01"},
        {9.994, "0.00E+00", "9.99E+00"},   {0.99999, ".00E+00", ".10E+01"},
        {999999.9, "##0.0E+0", "1.0E+6"},  {999.96, "##0.0K#", "1.0k"},
        {999.94, "##0.0K#", "999.9"},      {0.0099999, "0.0K#", "1.0c"},
        {NAN, "0.00E+00", "NaN"},          {INFINITY, "0.00E+00", "Inf"},
        {-INFINITY, "0.00E+00", "-Inf"},   {-INFINITY, "0.0K#", "-Inf"},
        {NAN, "#,##0.0", "NaN"},           {INFINITY, "0.0 \"m\"", "Inf"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.mask);
        CString out = "old";
        FormatFloatByMask(out, c.mask, c.value);
        EXPECT_EQ(out, c.expected);
    }
}
