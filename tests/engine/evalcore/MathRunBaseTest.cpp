// The runner: running, stepping, debugging with breakpoints, stopping, handing over
// scripts, handlers that stop, clear or destroy the runner while the debugger pumps
// messages, and storing and loading whole scripts, damaged ones included.
#include "engine/evalcore/MathRunBase.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/ExecutionBudget.h"
#include "engine/evalcore/ForAction.h"
#include "engine/evalcore/IfAction.h"
#include "platform/base/Archive.h"
#include "platform/base/Path.h"
#include "tests/engine/evalcore/TestTypes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using evaltest::Bytes;
using evaltest::Chain;
using evaltest::FileOf;
using evaltest::Slot;
using evaltest::Trace;

TEST(MathRunBaseTest, VirtualOperationsKeepTheirTableOrder)
{
    using R = CMathRunBase;
    const std::ptrdiff_t slots[] = {
        Slot(&R::Clear),
        Slot(&R::Run),
        Slot(&R::RunCPP),
        Slot(&R::Debug),
        Slot(&R::Stop),
        Slot(&R::StepOverTraceInto),
        Slot(&R::StepOverTraceIntoLine),
        Slot(&R::StepOver),
        Slot(&R::TraceInto),
        Slot(&R::StepOverLine),
        Slot(&R::TraceIntoLine),
        Slot(&R::SetToRun),
        Slot(&R::SetErrors),
        Slot(&R::SetToDebug),
        Slot(&R::CanRun),
        Slot(&R::CanDebug),
        Slot(&R::IsRunning),
        Slot(&R::GetFirstAction),
        Slot(&R::GetActiveAction),
        Slot(&R::GetErrors),
        Slot(&R::Serialize),
    };
    for (std::size_t i = 0; i < std::size(slots); ++i)
    {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(slots[i], static_cast<std::ptrdiff_t>(i));
    }
}

namespace
{
// x = y computed by the part chain [p, y = a + b]; then "s"; then "t".
struct Script
{
    CTestArg a{"a", 2}, b{"b", 3};
    CTestArg* x = new CTestArg("x", 0);
    CTestArg* y = new CTestArg("y", 0);
    CTestArgSet* set = new CTestArgSet;
    CAssignAction* assign;
    CTestStep* s = new CTestStep("s");
    CTestStep* t = new CTestStep("t");

    Script()
    {
        set->AddArg(x);
        set->AddArg(y);
        assign = new CAssignAction(x, y, Chain({new CTestStep("p"), new CTestAddAction(y, &a, &b)}));
        Chain({assign, s, t});
    }
    void Give(CMathRunBase& runner) { runner.SetToRun(assign, set); }
};
} // namespace

TEST(MathRunBaseTest, RunExecutesTheWholeScriptWithAFreshErrorList)
{
    CTestRunner empty;
    EXPECT_EQ(empty.Run(), 1);
    EXPECT_EQ(empty.m_errors.m_clears, 1);

    CTestRunner runner;
    Script script;
    script.Give(runner);
    Trace().clear();
    EXPECT_EQ(runner.Run(), 1);
    EXPECT_EQ(Trace(), "p+st");
    EXPECT_EQ(script.x->m_value, 5);
    EXPECT_EQ(runner.GetFirstAction(), script.assign);
    EXPECT_EQ(runner.GetArgSet(), script.set);

    script.s->m_result = 0;
    Trace().clear();
    EXPECT_EQ(runner.Run(), 0);
    EXPECT_EQ(Trace(), "p+s");

    // A runner without an error list cannot run a script.
    CMathRunBase bare;
    EXPECT_EQ(bare.Run(), 1);
    Script other;
    other.Give(bare);
    Trace().clear();
    EXPECT_EQ(bare.Run(), 0);
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(bare.Debug(), 0);
    EXPECT_EQ(bare.StepOver(), 0);
    // Writing the C++ text needs no error list (the test steps have no C++ form, so the
    // text is written without them and the writing fails).
    const std::string written = korvo::test::NewTestFolder() + "/x.cpp";
    EXPECT_EQ(bare.RunCPP(SystemPath(written)), 0);
    EXPECT_NE(korvo::test::ReadText(written).find("BOOL Run()"), std::string::npos);
    EXPECT_TRUE(bare.CanRun());
    EXPECT_FALSE(bare.IsRunning());
}

TEST(MathRunBaseTest, StepOverExecutesOneTopLevelActionPerStep)
{
    CTestRunner runner;
    Script script;
    script.Give(runner);
    script.x->Set(1);
    Trace().clear();

    // The first step of a stepping run executes nothing: it invalidates the set's
    // arguments and stands on the first action.
    EXPECT_EQ(runner.StepOver(), 1);
    EXPECT_EQ(Trace(), "");
    EXPECT_FALSE(script.x->IsValid());
    EXPECT_FALSE(script.y->IsValid());
    EXPECT_EQ(runner.GetActiveAction(), script.assign);
    EXPECT_TRUE(script.assign->IsActive());
    EXPECT_EQ(runner.m_errors.m_clears, 1);

    EXPECT_EQ(runner.StepOver(), 1);
    EXPECT_EQ(Trace(), "p+");
    EXPECT_EQ(script.x->m_value, 5);
    EXPECT_EQ(runner.GetActiveAction(), script.s);
    EXPECT_TRUE(script.s->IsActive());
    EXPECT_FALSE(script.assign->IsActive());
    runner.StepOver();
    runner.StepOver();
    EXPECT_EQ(Trace(), "p+st");
    EXPECT_EQ(runner.GetActiveAction(), nullptr);

    // The next step starts a new stepping run.
    EXPECT_EQ(runner.StepOver(), 1);
    EXPECT_EQ(runner.GetActiveAction(), script.assign);
    EXPECT_FALSE(script.x->IsValid());
    EXPECT_EQ(runner.m_errors.m_clears, 2);

    CTestRunner empty;
    EXPECT_EQ(empty.StepOver(), 0);
    EXPECT_EQ(empty.StepOverTraceIntoLine(1), 0);
}

TEST(MathRunBaseTest, TraceIntoVisitsThePartChainThenAssigns)
{
    CTestRunner runner;
    Script script;
    script.Give(runner);
    Trace().clear();
    runner.TraceInto(); // stands on the assignment
    runner.TraceInto(); // stands on "p"
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(runner.GetActiveAction()->GetActiveSubAction()->GetName(), std::string("p"));
    runner.TraceIntoLine(); // "p", stands on y = a + b
    EXPECT_EQ(Trace(), "p");
    EXPECT_EQ(runner.GetActiveAction(), script.assign);
    runner.TraceInto(); // y = a + b and the assignment; stands on "s"
    EXPECT_EQ(Trace(), "p+");
    EXPECT_EQ(script.x->m_value, 5);
    EXPECT_EQ(runner.GetActiveAction(), script.s);
    runner.StepOverLine();
    EXPECT_EQ(Trace(), "p+s");
}

TEST(MathRunBaseTest, DebugStopsAtBreakpointsAndGoesOnPastThem)
{
    CTestRunner runner;
    Script script;
    script.Give(runner);
    script.assign->SetBrkPoint();
    Trace().clear();

    // A breakpoint on the first action stops before anything runs.
    EXPECT_EQ(runner.Debug(), 1);
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(runner.GetActiveAction(), script.assign);
    EXPECT_TRUE(script.assign->IsActive());

    // Going on passes that breakpoint and stops at the next one, inside an action.
    script.assign->GetChain()->GetNext()->SetBrkPoint();
    EXPECT_EQ(runner.Debug(), 1);
    EXPECT_EQ(Trace(), "p");
    EXPECT_EQ(runner.GetActiveAction(), script.assign);
    EXPECT_EQ(script.assign->GetActiveSubAction(), script.assign->GetChain()->GetNext());
    EXPECT_TRUE(script.assign->GetActiveSubAction()->IsActive());

    // ... and then to the end; the line-breakpoint mark is not consulted.
    script.t->SetBrkLine();
    EXPECT_EQ(runner.Debug(), 1);
    EXPECT_EQ(Trace(), "p+st");
    EXPECT_EQ(runner.GetActiveAction(), nullptr);
    EXPECT_EQ(script.x->m_value, 5);

    // A new debug run starts at the top and stops at the first breakpoint again.
    EXPECT_EQ(runner.Debug(), 1);
    EXPECT_EQ(runner.GetActiveAction(), script.assign);
}

TEST(MathRunBaseTest, DebugEndsWithZeroAtAFailingAction)
{
    CTestRunner runner;
    Script script;
    script.Give(runner);
    script.s->m_result = 0;
    Trace().clear();
    EXPECT_EQ(runner.Debug(), 0);
    EXPECT_EQ(Trace(), "p+s");
    EXPECT_EQ(runner.GetActiveAction(), script.s);
    EXPECT_EQ(runner.Debug(), 0);
    EXPECT_EQ(Trace(), "p+ss");

    CTestRunner empty;
    EXPECT_EQ(empty.Debug(), 1);
}

TEST(MathRunBaseTest, StopForgetsThePositionAndEveryStepState)
{
    CTestRunner runner;
    Script script;
    script.Give(runner);
    runner.TraceInto();
    runner.TraceInto();
    runner.TraceInto(); // inside the assignment's part chain
    ASSERT_NE(script.assign->GetStepState(), 0);
    EXPECT_EQ(runner.Stop(), 1);
    EXPECT_EQ(runner.GetActiveAction(), nullptr);
    EXPECT_FALSE(script.assign->IsActive());
    EXPECT_FALSE(script.assign->GetChain()->GetNext()->IsActive());
    EXPECT_EQ(script.assign->GetStepState(), 0);

    // The next stepping run starts afresh: stepping over the assignment runs it whole.
    Trace().clear();
    runner.StepOver();
    EXPECT_EQ(runner.GetActiveAction(), script.assign);
    runner.StepOver();
    EXPECT_EQ(Trace(), "p+");
    EXPECT_EQ(runner.GetActiveAction(), script.s);
}

namespace
{
int g_aliveSteps = 0;

class CCountedStep : public CTestStep
{
public:
    explicit CCountedStep(const char* tag) : CTestStep(tag) { ++g_aliveSteps; }
    ~CCountedStep() override { --g_aliveSteps; }
};

int g_aliveArgs = 0;

class CCountedArg : public CTestArg
{
public:
    explicit CCountedArg(const char* name) : CTestArg(name, 0) { ++g_aliveArgs; }
    ~CCountedArg() override { --g_aliveArgs; }
};
} // namespace

TEST(MathRunBaseTest, SetToRunReplacesAndDestroysTheOldScript)
{
    {
        CTestRunner runner;
        auto* set = new CTestArgSet;
        set->AddArg(new CCountedArg("a"));
        runner.SetToRun(Chain({new CCountedStep("1"), new CCountedStep("2")}), set);
        EXPECT_EQ(g_aliveSteps, 2);
        EXPECT_EQ(g_aliveArgs, 1);
        runner.StepOver();
        auto* set2 = new CTestArgSet;
        runner.SetToRun(new CCountedStep("3"), set2);
        EXPECT_EQ(g_aliveSteps, 1);
        EXPECT_EQ(g_aliveArgs, 0);
        EXPECT_EQ(runner.GetActiveAction(), nullptr);
        // Handing over what it already holds keeps it.
        runner.SetToRun(runner.GetFirstAction(), set2);
        EXPECT_EQ(g_aliveSteps, 1);
        EXPECT_EQ(runner.GetArgSet(), set2);
        runner.Clear();
        EXPECT_EQ(g_aliveSteps, 0);
        EXPECT_EQ(runner.GetFirstAction(), nullptr);
        EXPECT_EQ(runner.GetArgSet(), nullptr);
        runner.SetToRun(new CCountedStep("4"), nullptr);
    }
    // The destructor clears.
    EXPECT_EQ(g_aliveSteps, 0);
}

namespace
{
CMathRunBase* g_runner = nullptr;
int g_pumpCalls = 0;
enum class PumpDoes
{
    nothing,
    clear,
    stop,
    destroy
} g_pumpDoes = PumpDoes::nothing;
int g_pumpAt = 1;

void HandlerPump()
{
    if (++g_pumpCalls != g_pumpAt || !g_runner)
        return;
    switch (g_pumpDoes)
    {
    case PumpDoes::clear:
        g_runner->Clear();
        break;
    case PumpDoes::stop:
        g_runner->Stop();
        break;
    case PumpDoes::destroy:
        delete g_runner;
        g_runner = nullptr;
        break;
    case PumpDoes::nothing:
        break;
    }
}

class MathRunBasePumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pumpCalls = 0;
        CMathObject::SetMessagePump(HandlerPump);
    }
    void TearDown() override
    {
        CMathObject::SetMessagePump(nullptr);
        delete g_runner;
        g_runner = nullptr;
    }
};
} // namespace

TEST_F(MathRunBasePumpTest, DebugNoticesAScriptClearedWhileItPumps)
{
    // At each pump: between the steps of the assignment, between top-level actions.
    for (int at = 1; at <= 5; ++at)
    {
        SCOPED_TRACE(at);
        g_pumpCalls = 0;
        g_pumpAt = at;
        g_pumpDoes = PumpDoes::clear;
        auto* runner = new CTestRunner;
        g_runner = runner;
        Script script;
        script.Give(*runner);
        EXPECT_EQ(runner->Debug(), 0);
        EXPECT_EQ(runner->GetFirstAction(), nullptr);
        EXPECT_EQ(runner->GetActiveAction(), nullptr);
        delete runner;
        g_runner = nullptr;
    }
}

TEST_F(MathRunBasePumpTest, DebugNoticesAScriptClearedWhileALoopPumps)
{
    g_pumpAt = 2;
    g_pumpDoes = PumpDoes::clear;
    auto* runner = new CTestRunner;
    g_runner = runner;
    auto* always = new CTestArg("always", 1);
    auto* set = new CTestArgSet;
    set->AddArg(always);
    // An endless loop whose every round pumps; the handler clears it on the second.
    runner->SetToRun(new CForAction(nullptr, new CTestStep("c"), nullptr, new CTestStep("b"), always), set);
    EXPECT_EQ(runner->Debug(), 0);
    EXPECT_EQ(runner->GetFirstAction(), nullptr);
}

TEST_F(MathRunBasePumpTest, DebugEndsWhenAHandlerStopsOrDestroysTheRunner)
{
    g_pumpAt = 2;
    g_pumpDoes = PumpDoes::stop;
    auto* runner = new CTestRunner;
    g_runner = runner;
    Script script;
    script.Give(*runner);
    Trace().clear();
    EXPECT_EQ(runner->Debug(), 1);
    EXPECT_EQ(runner->GetActiveAction(), nullptr);
    EXPECT_EQ(Trace(), "p");

    g_pumpCalls = 0;
    g_pumpDoes = PumpDoes::destroy;
    Script second;
    second.Give(*runner);
    EXPECT_EQ(runner->Debug(), 0);
    EXPECT_EQ(g_runner, nullptr);
}

TEST_F(MathRunBasePumpTest, AStepDoesNotMoveAPositionAHandlerChanged)
{
    g_pumpAt = 1;
    g_pumpDoes = PumpDoes::stop;
    auto* runner = new CTestRunner;
    g_runner = runner;
    CTestArg* always = new CTestArg("always", 1);
    auto* set = new CTestArgSet;
    set->AddArg(always);
    runner->SetToRun(Chain({new CForAction(nullptr, nullptr, nullptr, new CTestStep("b"), always),
                            new CTestStep("after")}),
                     set);
    runner->TraceInto(); // stands on the loop
    runner->TraceInto(); // the loop tests its condition, starts the body and pumps: Stop
    EXPECT_EQ(runner->GetActiveAction(), nullptr);

    g_pumpCalls = 0;
    g_pumpDoes = PumpDoes::clear;
    runner->TraceInto();
    runner->TraceInto();
    EXPECT_EQ(runner->GetFirstAction(), nullptr);
    EXPECT_EQ(runner->GetActiveAction(), nullptr);
}

namespace
{
std::vector<BYTE> Store(CMathRunBase& runner)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    runner.Serialize(ar);
    ar.Close();
    return Bytes(file);
}

void Load(CMathRunBase& runner, const std::vector<BYTE>& bytes)
{
    auto file = FileOf(bytes);
    CArchive ar(file.get(), CArchive::load);
    runner.Serialize(ar);
}

void AppendClass(std::vector<BYTE>& out, const char* name, WORD schema = 0)
{
    out.insert(out.end(), {0xFF, 0xFF, static_cast<BYTE>(schema & 0xFF), static_cast<BYTE>(schema >> 8),
                           static_cast<BYTE>(std::strlen(name)), 0x00});
    out.insert(out.end(), name, name + std::strlen(name));
}

// s = 0; for (i = 0; c = i < n; i = i + 1) s = s + i; if (c) t = n # s; else t = zero
void BuildRichScript(CMathRunBase& runner)
{
    auto* set = new CTestArgSet;
    auto* i = new CTestArg("i", 0);
    auto* n = new CTestArg("n", 10);
    auto* s = new CTestArg("s", 0);
    auto* c = new CTestArg("c", 0);
    auto* t = new CTestArg("t", 0);
    auto* zero = new CTestArg("zero", 0);
    auto* one = new CTestArg("one", 1);
    auto* unused = new CTestArg("unused", 7);
    for (CArgBase* arg : {i, n, s, c, t, zero, one, unused})
        set->AddArg(arg);
    auto* loop = new CForAction(new CAssignAction(i, zero, nullptr), new CTestLessAction(c, i, n),
                                new CTestAddAction(i, i, one), new CTestAddAction(s, s, i), c);
    auto* pick = new CAssignAction(t, n, nullptr);
    pick->SetElseAssign(new CAssignAction(t, s, nullptr));
    auto* decide = new CIfSetInvAction(nullptr, pick, new CAssignAction(t, zero, nullptr), c);
    runner.SetToRun(Chain({new CAssignAction(s, zero, nullptr), loop, decide}), set);
}
} // namespace

TEST(MathRunBaseTest, AnArgumentAssignedToItselfIsStoredOnceAndLoadedAsOneObject)
{
    CTestRunner runner;
    auto* set = new CTestArgSet;
    auto* x = new CTestArg("x", 3);
    set->AddArg(x);
    runner.SetToRun(new CAssignAction(x, x, nullptr), set);
    const std::vector<BYTE> bytes = Store(runner);

    std::vector<BYTE> expected;
    AppendClass(expected, "CAssignAction"); // class 1, object 2
    expected.insert(expected.end(), {0x00, 0x00});
    AppendClass(expected, "CTestArg"); // class 3, object 4: x in full
    expected.insert(expected.end(), {0x01, 'x', 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    expected.insert(expected.end(), {0x04, 0x00, 0x00, 0x00, 0x00, 0x00}); // x again; no else, no next
    AppendClass(expected, "CTestArgSet", 0xFFFF);                          // the set: count 1, x again
    expected.insert(expected.end(), {0x01, 0x00, 0x00, 0x00, 0x04, 0x00});
    EXPECT_EQ(bytes, expected);

    CTestRunner loaded;
    Load(loaded, bytes);
    auto* assign = dynamic_cast<CAssignAction*>(loaded.GetFirstAction());
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->GetTarget(), assign->GetSource());
    ASSERT_NE(loaded.GetArgSet(), nullptr);
    EXPECT_EQ(loaded.GetArgSet()->GetArg("x"), assign->GetTarget());
    EXPECT_EQ(loaded.Run(), 1);
}

TEST(MathRunBaseTest, AStoredScriptRunsAsTheOriginalDoes)
{
    CTestRunner original;
    BuildRichScript(original);
    const std::vector<BYTE> bytes = Store(original);
    ASSERT_EQ(original.Run(), 1);

    CTestRunner loaded;
    // Loading replaces what the runner held.
    loaded.SetToRun(new CTestStep("old"), new CTestArgSet);
    Load(loaded, bytes);
    ASSERT_EQ(loaded.Run(), 1);
    for (const char* name : {"i", "n", "s", "c", "t", "unused"})
    {
        SCOPED_TRACE(name);
        auto* before = static_cast<CTestArg*>(original.GetArgSet()->GetArg(name));
        auto* after = static_cast<CTestArg*>(loaded.GetArgSet()->GetArg(name));
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->m_value, before->m_value);
        EXPECT_EQ(after->m_valid, before->m_valid);
    }
    EXPECT_EQ(static_cast<CTestArg*>(loaded.GetArgSet()->GetArg("s"))->m_value, 45);
    // The two levels of assignments in the conditional came back nested.
    auto* decide = dynamic_cast<CIfSetInvAction*>(loaded.GetFirstAction()->GetNext()->GetNext());
    ASSERT_NE(decide, nullptr);
    auto* pick = dynamic_cast<CAssignAction*>(decide->GetThen());
    ASSERT_NE(pick, nullptr);
    EXPECT_NE(pick->GetElseAssign(), nullptr);
    EXPECT_EQ(Store(loaded), Store(original));
}

// A temporary and a constant: each belongs to the set that made it.
class CTestTempArg : public CTestArg
{
    DECLARE_SERIAL(CTestTempArg)
public:
    using CTestArg::CTestArg;
    CTestTempArg() = default;
    BOOL IsTemp() override { return TRUE; }
};
IMPLEMENT_SERIAL(CTestTempArg, CTestArg, 0)

class CTestConstArg : public CTestArg
{
    DECLARE_SERIAL(CTestConstArg)
public:
    using CTestArg::CTestArg;
    CTestConstArg() = default;
    BOOL IsConst() override { return TRUE; }
};
IMPLEMENT_SERIAL(CTestConstArg, CTestArg, 0)

TEST(MathRunBaseTest, ATemporaryOrConstantThatTheStoredSetDoesNotHoldIsDamagedData)
{
    // x = x + t through a temporary or a constant t; stored with t in the set, as a compile
    // makes it, and without (read, it would belong to nothing).
    for (bool constant : {false, true})
    {
        for (bool listed : {true, false})
        {
            SCOPED_TRACE(std::string(constant ? "constant" : "temporary") + (listed ? " listed" : " not listed"));
            CTestRunner original;
            auto* set = new CTestArgSet;
            auto* x = new CTestArg("x", 3);
            CTestArg* t = constant ? static_cast<CTestArg*>(new CTestConstArg("[1]", 2))
                                   : static_cast<CTestArg*>(new CTestTempArg("[1]", 0));
            set->AddArg(x);
            if (listed)
                set->AddArg(t);
            original.SetToRun(constant ? static_cast<CActionBase*>(new CTestAddAction(x, x, t))
                                       : Chain({new CTestAddAction(t, x, x), new CAssignAction(x, t, nullptr)}),
                              set);
            const std::vector<BYTE> bytes = Store(original);
            original.Clear();
            if (!listed)
                delete t;

            CTestRunner loaded;
            if (listed)
            {
                Load(loaded, bytes);
                ASSERT_EQ(loaded.Run(), 1);
                EXPECT_EQ(static_cast<CTestArg*>(loaded.GetArgSet()->GetArg("x"))->m_value, constant ? 5 : 6);
            }
            else
            {
                EXPECT_THROW(Load(loaded, bytes), CArchiveException);
                EXPECT_EQ(loaded.GetFirstAction(), nullptr);
                EXPECT_EQ(loaded.GetArgSet(), nullptr);
            }
        }
    }
}

TEST(MathRunBaseTest, DamagedArchivesEndInAnArchiveErrorAndLeaveTheRunnerEmpty)
{
    CTestRunner original;
    BuildRichScript(original);
    const std::vector<BYTE> bytes = Store(original);

    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        SCOPED_TRACE(length);
        CTestRunner runner;
        runner.SetToRun(new CTestStep("old"), nullptr);
        EXPECT_THROW(
            Load(runner, std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(length))),
            CArchiveException);
        EXPECT_EQ(runner.GetFirstAction(), nullptr);
        EXPECT_EQ(runner.GetArgSet(), nullptr);
    }

    // Every byte changed in turn: each load either fails cleanly or gives a script that
    // runs (a budget keeps a damaged loop from running for ever).
    int loadedCount = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at)
    {
        for (BYTE change : {BYTE{0xFF}, BYTE{0x01}})
        {
            SCOPED_TRACE(at);
            std::vector<BYTE> damaged = bytes;
            damaged[at] ^= change;
            // Arguments that damaged data leaves outside the set belong to no one; the
            // tracker takes them after the test.
            CTestRunner runner;
            CMathObjectTracker leftovers;
            try
            {
                Load(runner, damaged);
            }
            catch (const CArchiveException&)
            {
                EXPECT_EQ(runner.GetFirstAction(), nullptr);
                EXPECT_EQ(leftovers.GetCount(), 0u);
                continue;
            }
            ++loadedCount;
            CExecutionBudget::Start(100000, 0);
            runner.Run();
            CExecutionBudget::Stop();
            runner.Clear();
            leftovers.DestroyAll();
        }
    }
    EXPECT_GT(loadedCount, 0);
}

TEST(MathRunBaseTest, ChainsDeeperThanTheArchiveNestingAreAnArchiveError)
{
    auto build = [](CMathRunBase& runner, int length) {
        CActionBase* first = new CTestStep("s");
        CActionBase* last = first;
        for (int i = 1; i < length; ++i)
        {
            auto* next = new CTestStep("s");
            last->SetNext(next);
            last = next;
        }
        runner.SetToRun(first, new CTestArgSet);
    };
    CTestRunner fits;
    build(fits, 5000);
    CTestRunner loaded;
    Load(loaded, Store(fits));
    Trace().clear();
    EXPECT_EQ(loaded.Run(), 1);
    EXPECT_EQ(Trace().size(), 5000u);

    // Every next action is an object inside its predecessor's record: a chain deeper than
    // the stack allows is refused with an archive error, not a crash.
    CTestRunner tooLong;
    build(tooLong, 200000);
    EXPECT_THROW(Store(tooLong), CArchiveException);
}

TEST(MathRunBaseTest, RunCppAppendsTheScriptFunctionToTheFile)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string host = folder + "/CPP.CPP";
    const CString path = SystemPath(host);
    // y = x, as the file receives it: an empty line, then the function.
    const std::string function = "\n"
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
                                 "\n";
    auto* args = new CTestArgSet;
    CArgBase* x = new CTestArg("x", 1);
    CArgBase* y = new CTestArg("y", 2);
    args->AddArg(x);
    args->AddArg(y);
    CTestRunner runner;
    runner.SetToRun(new CAssignAction(y, x, nullptr), args);
    EXPECT_EQ(runner.RunCPP(path), 1);
    EXPECT_EQ(korvo::test::ReadText(host), function);
    // A second call appends a second function; the file is never truncated.
    EXPECT_EQ(runner.RunCPP(path), 1);
    EXPECT_EQ(korvo::test::ReadText(host), function + function);
    // Writing changes nothing of the script.
    EXPECT_EQ(static_cast<CTestArg*>(y)->m_value, 2);

    // A script with a statement that has no C++ form fails, and is written without it.
    auto* others = new CTestArgSet;
    x = new CTestArg("x", 1);
    y = new CTestArg("y", 2);
    others->AddArg(x);
    others->AddArg(y);
    for (bool first : {true, false})
    {
        SCOPED_TRACE(first ? "first statement" : "last statement");
        CActionBase* assign = new CAssignAction(y, x, nullptr);
        CActionBase* step = new CTestStep("a");
        runner.SetToRun(first ? Chain({step, assign}) : Chain({assign, step}), nullptr);
        const std::string other = folder + (first ? "/first.cpp" : "/last.cpp");
        EXPECT_EQ(runner.RunCPP(SystemPath(other)), 0);
        EXPECT_EQ(korvo::test::ReadText(other), function);
    }
    runner.SetToRun(nullptr, others);
}

TEST(MathRunBaseTest, RunCppWithoutAScriptWritesTheEmptyFrame)
{
    const std::string folder = korvo::test::NewTestFolder();
    korvo::test::WriteText(folder + "/CPP.CPP", "// kept\n");
    CTestRunner runner;
    EXPECT_EQ(runner.RunCPP(SystemPath(folder + "/CPP.CPP")), 1);
    EXPECT_EQ(korvo::test::ReadText(folder + "/CPP.CPP"),
              "// kept\n\nBOOL Run()\n{ BOOL bOK=TRUE;\n  return bOK;\n};\n\n");
}

TEST(MathRunBaseTest, RunCppFailsWhenTheFileCannotBeWritten)
{
    const std::string folder = korvo::test::NewTestFolder();
    CTestRunner runner;
    EXPECT_EQ(runner.RunCPP(SystemPath(folder + "/missing/CPP.CPP")), 0);
    EXPECT_EQ(runner.RunCPP(nullptr), 0);
    // A folder in place of the file.
    EXPECT_EQ(runner.RunCPP(SystemPath(folder)), 0);
}
