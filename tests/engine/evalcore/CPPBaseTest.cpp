// The emitter of C++ source text: indentation levels and their text, the scope guard, lines
// of code, and the C++ names of arguments and functions.
#include "engine/evalcore/CPPBase.h"

#include "engine/evalcore/FcnBase.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

TEST(CPPBaseTest, IndentationFollowsTheLevel)
{
    CIndentData indent;
    EXPECT_EQ(indent.GetLevel(), 0);
    EXPECT_EQ(indent.GetWidth(), 2);
    EXPECT_STREQ(indent.GetOneLevel(), "  ");
    EXPECT_STREQ(indent.GetIndent(), "");

    indent.Plus();
    indent.Plus();
    indent.Plus();
    EXPECT_EQ(indent.GetLevel(), 3);
    EXPECT_STREQ(indent.GetIndent(), "      ");
    indent.Minus();
    EXPECT_STREQ(indent.GetIndent(), "    ");
    CString line = "x";
    indent.Indent(line);
    EXPECT_STREQ(line, "x    ");

    // A level back below zero leaves no indentation and the next level starts afresh.
    CIndentData shallow;
    shallow.Minus();
    EXPECT_EQ(shallow.GetLevel(), -1);
    EXPECT_STREQ(shallow.GetIndent(), "");
}

TEST(CPPBaseTest, OneLevelTextChangesOnlyWhatIsIndentedAfterwards)
{
    CIndentData indent;
    indent.SetOneLevel("\t");
    EXPECT_EQ(indent.GetWidth(), 1);
    indent.Plus();
    indent.Plus();
    EXPECT_STREQ(indent.GetIndent(), "\t\t");
    indent.Minus();
    EXPECT_STREQ(indent.GetIndent(), "\t");

    // Text already indented keeps its form; cutting back counts in the new width.
    CIndentData mixed;
    mixed.Plus();
    mixed.SetOneLevel("....");
    mixed.Plus();
    EXPECT_STREQ(mixed.GetIndent(), "  ....");
    mixed.Minus();
    EXPECT_STREQ(mixed.GetIndent(), "  ..");
}

TEST(CPPBaseTest, GuardsDeepenTheEmittersLinesForTheirScope)
{
    CCPPBase cpp;
    EXPECT_STREQ(cpp.GetRuntimeClass()->m_lpszClassName, "CCPPBase");
    cpp.AddLine("a");
    {
        CIndentCPP outer(&cpp);
        cpp.AddLine("b");
        {
            CIndentCPP inner(&cpp);
            cpp.Indent();
            cpp.m_strCode += "c";
        }
        cpp.AddLine("d");
    }
    cpp.AddLine("e");
    EXPECT_STREQ(cpp.m_strCode, "a\n  b\n    c  d\ne\n");
    EXPECT_STREQ(cpp.m_strDeclarations, "");
    EXPECT_STREQ(cpp.m_strOther, "");

    CIndentData data;
    {
        CIndentBase guard(data);
        EXPECT_EQ(data.GetLevel(), 1);
    }
    EXPECT_EQ(data.GetLevel(), 0);
}

TEST(CPPBaseTest, NamesOfArgumentsAndFunctions)
{
    CTestArg arg("speed", 1);
    CFcnBase fcn("fcnPlusLLL");
    EXPECT_STREQ(CCPPBase::NameCPP(&arg), "Arg_speed");
    EXPECT_STREQ(CCPPBase::NameCPP(&fcn), "Fcn_fcnPlusLLL");
}
