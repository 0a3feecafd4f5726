// Tests of the token objects and the keyword table.
#include "engine/transp/CompObject.h"

#include "engine/transp/TranspilerSepar.h"
#include "tests/engine/transp/TestScript.h"

#include <gtest/gtest.h>

// Checks the token objects the compiler works with: the shared keyword table, the kind tests on a
// token's type number, and the objects that stand for compiled pieces. The keyword table is
// static, and the first test constructs a CTranspiler before reading it. Types are plain numbers
// in a fixed order, so the tests lean on that order both for the keywords and for the range from 0
// to tokIndex.
TEST(CompObjectTest, TheKeywordTableHoldsTheTwelveKeywordsInOrder)
{
    CTranspiler compiler;
    const char* names[] = {"(", ")", "{", "}", "[", "]", ";", ",", ".", "#", "else", "="};
    ASSERT_EQ(CTranspilerSepar::m_KeyWords.GetSize(), 12);
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(names[i]);
        CCompObject* keyword = CTranspilerSepar::m_KeyWords.GetAt(i);
        EXPECT_STREQ(keyword->GetName(), names[i]);
        // Type numbers run in table order, so index 10, "else", must have the type tokLPar + 10. A
        // keyword put in the middle of the table would shift the types of those behind it.
        EXPECT_EQ(keyword->GetType(), tokLPar + i);
        // Compares addresses, not text: the lookup must return the table's own object.
        EXPECT_EQ(compiler.GetKeyWordPtr(names[i]), keyword);
    }
    // A second compiler adds nothing; lookups are exact.
    CTranspiler other;
    EXPECT_EQ(CTranspilerSepar::m_KeyWords.GetSize(), 12);
    EXPECT_EQ(other.GetKeyWordPtr("Else"), nullptr);
    EXPECT_EQ(other.GetKeyWordPtr("=="), nullptr);
}

TEST(CompObjectTest, KindTestsFollowTheType)
{
    struct Case
    {
        int type;
        BOOL (CMathObject::*test)();
    };
    const Case cases[] = {{tokElse, &CMathObject::IsElse},         {tokLPar, &CMathObject::IsLPar},
                          {tokRPar, &CMathObject::IsRPar},         {tokLBrace, &CMathObject::IsLBrace},
                          {tokRBrace, &CMathObject::IsRBrace},     {tokLBracket, &CMathObject::IsLBracket},
                          {tokRBracket, &CMathObject::IsRBracket}, {tokSemicol, &CMathObject::IsSemicol}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Running each test over the whole range shows that it refuses the other kinds as well as
        // accepting its own.
        for (int type = 0; type <= tokIndex; ++type)
        {
            CCompObject token("t", type);
            EXPECT_EQ((token.*c.test)(), type == c.type);
            EXPECT_EQ(token.IsAssign(), type == tokAssign);
        }
    }
}

TEST(CompObjectTest, ParserObjectsStandForWhatWasCompiled)
{
    CCompAction block(nullptr);
    EXPECT_EQ(block.GetType(), tokSemicol);
    EXPECT_TRUE(block.IsSemicol());
    EXPECT_TRUE(block.IsCompAcn());
    EXPECT_STREQ(block.GetName(), "->");
    EXPECT_EQ(block.GetAction(), nullptr);

    CCompNoResult& marker = CCompNoResult::Marker();
    EXPECT_EQ(marker.GetType(), tokNoResult);
    EXPECT_TRUE(marker.IsNoResult());
    EXPECT_FALSE(marker.IsCompAcn());
    EXPECT_EQ(&marker, &CCompNoResult::Marker());

    // Declared before the index and the list that refer to it by address, so it outlives both.
    CTValue value("v", 1);
    CCompIndex index(&value);
    EXPECT_EQ(index.GetType(), tokIndex);
    EXPECT_EQ(index.GetArg(), &value);

    CCompArgList list;
    EXPECT_EQ(list.GetType(), tokArgList);
    EXPECT_EQ(list.AddArg(&value), &value);
    EXPECT_EQ(list.GetArgCount(), 1);
    EXPECT_EQ(list.GetArg(0), &value);
}
