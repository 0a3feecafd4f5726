// The minimum/maximum field: its condition (band limits strict both ways, change, rise, fall),
// the episodes and rows of each condition (periodic catch-up, the catch window's wait, maximum
// duration and after-sample rows, the record step, invalid records), the driven value fields,
// sharing rows, the rows' texts and the stored form in its versions.
#include "korvorep/items/MinMaxValue.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/Value.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ReportItemDriver.h"

#include "korvo/util/LocaleFormats.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 universal time (the tests' zone).
constexpr DWORD kMidnight = 1706659200;

// One input record. `at` counts seconds from kMidnight, and the record holds until the `at` of the
// next one, so a list must be in rising order of time.
struct Rec
{
    int at;
    LONG value;
    bool invalid = false;
};

// The rows as "second:kind:value" (kind S start, E end, P sample, A after-sample), with the
// previous value behind a slash when asked.
std::string Rows(const CMinMaxValue& field, bool previous = false)
{
    // The letters stand in the order of the stored kind numbers: 0 end, 1 start, 2 periodic
    // sample, 3 after-sample. Masking the kind with 3 below keeps the index inside this table
    // whatever the higher bits hold.
    static const char kinds[] = {'E', 'S', 'P', 'A'};
    std::string out;
    for (int i = 0; i < field.RowCount(); ++i)
    {
        const auto index = static_cast<std::size_t>(i);
        if (!out.empty())
            out += ' ';
        // The row times are unsigned, so a row before kMidnight would show up as a huge number and
        // not as a negative one.
        out += std::to_string(field.m_rowTimes[index] - kMidnight) + ':' +
               kinds[field.m_rowKinds[index] & 3] + ':' + std::to_string(field.m_longValues[index]);
        if (previous)
            out += '/' + std::to_string(field.m_previousLongs[index]);
    }
    return out;
}

// Plays the records through the field as spans that join without a gap: each span ends where the
// next record begins, and the last one lasts one second. Periodic rows therefore depend on the
// gaps between records as much as on their values.
void Feed(ReportItemDriver& driver, CKisRect& field, const std::vector<Rec>& records)
{
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const Rec& r = records[i];
        const int next = i + 1 < records.size() ? records[i + 1].at : r.at + 1;
        driver.LongVariable("Level", r.value);
        // This has to follow LongVariable, because setting a value makes the variable valid again.
        // In the other order an invalid record would reach the field as a valid one.
        driver.SetInvalid("Level", r.invalid);
        driver.Span(field, kMidnight + static_cast<DWORD>(r.at), kMidnight + static_cast<DWORD>(next),
                    kKindValues, kKindValues);
    }
}

// The limits are held as raw 32-bit patterns for whole numbers and floats alike. The cast keeps
// the bits, so -1 is stored as 0xFFFFFFFF and LongA or LongB reads it back as -1.
DWORD LongBits(LONG value)
{
    return static_cast<DWORD>(value);
}

// The record step lives in the evaluation state that the whole program shares, not in the field.
// It is set to 0 before and after each test, so that a step chosen by one case cannot drop rows in
// another test.
class MinMaxValueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
        GetEvalState().recordStep = 0;
    }
    void TearDown() override { GetEvalState().recordStep = 0; }
};
} // namespace

// Feeds each list of values to a single ItemCondition and writes one digit per value, 1 for a hit.
// The order matters for change, rise and fall, because there each value is compared with the one
// before it.
TEST_F(MinMaxValueTest, TheConditionTestOfEachKind)
{
    const struct
    {
        WORD condition;
        LONG a;
        LONG b;
        std::vector<LONG> values;
        std::string results;
    } cases[] = {
        // Limits crossed (B <= A): outside the band, strictly.
        {ItemCondition::kBand, 100, 0, {100, 0, 101, -1, 50}, "00110"},
        // B > A: inside, strictly.
        {ItemCondition::kBand, 0, 100, {0, 1, 99, 100, 50}, "01101"},
        // The first record only takes the reference.
        {ItemCondition::kChange, 0, 0, {5, 5, 6, 6, 4}, "00101"},
        {ItemCondition::kRise, 0, 0, {5, 6, 6, 7, 3}, "01010"},
        {ItemCondition::kFall, 0, 0, {5, 4, 4, 5, 3}, "01001"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.condition);
        // A new condition for each case, so that the reference value of the previous case is gone.
        // For rise, 5, 6, 6, 7, 3 gives 01010: the first 6 beats 5, the second 6 only equals its
        // predecessor, and 7 beats 6.
        ItemCondition cond;
        cond.condition = c.condition;
        cond.limitA = LongBits(c.a);
        cond.limitB = LongBits(c.b);
        std::string results;
        for (LONG v : c.values)
            results += cond.TestLong(v) ? '1' : '0';
        EXPECT_EQ(results, c.results);
    }
    // Floats compare as floats, strictly.
    ItemCondition cond;
    // Assigning the member changes only the type and leaves the limits' bits as they are. The
    // float patterns are therefore written after it, and SetValueType further down is what
    // converts limits.
    cond.valueType = ItemCondition::kFloat;
    cond.limitA = std::bit_cast<DWORD>(0.5f);
    cond.limitB = std::bit_cast<DWORD>(1.5f);
    EXPECT_FALSE(cond.TestFloat(0.5f));
    EXPECT_TRUE(cond.TestFloat(0.75f));
    EXPECT_FALSE(cond.TestFloat(1.5f));
    // A type switch truncates the limits toward zero.
    cond.limitA = std::bit_cast<DWORD>(2.7f);
    cond.limitB = std::bit_cast<DWORD>(-2.7f);
    // Converts both limits from float bits to whole numbers: 2.7 becomes 2, and -2.7 becomes -2
    // where rounding down would give -3.
    cond.SetValueType(ItemCondition::kLong);
    EXPECT_EQ(cond.LongA(), 2);
    EXPECT_EQ(cond.LongB(), -2);
}

// Runs a list of records through a fresh field for each case and compares all its rows as one
// text, so an extra row, a lost row and a wrong order all fail.
TEST_F(MinMaxValueTest, TheRowsOfEachCondition)
{
    const struct
    {
        const char* name;
        WORD condition;
        LONG a;
        LONG b;
        // 1 asks for sample rows between the start and the end of an episode, 0 for start and end
        // rows only.
        LONG periodic;
        // The period in seconds. Sample moments lie on multiples of it and are not counted from
        // the start of the episode: in the rise case the episode starts at second 2 and its sample
        // stands at 10, not at 12.
        WORD period;
        // In seconds from the start of the episode. With 30, samples go on after the end row at 12
        // and stop with the one at 30. With 25, the sample due at 30 is left out, while the end
        // row at 40 still comes. With 0, a band episode is sampled until it ends.
        WORD maxDuration;
        // How many seconds after a due moment the field still waits for a value that differs from
        // the last listed one. With a window of 5 and a moment due at 20, the record at 23 brings
        // 52 after 51 and is listed at once. In the after-sample case the record at 21 repeats
        // 200, so the row waits for the record at 26, which is 6 s late and is listed although
        // equal. Either way the row carries the due moment 20.
        WORD window;
        // With 2, the episodes starting at 0, 20 and 40 are counted and only the second is listed.
        // The skipped third one must not leave an end row at 50 without its start.
        LONG step;
        // A long gap is filled from the record that ends it: after the record at 23 the next comes
        // at 55, so the moments 30, 40 and 50 are all listed with its value 53.
        std::vector<Rec> records;
        std::string rows;
    } cases[] = {
        {"band limits crossed: 100 and 0 start nothing, 101 and -1 do",
         ItemCondition::kBand,
         100,
         0,
         0,
         1,
         0,
         5,
         0,
         {{0, 50}, {10, 100}, {20, 0}, {30, 101}, {40, 50}, {50, -1}, {60, 50}},
         "30:S:101 40:E:50 50:S:-1 60:E:50"},
        {"band 0..100: the limits end an episode",
         ItemCondition::kBand,
         0,
         100,
         0,
         1,
         0,
         5,
         0,
         {{0, 50}, {10, 0}, {20, 50}, {30, 100}},
         "0:S:50 10:E:0 20:S:50 30:E:100"},
        {"periodic catch-up at, 3 s after and 25 s after the due moment",
         ItemCondition::kBand,
         0,
         100,
         1,
         10,
         0,
         5,
         0,
         {{0, 50}, {10, 51}, {23, 52}, {55, 53}, {60, 200}, {75, 200}},
         "0:S:50 10:P:51 20:P:52 30:P:53 40:P:53 50:P:53 60:E:200"},
        {"after-sample rows until the maximum duration, the window waiting on an equal value",
         ItemCondition::kBand,
         0,
         100,
         1,
         10,
         30,
         5,
         0,
         {{0, 50}, {5, 60}, {12, 200}, {21, 200}, {26, 200}, {30, 201}, {40, 202}, {50, 203}},
         "0:S:50 10:P:200 12:E:200 20:A:200 30:A:201"},
        {"an episode ending past the maximum duration lists no rows beyond it at its end",
         ItemCondition::kBand,
         0,
         100,
         1,
         10,
         25,
         5,
         0,
         {{0, 50}, {10, 51}, {20, 52}, {30, 53}, {40, 200}, {50, 201}},
         "0:S:50 10:P:51 20:P:52 40:E:200"},
        {"rise: the window waits 3 s on the listed value, the row comes 6 s after",
         ItemCondition::kRise,
         0,
         0,
         1,
         10,
         0,
         5,
         0,
         {{0, 10}, {2, 11}, {13, 11}, {16, 11}},
         "2:S:11 10:P:11"},
        {"fall without periodic rows: starts only",
         ItemCondition::kFall,
         0,
         0,
         0,
         10,
         0,
         5,
         0,
         {{0, 10}, {2, 9}, {13, 9}, {16, 8}},
         "2:S:9 16:S:8"},
        {"change with duration 0: the first quiet record lists a sample and ends",
         ItemCondition::kChange,
         0,
         0,
         1,
         10,
         0,
         5,
         0,
         {{0, 5}, {3, 6}, {7, 6}, {9, 6}},
         "3:S:6 7:P:6"},
        {"record step 2: only the second episode, the third's end left out",
         ItemCondition::kBand,
         0,
         100,
         0,
         1,
         0,
         5,
         2,
         {{0, 50}, {10, 200}, {20, 50}, {30, 200}, {40, 50}, {50, 200}},
         "20:S:50 30:E:200"},
        {"an invalid record closes an episode without an end row",
         ItemCondition::kBand,
         0,
         100,
         0,
         1,
         0,
         5,
         0,
         {{0, 50}, {10, 60, true}, {20, 60}, {30, 200}},
         "0:S:50 20:S:60 30:E:200"},
        {"a change after an invalid record is a reference only",
         ItemCondition::kChange,
         0,
         0,
         0,
         1,
         0,
         5,
         0,
         {{0, 1}, {10, 2}, {20, 3, true}, {30, 4}, {40, 5}},
         "10:S:2 40:S:5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the records are fed, since the field takes the step from the shared state.
        GetEvalState().recordStep = c.step;
        ReportItemDriver driver(kMidnight, kMidnight + 3600);
        driver.LongVariable("Level", 0);
        CMinMaxValue field;
        field.m_strVarName = "Level";
        field.m_cond.condition = c.condition;
        field.m_cond.limitA = LongBits(c.a);
        field.m_cond.limitB = LongBits(c.b);
        field.m_periodic = c.periodic;
        field.m_period = c.period;
        field.m_maxDuration = c.maxDuration;
        field.m_catchWindow = c.window;
        // Binding looks the variable up by name, so "Level" has to exist in the driver first. A
        // failure ends the test here, because the rows would mean nothing without a variable.
        ASSERT_TRUE(driver.Bind(field));
        field.ClearResults();
        Feed(driver, field, c.records);
        EXPECT_EQ(Rows(field), c.rows);
    }
}

TEST_F(MinMaxValueTest, RowsHoldThePreviousValueAndAStaleSnapshotClosesAnEpisode)
{
    ReportItemDriver driver(kMidnight, kMidnight + 3600);
    driver.LongVariable("Level", 0);
    CMinMaxValue field;
    field.m_strVarName = "Level";
    driver.Bind(field);
    field.ClearResults();
    // The field keeps its default condition, which acts as the crossed limits 100 and 0: neither
    // limit starts an episode, 101 does. The value behind the slash is that of the record before,
    // 0 for the start at 30 and 101 for the end at 40.
    Feed(driver, field, {{0, 50}, {10, 100}, {20, 0}, {30, 101}, {40, 50}});
    EXPECT_EQ(Rows(field, true), "30:S:101/0 40:E:50/101");
    // No current values: the open episode closes without an end row.
    Feed(driver, field, {{50, 120}});
    driver.SetStale(TRUE);
    // 130 would still meet the condition, so only the stale state can close the episode opened at
    // 50. The proof is the second start row at 70: an episode that had stayed open would give
    // none.
    Feed(driver, field, {{60, 130}});
    driver.SetStale(FALSE);
    Feed(driver, field, {{70, 140}});
    EXPECT_EQ(Rows(field), "30:S:101 40:E:50 50:S:120 70:S:140");
}

TEST_F(MinMaxValueTest, TheCatchUpStopsAtTheEndOfTime)
{
    // A moment near the end of 32-bit time: the next due moment would wrap to the beginning.
    ReportItemDriver driver(0xFFFFFF00u, 0xFFFFFFFFu);
    driver.LongVariable("Level", 50);
    CMinMaxValue field;
    field.m_strVarName = "Level";
    field.m_cond.limitA = 0;
    field.m_cond.limitB = 100;
    field.m_periodic = 1;
    // Half a day. The next multiple of 43200 after the first span's start is 4294987200, which in
    // 32 bits wraps to 19904. Such a moment would look long overdue, and the catch-up would fill
    // the rows from there.
    field.m_period = 43200;
    driver.Bind(field);
    field.ClearResults();
    driver.Span(field, 0xFFFFFF00u, 0xFFFFFFF0u, kKindValues, kKindValues);
    driver.Span(field, 0xFFFFFFF0u, 0xFFFFFFFFu, kKindValues, kKindValues);
    // A span of no length at the highest 32-bit moment, where adding anything to the time would
    // wrap.
    driver.Span(field, 0xFFFFFFFFu, 0xFFFFFFFFu, kKindValues, kKindValues);
    EXPECT_EQ(field.RowCount(), 1) << "the start row only; no wrapped moments";
}

TEST_F(MinMaxValueTest, DrivenFieldsSharingAndTexts)
{
    ReportItemDriver driver(kMidnight, kMidnight + 3600);
    driver.LongVariable("Level", 0);
    driver.Variable("Flow", 2.5f);
    CMinMaxValue field;
    field.m_strVarName = "Level";
    field.m_cond.limitA = 0;
    field.m_cond.limitB = 100;
    CValue flow;
    flow.m_strVarName = "Flow";
    flow.m_valueType = CValue::kFloat;
    flow.m_decimals = 1;
    driver.Bind(field);
    driver.Bind(flow);
    // Linked before the results are cleared and the records fed, so that both fields start empty
    // and count the same rows.
    field.AddDrivenItem(&flow);
    field.ClearResults();
    // The second record lies 30605 s after midnight, which prints as 08:30:05. Hours, minutes and
    // seconds all differ, so a mix-up in the time text would show.
    Feed(driver, field, {{0, 50}, {3600 * 8 + 30 * 60 + 5, 200}});
    ASSERT_EQ(field.RowCount(), 2);
    EXPECT_EQ(flow.RowsTaken(), 2) << "every row is handed to the driven fields";

    // A later field of the same settings shows the rows in its own column and format.
    CMinMaxValue kinds;
    kinds.m_strVarName = "Level";
    kinds.m_cond = field.m_cond;
    CMinMaxValue rising;
    rising.m_strVarName = "Level";
    rising.m_cond = field.m_cond;
    rising.m_cond.condition = ItemCondition::kRise;
    // Sharing needs the same variable and the same condition. `kinds` then counts and prints the
    // rows of `field`, while `rising` stays a field of its own and has no rows, since no records
    // were fed to it.
    kinds.ShareResultsWith(&field);
    rising.ShareResultsWith(&field);
    EXPECT_TRUE(kinds.IsDriven());
    EXPECT_FALSE(rising.IsDriven()) << "another condition is other rows";
    EXPECT_TRUE(rising.HasSameSettings(&field)) << "the check of a group ignores the condition";
    EXPECT_EQ(kinds.GetRowCount(), 2);
    EXPECT_EQ(rising.GetRowCount(), 0);

    // Row 1 is the end row with value 200 and previous value 50. Four digits pad it to 0200, and
    // the alternative format prints 200 as hexadecimal C8 with an H. Row -1 lies below the rows
    // and must still give a time text. The last case shows that the text of the row kind ignores
    // the mask.
    const struct
    {
        WORD mode;
        LONG digits;
        LONG alt;
        LONG mask;
        int row;
        const char* text;
    } cases[] = {
        {CMinMaxValue::kModeTime, 0, 0, 0, 1, "08:30:05"}, {CMinMaxValue::kModeTime, 0, 0, 0, -1, "00:00:00"},
        {CMinMaxValue::kModeValue, 4, 0, 0, 1, "0200"},    {CMinMaxValue::kModeValue, 0, 1, 0, 1, "C8H"},
        {CMinMaxValue::kModePrevious, 0, 0, 0, 1, "50"},   {CMinMaxValue::kModeKind, 0, 0, 0, 0, "Start"},
        {CMinMaxValue::kModeKind, 0, 0, 0, 1, "End"},      {CMinMaxValue::kModeKind, 0, 0, 1, 1, "End"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        kinds.m_rowMode = c.mode;
        kinds.m_digits = c.digits;
        kinds.m_altFormat = c.alt;
        kinds.m_useMask = c.mask;
        kinds.m_strMask = "0000";
        CString text;
        kinds.GetValueText(text, c.row);
        EXPECT_EQ(text, c.text);
    }
    CString date;
    kinds.m_rowMode = CMinMaxValue::kModeDate;
    kinds.m_useMask = 0;
    // Only the year is looked for, so the test does not depend on the order or the separators of
    // the date format.
    kinds.GetValueText(date, 0);
    EXPECT_NE(date.Find("2024"), -1) << date.GetString();
    // Filled beforehand, so that the check fails if GetValueText leaves the text untouched.
    CString empty = "x";
    rising.GetValueText(empty, 0);
    EXPECT_EQ(empty, "");

    // Clears through the leading field only; the driven field has to follow by itself.
    field.ClearResults();
    EXPECT_EQ(field.RowCount(), 0);
    EXPECT_EQ(flow.RowsTaken(), 0) << "clearing clears the driven fields too";
}

// Compares the bytes the field writes with a stream built by hand, then loads such streams as
// older and newer versions. The hand-built stream is the fixed point: a change of order, width or
// packing breaks the comparison even if writing and reading still agree with each other.
TEST_F(MinMaxValueTest, TheStoredFormInItsVersions)
{
    CMinMaxValue field;
    const RECT rect{3, 4, 83, 24};
    field.SetRect(&rect);
    field.m_strVarName = "Level";
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_transparent = 1;
    field.m_periodic = 1;
    field.m_hAlign = 1;
    field.m_vAlign = 0;
    field.m_rowMode = CMinMaxValue::kModePrevious;
    field.m_cond.condition = ItemCondition::kRise;
    field.m_cond.valueType = ItemCondition::kFloat;
    field.m_cond.limitA = std::bit_cast<DWORD>(1.5f);
    field.m_cond.limitB = std::bit_cast<DWORD>(-2.5f);
    // Larger than a byte on purpose. Only the low byte goes into the stream, so 0x0107 is stored
    // and read back as 7.
    field.m_catchWindow = 0x0107;
    field.m_decimals = 2;
    field.m_digits = 3;
    field.m_period = 600;
    field.m_maxDuration = 3600;
    field.m_useMask = 1;
    field.m_strMask = "0.0";
    field.m_logFont = TestFont("Arial", -13);
    const BaseRecord base{"Level", 0, 3, 4, 83, 24, 0};
    // Builds the stream for one version. Limit B comes before limit A, the logical font has
    // another form from version 250 on, and the mask flag with its text follows only from version
    // 314 on.
    const auto bytesAt = [&](int version, DWORD first, DWORD a, DWORD b, WORD period) {
        ArchiveBytes bytes;
        AppendBase(bytes, base, version);
        bytes.U32(first).U32(RGB(4, 5, 6) | (1u << 24) | (4u << 28)).U8(7);
        bytes.U16(2).U16(10).U16(0).U16(3).U32(b).U32(a).U16(0xFFFF).U16(period).U16(3600);
        AppendLogFont(bytes, field.m_logFont, version >= 250);
        if (version >= 314)
            bytes.U8(1).Str("0.0");
        return bytes.Get();
    };
    // The text colour fills the low 24 bits and the value type starts at bit 24; the other
    // settings packed into this word lie above it.
    const DWORD first = RGB(1, 2, 3) | (2u << 24) | (2u << 26) | 0x10000000u | 0x40000000u;
    EXPECT_EQ(StoredBytes(field),
              bytesAt(323, first, std::bit_cast<DWORD>(1.5f), std::bit_cast<DWORD>(-2.5f), 600))
        << "the catch window in one byte";

    // In version 249 only the low halves count: 0x0064 is 100 and 0xFFFE is -2, whatever the high
    // halves hold. In version 313 all 32 bits count, which 70000 shows because it does not fit
    // into 16.
    const struct
    {
        int version;
        DWORD valueType;
        DWORD a;
        DWORD b;
        WORD period;
        LONG expectA;
        LONG expectB;
        WORD expectPeriod;
        bool mask;
    } cases[] = {
        // Before value types: whole numbers from the low 16 bits, widened with their sign.
        {249, 0, 0xABCD0064u, 0x1234FFFEu, 600, 100, -2, 600, false},
        {313, 1, 70000, LongBits(-5), 600, 70000, -5, 600, false},
        // A period of 0 cannot step: read as 1.
        {323, 1, 7, 8, 0, 7, 8, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CMinMaxValue read;
        LoadAtVersion(read, bytesAt(c.version, RGB(1, 2, 3) | (c.valueType << 24), c.a, c.b, c.period),
                      c.version);
        EXPECT_EQ(read.m_cond.valueType, ItemCondition::kLong);
        EXPECT_EQ(read.m_cond.LongA(), c.expectA);
        EXPECT_EQ(read.m_cond.LongB(), c.expectB);
        EXPECT_EQ(read.m_period, c.expectPeriod);
        EXPECT_EQ(read.m_catchWindow, 7);
        EXPECT_EQ(read.m_rowMode, CMinMaxValue::kModePrevious);
        // Streams before version 314 end with the font, so the mask has to stay off there and
        // nothing more may be read.
        EXPECT_EQ(read.m_useMask, c.mask ? 1 : 0);
        EXPECT_EQ(std::string(read.m_logFont.lfFaceName), "Arial");
    }
}
