// The scan, catch and message fields evaluated by the engine over the scripted day that the
// main program's own day-file recorder wrote (tests/fixtures/MainProgramFiles.cpp): 31 January
// 2024, 12:00 to 16:00, a record a minute of LEVEL (minute m after 12:00: m / 10) and FLOW
// (100 + m); LEVEL invalid 13:20 to 13:30; file .1 ends at 14:00, .2 begins at 14:01; the run
// stops at 14:30 and starts again at 14:40; no record from 15:00 to 15:06; the message "High
// level" raised at 12:30, acknowledged at 12:40 and cleared at 12:50; an operator text at 12:45;
// "Level very high" raised at 13:55, acknowledged at 14:25 and cleared at 14:45; a recipe in the
// second file's shift-start blocks; operator texts at 15:10:00 and 15:10:03.
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/ErrorCounter.h"
#include "korvorep/items/ErrorValue.h"
#include "korvorep/items/ScanValue.h"
#include "korvorep/items/ValueForScan.h"
#include "tests/support/EnglishLanguage.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
template <class Field> Field* AddField(EngineFixture& f, LONG top, WORD group)
{
    auto* field = new Field;
    const RECT rect{10, top, 100, top + 20};
    field->SetRect(&rect);
    field->m_wGroup = group;
    f.report().m_items.push_back(field);
    return field;
}

std::string TextOf(CKisRect& field, int row = 0)
{
    CString text;
    field.GetValueText(text, row);
    return text.Str();
}

template <class Field> std::vector<std::string> Column(Field& field, int mode)
{
    field.m_outputMode = static_cast<decltype(field.m_outputMode)>(mode);
    std::vector<std::string> texts;
    for (int row = 0; row < field.GetRowCount(); ++row)
        texts.push_back(TextOf(field, row));
    return texts;
}

using Texts = std::vector<std::string>;

class ScanAndMessageFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
    void TearDown() override { GetEvalState() = ReportEvalState{}; }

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

    // A scan of LEVEL above 5 with FLOW at the scan and at +0 and +300 s.
    struct ScanReport
    {
        CScanValue* scan;
        CValueForScan* atStart;
        CValueForScan* later;
    };
    static ScanReport AddScanReport(EngineFixture& f)
    {
        auto* scan = AddField<CScanValue>(f, 200, 1);
        scan->m_strVarName = "FLOW";
        scan->m_strVarName2 = "LEVEL";
        scan->m_valueType = 2;
        scan->m_lowLimit = std::bit_cast<DWORD>(0.0f);
        scan->m_highLimit = std::bit_cast<DWORD>(5.0f);
        scan->m_outputMode = CScanValue::kOutTime;
        auto* later = AddField<CValueForScan>(f, 230, 1);
        later->m_strVarName = "FLOW";
        later->m_offset = 300;
        later->m_valueType = 2;
        later->m_outputMode = 2;
        auto* atStart = AddField<CValueForScan>(f, 260, 1);
        atStart->m_strVarName = "FLOW";
        atStart->m_valueType = 2;
        atStart->m_outputMode = 2;
        return {scan, atStart, later};
    }

    // Each printed scan as "start: value at start, value later"; the repeat clears the results of
    // the scan field, as the run's repeat command does.
    static Texts RunScans(EngineFixture& f, const ScanReport& r)
    {
        Texts scans;
        for (int round = 0; round < 10 && !f.host.handOvers.empty() && f.host.ended.empty(); ++round)
        {
            const WORD mode = r.later->m_outputMode;
            r.later->m_outputMode = 1;
            const std::string due = TextOf(*r.later);
            r.later->m_outputMode = mode;
            scans.push_back(TextOf(*r.scan) + ": " + TextOf(*r.atStart) + ", " + TextOf(*r.later) + " at " +
                            due);
            f.host.handOvers.clear();
            f.host.output.ReplacePages(1);
            r.scan->ClearResults();
            f.engine.RestartEvaluation();
            f.engine.RunEvaluation();
        }
        return scans;
    }
};
} // namespace

TEST_F(ScanAndMessageFieldsTest, MessagesAreListedCountedAndTimed)
{
    EngineFixture f;
    auto* when = AddField<CErrorValue>(f, 200, 1);
    when->m_selection = CErrorValue::kSelMessages | CErrorValue::kSelTexts | CErrorValue::kSel08;
    when->m_messageGroups = 0xFFFF;
    auto* kind = AddField<CErrorValue>(f, 200, 1);
    kind->m_selection = when->m_selection;
    auto* text = AddField<CErrorValue>(f, 200, 1);
    text->m_selection = when->m_selection;
    auto* counter = AddField<CErrorCounter>(f, 300, 2);
    auto* counts = AddField<CErrorCounter>(f, 300, 2);
    counts->m_messageGroups = 0x8000;
    Afternoon(f);
    ASSERT_TRUE(f.Run(CopyDay(f)));
    ASSERT_EQ(f.host.handOvers.size(), 1u);

    EXPECT_EQ(kind->m_pResultSource, when) << "the same selection";
    // "Level very high" raised in file .1, acknowledged and cleared in .2 on both sides of the
    // run's stop; the operator's two texts 3 s apart stay two rows (only value changes merge).
    EXPECT_EQ(Column(*when, 1), (Texts{"12:30:00", "12:40:00", "12:45:00", "12:50:00", "13:00:00", "13:55:00",
                                       "14:25:00", "14:45:00", "15:10:00", "15:10:03"}));
    EXPECT_EQ(Column(*kind, 2), (Texts{"Start", "Message", "Configuration", "End", "Configuration", "Start",
                                       "Message", "End", "Configuration", "Configuration"}));
    EXPECT_EQ(Column(*text, 3),
              (Texts{"High level", "High level", "Pump checked", "High level", "Operator set LEVEL to 6",
                     "Level very high", "Level very high", "Level very high", "Sample taken",
                     "Sample sent to the lab"}));

    EXPECT_EQ(counts->m_pResultSource, counter) << "a later counter shows the first one's rows";
    EXPECT_EQ(Column(*counter, CErrorCounter::kOutText), (Texts{"High level", "Level very high"}));
    EXPECT_EQ(Column(*counts, CErrorCounter::kOutCount), (Texts{"1", "1"}));
    // 13:55 to 14:45: the period stays open over the file's change and the run's stop.
    EXPECT_EQ(Column(*counts, CErrorCounter::kOutTime), (Texts{"00:20:00", "00:50:00"}));
    EXPECT_EQ(Column(*counts, CErrorCounter::kOutPercentage), (Texts{"8.33", "20.8"}))
        << "20 and 50 of 240 minutes";
}

// The recipe record of the second file's shift-start blocks (14:01, and again at the run's
// restart 14:40): two rows each, the recipe and its variant, when both texts are asked for;
// the recipe alone when only the first is.
TEST_F(ScanAndMessageFieldsTest, TheRecipeOfTheShiftStartBlocks)
{
    struct Case
    {
        WORD selection;
        Texts times;
        Texts texts;
    };
    const Case cases[] = {
        {CErrorValue::kSelB0First | CErrorValue::kSelB0Second,
         {"14:01:00", "14:01:00", "14:40:00", "14:40:00"},
         {"Recipe: Recipe A", "Variant: Summer", "Recipe: Recipe A", "Variant: Summer"}},
        {CErrorValue::kSelE0,
         {"14:01:00", "14:01:00", "14:40:00", "14:40:00"},
         {"Recipe: Recipe A", "Variant: Summer", "Recipe: Recipe A", "Variant: Summer"}},
        {CErrorValue::kSelB0First, {"14:01:00", "14:40:00"}, {"Recipe: Recipe A", "Recipe: Recipe A"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.selection);
        EngineFixture f;
        auto* when = AddField<CErrorValue>(f, 200, 1);
        when->m_selection = c.selection;
        auto* text = AddField<CErrorValue>(f, 200, 1);
        text->m_selection = c.selection;
        Afternoon(f);
        ASSERT_TRUE(f.Run(CopyDay(f)));
        EXPECT_EQ(Column(*when, 1), c.times);
        EXPECT_EQ(Column(*text, 3), c.texts);
    }
}

TEST_F(ScanAndMessageFieldsTest, CatchRowsAfterTheInvalidRunTheStopAndTheGap)
{
    EngineFixture f;
    auto* names = AddField<CCatchMult>(f, 200, 1);
    names->m_names = {"LEVEL", "FLOW"};
    names->m_valueType = 2;
    names->m_decimals = 1;
    auto* times = AddField<CCatchMult>(f, 200, 1);
    times->m_names = names->m_names;
    times->m_valueType = 2;
    Afternoon(f);
    ASSERT_TRUE(f.Run(CopyDay(f)));
    ASSERT_EQ(f.host.handOvers.size(), 1u);
    EXPECT_EQ(times->m_pResultSource, names);

    const Texts rowNames = Column(*names, CCatchMult::kOutName);
    const Texts rowValues = Column(*names, CCatchMult::kOutValue);
    const Texts rowTimes = Column(*times, CCatchMult::kOutTime);
    ASSERT_EQ(rowNames.size(), rowTimes.size());
    const auto rowsAt = [&](const std::string& name, const std::string& from, const std::string& to) {
        Texts found;
        for (std::size_t i = 0; i < rowNames.size(); ++i)
        {
            if (rowNames[i] == name && rowTimes[i] >= from && rowTimes[i] <= to)
                found.push_back(rowTimes[i] + " " + rowValues[i]);
        }
        return found;
    };
    EXPECT_EQ(rowsAt("LEVEL", "12:00:00", "12:01:00"), (Texts{"12:00:00 0.0", "12:01:00 0.1"}))
        << "the first valid value after binding makes a row";
    EXPECT_EQ(rowsAt("LEVEL", "13:18:00", "13:32:00"),
              (Texts{"13:18:00 7.8", "13:19:00 7.9", "13:31:00 9.1", "13:32:00 9.2"}))
        << "the first value after the invalid run is only the reference";
    EXPECT_EQ(rowsAt("FLOW", "13:19:00", "13:21:00"),
              (Texts{"13:19:00 179.0", "13:20:00 180.0", "13:21:00 181.0"}))
        << "FLOW went on";
    EXPECT_EQ(rowsAt("LEVEL", "14:29:00", "14:41:00"),
              (Texts{"14:29:00 14.9", "14:30:00 15.0", "14:40:00 16.0", "14:41:00 16.1"}))
        << "the run's stop leaves the values current: the restart's value is a change";
    EXPECT_EQ(rowsAt("FLOW", "14:59:00", "15:07:00"), (Texts{"14:59:00 279.0", "15:07:00 287.0"}))
        << "after the gap the first value (15:06) is only the reference";
}

TEST_F(ScanAndMessageFieldsTest, AScanReportPrintsOneOutputPerScan)
{
    EngineFixture f;
    const ScanReport r = AddScanReport(f);
    f.host.command.type = 4;
    ASSERT_TRUE(f.Run(CopyDay(f)));
    const Texts scans = RunScans(f, r);
    EXPECT_EQ(scans, (Texts{"12:51:00: 151, 156 at 12:56:00", "13:30:00: 190, 195 at 13:35:00"}));
    EXPECT_EQ(f.host.ended, std::vector<UINT>{0u}) << "no third scan: the data ends";
    EXPECT_EQ(r.later->m_lastField, 1) << "the largest offset is the last field";
    EXPECT_EQ(r.atStart->m_lastField, 0);
}

TEST_F(ScanAndMessageFieldsTest, ReportTypeSixEvaluatesOnlyItsScan)
{
    EngineFixture f;
    const ScanReport r = AddScanReport(f);
    f.host.command.type = 6;
    f.host.command.typeArgument = 2;
    ASSERT_TRUE(f.Run(CopyDay(f)));
    EXPECT_EQ(RunScans(f, r), (Texts{"13:30:00: 190, 195 at 13:35:00"}));
}
