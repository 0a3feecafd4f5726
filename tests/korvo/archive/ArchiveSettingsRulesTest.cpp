// The rules of the archive database settings sheet: contradicting switches resolved, the
// controls each set of settings leaves enabled, the writer's numbers brought into range.
#include "korvo/archive/ArchiveSettingsRules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The list is emptied before the names are added, so that the count Flags prints and the first
// name come from the test alone, whatever fresh settings already hold.
ArchiveSettings WithTables(std::initializer_list<const char*> names)
{
    ArchiveSettings s;
    s.ValueTables.RemoveAll();
    for (const char* name : names)
        s.ValueTables.Add(name);
    return s;
}

// One letter per switch in a fixed place, a dash when it is off, then the number of table names:
// values and wide tables on with three names reads "VW--- 3".
std::string Flags(const ArchiveSettings& s)
{
    std::string text;
    text += s.ArchiveValues ? "V" : "-";
    text += s.WideValueTables ? "W" : "-";
    text += s.ArchiveTimeMarks ? "M" : "-";
    text += s.TimeMarkOption ? "O" : "-";
    text += s.SaveLastBlockTime ? "L" : "-";
    return text + " " + std::to_string(s.ValueTables.GetSize());
}
} // namespace

TEST(ArchiveSettingsRulesTest, TheTablePageResolvesContradictingSwitches)
{
    struct Case
    {
        const char* what;
        BOOL values, wide, marks, option, last;
        std::string after;
    };
    // Each row starts from three names, so the last figure shows whether the list was cut: 3 with
    // wide tables, 1 in the other rows. In the third row the marks come in without the option and
    // the rules switch it on, giving "V-MO-".
    const Case cases[] = {
        {"values off clears the rest and keeps one name", FALSE, TRUE, TRUE, TRUE, TRUE, "----- 1"},
        {"wide tables exclude marks and the last block time", TRUE, TRUE, TRUE, TRUE, TRUE, "VW--- 3"},
        {"time marks imply the option", TRUE, FALSE, TRUE, FALSE, FALSE, "V-MO- 1"},
        {"the option alone stays", TRUE, FALSE, FALSE, TRUE, TRUE, "V--OL 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ArchiveSettings s = WithTables({"A", "B", "C"});
        s.ArchiveValues = c.values;
        s.WideValueTables = c.wide;
        s.ArchiveTimeMarks = c.marks;
        s.TimeMarkOption = c.option;
        s.SaveLastBlockTime = c.last;
        ApplyTablePageRules(s);
        EXPECT_EQ(Flags(s), c.after);
        // Cutting the list has to drop names from its end: the first one survives in each case.
        EXPECT_STREQ(s.ValueTables.GetAt(0), "A");
    }
}

TEST(ArchiveSettingsRulesTest, TheTablePageEnablesByTheSettings)
{
    ArchiveSettings s = WithTables({"A"});
    s.ArchiveStore = ArchiveSettings::kOdbcStore;
    s.ArchiveValues = TRUE;
    ArchiveTablePageEnables e = GetTablePageEnables(s);
    EXPECT_TRUE(e.wideTables && e.timeMarks && e.timeMarkOption && e.tableList);
    EXPECT_FALSE(e.addTable || e.removeTable || e.computerId || e.timeMarkTable);
    // Marks imply the option, so its control is locked once they are on, while the computer number
    // and the mark table open up.
    s.ArchiveTimeMarks = TRUE;
    e = GetTablePageEnables(s);
    EXPECT_FALSE(e.timeMarkOption);
    EXPECT_TRUE(e.computerId && e.timeMarkTable);
    // The marks stay on here; the change of store alone closes the mark table and the table list.
    s.ArchiveStore = ArchiveSettings::kFileStore;
    e = GetTablePageEnables(s);
    EXPECT_FALSE(e.timeMarkTable || e.tableList);
    // This replaces the settings as a whole, so the file store and the marks set above are gone.
    // Two names with wide tables allow both adding and removing.
    s = WithTables({"A", "B"});
    s.ArchiveValues = TRUE;
    s.WideValueTables = TRUE;
    e = GetTablePageEnables(s);
    EXPECT_TRUE(e.addTable && e.removeTable);
    EXPECT_FALSE(e.timeMarks || e.saveLastBlockTime || e.timeMarkOption);
    s.ValueTables.SetSize(kMaxValueTableNames);
    EXPECT_FALSE(GetTablePageEnables(s).addTable);
}

TEST(ArchiveSettingsRulesTest, TheFormatPageResolvesAndEnables)
{
    struct Case
    {
        const char* what;
        BOOL wide, binary;
        DWORD byName, timestamp;
        BOOL milliseconds;
        DWORD afterByName, afterTimestamp;
        BOOL afterBinary, afterMilliseconds;
    };
    // Wide tables win over binary records and force names, 0 becoming 1. In the third row
    // milliseconds end off together with the timestamps: clearing the timestamps for binary
    // records does not bring them back.
    const Case cases[] = {
        {"wide tables: names, no binary", TRUE, TRUE, 0, 0, TRUE, 1, 0, FALSE, TRUE},
        {"timestamps exclude milliseconds", FALSE, FALSE, 1, 1, TRUE, 1, 1, FALSE, FALSE},
        {"binary records exclude names and timestamps", FALSE, TRUE, 1, 1, TRUE, 0, 0, TRUE, FALSE},
        {"numbers and milliseconds stay", FALSE, FALSE, 0, 0, TRUE, 0, 0, FALSE, TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ArchiveSettings s;
        s.WideValueTables = c.wide;
        s.BinaryRecords = c.binary;
        s.KeyByName = c.byName;
        s.TimestampTime = c.timestamp;
        s.MillisecondTime = c.milliseconds;
        ApplyFormatPageRules(s);
        EXPECT_EQ(s.KeyByName, c.afterByName);
        EXPECT_EQ(s.TimestampTime, c.afterTimestamp);
        EXPECT_EQ(s.BinaryRecords, c.afterBinary);
        EXPECT_EQ(s.MillisecondTime, c.afterMilliseconds);
    }
    ArchiveSettings files;
    files.ArchiveStore = ArchiveSettings::kFileStore;
    const ArchiveFormatPageEnables none = GetFormatPageEnables(files);
    EXPECT_FALSE(none.numberTime || none.keyByNumber || none.eventColumns);
    // The enables are worked out from the settings as they stand, without ApplyFormatPageRules, so
    // the timestamp switch is put to 0 by hand to match binary records.
    ArchiveSettings binary;
    binary.ArchiveStore = ArchiveSettings::kOdbcStore;
    binary.BinaryRecords = TRUE;
    binary.TimestampTime = 0;
    const ArchiveFormatPageEnables e = GetFormatPageEnables(binary);
    EXPECT_FALSE(e.keyByName || e.timestampTime);
    EXPECT_TRUE(e.keyByNumber && e.numberTime && e.millisecondTime && e.binaryRecords);
}

TEST(ArchiveSettingsRulesTest, NumbersAreBroughtIntoRangeAndTheConnectionPageFollowsTheStore)
{
    // A number below the range becomes its lower bound and one above it the upper bound, as 0
    // gives 1 and 5000 gives 500; one inside passes unchanged.
    EXPECT_EQ(ClampValuesPerTransaction(0), 1);
    EXPECT_EQ(ClampValuesPerTransaction(5000), 500);
    EXPECT_EQ(ClampValuesPerTransaction(60), 60);
    EXPECT_EQ(ClampRetryInterval(10), 30);
    EXPECT_EQ(ClampRetryInterval(5000), 3600);
    EXPECT_EQ(ClampComputerId(-4), 0);
    EXPECT_EQ(ClampComputerId(7), 7);
    for (const DWORD store :
         {ArchiveSettings::kFileStore, ArchiveSettings::kOdbcStore, ArchiveSettings::kServerStore})
    {
        SCOPED_TRACE(store);
        ArchiveSettings s;
        s.ArchiveStore = store;
        // Shown and enabled are separate answers: with the file store the ODBC controls stay
        // visible but disabled, and the server store alone swaps them for its own.
        const ArchiveConnectPageStates states = GetConnectPageStates(s);
        EXPECT_EQ(states.odbcEnabled, store == ArchiveSettings::kOdbcStore);
        EXPECT_EQ(states.folderEnabled, store == ArchiveSettings::kFileStore);
        EXPECT_EQ(states.serverEnabled, store == ArchiveSettings::kServerStore);
        EXPECT_EQ(states.odbcShown, store != ArchiveSettings::kServerStore);
        EXPECT_EQ(states.serverShown, store == ArchiveSettings::kServerStore);
    }
}
