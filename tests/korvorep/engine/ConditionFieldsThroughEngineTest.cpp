// The condition fields evaluated by the engine over a hand-made day file of six hours: Level's
// excursions above 8 (one ended, one cut by an invalid run, one open at the end) as
// minimum/maximum rows driving Flow's value field, counted with their time and share of the
// interval, sampling Flow at each start; and a counter variable that runs over 65535, its
// first, last and corrected difference.
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "korvorep/items/CalcValue.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/MinMaxValue.h"
#include "korvorep/items/Value.h"
#include "tests/support/EnglishLanguage.h"

#include "korvo/util/LocaleFormats.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 (the test zone is universal time).
constexpr uint32_t kBase = 1706659200;

double LevelAt(uint32_t minute)
{
    if (minute >= 60 && minute < 90)
        return 9.0;
    if (minute >= 150)
        return 10.0;
    return minute < 60 ? 5.0 : 6.0;
}

// Six hours, a record a minute: Level, Flow (the minute) and Count (from 65500 up by 10 a
// minute, over 65535 back to 0); at 03:00 every variable invalid.
DayFileBytes LevelDay()
{
    DayFileBytes file(107, kBase, kBase + 6 * 3600 + 30, {"Operator"});
    file.DayMarker(0).FileOpened(0, 107);
    file.ShiftStart(0, "C:\\plant\\Demo.KPR",
                    {{"Level", "Tank level", 0x81, 0, 1.0f, 0.0f, 2},
                     {"Flow", "Inflow", 0x81, 0, 1.0f, 0.0f, 2},
                     {"Count", "Pulses", 0x81, 0, 1.0f, 0.0f, 2}},
                    {});
    file.Plain(DayFileBytes::kRunStart, 0);
    for (uint32_t minute = 0; minute <= 360; ++minute)
    {
        if (minute == 180)
            file.InvalidRun(minute * 60, 0, 3);
        else
            file.ChangeBlock(minute * 60, {{0, LevelAt(minute)},
                                           {1, static_cast<double>(minute)},
                                           {2, static_cast<double>((65500 + 10 * minute) % 65536)}});
    }
    return file;
}

template <class Field> Field* AddField(EngineFixture& f, const char* variable, LONG top, WORD group)
{
    auto* field = new Field;
    const RECT rect{10, top, 100, top + 20};
    field->SetRect(&rect);
    field->m_strVarName = variable;
    field->m_wGroup = group;
    f.report().m_items.push_back(field);
    return field;
}

// Above 8 (the limits crossed: above A or below B).
void AboveEight(ItemCondition& cond)
{
    cond.SetValueType(ItemCondition::kFloat);
    cond.limitA = std::bit_cast<DWORD>(8.0f);
    cond.limitB = std::bit_cast<DWORD>(-1000.0f);
}

std::string TextOf(CKisRect& field, int row = 0)
{
    CString text;
    field.GetValueText(text, row);
    return text.Str();
}

class ConditionFieldsThroughEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
};
} // namespace

TEST_F(ConditionFieldsThroughEngineTest, ExcursionsCountsSamplesAndACounterThatRanOver)
{
    EngineFixture f;
    auto* rows = AddField<CMinMaxValue>(f, "Level", 200, 1);
    AboveEight(rows->m_cond);
    rows->m_rowMode = CMinMaxValue::kModeTime;
    auto* kinds = AddField<CMinMaxValue>(f, "Level", 200, 1);
    AboveEight(kinds->m_cond);
    kinds->m_rowMode = CMinMaxValue::kModeKind;
    auto* flow = AddField<CValue>(f, "Flow", 200, 1);
    flow->m_valueType = CValue::kFloat;
    auto* count = AddField<CCounter>(f, "Level", 300, 2);
    AboveEight(count->m_cond);
    auto* time = AddField<CCounter>(f, "Level", 300, 2);
    AboveEight(time->m_cond);
    time->m_outputMode = CCounter::kOutTime;
    auto* share = AddField<CCounter>(f, "Level", 300, 2);
    AboveEight(share->m_cond);
    share->m_outputMode = CCounter::kOutPercentage;
    auto* first = AddField<CFirstLastValue>(f, "Count", 400, 3);
    first->m_outputMode = CFirstLastValue::kModeValue;
    auto* difference = AddField<CFirstLastValue>(f, "Count", 430, 4);
    difference->m_outputMode = CFirstLastValue::kModeValue;
    difference->m_selector = CFirstLastValue::kDifference;
    difference->m_overflowLong = 65536;
    difference->m_fallingCounter = 0;
    auto* span = AddField<CFirstLastValue>(f, "Count", 460, 5);
    span->m_outputMode = CFirstLastValue::kModeTime;
    span->m_selector = CFirstLastValue::kDifference;
    auto* average = AddField<CCalcValue>(f, "Flow", 500, 6);
    average->m_strVarName2 = "Level";
    AboveEight(average->m_cond);
    average->m_resultKind = CCalcValue::kAverage;
    average->m_decimals = 1;
    auto* maximum = AddField<CCalcValue>(f, "Flow", 530, 7);
    maximum->m_strVarName2 = "Level";
    AboveEight(maximum->m_cond);
    maximum->m_resultKind = CCalcValue::kMaximum;
    maximum->m_decimals = 1;
    f.host.command.type = 0;
    ASSERT_TRUE(f.Run(f.Write(LevelDay(), "20240131.1")));
    ASSERT_EQ(f.host.handOvers.size(), 1u);

    EXPECT_EQ(kinds->m_pResultSource, rows) << "the same variable, limits and condition";
    // 01:00 up, 01:30 down; 02:30 up, cut without an end by the invalid run at 03:00; 03:01 up
    // again and open at the end.
    std::vector<std::string> listed;
    for (int row = 0; row < rows->GetRowCount(); ++row)
        listed.push_back(TextOf(*rows, row) + " " + TextOf(*kinds, row) + " " + TextOf(*flow, row));
    EXPECT_EQ(listed, (std::vector<std::string>{"01:00:00 Start 60", "01:30:00 End 90", "02:30:00 Start 150",
                                                "03:01:00 Start 181"}));
    const struct
    {
        const char* what;
        CKisRect* field;
        const char* text;
    } cases[] = {
        {"three starts", count, "3"},
        {"30 + 30 minutes and the open one to 06:00", time, "03:59:00"},
        // The interval runs to the file's end, 06:00:30: 14340 / 21630.
        {"of the interval", share, "66.3"},
        {"the first count", first, "65500"},
        {"3564 - 65500 + 65536", difference, "3600"},
        {"first to last", span, "06:00:00"},
        {"Flow at the starts 60, 150, 181", average, "130.3"},
        {"the largest sample", maximum, "181.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextOf(*c.field), c.text) << c.what;
}

TEST_F(ConditionFieldsThroughEngineTest, ACatchCountOfTwoListsEverySecondExcursion)
{
    EngineFixture f;
    auto* rows = AddField<CMinMaxValue>(f, "Level", 200, 1);
    AboveEight(rows->m_cond);
    rows->m_rowMode = CMinMaxValue::kModeTime;
    f.host.command.type = 0;
    f.host.command.catchCount = 2;
    ASSERT_TRUE(f.Run(f.Write(LevelDay(), "20240131.1")));
    // The second start (02:30) is listed; the first's rows and the third's start are not. The
    // second ends in the invalid run, without an end row.
    std::vector<std::string> listed;
    for (int row = 0; row < rows->GetRowCount(); ++row)
        listed.push_back(TextOf(*rows, row));
    EXPECT_EQ(listed, (std::vector<std::string>{"02:30:00"}));
}
