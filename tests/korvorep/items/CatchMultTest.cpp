// The multiple catch field: binding its list of names, a row for each change (the first valid
// value after binding, not after an invalid period or a gap), the record step counted over all
// variables, the row texts of each output mode, sharing by the same settings, and the stored
// form in its versions.
#include "korvorep/items/CatchMult.h"

#include "korvorep/core/EvalState.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ReportItemDriver.h"

#include "korvo/util/LocaleFormats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 universal time (the tests' zone).
constexpr DWORD kMidnight = 1706659200;

DWORD At(int hours, int minutes, int seconds = 0)
{
    return kMidnight + static_cast<DWORD>(hours * 3600 + minutes * 60 + seconds);
}

using Texts = std::vector<std::string>;

// One record: the values of A and B (nullopt: invalid) and whether the snapshot is stale.
struct Rec
{
    // The span of a record begins at this time and lasts one second. A row caught from the record
    // prints this start as its time, which is what the expected times are compared with.
    DWORD at;
    std::optional<LONG> a;
    std::optional<LONG> b;
    bool stale = false;
};

Texts Column(CCatchMult& field, BYTE mode)
{
    // The mode stays set on the field after the call, and some checks below depend on that. The
    // rows themselves are not caught again: the same rows can be read as names, then as values,
    // then as times.
    field.m_outputMode = mode;
    Texts texts;
    CString text;
    for (int row = 0; row < field.GetRowCount(); ++row)
    {
        field.GetValueText(text, row);
        texts.emplace_back(text.GetString());
    }
    return texts;
}

void RunRecords(CCatchMult& field, ReportItemDriver& driver, const std::vector<Rec>& records)
{
    for (const Rec& r : records)
    {
        // An invalid variable is given 0 as a placeholder and is then marked invalid. The flag is
        // written for every record in both directions, so a variable becomes valid again as soon
        // as a record holds a value for it.
        driver.LongVariable("A", r.a.value_or(0));
        driver.SetInvalid("A", !r.a.has_value());
        driver.LongVariable("B", r.b.value_or(0));
        driver.SetInvalid("B", !r.b.has_value());
        driver.SetStale(r.stale);
        driver.Span(field, r.at, r.at + 1, kKindValues, kKindValues);
    }
    // The stale mark belongs to the driver and not to a record, so it is taken back here and later
    // spans on the same driver start with fresh values.
    driver.SetStale(FALSE);
}

class CatchMultTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
    // The record step lives in the global evaluation state. Putting a default state back keeps the
    // step of 3 from reaching the tests that run afterwards.
    void TearDown() override { GetEvalState() = ReportEvalState{}; }
};
} // namespace

TEST_F(CatchMultTest, ARowForEachChange)
{
    const struct
    {
        const char* name;
        // The step counts changes over A and B together. With step 3, the first values of A and B
        // are changes 1 and 2, and A turning 2 at 10:02 is change 3 and makes a row. B turning 6
        // and A turning 3 are changes 4 and 5, and B turning 7 is change 6 and makes the second
        // row.
        LONG step;
        // A first valid value is treated in two ways. A variable that was invalid from the start
        // reports it: A makes a row with 3 at 10:01. After an invalid period it only serves for
        // comparison: A returns with 9 at 10:02 without a row, and the change to 10 at 10:03 makes
        // one.
        std::vector<Rec> records;
        Texts names;
        Texts values;
        Texts times;
    } cases[] = {
        {"step 1: the first values, then every change of each",
         1,
         {{At(10, 0), 1, 5}, {At(10, 1), 1, 5}, {At(10, 2), 2, 5}, {At(10, 3), 2, 6}, {At(10, 4), 3, 7}},
         {"A", "B", "A", "B", "A", "B"},
         {"1", "5", "2", "6", "3", "7"},
         {"10:00:00", "10:00:00", "10:02:00", "10:03:00", "10:04:00", "10:04:00"}},
        {"step 3: every third change counted over both",
         3,
         {{At(10, 0), 1, 5}, {At(10, 1), 1, 5}, {At(10, 2), 2, 5}, {At(10, 3), 2, 6}, {At(10, 4), 3, 7}},
         {"A", "B"},
         {"2", "7"},
         {"10:02:00", "10:04:00"}},
        {"after an invalid period the first valid value only becomes the reference",
         1,
         {{At(10, 0), 1, 5}, {At(10, 1), std::nullopt, 5}, {At(10, 2), 9, 5}, {At(10, 3), 10, 5}},
         {"A", "B", "A"},
         {"1", "5", "10"},
         {"10:00:00", "10:00:00", "10:03:00"}},
        {"a gap (stale values) re-primes every variable",
         1,
         {{At(10, 0), 1, 5}, {At(10, 1), 4, 8, true}, {At(10, 5), 4, 8}, {At(10, 6), 4, 9}},
         {"A", "B", "B"},
         {"1", "5", "9"},
         {"10:00:00", "10:00:00", "10:06:00"}},
        {"a variable invalid from the start reports its first valid value",
         1,
         {{At(10, 0), std::nullopt, 5}, {At(10, 1), 3, 5}},
         {"B", "A"},
         {"5", "3"},
         {"10:00:00", "10:01:00"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportItemDriver driver(At(10, 0), At(11, 0));
        GetEvalState().recordStep = c.step;
        driver.LongVariable("A", 0);
        driver.LongVariable("B", 0);
        CCatchMult field;
        field.m_names = {"A", "Missing", "B"};
        // Clearing comes before binding on purpose. When a field that is already bound is cleared,
        // its next values only become references, and the rows for the first values expected in
        // every case would not appear.
        field.ClearResults();
        ASSERT_TRUE(driver.Bind(field));
        EXPECT_EQ(field.GetBoundVariables().size(), 2u) << "the missing name is left out";
        RunRecords(field, driver, c.records);
        EXPECT_EQ(Column(field, CCatchMult::kOutName), c.names);
        EXPECT_EQ(Column(field, CCatchMult::kOutValue), c.values);
        EXPECT_EQ(Column(field, CCatchMult::kOutTime), c.times);
    }
}

TEST_F(CatchMultTest, TextsOfEachModeAndTheUnboundField)
{
    ReportItemDriver driver(At(10, 0), At(11, 0));
    driver.Variable("A", 1.25f).m_strDescription = "Tank level";
    driver.Variable("B", -2.5f);
    CCatchMult field;
    field.m_names = {"A", "B"};
    field.m_valueType = 2;
    field.m_decimals = 1;
    ASSERT_TRUE(driver.Bind(field));
    driver.Span(field, At(10, 0), At(10, 1), kKindValues, kKindValues);
    // 1.25 is exact in binary and lies halfway between 1.2 and 1.3; with one decimal it prints as
    // 1.2.
    EXPECT_EQ(Column(field, CCatchMult::kOutValue), (Texts{"1.2", "-2.5"}));
    EXPECT_EQ(Column(field, CCatchMult::kOutComment), (Texts{"Tank level", "B"})) << "no comment: the name";
    field.m_altFormat = 1;
    field.m_decimals = 3;
    // In the alternative format the three decimals do not pad the number: 1.25 stays 1.25 and does
    // not become 1.250.
    EXPECT_EQ(Column(field, CCatchMult::kOutValue), (Texts{"1.25", "-2.5"}));
    EXPECT_EQ(Column(field, 7), (Texts{"", ""})) << "an output mode out of range prints nothing";
    field.m_useMask = 1;
    field.m_strMask = "0";
    // With a mask the date mode prints the moment itself, in seconds, as a plain number. This call
    // also leaves the field in date mode, which the reading of row -1 below relies on.
    EXPECT_EQ(Column(field, CCatchMult::kOutDate)[0], std::to_string(At(10, 0)));
    CString text = "x";
    field.GetRowText(text, -1);
    EXPECT_EQ(text, std::to_string(At(10, 0))) << "row -1 is row 0";

    // Whole numbers: digits and hexadecimal.
    CCatchMult whole;
    whole.m_names = {"C"};
    driver.LongVariable("C", -7);
    ASSERT_TRUE(driver.Bind(whole));
    driver.Span(whole, At(10, 0), At(10, 1), kKindValues, kKindValues);
    whole.m_digits = 3;
    // The digits count without the sign, so -7 with three digits becomes -007.
    EXPECT_EQ(Column(whole, CCatchMult::kOutValue), (Texts{"-007"}));
    whole.m_altFormat = 1;
    whole.m_digits = 0;
    // The alternative format of a whole number shows its 32-bit pattern in hexadecimal with an H
    // behind it; -7 is FFFFFFF9 in two's complement.
    EXPECT_EQ(Column(whole, CCatchMult::kOutValue), (Texts{"FFFFFFF9H"}));

    CCatchMult none;
    none.m_names = {"Nowhere"};
    EXPECT_FALSE(driver.Bind(none));
    // The bind failed, yet a span may still be sent to the field. With no variable bound it takes
    // no rows.
    driver.Span(none, At(10, 0), At(10, 1), kKindValues, kKindValues);
    EXPECT_EQ(none.GetRowCount(), 0);
}

TEST_F(CatchMultTest, ASpanAfterClearingBeforeBindingReprimesEveryVariable)
{
    ReportItemDriver driver(At(10, 0), At(11, 0));
    driver.LongVariable("A", 1);
    CCatchMult field;
    field.m_names = {"A"};
    ASSERT_TRUE(driver.Bind(field));
    driver.Span(field, At(10, 0), At(10, 1), kKindValues, kKindValues);
    ASSERT_EQ(field.GetRowCount(), 1);
    // The field stays bound here, so clearing drops the row as well as the value to compare with.
    // The 2 that follows makes no row although it differs from the earlier 1, and only the change
    // to 3 is caught again.
    field.ClearResults();
    driver.LongVariable("A", 2);
    driver.Span(field, At(10, 1), At(10, 2), kKindValues, kKindValues);
    EXPECT_EQ(field.GetRowCount(), 0) << "the value only became the reference";
    driver.LongVariable("A", 3);
    driver.Span(field, At(10, 2), At(10, 3), kKindValues, kKindValues);
    EXPECT_EQ(Column(field, CCatchMult::kOutValue), (Texts{"3"}));
}

TEST_F(CatchMultTest, FieldsShareRowsOnlyWithTheSameSettings)
{
    CCatchMult first;
    first.m_names = {"A", "B"};
    // The first field keeps its defaults, value type 1 and extra flag 0, so each later case
    // differs from it in a single setting. The order of the names counts, since the lists are
    // compared place by place.
    const struct
    {
        const char* name;
        std::vector<CString> names;
        LONG valueType;
        BYTE extra;
        bool shares;
    } cases[] = {
        {"the same names in order", {"A", "B"}, 1, 0, true},
        {"another order", {"B", "A"}, 1, 0, false},
        {"another value type", {"A", "B"}, 2, 0, false},
        {"another extra flag", {"A", "B"}, 1, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCatchMult later;
        later.m_names = c.names;
        later.m_valueType = c.valueType;
        later.m_extraFlag = c.extra;
        later.ShareResultsWith(&first);
        EXPECT_EQ(later.IsDriven() != 0, c.shares);
        EXPECT_EQ(later.HasSameSettings(&first) != 0, c.shares);
    }
}

TEST_F(CatchMultTest, TheAttachFormsMakeTheConfiguredVariables)
{
    CPMakerConf a;
    a.m_strName = "A";
    a.m_archiveId = 11;
    CPMakerConf b;
    b.m_strName = "B";
    const CPMakerConfMap configured{{"A", &a}, {"B", &b}};
    CCatchMult field;
    field.m_names = {"A", "B", "Missing"};
    CPMakerNameMap byName;
    CPMakerReadList readList;
    EXPECT_TRUE(field.AttachVariablesQueued(byName, configured, readList));
    EXPECT_EQ(field.GetBoundVariables().size(), 2u);
    EXPECT_EQ(readList.size(), 2u);
    CPMakerIdMap byId;
    EXPECT_TRUE(field.AttachVariablesById(byId, configured));
    // The second attach replaces the bound list instead of adding to it, so the count falls from 2
    // to 1. B kept the default archive id 0 and is therefore left out, while A is found under its
    // id 11.
    EXPECT_EQ(field.GetBoundVariables().size(), 1u) << "archive id 0 is skipped";
    EXPECT_EQ(byId.count(11), 1u);
}

TEST_F(CatchMultTest, TheStoredFormInItsVersions)
{
    CCatchMult field;
    const RECT rect{3, 4, 83, 24};
    field.SetRect(&rect);
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_transparent = 1;
    field.m_valueType = 2;
    field.m_outputMode = CCatchMult::kOutComment;
    field.m_decimals = 2;
    field.m_digits = 4;
    field.m_extraFlag = 1;
    field.m_names = {"SP_INFLOW", "PUMP", "VALVE"};
    field.m_logFont = TestFont("Arial", -13);
    const BaseRecord base{"", 0, 3, 4, 83, 24, 0};
    const auto bytesAt = [&](int version, unsigned valueType) {
        ArchiveBytes bytes;
        AppendBase(bytes, base, version);
        bytes.U32(RGB(1, 2, 3) | (valueType << 24) | (1u << 28));
        // From version 310 the output mode has a byte of its own, here 4. Before that it sits in
        // the second colour word from bit 28 up, and the old bytes hold 3 there. The two different
        // numbers show which place a version was read from.
        if (version >= 310)
            bytes.U32(RGB(4, 5, 6) | (2u << 24) | (2u << 26)).U8(4);
        else
            bytes.U32(RGB(4, 5, 6) | (2u << 24) | (2u << 26) | (3u << 28));
        bytes.U16(2).U16(10).U16(0).U16(4).U16(0xFFFF);
        AppendLogFont(bytes, field.m_logFont, true);
        // The names follow the log font, behind a count. The mask and then the extra flag come
        // after the last name, so a wrong count would shift everything that follows.
        bytes.Count(3).Str("SP_INFLOW").Str("PUMP").Str("VALVE");
        if (version >= 314)
            bytes.U8(0).Str("");
        if (version >= 317)
            bytes.U8(1);
        return bytes.Get();
    };
    EXPECT_EQ(StoredBytes(field), bytesAt(323, 2));
    // Version 222 with a stored value type of 0 is read as type 1. The extra flag is in the file
    // from 317 on only, so versions up to 316 load it as 0, although the field that served as the
    // model has it set.
    const struct
    {
        int version;
        unsigned valueType;
        LONG readType;
        BYTE mode;
        BYTE extra;
    } cases[] = {
        {222, 0, 1, 3, 0}, {309, 2, 2, 3, 0}, {313, 2, 2, 4, 0}, {316, 2, 2, 4, 0}, {323, 2, 2, 4, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CCatchMult read;
        LoadAtVersion(read, bytesAt(c.version, c.valueType), c.version);
        EXPECT_EQ(read.m_valueType, c.readType);
        EXPECT_EQ(read.m_outputMode, c.mode);
        EXPECT_EQ(read.m_extraFlag, c.extra);
        EXPECT_EQ(read.m_names, field.m_names);
        EXPECT_EQ(read.m_transparent, 1);
        EXPECT_EQ(read.m_digits, 4);
        EXPECT_STREQ(read.m_logFont.lfFaceName, "Arial");
    }
}

TEST_F(CatchMultTest, ANameCountBeyondTheBytesLeftIsADamagedRecord)
{
    const BaseRecord base{"", 0, 3, 4, 83, 24, 0};
    ArchiveBytes bytes;
    AppendBase(bytes, base, 323);
    bytes.U32(RGB(1, 2, 3) | (2u << 24)).U32(RGB(4, 5, 6)).U8(4);
    // The last number is 0 instead of 0xFFFF, and no log font follows it: the next bytes are
    // already the count of the names.
    bytes.U16(2).U16(10).U16(0).U16(4).U16(0);
    // The long form of the count: far more names than the record holds bytes for.
    bytes.U16(0xFFFF).U32(0x7FFFFFFF).Str("ONE");
    CCatchMult read;
    // The names set here must outlast the failed load. The count of 2147483647 has to be checked
    // against the bytes left before the old list is emptied or room is made for the new one.
    read.m_names = {"KEPT"};
    EXPECT_THROW(LoadAtVersion(read, bytes.Get(), 323), CArchiveException);
    EXPECT_EQ(read.m_names, std::vector<CString>{"KEPT"});
}
