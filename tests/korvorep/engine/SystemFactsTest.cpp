// The facts that the engine gives the report's first system value field at the end of the
// interval, over a run that goes on from a day file's first shift file into its second: the
// first file's header times, its number and its first two-text record, the interval's start
// and the last record's time; later system value fields print the first one's facts.
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/SystemValue.h"
#include "tests/support/EnglishLanguage.h"

#include "korvo/util/LocaleFormats.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 (the test zone is universal time).
constexpr uint32_t kBase = 1706659200;
constexpr uint32_t kHour = 3600;

DayFileBytes ShiftFile(uint32_t start, uint32_t end)
{
    DayFileBytes file(107, start, end, {"Operator"});
    file.DayMarker(0).FileOpened(0, 107);
    file.ShiftStart(0, "C:\\plant\\Demo.KPR", {{"Flow", "Inflow", 0x81, 0, 1.0f, 0.0f, 2}}, {});
    file.Plain(DayFileBytes::kRunStart, 0);
    return file;
}

CSystemValue* AddSystemValue(EngineFixture& f, WORD fact, LONG top)
{
    auto* item = new CSystemValue;
    const RECT rect{10, top, 200, top + 20};
    item->SetRect(&rect);
    item->m_shownFact = fact;
    f.report().m_items.push_back(item);
    return item;
}

class SystemFactsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
};
} // namespace

TEST_F(SystemFactsTest, TheFirstFieldTakesTheRunsFactsAndTheOthersPrintThem)
{
    EngineFixture f;
    f.Add(2001, "Flow", 150);
    CSystemValue* start = AddSystemValue(f, 3, 200);
    CSystemValue* duration = AddSystemValue(f, 5, 230);
    CSystemValue* archiveSpan = AddSystemValue(f, 2, 260);
    CSystemValue* number = AddSystemValue(f, 7, 290);
    CSystemValue* path = AddSystemValue(f, 8, 320);
    CSystemValue* first = AddSystemValue(f, 10, 350);
    CSystemValue* second = AddSystemValue(f, 11, 380);
    CSystemValue* end = AddSystemValue(f, 4, 410);

    // The first shift file's header states 25 hours; its first two-text record counts, the
    // second file's does not.
    DayFileBytes one = ShiftFile(kBase, kBase + 25 * kHour);
    one.Recipe(7, "Bread", "Rye");
    one.Recipe(8, "Cake", "Plain");
    one.ChangeBlock(1000, {{0, 1}});
    const std::string onePath = f.Write(one, "20240131.1");
    DayFileBytes two = ShiftFile(kBase + 14 * kHour, kBase + 24 * kHour);
    two.Recipe(60, "Soup", "Hot");
    two.ChangeBlock(kHour, {{0, 2}});
    f.Write(two, "20240131.2");
    f.host.command.type = 3;
    f.host.command.start = 60;
    f.host.command.length = 36 * 60;
    ASSERT_TRUE(f.Run(onePath));
    ASSERT_EQ(f.host.handOvers.size(), 1u);
    ASSERT_NE(f.engine.GetDayFilePath().Find("20240131.2"), -1) << "the run went on into the second file";

    EXPECT_FALSE(start->IsDriven() && start->m_pResultSource != start) << "the first is filled itself";
    EXPECT_EQ(start->m_archiveBegin, kBase);
    EXPECT_EQ(start->m_archiveEnd, kBase + 25 * kHour);
    EXPECT_EQ(start->m_intervalStart, kBase + kHour);
    EXPECT_EQ(start->m_intervalEnd, f.engine.GetLastTime());
    EXPECT_EQ(start->m_intervalEnd, kBase + 15 * kHour);
    EXPECT_EQ(start->m_fileNumber, '1');
    EXPECT_EQ(start->m_texts[2], "Bread");
    EXPECT_EQ(start->m_texts[3], "Rye");
    CString reportTypeText;
    GetArchiveMessageText(13, reportTypeText);
    EXPECT_EQ(start->m_texts[1], reportTypeText);
    for (CSystemValue* later : {duration, archiveSpan, number, path, first, second, end})
    {
        EXPECT_EQ(later->m_pResultSource, start);
        EXPECT_EQ(later->m_archiveBegin, 0u) << "only the first field is filled";
    }

    const struct
    {
        CSystemValue* field;
        CString text;
    } texts[] = {
        {start, "01:00:00"},
        {duration, "14:00:00"},
        // A span of a day and more keeps its whole hours.
        {archiveSpan, "25:00:00"},
        {number, "1"},
        {path, start->m_texts[0]},
        {first, "Bread"},
        {second, "Rye"},
        {end, "15:00:00"},
    };
    for (const auto& c : texts)
    {
        CString text;
        c.field->GetValueText(text, 3);
        EXPECT_EQ(text, c.text) << "fact " << c.field->m_shownFact;
    }
    EXPECT_FALSE(start->m_texts[0].IsEmpty()) << "the system description the archive names";
}
