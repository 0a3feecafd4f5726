// Date rules and windows: flags, clearing and normalisation by kind, comparison, and the
// stored form (golden bytes).
#include "korvo/model/PMCalDate.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

using korvo::test::ArchiveBytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
void SetFields(CPMCalDate& rule, LONG year, LONG month, LONG day, LONG hour, LONG minute, LONG second)
{
    rule.m_nYear = year;
    rule.m_nMonth = month;
    rule.m_nDay = day;
    rule.m_nHour = hour;
    rule.m_nMinute = minute;
    rule.m_nSecond = second;
}
} // namespace

TEST(PMCalDateTest, FlagValuesSetTheirOptions)
{
    struct Case
    {
        int value;
        int mask;
        BOOL zero;
        BOOL unsetAllowed;
        BOOL unsetKind;
        BOOL weekdays;
    };
    const Case cases[] = {
        {1, 31, FALSE, TRUE, FALSE, FALSE}, {3, 31, FALSE, TRUE, TRUE, FALSE},
        {4, 31, TRUE, FALSE, FALSE, FALSE}, {29, 31, TRUE, TRUE, FALSE, TRUE},
        {31, 4, TRUE, FALSE, FALSE, FALSE}, // only the masked option changes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        CPMCalDate rule;
        rule.SetFlags(c.value, c.mask);
        EXPECT_EQ(rule.IsZeroAllowed(), c.zero);
        EXPECT_EQ(rule.IsUnsetAllowed(), c.unsetAllowed);
        EXPECT_EQ(rule.IsUnsetKind(), c.unsetKind);
        EXPECT_EQ(rule.IsWeekdayAllowed(), c.weekdays);
    }
}

TEST(PMCalDateTest, ClearedRulesByKind)
{
    CPMCalDateOffset offset; // may be unset
    EXPECT_TRUE(offset.m_bUnset);
    EXPECT_EQ(offset.m_nSecond, -1);
    EXPECT_EQ(offset.m_nLength, 0u);
    CPMCalDateRepeat repeat;
    EXPECT_TRUE(repeat.m_bUnset);
    CPMCalDatePeriod period; // a period is never empty
    EXPECT_FALSE(period.m_bUnset);
    EXPECT_EQ(period.m_nSecond, 1);
    EXPECT_EQ(period.m_nLength, 1u);
    CPMCalDatePeriod once(CPMCalDate::kZeroAllowed);
    EXPECT_FALSE(once.m_bUnset);
    EXPECT_EQ(once.m_nSecond, 0);
    EXPECT_EQ(once.m_nLength, 0u);
    EXPECT_EQ(period.m_nWeekdayIndex, 0);
    EXPECT_EQ(period.m_nMinute, -1);
}

TEST(PMCalDateTest, NormalizeCountsTheLengthAndCarries)
{
    CPMCalDatePeriod period;
    SetFields(period, -1, -1, -1, -1, -1, 90);
    EXPECT_TRUE(period.Normalize());
    EXPECT_EQ(period.m_nMinute, 1);
    EXPECT_EQ(period.m_nSecond, 30);
    EXPECT_EQ(period.m_nLength, 90u);

    SetFields(period, -1, -1, 1, 25, 0, 0);
    period.Normalize();
    EXPECT_EQ(period.m_nDay, 2);
    EXPECT_EQ(period.m_nHour, 1);
    EXPECT_EQ(period.m_nLength, 2u * 86400 + 3600);

    // A period of nothing becomes one second.
    SetFields(period, -1, -1, -1, 0, 0, 0);
    EXPECT_FALSE(period.Normalize());
    EXPECT_EQ(period.m_nSecond, 1);
    EXPECT_EQ(period.m_nLength, 1u);
    // A period may not be unset.
    SetFields(period, -1, -1, -1, -1, -1, -1);
    EXPECT_FALSE(period.Normalize());
    EXPECT_FALSE(period.m_bUnset);
    EXPECT_EQ(period.m_nLength, 1u);
    // A whole-year rule is not zero.
    SetFields(period, 1, -1, -1, -1, -1, 0);
    EXPECT_TRUE(period.Normalize());
    EXPECT_EQ(period.m_nLength, 0u);
    // Huge fields wrap instead of overflowing.
    SetFields(period, -1, -1, -1, -1, 0x7FFFFFFF, 0x7FFFFFFF);
    period.Normalize();
}

TEST(PMCalDateTest, RulesCompareByYearMonthLengthAndWeekday)
{
    CPMCalDateOffset a;
    CPMCalDateOffset b;
    SetFields(a, -1, -1, -1, 1, -1, -1);
    SetFields(b, -1, -1, -1, -1, 60, -1);
    a.Normalize();
    b.Normalize();
    EXPECT_TRUE(a.IsSame(b)); // day to second count only through the length
    a.m_nWeekdayFlag = 1;
    b.m_nWeekdayFlag = 2;
    EXPECT_TRUE(a.IsSame(b));
    b.m_nWeekdayIndex = 3;
    EXPECT_FALSE(a.IsSame(b));
    b.m_nWeekdayIndex = 0;
    b.m_nMonth = 2;
    EXPECT_FALSE(a.IsSame(b));

    CPMCalOffsetRepeat first;
    CPMCalOffsetRepeat second;
    EXPECT_TRUE(first.IsSame(second));
    SetFields(second.m_repeat, -1, -1, 1, 0, 0, 0);
    second.m_repeat.Normalize();
    EXPECT_FALSE(first.IsSame(second));
    first.CopyFrom(second);
    EXPECT_TRUE(first.IsSame(second));
    EXPECT_EQ(first.m_repeat.m_nLength, 86400u);
}

TEST(PMCalDateTest, StoredFormIsEightNumbersAndAReadRuleIsNormalised)
{
    CPMCalDateOffset rule;
    SetFields(rule, 2016, 11, 21, 6, 30, 0);
    rule.m_nWeekdayFlag = 0;
    rule.m_nWeekdayIndex = -1;
    rule.Normalize();
    EXPECT_EQ(StoredBytes(rule),
              ArchiveBytes().I32(2016).I32(11).I32(21).I32(6).I32(30).I32(0).I32(0).I32(-1).Get());
    CPMCalDateOffset cleared;
    EXPECT_EQ(StoredBytes(cleared),
              ArchiveBytes().I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(0).I32(0).Get());

    CPMCalDatePeriod back;
    LoadBytes(back, ArchiveBytes().I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(90).I32(1).I32(-3).Get());
    EXPECT_EQ(back.m_nMinute, 1);
    EXPECT_EQ(back.m_nSecond, 30);
    EXPECT_EQ(back.m_nLength, 90u);
    EXPECT_EQ(back.m_nWeekdayFlag, 1);
    EXPECT_EQ(back.m_nWeekdayIndex, -3);
    EXPECT_THROW(LoadBytes(back, ArchiveBytes().I32(1).I32(2).Get()), CArchiveException);
}
