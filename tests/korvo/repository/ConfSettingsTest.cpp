// The project's archive settings and script options as numbered settings.
#include "korvo/repository/detail/ConfSettings.h"

#include "korvo/model/ArchiveSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// Checks, without a database, how archive settings and six script options become numbered rows and
// come back. SettingsToStore makes the rows, and ApplySettings lays them over settings that
// already hold values, so a number without a row leaves the earlier value in place. AsMap makes
// two row lists comparable whatever their order. It cuts reals to whole numbers and keeps the last
// of two rows with one number, so neither a fraction nor a duplicate would show.
std::map<int, std::string> AsMap(const std::vector<ConfPropRow>& rows)
{
    std::map<int, std::string> map;
    for (const ConfPropRow& row : rows)
        map[row.number] = row.isText ? row.text.Str() : std::to_string(static_cast<long long>(row.real));
    return map;
}

TEST(ConfSettingsTest, DefaultsStoreOnlyWhatIsNotZeroOrEmptyAndTheTwoAlwaysStored)
{
    ArchiveSettings defaults;
    DWORD options[6] = {1, 1, 3600, 10, 2, 0};
    const auto rows = AsMap(SettingsToStore(defaults, options));
    const std::map<int, std::string> numbers = {{900, "1"},  {909, "1"},    {930, "1"},  {931, "1"},
                                                {934, "1"},  {935, "1"},    {937, "60"}, {939, "60"},
                                                {940, "60"}, {941, "3600"}, {942, "10"}, {944, "2"}};
    for (const auto& [number, value] : numbers)
        EXPECT_EQ(rows.count(number) ? rows.at(number) : "<none>", value) << number;
    EXPECT_EQ(rows.at(914), "ARCHSYN");
    EXPECT_EQ(rows.at(922), "ARCHIVE;");
    EXPECT_EQ(rows.at(923), "ID_TAG_ID_EVENT");
    EXPECT_EQ(rows.at(945), "TIME");
    // The option that is 0 in the array above has no row either, by the same rule as these
    // numbers.
    for (int never : {901, 902, 903, 904, 905, 906, 907, 943})
        EXPECT_EQ(rows.count(never), 0u) << never;
}

TEST(ConfSettingsTest, EverySettingComesBackAndThePasswordNeverGoesOut)
{
    ArchiveSettings a;
    a.ArchiveStore = ArchiveSettings::kServerStore;
    a.DataSourceName = "Archive's DSN";
    a.UserName = "arch";
    a.ArchiveFolder = "D:\\ARCHIV";
    a.ArchiveAsyncValues = a.ArchiveEvents = a.WideValueTables = a.ValueTableOption = TRUE;
    a.ArchiveTimeMarks = a.TimeMarkOption = a.SaveLastBlockTime = a.MillisecondTime = a.BinaryRecords = TRUE;
    a.BackupValues = a.BackupAsyncValues = a.BackupEvents = TRUE;
    a.ComputerId = 7;
    a.ValueTables.RemoveAll();
    a.ValueTables.Add("ARCH1");
    a.ValueTables.Add("ARCH2");
    a.TimeMarkTable = "MARKS";
    a.EventTable = "EVENTS";
    a.AsyncValueTable = "ASYNC";
    a.KeyByName = 0;
    a.TimestampTime = 0;
    a.ValueColumns[2] = "VAL";
    a.EventColumns[0] = "T0";
    a.EventColumns[6] = "RISE";
    a.ValuesPerTransaction = 100;
    a.AsyncValuesPerTransaction = 200;
    a.RetryInterval = 120;
    DWORD options[6] = {3, 2, 60, 7, 5, 9};
    const auto rows = SettingsToStore(a, options);
    EXPECT_EQ(AsMap(rows).count(904), 0u);
    // This setting is one of the two that are always stored, so its 0 gets a row where another
    // setting's 0 would be left out.
    EXPECT_EQ(AsMap(rows).at(930), "0");

    ArchiveSettings read;
    // All six values differ from those stored, so each one found at the end must have come from a
    // row.
    DWORD readOptions[6] = {1, 1, 3600, 10, 2, 0};
    ASSERT_TRUE(ApplySettings(read, readOptions, rows));
    // Storing the settings again compares all numbered settings at once. A setting that is left
    // out of the rows would be missed on both sides, so a few members are also checked directly.
    EXPECT_EQ(AsMap(SettingsToStore(read, readOptions)), AsMap(rows));
    // Exactly the two stored tables, with nothing added from what the fresh settings held.
    EXPECT_EQ(read.ValueTables.GetSize(), 2);
    EXPECT_EQ(read.DataSourceName.Str(), std::string("Archive's DSN"));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readOptions[i], options[i]) << i;
}

TEST(ConfSettingsTest, AZeroWhereTheDefaultIsNotZeroHasNoRowAndReadsAsTheDefault)
{
    // The stored form keeps no row for 0: a setting whose default is not 0 cannot be stored as 0.
    ArchiveSettings a;
    a.ArchiveValues = FALSE;
    DWORD options[6] = {0, 1, 3600, 10, 2, 0};
    const auto rows = SettingsToStore(a, options);
    EXPECT_EQ(AsMap(rows).count(909), 0u);
    EXPECT_EQ(AsMap(rows).count(934), 0u);
    ArchiveSettings read;
    DWORD readOptions[6] = {1, 1, 3600, 10, 2, 0};
    ASSERT_TRUE(ApplySettings(read, readOptions, rows));
    // FALSE gave no row 909, so the fresh settings keep their TRUE. In the same way option 0 was
    // stored from 0 and reads as 1.
    EXPECT_TRUE(read.ArchiveValues);
    EXPECT_EQ(readOptions[0], 1u);
}

TEST(ConfSettingsTest, OtherNumbersAreIgnoredAndAValueOfTheWrongKindFails)
{
    ArchiveSettings a;
    DWORD options[6] = {};
    // These numbers are passed over whatever their value, and the call still succeeds.
    EXPECT_TRUE(ApplySettings(
        a, options,
        {ConfPropRow::Real(948, 5), ConfPropRow::Text(905, "x"), ConfPropRow::Text(904, "ABCDEF")}));
    // 937 holds a number and 914 a text. A value of the other kind is not converted, even when the
    // text reads as a number.
    EXPECT_FALSE(ApplySettings(a, options, {ConfPropRow::Text(937, "60")}));
    EXPECT_FALSE(ApplySettings(a, options, {ConfPropRow::Real(914, 1)}));
    // A 16-bit setting takes the low 16 bits (then its range).
    ASSERT_TRUE(ApplySettings(a, options, {ConfPropRow::Real(940, 65536 + 90)}));
    // 65536 + 90 is 65626, whose low 16 bits are 90, and 90 is within the range.
    EXPECT_EQ(a.RetryInterval, 90);
}

TEST(ConfSettingsTest, AStoredArchivePasswordIsUnscrambled)
{
    // Texts as the program that stored them scrambled them (seeds 0, the largest, and 1234).
    const struct
    {
        // The first four letters are the seed and each pair after them gives one character:
        // AAAABGOFGM has 4 + 6 letters for the three of abc. Four letters alone give an empty
        // password.
        const char* stored;
        const char* password;
    } cases[] = {
        {"AAAABGOFGM", "abc"},
        {"HNLOHHMEPDBMJLOC", "secret"},
        {"CNEAPGAGEEHDHMHAAAANNGDA", "pa'ss;word"},
        {"AAAABGOFGMX", "abc"}, // a single letter at the end is ignored
        {"AAAA", ""},
        {"AB", ""}, // shorter than the seed
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(UnscrambleArchivePassword(c.stored).Str(), std::string(c.password));
    }
}
} // namespace
