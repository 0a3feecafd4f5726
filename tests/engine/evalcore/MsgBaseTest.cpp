// Messages: the line of every kind, the code and level texts, and texts from resources.
#include "engine/evalcore/MsgBase.h"

#include <gtest/gtest.h>

#include <memory>

TEST(MsgBaseTest, LinesOfEveryKind)
{
    const struct
    {
        // Held by base pointer so that one loop can run every class through the virtual calls.
        std::shared_ptr<CMsgBase> msg;
        const char* objName;
        const char* line;
        bool error, warning, comp, run;
    } cases[] = {
        {std::make_shared<CMsgErrRun>(1000, "Unknown error"), "total", "Error: R03E8 Unknown error 'total'",
         true, false, false, true},
        {std::make_shared<CMsgWarComp>(5, "x"), nullptr, "Warning: C0005 x", false, true, true, false},
        {std::make_shared<CMsgWarComp>(5, "x"), "", "Warning: C0005 x", false, true, true, false},
        {std::make_shared<CMsgErrComp>(0x1234, "big"), "n", "Error: C1234 big 'n'", true, false, true, false},
        {std::make_shared<CMsgWarRun>(10, "ten"), "v", "Warning: R000A ten 'v'", false, true, false, true},
        {std::make_shared<CMsgBase>(1, "text"), nullptr, "Error: 0001 text", true, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The old content shows that GetMsg replaces the line and does not append to it.
        CString line = "old";
        // The code is printed as four hex digits after R for run messages, C for compile messages
        // and no letter for the base class: 1000 gives 03E8 and 10 gives 000A. A null or empty
        // object name leaves out the quoted part.
        c.msg->GetMsg(line, 0, c.objName);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(c.msg->IsError() != 0, c.error);
        EXPECT_EQ(c.msg->IsWarning() != 0, c.warning);
        EXPECT_EQ(c.msg->IsCompMsg() != 0, c.comp);
        EXPECT_EQ(c.msg->IsRunMsg() != 0, c.run);
    }
    CString line;
    CMsgErrComp::errUnknown.GetMsg(line, 0, nullptr);
    EXPECT_EQ(line, "Error: C03E8 Unknown error");
    CMsgErrRun::errUnknown.GetMsg(line, 0, nullptr);
    EXPECT_EQ(line, "Error: R03E8 Unknown error");
}

namespace
{
// Knows the single id 20; for any other it fails and leaves the output untouched.
BOOL Strings(UINT id, CString& out)
{
    if (id != 20)
        return FALSE;
    out = "from resources";
    return TRUE;
}

// Level 0 is neither error nor warning, so the line starts directly with the code.
class CLevel0 : public CMsgBase
{
public:
    CLevel0() : CMsgBase(1, "plain") {}
    int GetLevel() override { return 0; }
};
} // namespace

TEST(MsgBaseTest, TextsFromStringResources)
{
    // The UINT type selects the constructor that takes a string id in place of a text.
    CMsgErrComp missing(7, UINT{21});
    CMsgErrComp present(7, UINT{20});
    CString line;
    // Without a loaded string the text is empty, not the "???" the message starts with.
    missing.GetMsg(line, 0, nullptr);
    EXPECT_EQ(line, "Error: C0007 ");
    // Both messages were built before the loader is installed, yet the second finds its text, so
    // loading happens when the line is made.
    SetStringLoader(Strings);
    present.GetMsg(line, 0, "a");
    EXPECT_EQ(line, "Error: C0007 from resources 'a'");
    missing.GetMsg(line, 0, nullptr);
    EXPECT_EQ(line, "Error: C0007 ");
    // The loader is shared by the whole process and must be reset, or later tests would still get
    // this one's strings.
    SetStringLoader(nullptr);

    CLevel0 plain;
    plain.GetMsg(line, 0, nullptr);
    EXPECT_EQ(line, "0001 plain");
    EXPECT_FALSE(plain.IsError());
    EXPECT_FALSE(plain.IsWarning());
}
