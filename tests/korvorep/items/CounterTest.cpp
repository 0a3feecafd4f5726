// The counter field: band episodes (closed by invalid records, an open one counted to the end
// of the interval), change, rise and fall events, the texts of count, total time and
// percentage, sharing, and the stored form in its versions.
#include "korvorep/items/Counter.h"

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

// Hours and minutes count from the same midnight, so the records and the interval's end can be
// subtracted directly.
DWORD At(int hours, int minutes, int seconds = 0)
{
    return kMidnight + static_cast<DWORD>(hours * 3600 + minutes * 60 + seconds);
}

// A value holds from `at` until the next record's time, and the last one until the end of the
// interval.
struct Rec
{
    DWORD at;
    LONG value;
    bool invalid = false;
};

struct Result
{
    std::string count;
    std::string time;
    std::string percentage;
};

// Runs the counter over the records from `start` and ends the interval at `end`.
Result RunCounter(CCounter& field, DWORD start, DWORD end, const std::vector<Rec>& records)
{
    // Replays the records as the report would: bind, clear the old results, feed one span per
    // record, close the interval, then read the texts. Clearing first lets a field be run again
    // without counts left from before.
    ReportItemDriver driver(start, end);
    driver.LongVariable("Level", 0);
    driver.Bind(field);
    field.ClearResults();
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        driver.LongVariable("Level", records[i].value);
        driver.SetInvalid("Level", records[i].invalid);
        // The last record has no successor, so its span reaches to the end of the interval.
        const DWORD next = i + 1 < records.size() ? records[i + 1].at : end;
        driver.Span(field, records[i].at, next, kKindValues, kKindValues);
    }
    // The end goes into the shared evaluation state as well as into the call, and it is set before
    // the interval is closed and the texts are read.
    GetEvalState().evalEnd = end;
    field.EndInterval(end);
    Result result;
    CString text;
    // Only the output mode changes between the reads, so the three texts describe the same run.
    // The field is left in the percentage mode.
    for (WORD mode : {CCounter::kOutCount, CCounter::kOutTime, CCounter::kOutPercentage})
    {
        field.m_outputMode = mode;
        field.GetValueText(text, 0);
        (mode == CCounter::kOutCount  ? result.count
         : mode == CCounter::kOutTime ? result.time
                                      : result.percentage) = text.GetString();
    }
    return result;
}

class CounterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
};
} // namespace

TEST_F(CounterTest, CountsTimesAndPercentages)
{
    // Values up to 100 are in the band. The first case holds it for 15 and 10 minutes, 25 of 60 or
    // 41.7 percent; the open one for 15 and 20, 58.3 percent; the one with an invalid record for 6
    // and 6, 20 percent. The changes are 1 to 2, 2 to 3 and 4 to 5; going from 3 to 4 across the
    // invalid record doesn't count.
    const struct
    {
        const char* name;
        WORD condition;
        DWORD end;
        std::vector<Rec> records;
        Result result;
    } cases[] = {
        {"two band episodes",
         ItemCondition::kBand,
         At(11, 0),
         {{At(10, 0), 50}, {At(10, 15), 200}, {At(10, 40), 50}, {At(10, 50), 200}},
         {"2", "00:25:00", "41.7"}},
        {"the second still open at the end",
         ItemCondition::kBand,
         At(11, 0),
         {{At(10, 0), 50}, {At(10, 15), 200}, {At(10, 40), 50}},
         {"2", "00:35:00", "58.3"}},
        {"an invalid record closes an episode; the next valid one inside starts another",
         ItemCondition::kBand,
         At(11, 0),
         {{At(10, 0), 50}, {At(10, 6), 50, true}, {At(10, 30), 50}, {At(10, 36), 200}},
         {"2", "00:12:00", "20"}},
        {"a band held 20 hours: all the hours, not folded",
         ItemCondition::kBand,
         At(20, 0),
         {{At(0, 0), 50}},
         {"1", "20:00:00", "100"}},
        {"no episode: nothing", ItemCondition::kBand, At(11, 0), {{At(10, 0), 200}}, {"0", "00:00:00", "0"}},
        {"changes: the first valid record after an invalid one counts nothing",
         ItemCondition::kChange,
         At(11, 0),
         {{At(10, 0), 1},
          {At(10, 1), 2},
          {At(10, 2), 2},
          {At(10, 3), 3},
          {At(10, 4), 9, true},
          {At(10, 5), 4},
          {At(10, 6), 5}},
         {"3", "", ""}},
        {"rises",
         ItemCondition::kRise,
         At(11, 0),
         {{At(10, 0), 1}, {At(10, 1), 2}, {At(10, 2), 1}, {At(10, 3), 3}},
         {"2", "", ""}},
        {"falls",
         ItemCondition::kFall,
         At(11, 0),
         {{At(10, 0), 1}, {At(10, 1), 2}, {At(10, 2), 1}, {At(10, 3), 3}},
         {"1", "", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCounter field;
        field.m_strVarName = "Level";
        field.m_cond.condition = c.condition;
        field.m_cond.limitA = 0;
        field.m_cond.limitB = 100;
        // The interval starts at 10:00 or at the first record if that is earlier, as in the
        // 20-hour case, which starts at midnight.
        const Result result = RunCounter(
            field, At(10, 0) < c.records.front().at ? At(10, 0) : c.records.front().at, c.end, c.records);
        EXPECT_EQ(result.count, c.result.count);
        // Changes, rises and falls have no duration, so their time and percentage are left empty
        // in the table and not compared.
        if (c.condition == ItemCondition::kBand)
        {
            EXPECT_EQ(result.time, c.result.time);
            EXPECT_EQ(result.percentage, c.result.percentage);
        }
    }
}

TEST_F(CounterTest, MasksSharingAndNoVariable)
{
    CCounter field;
    field.m_strVarName = "Level";
    field.m_cond.limitA = 0;
    field.m_cond.limitB = 100;
    field.m_useMask = 1;
    field.m_strMask = "00000";
    // In the band from 10:00 to 10:15: one episode of 900 seconds, each padded to five places by
    // the mask.
    Result result = RunCounter(field, At(10, 0), At(11, 0), {{At(10, 0), 50}, {At(10, 15), 200}});
    EXPECT_EQ(result.count, "00001");
    EXPECT_EQ(result.time, "00900") << "the total seconds through the mask";

    CCounter later;
    later.m_strVarName = "Level";
    later.m_cond = field.m_cond;
    // Sharing is accepted because the variable and the condition are the same as the earlier
    // counter's.
    later.ShareResultsWith(&field);
    EXPECT_TRUE(later.IsDriven());
    later.m_outputMode = CCounter::kOutTime;
    ReportItemDriver driver(At(10, 0), At(11, 0));
    driver.LongVariable("Level", 0);
    // No span is run for this counter, so the 15 minutes it prints can only come from the one it
    // shares with. It has no mask of its own and prints them as a time.
    driver.Bind(later);
    CString text;
    later.GetValueText(text, 0);
    EXPECT_EQ(text, "00:15:00") << "the earlier counter's time in the later one's format";
    CCounter falling;
    falling.m_strVarName = "Level";
    falling.m_cond = field.m_cond;
    falling.m_cond.condition = ItemCondition::kFall;
    // The differing condition prevents the sharing, although HasSameSettings still answers true;
    // that answer alone doesn't decide whether results can be shared.
    falling.ShareResultsWith(&field);
    EXPECT_FALSE(falling.IsDriven());
    EXPECT_TRUE(falling.HasSameSettings(&field));

    CCounter unbound;
    // Filled beforehand, so the check proves that the text is really emptied for a counter without
    // a variable.
    text = "x";
    unbound.GetValueText(text, 0);
    EXPECT_EQ(text, "");
}

TEST_F(CounterTest, TheStoredFormInItsVersions)
{
    CCounter field;
    const RECT rect{3, 4, 83, 24};
    field.SetRect(&rect);
    field.m_strVarName = "Level";
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_altFormat = 1;
    field.m_hAlign = 1;
    field.m_vAlign = 0;
    field.m_outputMode = CCounter::kOutPercentage;
    field.m_cond.valueType = ItemCondition::kFloat;
    field.m_cond.limitA = std::bit_cast<DWORD>(1.5f);
    field.m_cond.limitB = std::bit_cast<DWORD>(-2.5f);
    field.m_decimals = 2;
    field.m_digits = 3;
    field.m_logFont = TestFont("Arial", -13);
    const BaseRecord base{"Level", 0, 3, 4, 83, 24, 0};
    // Builds the expected bytes field by field, with the second limit ahead of the first. The font
    // record takes another form from version 250, and the mask's flag and text exist only from
    // 314.
    const auto bytesAt = [&](int version, DWORD first, DWORD a, DWORD b) {
        ArchiveBytes bytes;
        AppendBase(bytes, base, version);
        bytes.U32(first).U32(RGB(4, 5, 6) | (1u << 24) | (2u << 28));
        bytes.U16(2).U16(10).U16(0).U16(3).U32(b).U32(a).U16(0xFFFF);
        AppendLogFont(bytes, field.m_logFont, version >= 250);
        if (version >= 314)
            bytes.U8(0).Str("");
        return bytes.Get();
    };
    // Checks the writing side: the stored bytes must match the layout of version 323, with the
    // float limits kept as raw bits.
    EXPECT_EQ(StoredBytes(field), bytesAt(323, RGB(1, 2, 3) | (2u << 24) | 0x20000000u,
                                          std::bit_cast<DWORD>(1.5f), std::bit_cast<DWORD>(-2.5f)));
    const struct
    {
        int version;
        DWORD first;
        LONG a;
        LONG b;
        WORD mode;
    } cases[] = {
        // Before value types: 16-bit limits widened with their sign.
        {249, 0, 100, -2, CCounter::kOutPercentage},
        // A condition other than the band prints the count.
        {313, (1u << 24) | (2u << 26), 0x10064, 0x1FFFE, CCounter::kOutCount},
        {323, 1u << 24, 0x10064, 0x1FFFE, CCounter::kOutPercentage},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CCounter read;
        // The case's flags share the first DWORD with the text colour, which fills the lower 24
        // bits.
        LoadAtVersion(read, bytesAt(c.version, RGB(1, 2, 3) | c.first, 0x10064, 0x1FFFE), c.version);
        EXPECT_EQ(read.m_cond.valueType, ItemCondition::kLong);
        EXPECT_EQ(read.m_cond.LongA(), c.a);
        EXPECT_EQ(read.m_cond.LongB(), c.b);
        EXPECT_EQ(read.m_outputMode, c.mode);
    }
}
