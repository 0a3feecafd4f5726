// Real script text compiled with the packages of the program folder and written out as C++
// source: assignments with and without parts, the numeric function actions, conditionals
// and loops as the compiler builds them, statements without a C++ form, and the file that
// collects the functions.
#include "engine/evalcore/CPPBase.h"
#include "platform/base/Path.h"
#include "tests/engine/integration/ScriptSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

namespace
{
// Temporaries are numbered by a process-wide counter; the text names them T1, T2, ... in
// the order they first appear, so that the same temporary keeps one name.
std::string NameTemporaries(const std::string& text)
{
    // Matches digits in square brackets, and group 1 holds the digits alone. The brackets are part
    // of the match and so vanish from the output: Arg_[17] becomes Arg_T1.
    static const std::regex temporary(R"(\[(\d+)\])");
    std::map<std::string, std::string> names;
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), temporary), end; it != end; ++it)
    {
        // Copies the text between the previous match and this one unchanged.
        out.append(last, (*it)[0].first);
        // The insertion succeeds just for a number not seen before. The map already counts the new
        // entry when its size is read, so the first name is T1: the numbers 17, 9, 17 become T1,
        // T2, T1.
        auto [entry, added] = names.emplace((*it)[1].str(), "");
        if (added)
            entry->second = "T" + std::to_string(names.size());
        out += entry->second;
        last = (*it)[0].second;
    }
    // Adds what follows the last match; a text without temporaries is copied whole here.
    out.append(last, text.cend());
    return out;
}

// What writing one script gave: the answer of RunCPP and the text of the file with its temporaries
// renamed.
struct Emitted
{
    // Stays -1 when the source does not compile, which keeps that case apart from the 1 and 0 that
    // the tests expect of RunCPP.
    int answer = -1;
    std::string text;
};

// The script compiled with long variables x, y, a, b, i, s and the float u, then written.
Emitted Emit(Packages& packages, const char* source)
{
    Script script(packages);
    // The variables have to exist before the source is compiled, as the scripts use these names
    // without declaring them.
    for (const char* name : {"x", "y", "a", "b", "i", "s"})
        script.Long(name, 1);
    script.Float("u", 1.0);
    Emitted emitted;
    if (!script.Compile(source))
    {
        // Records a failure with the source and the script's line but does not stop the test; the
        // caller gets the empty default, so its own checks fail as well.
        ADD_FAILURE() << source << ": " << script.Line();
        return emitted;
    }
    // A new folder for each call is needed because RunCPP appends to an existing file. Otherwise
    // the text would hold earlier scripts too.
    const std::string path = korvo::test::NewTestFolder() + "/CPP.CPP";
    emitted.answer = script.m_runner.RunCPP(SystemPath(path));
    emitted.text = NameTemporaries(korvo::test::ReadText(path));
    return emitted;
}

// The lines one level deeper.
std::string Deeper(const std::string& lines)
{
    std::string out;
    std::size_t start = 0;
    // Each round takes one line with its newline, hence the +1 in the length, and puts two spaces
    // before it. Text after the last newline would be dropped, so the argument has to end with
    // one.
    for (std::size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
        out += "  " + lines.substr(start, end + 1 - start);
    return out;
}

// Puts the frame of the written function around a body. The body has to bring its own indentation,
// two spaces for a top statement, and end with a newline, since the return line follows directly.
std::string Function(const std::string& body)
{
    return "\nBOOL Run()\n{ BOOL bOK=TRUE;\n" + body + "  return bOK;\n};\n\n";
}
} // namespace

// The text is spelled out in full instead of using Function, so the frame that the other tests
// take from that helper is checked here on its own. The blank lines before and after are not among
// the ten.
TEST(ScriptEmissionTest, TheSimplestAssignmentIsTheTenLinesOfTheFormat)
{
    Packages packages;
    ASSERT_TRUE(packages.Loaded());
    const Emitted emitted = Emit(packages, "y = x;");
    EXPECT_EQ(emitted.answer, 1);
    EXPECT_EQ(emitted.text, "\n"
                            "BOOL Run()\n"
                            "{ BOOL bOK=TRUE;\n"
                            "  //( $ASSIGN: y=x;\n"
                            "    if (Arg_x->IsValid())\n"
                            "      Arg_y->Assign(Arg_x);\n"
                            "     else\n"
                            "      Arg_y->SetInvalid();\n"
                            "  //) $END_ASSIGN\n"
                            "  return bOK;\n"
                            "};\n"
                            "\n");
}

TEST(ScriptEmissionTest, ExpressionsAreWrittenAsTheirFunctionActions)
{
    Packages packages;
    // The expected text adds first and then multiplies the sum: T2 takes a + b and T1 takes T2 *
    // 2, so the operators apply from left to right. With a and b both 1, as Emit sets them, that
    // makes 4.
    const Emitted emitted = Emit(packages, "x = a + b * 2; u = pi();");
    EXPECT_EQ(emitted.answer, 1);
    // The result of the whole expression is T1 although it is computed last, because the $ASSIGN
    // line names it before the actions do. The action of pi takes no arguments, so its Execute
    // stands without the two guards that the binary ones have. In argument names the decimal point
    // becomes an underscore, as in Arg_3_141593.
    EXPECT_EQ(emitted.text, Function("  //( $ASSIGN: x=T1;\n"
                                     "    // Actions:\n"
                                     "      if (!CActionBase::TestValid(Arg_a,Arg_b))\n"
                                     "        Arg_T2->SetInvalid();\n"
                                     "       else\n"
                                     "        if (!Fcn_fcnPlusLLL->TestValues(pErr,Arg_a,Arg_b))\n"
                                     "          Arg_T2->SetInvalid();\n"
                                     "         else\n"
                                     "          Fcn_fcnPlusLLL->Execute(Arg_a,Arg_b,Arg_T2);\n"
                                     "      if (!CActionBase::TestValid(Arg_T2,Arg_2))\n"
                                     "        Arg_T1->SetInvalid();\n"
                                     "       else\n"
                                     "        if (!Fcn_fcnMultiLLL->TestValues(pErr,Arg_T2,Arg_2))\n"
                                     "          Arg_T1->SetInvalid();\n"
                                     "         else\n"
                                     "          Fcn_fcnMultiLLL->Execute(Arg_T2,Arg_2,Arg_T1);\n"
                                     "    // Assignment:\n"
                                     "    if (Arg_T1->IsValid())\n"
                                     "      Arg_x->Assign(Arg_T1);\n"
                                     "     else\n"
                                     "      Arg_x->SetInvalid();\n"
                                     "  //) $END_ASSIGN\n"
                                     "  //( $ASSIGN: u=3.141593;\n"
                                     "    // Actions:\n"
                                     "      Fcn_ConstPi_F->Execute(Arg_3_141593); // 0-ary:\n"
                                     "    // Assignment:\n"
                                     "    if (Arg_3_141593->IsValid())\n"
                                     "      Arg_u->Assign(Arg_3_141593);\n"
                                     "     else\n"
                                     "      Arg_u->SetInvalid();\n"
                                     "  //) $END_ASSIGN\n"));
}

TEST(ScriptEmissionTest, ConditionalsAndLoopsAsTheCompilerBuildsThem)
{
    Packages packages;
    // Indented by eight spaces, the depth of a statement inside a branch. Both conditionals below
    // have this assignment at that depth and share the text.
    const std::string assignY1 = "        //( $ASSIGN: y=1;\n"
                                 "          if (Arg_1->IsValid())\n"
                                 "            Arg_y->Assign(Arg_1);\n"
                                 "           else\n"
                                 "            Arg_y->SetInvalid();\n"
                                 "        //) $END_ASSIGN\n";
    const Emitted conditional = Emit(packages, "if (a > 1) y = 1; else y = 2.5;");
    EXPECT_EQ(conditional.answer, 1);
    // The condition is computed into T1 before the if. Validity is tested outside and the truth
    // value inside, so an invalid condition runs neither the yes nor the no branch. This matters
    // for a > 1 when a has no valid value.
    EXPECT_EQ(conditional.text, Function("  //( $IF:\n"
                                         "    // $IF_COND:\n"
                                         "      if (!CActionBase::TestValid(Arg_a,Arg_1))\n"
                                         "        Arg_T1->SetInvalid();\n"
                                         "       else\n"
                                         "        if (!Fcn_fcnIsGreaterLLL->TestValues(pErr,Arg_a,Arg_1))\n"
                                         "          Arg_T1->SetInvalid();\n"
                                         "         else\n"
                                         "          Fcn_fcnIsGreaterLLL->Execute(Arg_a,Arg_1,Arg_T1);\n"
                                         "    // $END_IF_COND:\n"
                                         "  if (Arg_T1->IsValid())\n"
                                         "    { if (Arg_T1->ConditionOK()) // yes:\n"
                                         "      {\n" +
                                         assignY1 +
                                         "      }\n"
                                         "     else // no:\n"
                                         "      {\n"
                                         "        //( $ASSIGN: y=2.5;\n"
                                         "          if (Arg_2_5->IsValid())\n"
                                         "            Arg_y->Assign(Arg_2_5);\n"
                                         "           else\n"
                                         "            Arg_y->SetInvalid();\n"
                                         "        //) $END_ASSIGN\n"
                                         "      };\n"
                                         "    };  //) $END_IF:\n"));

    // The validity conditional is written as the plain one.
    const Emitted valid = Emit(packages, "ifvalid (x) { y = 1; }");
    // The condition is the variable x itself, so there is nothing to compute and the $IF_COND part
    // is missing. Without an else, the yes block closes the inner conditional with its own
    // semicolon.
    EXPECT_EQ(valid.text, Function("  //( $IF:\n"
                                   "  if (Arg_x->IsValid())\n"
                                   "    { if (Arg_x->ConditionOK()) // yes:\n"
                                   "      {\n" +
                                   assignY1 +
                                   "      };\n"
                                   "    };  //) $END_IF:\n"));

    // The loop contains this computation twice, before the while and at the end of its body, so it
    // is kept apart here; the second copy is moved in by Deeper.
    const std::string condition = "      if (!CActionBase::TestValid(Arg_i,Arg_3))\n"
                                  "        Arg_T1->SetInvalid();\n"
                                  "       else\n"
                                  "        if (!Fcn_fcnIsLessLLL->TestValues(pErr,Arg_i,Arg_3))\n"
                                  "          Arg_T1->SetInvalid();\n"
                                  "         else\n"
                                  "          Fcn_fcnIsLessLLL->Execute(Arg_i,Arg_3,Arg_T1);\n";
    // Leaves i = i + 1 to the increment part, so the written loop needs two temporaries: T1 for
    // the condition and T2 for the sum, in the order they appear.
    const Emitted loop = Emit(packages, "for (i = 0; i < 3; i = i + 1) s = i;");
    EXPECT_EQ(loop.answer, 1);
    // A for statement is written as a while: initialization, first evaluation of the condition,
    // then body, increment and a new evaluation in each round. The last evaluation has to follow
    // the increment, because the while line merely tests T1 and would otherwise see the old
    // result. An invalid condition ends the loop just as a false one does.
    EXPECT_EQ(loop.text, Function("  //( $FOR:\n"
                                  "    // initialization:\n"
                                  "      //( $ASSIGN: i=0;\n"
                                  "        if (Arg_0->IsValid())\n"
                                  "          Arg_i->Assign(Arg_0);\n"
                                  "         else\n"
                                  "          Arg_i->SetInvalid();\n"
                                  "      //) $END_ASSIGN\n"
                                  "    // condition evaluating:\n" +
                                  condition +
                                  "  while (Arg_T1->IsValid() && Arg_T1->ConditionOK())\n"
                                  "    { // body:\n"
                                  "      //( $ASSIGN: s=i;\n"
                                  "        if (Arg_i->IsValid())\n"
                                  "          Arg_s->Assign(Arg_i);\n"
                                  "         else\n"
                                  "          Arg_s->SetInvalid();\n"
                                  "      //) $END_ASSIGN\n"
                                  "      // incrementing:\n"
                                  "        //( $ASSIGN: i=T2;\n"
                                  "          // Actions:\n"
                                  "            if (!CActionBase::TestValid(Arg_i,Arg_1))\n"
                                  "              Arg_T2->SetInvalid();\n"
                                  "             else\n"
                                  "              if (!Fcn_fcnPlusLLL->TestValues(pErr,Arg_i,Arg_1))\n"
                                  "                Arg_T2->SetInvalid();\n"
                                  "               else\n"
                                  "                Fcn_fcnPlusLLL->Execute(Arg_i,Arg_1,Arg_T2);\n"
                                  "          // Assignment:\n"
                                  "          if (Arg_T2->IsValid())\n"
                                  "            Arg_i->Assign(Arg_T2);\n"
                                  "           else\n"
                                  "            Arg_i->SetInvalid();\n"
                                  "        //) $END_ASSIGN\n"
                                  "      // condition evaluating:\n" +
                                  Deeper(condition) + "    };\n"));
}

TEST(ScriptEmissionTest, StatementsWithoutACppFormAreLeftOutAndFailTheWriting)
{
    Packages packages;
    // The text for y = x # b: y takes x if x is valid, and otherwise the nested assignment tries
    // b. If b is invalid too, y is set invalid.
    const std::string elseAssignment = "  //( $ASSIGN: y=x;\n"
                                       "    if (Arg_x->IsValid())\n"
                                       "      Arg_y->Assign(Arg_x);\n"
                                       "     else\n"
                                       "      {\n"
                                       "        //( $ASSIGN: y=b;\n"
                                       "          if (Arg_b->IsValid())\n"
                                       "            Arg_y->Assign(Arg_b);\n"
                                       "           else\n"
                                       "            Arg_y->SetInvalid();\n"
                                       "        //) $END_ASSIGN\n"
                                       "      };\n"
                                       "  //) $END_ASSIGN\n";
    // The argument-state statements have no C++ form: wherever one stands, what can be
    // written is written and the writing fails.
    for (const char* source : {"invalidate(a); y = x # b;", "y = x # b; clear(a);"})
    {
        SCOPED_TRACE(source);
        const Emitted emitted = Emit(packages, source);
        // The answer is the one sign that a statement was left out, as the text itself carries no
        // trace of it.
        EXPECT_EQ(emitted.answer, 0);
        // Both sources give the same text, so it makes no difference whether the statement without
        // a form stands before or after the one that is written.
        EXPECT_EQ(emitted.text, Function(elseAssignment));
    }
    // Inside an expression such a statement leaves the source of its assignment invalid.
    const Emitted nested = Emit(packages, "x = isvalid(a);");
    EXPECT_EQ(nested.answer, 0);
    // The statement cannot simply be left out here, because the assignment still reads T1. Setting
    // T1 invalid makes the written code take its else branch, so x ends up invalid and does not
    // get a stale value.
    EXPECT_EQ(nested.text, Function("  //( $ASSIGN: x=T1;\n"
                                    "    // Actions:\n"
                                    "    Arg_T1->SetInvalid();\n"
                                    "    // Assignment:\n"
                                    "    if (Arg_T1->IsValid())\n"
                                    "      Arg_x->Assign(Arg_T1);\n"
                                    "     else\n"
                                    "      Arg_x->SetInvalid();\n"
                                    "  //) $END_ASSIGN\n"));
}

TEST(ScriptEmissionTest, WritingLeavesTheScriptAsItWasAndAppendsEachTime)
{
    Packages packages;
    // Emit is not used because the test needs the script itself afterwards, to read its variables,
    // run it and write it again.
    Script script(packages);
    script.Long("n", 0);
    script.Long("i", 0);
    ASSERT_TRUE(script.Compile("n = 0; for (i = 0; i < 5; i = i + 1) n = n + i;"));
    const std::string path = korvo::test::NewTestFolder() + "/CPP.CPP";
    ASSERT_EQ(script.m_runner.RunCPP(SystemPath(path)), 1);
    // The text is kept raw, without renaming the temporaries: both writings come from the same
    // compiled script, so their numbers have to agree as well.
    const std::string once = korvo::test::ReadText(path);
    // Nothing ran: the variables keep their values.
    EXPECT_EQ(script.Var("n")->m_long, 0);
    // Had the loop run, i would be 5 and n would be 10.
    EXPECT_EQ(script.Var("i")->m_long, 0);
    ASSERT_EQ(script.Run(), 1);
    // The run after the writing adds 0 + 1 + 2 + 3 + 4 = 10, which shows that writing did not
    // damage the compiled script.
    EXPECT_EQ(script.Var("n")->m_long, 10);
    ASSERT_EQ(script.m_runner.RunCPP(SystemPath(path)), 1);
    // The second writing comes after a run and still gives the same text, so the values left in n
    // and i do not enter it. It is added behind the first and does not replace it.
    EXPECT_EQ(korvo::test::ReadText(path), once + once);
}
