// The process-variable columns over real variables: the thirteen columns' captions and texts,
// the value column's text, style, editing rights, parsing of typed values and writes with their
// read-back check, the three change records and the eight sort orders.
#include "korvo/tools/detail/PMColumn.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/Station.h"
#include "korvo/tools/detail/InpOverChange.h"
#include "korvo/tools/detail/PMSort.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include "platform/base/Profile.h"

#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pm_column_test
{
class PMColumnTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare captions and sort names with literal English texts, so the English
        // library has to be loaded before a column is made.
        korvo::test::LoadEnglishLanguageLibrary();
        // The regional settings are fixed before BuildLocaleFormats is called, so that the date
        // and time forms do not depend on the machine the test runs on.
        WriteProfileString("intl", "sShortDate", "d.M.yyyy");
        WriteProfileString("intl", "sDate", ".");
        WriteProfileString("intl", "sTime", ":");
        BuildLocaleFormats();
        // This state is shared by the whole program and one test changes both fields, so each test
        // starts again from access level 0 and run mode.
        CMainFrameState& state = GetMainFrameState();
        state.m_accessLevel = 0;
        state.m_runFlag = 1;
    }

    // An internal variable holding a value with a good quality.
    CPMaker& Long(const char* name, LONG value)
    {
        CPMaker& variable = Make(name, kValueLong);
        variable.SetLong(value);
        // With this quality GetValueState reports a valid value. A test that needs another state
        // overwrites the quality afterwards.
        variable.SetStoredQuality(CPMaker::kQualityGood);
        return variable;
    }
    CPMaker& Float(const char* name, float value)
    {
        CPMaker& variable = Make(name, kValueFloat);
        variable.SetFloat(value);
        variable.SetStoredQuality(CPMaker::kQualityGood);
        return variable;
    }
    CPMaker& Make(const char* name, int valueType)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->PMakerType = 0x81;
        variable->Flags.ConstType = valueType;
        variable->SetText(kPMakerName, name);
        // The vector holds pointers, so the reference returned below stays valid when later
        // variables make the vector grow. Holding the variables by value would break the
        // references the tests keep.
        m_variables.push_back(std::move(variable));
        return *m_variables.back();
    }
    // A row is the variable's address in the form the columns take it. The variable must therefore
    // live as long as the row is used.
    static DWORD_PTR Row(CPMaker& variable) { return reinterpret_cast<DWORD_PTR>(&variable); }

    std::vector<std::unique_ptr<CPMaker>> m_variables;
};

TEST_F(PMColumnTest, TheThirteenColumnsHaveTheirCaptionsIdsAndWidths)
{
    struct Case
    {
        std::unique_ptr<CPMColumn> column;
        const char* caption;
        int id;
    };
    // The table runs in the order of the ids, 0 to 12. An inserted or reordered column shows up as
    // a wrong id next to its caption.
    Case cases[13] = {
        {std::make_unique<CPMColumn_Date>(), "Date", 0},
        {std::make_unique<CPMColumn_Time>(), "Time", 1},
        {std::make_unique<CPMColumn_Name>(), "Name", 2},
        {std::make_unique<CPMColumn_Value>(), "Value", 3},
        {std::make_unique<CPMColumn_PhysicalUnit>(), "Unit", 4},
        {std::make_unique<CPMColumn_Quality>(), "Quality", 5},
        {std::make_unique<CPMColumn_Comment>(), "Comment", 6},
        {std::make_unique<CPMColumn_Type>(), "Type", 7},
        {std::make_unique<CPMColumn_Station>(), "Station", 8},
        {std::make_unique<CPMColumn_Buffer>(), "Data block", 9},
        {std::make_unique<CPMColumn_Offset>(), "Offset", 10},
        {std::make_unique<CPMColumn_Bit>(), "Bit", 11},
        {std::make_unique<CPMColumn_DDE_OPC_Item>(), "DDE/OPC item", 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        EXPECT_STREQ(c.column->m_strCaption, c.caption);
        EXPECT_EQ(c.column->m_nId, c.id);
        // A new column starts with the same width, 100, and the position -1, whatever its kind.
        EXPECT_EQ(c.column->m_nWidth, 100);
        EXPECT_EQ(c.column->m_nPosition, -1);
    }
}

TEST_F(PMColumnTest, CellTextsOfTheDescriptiveColumns)
{
    // The station lives on the stack, while the block and the variable come from new and are
    // handed over by AddDbs and AddVariable. The test deletes neither of them.
    CStation station;
    station.StationName = "PLC1";
    auto* block = new CDbs(&station);
    block->BufferName = "DB7";
    station.AddDbs(block);
    auto* device = new CPMaker;
    device->PMakerType = 3;
    // The highest 16-bit address. Read as a signed number it would be -1, so it shows whether the
    // column treats it as unsigned.
    device->Offset = 0xFFFF;
    device->Flags.PropBit = 3;
    device->SetText(kPMakerName, "LEVEL");
    device->SetText(kTextComment, "Tank level");
    device->SetText(kPhysicalUnit, "m");
    device->SetText(kDDEItemName, "Tank.Level");
    block->AddVariable(device);

    // The counterpart to the device variable: it shows what the columns make of missing data. The
    // texts come out empty, but the offset and the bit still show four zeros.
    CPMaker& bare = Long("BARE", 1); // no texts, no block, no value time

    struct Case
    {
        std::unique_ptr<CPMColumn> column;
        const char* device;
        const char* bare;
    };
    Case cases[] = {
        {std::make_unique<CPMColumn_Name>(), "LEVEL", "BARE"},
        {std::make_unique<CPMColumn_Comment>(), "Tank level", ""},
        {std::make_unique<CPMColumn_PhysicalUnit>(), "m", ""},
        {std::make_unique<CPMColumn_DDE_OPC_Item>(), "Tank.Level", ""},
        {std::make_unique<CPMColumn_Station>(), "PLC1", ""},
        {std::make_unique<CPMColumn_Buffer>(), "DB7", ""},
        // The address is unsigned: 0xFFFF never shows as a negative number.
        {std::make_unique<CPMColumn_Offset>(), "FFFF", "0000"},
        {std::make_unique<CPMColumn_Bit>(), "0003", "0000"},
        {std::make_unique<CPMColumn_Type>(), device->GetTypeName(), bare.GetTypeName()},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.column->m_strCaption.GetString());
        // Filled beforehand, so a column with nothing to show has to clear the text; leaving it
        // alone would keep "stale" and fail.
        CString text = "stale";
        c.column->GetCellText(Row(*device), text);
        EXPECT_STREQ(text, c.device);
        text = "stale";
        c.column->GetCellText(Row(bare), text);
        EXPECT_STREQ(text, c.bare);
    }

    // Without a value time the date and time are empty; with one they follow the regional
    // forms.
    CString date = "stale";
    CString time = "stale";
    // A value time of -1 means that there is none. Checking it first makes sure that the empty
    // texts below come from that state.
    ASSERT_EQ(bare.GetValueTime(), -1);
    CPMColumn_Date().GetCellText(Row(bare), date);
    CPMColumn_Time().GetCellText(Row(bare), time);
    EXPECT_STREQ(date, "");
    EXPECT_STREQ(time, "");
    // The same variable is used again, so only the value time can account for the texts that now
    // appear.
    bare.SetValueTime(1700000000);
    CPMColumn_Date().GetCellText(Row(bare), date);
    CPMColumn_Time().GetCellText(Row(bare), time);
    EXPECT_EQ(date, CLocaleTime(1700000000).FormatShortDate());
    // The expected text comes from the same four flags that the time column is held to; changing
    // the column's form of the time means changing them here as well.
    EXPECT_EQ(time, CLocaleTime(1700000000).FormatTime(TRUE, TRUE, FALSE, FALSE));
    // Two empty texts would also have passed the comparisons above, so both are checked for having
    // content.
    EXPECT_FALSE(date.IsEmpty());
    EXPECT_FALSE(time.IsEmpty());

    CString quality;
    CPMColumn_Quality().GetCellText(Row(bare), quality);
    EXPECT_EQ(quality, bare.GetQualityText());
}

// The text of many rows appends each cell straight to one buffer: it must equal the cell text
// for every column and every kind of variable, appended after what is already there.
TEST_F(PMColumnTest, AppendedTextsEqualTheCellTexts)
{
    CStation station;
    station.StationName = "PLC1";
    auto* block = new CDbs(&station);
    block->BufferName = "DB7";
    station.AddDbs(block);
    auto* device = new CPMaker;
    device->PMakerType = 3;
    device->Offset = 0xFFFF;
    device->Flags.PropBit = 3;
    device->SetText(kPMakerName, "LEVEL");
    device->SetText(kTextComment, "Tank level");
    device->SetText(kPhysicalUnit, "m");
    device->SetText(kDDEItemName, "Tank.Level");
    block->AddVariable(device);

    // The lowest 32-bit value gives the longest decimal text, -2147483648 with 11 characters,
    // which a buffer sized too tightly would not hold.
    CPMaker& timed = Long("TIMED", INT32_MIN);
    timed.SetValueTime(1700000000);
    // Mixes digits and letters, so that both the digits and the case of the hexadecimal address
    // must agree in the two paths.
    timed.Offset = 0x1A2B;
    CPMaker& program = Long("PROGRAM", 42);
    program.SetStoredQuality(CPMaker::kQualityGood | CPMaker::kQualityByProgram);
    CPMaker& bad = Long("BAD", -7);
    // Further quality bits beside the bad state make the quality text differ from that of a
    // plainly bad variable.
    bad.SetStoredQuality(CPMaker::kQualityBad | 0x200);
    // Small enough to be written with an exponent, a form that the other numbers in this list do
    // not reach.
    CPMaker& floating = Float("FLOAT", 1.5e-7f);
    CPMaker& text = Make("TEXT", kValueText);
    text.SetValueText("open");
    text.SetStoredQuality(0x40 | 0x14 | 2);
    // Only the first has a station and a block. The others take the paths for a missing owner, and
    // between them they cover long, float and text values.
    CPMaker* variables[] = {device, &timed, &program, &bad, &floating, &text};

    std::vector<std::unique_ptr<CPMColumn>> columns;
    columns.push_back(std::make_unique<CPMColumn_Date>());
    columns.push_back(std::make_unique<CPMColumn_Time>());
    columns.push_back(std::make_unique<CPMColumn_Name>());
    columns.push_back(std::make_unique<CPMColumn_Value>());
    columns.push_back(std::make_unique<CPMColumn_PhysicalUnit>());
    columns.push_back(std::make_unique<CPMColumn_Quality>());
    columns.push_back(std::make_unique<CPMColumn_Comment>());
    columns.push_back(std::make_unique<CPMColumn_Type>());
    columns.push_back(std::make_unique<CPMColumn_Station>());
    columns.push_back(std::make_unique<CPMColumn_Buffer>());
    columns.push_back(std::make_unique<CPMColumn_Offset>());
    columns.push_back(std::make_unique<CPMColumn_Bit>());
    columns.push_back(std::make_unique<CPMColumn_DDE_OPC_Item>());
    ASSERT_EQ(columns.size(), 13u);
    // Six variables times thirteen columns give 78 comparisons; the trace names the variable and
    // the column of the one that failed.
    for (CPMaker* variable : variables)
    {
        for (const auto& column : columns)
        {
            SCOPED_TRACE(std::string(variable->GetText(kPMakerName)) + " / " +
                         column->m_strCaption.GetString());
            CString expected;
            column->GetCellText(Row(*variable), expected);
            // Stands for a cell already written to the line. The append must leave it as it is and
            // add its text behind it.
            std::string appended = "x\t";
            // The scratch string comes in with old contents, as it does when it is reused from
            // cell to cell. None of them may reach the line.
            CString scratch = "stale";
            column->AppendCellText(Row(*variable), appended, scratch);
            EXPECT_EQ(appended, std::string("x\t") + expected.GetString());
        }
    }
}

TEST_F(PMColumnTest, ValueTextAndStyleFollowTheValueState)
{
    CPMColumn_Value column;
    // Makes the normal and the heavy font that the styles point to, so it comes before any style
    // or font is read.
    column.CreateFonts(nullptr);
    LOGFONT normal{};
    LOGFONT heavy{};
    column.m_fontNormal.GetLogFont(&normal);
    column.m_fontHeavy.GetLogFont(&heavy);
    // The heavy weight is 7/4 of the normal one, so 400 becomes 700. A weight of 0 leaves the
    // choice to the system and is counted as FW_NORMAL, since 7/4 of 0 would give no heavier font.
    EXPECT_EQ(heavy.lfWeight, (normal.lfWeight ? normal.lfWeight : FW_NORMAL) * 7 / 4);

    CPMaker& good = Long("GOOD", 42);
    CPMaker& program = Long("PROGRAM", 42);
    program.SetStoredQuality(CPMaker::kQualityGood | CPMaker::kQualityByProgram);
    CPMaker& bad = Long("BAD", -7);
    bad.SetStoredQuality(CPMaker::kQualityBad);
    CPMaker& floating = Float("FLOAT", 1.5f);
    CPMaker& text = Make("TEXT", kValueText);
    text.SetValueText("open");
    text.SetStoredQuality(CPMaker::kQualityGood);

    struct Case
    {
        CPMaker* variable;
        int state;
        const char* text;
        bool styled;
    };
    // A value set by the program shows no text although the variable holds 42. A bad one still
    // shows its last number, -7, but greyed. Only the bad variable gets a style of its own.
    const Case cases[] = {
        {&good, CPMaker::kStateValid, "42", false},   {&program, CPMaker::kStateByProgram, "", false},
        {&bad, CPMaker::kStateBad, "-7", true},       {&floating, CPMaker::kStateValid, "1.5", false},
        {&text, CPMaker::kStateValid, "open", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variable->GetText(kPMakerName));
        ASSERT_EQ(c.variable->GetValueState(), c.state);
        CString shown = "stale";
        column.GetCellText(Row(*c.variable), shown);
        EXPECT_STREQ(shown, c.text);
        CellStyle style;
        EXPECT_EQ(column.GetCellStyle(Row(*c.variable), &style), c.styled ? TRUE : FALSE);
        if (c.styled)
        {
            // Exactly these two flags: the style says nothing about any other property, so the
            // list's own drawing stays in force for the rest.
            EXPECT_EQ(style.flags, CellStyle::kTextColour | CellStyle::kFont);
            EXPECT_EQ(style.textColour, RGB(192, 192, 192));
            EXPECT_EQ(style.font, &column.m_fontNormal);
        }
        // Typing the shown value again still writes it only to a bad variable.
        EXPECT_EQ(column.AcceptsUnchangedText(Row(*c.variable)),
                  c.state == CPMaker::kStateBad ? TRUE : FALSE);
    }

    // A queued change draws red: heavy for a value, normal for an invalidation; it wins over
    // the grey of a bad value.
    CInpOverChangeLong value(&bad, 5);
    CInpOverChangeInvalidate invalidate(&good);
    // The map keeps plain pointers to changes that live on this test's stack; the column draws
    // from them and does not own them.
    column.m_changes[&bad] = &value;
    column.m_changes[&good] = &invalidate;
    CellStyle style;
    // This variable was grey with the normal font in the loop above. With a value queued it must
    // turn red and heavy.
    ASSERT_TRUE(column.GetCellStyle(Row(bad), &style));
    EXPECT_EQ(style.textColour, RGB(255, 0, 0));
    EXPECT_EQ(style.font, &column.m_fontHeavy);
    CellStyle invalidStyle;
    // A good variable had no style at all before; the queued invalidation alone gives it one.
    ASSERT_TRUE(column.GetCellStyle(Row(good), &invalidStyle));
    EXPECT_EQ(invalidStyle.textColour, RGB(255, 0, 0));
    EXPECT_EQ(invalidStyle.font, &column.m_fontNormal);
}

TEST_F(PMColumnTest, TypedTextsGiveChangesOnlyForWholeNumbers)
{
    CPMaker& longVariable = Long("L", 1);
    CPMaker& floatVariable = Float("F", 1.0f);
    struct Case
    {
        const char* typed;
        bool isLong;
        // Checked against GetKind; a row with -1 expects a null pointer and is not examined
        // further.
        int kind; // -1 none, else the change's kind
        // The typed text is changed in place. It comes back trimmed, and a blank one comes back as
        // "*", the mark for an invalidation.
        const char* textAfter;
        // The text of the change itself. It may differ from what was typed because it is written
        // anew from the parsed number: "+7" gives 7 and "1e3" gives 1000.
        const char* changeText;
    };
    // The limits are those of the types. 2147483648 is one more than a signed 32-bit number holds,
    // and 1e39 lies beyond the largest float, about 3.4e38. Text left over behind the number
    // rejects the whole entry, so "12abc" is not taken as 12.
    const Case cases[] = {
        {"   ", true, CInpOverChange::kKindInvalidate, "*", "*"},
        {"", false, CInpOverChange::kKindInvalidate, "*", "*"},
        {"12", true, CInpOverChange::kKindValue, "12", "12"},
        {"  -12 ", true, CInpOverChange::kKindValue, "-12", "-12"},
        {"+7", true, CInpOverChange::kKindValue, "+7", "7"},
        {"-2147483648", true, CInpOverChange::kKindValue, "-2147483648", "-2.14748e+09"},
        {"2147483648", true, -1, "2147483648", nullptr},
        {"12abc", true, -1, "12abc", nullptr},
        {"abc", true, -1, "abc", nullptr},
        {"1.5", true, -1, "1.5", nullptr},
        {"1e3", false, CInpOverChange::kKindValue, "1e3", "1000"},
        {"0.1", false, CInpOverChange::kKindValue, "0.1", "0.1"},
        {"12abc", false, -1, "12abc", nullptr},
        {"inf", false, -1, "inf", nullptr},
        {"nan", false, -1, "nan", nullptr},
        {"1e39", false, -1, "1e39", nullptr},
        {"--1", false, -1, "--1", nullptr},
    };
    CPMColumn_Value column;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("'") + c.typed + (c.isLong ? "' long" : "' float"));
        CString text = c.typed;
        // The change is handed to the caller, who must delete it; the smart pointer does that at
        // the end of each round, also when a check ends the test early.
        std::unique_ptr<CInpOverChange> change(
            column.ParseEditText(c.isLong ? &longVariable : &floatVariable, text));
        EXPECT_STREQ(text, c.textAfter);
        if (c.kind < 0)
        {
            EXPECT_EQ(change, nullptr);
            // These rows have no change text, so going on would use a null change and compare with
            // a null text.
            continue;
        }
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->GetKind(), c.kind);
        EXPECT_EQ(change->GetVariable(), c.isLong ? &longVariable : &floatVariable);
        CString changeText;
        change->GetText(changeText);
        EXPECT_STREQ(changeText, c.changeText);
    }

    // A long change of a long variable, a float change of a float one.
    CString text = "1e3";
    std::unique_ptr<CInpOverChange> thousand(column.ParseEditText(&floatVariable, text));
    // The checked cast proves the class of the change first, which makes the plain cast in the
    // next line valid.
    ASSERT_NE(dynamic_cast<CInpOverChangeFloat*>(thousand.get()), nullptr);
    EXPECT_EQ(static_cast<CInpOverChangeFloat*>(thousand.get())->GetValue(), 1000.0f);
    text = "12";
    std::unique_ptr<CInpOverChange> twelve(column.ParseEditText(&longVariable, text));
    ASSERT_NE(dynamic_cast<CInpOverChangeLong*>(twelve.get()), nullptr);
    EXPECT_EQ(static_cast<CInpOverChangeLong*>(twelve.get())->GetValue(), 12);

    // A variable the user may not write gives nothing, whatever is typed.
    longVariable.Flags.Readonly = 1;
    // The refusal comes after the trimming: the text still loses its blanks, though no change is
    // made.
    text = " 5 ";
    EXPECT_EQ(column.ParseEditText(&longVariable, text), nullptr);
    EXPECT_STREQ(text, "5");
    // An empty text means an invalidation for a writable variable. For a read-only one not even
    // that is allowed.
    text = "";
    EXPECT_EQ(column.ParseEditText(&longVariable, text), nullptr);
}

TEST_F(PMColumnTest, TheValueCellIsEditableInRunModeWithTheRightAndAWritableVariable)
{
    CPMaker& writable = Long("W", 1);
    CPMaker& readOnly = Long("R", 1);
    readOnly.Flags.Readonly = 1;
    CMainFrameState& state = GetMainFrameState();
    // The records start with level 2, so level 5 is found at index 3. Taking the right away there
    // affects that level only, not level 0, which the other rows use.
    state.m_levelRecords[5 - 2].rights[CMainFrameState::kRightSetValuesInLists] = 0;
    struct Case
    {
        const char* name;
        WORD level;
        LONG running;
        CPMaker* variable;
        BOOL editable;
    };
    // The first row meets all conditions and each later row breaks one of them, so a FALSE can be
    // traced to a single cause.
    const Case cases[] = {
        {"full rights, running", 0, 1, &writable, TRUE},
        {"stopped", 0, 0, &writable, FALSE},
        {"read-only variable", 0, 1, &readOnly, FALSE},
        {"level without the right", 5, 1, &writable, FALSE},
    };
    CPMColumn_Value column;
    CPMColumn_Name name;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both values are set anew for each row, because the column asks the shared state at the
        // time of the call and the previous row may have left another level or a stopped run.
        state.m_accessLevel = c.level;
        state.m_runFlag = c.running;
        EXPECT_EQ(column.IsEditable(Row(*c.variable)), c.editable);
        // The name column refuses in all four cases, even in the first, where the value column
        // allows editing.
        EXPECT_FALSE(name.IsEditable(Row(*c.variable)));
    }
}

TEST_F(PMColumnTest, ChangesAndWritesAtOnceSucceedOnlyWhenTheValueReadsBack)
{
    CPMaker& banded = Long("BANDED", 10);
    // With a dead band of 5, going from 10 to 12 is a change of only 2 and the variable keeps 10.
    // Going from 10 to 20 is a change of 10 and is taken.
    banded.DeadBand.SetLong(5);
    CPMaker& plain = Long("PLAIN", 10);
    CPMaker& readOnly = Long("RO", 10);
    readOnly.Flags.Readonly = 1;
    CPMaker& floating = Float("FLOAT", 1.0f);

    // A value inside the dead band is not taken: the read-back differs.
    EXPECT_EQ(CInpOverChangeLong(&banded, 12).Apply(), 1);
    EXPECT_EQ(banded.GetLong(), 10);
    EXPECT_EQ(CInpOverChangeLong(&banded, 20).Apply(), 0);
    EXPECT_EQ(banded.GetLong(), 20);
    // A read-only variable ignores the write; reading back 10 instead of 3 makes this fail like
    // the dead band does.
    EXPECT_EQ(CInpOverChangeLong(&readOnly, 3).Apply(), 1);
    EXPECT_EQ(CInpOverChangeFloat(&floating, 0.1f).Apply(), 0);
    // An exact comparison is right here, as the same float is stored and read again without any
    // arithmetic in between.
    EXPECT_EQ(floating.GetFloat(), 0.1f);
    // An invalidation has no number to compare. Its success shows in the state, which is bad
    // afterwards.
    EXPECT_EQ(CInpOverChangeInvalidate(&plain).Apply(), 0);
    EXPECT_EQ(plain.GetValueState(), CPMaker::kStateBad);

    CPMColumn_Value column;
    struct Case
    {
        const char* typed;
        CPMaker* variable;
        BOOL result;
    };
    CPMaker& target = Long("TARGET", 1);
    CPMaker& floatTarget = Float("FT", 1.0f);
    // The order of the rows matters for the checks after the loop: the long target first takes 5,
    // then refuses "5x" and keeps its value, and is invalidated by the blank text at the end.
    const Case cases[] = {
        {" 5 ", &target, TRUE},        {"5x", &target, FALSE},  {"2.5", &floatTarget, TRUE},
        {"1e40", &floatTarget, FALSE}, {"7", &readOnly, FALSE}, {"  ", &target, TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CString text = c.typed;
        EXPECT_EQ(column.ApplyText(Row(*c.variable), text), c.result);
    }
    EXPECT_EQ(floatTarget.GetFloat(), 2.5f);
    // The last write invalidated the long target after it had taken 5.
    EXPECT_EQ(target.GetValueState(), CPMaker::kStateBad);
    // Invalidating changes only the state of the value; the number written before stays readable.
    EXPECT_EQ(target.GetLong(), 5);
    // The other columns write nothing.
    CString text = "9";
    // Columns other than the value column refuse both ways in: ApplyText reports FALSE and
    // ParseEditText gives no change, even for a writable variable and a valid number.
    EXPECT_FALSE(CPMColumn_Comment().ApplyText(Row(target), text));
    EXPECT_EQ(CPMColumn_Comment().ParseEditText(&target, text), nullptr);
}

TEST_F(PMColumnTest, TheEightSortOrders)
{
    // The comments run against the names: A has "beta", B has "alpha" and C has none. By comment
    // the order is therefore C, B, A, the reverse of the order by name, so a sort that used the
    // wrong key would be noticed.
    CPMaker& b = Long("B", 0);
    b.SetText(kTextComment, "alpha");
    CPMaker& a = Long("A", 0);
    a.SetText(kTextComment, "beta");
    CPMaker& c = Long("C", 0); // no comment: sorts as an empty one
    // Variables without a station share no coordinates: the coordinated orders fall back to
    // the name.

    struct Case
    {
        std::unique_ptr<CPMSort> sort;
        const char* name;
        const char* order;
    };
    // The two orders by coordinates and comment give the same result as the orders by name. Had
    // the comment decided, they would be reversed, since the comments alone give CBA.
    Case cases[] = {
        {std::make_unique<CPMSort_Name>(), "By name", "ABC"},
        {std::make_unique<CPMSort_Name_Desc>(), "By name, descending", "CBA"},
        {std::make_unique<CPMSort_Comment>(), "By comment", "CBA"},
        {std::make_unique<CPMSort_Comment_Desc>(), "By comment, descending", "ABC"},
        {std::make_unique<CPMSort_CoordName>(), "By station and address, then name", "ABC"},
        {std::make_unique<CPMSort_CoordName_Desc>(), "By station and address, then name, descending", "CBA"},
        {std::make_unique<CPMSort_CoordComment>(), "By station and address, then comment", "ABC"},
        {std::make_unique<CPMSort_CoordComment_Desc>(), "By station and address, then comment, descending",
         "CBA"},
    };
    for (Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_STREQ(test.sort->m_strName, test.name);
        CPSortObArray array;
        // Added as B, C, A, which is neither of the two expected orders, so a sort that does
        // nothing fails in every row.
        array.Add(&b);
        array.Add(&c);
        array.Add(&a);
        test.sort->Sort(array);
        // The names have one letter each, so joining them gives a short text that shows the whole
        // order at once when a check fails.
        std::string order;
        for (int i = 0; i < array.GetSize(); ++i)
            order += array.GetVariable(i)->GetText(kPMakerName);
        EXPECT_EQ(order, test.order);
    }
}
} // namespace pm_column_test
