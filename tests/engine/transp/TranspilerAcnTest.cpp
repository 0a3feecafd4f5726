// Tests of the chain under construction and the editing of the token table.
#include "engine/transp/TranspilerAcn.h"

#include "engine/transp/CompMsg.h"
#include "tests/engine/transp/TestScript.h"

#include <gtest/gtest.h>

namespace
{
// Exercises the token table and the action chain directly, with the parser left out. Load blanks
// the comments, cuts the text into tokens and binds the names; the tests then edit or query the
// table by token index and compare names, starts, messages and links. The base class reaches
// variables, operators and messages through pointers, which are aimed at the editor's own members
// and must be set before Load. The chain test calls StartChain itself before it adds actions.
class CEditor : public CTranspiler
{
public:
    CEditor()
    {
        m_pArgs = &m_vars;
        m_pOpers = &m_opers;
        m_pErrors = &m_errors;
        m_vars.AddArg(new CTValue("a", 1));
    }

    // Separates and binds a text without parsing it.
    void Load(const char* text)
    {
        Clear();
        m_pErrors = &m_errors;
        m_pTempArgs = new CTArgSet;
        m_strSource = text;
        const std::string source(text);
        // Two zero bytes follow the text, so a look one character past the terminator still lands
        // inside the buffer.
        m_hlp.assign(source.size() + 2, '\0');
        std::copy(source.begin(), source.end(), m_hlp.begin());
        RemoveComments();
        Separate();
        ASSERT_TRUE(FindNames());
    }

    using CTranspilerAcn::StartChain;

    CTArgSet m_vars;
    CTOperSet m_opers;
    CMathErr m_errors;
};

// Writes the table as "name@start " entries, with NULL for an entry without an object. The
// trailing blank belongs to the expected strings.
std::string Names(CTranspilerSepar& compiler)
{
    std::string names;
    for (int i = 0; i < compiler.GetObjCount(); ++i)
    {
        CMathObject* object = compiler.GetObj(i);
        names += std::string(object ? object->GetName() : "NULL") + "@" +
                 std::to_string(compiler.GetStart(i)) + " ";
    }
    return names;
}
} // namespace

TEST(TranspilerAcnTest, TheUnexpectedTokenIsReportedByItsKind)
{
    CEditor editor;
    editor.Load("a + ) } ; , = else ( #");
    CCompAction block(nullptr);
    // The text gives ten tokens, so these two entries land at indexes 10 and 11. They show that an
    // action is reported like a semicolon (53) and a null object as a plain element (73).
    editor.InsertPart(editor.GetObjCount(), &block, 30);
    editor.InsertPart(editor.GetObjCount(), nullptr, 31);
    const char* expected[] = {"124 unexpected argument",
                              "125 unexpected operation",
                              "5 unexpected right paranthesis",
                              "74 unexpected right brace",
                              "53 unexpected semicolon",
                              "69 unexpected comma",
                              "126 unexpected assignment operator",
                              "73 unexpected element",
                              "73 unexpected element",
                              "73 unexpected element",
                              "53 unexpected semicolon",
                              "73 unexpected element"};
    ASSERT_EQ(editor.GetObjCount(), 12);
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        editor.m_errors.ClearAllErrors();
        EXPECT_EQ(editor.AddErrorUnexp(i), 0);
        CMsgBase* msg = editor.m_errors.GetMsg(0);
        ASSERT_NE(msg, nullptr);
        CString text;
        msg->GetMsgString(text);
        EXPECT_EQ(std::to_string(msg->GetCode()) + " " + text.GetString(), expected[i]);
    }
}

TEST(TranspilerAcnTest, TokensAreDeletedInsertedAndReplacedInPlace)
{
    CEditor editor;
    editor.Load("a + a ; ( a )");
    EXPECT_EQ(Names(editor), "a@0 +@2 a@4 ;@6 (@8 a@10 )@12 ");
    editor.DeletePart(1, 2);
    EXPECT_EQ(Names(editor), "a@0 ;@6 (@8 a@10 )@12 ");
    // The last number is a count: the three entries at 2, 3 and 4 give way to one, which takes the
    // start of the first, 8.
    editor.ReplacePart(CTranspilerSepar::m_KeyWords.GetAt(7), 2, 3);
    EXPECT_EQ(Names(editor), "a@0 ;@6 ,@8 ");
    editor.InsertPart(1, CTranspilerSepar::m_KeyWords.GetAt(9), 1);
    EXPECT_EQ(Names(editor), "a@0 #@1 ;@6 ,@8 ");
    // Here the second number is the last index and is included: the comma at 3 changes and keeps
    // its start.
    editor.CommasToSemicols(0, 3);
    EXPECT_EQ(Names(editor), "a@0 #@1 ;@6 ;@8 ");
    // A count reaching past the end removes just what is there.
    editor.DeletePart(3, 10);
    EXPECT_EQ(Names(editor), "a@0 #@1 ;@6 ");
    EXPECT_NE(editor.TraceObjs(0, 2, "tokens").Find("1: #"), -1);
}

TEST(TranspilerAcnTest, AddedActionsAndBlocksLinkIntoTheChain)
{
    CEditor editor;
    editor.Load("a");
    CTValue* a = static_cast<CTValue*>(editor.m_vars.GetArg("a"));
    auto* first = new CTAction(
        "1", [](const std::vector<CArgBase*>&) { return 0.0; }, {a}, nullptr);
    auto* block1 = new CTAction(
        "2", [](const std::vector<CArgBase*>&) { return 0.0; }, {a}, nullptr);
    auto* block2 = new CTAction(
        "3", [](const std::vector<CArgBase*>&) { return 0.0; }, {a}, nullptr);
    block1->SetNext(block2);
    auto* last = new CTAction(
        "4", [](const std::vector<CArgBase*>&) { return 0.0; }, {a}, nullptr);
    editor.StartChain();
    EXPECT_EQ(editor.AddAction(nullptr, 1), nullptr);
    editor.AddAction(first, 1);
    editor.AddAction(block1, 1);
    editor.AddAction(last, 1);
    ASSERT_EQ(editor.GetFirstAction(), first);
    EXPECT_EQ(first->GetNext(), block1);
    // An added action goes behind the end of what is already linked: block1 brought block2 along,
    // so last follows block2 and not block1.
    EXPECT_EQ(block2->GetNext(), last);
    // Each kept action is deleted once, however they are linked; the block's second action
    // was never given to the compiler.
    editor.DeleteAllActions();
    EXPECT_EQ(editor.GetFirstAction(), nullptr);
    // block2 still points to last, which is deleted by now; clearing its links first keeps the
    // deletion from following them.
    block2->NullPointers();
    delete block2;
}

TEST(TranspilerAcnTest, AnAssignmentNeedsItsOperatorRightBehindTheTarget)
{
    // Statement lists always call the assignment at the token before "="; called on its own
    // it checks that token.
    CEditor editor;
    editor.Load("a a a ;");
    EXPECT_EQ(editor.Assignment(0, 2), 0);
    CMsgBase* msg = editor.m_errors.GetMsg(0);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->GetCode(), 24);
    CString text;
    msg->GetMsgString(text);
    EXPECT_STREQ(text, "missing assignment operator");
    // The message carries the start of the target, token 0, and not that of the token found in
    // place of "=", which starts at 2.
    EXPECT_EQ(editor.m_errors.GetMsgPos(0), 0);
}
