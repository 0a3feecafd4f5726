// Loops: execution, the break and continue marks, invalidation, stepping (which must run
// the same actions in the same order as execution), and the stored records.
#include "engine/evalcore/ForAction.h"

#include "engine/evalcore/AssignAction.h"
#include "platform/base/Archive.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

using evaltest::Bytes;
using evaltest::Chain;
using evaltest::FileOf;
using evaltest::Trace;

namespace
{
// for (I; i = 0; C; c = i < n; N; i = i + 1) { B; s = s + i }
struct SumLoop
{
    // The actions work directly on these arguments through pointers, so a test can read the
    // results here after a run.
    CTestArg i{"i", 0}, n{"n", 10}, s{"s", 0}, c{"c", 0}, zero{"zero", 0}, one{"one", 1};
    // Declared after the arguments so that it is destroyed before them, as its actions point to
    // them.
    std::unique_ptr<CForAction> loop;

    explicit SumLoop(LONG count)
    {
        // Replaces the limit of 10 given above, so SumLoop(3) makes three rounds.
        n.m_value = count;
        // Each part starts with a step that leaves its letter in the trace. The comparison then
        // leaves "<" and the addition "+", while the assignment leaves nothing. The constructor
        // takes the parts as initialisation, condition, increment, body, which is not the order in
        // which they run.
        loop =
            std::make_unique<CForAction>(Chain({new CTestStep("I"), new CAssignAction(&i, &zero, nullptr)}),
                                         Chain({new CTestStep("C"), new CTestLessAction(&c, &i, &n)}),
                                         Chain({new CTestStep("N"), new CTestAddAction(&i, &i, &one)}),
                                         Chain({new CTestStep("B"), new CTestAddAction(&s, &s, &i)}), &c);
    }
};
} // namespace

TEST(ForActionTest, RunsBodyIncrementAndConditionWhileTheConditionHolds)
{
    SumLoop sum(10);
    Trace().clear();
    EXPECT_EQ(sum.loop->Execute(nullptr), 1);
    // The body adds i before the increment raises it, so the sum is 0 + 1 + ... + 9 = 45, and i
    // stops at 10, the first value that is not below n.
    EXPECT_EQ(sum.s.m_value, 45);
    EXPECT_EQ(sum.i.m_value, 10);
    EXPECT_EQ(Trace().substr(0, 10), "IC<B+N+C<B");

    // A condition false at the start runs the initialisation and the condition once.
    SumLoop none(0);
    Trace().clear();
    EXPECT_EQ(none.loop->Execute(nullptr), 1);
    EXPECT_EQ(Trace(), "IC<");
    EXPECT_EQ(none.s.m_value, 0);

    EXPECT_EQ(sum.loop->GetResult(), &sum.c);
    EXPECT_EQ(sum.loop->GetDescriptionText(), "for");
}

TEST(ForActionTest, AFailingPartEndsTheLoopWithFailure)
{
    // Stays 1 throughout, so nothing but the failing part can end these loops.
    CTestArg c("c", 1);
    const struct
    {
        const char* name;
        bool failInit, failCond, failBody, failIncr;
        const char* trace;
    } cases[] = {
        {"initialisation", true, false, false, false, "i"},
        {"condition", false, true, false, false, "ic"},
        {"body", false, false, true, false, "icb"},
        {"increment", false, false, false, true, "icbn"},
    };
    for (const auto& f : cases)
    {
        SCOPED_TRACE(f.name);
        Trace().clear();
        // A step answers with the number it was given, so a failing part gets 0. It still leaves
        // its letter, which makes the last letter of the trace the part that failed: "icb" shows
        // that the increment was not reached after a failing body.
        CForAction loop(new CTestStep("i", !f.failInit), new CTestStep("c", !f.failCond),
                        new CTestStep("n", !f.failIncr), new CTestStep("b", !f.failBody), &c);
        EXPECT_EQ(loop.Execute(nullptr), 0);
        EXPECT_EQ(Trace(), f.trace);
    }
}

TEST(ForActionTest, BreakEndsTheLoopAtTheNextConditionTestAndContinueChangesNothing)
{
    // The argument itself never turns false, so only the break mark can end this loop.
    CTestArg always("always", 1);
    // The body sets the break mark; the rest of the round still runs.
    auto* breakAction = new CBreakForAction;
    CForAction loop(new CTestStep("I"), new CTestStep("C"), new CTestStep("N"),
                    Chain({new CTestStep("B"), breakAction, new CTestStep("b")}), &always);
    // The break action has to exist before the loop that contains it, so the link back to the loop
    // can be set only afterwards.
    breakAction->SetLoop(&loop);
    Trace().clear();
    EXPECT_EQ(loop.Execute(nullptr), 1);
    // After the mark is set, "b", the increment and the condition chain still run. Only the test
    // that follows sees the mark and ends the loop.
    EXPECT_EQ(Trace(), "ICBbNC");
    EXPECT_TRUE(loop.IsBreakMarked());
    // The argument still holds 1, so the mark alone makes the answer false.
    EXPECT_FALSE(loop.ConditionOK());
    // A loop that was broken runs again afresh.
    Trace().clear();
    // The full trace shows that Execute clears an old break mark first; had the mark been kept,
    // the loop would have stopped after "IC".
    EXPECT_EQ(loop.Execute(nullptr), 1);
    EXPECT_EQ(Trace(), "ICBbNC");

    SumLoop sum(3);
    CContinueForAction cont(sum.loop.get());
    EXPECT_EQ(cont.Execute(nullptr), 1);
    EXPECT_TRUE(sum.loop->IsContinueMarked());
    EXPECT_EQ(sum.loop->Execute(nullptr), 1);
    // 0 + 1 + 2 = 3, so no round was cut short by the continue action.
    EXPECT_EQ(sum.s.m_value, 3);
    EXPECT_EQ(cont.GetDescriptionText(), "continue");
    EXPECT_EQ(breakAction->GetDescriptionText(), "break");
}

TEST(ForActionTest, InvalidationVisitsInitialisationBodyAndIncrementOnly)
{
    SumLoop sum(3);
    CTestArg w("w", 1), one("one", 1);
    sum.loop->SetNext(new CAssignAction(&w, &one, nullptr));
    // Marks as invalid the arguments that the visited actions write to, and goes on to the next
    // action in the chain.
    sum.loop->SetInvalid();
    EXPECT_FALSE(sum.i.IsValid()); // init and increment
    EXPECT_FALSE(sum.s.IsValid()); // body
    EXPECT_TRUE(sum.c.IsValid());  // only the condition chain writes it
    EXPECT_FALSE(w.IsValid());     // the next action
}

TEST(ForActionTest, TracingIntoRunsWhatExecutionRuns)
{
    SumLoop executed(3);
    Trace().clear();
    executed.loop->Execute(nullptr);
    // A copy is needed, because the trace is shared and cleared for the stepped loop.
    const std::string expected = Trace();

    SumLoop stepped(3);
    Trace().clear();
    int done = 0;
    // Three rounds leave 3 marks for "IC<" and 6 for each round of "B+N+C<", 21 in all. With the
    // step that only takes up position and the one for the unmarked assignment, that makes 23
    // steps.
    int steps = 0;
    // The limit turns a loop that never reports its end into a failed check instead of a hanging
    // test.
    while (!done && steps < 1000)
    {
        // The 0 asks to go into the parts one action at a time; a 1 in its place runs the loop as
        // a whole.
        stepped.loop->StepOverTraceInto(nullptr, 0, done);
        ++steps;
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(stepped.s.m_value, 3);
    // The state is back at its start value, so the loop holds no position from the finished
    // stepping.
    EXPECT_EQ(stepped.loop->GetStepState(), 0);
    // One step stands on the first action; then every action of the parts is one step
    // (each leaves one mark in the trace but the initialising assignment).
    EXPECT_EQ(steps, static_cast<int>(expected.size()) + 2);

    // Stepping over executes the whole loop in one step.
    SumLoop over(3);
    Trace().clear();
    over.loop->StepOverTraceInto(nullptr, 1, done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Trace(), expected);
}

namespace
{
// Kept outside the test because the pump is a plain function without parameters and can reach its
// data in no other way.
int g_pumps = 0;
CTestArg* g_condition = nullptr;
// Turns the condition false on the third call. The loop in the test has no parts that could do so,
// and it would otherwise step until the limit.
void CountPumpsAndStopAtThree()
{
    if (++g_pumps == 3)
        g_condition->m_value = 0;
}
} // namespace

TEST(ForActionTest, SteppingWithEmptyPartsTestsTheConditionAtEveryStepAndPumps)
{
    CTestArg c("c", 1);
    // Must be set before the stepping starts, as the pump writes through this pointer.
    g_condition = &c;
    g_pumps = 0;
    CMathObject::SetMessagePump(CountPumpsAndStopAtThree);
    CForAction loop(nullptr, nullptr, nullptr, nullptr, &c);
    int done = 0;
    int steps = 0;
    while (!done && steps < 100)
    {
        loop.StepOverTraceInto(nullptr, 0, done);
        ++steps;
    }
    // Removed before the test ends, since the pump would otherwise write to an argument that no
    // longer exists.
    CMathObject::SetMessagePump(nullptr);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g_pumps, 3);
    // One step more than there were pumps: the third pump sets the condition to 0, and the loop is
    // done at the fourth step.
    EXPECT_EQ(steps, 4);

    // Without a condition chain the condition is tested in the step that ends the
    // initialisation.
    CTestArg never("never", 0);
    CForAction initOnly(new CTestStep("I"), nullptr, nullptr, new CTestStep("B"), &never);
    Trace().clear();
    initOnly.StepOverTraceInto(nullptr, 0, done);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(Trace(), "");
    // The first call only took up position on "I". This one runs it, finds the condition at 0 and
    // finishes, so "B" never appears.
    initOnly.StepOverTraceInto(nullptr, 0, done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Trace(), "I");
}

TEST(ForActionTest, RecordsOfTheLoopAndItsBreak)
{
    CTestArg c("c", 1);
    auto* breakAction = new CBreakForAction;
    CForAction loop(new CTestStep("i"), new CTestStep("c"), new CTestStep("n"), breakAction, &c);
    // Makes the stored structure circular: the loop holds the break action, which points back to
    // the loop.
    breakAction->SetLoop(&loop);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The cast selects the operator that writes an object with its class, so that it can be
        // created again when read.
        ar << static_cast<CObject*>(&loop);
        ar.Close();
    }
    auto append = [](std::vector<BYTE>& out, std::initializer_list<int> bytes) {
        for (int b : bytes)
            out.push_back(static_cast<BYTE>(b));
    };
    auto appendText = [](std::vector<BYTE>& out, const char* text) {
        out.insert(out.end(), text, text + std::strlen(text));
    };
    std::vector<BYTE> expected;
    // 0xFFFF announces a class not yet met in this archive, followed by a schema number of 0 and
    // the name's length of 10. Classes and objects share one numbering that starts at 1.
    append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00});
    appendText(expected, "CForAction"); // class 1, object 2
    // Initialisation (class 3, object 4), condition (5), body (the break action), increment.
    append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00});
    appendText(expected, "CTestStep");
    // The step's text with its length, its answer in four bytes, and two zero bytes for the
    // missing next action.
    append(expected, {0x01, 'i', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    // 0x8003 is class number 3 with the high bit set: CTestStep is already known, so its name is
    // not written again.
    append(expected, {0x03, 0x80, 0x01, 'c', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x0F, 0x00});
    appendText(expected, "CBreakForAction");
    // An object met before is stored as its number alone. This keeps the circular link from
    // writing the loop a second time.
    append(expected, {0x02, 0x00, 0x00, 0x00}); // the loop (object 2) and no next action
    append(expected, {0x03, 0x80, 0x01, 'n', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    append(expected, {0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00});
    appendText(expected, "CTestArg");
    append(expected, {0x01, 'c', 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    append(expected, {0x00, 0x00}); // no next action
    EXPECT_EQ(Bytes(file), expected);

    // The bytes written out above are read, and not the file made by the store, so that loading is
    // checked against the fixed form on its own.
    auto in = FileOf(expected);
    CArchive ar(in.get(), CArchive::load);
    CObject* object = nullptr;
    ar >> object;
    std::unique_ptr<CObject> loaded(object);
    auto* copy = dynamic_cast<CForAction*>(object);
    ASSERT_NE(copy, nullptr);
    auto* loadedBreak = dynamic_cast<CBreakForAction*>(copy->GetBody());
    ASSERT_NE(loadedBreak, nullptr);
    // The reference is met while the loop is still being read, so the loop must have its number
    // before its parts are loaded.
    EXPECT_EQ(loadedBreak->GetLoop(), copy);
    // The loaded loop does not delete its condition argument, so the test takes it over.
    std::unique_ptr<CArgBase> arg(copy->GetConditionArg());
    // The loaded loop tests the same condition argument as stored.
    EXPECT_STREQ(arg->GetName(), "c");
    Trace().clear();
    EXPECT_EQ(copy->Execute(nullptr), 1);
    // The break action leaves no letter. The increment and the condition still run after it, and
    // the mark then ends the loop in its first round.
    EXPECT_EQ(Trace(), "icnc");
}

TEST(ForActionTest, CppTextOfLoops)
{
    using evaltest::AssignCPP;
    {
        SCOPED_TRACE("every part");
        CTestArg i("i", 0), c("c", 1), zero("zero", 0), s("s", 0);
        CForAction loop(new CAssignAction(&i, &zero, nullptr), new CAssignAction(&c, &i, nullptr),
                        new CAssignAction(&i, &s, nullptr), new CAssignAction(&s, &i, nullptr), &c);
        // Starts at 0 so that the 1 checked below must come from the emitting call.
        int answer = 0;
        // The while line tests only the argument, so the text that computes it is needed twice:
        // once before the loop and again at the end of the body, after the increment. The second
        // copy is indented one level deeper.
        EXPECT_EQ(evaltest::EmitCPP(&loop, &answer),
                  "  //( $FOR:\n"
                  "    // initialization:\n" +
                      AssignCPP(3, "i", "zero") + "    // condition evaluating:\n" + AssignCPP(3, "c", "i") +
                      "  while (Arg_c->IsValid() && Arg_c->ConditionOK())\n"
                      "    { // body:\n" +
                      AssignCPP(3, "s", "i") + "      // incrementing:\n" + AssignCPP(4, "i", "s") +
                      "      // condition evaluating:\n" + AssignCPP(4, "c", "i") + "    };\n");
        EXPECT_EQ(answer, 1);
    }
    {
        SCOPED_TRACE("without initialisation and condition the while line comes first");
        CTestArg c("c", 1), s("s", 0);
        // With only a body, the headings for initialisation, increment and condition are left out
        // along with their code.
        CForAction loop(nullptr, nullptr, nullptr, new CAssignAction(&s, &c, nullptr), &c);
        EXPECT_EQ(evaltest::EmitCPP(&loop), "  //( $FOR:\n"
                                            "  while (Arg_c->IsValid() && Arg_c->ConditionOK())\n"
                                            "    { // body:\n" +
                                                AssignCPP(3, "s", "c") + "    };\n");
    }
    {
        SCOPED_TRACE("an empty loop; break and continue have no C++ form of their own");
        CTestArg c("c", 1), s("s", 0);
        auto* loop = new CForAction(nullptr, nullptr, nullptr, nullptr, &c);
        std::unique_ptr<CActionBase> chain(
            Chain({loop, new CBreakForAction(loop), new CContinueForAction(loop),
                   new CAssignAction(&s, &c, nullptr)}));
        // The assignment follows the closed loop directly, at the outer level, so the two marks
        // add no text between them.
        EXPECT_EQ(evaltest::EmitCPP(chain.get()), "  //( $FOR:\n"
                                                  "  while (Arg_c->IsValid() && Arg_c->ConditionOK())\n"
                                                  "    { // body:\n"
                                                  "    };\n" +
                                                      AssignCPP(1, "s", "c"));
    }
}
