// Tests of the message list: counting, reading, the display line and one-at-a-time walking.
#include "engine/transp/MathErr.h"

#include "engine/evalcore/MathSet.h"
#include "engine/evalcore/MsgBase.h"
#include "engine/transp/CompMsg.h"

#include <gtest/gtest.h>

// Exercises the message list through its three uses: collecting messages with a name and a
// position, formatting them for display, and stepping through them. An empty list or an index
// outside it answers with -1, null or an empty text, never with a failure. Counts go by the level
// of a message, and the walk keeps a place of its own that the adding tests do not touch.
TEST(MathErrTest, AnEmptyListHasNothingToShow)
{
    CMathErr list;
    EXPECT_EQ(list.GetNextMsg(), -1);
    EXPECT_EQ(list.GetPrevMsg(), -1);
    for (int index : {-1, 0, 1})
        EXPECT_EQ(list.SetActMsg(index), -1);
    CString text;
    list.GetSummary(text);
    EXPECT_STREQ(text, "0 errors, 0 warnings");
    EXPECT_FALSE(list.IsError());
    EXPECT_FALSE(list.IsWarning());
    // Indexes outside the list read nothing.
    EXPECT_EQ(list.GetMsg(0), nullptr);
    EXPECT_EQ(list.GetMsgPos(0), -1);
    list.GetMsg(0, text);
    EXPECT_STREQ(text, "");
}

TEST(MathErrTest, MessagesAreKeptWithPositionAndNameAndCountedByLevel)
{
    CMsgWarComp warning(7, "look");
    CMsgErrRun runError(3, "failed");
    CMsgErrComp information(9, "none");
    // Overrides the level to 0, which counts as neither error nor warning. That is why the four
    // messages added below give 2 errors and 1 warning.
    class CLevelZero : public CMsgErrComp
    {
    public:
        using CMsgErrComp::CMsgErrComp;
        int GetLevel() override { return 0; }
    } note(9, "note");

    CMathErr list;
    list.AddMsg(CCompMsg::errUnknownName, "abc ", 12);
    list.AddMsg(&warning, "", 3);
    list.AddMsg(&runError, "total", 40);
    list.AddMsg(&note, nullptr, 0);
    EXPECT_EQ(list.GetMsgCount(), 4);
    EXPECT_EQ(list.GetErrCount(), 2);
    EXPECT_EQ(list.GetWarCount(), 1);
    EXPECT_TRUE(list.IsError());
    EXPECT_TRUE(list.IsWarning());
    EXPECT_EQ(list.GetMsg(0), &CCompMsg::errUnknownName);
    EXPECT_EQ(list.GetMsgPos(2), 40);
    EXPECT_EQ(list.GetMsgLevel(1), 1);
    CString text;
    list.GetObjName(0, text);
    EXPECT_STREQ(text, "abc ");
    list.GetMsg(0, text);
    // The name is quoted exactly as it was given, trailing blank included. With an empty name, as
    // for the warning, the quoted part is left out.
    EXPECT_STREQ(text, "Error: C0001 unknown name 'abc '");
    list.GetMsg(1, text);
    EXPECT_STREQ(text, "Warning: C0007 look");
    list.GetMsg(2, text);
    EXPECT_STREQ(text, "Error: R0003 failed 'total'");
    list.GetSummary(text);
    EXPECT_STREQ(text, "2 errors, 1 warnings");

    list.ClearAllErrors();
    EXPECT_EQ(list.GetMsgCount(), 0);
    EXPECT_EQ(list.GetErrCount(), 0);
    EXPECT_EQ(list.GetWarCount(), 0);
    EXPECT_EQ(list.GetNextMsg(), -1);
}

TEST(MathErrTest, WalkingGoesRoundTheList)
{
    CMathErr list;
    for (int i = 0; i < 3; ++i)
        list.AddMsg(CCompMsg::errSyntax, "", i);
    EXPECT_EQ(list.GetNextMsg(), 0);
    EXPECT_EQ(list.GetNextMsg(), 1);
    EXPECT_EQ(list.GetNextMsg(), 2);
    EXPECT_EQ(list.GetNextMsg(), 0);
    // Stepping with GetNextMsg does not set an active message: after four steps this is still -1.
    EXPECT_EQ(list.GetActMsg(), -1);

    list.ClearAllErrors();
    for (int i = 0; i < 3; ++i)
        list.AddMsg(CCompMsg::errSyntax, "", i);
    EXPECT_EQ(list.GetPrevMsg(), 2);
    EXPECT_EQ(list.GetPrevMsg(), 1);
    EXPECT_EQ(list.GetPrevMsg(), 0);
    EXPECT_EQ(list.GetPrevMsg(), 2);

    // Setting the active message also moves the walk, so the next step from 1 gives 2.
    EXPECT_EQ(list.SetActMsg(1), 1);
    EXPECT_EQ(list.GetNextMsg(), 2);
    // Index 3 is past the end of three messages. The call is refused and the place stays at 2, so
    // the step back gives 1.
    EXPECT_EQ(list.SetActMsg(3), -1);
    EXPECT_EQ(list.GetPrevMsg(), 1);
}

TEST(MathErrTest, TheContextIsKeptAsGiven)
{
    CMathErr list;
    CMathSet context;
    EXPECT_EQ(list.GetMathSet(), nullptr);
    list.SetMathSet(&context);
    EXPECT_EQ(list.GetMathSet(), &context);
}
