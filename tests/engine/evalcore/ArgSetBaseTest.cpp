// The C++ text of an argument set: the frame of its creation function in the code, and one
// declaration per argument, in index order, in the declarations.
#include "engine/evalcore/ArgSetBase.h"

#include "engine/evalcore/CPPBase.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

TEST(ArgSetBaseTest, CppDeclarationsOfTheSet)
{
    CTestArgSet set;
    set.AddArg(new CTestArg("speed", 1));
    set.AddArg(new CTestOtherArg("level", 2));
    CCPPBase cpp;
    {
        CIndentCPP deeper(&cpp);
        EXPECT_EQ(set.MakeCPP(&cpp), 1);
        // The set leaves the indentation as it found it.
        EXPECT_EQ(cpp.m_indent.GetLevel(), 1);
    }
    EXPECT_STREQ(cpp.m_strCode, "  BOOL CreateArgSet()\n"
                                "  {\n"
                                "  };\n");
    EXPECT_STREQ(cpp.m_strDeclarations, "CTestArg *Arg_speed;\n"
                                        "CTestOtherArg *Arg_level;\n");

    CArgSetBase empty;
    CCPPBase frame;
    EXPECT_EQ(empty.MakeCPP(&frame), 1);
    EXPECT_STREQ(frame.m_strCode, "BOOL CreateArgSet()\n{\n};\n");
    EXPECT_STREQ(frame.m_strDeclarations, "");
    EXPECT_EQ(empty.MakeCPP(nullptr), 0);
}
