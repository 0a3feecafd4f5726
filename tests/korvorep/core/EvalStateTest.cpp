// The evaluation state as the items reach it: the position of a span against the evaluated
// window, message texts that share their head, the interval the scan items open and end, and
// the command line's numbers.
#include "korvorep/core/EvalState.h"

#include <gtest/gtest.h>

TEST(EvalStateTest, ClassifySpan)
{
    const struct
    {
        DWORD from, to, start, length;
        int expected;
    } cases[] = {
        {10, 20, 0, 30, 3},
        {40, 50, 0, 30, 5},
        {10, 40, 0, 30, 2},
        {0, 5, 10, 30, 4},
        {5, 15, 10, 30, 1},
        {10, 10, 10, 0, 3},
        {0, 10, 10, 30, 4},
        {41, 41, 10, 30, 5},
        {40, 40, 10, 30, 3},
        {9, 40, 10, 30, 1},
        {9, 41, 10, 30, 2},
        // Unsigned: a window that wraps past 2^32 ends early.
        {0xFFFFFFF0u, 0xFFFFFFF8u, 0xFFFFFFF0u, 0x20, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.to << " " << c.start << " " << c.length);
        EXPECT_EQ(ClassifySpan(c.from, c.to, c.start, c.length), c.expected);
    }
}

TEST(EvalStateTest, MessagesShareHead)
{
    GetEvalState().archiveMessages = {"A>B", "xxA>D", "B", ">>A>C", ">>>", "", "Pump>stopped", "Pump"};
    const struct
    {
        int i, j;
        BOOL expected;
    } cases[] = {
        {0, 1, TRUE}, {0, 2, FALSE}, {1, 0, FALSE}, {3, 0, TRUE},   {3, 1, TRUE},  {4, 2, TRUE},
        {5, 2, TRUE}, {6, 7, TRUE},  {7, 6, TRUE},  {0, 99, FALSE}, {99, 0, TRUE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.i << " " << c.j);
        EXPECT_EQ(MessagesShareHead(c.i, c.j), c.expected);
    }
}

TEST(EvalStateTest, TheIntervalAndTheCommandLineNumbers)
{
    ReportEvalState& state = GetEvalState();
    EXPECT_TRUE(HasNoCurrentValues());
    EXPECT_TRUE(IsSnapshotStale());
    StartEvalInterval(1000);
    EXPECT_TRUE(state.intervalOpen);
    EXPECT_TRUE(state.scanTriggerFired);
    EXPECT_EQ(GetEvalStart(), 1000u);
    state.evalEnd = 4600;
    EXPECT_EQ(GetEvalDuration(), 3600u);
    EndEvalInterval(5);
    EXPECT_TRUE(state.intervalEnded);
    SetEvalPlannedEnd(9000);
    EXPECT_EQ(GetEvalPlannedEnd(), 9000u);
    state.recordStep = 0;
    EXPECT_EQ(GetRecordStep(), 1) << "0 is used as 1";
    state.recordStep = 5;
    EXPECT_EQ(GetRecordStep(), 5);
    state.reportType = 6;
    state.typeArgument = 2;
    EXPECT_EQ(GetReportType(), 6);
    EXPECT_EQ(GetReportTypeArg(), 2);
    CString text;
    state.archiveMessages = {"first"};
    GetArchiveMessageText(0, text);
    EXPECT_EQ(text, "first");
    GetArchiveMessageText(1, text);
    EXPECT_EQ(text, "");
    // Without a document there is no font or bitmap to hand out.
    EXPECT_EQ(GetReportFont(0), nullptr);
    EXPECT_EQ(AddReportBitmap("x.bmp"), -1);
}
