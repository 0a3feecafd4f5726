// The numbered properties of variables and event definitions: what is stored, what comes
// back, the percent forms and the rows a reader refuses.
#include "korvo/repository/detail/PropertyNumbers.h"

#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMakerConf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace
{
// Converts variables and events into numbered property rows and applies those rows to fresh
// objects, all in memory. Most tests fill an object, store it, read the rows into a second object
// and compare either its fields or the rows it would store itself. AsMap turns a row list into a
// map, so the order of the rows does not matter. The rows a reader refuses, the grouping of rows
// into calls and the table name list are checked directly. The format number passed to
// ApplyTagProperties decides which rows count.
constexpr int kCurrentFormat = 337;

// Text is put in quotes so that the text 5 and the number 5 compare as different. A number that
// occurs twice keeps only its last row, so a comparison of maps does not notice a duplicate.
std::map<int, std::string> AsMap(const std::vector<ConfPropRow>& rows)
{
    std::map<int, std::string> map;
    for (const ConfPropRow& row : rows)
    {
        char text[64];
        // Seventeen significant digits tell any two doubles apart, while whole numbers still print
        // short: 129 gives "129".
        std::snprintf(text, sizeof text, "%.17g", row.real);
        map[row.number] = row.isText ? std::string("'") + row.text.Str() + "'" : std::string(text);
    }
    return map;
}

TEST(PropertyNumbersTest, ADefaultVariableStoresSevenRowsAndReadsThemBackAsTheDefaults)
{
    CPMakerConf fresh;
    const auto rows = TagPropertiesToStore(fresh);
    // The whole map is compared, so an extra row fails the test as much as a missing one. Fields
    // without a row here are recognised by the reader from the row's absence.
    EXPECT_EQ(AsMap(rows), (std::map<int, std::string>{
                               {5, "129"}, {6, "1"}, {57, "1"}, {58, "1"}, {64, "1"}, {76, "3"}, {77, "3"}}));
    // A read ends with the consistency rules, which a fresh variable's defaults do not all keep
    // (extended validity needs a validity variable): the read variable equals a fresh one made
    // consistent.
    CPMakerConf read;
    ASSERT_TRUE(ApplyTagProperties(read, rows, kCurrentFormat, FALSE));
    CPMakerConf consistent;
    consistent.MakeConsistent();
    EXPECT_EQ(AsMap(TagPropertiesToStore(read)), AsMap(TagPropertiesToStore(consistent)));
}

// Rows 57 and 64 are 1 in a fresh variable. A cleared switch therefore needs a row holding 0: if
// the row were left out, the reader would keep the default and the switch would come back set.
TEST(PropertyNumbersTest, SwitchesStoredAlwaysKeepTheirClearedState)
{
    CPMakerConf variable;
    variable.Flags.UseDerDdeExtValid = 0;
    variable.Flags.MasterArchVar = 0;
    const auto rows = AsMap(TagPropertiesToStore(variable));
    EXPECT_EQ(rows.at(57), "0");
    EXPECT_EQ(rows.at(64), "0");
    CPMakerConf read;
    ASSERT_TRUE(ApplyTagProperties(read, TagPropertiesToStore(variable), kCurrentFormat, FALSE));
    EXPECT_EQ(read.Flags.UseDerDdeExtValid, 0);
    EXPECT_EQ(read.Flags.MasterArchVar, 0);

    CErrorMessage event;
    // Clears one bit and keeps the other options. The complement is computed as an int, hence the
    // cast back to a byte.
    event.m_options &= static_cast<BYTE>(~CErrorMessage::kOptionCounted);
    CErrorMessage readEvent;
    ASSERT_TRUE(ApplyEventProperties(readEvent, EventPropertiesToStore(event)));
    EXPECT_EQ(readEvent.m_options & CErrorMessage::kOptionCounted, 0);
}

TEST(PropertyNumbersTest, ARichVariableComesBackAsItWasStored)
{
    CPMakerConf variable;
    variable.ChangeValueType(kValueFloat);
    variable.SetText(kPMakerName, "FLOW1");
    variable.SetText(kTextComment, "it's the inflow");
    variable.SetText(kPhysicalUnit, "m3/h");
    variable.SetText(kHiName, "high");
    variable.Offset = 12;
    variable.PassLevel = 4;
    // The limits are sums of powers of two, such as 200.25, so a float holds them exactly and the
    // comparisons below need no tolerance.
    variable.MaxEngineer.SetFloat(250.5f);
    variable.MinEngineer.SetFloat(-10.0f);
    variable.Hi.SetFloat(200.25f);
    variable.LoLo.SetFloat(-5.0f);
    variable.Flags.Store = 1;
    variable.Flags.WarnMessHi = 1;
    variable.Flags.SmoothType = 3;
    auto* smooth = new CPMSmooth;
    smooth->SetTimeFiltr(1500.0f);
    variable.SetSmooth(smooth);
    auto* archive = new CPMArchComplex;
    archive->Interval = 60;
    variable.SetArchive(archive);
    variable.Flags.Const = 1;
    variable.Sconst = "text";
    variable.PMakerGroup = 7;
    // Reading ends with the same consistency rules, so they have to be applied before storing as
    // well. Otherwise the read variable could differ from this one although no row was lost.
    variable.MakeConsistent();
    const auto rows = TagPropertiesToStore(variable);

    CPMakerConf read;
    ASSERT_TRUE(ApplyTagProperties(read, rows, kCurrentFormat, FALSE));
    EXPECT_EQ(AsMap(TagPropertiesToStore(read)), AsMap(rows));
    EXPECT_EQ(read.Hi, variable.Hi);
    EXPECT_EQ(read.LoLo, variable.LoLo);
    EXPECT_EQ(read.Sconst.Str(), std::string("text"));
    EXPECT_EQ(read.PMakerGroup, 7u);
    // An older format leaves the text constant and the group number alone.
    CPMakerConf older;
    // The rows are the same as before and the call still succeeds: rows that the older format does
    // not use are passed over, not refused.
    ASSERT_TRUE(ApplyTagProperties(older, rows, 333, FALSE));
    EXPECT_TRUE(older.Sconst.IsEmpty());
    EXPECT_EQ(older.PMakerGroup, 0u);
}

// A minimum of 0 has no row 12, and the reader must produce the 0 from its absence. The maximum of
// 100 is written to row 13 even though the range is an ordinary one.
TEST(PropertyNumbersTest, AnArchiveRangeOfZeroToAHundredStoresOnlyItsMaximum)
{
    CPMakerConf variable;
    variable.Flags.Store = 1;
    variable.Flags.Dependent = 1;
    auto* archive = new CPMArchComplex;
    archive->MinRange.SetLong(0);
    archive->MaxRange.SetLong(100);
    archive->Interval = 10;
    variable.SetArchive(archive);
    const auto rows = AsMap(TagPropertiesToStore(variable));
    EXPECT_EQ(rows.count(12), 0u);
    EXPECT_EQ(rows.at(13), "100");
    CPMakerConf read;
    ASSERT_TRUE(ApplyTagProperties(read, TagPropertiesToStore(variable), kCurrentFormat, FALSE));
    // The cast gives null both for a missing archive and for one of another class, so the check
    // below covers the two cases.
    auto* readArchive = dynamic_cast<CPMArchComplex*>(read.GetArchive());
    ASSERT_NE(readArchive, nullptr);
    EXPECT_EQ(readArchive->MinRange.Long(), 0);
    EXPECT_EQ(readArchive->MaxRange.Long(), 100);
}

// The range from 20 to 120 spans 100, so HiHi at 70 is stored as (70 - 20) / 100 = 50 percent and
// returns as 20 + 50 = 70. Hi at 20 is 0 percent and has no row; it must come back as 20, the
// bottom of the range, and not as a plain 0.
TEST(PropertyNumbersTest, ALimitAtZeroPercentHasNoRowAndComesBackAtTheValueForZeroPercent)
{
    CPMakerConf variable;
    variable.ChangeValueType(kValueFloat);
    variable.MinEngineer.SetFloat(20.0f);
    variable.MaxEngineer.SetFloat(120.0f);
    variable.Flags.ValuesInPercent = 1;
    variable.Hi.SetFloat(20.0f);   // 0 percent
    variable.HiHi.SetFloat(70.0f); // 50 percent
    const auto rows = TagPropertiesToStore(variable);
    const auto map = AsMap(rows);
    EXPECT_EQ(map.count(21), 0u);
    EXPECT_EQ(map.at(22), "50");
    CPMakerConf read;
    ASSERT_TRUE(ApplyTagProperties(read, rows, kCurrentFormat, FALSE));
    EXPECT_EQ(read.Hi.Float(), 20.0f);
    EXPECT_EQ(read.HiHi.Float(), 70.0f);
}

TEST(PropertyNumbersTest, RangeRowsOfAFormatNotAbove328SetNoScaling)
{
    CPMakerConf variable;
    variable.PMakerType = 0x80;
    variable.MaxEngineer.SetLong(1000);
    variable.MinEngineer.SetLong(0);
    variable.Flags.Compute = 1;
    variable.Flags.ComputeByRanges = 1;
    variable.SetScaling(LongOrFloat::FromLong(4000), LongOrFloat::FromLong(0), 1.0f, FALSE);
    variable.MakeConsistent();
    // The engineering range of 1000 over the 4000 given to SetScaling makes 0.25.
    ASSERT_EQ(variable.Compk, 0.25f);
    const auto rows = TagPropertiesToStore(variable);
    // Both reads below get the same rows, row 99 among them, so only the format number, 329 or
    // 328, can cause the different results.
    ASSERT_EQ(AsMap(rows).count(99), 1u);
    CPMakerConf scaled;
    ASSERT_TRUE(ApplyTagProperties(scaled, rows, 329, FALSE));
    EXPECT_EQ(scaled.Compk, variable.Compk);
    CPMakerConf unscaled;
    ASSERT_TRUE(ApplyTagProperties(unscaled, rows, 328, FALSE));
    EXPECT_NE(unscaled.Compk, variable.Compk);
}

// The bits of 1.5f are 0x3FC00000, which is 1069547520 as an integer. An integer bound is stored
// as its plain value, so -3 stays -3.
TEST(PropertyNumbersTest, AFloatBoundIsStoredByItsBitPattern)
{
    CErrorMessage event;
    event.m_rangeLow.SetFloat(1.5f);
    event.m_rangeHigh.SetLong(-3);
    const auto map = AsMap(EventPropertiesToStore(event));
    EXPECT_EQ(map.at(510), "1069547520");
    EXPECT_EQ(map.at(511), "-3");
    CErrorMessage read;
    ASSERT_TRUE(ApplyEventProperties(read, EventPropertiesToStore(event)));
    EXPECT_EQ(read.m_rangeLow.Float(), 1.5f);
    EXPECT_EQ(read.m_rangeHigh.Long(), -3);
}

TEST(PropertyNumbersTest, RowsTheTablesDoNotKnowFailTheObject)
{
    // A known number is not enough: row 5 holds a number, so text in it is refused. 1e12 does not
    // fit in 32 bits, and NaN compares false with every limit, so a check for "too small or too
    // large" alone would not catch it.
    const ConfPropRow tagRows[] = {
        ConfPropRow::Real(50, 1),   ConfPropRow::Real(104, 1),          ConfPropRow::Real(0, 1),
        ConfPropRow::Real(59, 1),   ConfPropRow::Text(5, "129"),        ConfPropRow::Real(51, 3),
        ConfPropRow::Real(2, 1e12), ConfPropRow::Real(7, std::nan("")),
    };
    for (const ConfPropRow& row : tagRows)
    {
        SCOPED_TRACE(row.number);
        // A new variable for each row, so that one refused row cannot influence the next case.
        CPMakerConf variable;
        EXPECT_FALSE(ApplyTagProperties(variable, {row}, kCurrentFormat, FALSE));
    }
    const ConfPropRow eventRows[] = {ConfPropRow::Real(520, 1), ConfPropRow::Real(499, 1),
                                     ConfPropRow::Real(522, 1), ConfPropRow::Real(506, 1)};
    for (const ConfPropRow& row : eventRows)
    {
        SCOPED_TRACE(row.number);
        CErrorMessage event;
        EXPECT_FALSE(ApplyEventProperties(event, {row}));
    }
}

TEST(PropertyNumbersTest, StoredZerosWhereAFieldCannotBeZeroAreMapped)
{
    CPMakerConf variable;
    // These values are replaced instead of refused: the call succeeds, and both levels come out as
    // 1 although no row carries a 1.
    ASSERT_TRUE(
        ApplyTagProperties(variable,
                           {ConfPropRow::Real(6, 0), ConfPropRow::Real(58, 0), ConfPropRow::Real(76, 0),
                            ConfPropRow::Real(77, 0), ConfPropRow::Real(11, 5)},
                           kCurrentFormat, FALSE));
    EXPECT_EQ(variable.Flags.ConstType, kValueFloat);
    EXPECT_EQ(variable.Flags.WarningLevel, 1);
    EXPECT_EQ(variable.Flags.CriticalLevel, 1);
    EXPECT_EQ(variable.Flags.ActivatedBy, 0);
}

// The 25 numbers fill calls of 11, 11 and 3. The text row starts a fourth call although the third
// still has room for eight, because numbers and texts do not share a call.
TEST(PropertyNumbersTest, ElevenPairsACallRealsFirst)
{
    std::vector<ConfPropRow> rows;
    for (int i = 1; i <= 25; ++i)
        rows.push_back(ConfPropRow::Real(static_cast<WORD>(i), i));
    rows.push_back(ConfPropRow::Text(51, "a"));
    const auto calls = GroupPropertyCalls(rows, 11);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].size(), 11u);
    EXPECT_EQ(calls[1].size(), 11u);
    EXPECT_EQ(calls[2].size(), 3u);
    EXPECT_EQ(calls[3].size(), 1u);
    EXPECT_TRUE(calls[3][0].isText);
}

TEST(PropertyNumbersTest, TheValueTableListIsSplitAtEachSemicolon)
{
    // A semicolon at the end closes the last name and adds no empty one, but two in a row enclose
    // an empty name that is kept. An empty string gives no names at all.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"ARCHIVE;ARCH2;", {"ARCHIVE", "ARCH2"}},
        {"ARCHIVE", {"ARCHIVE"}},
        {"", {}},
        {"A;;B", {"A", "", "B"}},
    };
    for (const auto& [text, names] : cases)
    {
        SCOPED_TRACE(text);
        std::vector<std::string> got;
        for (const CString& name : SplitTableNames(text))
            got.push_back(name.Str());
        EXPECT_EQ(got, names);
    }
    // Joining writes a semicolon after the last name too; the first case above shows that
    // splitting this text gives the same two names.
    EXPECT_EQ(JoinTableNames({"ARCHIVE", "ARCH2"}).Str(), std::string("ARCHIVE;ARCH2;"));
}
} // namespace
