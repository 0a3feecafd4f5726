// The schedules at run time on real process variables: what items, sets and lists write second
// by second, the values applied at run start, and the binding of the variables with the
// checks that keep run mode from starting.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/model/ConfigurationErrorList.h"
#include "korvo/model/PMCalTimeContext.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using korvo::test::ItemTexts;
using korvo::test::LocalTime;
using korvo::test::MakeItem;

namespace
{
// A value no schedule of these tests writes: a write shows as a change away from it.
constexpr LONG kUntouched = -99;

struct Write
{
    LONGLONG second; // since the start of the run
    double value;    // NaN: made invalid
    friend bool operator==(const Write&, const Write&) = default;
};

class PMCalendarEvaluationTest : public testing::Test
{
protected:
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }

    // Evaluates every second from `from` for `seconds` seconds and lists what reached the
    // variable.
    std::vector<Write> Run(CPMaker* variable, LONGLONG from, LONGLONG seconds)
    {
        std::vector<Write> writes;
        Reset(variable);
        m_root.BindVariables(FALSE, FALSE, nullptr);
        for (LONGLONG t = 0; t < seconds; ++t)
        {
            m_root.ExecuteAll(CPMCalTimeContext(from + t));
            if (!variable->IsValid())
                writes.push_back({t, std::nan("")});
            else if (variable->GetDouble() != kUntouched)
                writes.push_back({t, variable->GetDouble()});
            else
                continue;
            Reset(variable);
        }
        return writes;
    }

    static void Reset(CPMaker* variable)
    {
        if (variable->IsFloat())
            variable->WriteFloat(kUntouched);
        else
            variable->WriteLong(kUntouched);
    }

    korvo::test::ScheduleVariables m_variables;
    CPMCalendarItemSetArray m_root;
    const LONGLONG m_six = LocalTime(2024, 5, 6, 6, 0, 0);
};

bool SameWrites(const std::vector<Write>& actual, const std::vector<std::pair<LONGLONG, double>>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        const bool invalid = std::isnan(expected[i].second);
        if (actual[i].second != expected[i].first ||
            (invalid ? !std::isnan(actual[i].value) : actual[i].value != expected[i].second))
            return false;
    }
    return true;
}

std::string Describe(const std::vector<Write>& writes)
{
    std::string text;
    for (const Write& write : writes)
        text += std::to_string(write.second) + "=" + std::to_string(write.value) + " ";
    return text;
}

class RecordedErrors : public ConfigurationErrorList
{
public:
    int AddError(const CString& text) override
    {
        m_lines.push_back(text.Str());
        return static_cast<int>(m_lines.size()) - 1;
    }
    std::vector<std::string> m_lines;
};
} // namespace

TEST_F(PMCalendarEvaluationTest, ThreeValuesRepeatedTwiceThenNothing)
{
    CPMaker* level = m_variables.Add("LEVEL");
    m_root.AddItem(MakeItem(
        m_root.Names(),
        {.variable = "LEVEL", .begin = "6:00:00", .period = "0:10:00", .values = "1/2/3", .repeatCount = 2}));
    const std::vector<Write> writes = Run(level, m_six, 7200);
    EXPECT_TRUE(SameWrites(writes, {{0, 1}, {600, 2}, {1200, 3}, {1800, 1}, {2400, 2}, {3000, 3}}))
        << Describe(writes);

    // Unlimited, it cycles as long as the window lasts; an invalid value makes the variable
    // invalid at its step.
    CPMaker* flow = m_variables.Add("FLOW", kValueFloat);
    m_root.AddItem(MakeItem(m_root.Names(), {.variable = "FLOW",
                                             .begin = "6:00:00",
                                             .end = "6:40:00",
                                             .period = "0:10:00",
                                             .values = "1.5//2.25"}));
    const std::vector<Write> flows = Run(flow, m_six, 3600);
    EXPECT_TRUE(SameWrites(flows, {{0, 1.5}, {600, std::nan("")}, {1200, 2.25}, {1800, 1.5}}))
        << Describe(flows);
}

TEST_F(PMCalendarEvaluationTest, OneValueKeepsTheIndexAndANewOccurrenceResetsIt)
{
    CPMaker* level = m_variables.Add("LEVEL");
    CPMCalendarItem* single = m_root.AddItem(MakeItem(
        m_root.Names(), {.variable = "LEVEL", .begin = "6:00:00", .period = "0:20:00", .values = "7"}));
    const std::vector<Write> writes = Run(level, m_six, 3000);
    EXPECT_TRUE(SameWrites(writes, {{0, 7}, {1200, 7}, {2400, 7}})) << Describe(writes);
    EXPECT_EQ(single->m_nIndex, -1);

    // A disabled item writes nothing, but the start of an occurrence still resets its index.
    m_root.DeleteAll();
    CPMCalendarItem* disabled = m_root.AddItem(MakeItem(
        m_root.Names(),
        {.variable = "LEVEL", .begin = "6:00:00", .repeat = "1:00:00", .values = "1/2", .enable = false}));
    disabled->m_nIndex = 1;
    EXPECT_TRUE(Run(level, m_six + 3599, 2).empty());
    EXPECT_EQ(disabled->m_nIndex, -1);
}

TEST_F(PMCalendarEvaluationTest, ASetsOnceItemStandsForTheSetAtItsSecond)
{
    CPMaker* valve = m_variables.Add("VALVE");
    // Periodic every five minutes; an enabled once item at 0 and a disabled one at 10 minutes.
    m_root.AddItem(MakeItem(m_root.Names(),
                            {.variable = "VALVE", .begin = "6:00:00", .period = "0:05:00", .values = "1"}));
    m_root.AddItem(MakeItem(m_root.Names(), {.variable = "VALVE",
                                             .type = CPMCalendarItem::kOnce,
                                             .begin = "6:00:00",
                                             .period = "0:00:00",
                                             .values = "50"}));
    m_root.AddItem(MakeItem(m_root.Names(), {.variable = "VALVE",
                                             .type = CPMCalendarItem::kOnce,
                                             .begin = "6:00:00",
                                             .period = "0:10:00",
                                             .values = "60",
                                             .enable = false}));
    ASSERT_EQ(m_root.GetNode(0)->GetNodeKind(), 1);
    const std::vector<Write> writes = Run(valve, m_six, 1200);
    EXPECT_TRUE(SameWrites(writes, {{0, 50}, {300, 1}, {900, 1}})) << Describe(writes);

    // The description makes the same decisions, a list through its children: one line at 6:00
    // (the once item), none at 6:10 (the disabled one), and the other window's item besides.
    m_root.AddItem(MakeItem(m_root.Names(), {.variable = "VALVE", .begin = "6:10:00", .values = "8"}));
    ASSERT_EQ(m_root.GetNode(0)->GetNodeKind(), 2);
    CString text;
    for (LONGLONG t : {0, 600})
        m_root.GetNode(0)->Describe(CPMCalTimeContext(m_six + t), text);
    int lines = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        lines += text[i] == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 2);
    EXPECT_NE(text.Find("\t50\n"), -1);
    EXPECT_NE(text.Find("\t8\n"), -1);
    EXPECT_EQ(text.Find("\t60\n"), -1);
}

TEST_F(PMCalendarEvaluationTest, WritesCutWholeNumbersAndRoundFloats)
{
    CPMaker* count = m_variables.Add("COUNT");
    CPMaker* flow = m_variables.Add("FLOW", kValueFloat);
    m_root.AddItem(
        MakeItem(m_root.Names(),
                 {.variable = "COUNT", .begin = "6:00:00", .period = "0:00:01", .values = "2.9/-2.9/1e12"}));
    m_root.AddItem(
        MakeItem(m_root.Names(),
                 {.variable = "FLOW", .begin = "6:00:00", .period = "0:00:01", .values = "0.1/1e300"}));
    const std::vector<Write> counts = Run(count, m_six, 3);
    EXPECT_TRUE(SameWrites(counts, {{0, 2}, {1, -2}, {2, 2147483647}})) << Describe(counts);
    const std::vector<Write> flows = Run(flow, m_six, 2);
    EXPECT_TRUE(SameWrites(flows, {{0, static_cast<double>(0.1f)}, {1, static_cast<double>(FLT_MAX)}}))
        << Describe(flows);
}

TEST_F(PMCalendarEvaluationTest, UnboundItemsAreSkipped)
{
    m_root.AddItem(MakeItem(m_root.Names(), {.variable = "GONE", .begin = "6:00:00"}));
    m_root.ExecuteAll(CPMCalTimeContext(m_six)); // nothing to write to, nothing happens
    CString text;
    m_root.GetNode(0)->Describe(CPMCalTimeContext(m_six), text);
    EXPECT_EQ(text.Left(5), "GONE\t"); // but it is described
}

TEST_F(PMCalendarEvaluationTest, RunStartAppliesTheValuesThatCameDueLast)
{
    CPMaker* level = m_variables.Add("LEVEL");
    CPMaker* valve = m_variables.Add("VALVE");
    CPMaker* pump = m_variables.Add("PUMP");
    CPMaker* idle = m_variables.Add("IDLE");
    // Hourly 10, 20, 30 from midnight: at 2:30 the step of 2:00.
    m_root.AddItem(
        MakeItem(m_root.Names(), {.variable = "LEVEL", .period = "1:00:00", .values = "10/20/30"}));
    // A once item passed at 1:00 and one still ahead at 3:00, beside an hourly periodic item of
    // another window: the periodic step of 2:30 came due last.
    m_root.AddItem(
        MakeItem(m_root.Names(),
                 {.variable = "VALVE", .type = CPMCalendarItem::kOnce, .period = "1:00:00", .values = "7"}));
    m_root.AddItem(
        MakeItem(m_root.Names(),
                 {.variable = "VALVE", .type = CPMCalendarItem::kOnce, .period = "3:00:00", .values = "9"}));
    m_root.AddItem(MakeItem(m_root.Names(),
                            {.variable = "VALVE", .begin = "0:30:00", .period = "2:00:00", .values = "4"}));
    // Without the start flag nothing is applied.
    m_root.AddItem(MakeItem(m_root.Names(), {.variable = "PUMP", .values = "5", .start = false}));
    // A run of repetitions that ended at 0:50 still gives its last value.
    m_root.AddItem(MakeItem(m_root.Names(),
                            {.variable = "IDLE", .period = "0:10:00", .values = "1/2/3", .repeatCount = 2}));
    for (CPMaker* variable : {level, valve, pump, idle})
        Reset(variable);
    m_root.BindVariables(FALSE, FALSE, nullptr);
    m_root.m_tLastEvaluation = 12345;
    m_root.ApplyAtStart(LocalTime(2024, 5, 6, 2, 30, 0));
    EXPECT_EQ(m_root.m_tLastEvaluation, 0);
    EXPECT_EQ(level->GetLong(), 30);
    EXPECT_EQ(valve->GetLong(), 4);
    EXPECT_EQ(pump->GetLong(), kUntouched);
    EXPECT_EQ(idle->GetLong(), 3);
}

TEST_F(PMCalendarEvaluationTest, BindingReportsMissingVariablesFiveByName)
{
    CPMaker* here = m_variables.Add("HERE", kValueFloat);
    m_root.AddItem(MakeItem(m_root.Names(), {.variable = "HERE"}));
    for (const char* name : {"M1", "M2", "M3", "M4", "M5", "M6"})
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = name}));
    m_root.Names().AddName("UNUSED"); // no item refers to it: not reported
    RecordedErrors errors;
    EXPECT_EQ(m_root.BindVariables(FALSE, TRUE, &errors), 6);
    ASSERT_EQ(errors.m_lines.size(), 6u);
    EXPECT_EQ(errors.m_lines[0], "Schedules: the variable M1 does not exist.");
    EXPECT_EQ(errors.m_lines[4], "Schedules: the variable M5 does not exist.");
    EXPECT_EQ(errors.m_lines[5], "Schedules: 6 scheduled variables do not exist.");
    // Binding takes the comment and whether the variable holds whole numbers.
    CPMName* entry = m_root.Names().Find("HERE");
    EXPECT_EQ(entry->m_pVariable, here);
    EXPECT_EQ(entry->m_strComment, "comment of HERE");
    EXPECT_EQ(entry->m_bWholeNumber, 0);
    // Unbinding keeps them; without report nothing is added.
    EXPECT_EQ(m_root.BindVariables(TRUE, FALSE, &errors), 0);
    EXPECT_EQ(entry->m_pVariable, nullptr);
    EXPECT_EQ(entry->m_strComment, "comment of HERE");
    EXPECT_EQ(errors.m_lines.size(), 6u);
}

TEST_F(PMCalendarEvaluationTest, VariablesWithoutOperatorSchedulesOncePerVariable)
{
    for (const char* name : {"N1", "N2", "N3", "N4", "N5", "N6"})
    {
        m_variables.Add(name, kValueLong, false);
        // Two items of hardness 4 and one of hardness 2: one line for the variable.
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = name}));
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = name, .begin = "1:00:00"}));
        m_root.AddItem(
            MakeItem(m_root.Names(), {.variable = name, .hardness = CPMCalendarItem::kHardnessValues}));
    }
    m_variables.Add("FINE");
    m_root.AddItem(MakeItem(m_root.Names(), {.variable = "FINE"}));
    m_variables.Add("FIXED", kValueLong, false);
    m_root.AddItem(
        MakeItem(m_root.Names(), {.variable = "FIXED", .hardness = CPMCalendarItem::kHardnessNone}));
    RecordedErrors errors;
    EXPECT_EQ(m_root.BindVariables(FALSE, TRUE, &errors), 0);
    EXPECT_EQ(m_root.CheckOperatorSchedules(TRUE, &errors), 6);
    ASSERT_EQ(errors.m_lines.size(), 6u);
    EXPECT_EQ(errors.m_lines[0],
              "Schedules: the variable N1 has items the operator may change, but it does not allow operator "
              "schedules.");
    EXPECT_EQ(
        errors.m_lines[5],
        "Schedules: 6 variables have items the operator may change, but do not allow operator schedules.");
    EXPECT_EQ(m_root.CheckOperatorSchedules(FALSE, &errors), 0);
}
