// The text form of schedule items: the eleven fields written with ";" or tabs, the line
// reader by the text form's version with the reason of each failure, type and hardness words
// through the alias tables, and the words of the hardness.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/model/MapWeekDayNameToIndex.h"

#include "platform/base/Path.h"
#include "platform/base/StdioFile.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using korvo::test::MakeItem;

namespace
{
class PMCalendarTextTest : public testing::Test
{
protected:
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }

    // Reads a line at a version; the error text on failure, "" on success.
    CString Read(const char* line, int version, CPMCalendarItem& item)
    {
        SetPMCalendarTextVersion(version);
        CString error;
        return item.ReadText(line, m_root.Names(), error) ? CString() : error;
    }

    CPMCalendarItemSetArray m_root;
};
} // namespace

TEST_F(PMCalendarTextTest, TheFieldsOfAnItem)
{
    // Enabled, periodic, hardness 4, no window, start off, a period of one hour, no repeat
    // count and three values of which the second is invalid.
    CPMCalendarItem* item =
        MakeItem(m_root.Names(), {.variable = "N", .period = "1:00:00", .values = "1//3"});
    item->m_bStart = 0;
    m_root.AddItem(item);
    CString text;
    m_root.AppendText(text);
    EXPECT_EQ(text, "+\tN\t\t\t\tPeriodic\tFree\t-\t1:00:00\t\t1//3\n");

    // Everything given, with a day word in the language library's names.
    CPMCalendarItem* full = MakeItem(m_root.Names(), {.variable = "M",
                                                      .type = CPMCalendarItem::kOnce,
                                                      .begin = "mo 6:00:00",
                                                      .end = "2030.12.31 0:00:00",
                                                      .repeat = "7 0:00:00",
                                                      .period = "0:30",
                                                      .values = "2.5",
                                                      .repeatCount = 3,
                                                      .hardness = CPMCalendarItem::kHardnessNone,
                                                      .enable = false});
    m_root.AddItem(full);
    const std::string path = korvo::test::NewTestFolder() + "/items.txt";
    {
        CStdioFile file(SystemPath(path), CFile::modeCreate | CFile::modeWrite);
        EXPECT_TRUE(m_root.WriteText(file));
    }
    EXPECT_EQ(korvo::test::ReadText(path),
              " +;N;;;;Periodic;Free;-;1:00:00;;1//3\n"
              " -;M;mon 6:00:00;2030.12.31 0:00:00;7 0:00:00;Once;Fixed;+;0:30;3;2.5\n");
    // The day names the lists show are back afterwards.
    EXPECT_EQ(CMapWeekDayNameToIndex::GetNameSet(), CMapWeekDayNameToIndex::kTwoLetterNames);

    CString word;
    EXPECT_TRUE(HardnessText(2, word));
    EXPECT_EQ(word, "Values");
    EXPECT_FALSE(HardnessText(3, word));
    EXPECT_EQ(word, "???");
    EXPECT_EQ(ScheduleTypeText(3), "???");
}

TEST_F(PMCalendarTextTest, LinesReadByTheirVersion)
{
    korvo::test::ScheduleVariables variables;
    variables.Add("PUMP", kValueLong);

    // Version 2: every field; the variable of the project is bound, with its comment.
    CPMCalendarItem item;
    EXPECT_EQ(Read("- ; PUMP ;mo 6:00:00; 18:00:00 ;1 0:00:00;Once;Values;+;0:05:00;;4", 2, item), "");
    EXPECT_EQ(item.m_bEnable, 0);
    EXPECT_EQ(item.m_pName->m_strName, "PUMP");
    EXPECT_NE(item.m_pName->m_pVariable, nullptr);
    EXPECT_EQ(item.m_pName->m_strComment, "comment of PUMP");
    EXPECT_EQ(item.m_pName->m_bWholeNumber, 1);
    EXPECT_EQ(item.m_window.m_begin.m_nWeekdayIndex, 0);
    EXPECT_EQ(item.m_window.m_end.m_nLength, 64800u);
    EXPECT_EQ(item.m_window.m_repeat.m_nLength, 86400u);
    EXPECT_EQ(item.m_nType, CPMCalendarItem::kOnce);
    EXPECT_EQ(item.m_nHardness, CPMCalendarItem::kHardnessValues);
    EXPECT_EQ(item.m_bStart, 1);
    EXPECT_EQ(item.m_nLength, 300u);
    EXPECT_EQ(item.m_nRepeatCount, -1);
    EXPECT_EQ(item.m_values, std::vector<double>{4});

    // Version 1: no start field; version 0: no end and no hardness either.
    CPMCalendarItem one;
    EXPECT_EQ(Read("+;NEW;;18:00:00;;periodic;fixed;1:00:00;2;1/2", 1, one), "");
    EXPECT_EQ(one.m_bStart, 0);
    EXPECT_EQ(one.m_nHardness, CPMCalendarItem::kHardnessNone);
    EXPECT_EQ(one.m_nRepeatCount, 2);
    EXPECT_EQ(one.m_pName->m_pVariable, nullptr); // a name the project lacks stays unbound
    CPMCalendarItem zero;
    EXPECT_EQ(Read("+;OLD;6:00:00;;Einmalig;0:00:00;;7", 0, zero), "");
    EXPECT_TRUE(zero.m_window.m_end.m_bUnset);
    EXPECT_EQ(zero.m_nHardness, CPMCalendarItem::kHardnessAll);
    EXPECT_EQ(zero.m_nType, CPMCalendarItem::kOnce); // through the type aliases
    EXPECT_EQ(zero.m_nLength, 0u);
}

TEST_F(PMCalendarTextTest, EachFailureNamesItsField)
{
    struct Case
    {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"x;A;;;;Periodic;Free;-;1:00:00;;1", "The line does not begin with + or -"},
        {"+;A", "A field or its separator ; is missing"},
        {"+;;;;;Periodic;Free;-;1:00:00;;1", "The variable name is empty"},
        {"+;A;2040.1.1 0:00:00;;;Periodic;Free;-;1:00:00;;1", "The begin offset cannot be read"},
        {"+;A;;x;;Periodic;Free;-;1:00:00;;1", "The end cannot be read"},
        {"+;A;;;1.1 0:00:00;Periodic;Free;-;1:00:00;;1", "The repetition cannot be read"},
        {"+;A;;;;Sometimes;Free;-;1:00:00;;1", "The type is not known"},
        {"+;A;;;;Periodic;Loose;-;1:00:00;;1", "The hardness is not known"},
        {"+;A;;;;Periodic;Free;?;1:00:00;;1", "The start field is neither + nor -"},
        {"+;A;;;;Periodic;Free;-;;;1", "The time period cannot be read"},
        {"+;A;;;;Periodic;Free;-;1:00:00;0;1", "The repeat count is not a whole number above 0"},
        {"+;A;;;;Periodic;Free;-;1:00:00;-2;1", "The repeat count is not a whole number above 0"},
        {"+;A;;;;Periodic;Free;-;1:00:00;2x;1", "The repeat count is not a whole number above 0"},
        {"+;A;;;;Periodic;Free;-;1:00:00;;1/nan", "The values cannot be read"},
        {"+;A;;;;Periodic;Free;-;1:00:00", "A field or its separator ; is missing"},
        {"+;A\xC3;;;;Periodic;Free;-;1:00:00;;1", "The variable ? cannot be entered"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        CPMCalendarItem item;
        EXPECT_EQ(Read(c.line, 2, item), c.error);
    }
}
