// The first/last value field: the records it takes (invalid and stale ones passed over), the
// difference with a counter's overflow, its texts by output mode and selector (dates, times,
// the span's days and time part, values, the threshold table) and the stored form in its
// versions, a bad table refused whole.
#include "korvorep/items/FirstLastValue.h"

#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ReportItemDriver.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/Exception.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 universal time (the tests' zone).
constexpr DWORD kMidnight = 1706659200;

// Counts from kMidnight without a range check: At(8, 30) is kMidnight + 30600, and 24 hours or
// more simply run into the next day.
DWORD At(int hours, int minutes, int seconds = 0)
{
    return kMidnight + static_cast<DWORD>(hours * 3600 + minutes * 60 + seconds);
}

// Leaves the selector and the mode set on the field. Each call sets both, so the calls may come in
// any order, but the field must not be expected to keep what was there before.
CString Text(CFirstLastValue& field, WORD selector, WORD mode)
{
    field.m_selector = selector;
    field.m_outputMode = mode;
    CString text;
    field.GetValueText(text, 0);
    return text;
}

class FirstLastValueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
};
} // namespace

TEST_F(FirstLastValueTest, FirstLastDifferenceAndSpan)
{
    ReportItemDriver driver(At(0, 0), At(23, 59));
    CFirstLastValue field;
    field.m_strVarName = "Level";
    driver.LongVariable("Level", 7);
    ASSERT_TRUE(driver.Bind(field));
    // The 7 is only there for Bind to find the variable; no record has been taken with it, so it
    // never shows in a result.
    field.ClearResults();
    EXPECT_EQ(Text(field, CFirstLastValue::kFirst, CFirstLastValue::kModeValue), "") << "nothing taken yet";
    // Invalid records and records without current values are passed over; a kind-16 record is
    // taken even so.
    driver.SetInvalid("Level", TRUE);
    // Were this invalid record taken, the first time below would be 07:00 instead of 08:00.
    driver.Span(field, At(7, 0), At(8, 0), kKindValues, kKindValues);
    driver.LongVariable("Level", 100);
    // The value is valid again but the record is stale, so 07:30 is not taken as the first time
    // either.
    driver.SetStale(TRUE);
    driver.Span(field, At(7, 30), At(8, 0), kKindValues, kKindValues);
    driver.SetStale(FALSE);
    driver.Span(field, At(8, 0), At(16, 30), kKindValues, kKindValues);
    driver.LongVariable("Level", 130);
    driver.SetStale(TRUE);
    // The same stale state as at 07:30, and only the kind of the starting record differs. It is
    // taken, so 130 at 16:30 becomes the last value; the span's end at 17:00 does not count as a
    // moment of its own.
    driver.Span(field, At(16, 30), At(17, 0), kKind10, kKindValues);
    driver.SetStale(FALSE);

    // Taken are 100 at 08:00 and 130 at 16:30. The difference is 30 as a value and 30600 s as a
    // span, which splits into 0 days for the date mode and 08:30:00 for the time mode.
    const struct
    {
        WORD selector;
        WORD mode;
        const char* text;
    } cases[] = {
        {CFirstLastValue::kFirst, CFirstLastValue::kModeValue, "100"},
        {CFirstLastValue::kLast, CFirstLastValue::kModeValue, "130"},
        {CFirstLastValue::kDifference, CFirstLastValue::kModeValue, "30"},
        {CFirstLastValue::kFirst, CFirstLastValue::kModeTime, "08:00:00"},
        {CFirstLastValue::kLast, CFirstLastValue::kModeTime, "16:30:00"},
        {CFirstLastValue::kDifference, CFirstLastValue::kModeDate, "0"},
        {CFirstLastValue::kDifference, CFirstLastValue::kModeTime, "08:30:00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(field, c.selector, c.mode), c.text);
    }
    // Only the year is looked for, so the check holds whatever order the date format gives the day
    // and the month.
    EXPECT_NE(Text(field, CFirstLastValue::kFirst, CFirstLastValue::kModeDate).Find("2024"), -1);
    // A span of more than a day: whole days beside the time part of the last day.
    field.m_lastTime = field.m_firstTime + 2 * 86400 + 3600 + 61;
    // The span is 176461 s: two whole days take 172800 and leave 3661 s, which is 01:01:01. The
    // hours therefore never reach 24 in the time text.
    EXPECT_EQ(Text(field, CFirstLastValue::kDifference, CFirstLastValue::kModeDate), "2");
    EXPECT_EQ(Text(field, CFirstLastValue::kDifference, CFirstLastValue::kModeTime), "01:01:01");
    // A mask formats moments and values, not the span.
    field.m_useMask = 1;
    // Five zeros pad the difference 30 to "00030". The day count next to it stays "2" and does not
    // become "00002".
    field.m_strMask = "00000";
    EXPECT_EQ(Text(field, CFirstLastValue::kDifference, CFirstLastValue::kModeValue), "00030");
    EXPECT_EQ(Text(field, CFirstLastValue::kDifference, CFirstLastValue::kModeDate), "2");
}

TEST_F(FirstLastValueTest, TheDifferenceOfACounterThatRanOver)
{
    // The overflow value is added only when the value moved against the counter's direction.
    // Rising from 65530 to 20 gives 20 - 65530 = -65510, and + 65536 makes 26; for a falling
    // counter the same step is an ordinary fall and stays -65510. Falling from 20 to 65530 gives
    // 65510 - 65536 = -26. An overflow of 0 corrects nothing.
    const struct
    {
        LONG first;
        LONG last;
        LONG overflow;
        LONG falling;
        const char* text;
    } cases[] = {
        {65530, 20, 65536, 0, "26"},
        {65530, 20, 65536, 1, "-65510"},
        // A falling counter that ran under carries a negative overflow value.
        {20, 65530, -65536, 1, "-26"},
        {20, 65530, 65536, 0, "65510"},
        {65530, 20, 0, 0, "-65510"},
        // Far ends of 32 bits wrap as the counter does.
        {2147483647, -2147483647 - 1, 0, 1, "1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new driver and field for each case, so no first value is carried from one row of the
        // table to the next.
        ReportItemDriver driver(At(0, 0), At(23, 59));
        CFirstLastValue field;
        field.m_strVarName = "Level";
        field.m_overflowLong = c.overflow;
        field.m_fallingCounter = c.falling;
        driver.LongVariable("Level", c.first);
        driver.Bind(field);
        field.ClearResults();
        driver.Span(field, At(1, 0), At(2, 0), kKindValues, kKindValues);
        // The variable changes between the two spans, so the record at 01:00 supplies the first
        // value and the one at 02:00 the last.
        driver.LongVariable("Level", c.last);
        driver.Span(field, At(2, 0), At(3, 0), kKindValues, kKindValues);
        EXPECT_EQ(Text(field, CFirstLastValue::kDifference, CFirstLastValue::kModeValue), c.text);
    }
}

// A threshold is the upper limit of its text and belongs to it: with limits 10 and 20 the value 10
// is still "low", 10.5 and 20 are "middle", and 21 lies above the last limit and takes the extra
// text "high". Hence one text more than thresholds. Both value types must pick alike.
TEST_F(FirstLastValueTest, TheThresholdTable)
{
    for (const LONG type : {CFirstLastValue::kLong, CFirstLastValue::kFloat})
    {
        SCOPED_TRACE(type);
        ReportItemDriver driver(At(0, 0), At(23, 59));
        CFirstLastValue field;
        field.m_strVarName = "Level";
        field.m_valueType = type;
        // A new field already holds one text. Left in, it would make four texts for two thresholds
        // and shift each choice by one.
        field.m_texts.RemoveAll();
        for (const char* text : {"low", "middle", "high"})
            field.m_texts.Add(text);
        for (const float limit : {10.0f, 20.0f})
        {
            // Thresholds lie in one DWORD array for both types, so the way of adding must match
            // m_valueType. The whole-number path casts through LONG first, because a negative
            // float converted straight to an unsigned type is undefined.
            if (type == CFirstLastValue::kFloat)
                field.m_thresholds.AddFloat(limit);
            else
                field.m_thresholds.Add(static_cast<DWORD>(static_cast<LONG>(limit)));
        }
        const struct
        {
            float value;
            const char* text;
        } cases[] = {{-5.0f, "low"}, {10.0f, "low"}, {10.5f, "middle"}, {20.0f, "middle"}, {21.0f, "high"}};
        for (const auto& c : cases)
        {
            // Passes over 10.5 for the whole-number type: cut to 10 it would give "low", not the
            // "middle" of the table.
            if (type == CFirstLastValue::kLong && c.value != static_cast<float>(static_cast<LONG>(c.value)))
                continue;
            SCOPED_TRACE(c.value);
            if (type == CFirstLastValue::kFloat)
                driver.Variable("Level", c.value);
            else
                driver.LongVariable("Level", static_cast<LONG>(c.value));
            driver.Bind(field);
            // The check reads the first value, and a first value stays once it is taken, so the
            // results are emptied before each case.
            field.ClearResults();
            driver.Span(field, At(1, 0), At(2, 0), kKindValues, kKindValues);
            EXPECT_EQ(Text(field, CFirstLastValue::kFirst, CFirstLastValue::kModeTable), c.text);
        }
    }
}

namespace
{
// The two lists are counted separately in the stored form, so a record can also hold a pair that
// does not match, as the refusal test needs.
struct TableRecord
{
    std::vector<DWORD> thresholds;
    std::vector<std::string> texts;
};

// Writes the expected layout by hand, apart from the field's own code. The same bytes serve as the
// golden form to compare with and as the input that stands for older files, so each version
// condition here must agree with the one in the field's loading.
Bytes FirstLastBytes(int version, DWORD first, DWORD second, const TableRecord& table, const LOGFONT& lf)
{
    ArchiveBytes bytes;
    AppendBase(bytes, BaseRecord{"Count", 0, 3, 4, 83, 24, 0}, version);
    bytes.U32(first).U32(second);
    if (version > 205)
    {
        // Versions 206 to 249 have two more bytes in front of the overflow values. The reader has
        // to step over them; otherwise 65536 would be read two bytes out of place.
        if (version <= 249)
            bytes.U16(0xBEEF);
        bytes.I32(65536).F32(100.5f);
    }
    // The digit count, 5, is among these words, ahead of the table. It is therefore read before
    // the table can be judged.
    bytes.U16(1).U16(10).U16(0).U16(5).U16(0xFFFF);
    // The table begins with version 311. An older file has none, and the field then ends up with
    // one text and no threshold.
    if (version > 310)
    {
        bytes.Count(static_cast<unsigned>(table.thresholds.size()));
        for (DWORD t : table.thresholds)
            bytes.U32(t);
        bytes.Count(static_cast<unsigned>(table.texts.size()));
        for (const auto& text : table.texts)
            bytes.Str(text);
    }
    // The font is written in one of two forms, and the change comes at 250, the version in which
    // the two extra bytes above disappear.
    AppendLogFont(bytes, lf, version >= 250);
    // The mask comes last and only from 314 on, so a file of version 313 ends with the font.
    if (version >= 314)
        bytes.U8(1).Str("#0");
    return bytes.Get();
}
} // namespace

TEST_F(FirstLastValueTest, TheStoredFormInItsVersions)
{
    CFirstLastValue field;
    const RECT rect{3, 4, 83, 24};
    field.SetRect(&rect);
    field.m_strVarName = "Count";
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_fallingCounter = 1;
    field.m_altFormat = 1;
    field.m_hAlign = 1;
    field.m_vAlign = 0;
    field.m_outputMode = CFirstLastValue::kModeTable;
    field.m_selector = CFirstLastValue::kDifference;
    field.m_overflowLong = 65536;
    field.m_overflowFloat = 100.5f;
    field.m_decimals = 1;
    field.m_digits = 5;
    field.m_texts.RemoveAll();
    field.m_texts.Add("low");
    field.m_texts.Add("high");
    field.m_thresholds.Add(50);
    field.m_useMask = 1;
    field.m_strMask = "#0";
    field.m_logFont = TestFont("Arial", -13);
    const TableRecord table{{50}, {"low", "high"}};
    // The colour fills the low 24 bits of each word, and flags and small fields share the high
    // byte. RGB(1, 2, 3) is 0x00030201, so nothing overlaps.
    const DWORD first = RGB(1, 2, 3) | (1u << 24) | 0x08000000u | 0x10000000u;
    const DWORD second = RGB(4, 5, 6) | (1u << 24) | (3u << 28) | (2u << 30);
    // The whole byte string is compared, so a field written in another order, width or bit fails
    // here even if the class could read its own output back.
    EXPECT_EQ(StoredBytes(field), FirstLastBytes(323, first, second, table, field.m_logFont));

    // The versions sit on both sides of the changes. At 205 the falling flag is read as 1 and the
    // overflow as 0 although the bit is clear; from 206 the stored bit and value count. 310 and
    // 311 enclose the arrival of the table, and 313 is the last version without a mask.
    const struct
    {
        int version;
        LONG falling;
        LONG overflow;
        int texts;
        bool mask;
    } cases[] = {
        {205, 1, 0, 1, false},     {206, 0, 65536, 1, false}, {249, 0, 65536, 1, false},
        {310, 0, 65536, 1, false}, {311, 0, 65536, 2, false}, {313, 0, 65536, 2, false},
        {323, 0, 65536, 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CFirstLastValue read;
        // The falling-counter bit clear, value type 0.
        LoadAtVersion(read, FirstLastBytes(c.version, RGB(1, 2, 3), second, table, field.m_logFont),
                      c.version);
        EXPECT_EQ(read.m_fallingCounter, c.falling);
        EXPECT_EQ(read.m_overflowLong, c.overflow);
        EXPECT_EQ(read.m_valueType, CFirstLastValue::kLong);
        EXPECT_EQ(read.TextCount(), c.texts);
        EXPECT_EQ(read.m_thresholds.GetSize(), c.texts - 1);
        EXPECT_EQ(read.m_useMask, c.mask ? 1 : 0);
        EXPECT_EQ(read.m_digits, 5);
        EXPECT_EQ(read.m_selector, CFirstLastValue::kDifference);
    }

    // A table without a text, or not one threshold fewer than texts, is refused whole.
    const TableRecord bad[] = {{{}, {}}, {{1, 2}, {"a", "b"}}, {{}, {"a", "b"}}};
    // The three records hold no text at all, two thresholds for two texts where one is right, and
    // no threshold for two texts.
    for (const auto& table2 : bad)
    {
        CFirstLastValue read;
        // The bytes carry 5. If 9 survives the exception, the loader held back what it had read
        // until the table passed; the single text is likewise the one a new field has.
        read.m_digits = 9;
        EXPECT_THROW(LoadAtVersion(read, FirstLastBytes(323, first, second, table2, field.m_logFont), 323),
                     CArchiveException);
        EXPECT_EQ(read.m_digits, 9);
        EXPECT_EQ(read.TextCount(), 1);
    }
}
