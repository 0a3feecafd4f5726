// The rights table's editing without a window: the order of the levels kept from each side,
// the rights beyond N untouched, names cut on a character boundary, and the editor's limit.
#include "korvo/events/AccessRightsModel.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kRight = 9;
constexpr int kN = 35;
constexpr int kLevel18 = CAccessRightsModel::kLevel18Record;
constexpr int kLevel19 = CAccessRightsModel::kLevel19Record;

// The selection of list 314 for the shown record with one right changed.
std::vector<bool> LinesWith(const CAccessRightsModel& model, int right, bool granted)
{
    std::vector<bool> lines(static_cast<std::size_t>(model.GetRightCount()));
    for (int i = 0; i < model.GetRightCount(); ++i)
        lines[static_cast<std::size_t>(i)] = model.IsGranted(model.GetShown(), i);
    lines[static_cast<std::size_t>(right)] = granted;
    return lines;
}

// Shows the record, then changes one right of it and takes the lists over.
void Change(CAccessRightsModel& model, int record, int right, bool granted)
{
    model.TakeOver(LinesWith(model, 0, model.IsGranted(model.GetShown(), 0)), record);
    model.TakeOver(LinesWith(model, right, granted), record);
}

// Which records hold the right: "g" per group (16), then 18 and 19.
std::string Holders(const CAccessRightsModel& model, int right)
{
    std::string holders;
    for (int r = 0; r < CAccessRightsModel::kRecordCount; ++r)
        holders += model.IsGranted(r, right) ? '1' : '0';
    return holders;
}

// Each row starts from the same table (every record holds the right, or none does) and
// changes it from one record's side; the order 19 <= 18 <= every group follows.
TEST(AccessRightsModelTest, ChangesKeepTheOrderOfTheLevels)
{
    const std::string all(18, '1');
    const std::string none(18, '0');
    const struct
    {
        const char* name;
        bool startGranted;
        std::vector<std::pair<int, bool>> changes; // record, granted
        std::string holders;
    } cases[] = {
        {"a group's withdrawal reaches 18 and 19", true, {{3, false}}, "111011111111111100"},
        {"granting it again to that group gives nothing back",
         true,
         {{3, false}, {3, true}},
         "111111111111111100"},
        {"a grant to 19 reaches all", false, {{kLevel19, true}}, all},
        {"18 grants to the groups", false, {{kLevel18, true}}, "111111111111111110"},
        {"18 withdraws from 19", true, {{kLevel18, false}}, "111111111111111100"},
        {"a group's grant stays its own", false, {{5, true}}, "000001000000000000"},
        {"19's withdrawal stays its own", true, {{kLevel19, false}}, "111111111111111110"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AccessLevelRecord records[18];
        for (AccessLevelRecord& record : records)
            record.rights[kRight] = c.startGranted ? 1 : 0;
        CAccessRightsModel model(records, kN, 0, nullptr);
        for (const auto& [record, granted] : c.changes)
            Change(model, record, kRight, granted);
        EXPECT_EQ(Holders(model, kRight), c.holders);
    }
}

// Rights from N on are neither shown nor changed, whatever the lines and the order say.
TEST(AccessRightsModelTest, RightsFromNOnKeepTheirValues)
{
    AccessLevelRecord records[18];
    records[kLevel19].rights[36] = 7;
    records[2].rights[39] = 1;
    CAccessRightsModel model(records, kN, 0, nullptr);
    Change(model, 2, 0, false);
    Change(model, kLevel19, 0, true);
    std::vector<bool> everything(40, true);
    model.TakeOver(everything, kLevel19);
    EXPECT_EQ(model.GetRecord(kLevel19).rights[36], 7);
    EXPECT_EQ(model.GetRecord(2).rights[39], 1);
    EXPECT_EQ(model.GetRecord(5).rights[36], 0);
    EXPECT_EQ(model.GetRecord(kLevel19).rights[37], 0);
}

// A name is at most 31 bytes of UTF-8, cut where a character begins: 40 bytes of two-byte
// letters keep fifteen of them (30 bytes).
TEST(AccessRightsModelTest, NamesAreCutOnACharacterBoundary)
{
    AccessLevelRecord records[18];
    CAccessRightsModel model(records, kN, 0, nullptr);
    std::string name;
    for (int i = 0; i < 20; ++i)
        name += "č";
    ASSERT_EQ(name.size(), 40u);
    model.SetName(name);
    EXPECT_EQ(std::string(model.GetName(0).GetString()), name.substr(0, 30));
    model.SetName(std::string(40, 'x'));
    EXPECT_EQ(model.GetName(0).GetLength(), 31);
    EXPECT_EQ(model.GetRecord(0).name[31], '\0');
    model.TakeOver(LinesWith(model, 0, false), kLevel18);
    model.SetName("Wartung");
    EXPECT_EQ(model.GetName(kLevel18), "Wartung");
    EXPECT_EQ(model.GetName(0).GetLength(), 31);
}

// Below full rights only rights of the editor's own record (as it was when the dialog opened)
// are granted; withdrawing is free. A refused grant leaves the right as it was, with a log line,
// and the main window's check finds any grant beyond the editor.
TEST(AccessRightsModelTest, AnEditorBelowFullRightsGrantsOnlyWhatItHolds)
{
    korvo::test::LogCapture log;
    AccessLevelRecord records[18];
    AccessLevelRecord& editor = records[4]; // level 6
    editor.rights[CMainFrameState::kRightAccessRightsDialog] = 1;
    editor.rights[3] = 1;
    records[7].rights[12] = 1;
    CAccessRightsModel model(records, kN, 6, &editor);
    EXPECT_TRUE(model.MayGrant(3));
    EXPECT_FALSE(model.MayGrant(12));

    Change(model, 0, 12, true);
    EXPECT_FALSE(model.IsGranted(0, 12));
    Change(model, 0, 3, true);
    EXPECT_TRUE(model.IsGranted(0, 3));
    Change(model, 7, 12, false);
    EXPECT_FALSE(model.IsGranted(7, 12));
    // Its own right withdrawn in the dialog, it may still grant it: the limit is the level's
    // rights as they are, not as edited.
    Change(model, 4, 3, false);
    Change(model, kLevel19, 3, true);
    EXPECT_EQ(Holders(model, 3), std::string(18, '1'));
    EXPECT_NE(
        log.Text().find("Access rights: refused at access level 6 to grant rights its own level does not "
                        "hold (12)."),
        std::string::npos);

    AccessLevelRecord after[18];
    model.GetRecords(after);
    EXPECT_EQ(FindGrantBeyondEditor(records, after, 6, &editor), -1);
    after[2].rights[12] = 1;
    EXPECT_EQ(FindGrantBeyondEditor(records, after, 6, &editor), 12);
    EXPECT_EQ(FindGrantBeyondEditor(records, after, 1, nullptr), -1);

    // Full rights grant anything.
    CAccessRightsModel full(records, kN, 0, nullptr);
    Change(full, 0, 12, true);
    EXPECT_TRUE(full.IsGranted(0, 12));
}

TEST(AccessRightsModelTest, TheNumberOfRightsShownIsReadWithPercentD)
{
    const struct
    {
        const char* text;
        int count;
    } cases[] = {{"35", 35}, {" 20 rights", 20}, {"40", 40}, {"99", 40}, {"-3", 0}, {"???", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CAccessRightsModel::ParseRightCount(c.text), c.count) << c.text;
}
} // namespace
