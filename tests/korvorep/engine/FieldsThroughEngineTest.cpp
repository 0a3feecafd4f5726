// Time value and value state fields evaluated by the engine over a day file of a value a
// minute: moments caught at once, caught by the value held, shared, invalid through the
// window, missed; and a value state's rows, one per hour that a catch time takes.
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "korvorep/items/CatchTime.h"
#include "korvorep/items/TimeValue.h"
#include "korvorep/items/ValueState.h"
#include "tests/support/EnglishLanguage.h"

#include "korvo/util/LocaleFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 (the test zone is universal time).
constexpr uint32_t kBase = 1706659200;

// Four hours of Flow: at every minute m the value m, but for an invalid run at 02:00.
DayFileBytes FlowDay()
{
    // The file's end lies 30 seconds after the last record, at 14430 seconds.
    DayFileBytes file(107, kBase, kBase + 4 * 3600 + 30, {"Operator"});
    file.DayMarker(0).FileOpened(0, 107);
    file.ShiftStart(0, "C:\\plant\\Demo.KPR", {{"Flow", "Inflow", 0x81, 0, 1.0f, 0.0f, 2}}, {});
    file.Plain(DayFileBytes::kRunStart, 0);
    // The upper bound is inclusive, so there is a record at 04:00 exactly (minute 240, 14400
    // seconds); the value state test takes its fifth row from it.
    for (uint32_t minute = 0; minute <= 240; ++minute)
    {
        // Flow is invalid from 7200 seconds until the record of minute 121 at 7260 brings a value
        // again.
        if (minute == 120)
            file.InvalidRun(minute * 60, 0, 1);
        else
            file.ChangeBlock(minute * 60, {{0, static_cast<double>(minute)}});
    }
    return file;
}

// Adds a field that prints Flow as a float with two decimals at the moment given by kind and
// setting; the window is how many seconds after that moment it may still catch a valid value.
// Tests change single members afterwards, before the run.
CTimeValue* AddTimeValue(EngineFixture& f, WORD kind, DWORD setting, WORD window, LONG top)
{
    auto* field = new CTimeValue;
    const RECT rect{10, top, 200, top + 20};
    field->SetRect(&rect);
    field->m_strVarName = "Flow";
    field->m_showValue = 1;
    field->m_timeKind = kind;
    field->m_timeSetting = setting;
    field->m_catchWindow = window;
    field->m_valueType = CTimeValue::kFloat;
    field->m_decimals = 2;
    f.report().m_items.push_back(field);
    return field;
}

class FieldsThroughEngineTest : public testing::Test
{
protected:
    // The expected texts are formatted numbers and times, so the language library and the locale
    // formats must be in place before a field prints.
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
};
} // namespace

// Each field meets a different case of the same day, and the texts are read from the fields after
// the run instead of from paged output.
TEST_F(FieldsThroughEngineTest, TimeValuesAreCaughtOnceSharedOrMissed)
{
    EngineFixture f;
    CTimeValue* atOne = AddTimeValue(f, CTimeValue::kAfterStart, 3600, 0, 200);
    CTimeValue* shared = AddTimeValue(f, CTimeValue::kAfterStart, 3600, 0, 230);
    // Only the decimals differ from the first field. Format plays no part in sharing, so this
    // field still takes the first one's catch and prints it as 60.000.
    shared->m_decimals = 3;
    // No record falls on 3630 seconds: the value 60 from 3600 still holds, and 61 comes only at
    // 3660.
    CTimeValue* between = AddTimeValue(f, CTimeValue::kAfterStart, 3630, 0, 260);
    // The window from 7200 to 7230 closes before the value returns at 7260, so nothing is caught.
    CTimeValue* invalid = AddTimeValue(f, CTimeValue::kAfterStart, 7200, 30, 290);
    // 20000 seconds lies beyond the last record at 14400.
    CTimeValue* missed = AddTimeValue(f, CTimeValue::kAfterStart, 20000, 0, 320);
    CTimeValue* moment = AddTimeValue(f, CTimeValue::kPeriodStep, 900, 0, 350);
    // Steps count from 1: step 1 is 00:00 and step 2 is 00:15. With m_showValue at 0 the field
    // prints that time, not the value.
    moment->m_stepNumber = 2;
    moment->m_showValue = 0;
    f.host.command.type = 0;
    ASSERT_TRUE(f.Run(f.Write(FlowDay(), "20240131.1")));
    ASSERT_EQ(f.host.handOvers.size(), 1u);
    EXPECT_TRUE(f.host.ended.empty());

    EXPECT_EQ(shared->m_pResultSource, atOne) << "the same variable, moment and window";
    EXPECT_FALSE(shared->HasCaught()) << "never evaluated by itself";
    const struct
    {
        const char* what;
        CTimeValue* field;
        const char* text;
    } cases[] = {
        {"a values record at the moment", atOne, "60.00"},
        {"the first field's catch in the second's format", shared, "60.000"},
        {"the value held from before the moment", between, "60.00"},
        {"invalid through the window", invalid, ""},
        {"past the data", missed, ""},
        {"the second quarter-hour step, the first at midnight", moment, "00:15:00"},
    };
    for (const auto& c : cases)
    {
        CString text;
        c.field->GetValueText(text, 0);
        EXPECT_EQ(text, c.text) << c.what;
    }
}

// The catch time and the value state share group 1, which makes the state take one row at each
// moment the catch time takes.
TEST_F(FieldsThroughEngineTest, AValueStateTakesARowForEveryMomentOfItsCatchTime)
{
    EngineFixture f;
    auto* hours = new CCatchTime;
    const RECT hoursRect{10, 200, 100, 220};
    hours->SetRect(&hoursRect);
    hours->m_wGroup = 1;
    hours->m_timeMode = 0;
    hours->m_timeSetting = 0;
    // Every 3600 seconds from 00:00 gives five moments up to 04:00, both ends included.
    hours->m_period = 3600;
    f.report().m_items.push_back(hours);
    auto* state = new CValueState;
    const RECT stateRect{100, 200, 300, 220};
    state->SetRect(&stateRect);
    state->m_wGroup = 1;
    state->m_strVarName = "Flow";
    state->SetValueType(CValueState::kFloat);
    ASSERT_TRUE(state->SetUpperLimit(300.0));
    // Three bands need two inner limits: 0 falls below 50 (low), 60 between 50 and 150 (mid), 180
    // and 240 above 150 (high), all under the upper limit of 300.
    ASSERT_TRUE(state->SetBandCount(3));
    ASSERT_TRUE(state->SetBandLimit(0, 50.0));
    ASSERT_TRUE(state->SetBandLimit(1, 150.0));
    state->m_bandTexts = {"low", "mid", "high"};
    f.report().m_items.push_back(state);
    f.host.command.type = 0;
    ASSERT_TRUE(f.Run(f.Write(FlowDay(), "20240131.1")));
    ASSERT_EQ(f.host.handOvers.size(), 1u);

    std::vector<std::string> rows;
    // The invalid moment at 02:00 still takes a row, with an empty text, so the rows stay level
    // with the times beside them.
    for (int row = 0; row < state->RowsTaken(); ++row)
    {
        CString text;
        state->GetValueText(text, row);
        rows.push_back(text.Str());
    }
    // 00:00 (0), 01:00 (60), 02:00 (invalid), 03:00 (180), 04:00 (240).
    EXPECT_EQ(rows, (std::vector<std::string>{"low", "mid", "", "high", "high"}));
}
