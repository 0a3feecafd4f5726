// The archive settings: the defaults of a new project and the ranges stored values are
// brought into.
#include "korvo/model/ArchiveSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
TEST(ArchiveSettingsTest, NewProjectDefaults)
{
    const ArchiveSettings a;
    EXPECT_EQ(a.ArchiveStore, ArchiveSettings::kOdbcStore);
    EXPECT_TRUE(a.DataSourceName.IsEmpty());
    EXPECT_TRUE(a.ArchiveFolder.IsEmpty());
    EXPECT_TRUE(a.ArchiveValues);
    // The switches are joined into one condition, so a single one that is on fails the check
    // without telling which.
    EXPECT_FALSE(a.ArchiveAsyncValues || a.ArchiveEvents || a.WideValueTables || a.ValueTableOption ||
                 a.ArchiveTimeMarks || a.TimeMarkOption || a.SaveLastBlockTime || a.MillisecondTime ||
                 a.BinaryRecords || a.BackupValues || a.BackupAsyncValues || a.BackupEvents);
    EXPECT_EQ(a.ComputerId, 0);
    // ASSERT rather than EXPECT, because the next line indexes the first entry and needs it to
    // exist.
    ASSERT_EQ(a.ValueTables.GetSize(), 1);
    EXPECT_EQ(a.ValueTables[0], "ARCHIVE");
    EXPECT_EQ(a.TimeMarkTable, "ARCHSYN");
    EXPECT_EQ(a.EventTable, "ARCHIV_S");
    EXPECT_EQ(a.AsyncValueTable, "ARCHASYN");
    EXPECT_EQ(a.KeyByName, 1u);
    EXPECT_EQ(a.TimestampTime, 1u);
    EXPECT_EQ(a.ValueColumns[0], "TIME");
    EXPECT_EQ(a.ValueColumns[4], "ID_STATION");
    EXPECT_EQ(a.EventColumns[1], "ID_TAG_ID_EVENT");
    EXPECT_EQ(a.EventColumns[6], "TIME_RISE");
    EXPECT_EQ(a.ValuesPerTransaction, 60);
    EXPECT_EQ(a.AsyncValuesPerTransaction, 60);
    EXPECT_EQ(a.RetryInterval, 60);
    // Clamp changes the object it is called on, so it runs on a copy of the const defaults. FALSE
    // means nothing had to be corrected: the defaults already lie within the ranges.
    ArchiveSettings copy = a;
    EXPECT_FALSE(copy.Clamp());
}

// A case starts from fresh defaults and sets only the fields in its title, so a TRUE from Clamp
// comes from these alone. The check then shows which limit the value was brought to: store kind 7
// becomes 2, computer id -1 becomes 0.
TEST(ArchiveSettingsTest, StoredValuesOutsideTheirRangesAreClamped)
{
    struct Case
    {
        const char* title;
        std::function<void(ArchiveSettings&)> set;
        std::function<bool(const ArchiveSettings&)> check;
    } cases[] = {
        {"store kind 7", [](ArchiveSettings& a) { a.ArchiveStore = 7; },
         [](const ArchiveSettings& a) { return a.ArchiveStore == 2; }},
        {"negative computer id", [](ArchiveSettings& a) { a.ComputerId = -1; },
         [](const ArchiveSettings& a) { return a.ComputerId == 0; }},
        {"key and time switches above 1",
         [](ArchiveSettings& a) {
             a.KeyByName = 55;
             a.TimestampTime = 2;
         },
         [](const ArchiveSettings& a) { return a.KeyByName == 1 && a.TimestampTime == 1; }},
        {"0 and 501 records per transaction",
         [](ArchiveSettings& a) {
             // One step below the lower limit and one step above the upper one: 0 becomes 1 and
             // 501 becomes 500.
             a.ValuesPerTransaction = 0;
             a.AsyncValuesPerTransaction = 501;
         },
         [](const ArchiveSettings& a) {
             return a.ValuesPerTransaction == 1 && a.AsyncValuesPerTransaction == 500;
         }},
        {"retry after 29 s", [](ArchiveSettings& a) { a.RetryInterval = 29; },
         [](const ArchiveSettings& a) { return a.RetryInterval == 30; }},
        {"retry after 3601 s", [](ArchiveSettings& a) { a.RetryInterval = 3601; },
         [](const ArchiveSettings& a) { return a.RetryInterval == 3600; }},
        {"no value table", [](ArchiveSettings& a) { a.ValueTables.RemoveAll(); },
         [](const ArchiveSettings& a) {
             // An empty list gets the default table back, so index 0 can be read after Clamp.
             return a.ValueTables.GetSize() == 1 && a.ValueTables[0] == "ARCHIVE";
         }},
        {"300 value tables",
         [](ArchiveSettings& a) {
             // The count starts at 1 because the list already holds ARCHIVE: 1 + 299 makes 300
             // tables. Clamp leaves 255 and keeps the first one in place.
             for (int i = 1; i < 300; ++i)
                 a.ValueTables.Add("T");
         },
         [](const ArchiveSettings& a) {
             return a.ValueTables.GetSize() == 255 && a.ValueTables[0] == "ARCHIVE";
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        ArchiveSettings a;
        c.set(a);
        EXPECT_TRUE(a.Clamp());
        EXPECT_TRUE(c.check(a));
    }

    // The limits themselves are allowed: with 500, 1, 3600 and 0 Clamp reports no change. The
    // computer id has only a lower limit, so the largest 32-bit number passes as well.
    ArchiveSettings edges;
    edges.ValuesPerTransaction = 500;
    edges.AsyncValuesPerTransaction = 1;
    edges.RetryInterval = 3600;
    edges.ArchiveStore = 0;
    edges.ComputerId = INT32_MAX;
    EXPECT_FALSE(edges.Clamp());
}

TEST(ArchiveSettingsTest, OneValueTableUnlessWide)
{
    ArchiveSettings a;
    a.ValueTables.Add("SECOND");
    a.ValueTables.Add("THIRD");
    // The list holds three names, but without WideValueTables only one counts. The others stay in
    // the list and count as soon as the switch is on.
    EXPECT_EQ(a.GetValueTableCount(), 1);
    a.WideValueTables = TRUE;
    EXPECT_EQ(a.GetValueTableCount(), 3);
    ArchiveSettings copy = a;
    copy.ValueTables.SetAt(0, "CHANGED");
    EXPECT_EQ(a.ValueTables[0], "ARCHIVE"); // a copy has a list of its own
}
} // namespace
