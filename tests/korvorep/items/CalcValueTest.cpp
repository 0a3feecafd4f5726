// The calculated value field: both variables bound together, a sample at each start of the
// condition (an invalid value variable still starting it, uncounted), the five results in both
// value types, sharing, and the stored form in its versions.
#include "korvorep/items/CalcValue.h"

#include "korvorep/core/PMakerConf.h"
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
constexpr DWORD kStart = 1706659200;

// The condition's value comes first, so {1, 5} means Pump 1 and Flow 5. A third element marks Flow
// invalid and a fourth marks Pump invalid, which is why an invalid condition alone has to be
// written as {2, 2, false, true}.
struct Rec
{
    LONG condition;
    LONG value;
    bool valueInvalid = false;
    bool conditionInvalid = false;
};

// The five results after the records, each as the field prints it.
std::string Results(CCalcValue& field, const std::vector<Rec>& records)
{
    // Both variables exist before the bind, because Bind only succeeds when it finds the value
    // variable and the condition variable. Clearing, the spans, EndInterval and then the printing
    // follow in that order, and the results are read only once the interval has been closed.
    ReportItemDriver driver(kStart, kStart + 3600);
    driver.LongVariable("Flow", 0);
    driver.LongVariable("Pump", 0);
    EXPECT_TRUE(driver.Bind(field));
    field.ClearResults();
    DWORD t = kStart;
    for (const Rec& r : records)
    {
        // Float records carry half of the listed value, so whole numbers in the tables still give
        // fractions: a value of 3 reaches the field as 1.5. The condition is not halved and
        // compares with the limits as written.
        if (field.IsFloat())
        {
            driver.Variable("Pump", static_cast<float>(r.condition));
            driver.Variable("Flow", static_cast<float>(r.value) / 2.0f);
        }
        else
        {
            driver.LongVariable("Pump", r.condition);
            driver.LongVariable("Flow", r.value);
        }
        // Both flags are set on every record, also when they are false. Otherwise an invalid mark
        // from one record would stay on the variable and spoil the records after it.
        driver.SetInvalid("Flow", r.valueInvalid);
        driver.SetInvalid("Pump", r.conditionInvalid);
        // The spans join without a gap, each ending where the next begins, so a condition can only
        // start through the values and not through a hole in the time line.
        driver.Span(field, t, t + 10, kKindValues, kKindValues);
        t += 10;
    }
    field.EndInterval(t);
    std::string out;
    // The kinds run in the order sum, average, count, minimum, maximum, and the expected strings
    // rely on it. The separator is left out for kind 0 only, so kSum has to be 0 for the text to
    // begin without a bar. Only the kind changes between the prints; the samples are not evaluated
    // again.
    for (LONG kind = CCalcValue::kSum; kind <= CCalcValue::kMaximum; ++kind)
    {
        field.m_resultKind = kind;
        CString text;
        field.GetValueText(text, 0);
        out += std::string(kind ? "|" : "") + text.GetString();
    }
    return out;
}

class CalcValueTest : public testing::Test
{
protected:
    // The language library and the locale formats are set up before any field prints, since the
    // tests compare printed text.
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
};
} // namespace

TEST_F(CalcValueTest, SamplesAtEachStartOfTheCondition)
{
    // In the first case the condition runs 1, 2, 3, 4, 4, 5. The 1 is the reference, the rise to 2
    // samples 20, and 3 and 4 only continue that rise. The second 4 ends it, so 5 samples 60: sum
    // 80, average 40, count 2. With an invalid condition variable at 2, the 3 becomes the new
    // reference and the 4 samples, giving 1 + 4 = 5 and the whole-number average 2.
    const struct
    {
        const char* name;
        WORD condition;
        // For a band the order of the limits chooses the side. With 100 and 0 the condition holds
        // outside the range, so 120 starts it and 50 ends it. With 0 and 10 it holds inside, so 5
        // starts it and 20 ends it.
        LONG a;
        LONG b;
        LONG valueType;
        std::vector<Rec> records;
        // sum|average|count|minimum|maximum
        std::string results;
    } cases[] = {
        {"three rises in a row sample once; a pause makes the next rise sample",
         ItemCondition::kRise,
         0,
         0,
         1,
         {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {4, 50}, {5, 60}},
         "80|40|2|20|60"},
        {"band outside 100..0: up to 120 samples, staying above does not, back and up again does",
         ItemCondition::kBand,
         100,
         0,
         1,
         {{50, 1}, {120, 7}, {130, 8}, {50, 9}, {130, 4}},
         "11|5|2|4|7"},
        {"a whole-number average of 1 and 2 prints 1",
         ItemCondition::kChange,
         0,
         0,
         1,
         {{0, 0}, {1, 1}, {1, 5}, {2, 2}},
         "3|1|2|1|2"},
        {"an invalid value variable starts the condition, uncounted",
         ItemCondition::kChange,
         0,
         0,
         1,
         {{0, 0}, {1, 1, true}, {1, 5}, {2, 2}},
         "2|2|1|2|2"},
        {"an invalid condition variable makes the next record a reference",
         ItemCondition::kChange,
         0,
         0,
         1,
         {{0, 0}, {1, 1}, {2, 2, false, true}, {3, 3}, {4, 4}},
         "5|2|2|1|4"},
        {"no samples: empty, but the count", ItemCondition::kRise, 0, 0, 1, {{5, 1}, {4, 2}}, "||0||"},
        {"floats with decimals",
         ItemCondition::kBand,
         0,
         10,
         2,
         {{20, 3}, {5, 4}, {20, 5}, {5, 6}},
         "5|2|2|2|3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCalcValue field;
        field.m_strVarName = "Flow";
        field.m_strVarName2 = "Pump";
        field.m_cond.condition = c.condition;
        field.m_cond.limitA = static_cast<DWORD>(c.a);
        field.m_cond.limitB = static_cast<DWORD>(c.b);
        // The limits go in as whole numbers before the switch to float, and the float case still
        // expects a band of 0 to 10 afterwards. Its samples are 4 / 2 = 2 and 6 / 2 = 3, so the
        // average 2.5 prints as 2 without decimals. Type 1 leaves the field at its default type.
        if (c.valueType == ItemCondition::kFloat)
            field.SetValueType(ItemCondition::kFloat);
        EXPECT_EQ(Results(field, c.records), c.results);
    }
    // Floats print by their decimals and the count too.
    CCalcValue field;
    field.m_strVarName = "Flow";
    field.m_strVarName2 = "Pump";
    field.m_cond.condition = ItemCondition::kChange;
    field.SetValueType(ItemCondition::kFloat);
    field.m_decimals = 2;
    // The first record is the reference, the change to 1 samples 3 / 2 = 1.5, the quiet record
    // ends the condition, and the change to 2 samples 4 / 2 = 2. The sum is 3.5 and the average
    // 1.75.
    EXPECT_EQ(Results(field, {{0, 0}, {1, 3}, {1, 0}, {2, 4}}), "3.50|1.75|2.00|1.50|2.00");
    // A sum beyond the whole-number range prints at its end.
    CCalcValue big;
    big.m_strVarName = "Flow";
    big.m_strVarName2 = "Pump";
    big.m_cond.condition = ItemCondition::kChange;
    // The two samples add up to 4000000000, above the largest LONG, and the sum stays at
    // 2147483647 instead of wrapping to a negative number. Eleven characters are the ten digits
    // and the separator, so a longer number would fail too; the other results are not compared.
    EXPECT_EQ(Results(big, {{0, 0}, {1, 2000000000}, {1, 0}, {2, 2000000000}}).substr(0, 11), "2147483647|");
}

// The minimum and the maximum are samples, also when every sample lies beyond the start values
// the results are cleared to.
TEST_F(CalcValueTest, TheExtremesAreSamplesBeyondAnyStartValue)
{
    const struct
    {
        const char* name;
        LONG valueType;
        // A double holds every LONG exactly, so one list serves both value types. The float
        // samples 3e9 and 4e9 are also exact in single precision, which lets the expected texts be
        // compared digit by digit.
        std::vector<double> samples;
        const char* minimum;
        const char* maximum;
    } cases[] = {
        {"a float of 3e9", ItemCondition::kFloat, {3e9}, "3000000000", "3000000000"},
        {"a float of -3e9", ItemCondition::kFloat, {-3e9}, "-3000000000", "-3000000000"},
        {"floats of 4e9 and 3e9", ItemCondition::kFloat, {4e9, 3e9}, "3000000000", "4000000000"},
        {"the largest whole number", ItemCondition::kLong, {2147483647}, "2147483647", "2147483647"},
        {"the smallest whole number", ItemCondition::kLong, {-2147483648.0}, "-2147483648", "-2147483648"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCalcValue field;
        field.m_strVarName = "Flow";
        field.m_strVarName2 = "Pump";
        field.m_cond.condition = ItemCondition::kChange;
        field.SetValueType(c.valueType);
        ReportItemDriver driver(kStart, kStart + 3600);
        driver.LongVariable("Pump", 0);
        driver.LongVariable("Flow", 0);
        ASSERT_TRUE(driver.Bind(field));
        field.ClearResults();
        DWORD t = kStart;
        // The first record is the condition's reference; then each sample's record changes it
        // and a quiet record follows, so that the next change starts the condition again.
        for (std::size_t r = 0; r <= 2 * c.samples.size(); ++r)
        {
            // The records map to samples as 0, 1, 1, 2, 2: with two samples r runs from 0 to 4,
            // and Pump takes just those values. Every odd r is a change that samples, and every
            // even r after 0 repeats the condition so that it ends.
            const std::size_t i = (r + 1) / 2;
            // Record 0 comes before any sample, so Flow is 0 there. If that reference record were
            // counted, the minimum of the 3e9 case would print 0 instead of 3000000000.
            const double x = i == 0 ? 0.0 : c.samples[i - 1];
            if (c.valueType == ItemCondition::kFloat)
            {
                driver.Variable("Pump", static_cast<float>(i));
                driver.Variable("Flow", static_cast<float>(x));
            }
            else
            {
                driver.LongVariable("Pump", static_cast<LONG>(i));
                driver.LongVariable("Flow", static_cast<LONG>(x));
            }
            driver.Span(field, t, t + 10, kKindValues, kKindValues);
            t += 10;
        }
        field.EndInterval(t);
        CString text;
        field.m_resultKind = CCalcValue::kMinimum;
        field.GetValueText(text, 0);
        EXPECT_EQ(std::string(text.GetString()), c.minimum);
        field.m_resultKind = CCalcValue::kMaximum;
        field.GetValueText(text, 0);
        EXPECT_EQ(std::string(text.GetString()), c.maximum);
    }
}

TEST_F(CalcValueTest, BindingBothVariablesAndSharing)
{
    ReportItemDriver driver(kStart, kStart + 3600);
    // Only the value variable exists at first. The failed bind still leaves m_pVariable set and
    // m_pCondition null, and the span below has to cope with that half-bound state.
    driver.LongVariable("Flow", 3);
    CCalcValue field;
    field.m_strVarName = "Flow";
    field.m_strVarName2 = "Pump";
    EXPECT_FALSE(driver.Bind(field)) << "the condition variable is missing";
    EXPECT_NE(field.m_pVariable, nullptr);
    EXPECT_EQ(field.m_pCondition, nullptr);
    field.ClearResults();
    driver.Span(field, kStart, kStart + 10, kKindValues, kKindValues);
    CString text;
    field.m_resultKind = CCalcValue::kCount;
    field.GetValueText(text, 0);
    EXPECT_EQ(text, "0") << "no condition variable: no samples";

    // Attaching from the configured variables makes both.
    CPMakerConf flowConf;
    flowConf.m_strName = "Flow";
    CPMakerConf pumpConf;
    pumpConf.m_strName = "Pump";
    const CPMakerConfMap configured{{"Flow", &flowConf}, {"Pump", &pumpConf}};
    CPMakerNameMap made;
    CPMakerReadList readList;
    EXPECT_TRUE(field.AttachVariablesQueued(made, configured, readList));
    // These two stop the test when an attach fails, because the next lines read the names through
    // both pointers.
    ASSERT_NE(field.m_pVariable, nullptr);
    ASSERT_NE(field.m_pCondition, nullptr);
    EXPECT_EQ(std::string(field.m_pCondition->m_strName.GetString()), "Pump");
    EXPECT_EQ(std::string(field.m_pVariable->m_strName.GetString()), "Flow");
    EXPECT_EQ(readList.size(), 2u);
    EXPECT_EQ(field.m_strVarName, "Flow") << "the names stay in their places";

    CCalcValue same;
    same.CopyFrom(&field);
    // Each copy is made its own result source before the sharing is tried, so IsDriven afterwards
    // tells what ShareResultsWith decided and not what the copy may have brought along from the
    // field.
    same.m_pResultSource = &same;
    CCalcValue otherCondition;
    otherCondition.CopyFrom(&field);
    otherCondition.m_pResultSource = &otherCondition;
    otherCondition.m_strVarName2 = "Valve";
    same.ShareResultsWith(&field);
    otherCondition.ShareResultsWith(&field);
    EXPECT_TRUE(same.IsDriven());
    EXPECT_FALSE(otherCondition.IsDriven()) << "another condition variable keeps its own results";
}

TEST_F(CalcValueTest, TheStoredFormInItsVersions)
{
    CCalcValue field;
    const RECT rect{3, 4, 83, 24};
    field.SetRect(&rect);
    field.m_strVarName = "Flow";
    field.m_strVarName2 = "Pump";
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_transparent = 1;
    field.m_hAlign = 1;
    field.m_vAlign = 0;
    field.m_cond.condition = ItemCondition::kFall;
    field.m_resultKind = CCalcValue::kMaximum;
    // Both limits need more than 16 bits, so that a short and a long reading differ. The low half
    // of 0x10064 is 0x0064, which is 100, and the low half of 0x1FFFE is 0xFFFE, which is -2 as a
    // signed 16-bit number.
    field.m_cond.limitA = 0x10064;
    field.m_cond.limitB = 0x1FFFE;
    field.m_decimals = 2;
    field.m_digits = 3;
    field.m_logFont = TestFont("Arial", -13);
    const BaseRecord base{"Flow", 0, 3, 4, 83, 24, 0};
    const auto bytesAt = [&](int version, DWORD valueType) {
        ArchiveBytes bytes;
        AppendBase(bytes, base, version);
        bytes.U32(RGB(1, 2, 3) | (valueType << 24) | 0x04000000u | (1u << 28));
        // The byte above the background colour packs two settings: the condition starts at bit 24,
        // here 3 for a fall, and the result kind at bit 26, here 4 for the maximum.
        bytes.U32(RGB(4, 5, 6) | (3u << 24) | (4u << 26));
        // The second limit is stored before the first: 0x1FFFE is limit B and 0x10064 is limit A.
        // The decimals, 2, stand before the name of the condition variable, and the digits, 3,
        // just before the limits. Changing this order would make existing files unreadable.
        bytes.U16(2).Str("Pump").U16(0xFFFF).U16(10).U16(0).U16(3).U32(0x1FFFE).U32(0x10064);
        AppendLogFont(bytes, field.m_logFont, version >= 250);
        if (version >= 314)
            bytes.U8(0).Str("");
        return bytes.Get();
    };
    EXPECT_EQ(StoredBytes(field), bytesAt(323, 1));
    const struct
    {
        int version;
        DWORD valueType;
        LONG a;
        LONG b;
    } cases[] = {{249, 0, 100, -2}, {313, 1, 0x10064, 0x1FFFE}, {323, 1, 0x10064, 0x1FFFE}};
    // A stored value type of 0 at version 249 loads as a whole number, with its limits cut to
    // signed 16 bits. The later versions keep all 32 bits. Each round loads into a new field, so
    // no setting can survive from the round before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CCalcValue read;
        LoadAtVersion(read, bytesAt(c.version, c.valueType), c.version);
        EXPECT_EQ(read.m_strVarName2, "Pump");
        EXPECT_EQ(read.m_cond.valueType, ItemCondition::kLong);
        EXPECT_EQ(read.m_cond.LongA(), c.a);
        EXPECT_EQ(read.m_cond.LongB(), c.b);
        EXPECT_EQ(read.m_cond.condition, ItemCondition::kFall);
        EXPECT_EQ(read.m_resultKind, CCalcValue::kMaximum);
        EXPECT_EQ(read.m_hAlign, 1);
    }
}
