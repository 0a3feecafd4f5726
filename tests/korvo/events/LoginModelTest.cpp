// The log-in without a window: the controls of each level category, moves without a password,
// typed passwords against real salted slots (the edge cases of the log-in), new credentials,
// the result the main window takes, and the lock that wrong passwords in a row earn.
#include "korvo/events/LoginModel.h"

#include "korvo/events/LoginThrottle.h"
#include "korvo/events/PasswordWork.h"

#include "platform/base/Clock.h"

#include "tests/korvo/events/LoginFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using Field = CLoginModel::Field;
using Outcome = CLoginModel::CheckOutcome;
using korvo::test::LoginInstallation;

CTypedPassword Typed(const char* text)
{
    return CTypedPassword(text);
}

// The category table of the log-in: which radio button is checked and enabled, which
// new-password fields and whether the group list are enabled, and which fields are emptied,
// for every category and the rights 26 and 31 that change it.
TEST(LoginModelTest, ControlsFollowTheCategoryOfTheLevel)
{
    const struct
    {
        WORD level;
        std::initializer_list<int> rights;
        const char* buttons; // 204..208
        const char* newOnes; // 220..223
        bool list;
        const char* emptied; // fields of levels 0, 1, group, 18
    } cases[] = {
        {0, {}, "11111", "1111", true, "0000"},     {1, {}, "01111", "0111", true, "1000"},
        {5, {}, "00111", "0000", false, "1100"},    {5, {26}, "00111", "0011", true, "1100"},
        {5, {31}, "00111", "0010", false, "1100"},  {17, {26, 31}, "00111", "0011", true, "1100"},
        {18, {}, "00011", "0000", false, "1110"},   {18, {31}, "00011", "0001", false, "1110"},
        {18, {26}, "00011", "0001", false, "1110"}, {19, {26, 31}, "00001", "0000", false, "1111"},
    };
    for (const auto& c : cases)
    {
        AccessLevelRecord records[18];
        PasswordSlot slots[kPasswordSlotCount];
        if (c.level >= 2)
            for (int right : c.rights)
                records[c.level - 2].rights[right] = 1;
        CLoginModel model(records, slots, c.level, nullptr);
        const CLoginModel::Controls controls = model.GetControls();
        std::string buttons, newOnes, emptied;
        for (bool on : controls.buttonEnabled)
            buttons += on ? '1' : '0';
        for (bool on : controls.newPasswordEnabled)
            newOnes += on ? '1' : '0';
        for (bool on : controls.fieldEmptied)
            emptied += on ? '1' : '0';
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(newOnes, c.newOnes);
        EXPECT_EQ(controls.groupListEnabled, c.list);
        EXPECT_EQ(emptied, c.emptied);
        const int category = c.level <= 1 ? c.level : c.level <= 17 ? 2 : c.level - 15;
        EXPECT_EQ(controls.checked, category);
    }
}

// The group starts at the level's group, else at 0; buttons 207 and 208 set it back to 0; a
// disabled button changes nothing, and 208 is always there.
TEST(LoginModelTest, ButtonsMoveDownWithoutAPassword)
{
    AccessLevelRecord records[18];
    PasswordSlot slots[kPasswordSlotCount];
    CLoginModel atGroup(records, slots, 9, nullptr);
    EXPECT_EQ(atGroup.GetGroup(), 7);
    EXPECT_FALSE(atGroup.ChooseButton(CLoginModel::kCategoryLevel1));
    EXPECT_EQ(atGroup.GetLevel(), 9);
    EXPECT_TRUE(atGroup.ChooseButton(CLoginModel::kCategoryLevel18));
    EXPECT_EQ(atGroup.GetLevel(), 18);
    EXPECT_EQ(atGroup.GetGroup(), 0);
    EXPECT_FALSE(atGroup.ChooseButton(CLoginModel::kCategoryGroup));
    EXPECT_TRUE(atGroup.ChooseButton(CLoginModel::kCategoryLevel19));
    EXPECT_EQ(atGroup.GetLevel(), 19);
    EXPECT_TRUE(atGroup.ChooseButton(CLoginModel::kCategoryLevel19));

    // At level 0 the group list only chooses the group of button 206 and field 222.
    CLoginModel top(records, slots, 0, nullptr);
    EXPECT_EQ(top.GetGroup(), 0);
    EXPECT_TRUE(top.SelectGroup(11));
    EXPECT_EQ(top.GetLevel(), 0);
    EXPECT_EQ(top.GetNewPasswordSlot(CLoginModel::kFieldGroup), 13);
    EXPECT_TRUE(top.ChooseButton(CLoginModel::kCategoryGroup));
    EXPECT_EQ(top.GetLevel(), 13);
    EXPECT_FALSE(top.SelectGroup(16));
    EXPECT_FALSE(top.SelectGroup(-1));
}

// Right 26 switches the group at once and without a password; without it the list is closed.
// The new group's own rights then rule the controls.
TEST(LoginModelTest, RightTwentySixSwitchesTheGroupWithoutAPassword)
{
    AccessLevelRecord records[18];
    PasswordSlot slots[kPasswordSlotCount];
    records[3 - 2].rights[CMainFrameState::kRightSwitchGroups] = 1;
    CLoginModel withRight(records, slots, 3, nullptr);
    EXPECT_TRUE(withRight.SelectGroup(6));
    EXPECT_EQ(withRight.GetLevel(), 8);
    EXPECT_FALSE(withRight.GetControls().groupListEnabled);
    EXPECT_FALSE(withRight.SelectGroup(1));
    EXPECT_EQ(withRight.GetLevel(), 8);

    CLoginModel withoutRight(records, slots, 4, nullptr);
    EXPECT_FALSE(withoutRight.SelectGroup(0));
    EXPECT_EQ(withoutRight.GetLevel(), 4);
    EXPECT_EQ(withoutRight.GetGroup(), 2);
}

class LoginPasswordTest : public testing::Test
{
protected:
    LoginInstallation installation;
    CLoginThrottle throttle;
    korvo::test::LogCapture log;
};

// The edge cases of typed passwords, each from its own start: the field decides which slots a
// text is checked against, never the text alone.
TEST_F(LoginPasswordTest, TypedPasswordsReachTheLevelOfTheirField)
{
    const struct
    {
        const char* name;
        WORD from;
        Field field;
        const char* typed;
        Outcome outcome;
        WORD level;
    } cases[] = {
        {"level 1 by its field at 19", 19, CLoginModel::kFieldLevel1, LoginInstallation::kLevel1,
         Outcome::kLevelReached, 1},
        {"level 1's password in the group field", 19, CLoginModel::kFieldGroup, LoginInstallation::kLevel1,
         Outcome::kWrong, 19},
        {"a shared group password: the lower group", 19, CLoginModel::kFieldGroup, LoginInstallation::kShared,
         Outcome::kLevelReached, 4},
        {"a UTF-8 group password", 18, CLoginModel::kFieldGroup, LoginInstallation::kLevel3,
         Outcome::kLevelReached, 3},
        {"level 0 from a group", 7, CLoginModel::kFieldLevel0, LoginInstallation::kLevel0,
         Outcome::kLevelReached, 0},
        {"level 18 only from 19", 18, CLoginModel::kFieldLevel18, LoginInstallation::kLevel18,
         Outcome::kPassedOver, 18},
        {"level 18 from 19", 19, CLoginModel::kFieldLevel18, LoginInstallation::kLevel18,
         Outcome::kLevelReached, 18},
        {"level 1's field at level 1", 1, CLoginModel::kFieldLevel1, LoginInstallation::kLevel1,
         Outcome::kPassedOver, 1},
        {"the group field at level 0", 0, CLoginModel::kFieldGroup, LoginInstallation::kShared,
         Outcome::kPassedOver, 0},
        {"level 0's field at level 0", 0, CLoginModel::kFieldLevel0, "anything", Outcome::kPassedOver, 0},
        {"an empty field is no attempt", 19, CLoginModel::kFieldLevel1, "", Outcome::kPassedOver, 19},
        {"a wrong level 0 password", 1, CLoginModel::kFieldLevel0, "Wurzel-1", Outcome::kWrong, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLoginModel model(installation.records, installation.slots, c.from, &throttle);
        EXPECT_EQ(model.CheckPassword(c.field, Typed(c.typed)), c.outcome);
        EXPECT_EQ(model.GetLevel(), c.level);
        throttle.RecordSuccess();
    }
    // Wrong passwords are logged with the level tried, never with the text.
    EXPECT_NE(log.Text().find("Log-in: a wrong password for a group (access levels 2 to 17)."),
              std::string::npos);
    EXPECT_NE(log.Text().find("Log-in: a wrong password for access level 0."), std::string::npos);
    EXPECT_EQ(log.Text().find("admin"), std::string::npos);
    EXPECT_EQ(log.Text().find("Wurzel"), std::string::npos);
    EXPECT_EQ(log.Count(), 2);
}

// Sixteen group slots four at a time give the answer of one after another: the lowest slot that
// opens, wherever it lies in its batch.
TEST(FindOpeningSlotTest, TheLowestOpeningSlotWinsAtEveryBatchSize)
{
    PasswordSlot slots[6];
    ASSERT_TRUE(MakeClearPasswordSlot("other", slots[0]));
    ASSERT_TRUE(MakePasswordSlot("same", slots[2]));
    ASSERT_TRUE(MakeClearPasswordSlot("same", slots[3]));
    ASSERT_TRUE(MakeClearPasswordSlot("same", slots[5]));
    for (int parallel : {1, 2, 4, 8})
    {
        SCOPED_TRACE(parallel);
        EXPECT_EQ(FindOpeningSlot(slots, 6, CTypedPassword("same"), parallel), 2);
        EXPECT_EQ(FindOpeningSlot(slots, 6, CTypedPassword("other"), parallel), 0);
        EXPECT_EQ(FindOpeningSlot(slots + 3, 3, CTypedPassword("same"), parallel), 0);
        EXPECT_EQ(FindOpeningSlot(slots, 6, CTypedPassword("none"), parallel), -1);
    }
}

// A typed password is cut to 31 characters, whole UTF-8 characters, as the hash takes it.
TEST(TypedPasswordTest, IsCutToThirtyOneWholeCharacters)
{
    const std::string ascii(40, 'a');
    EXPECT_EQ(CTypedPassword(ascii).View(), std::string(31, 'a'));
    std::string umlauts;
    for (int i = 0; i < 40; ++i)
        umlauts += "ü";
    EXPECT_EQ(CTypedPassword(umlauts).View().size(), 62u);
    EXPECT_TRUE(CTypedPassword("abc").SameAs(CTypedPassword("abc")));
    EXPECT_FALSE(CTypedPassword("abc").SameAs(CTypedPassword("abd")));
    EXPECT_FALSE(CTypedPassword("abc").SameAs(CTypedPassword("ab")));
    CTypedPassword moved(CTypedPassword("secret"));
    CTypedPassword target(std::move(moved));
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(target.View(), "secret");
}

// New passwords go to the slot of their field and only while it is enabled; the result carries
// only the slots that changed.
TEST_F(LoginPasswordTest, NewPasswordsGoOnlyWhereTheirFieldIsEnabled)
{
    installation.Grant(6, {CMainFrameState::kRightChangeOwnPassword});
    CLoginModel atLevel1(installation.records, installation.slots, 1, &throttle);
    EXPECT_EQ(atLevel1.GetNewPasswordSlot(CLoginModel::kFieldLevel0), -1);
    EXPECT_FALSE(atLevel1.SetNewPassword(CLoginModel::kFieldLevel0, Typed("mine")));
    EXPECT_FALSE(atLevel1.SetNewPassword(CLoginModel::kFieldLevel1, Typed("")));
    EXPECT_EQ(atLevel1.GetNewPasswordSlot(CLoginModel::kFieldLevel1), 1);
    ASSERT_TRUE(atLevel1.SelectGroup(10));
    EXPECT_EQ(atLevel1.GetNewPasswordSlot(CLoginModel::kFieldGroup), 12);
    EXPECT_EQ(atLevel1.GetNewPasswordSlot(CLoginModel::kFieldLevel18), 18);
    ASSERT_TRUE(atLevel1.SetNewPassword(CLoginModel::kFieldGroup, Typed("zwölf")));

    const CLoginResult result = atLevel1.GetResult();
    for (int slot = 0; slot < kPasswordSlotCount; ++slot)
        EXPECT_EQ(result.IsSlotChanged(slot), slot == 12) << slot;
    EXPECT_TRUE(CheckPasswordSlot(result.GetSlot(12), "zwölf"));
    EXPECT_EQ(result.GetLevel(), 1);

    // A group with right 31 alone sets its own password only; a credential for another slot,
    // or one that is not salted, is refused.
    CLoginModel atGroup(installation.records, installation.slots, 6, &throttle);
    EXPECT_EQ(atGroup.GetNewPasswordSlot(CLoginModel::kFieldGroup), 6);
    EXPECT_EQ(atGroup.GetNewPasswordSlot(CLoginModel::kFieldLevel18), -1);
    PasswordSlot credential;
    ASSERT_TRUE(MakePasswordSlot("sechs", credential));
    EXPECT_FALSE(atGroup.SetNewCredential(CLoginModel::kFieldGroup, 7, credential));
    EXPECT_FALSE(atGroup.SetNewCredential(CLoginModel::kFieldGroup, 6, PasswordSlot()));
    EXPECT_TRUE(atGroup.SetNewCredential(CLoginModel::kFieldGroup, 6, credential));
    EXPECT_TRUE(atGroup.GetResult().IsSlotChanged(6));
}

// A check that finishes after the level moved counts only if its field still counts.
TEST_F(LoginPasswordTest, ACheckFinishedAfterAMoveUpCountsNoMore)
{
    CLoginModel model(installation.records, installation.slots, 19, &throttle);
    const auto levelOne = model.PlanCheck(CLoginModel::kFieldLevel1, Typed(LoginInstallation::kLevel1));
    const auto levelZero = model.PlanCheck(CLoginModel::kFieldLevel0, Typed(LoginInstallation::kLevel0));
    ASSERT_TRUE(levelOne && levelZero);
    EXPECT_EQ(model.FinishCheck(*levelZero, 0), Outcome::kLevelReached);
    EXPECT_EQ(model.FinishCheck(*levelOne, 0), Outcome::kPassedOver);
    EXPECT_EQ(model.GetLevel(), 0);
}

// Five wrong passwords in a row lock the password fields for 30 s, each further one for twice
// as long up to 15 minutes; a right password ends the series. Time is the manual clock's.
TEST_F(LoginPasswordTest, WrongPasswordsInARowLockTheFields)
{
    ManualClock clock(0, 5000);
    SetClock(&clock);
    CLoginModel model(installation.records, installation.slots, 19, &throttle);
    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_EQ(model.CheckPassword(CLoginModel::kFieldLevel1, Typed("guess")), Outcome::kWrong);
        EXPECT_FALSE(throttle.IsLocked()) << i;
    }
    EXPECT_EQ(model.CheckPassword(CLoginModel::kFieldLevel1, Typed("guess")), Outcome::kWrong);
    EXPECT_TRUE(throttle.IsLocked());
    EXPECT_EQ(throttle.RemainingMs(), 30000u);
    // Locked: the right password is not even checked.
    EXPECT_FALSE(model.PlanCheck(CLoginModel::kFieldLevel1, Typed(LoginInstallation::kLevel1)));
    EXPECT_EQ(model.CheckPassword(CLoginModel::kFieldLevel1, Typed(LoginInstallation::kLevel1)),
              Outcome::kPassedOver);
    EXPECT_EQ(model.GetLevel(), 19);
    clock.Advance(29999);
    EXPECT_TRUE(throttle.IsLocked());
    clock.Advance(1);
    EXPECT_FALSE(throttle.IsLocked());

    // Each further wrong password doubles the lock, up to 15 minutes (the series is the
    // throttle's, whatever the dialog).
    for (DWORD expected : {60000u, 120000u, 240000u, 480000u, 900000u, 900000u})
    {
        throttle.RecordFailure();
        EXPECT_EQ(throttle.RemainingMs(), expected);
        clock.Advance(expected);
    }
    EXPECT_NE(
        log.Text().find("Log-in: 5 wrong passwords in a row; the password fields refuse input for 30 s."),
        std::string::npos);
    EXPECT_EQ(log.Text().find("guess"), std::string::npos);

    EXPECT_EQ(model.CheckPassword(CLoginModel::kFieldLevel1, Typed(LoginInstallation::kLevel1)),
              Outcome::kLevelReached);
    EXPECT_EQ(throttle.GetFailures(), 0);
    EXPECT_FALSE(throttle.IsLocked());
    SetClock(nullptr);
}

// An empty field makes no hash, no attempt and counts nothing: Argon2id of even the empty
// text would take its time, so a plan is never made.
TEST_F(LoginPasswordTest, AnEmptyFieldIsNoAttempt)
{
    CLoginModel model(installation.records, installation.slots, 19, &throttle);
    for (Field field : {CLoginModel::kFieldLevel0, CLoginModel::kFieldLevel1, CLoginModel::kFieldGroup,
                        CLoginModel::kFieldLevel18})
        EXPECT_FALSE(model.PlanCheck(field, Typed("")));
    EXPECT_EQ(throttle.GetFailures(), 0);
    EXPECT_EQ(log.Count(), 0);
}
} // namespace
