// The report fields over the scripted day that the main program's own day-file recorder wrote
// (tests/fixtures/MainProgramFiles.cpp): 31 January 2024, 12:00 to 16:00, a record a minute of
// LEVEL (minute m after 12:00: m / 10) and FLOW (100 + m); LEVEL invalid 13:20 to 13:30; file
// .1 ends with the shift at 14:00, .2 begins with the next record (14:01); the run stops at
// 14:30 and starts again at 14:40; no record after 15:00 until 15:06; a message raised,
// acknowledged and cleared, an operator text and a value changed by hand in the first file; a
// second message raised in the first file and acknowledged and cleared in the second, across the
// stop; a recipe in the second file's shift-start blocks; two operator texts 3 s apart.
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/CalcValue.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/MinMaxValue.h"
#include "korvorep/items/SystemValue.h"
#include "korvorep/items/TimeValue.h"
#include "korvorep/items/Value.h"
#include "korvorep/items/ValueState.h"
#include "tests/support/EnglishLanguage.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 (the test zone is universal time).
constexpr uint32_t kBase = 1706659200;
constexpr uint32_t kNoon = kBase + 12 * 3600;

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

// Above the limit (the limits crossed: above A or below B).
void Above(ItemCondition& cond, float limit)
{
    cond.SetValueType(ItemCondition::kFloat);
    cond.limitA = std::bit_cast<DWORD>(limit);
    cond.limitB = std::bit_cast<DWORD>(-1000.0f);
}

std::string Clock(DWORD time)
{
    return CLocaleTime(static_cast<LONGLONG>(time)).FormatTime(TRUE, TRUE, FALSE, FALSE).Str();
}

std::string TextOf(CKisRect& field, int row = 0)
{
    CString text;
    field.GetValueText(text, row);
    return text.Str();
}

class ScriptedDayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }

    // The day's two files copied into the test's folder; the system path of the first.
    std::string CopyDay(EngineFixture& f)
    {
        for (const char* name : {"20240131.1", "20240131.2"})
            std::filesystem::copy_file(std::string(KORVO_MAIN_FILES_DIR) + "/day/archive/" + name,
                                       f.folder + "/" + name);
        std::string system = f.folder + "/20240131.1";
        for (char& c : system)
            if (c == '/')
                c = '\\';
        return system;
    }

    // From 12:00 (counted from the first file's recorded start, the shift's 06:00) for four hours.
    static void Afternoon(EngineFixture& f)
    {
        f.host.command.type = 3;
        f.host.command.start = 6 * 60;
        f.host.command.length = 4 * 60;
    }
};
} // namespace

TEST_F(ScriptedDayTest, TheFilesHoldWhatTheRunRecorded)
{
    EngineFixture f;
    CRecordingItem* records = f.Add(2011, "", 350);
    Afternoon(f);
    ASSERT_TRUE(f.Run(CopyDay(f)));
    ASSERT_NE(f.engine.GetDayFilePath().Find("20240131.2"), -1) << "the run went on into the second file";

    // Every record but the values, as the message list of the report saw them.
    std::vector<std::string> seen;
    for (const auto& [time, text, kind, definition] : records->m_messages)
    {
        if (kind == 0x40)
            continue;
        char line[160];
        std::snprintf(line, sizeof line, "%s %02x %s%s", Clock(time).c_str(), kind, text.c_str(),
                      definition ? " (message)" : "");
        seen.push_back(line);
    }
    const std::vector<std::string> expected = {
        "12:00:00 20 Data file: \\plant\\Plant.KPR",
        "12:00:00 d0 Data file: ",
        "12:00:00 00 Run started",
        "12:00:00 a0 Access level: ",
        // The message's text goes once, before its first event.
        "12:30:00 48 Values",
        "12:30:00 70 High level (message)",
        "12:33:00 60 Values",
        "12:40:00 28 High level (message)",
        "12:40:00 38 seen",
        "12:45:00 08 Pump checked",
        "12:50:00 80 High level (message)",
        "13:00:00 50 Operator set LEVEL to 6",
        "13:00:00 f0 set by hand",
        "13:20:00 60 Values",
        "13:55:00 48 Values",
        "13:55:00 70 Level very high (message)",
        // The first record after the shift's end (14:00) opens the second file; its shift-start
        // block carries the recipe loaded at 13:40 (the record of kind 0xB0).
        "14:01:00 18 Values",
        "14:01:00 20 Data file: \\plant\\Plant.KPR",
        "14:01:00 d0 Data file: ",
        "14:01:00 b0 Recipe: Recipe A",
        "14:01:00 00 Run started",
        "14:01:00 a0 Access level: ",
        // A message's text goes again before its first event in the new file.
        "14:25:00 48 Values",
        "14:25:00 28 Level very high (message)",
        "14:25:00 38 called the shift leader",
        "14:30:00 10 Run stopped",
        "14:40:00 18 Run stopped",
        "14:40:00 20 Data file: \\plant\\Plant.KPR",
        "14:40:00 d0 Data file: ",
        "14:40:00 b0 Recipe: Recipe A",
        "14:40:00 00 Run started",
        "14:40:00 a0 Access level: ",
        "14:45:00 48 Values",
        "14:45:00 80 Level very high (message)",
        "15:10:00 08 Sample taken",
        "15:10:03 08 Sample sent to the lab",
        "16:00:00 10 Run stopped",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(ScriptedDayTest, TimeValuesAreCaughtHeldInvalidOrMissed)
{
    EngineFixture f;
    const auto add = [&](DWORD setting, WORD window, WORD decimals = 2) {
        auto* field = AddField<CTimeValue>(f, "LEVEL", 300, 0);
        field->m_showValue = 1;
        field->m_timeKind = CTimeValue::kAfterStart;
        field->m_timeSetting = setting;
        field->m_catchWindow = window;
        field->m_valueType = CTimeValue::kFloat;
        field->m_decimals = decimals;
        return field;
    };
    CTimeValue* atHalfPast = add(1800, 0);
    CTimeValue* shared = add(1800, 0, 3);
    CTimeValue* held = add(3630, 0);
    CTimeValue* invalidWindow = add(5100, 30);
    CTimeValue* invalidAtMoment = add(4800, 0);
    CTimeValue* lateInWindow = add(5390, 30);
    CTimeValue* secondFile = add(7800, 0);
    CTimeValue* stopped = add(9300, 0);
    CTimeValue* restarted = add(9900, 0);
    CTimeValue* gap = add(10920, 0);
    CTimeValue* lastRecord = add(14400, 0);
    CTimeValue* missed = add(18000, 0);
    CTimeValue* moment = add(900, 0);
    moment->m_timeKind = CTimeValue::kPeriodStep;
    moment->m_stepNumber = 3;
    moment->m_showValue = 0;
    Afternoon(f);
    ASSERT_TRUE(f.Run(CopyDay(f)));
    ASSERT_EQ(f.host.handOvers.size(), 1u);

    EXPECT_EQ(shared->m_pResultSource, atHalfPast) << "the same variable, moment and window";
    EXPECT_FALSE(shared->HasCaught()) << "never evaluated by itself";
    const struct
    {
        const char* what;
        CTimeValue* field;
        const char* text;
    } cases[] = {
        {"12:30, a record at the moment", atHalfPast, "3.00"},
        {"the first field's catch in the second's format", shared, "3.000"},
        {"13:00:30, the value recorded (and changed by hand) at 13:00 held", held, "6.00"},
        {"13:25 + 30 s, inside the invalid run", invalidWindow, ""},
        {"13:20, the invalid record itself", invalidAtMoment, ""},
        {"13:29:50 + 30 s, the valid record at 13:30 inside the window", lateInWindow, "9.00"},
        {"14:10, in the second file", secondFile, "13.00"},
        // The value of 14:30 is the last before the stop; the next record (the start at 14:40)
        // comes after the window, so it is the value held at the moment.
        {"14:35, while the run was stopped", stopped, "15.00"},
        {"14:45, after the run started again", restarted, "16.50"},
        {"15:02, in the gap: 15:00's value, the next record at 15:06", gap, "18.00"},
        {"16:00, the last record", lastRecord, "24.00"},
        {"17:00, past the data", missed, ""},
        {"the third quarter-hour step from 12:00", moment, "12:30:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextOf(*c.field), c.text) << c.what;
}

TEST_F(ScriptedDayTest, AValueStateTakesARowForEveryCatchTimeMoment)
{
    EngineFixture f;
    auto* moments = new CCatchTime;
    const RECT momentsRect{10, 600, 100, 620};
    moments->SetRect(&momentsRect);
    moments->m_wGroup = 1;
    moments->m_timeMode = 0;
    moments->m_timeSetting = 0;
    moments->m_period = 1200;
    f.report().m_items.push_back(moments);
    auto* state = AddField<CValueState>(f, "LEVEL", 600, 1);
    state->SetValueType(CValueState::kFloat);
    ASSERT_TRUE(state->SetUpperLimit(30.0));
    ASSERT_TRUE(state->SetBandCount(3));
    ASSERT_TRUE(state->SetBandLimit(0, 5.0));
    ASSERT_TRUE(state->SetBandLimit(1, 15.0));
    state->m_bandTexts = {"low", "normal", "high"};
    auto* level = AddField<CValue>(f, "LEVEL", 600, 1);
    level->m_valueType = CValue::kFloat;
    Afternoon(f);
    ASSERT_TRUE(f.Run(CopyDay(f)));

    std::vector<std::string> rows;
    for (int row = 0; row < state->RowsTaken(); ++row)
        rows.push_back(TextOf(*moments, row) + " " + TextOf(*state, row) + " " + TextOf(*level, row));
    // 13:20 the invalid run; 14:00 the last record of the first file, whose values are no
    // longer current once the second file opens; 15:00 the last record before the gap.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"12:00:00 low 0", "12:20:00 low 2", "12:40:00 low 4",
                                        "13:00:00 normal 6", "13:20:00  ", "13:40:00 normal 10", "14:00:00  ",
                                        "14:20:00 normal 14", "14:40:00 high 16", "15:00:00  ",
                                        "15:20:00 high 20", "15:40:00 high 22", "16:00:00 high 24"}));
}

TEST_F(ScriptedDayTest, SystemValuesTellTheFirstFileAndTheRunAcrossTheShiftChange)
{
    EngineFixture f;
    const auto add = [&](WORD fact) {
        auto* field = AddField<CSystemValue>(f, "", 150 + 20 * fact, 0);
        field->m_shownFact = fact;
        return field;
    };
    CSystemValue* begin = add(0);
    CSystemValue* end = add(1);
    CSystemValue* span = add(2);
    CSystemValue* start = add(3);
    CSystemValue* last = add(4);
    CSystemValue* duration = add(5);
    CSystemValue* number = add(7);
    Afternoon(f);
    ASSERT_TRUE(f.Run(CopyDay(f)));
    ASSERT_NE(f.engine.GetDayFilePath().Find("20240131.2"), -1) << "the run went on into the second file";

    EXPECT_EQ(begin->m_archiveBegin, kBase + 6 * 3600) << "the first file's shift";
    EXPECT_EQ(begin->m_archiveEnd, kBase + 14 * 3600);
    EXPECT_EQ(begin->m_intervalStart, kNoon);
    EXPECT_EQ(begin->m_intervalEnd, kNoon + 4 * 3600);
    const struct
    {
        CSystemValue* field;
        const char* text;
    } cases[] = {
        {begin, "06:00:00"}, {end, "14:00:00"},      {span, "08:00:00"}, {start, "12:00:00"},
        {last, "16:00:00"},  {duration, "04:00:00"}, {number, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextOf(*c.field), c.text) << "fact " << c.field->m_shownFact;
    for (CSystemValue* later : {end, span, start, last, duration, number})
        EXPECT_EQ(later->m_pResultSource, begin);
}

TEST_F(ScriptedDayTest, AggregateFieldsOverTheStopTheGapAndTheShiftChange)
{
    EngineFixture f;
    auto* highRows = AddField<CMinMaxValue>(f, "LEVEL", 200, 1);
    Above(highRows->m_cond, 14.0f);
    highRows->m_rowMode = CMinMaxValue::kModeTime;
    auto* highKinds = AddField<CMinMaxValue>(f, "LEVEL", 200, 1);
    Above(highKinds->m_cond, 14.0f);
    highKinds->m_rowMode = CMinMaxValue::kModeKind;
    auto* rows = AddField<CMinMaxValue>(f, "LEVEL", 240, 2);
    Above(rows->m_cond, 7.0f);
    rows->m_rowMode = CMinMaxValue::kModeTime;
    auto* flow = AddField<CValue>(f, "FLOW", 240, 2);
    flow->m_valueType = CValue::kFloat;
    auto* count = AddField<CCounter>(f, "LEVEL", 300, 3);
    Above(count->m_cond, 14.0f);
    auto* time = AddField<CCounter>(f, "LEVEL", 300, 3);
    Above(time->m_cond, 14.0f);
    time->m_outputMode = CCounter::kOutTime;
    auto* share = AddField<CCounter>(f, "LEVEL", 300, 3);
    Above(share->m_cond, 14.0f);
    share->m_outputMode = CCounter::kOutPercentage;
    auto* first = AddField<CFirstLastValue>(f, "FLOW", 400, 4);
    first->m_outputMode = CFirstLastValue::kModeValue;
    auto* last = AddField<CFirstLastValue>(f, "FLOW", 420, 5);
    last->m_outputMode = CFirstLastValue::kModeValue;
    last->m_selector = CFirstLastValue::kLast;
    auto* difference = AddField<CFirstLastValue>(f, "FLOW", 440, 6);
    difference->m_outputMode = CFirstLastValue::kModeValue;
    difference->m_selector = CFirstLastValue::kDifference;
    auto* span = AddField<CFirstLastValue>(f, "FLOW", 460, 7);
    span->m_outputMode = CFirstLastValue::kModeTime;
    span->m_selector = CFirstLastValue::kDifference;
    auto* average = AddField<CCalcValue>(f, "FLOW", 500, 8);
    average->m_strVarName2 = "LEVEL";
    Above(average->m_cond, 7.0f);
    average->m_resultKind = CCalcValue::kAverage;
    average->m_decimals = 1;
    auto* maximum = AddField<CCalcValue>(f, "FLOW", 530, 9);
    maximum->m_strVarName2 = "LEVEL";
    Above(maximum->m_cond, 7.0f);
    maximum->m_resultKind = CCalcValue::kMaximum;
    maximum->m_decimals = 1;
    Afternoon(f);
    ASSERT_TRUE(f.Run(CopyDay(f)));
    ASSERT_EQ(f.host.handOvers.size(), 1u);

    // Above 14 from 14:21: the stop at 14:30 and the gap after 15:00 end the episodes without
    // an end row; each start after them begins a new one, the last open at the end.
    std::vector<std::string> listed;
    for (int row = 0; row < highRows->GetRowCount(); ++row)
        listed.push_back(TextOf(*highRows, row) + " " + TextOf(*highKinds, row));
    EXPECT_EQ(listed, (std::vector<std::string>{"14:21:00 Start", "14:40:00 Start", "15:06:00 Start"}));
    // Above 7 from 13:11: ended by the invalid run (13:20), the second file's start (14:01),
    // the stop and the gap; FLOW (100 + minute) at each start.
    listed.clear();
    for (int row = 0; row < rows->GetRowCount(); ++row)
        listed.push_back(TextOf(*rows, row) + " " + TextOf(*flow, row));
    EXPECT_EQ(listed, (std::vector<std::string>{"13:11:00 171", "13:30:00 190", "14:01:00 221",
                                                "14:40:00 260", "15:06:00 286"}));
    const struct
    {
        const char* what;
        CKisRect* field;
        const char* text;
    } cases[] = {
        {"three episodes above 14", count, "3"},
        {"14:21-14:30, 14:40-15:00 and 15:06-16:00", time, "01:23:00"},
        {"83 of 240 minutes", share, "34.6"},
        {"FLOW at 12:00 in the first file", first, "100"},
        {"FLOW at 16:00 in the second file", last, "340"},
        {"340 - 100", difference, "240"},
        {"12:00 to 16:00", span, "04:00:00"},
        {"(171 + 190 + 221 + 260 + 286) / 5", average, "225.6"},
        {"the largest sample", maximum, "286.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextOf(*c.field), c.text) << c.what;
}
