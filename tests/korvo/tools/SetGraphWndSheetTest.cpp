// The trend graph settings sheet's field rules: the start as "0", a duration or a date, span,
// interval and step with their adaptation, the delay, the font size limit, the recent archive
// folders, and OK's compaction of the chosen curves with their colours and the sum curve.
#include "korvo/tools/SetGraphWndSheet.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include "platform/base/Profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class SetGraphWndSheetTest : public testing::Test
{
protected:
    // Sets the date and time patterns explicitly, so that the date text below does not depend on
    // the machine. The formats are built last because they have to see the new values.
    void SetUp() override
    {
        WriteProfileString("intl", "sShortDate", "d.M.yyyy");
        WriteProfileString("intl", "sDate", ".");
        WriteProfileString("intl", "sTime", ":");
        BuildLocaleFormats();
    }
};

TEST_F(SetGraphWndSheetTest, TheStartIsZeroADurationOrADateAndTime)
{
    struct Case
    {
        const char* text;
        BOOL changes;
        DWORD start; // for the cases that are no date
        BOOL absolute;
    };
    // Days stand before the hyphen: 2-01:30:05 is 172800 + 3600 + 1800 + 5 = 178205 seconds. Text
    // that cannot be read returns FALSE and leaves both outputs as they were.
    const Case cases[] = {
        {"0", TRUE, 0, TRUE},
        {"1-00:00:00", TRUE, 86400, FALSE},
        {"2-01:30:05", TRUE, 2 * 86400 + 3600 + 1800 + 5, FALSE},
        {"", FALSE, 777, TRUE},
        {"no digits", FALSE, 777, TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A mark no case produces, so an untouched output can be recognised.
        DWORD start = 777;
        BOOL absolute = TRUE;
        EXPECT_EQ(CSetGraphWndSheet::ParseStartText(c.text, start, absolute), c.changes);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(absolute, c.absolute);
    }
    // A date and time is the absolute start it names.
    DWORD start = 0;
    // Starts as FALSE, so the call has to set it.
    BOOL absolute = FALSE;
    ASSERT_TRUE(CSetGraphWndSheet::ParseStartText("15.12.2026 10:20:30", start, absolute));
    EXPECT_TRUE(absolute);
    // Compared as text and not as a number of seconds, which would depend on the time zone.
    EXPECT_EQ(std::string(CLocaleTime(static_cast<LONGLONG>(start)).FormatDateTime(TRUE, TRUE, TRUE)),
              "15.12.2026 10:20:30");
}

TEST_F(SetGraphWndSheetTest, SpanIntervalAndStepStayWithinTheRingAndAdaptToEachOther)
{
    TrendGraphSettings s;
    s.m_nInterval = 1;
    // A day at one second needs more than 16,382 samples: the interval becomes 10 s.
    CSetGraphWndSheet::ApplySpanText(s, "1-00:00:00");
    // 86400 samples would not fit. At 10 seconds there are 8640, well within the limit.
    EXPECT_EQ(s.m_nSpan, 86400u);
    EXPECT_EQ(s.m_nInterval, 10u);
    EXPECT_LE(s.m_nSpan / s.m_nInterval, 16382u);

    struct Case
    {
        const char* span;
        DWORD expected;
    };
    // The settings carry over from case to case: 59 seconds and 501 days are refused and leave the
    // 86400, ten minutes is taken, and the unreadable text keeps those 600.
    const Case spans[] = {{"0-00:00:59", 86400}, {"501-00:00:00", 86400}, {"0-00:10:00", 600}, {"x", 600}};
    for (const Case& c : spans)
    {
        SCOPED_TRACE(c.span);
        CSetGraphWndSheet::ApplySpanText(s, c.span);
        EXPECT_EQ(s.m_nSpan, c.expected);
    }
    // An interval out of range is ignored; the span still adapts.
    CSetGraphWndSheet::ApplyIntervalText(s, "13:00:00");
    // 13 hours are 46800 seconds, above the limit of 43200.
    EXPECT_LE(s.m_nInterval, 43200u);
    EXPECT_GE(s.m_nSpan / s.m_nInterval, 10u);

    TrendGraphSettings t;
    t.m_nSpan = 300;
    t.m_nInterval = 3;
    t.m_nShiftStep = 60;
    // A fifth of the 300 seconds is 60, so the old step just fits and 90 does not.
    CSetGraphWndSheet::ApplyStepText(t, "00:01:30"); // 90 s: more than a fifth of the span
    EXPECT_EQ(t.m_nShiftStep, 60u);
    CSetGraphWndSheet::ApplyStepText(t, "00:00:30");
    EXPECT_EQ(t.m_nShiftStep, 30u);
    CSetGraphWndSheet::ApplyStepText(t, "00:00:01"); // below 2 s
    EXPECT_EQ(t.m_nShiftStep, 30u);
}

TEST_F(SetGraphWndSheetTest, TheDelayIsHeldToFiveSeconds)
{
    struct Case
    {
        const char* text;
        BOOL reads;
        DWORD delay;
    };
    // Everything out of range becomes 5, even a negative number, which does not become 0.
    // Unreadable text returns FALSE and keeps the 2 set below.
    const Case cases[] = {{"-1", TRUE, 5}, {"9", TRUE, 5}, {"0", TRUE, 0}, {"3", TRUE, 3}, {"x", FALSE, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TrendGraphSettings s;
        s.m_nArchiveDelay = 2;
        EXPECT_EQ(CSetGraphWndSheet::ApplyDelayText(s, c.text), c.reads);
        EXPECT_EQ(s.m_nArchiveDelay, c.delay);
    }
}

TEST_F(SetGraphWndSheetTest, AChosenFontIsHeldToTwentyFourWithItsWidthScaled)
{
    struct Case
    {
        LONG height, width;
        LONG expectedHeight, expectedWidth;
    };
    // Only a positive height above 24 changes the width too: 12 agrees with the former font's 8 *
    // 24 / 15 = 12.8, cut to a whole number. A negative height keeps its sign and its width, and
    // 24 itself passes unchanged.
    const Case cases[] = {{30, 20, 24, 12}, {-30, 9, -24, 9}, {20, 7, 20, 7}, {-24, 5, -24, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        LOGFONT before{};
        before.lfHeight = 15;
        before.lfWidth = 8;
        LOGFONT chosen{};
        chosen.lfHeight = c.height;
        chosen.lfWidth = c.width;
        CSetGraphWndSheet::LimitFontSize(chosen, before);
        EXPECT_EQ(chosen.lfHeight, c.expectedHeight);
        EXPECT_EQ(chosen.lfWidth, c.expectedWidth);
    }
}

TEST_F(SetGraphWndSheetTest, RecentFoldersMoveToTheTopAndKeepAtMostEleven)
{
    CSetGraphWndSheetSettings record;
    record.m_arrFolders.Add("<own>");
    for (const char* folder : {"/a", "/b", "/c"})
        record.m_arrFolders.Add(folder);
    // Browsing to the folder at position 3 moves it to position 1.
    CSetGraphWndSheet::AddRecentFolder(record, "/c");
    // Still four entries, so the folder was moved and not entered twice; the order is now <own>,
    // /c, /a, /b.
    EXPECT_EQ(record.m_arrFolders.GetSize(), 4);
    EXPECT_EQ(std::string(record.m_arrFolders[1]), "/c");
    EXPECT_EQ(std::string(record.m_arrFolders[3]), "/b");
    EXPECT_EQ(std::string(record.m_strFolder), "/c");
    // Seven new folders fill the list: <own>, /n6 down to /n0, /c, /a, /b make eleven.
    for (int i = 0; i < 7; ++i)
        CSetGraphWndSheet::AddRecentFolder(record, CString("/n") + CString(std::to_string(i).c_str()));
    ASSERT_EQ(record.m_arrFolders.GetSize(), 11);
    EXPECT_EQ(std::string(record.m_arrFolders[10]), "/b");
    // A twelfth drops the oldest.
    CSetGraphWndSheet::AddRecentFolder(record, "/last");
    EXPECT_EQ(record.m_arrFolders.GetSize(), 11);
    // /b was at the end and is gone. Entry 0 does not take part in the ageing, as the next check
    // shows.
    EXPECT_EQ(std::string(record.m_arrFolders[10]), "/a");
    EXPECT_EQ(std::string(record.m_arrFolders[0]), "<own>");

    // Choosing in the box: position 2 or later moves to 1; entry 0 stays.
    CSetGraphWndSheet::SelectRecentFolder(record, 4);
    EXPECT_EQ(std::string(record.m_strFolder), std::string(record.m_arrFolders[1]));
    // Entry 0 becomes the chosen folder without changing places.
    CSetGraphWndSheet::SelectRecentFolder(record, 0);
    EXPECT_EQ(std::string(record.m_strFolder), "<own>");
    EXPECT_EQ(std::string(record.m_arrFolders[0]), "<own>");
}

TEST_F(SetGraphWndSheetTest, OkCompactsTheChosenCurvesWithTheirColours)
{
    std::vector<std::unique_ptr<CPMaker>> owned;
    CPSortObArray variables;
    // Added in name order, so that the numbers in the choices stand for FLOW 0, LEVEL 1, PRESSURE
    // 2 and TEMP 3.
    for (const char* name : {"FLOW", "LEVEL", "PRESSURE", "TEMP"})
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variables.Add(variable.get());
        owned.push_back(std::move(variable));
    }
    struct Case
    {
        const char* name;
        // One index into the variables for each curve, with -1 for none. The 9 lies beyond the
        // four variables and also counts as none.
        int choices[4];
        SHORT common;
        SHORT sum;
        int count;
        const char* names[4];
        COLORREF colours[4];
    };
    const COLORREF c0 = 0x0000FF, c1 = 0x00FF00, c2 = 0xFF0000, c3 = 0xFF00FF;
    // In the first case curves 1 and 3 move up and take c0 and c2 with them; the unused c1 and c3
    // follow, so no colour is lost. A sum on the common axis leaves room for three curves, and
    // TEMP drops out.
    const Case cases[] = {
        {"curves 1 and 3", {1, -1, 2, -1}, 1, 0, 2, {"LEVEL", "PRESSURE"}, {c0, c2, c1, c3}},
        {"sum with four", {0, 1, 2, 3}, 1, 1, 3, {"FLOW", "LEVEL", "PRESSURE"}, {c0, c1, c2, c3}},
        {"sum without common axis",
         {0, 1, 2, 3},
         0,
         1,
         4,
         {"FLOW", "LEVEL", "PRESSURE", "TEMP"},
         {c0, c1, c2, c3}},
        {"none", {-1, -1, -1, 9}, 1, 0, 0, {}, {c0, c1, c2, c3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrendGraphSettings s;
        s.m_nCommonAxis = c.common;
        s.m_nSumCurve = c.sum;
        CPMaker* curves[4] = {};
        EXPECT_EQ(CSetGraphWndSheet::CompactCurves(s, curves, c.choices, &variables), c.count);
        EXPECT_EQ(s.m_nCurves, c.count);
        // All four places are compared, since those behind the count must be null and still have
        // their colour.
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(std::string(curves[k] ? curves[k]->GetNameText() : ""),
                      std::string(c.names[k] ? c.names[k] : ""));
            EXPECT_EQ(s.m_curveColours[k], c.colours[k]) << k;
        }
        // A sum curve needs the common axis; without it the flag is cleared and all four curves
        // remain.
        if (!c.common)
        {
            EXPECT_EQ(s.m_nSumCurve, 0);
        }
    }
}
} // namespace
