// The schedule item: value lists from text and back, copies of values and of whole items, the
// description line, the rights to change an item, and which item came due last, in universal
// time and with daylight saving.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMCalTimeContext.h"
#include "korvo/util/LocaleTime.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

using korvo::test::ItemTexts;
using korvo::test::LocalTime;
using korvo::test::MakeItem;

TEST(PMCalendarItemTest, ValueListsFromTextAndBack)
{
    struct Case
    {
        const char* text;
        BOOL read;
        std::vector<double> values;
        std::vector<BYTE> valid;
        const char* written; // null: not read
    };
    const Case cases[] = {
        {"1/ /2.5", TRUE, {1, 0, 2.5}, {1, 0, 1}, "1//2.5"},
        {" 3.5abc / 4 ", TRUE, {3.5, 4}, {1, 1}, "3.5/4"}, // what follows a number is not read
        {"-0.001/1e-7", TRUE, {-0.001, 1e-7}, {1, 1}, "-0.001/1e-07"},
        {"/", TRUE, {0, 0}, {0, 0}, "/"},
        // More digits than six only where six would change the value.
        {"1234567.25/0.1", TRUE, {1234567.25, 0.1}, {1, 1}, "1234567.25/0.1"},
        {"", TRUE, {}, {}, ""},
        {"1/x", FALSE, {1}, {1}, nullptr},
        {"nan", FALSE, {}, {}, nullptr},
        {"1/inf", FALSE, {1}, {1}, nullptr},
        {"-infinity", FALSE, {}, {}, nullptr},
        {"1e999", FALSE, {}, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CPMCalendarItem item;
        item.m_nIndex = 2;
        EXPECT_EQ(item.SetValuesFromText(c.text), c.read);
        EXPECT_EQ(item.m_values, c.values);
        EXPECT_EQ(item.m_valid, c.valid);
        EXPECT_EQ(item.m_nValueCount, static_cast<LONG>(c.values.size()));
        EXPECT_EQ(item.m_nIndex, -1);
        if (!c.written)
            continue;
        EXPECT_EQ(item.GetValuesText(), c.written);
        if (c.values.empty())
        {
            EXPECT_EQ(item.m_bValueValid, 0); // no value: the current one is invalid
            continue;
        }
        EXPECT_EQ(item.m_dValue, c.values[0]);
        EXPECT_EQ(item.m_bValueValid, c.valid[0]);
        // The written text reads back as the same list.
        CPMCalendarItem back;
        ASSERT_TRUE(back.SetValuesFromText(item.GetValuesText()));
        EXPECT_EQ(back.m_values, item.m_values);
        EXPECT_EQ(back.m_valid, item.m_valid);
    }
}

TEST(PMCalendarItemTest, CopiesOfValuesAndOfItems)
{
    CPMCalendarItem periodic;
    ASSERT_TRUE(periodic.SetValuesFromText("1/2/3"));
    periodic.m_nIndex = 1;
    periodic.m_dValue = 2;

    // A once item keeps only the first value and says so.
    CPMCalendarItem once;
    once.m_nType = CPMCalendarItem::kOnce;
    EXPECT_FALSE(once.CopyValues(periodic));
    EXPECT_EQ(once.m_values, std::vector<double>{1});
    EXPECT_EQ(once.m_dValue, 1);
    EXPECT_EQ(once.m_nValueCount, 1);
    EXPECT_EQ(once.m_nIndex, 0);
    // A periodic item takes the list whole, with its current value and index.
    CPMCalendarItem other;
    EXPECT_TRUE(other.CopyValues(periodic));
    EXPECT_EQ(other.m_values, periodic.m_values);
    EXPECT_EQ(other.m_nIndex, 1);
    EXPECT_EQ(other.m_dValue, 2);
    // From an item without values nothing is copied.
    CPMCalendarItem empty;
    ASSERT_TRUE(empty.SetValuesFromText(""));
    EXPECT_FALSE(other.CopyValues(empty));
    EXPECT_EQ(other.m_values.size(), 3u);

    // A clone is the item as it is, an empty value list included, with the same identity.
    CPMCalendarItemSetArray root;
    CPMCalendarItem* source =
        MakeItem(root.Names(), {.begin = "6:00:00", .repeat = "1 0:00:00", .values = ""});
    source->m_nHardness = CPMCalendarItem::kHardnessValues;
    source->m_nRepeatCount = 4;
    root.AddItem(source);
    std::unique_ptr<CPMCalendarBase> clone(source->Clone(&root));
    auto* copy = static_cast<CPMCalendarItem*>(clone.get());
    EXPECT_EQ(copy->m_pParent, &root);
    EXPECT_EQ(copy->m_pName, source->m_pName);
    EXPECT_EQ(copy->m_nSerial, source->m_nSerial);
    EXPECT_TRUE(copy->m_values.empty());
    EXPECT_EQ(copy->m_bValueValid, 0);
    EXPECT_EQ(copy->m_nHardness, CPMCalendarItem::kHardnessValues);
    EXPECT_EQ(copy->m_nRepeatCount, 4);
    EXPECT_TRUE(copy->m_window.IsSame(source->m_window));
    EXPECT_TRUE(copy->IsSame(*source));
    EXPECT_NE(CPMCalendarItem().m_nSerial, source->m_nSerial);
}

TEST(PMCalendarItemTest, DescriptionLines)
{
    CPMNameArray names;
    const LONGLONG time = LocalTime(2024, 5, 6, 6, 30, 0);
    const CPMCalTimeContext context(time);
    const CLocaleTime local(time);
    const CString when = local.FormatShortDate() + " " + local.FormatTime(TRUE, TRUE, FALSE, TRUE);

    CPMCalendarItem item;
    item.m_pName = names.AddName("PUMP");
    item.m_bEnable = 1;
    item.m_dValue = -2.75;
    CString text;
    item.AppendDescription(context, text);
    EXPECT_EQ(text, "PUMP\t" + when + "\t-2.75\n");
    // Whole numbers cut toward zero; an invalid value is empty; the line end may change.
    item.m_pName->m_bWholeNumber = 1;
    SetPMCalendarLineEnd("\r\n");
    text.Empty();
    item.AppendDescription(context, text);
    item.m_bValueValid = 0;
    item.AppendDescription(context, text);
    EXPECT_EQ(text, "PUMP\t" + when + "\t-2\r\nPUMP\t" + when + "\t\r\n");
    // A disabled item, or one without a variable, as far as it has one.
    item.m_bEnable = 0;
    text.Empty();
    item.AppendDescription(context, text);
    EXPECT_EQ(text, "");
    CPMCalendarItem loose;
    loose.m_bEnable = 1;
    loose.AppendDescription(context, text);
    EXPECT_EQ(text, "\t" + when + "\t0\r\n");
}

TEST(PMCalendarItemTest, RightsToChangeAnItem)
{
    korvo::test::ScheduleVariables variables;
    CPMaker* open = variables.Add("OPEN");
    CPMaker* closed = variables.Add("CLOSED", kValueLong, false);
    CPMaker* guarded = variables.Add("GUARDED");
    guarded->PassLevel = 1 << (3 - 2); // only group level 3 writes it
    CPMNameArray names;
    CMainFrameState& state = GetMainFrameState();
    state.GetLevelRecord(5)->rights[CMainFrameState::kRightScheduleVariables] = 1;

    struct Case
    {
        const char* what;
        bool running;
        WORD level;
        CPMaker* variable; // null: the entry is not bound
        bool entry;
        LONG hardness;
        BOOL edit;
        BOOL editValues;
    };
    const Case cases[] = {
        {"no entry", true, 19, nullptr, false, 4, TRUE, TRUE},
        {"stopped, full rights", false, 1, open, true, 1, TRUE, TRUE},
        {"stopped, level 5", false, 5, open, true, 4, FALSE, FALSE},
        {"running, no right", true, 6, open, true, 4, FALSE, FALSE},
        {"running, hardness 4", true, 5, open, true, 4, TRUE, TRUE},
        {"running, hardness 2", true, 5, open, true, 2, FALSE, TRUE},
        {"running, hardness 1", true, 5, open, true, 1, FALSE, FALSE},
        {"running, not schedulable", true, 5, closed, true, 4, FALSE, TRUE},
        {"running, no write access", true, 5, guarded, true, 4, FALSE, FALSE},
        {"running, unbound", true, 5, nullptr, true, 4, TRUE, TRUE},
        {"running, unbound, hardness 1", true, 5, nullptr, true, 1, FALSE, FALSE},
        {"running, full rights, hardness 1", true, 0, open, true, 1, FALSE, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        state.m_runFlag = c.running ? 1 : 0;
        state.m_accessLevel = c.level;
        CPMCalendarItem item;
        item.m_nHardness = c.hardness;
        if (c.entry)
        {
            item.m_pName = names.AddName(c.variable ? c.variable->GetNameText() : "UNBOUND");
            item.m_pName->Bind(c.variable);
        }
        EXPECT_EQ(item.CanEditAtRunTime(), c.edit);
        EXPECT_EQ(item.CanEditValuesAtRunTime(), c.editValues);
    }
}

namespace
{
struct DueCase
{
    const char* what;
    ItemTexts texts;
    int hour, minute, second; // now, on 31 March 2024 (the day daylight saving begins)
    int dueHour, dueMinute;   // -1: nothing due
};

void ExpectDueItems(const DueCase* cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const DueCase& c = cases[i];
        SCOPED_TRACE(c.what);
        CPMCalendarItemSetArray root;
        CPMCalendarItem* item = root.AddItem(MakeItem(root.Names(), c.texts));
        const CPMCalTimeContext context(LocalTime(2024, 3, 31, c.hour, c.minute, c.second));
        LONGLONG time = 0;
        CPMCalendarItem* due = item->GetDueItem(context, time);
        EXPECT_EQ(due != nullptr, c.dueHour >= 0);
        if (due && c.dueHour >= 0)
        {
            EXPECT_EQ(due, item);
            EXPECT_EQ(time, LocalTime(2024, 3, 31, c.dueHour, c.dueMinute, 0));
        }
    }
}

const DueCase kDueCases[] = {
    {"periodic", {.begin = "1:00:00", .period = "0:10:00"}, 1, 25, 0, 1, 20},
    {"periodic at its step", {.begin = "1:00:00", .period = "0:10:00"}, 1, 30, 0, 1, 30},
    {"periodic, before its window", {.begin = "1:00:00", .period = "0:10:00"}, 0, 59, 59, -1, 0},
    {"once, passed",
     {.type = CPMCalendarItem::kOnce, .begin = "1:00:00", .period = "0:15:00"},
     1,
     20,
     0,
     1,
     15},
    {"once, still ahead",
     {.type = CPMCalendarItem::kOnce, .begin = "1:00:00", .period = "0:15:00"},
     1,
     10,
     0,
     -1,
     0},
    // A run of repetitions that has ended came due last at its last step.
    {"repetitions running", {.begin = "1:00:00", .values = "1/2/3", .repeatCount = 2}, 1, 59, 0, 1, 50},
    {"repetitions ended", {.begin = "1:00:00", .values = "1/2/3", .repeatCount = 2}, 4, 30, 0, 1, 50},
    {"no start", {.begin = "1:00:00", .start = false}, 1, 30, 0, -1, 0},
    {"disabled", {.begin = "1:00:00", .enable = false}, 1, 30, 0, -1, 0},
    // Across the change of the clock the steps are real time: 1:00 CET is 0:00 UTC, so the
    // hourly steps fall on 4:00 and 5:00 daylight time.
    {"hourly across the change", {.begin = "1:00:00", .period = "1:00:00"}, 4, 30, 0, 4, 0},
};
} // namespace

TEST(PMCalendarItemTest, DueItemsInUniversalTime)
{
    ExpectDueItems(kDueCases, std::size(kDueCases));
}

TEST(PMCalendarItemTest, DueItemsWithDaylightSaving)
{
    korvo::test::DaylightSavingZone zone;
    ExpectDueItems(kDueCases, std::size(kDueCases));

    // A set: the latest moment of its items wins, a later item a tie; the items' own windows
    // are not consulted.
    CPMCalendarItemSetArray root;
    CPMCalendarItem* periodic =
        root.AddItem(MakeItem(root.Names(), {.begin = "1:00:00", .period = "0:30:00"}));
    CPMCalendarItem* once = root.AddItem(
        MakeItem(root.Names(), {.type = CPMCalendarItem::kOnce, .begin = "1:00:00", .period = "1:00:00"}));
    ASSERT_EQ(root.GetNode(0)->GetNodeKind(), 1);
    LONGLONG time = 0;
    EXPECT_EQ(root.GetNode(0)->GetDueItem(CPMCalTimeContext(LocalTime(2024, 3, 31, 3, 10, 0)), time), once);
    EXPECT_EQ(time, LocalTime(2024, 3, 31, 3, 0, 0));
    EXPECT_EQ(root.GetNode(0)->GetDueItem(CPMCalTimeContext(LocalTime(2024, 3, 31, 3, 40, 0)), time),
              periodic);
    EXPECT_EQ(time, LocalTime(2024, 3, 31, 3, 30, 0));
    // The root itself names none.
    EXPECT_EQ(root.GetDueItem(CPMCalTimeContext(LocalTime(2024, 3, 31, 3, 40, 0)), time), nullptr);
}

TEST(PMCalendarItemTest, SettingsCopiedFromAnotherItemKeepTheEntryAndTheSet)
{
    CPMCalendarItemSetArray root;
    CPMCalendarItem* source = MakeItem(root.Names(), {.variable = "SOURCE",
                                                      .type = CPMCalendarItem::kOnce,
                                                      .begin = "6:00:00",
                                                      .end = "18:00:00",
                                                      .repeat = "1-0:00:00",
                                                      .period = "1-12:30:00",
                                                      .values = "4",
                                                      .hardness = CPMCalendarItem::kHardnessValues,
                                                      .enable = false,
                                                      .start = false});
    std::unique_ptr<CPMCalendarItem> keep(source);
    CPMCalendarItem* target =
        root.AddItem(MakeItem(root.Names(), {.variable = "TARGET", .values = "1/2/3", .repeatCount = 5}));
    CPMCalendarItem* other = root.AddItem(MakeItem(root.Names(), {.variable = "TARGET", .values = "9"}));
    ASSERT_EQ(root.GetNode(0)->GetNodeKind(), 1);
    auto* set = static_cast<CPMCalendarItemSet*>(root.GetNode(0));
    const CPMName* entry = target->m_pName;
    const DWORD serial = target->m_nSerial;

    target->CopySettingsFrom(*source);
    EXPECT_EQ(target->m_bEnable, 0);
    EXPECT_EQ(target->m_bStart, 0);
    EXPECT_EQ(target->m_nType, CPMCalendarItem::kOnce);
    EXPECT_EQ(target->m_nHardness, CPMCalendarItem::kHardnessValues);
    EXPECT_EQ(target->m_nRepeatCount, -1);
    EXPECT_EQ(target->GetValuesText(), "4");
    EXPECT_TRUE(target->IsSame(*source));
    EXPECT_TRUE(target->m_window.IsSame(source->m_window));
    EXPECT_TRUE(target->IsZeroAllowed() == source->IsZeroAllowed());
    EXPECT_EQ(target->m_pName, entry);
    EXPECT_EQ(target->m_nSerial, serial);
    // The set now knows the item as a once item.
    EXPECT_EQ(set->m_periodic, std::vector<CPMCalendarItem*>{other});
    ASSERT_EQ(set->m_once.size(), 1u);
    EXPECT_EQ(set->m_once.begin()->second, target);

    // And back: a periodic list with its count.
    CPMCalendarItem* periodic =
        MakeItem(root.Names(), {.variable = "SOURCE", .values = "1//3", .repeatCount = 2});
    std::unique_ptr<CPMCalendarItem> keepPeriodic(periodic);
    target->CopySettingsFrom(*periodic);
    EXPECT_EQ(target->GetValuesText(), "1//3");
    EXPECT_EQ(target->m_nValueCount, periodic->m_nValueCount);
    EXPECT_EQ(target->m_nRepeatCount, 2);
    EXPECT_EQ(set->m_periodic.size(), 2u);
    EXPECT_TRUE(set->m_once.empty());
}
