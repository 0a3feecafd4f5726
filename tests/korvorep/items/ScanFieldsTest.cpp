// The scan value field and the value-for-scan field: the trigger conditions, the scans opened
// and closed over spans of records by report type, the values taken at the scan's start and at
// the offsets after it, the last field ending the scan, the texts, binding both variables, and
// the stored forms in their versions.
#include "korvorep/items/ScanValue.h"
#include "korvorep/items/Value.h"
#include "korvorep/items/ValueForScan.h"

#include "korvorep/core/EvalState.h"
#include "tests/korvorep/items/ItemBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ReportItemDriver.h"

#include "korvo/util/LocaleFormats.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// 31 January 2024, 00:00 universal time (the tests' zone).
constexpr DWORD kMidnight = 1706659200;

// Builds an absolute moment on the test day; At(10, 1) is kMidnight + 36060. Spans and expected
// scan times use the same scale, so they can be compared directly.
DWORD At(int hours, int minutes, int seconds = 0)
{
    return kMidnight + static_cast<DWORD>(hours * 3600 + minutes * 60 + seconds);
}

// One record: the trigger's value and the own variable's (invalid when `ownInvalid`).
struct Rec
{
    // An absolute moment as At makes it. The record lasts until the moment of the next one, so a
    // list must be in rising order.
    DWORD at;
    LONG trigger;
    LONG own = 0;
    bool ownInvalid = false;
};

// A printed scan: its start, the planned end and the field's texts at the moment it ended.
struct Scan
{
    // The moments are taken from the shared evaluation state and the texts from the fields. `time`
    // and `value` belong to the scan field, and `values` has one entry per value-for-scan field in
    // the order they were given.
    DWORD start;
    DWORD end;
    std::string time;
    std::string value;
    std::vector<std::string> values;
};

// Drives a scan report as the engine does: while no interval is open the scan field gets the
// spans; while one is open the value-for-scan fields do; an ended interval is printed and
// (type 4) the results are cleared for the next scan.
class ScanRun
{
public:
    ScanRun(LONG type, LONG argument, std::vector<CValueForScan*> fields = {}) : m_fields(std::move(fields))
    {
        // The scan fields work together through this shared state, so each run starts from a fresh
        // one and nothing of an earlier interval is left.
        GetEvalState() = ReportEvalState{};
        GetEvalState().reportType = type;
        GetEvalState().typeArgument = argument;
        GetEvalState().noCurrentValues = FALSE;
        GetEvalState().evalStart = At(0, 0);
        // Far beyond the records of the tests, so that the end of the evaluation period does not
        // cut off a scan.
        GetEvalState().evalEnd = 0xFFFFFFF0u;
        // The state keeps plain pointers, through which the value-for-scan fields are found when a
        // scan opens. The fields therefore have to outlive this object, which is why the test
        // declares them before it.
        for (CValueForScan* field : m_fields)
            GetEvalState().valueForScanItems.push_back(field);
    }
    ~ScanRun() { GetEvalState() = ReportEvalState{}; }

    std::vector<Scan> Run(CScanValue& scan, const std::vector<Rec>& records)
    {
        // The variables must exist before the binding below looks them up by name. Later calls
        // with the same names set new values on the variables already bound.
        m_driver.LongVariable("LEVEL", 0);
        m_driver.LongVariable("FLOW", 0);
        EXPECT_TRUE(scan.BindVariables(m_driver.m_variables));
        for (CValueForScan* field : m_fields)
            field->BindVariables(m_driver.m_variables);
        scan.ClearResults();
        for (CValueForScan* field : m_fields)
            field->ClearResults();
        std::vector<Scan> scans;
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            const Rec& r = records[i];
            m_driver.LongVariable("LEVEL", r.trigger);
            m_driver.LongVariable("FLOW", r.own);
            // Placed after the value is set, because setting a value makes the variable valid
            // again.
            m_driver.SetInvalid("FLOW", r.ownInvalid);
            const DWORD next = i + 1 < records.size() ? records[i + 1].at : r.at + 1;
            ReportEvalState& state = GetEvalState();
            // While an interval is open the scan field sees no spans. A trigger that falls back to
            // normal during that time goes unnoticed by it until the interval has ended.
            if (!state.intervalOpen)
                scan.ProcessRecord(r.at, next, kKindValues, kKindValues);
            // A second test and not an else: the record that opens the interval also goes to the
            // value-for-scan fields, so a field with offset 0 takes its value from the very span
            // that started the scan.
            if (state.intervalOpen && !state.intervalEnded)
            {
                for (CValueForScan* field : m_fields)
                    field->ProcessRecord(r.at, next, kKindValues, kKindValues);
            }
            if (state.intervalEnded)
            {
                // The texts have to be read before the results are cleared a few lines below,
                // since clearing takes away the values they are made from.
                Scan printed{state.evalStart, state.plannedEnd, Text(scan, 1), Text(scan, 2), {}};
                for (CValueForScan* field : m_fields)
                    printed.values.push_back(Text(*field, 2));
                scans.push_back(printed);
                // Both flags go down together, so that the next record reaches the scan field
                // again and is not printed as an ended scan.
                state.intervalOpen = FALSE;
                state.intervalEnded = FALSE;
                state.evalStart = r.at;
                scan.ClearResults();
                for (CValueForScan* field : m_fields)
                    field->ClearResults();
                // Only type 4 goes on to look for further scans; the other types finish with the
                // first one printed.
                if (state.reportType != 4)
                    break;
            }
        }
        return scans;
    }

    // Prints the field in another output mode for one call and puts its own mode back. Mode 1
    // gives the time and mode 2 the value, in both kinds of field.
    template <class Field> static std::string Text(Field& field, WORD mode)
    {
        const WORD kept = field.m_outputMode;
        field.m_outputMode = mode;
        CString text;
        field.GetValueText(text, 0);
        field.m_outputMode = kept;
        return text.GetString();
    }

    ReportItemDriver m_driver{At(0, 0), At(23, 0)};

private:
    std::vector<CValueForScan*> m_fields;
};

// FLOW is the variable whose value is printed and LEVEL the one that triggers. The limits are
// stored as raw bits, so a negative limit keeps its pattern and reads back with its sign.
CScanValue ScanField(WORD condition, LONG low, LONG high)
{
    CScanValue scan;
    scan.m_strVarName = "FLOW";
    scan.m_strVarName2 = "LEVEL";
    scan.m_condition = condition;
    scan.m_lowLimit = static_cast<DWORD>(low);
    scan.m_highLimit = static_cast<DWORD>(high);
    return scan;
}

class ScanFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
    }
    // Some tests change the shared state without a ScanRun, whose destructor would reset it, so it
    // is reset here as well.
    void TearDown() override { GetEvalState() = ReportEvalState{}; }
};
} // namespace

TEST_F(ScanFieldsTest, TheTriggerConditions)
{
    const struct
    {
        const char* name;
        WORD condition;
        LONG valueType;
        std::vector<LONG> values;
        // One answer per value in order, 1 when the condition is met. The reference of conditions
        // 1 to 3 is the first value and does not move: with 5, 5, 6, 5, 7 the fourth value answers
        // 0, because it is compared with the first 5 and not with the 6 before it.
        std::vector<int> answers;
    } cases[] = {
        {"outside 0..100: -1 and 101, not the limits", 0, 1, {-1, 0, 50, 100, 101}, {1, 0, 0, 0, 1}},
        {"changed: the first value is the reference for good", 1, 1, {5, 5, 6, 5, 7}, {0, 0, 1, 0, 1}},
        {"above the reference", 2, 1, {5, 6, 4, 5}, {0, 1, 0, 0}},
        {"below the reference", 3, 1, {5, 6, 4, 5}, {0, 0, 1, 0}},
        {"a value type of neither kind answers 0", 0, 3, {-1, 101}, {0, 0}},
        {"a condition above 3 answers 0", 5, 1, {5, 6}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportItemDriver driver(At(0, 0), At(1, 0));
        driver.LongVariable("FLOW", 0);
        driver.LongVariable("LEVEL", 0);
        // A new field for each case, because the reference is kept for as long as the field lives.
        CScanValue scan = ScanField(c.condition, 0, 100);
        scan.m_valueType = c.valueType;
        ASSERT_TRUE(scan.BindVariables(driver.m_variables));
        std::vector<int> answers;
        for (LONG v : c.values)
        {
            driver.LongVariable("LEVEL", v);
            answers.push_back(scan.TestCondition() ? 1 : 0);
        }
        EXPECT_EQ(answers, c.answers);
        // The last value is tested once more after clearing. In the change case 7 must answer 1
        // again; had clearing dropped the reference 5, the 7 would become the new reference and
        // answer 0.
        scan.ClearResults();
        driver.LongVariable("LEVEL", c.values.back());
        EXPECT_EQ(scan.TestCondition() ? 1 : 0, c.answers.back()) << "the reference outlives ClearResults";
    }
    // Float limits, and an invalid trigger.
    ReportItemDriver driver(At(0, 0), At(1, 0));
    driver.Variable("FLOW", 0.0f);
    driver.Variable("LEVEL", 7.5f);
    CScanValue scan = ScanField(0, 0, 0);
    // Type 2 makes the limits float patterns, here a band from 0.5 to 7.0. 7.5 lies outside and
    // triggers, 6.9 lies inside and does not.
    scan.m_valueType = 2;
    scan.m_lowLimit = std::bit_cast<DWORD>(0.5f);
    scan.m_highLimit = std::bit_cast<DWORD>(7.0f);
    ASSERT_TRUE(scan.BindVariables(driver.m_variables));
    EXPECT_TRUE(scan.TestCondition());
    driver.Variable("LEVEL", 6.9f);
    EXPECT_FALSE(scan.TestCondition());
    // 9.0 would trigger, so the false answer below can only come from the invalid mark, which is
    // set after the value.
    driver.Variable("LEVEL", 9.0f);
    driver.SetInvalid("LEVEL", TRUE);
    EXPECT_FALSE(scan.TestCondition());
}

TEST_F(ScanFieldsTest, BothVariablesAreBoundTogetherEachTime)
{
    ReportItemDriver driver(At(0, 0), At(1, 0));
    driver.LongVariable("FLOW", 1);
    CScanValue scan = ScanField(0, 0, 100);
    // FLOW exists, but the binding is all or nothing: without LEVEL the pointer to FLOW has to be
    // null too, so the field is never left half bound.
    EXPECT_FALSE(scan.BindVariables(driver.m_variables)) << "no trigger variable";
    EXPECT_EQ(scan.m_pVariable, nullptr);
    EXPECT_EQ(scan.m_pTrigger, nullptr);
    driver.LongVariable("LEVEL", 1);
    EXPECT_TRUE(scan.BindVariables(driver.m_variables));
    EXPECT_EQ(scan.m_pTrigger, driver.m_variables["LEVEL"].get());
    // A second set of variables with the same names. Binding must move both pointers over to it,
    // or the field would go on reading the variables of the first set.
    CPMakerNameMap other;
    other["FLOW"] = std::make_unique<CPMaker>();
    other["LEVEL"] = std::make_unique<CPMaker>();
    EXPECT_TRUE(scan.BindVariables(other)) << "bound anew, unlike the base";
    EXPECT_EQ(scan.m_pTrigger, other["LEVEL"].get());

    // The attach form makes both from the configured variables and queues both.
    CPMakerConf flow;
    flow.m_strName = "FLOW";
    CPMakerConf level;
    level.m_strName = "LEVEL";
    // The map only points to the two local configurations, so they have to stay alive while the
    // variables are made from them.
    const CPMakerConfMap configured{{"FLOW", &flow}, {"LEVEL", &level}};
    CPMakerNameMap made;
    CPMakerReadList readList;
    EXPECT_TRUE(scan.AttachVariablesQueued(made, configured, readList));
    // One entry for each of the two variables, so that the trigger is read together with the
    // printed value. The test stops here if the count is wrong.
    ASSERT_EQ(readList.size(), 2u);
    EXPECT_EQ(scan.m_pVariable, made["FLOW"].get());
    EXPECT_EQ(scan.m_pTrigger, made["LEVEL"].get());
    EXPECT_EQ(scan.m_strVarName, "FLOW") << "the names are back in their places";
}

// Without value-for-scan fields a scan has nothing to wait for: it ends at the moment it starts,
// with the value of the record that triggered it.
TEST_F(ScanFieldsTest, ScansByReportTypeWithoutValueForScanFields)
{
    // LEVEL outside 0..100 at 10:01-10:02, 10:04, 10:06-10:07 (three rising edges).
    const std::vector<Rec> records = {
        {At(10, 0), 50, 1},  {At(10, 1), 150, 2}, {At(10, 2), 160, 3}, {At(10, 3), 50, 4},
        {At(10, 4), 150, 5}, {At(10, 5), 50, 6},  {At(10, 6), -5, 7},  {At(10, 7), -6, 8},
    };
    const struct
    {
        const char* name;
        LONG type;
        // For type 6 the number of the scan to evaluate, counted from 1. The cases of types 4 and
        // 5 pass 0.
        LONG argument;
        // The record at 10:02 still lies outside the limits but starts no scan, since the
        // condition was already met at 10:01. The return to 50 at 10:03 is what makes 10:04 a new
        // start. The record at 10:07 is passed over for the same reason as 10:02.
        std::vector<std::string> starts;
        std::vector<std::string> values;
    } cases[] = {
        {"type 4: every span true after a false one is a one-moment scan",
         4,
         0,
         {"10:01:00", "10:04:00", "10:06:00"},
         {"2", "5", "7"}},
        {"type 6, scan 3: the first two edges are counted, not evaluated", 6, 3, {"10:06:00"}, {"7"}},
        {"type 6, scan 2", 6, 2, {"10:04:00"}, {"5"}},
        {"type 5 ends with the first scan", 5, 0, {"10:01:00"}, {"2"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the scan field remembers across ClearResults whether
        // the condition was met before, and one case would otherwise influence the next.
        CScanValue scan = ScanField(0, 0, 100);
        ScanRun run(c.type, c.argument);
        const std::vector<Scan> scans = run.Run(scan, records);
        std::vector<std::string> starts;
        std::vector<std::string> values;
        for (const Scan& s : scans)
        {
            starts.push_back(s.time);
            values.push_back(s.value);
            // The planned end is the start plus the offset of the last value-for-scan field. There
            // is none here, so both moments are equal.
            EXPECT_EQ(s.end, s.start) << "planned end at the scan's own moment";
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(ScanFieldsTest, ValueForScanFieldsTakeTheirValuesAfterTheStart)
{
    // Three fields at +0, +60 and +300 s; the 300-s field is the last one.
    CValueForScan at0;
    CValueForScan at60;
    CValueForScan at300;
    CValueForScan* fields[] = {&at0, &at60, &at300};
    const WORD offsets[] = {0, 60, 300};
    for (int i = 0; i < 3; ++i)
    {
        fields[i]->m_strVarName = "FLOW";
        fields[i]->m_offset = offsets[i];
    }
    // Marks the field whose value ends the interval. It has to be the one with the largest offset,
    // or the interval would end before the later values were taken.
    at300.m_lastField = 1;
    CScanValue scan = ScanField(0, 0, 100);
    ScanRun run(4, 0, {&at0, &at60, &at300});
    // The first scan starts at 10:01. The 60-s field is due at 10:02, where FLOW is invalid, and
    // takes 4 at 10:02:30; the 300-s field is due at 10:06 and takes 6. The record at 10:07 is the
    // first the scan field sees after that, and its 50 is needed to make 11:00 a new start.
    const std::vector<Scan> scans = run.Run(scan, {
                                                      {At(10, 0), 50, 1},
                                                      {At(10, 1), 150, 2},
                                                      {At(10, 2), 150, 3, true},
                                                      {At(10, 2, 30), 150, 4},
                                                      {At(10, 5), 50, 5, true},
                                                      {At(10, 6), 50, 6},
                                                      {At(10, 7), 50, 7},
                                                      {At(11, 0), 150, 8},
                                                      {At(11, 10), 150, 9},
                                                  });
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0].time, "10:01:00");
    EXPECT_EQ(scans[0].end, At(10, 6)) << "the planned end: start + 300 s";
    EXPECT_EQ(scans[0].values, (std::vector<std::string>{"2", "4", "6"}))
        << "+60 s invalid: the next valid span; +300 s invalid: the interval ends at the next valid one";
    EXPECT_EQ(scans[1].time, "11:00:00");
    // The record at 11:00 covers 11:01 and 11:05 but begins before them. A field takes the first
    // valid span that begins at or after its due moment, so both later fields take 9 from the
    // record at 11:10.
    EXPECT_EQ(scans[1].values, (std::vector<std::string>{"8", "9", "9"}));
}

TEST_F(ScanFieldsTest, TheValueForScanFieldsPrintsTheDueMomentOnceItHasItsValue)
{
    ReportItemDriver driver(At(10, 0), At(11, 0));
    driver.LongVariable("FLOW", 0);
    CValueForScan field;
    field.m_strVarName = "FLOW";
    field.m_offset = 60;
    ASSERT_TRUE(field.BindVariables(driver.m_variables));
    field.ClearResults();
    // Gives the field the start of the scan; with an offset of 60 s its value is due at 10:01.
    field.SetScanTime(At(10, 0), TRUE);
    for (WORD mode : {0, 1, 2})
    {
        field.m_outputMode = mode;
        // Filled beforehand, so that the check fails if the field leaves the text untouched and
        // does not empty it.
        CString text = "x";
        field.GetValueText(text, 0);
        EXPECT_EQ(text, "") << "before the value, mode " << mode;
    }
    driver.SetInvalid("FLOW", TRUE);
    // This span begins exactly at the due moment, so only the invalid variable keeps the field
    // from taking its value.
    driver.Span(field, At(10, 1), At(10, 2), kKindValues, kKindValues);
    EXPECT_FALSE(field.HasTakenValue());
    // Setting the value also lifts the invalid mark, so the next span can deliver it.
    driver.LongVariable("FLOW", -42);
    driver.Span(field, At(10, 3), At(10, 4), kKindValues, kKindValues);
    EXPECT_TRUE(field.HasTakenValue());
    field.m_outputMode = 1;
    CString text;
    field.GetValueText(text, 0);
    EXPECT_EQ(text, "10:01:00") << "the due moment, not the span's";
    field.m_outputMode = 2;
    // The digits pad the number without counting the sign, so -42 becomes -0042.
    field.m_digits = 4;
    field.GetValueText(text, 0);
    EXPECT_EQ(text, "-0042");
    EXPECT_FALSE(GetEvalState().intervalEnded) << "not the last field";

    // A field without a variable: the last one ends the interval at the first span from its moment.
    GetEvalState().intervalEnded = FALSE;
    CValueForScan unbound;
    unbound.m_offset = 10;
    unbound.m_lastField = 1;
    // Puts the field into the shared list, where the planned end is worked out: 10:00:00 plus 10
    // s.
    GetEvalState().valueForScanItems = {&unbound};
    unbound.SetScanTime(At(10, 0), TRUE);
    EXPECT_EQ(GetEvalPlannedEnd(), At(10, 0, 10));
    // This span ends before the due moment 10:00:10 and must not end the interval. The next one
    // begins at 10:00:12, is the first to start after it, and does.
    unbound.ProcessRecord(At(10, 0, 5), At(10, 0, 9), kKindValues, kKindValues);
    EXPECT_FALSE(GetEvalState().intervalEnded);
    unbound.ProcessRecord(At(10, 0, 12), At(10, 0, 20), kKindValues, kKindValues);
    EXPECT_TRUE(GetEvalState().intervalEnded);
    // The list holds a plain pointer to a local field, so it is emptied before that field goes out
    // of scope.
    GetEvalState().valueForScanItems.clear();

    // Sharing: the same variable and offset.
    CValueForScan later;
    later.m_strVarName = "FLOW";
    later.m_offset = 60;
    // With the same variable and the same offset the later field follows the first one. A
    // difference of a single second in the offset, as below, leaves a field on its own.
    later.ShareResultsWith(&field);
    EXPECT_TRUE(later.IsDriven());
    CValueForScan elsewhere;
    elsewhere.m_strVarName = "FLOW";
    elsewhere.m_offset = 61;
    elsewhere.ShareResultsWith(&field);
    EXPECT_FALSE(elsewhere.IsDriven());
}

// Separates the start of a scan from the taking of its value. The spans are fed by hand and not
// through Run, so that the state between the two can be checked.
TEST_F(ScanFieldsTest, AnInvalidOwnVariableDelaysTheScansValuesAndDrivesTheGroupThen)
{
    CScanValue scan = ScanField(0, 0, 100);
    CValue driven;
    driven.m_strVarName = "FLOW";
    scan.AddDrivenItem(&driven);
    ScanRun run(5, 0);
    ReportEvalState& state = GetEvalState();
    run.m_driver.LongVariable("LEVEL", 0);
    run.m_driver.LongVariable("FLOW", 0);
    ASSERT_TRUE(scan.BindVariables(run.m_driver.m_variables));
    driven.BindVariables(run.m_driver.m_variables);
    scan.ClearResults();
    run.m_driver.LongVariable("LEVEL", 150);
    // Only the field's own variable is invalid. The trigger is valid and outside its limits, so
    // the interval opens, but it can neither take a value nor end.
    run.m_driver.SetInvalid("FLOW", TRUE);
    scan.ProcessRecord(At(10, 0), At(10, 1), kKindValues, kKindValues);
    EXPECT_TRUE(state.intervalOpen);
    EXPECT_FALSE(state.intervalEnded);
    EXPECT_FALSE(scan.HasTakenValues());
    run.m_driver.LongVariable("FLOW", 33);
    // The scan field itself gets the second span too, although the interval is open, since it
    // still owes its value. It takes 33, moves the start of the scan to 10:01 and ends the
    // interval.
    scan.ProcessRecord(At(10, 1), At(10, 2), kKindValues, kKindValues);
    EXPECT_TRUE(state.intervalEnded);
    EXPECT_EQ(ScanRun::Text(scan, 1), "10:01:00") << "the scan's start is the later span's";
    EXPECT_EQ(ScanRun::Text(scan, 2), "33");
    // Two spans took part in this scan, but it is counted once.
    EXPECT_EQ(scan.m_scanCounter, 1);
}

// Both field types are checked in the same two steps: the bytes written now must equal a stream
// built by hand, and streams of several versions must load into the same settings.
TEST_F(ScanFieldsTest, TheStoredFormsInTheirVersions)
{
    CScanValue scan = ScanField(CScanValue::kBelow, -1, 300);
    const RECT rect{3, 4, 83, 24};
    scan.SetRect(&rect);
    scan.m_textColour = RGB(1, 2, 3);
    scan.m_bkColour = RGB(4, 5, 6);
    scan.m_altFormat = 1;
    scan.m_outputMode = CScanValue::kOutValue;
    scan.m_decimals = 3;
    scan.m_digits = 5;
    scan.m_hAlign = 0;
    scan.m_logFont = TestFont("Arial", -13);
    const BaseRecord base{"FLOW", 0, 3, 4, 83, 24, 0};
    // Builds the stream for one version. The trigger's name follows the base and the two packed
    // words, and the lower limit comes before the upper one. The font changes its form at version
    // 250, and the mask flag with its text is there from version 314 on.
    const auto scanBytes = [&](int version, unsigned valueType, DWORD low, DWORD high) {
        ArchiveBytes bytes;
        AppendBase(bytes, base, version);
        bytes.U32(RGB(1, 2, 3) | (valueType << 24) | (1u << 27))
            .U32(RGB(4, 5, 6) | (2u << 26) | (2u << 28) | (3u << 30));
        bytes.U16(3).Str("LEVEL").U16(0xFFFF).U16(10).U16(0).U16(5).U32(low).U32(high);
        AppendLogFont(bytes, scan.m_logFont, version >= 250);
        if (version >= 314)
            bytes.U8(0).Str("");
        return bytes.Get();
    };
    EXPECT_EQ(StoredBytes(scan), scanBytes(323, 1, 0xFFFFFFFF, 300));
    // Before version 250 only the low 16 bits of a limit count, with their sign: 0xFFFF is -1, and
    // 0x0001012C loses its high half and gives 300. Version 313 reads the same two patterns in
    // full as 65535 and 65836.
    const struct
    {
        int version;
        unsigned valueType;
        DWORD low;
        DWORD high;
        LONG readLow;
        LONG readHigh;
    } scanCases[] = {
        {222, 0, 0x0000FFFF, 0x0001012C, -1, 300},
        {249, 0, 0x1234FFFF, 0x0000012C, -1, 300},
        {313, 1, 0x0000FFFF, 0x0001012C, 0xFFFF, 0x1012C},
        {323, 1, 0xFFFFFFFF, 300, -1, 300},
    };
    for (const auto& c : scanCases)
    {
        SCOPED_TRACE(c.version);
        CScanValue read;
        // Set beforehand to show that loading closes a scan left open, since an open scan belongs
        // to a running evaluation and not to the document.
        read.m_scanOpen = 1;
        LoadAtVersion(read, scanBytes(c.version, c.valueType, c.low, c.high), c.version);
        // Older streams carry 0 here, which has to be read as whole numbers because neither kind
        // of condition test would answer for a type 0.
        EXPECT_EQ(read.m_valueType, 1);
        EXPECT_EQ(read.LongLow(), c.readLow);
        EXPECT_EQ(read.LongHigh(), c.readHigh);
        EXPECT_EQ(read.m_strVarName2, "LEVEL");
        EXPECT_EQ(read.m_condition, CScanValue::kBelow);
        EXPECT_EQ(read.m_outputMode, CScanValue::kOutValue);
        EXPECT_EQ(read.m_scanOpen, 0);
        EXPECT_EQ(read.m_altFormat, 1);
    }

    CValueForScan field;
    field.SetRect(&rect);
    field.m_strVarName = "FLOW";
    field.m_textColour = RGB(1, 2, 3);
    field.m_bkColour = RGB(4, 5, 6);
    field.m_transparent = 1;
    field.m_valueType = 2;
    field.m_outputMode = 1;
    // The largest offset of 12 hours. It fits into the unsigned 16 bits of the stream but would
    // turn negative if it were read as signed.
    field.m_offset = 43200;
    field.m_decimals = 2;
    field.m_lastField = 1;
    field.m_logFont = TestFont("Arial", -13);
    // The counterpart for the value-for-scan field. The font and mask rules are the same as for
    // the scan field, but there are no limits and no second name; the offset is the last number
    // before the font.
    const auto fieldBytes = [&](int version, unsigned valueType) {
        ArchiveBytes bytes;
        AppendBase(bytes, base, version);
        bytes.U32(RGB(1, 2, 3) | (valueType << 24) | (1u << 26))
            .U32(RGB(4, 5, 6) | (2u << 24) | (2u << 26) | (1u << 28));
        bytes.U16(2).U16(0xFFFF).U16(10).U16(0).U16(0).U16(43200);
        AppendLogFont(bytes, field.m_logFont, version >= 250);
        if (version >= 314)
            bytes.U8(0).Str("");
        return bytes.Get();
    };
    EXPECT_EQ(StoredBytes(field), fieldBytes(323, 2));
    // Two versions before 250 and two from there on, of which only the last one carries the mask.
    for (int version : {222, 249, 313, 323})
    {
        SCOPED_TRACE(version);
        CValueForScan read;
        // Set beforehand, so that the check below shows the flag being reset by loading and not
        // just left at its default.
        read.m_lastField = 1;
        LoadAtVersion(read, fieldBytes(version, version < 250 ? 0 : 2), version);
        EXPECT_EQ(read.m_valueType, version < 250 ? 1 : 2) << "value type 0 reads as long";
        EXPECT_EQ(read.m_offset, 43200);
        EXPECT_EQ(read.m_outputMode, 1);
        EXPECT_EQ(read.m_transparent, 1);
        EXPECT_EQ(read.m_lastField, 0) << "never read from a document";
    }
}
