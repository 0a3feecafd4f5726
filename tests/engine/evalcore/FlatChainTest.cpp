// The runner and the flat forms a package makes: made when the runner takes a script or
// reads one, used by Run while the chain is unchanged, dropped with the script, and after a
// change to any action made again only once the chain stands still; the debugger never uses
// them.
#include "engine/evalcore/FlatChain.h"

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/AssignAction.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

#include <memory>

using evaltest::Trace;

namespace
{
int g_made = 0;
int g_alive = 0;
bool g_refuse = false;

// Runs instead of the chain and says so in the trace.
class CFakeFlat : public CFlatChain
{
public:
    CFakeFlat() { ++g_alive; }
    ~CFakeFlat() override { --g_alive; }
    int Run(CErrorBase*) override
    {
        Trace() += "F";
        return 5;
    }
};

std::unique_ptr<CFlatChain> MakeFake(CActionBase*)
{
    ++g_made;
    if (g_refuse)
        return nullptr;
    return std::make_unique<CFakeFlat>();
}

class FlatChainFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_made = 0;
        g_refuse = false;
        m_previous = CFlatChain::Install(&MakeFake);
        Trace().clear();
    }
    void TearDown() override { CFlatChain::Install(m_previous); }

    CFlatChain::Maker m_previous = nullptr;
};

CActionBase* TwoSteps()
{
    auto* first = new CTestStep("a");
    first->SetNext(new CTestStep("b"));
    return first;
}
} // namespace

TEST(FlatChain, WithoutAMakerTheChainRuns)
{
    const CFlatChain::Maker previous = CFlatChain::Install(nullptr);
    CTestRunner runner;
    runner.SetToRun(TwoSteps(), new CTestArgSet);
    Trace().clear();
    EXPECT_EQ(runner.Run(), 1);
    EXPECT_EQ(runner.Run(), 1);
    EXPECT_EQ(Trace(), "abab");
    CFlatChain::Install(previous);
}

TEST_F(FlatChainFixture, ARunnerMakesTheFormWhenItTakesAScriptAndRunsIt)
{
    {
        CTestRunner runner;
        runner.SetToRun(TwoSteps(), new CTestArgSet);
        EXPECT_EQ(g_made, 1);
        EXPECT_EQ(g_alive, 1);
        Trace().clear();
        // The run's answer is the form's; the errors are cleared as for every run.
        runner.m_errors.m_clears = 0;
        EXPECT_EQ(runner.Run(), 5);
        EXPECT_EQ(runner.Run(), 5);
        EXPECT_EQ(Trace(), "FF");
        EXPECT_EQ(runner.m_errors.m_clears, 2);
        // A new script replaces the form; clearing drops it.
        runner.SetToRun(TwoSteps(), new CTestArgSet);
        EXPECT_EQ(g_made, 2);
        EXPECT_EQ(g_alive, 1);
        runner.Clear();
        EXPECT_EQ(g_alive, 0);
        Trace().clear();
        EXPECT_EQ(runner.Run(), 1);
        EXPECT_EQ(Trace(), "");
        runner.SetToRun(TwoSteps(), new CTestArgSet);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST_F(FlatChainFixture, AChangedChainRunsAsAChainUntilItStandsStill)
{
    CTestRunner runner;
    CActionBase* first = TwoSteps();
    runner.SetToRun(first, new CTestArgSet);
    ASSERT_EQ(g_made, 1);

    struct Edit
    {
        const char* name;
        void (*edit)(CActionBase* first);
    };
    const Edit edits[] = {
        {"a link", [](CActionBase* first) { first->GetNext()->SetNext(nullptr); }},
        {"a part of any action", [](CActionBase*) { CAssignAction().Set(nullptr, nullptr, nullptr); }},
        {"pointers forgotten", [](CActionBase*) { CTestStep().NullPointers(); }},
    };
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.name);
        const int made = g_made;
        edit.edit(first);
        Trace().clear();
        EXPECT_EQ(runner.Run(), 1);
        EXPECT_EQ(Trace(), "ab");
        EXPECT_EQ(g_made, made);
        // Still: the next run makes the form again and runs it.
        EXPECT_EQ(runner.Run(), 5);
        EXPECT_EQ(g_made, made + 1);
        EXPECT_EQ(Trace(), "abF");
    }

    // A chain that changes before every run is never prepared again.
    const int made = g_made;
    Trace().clear();
    for (int i = 0; i < 3; ++i)
    {
        first->SetNext(first->GetNext());
        EXPECT_EQ(runner.Run(), 1);
    }
    EXPECT_EQ(g_made, made);
    EXPECT_EQ(Trace(), "ababab");
}

TEST_F(FlatChainFixture, AMakerThatRefusesIsAskedOnceWhileTheChainStandsStill)
{
    g_refuse = true;
    CTestRunner runner;
    runner.SetToRun(TwoSteps(), new CTestArgSet);
    EXPECT_EQ(g_made, 1);
    Trace().clear();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(runner.Run(), 1);
    EXPECT_EQ(Trace(), "abababab");
    // Asked at taking the script and once more by the run that found the chain unchanged.
    EXPECT_EQ(g_made, 2);
}

TEST_F(FlatChainFixture, DebuggingAndSteppingWalkTheChain)
{
    CTestRunner runner;
    runner.SetToRun(TwoSteps(), new CTestArgSet);
    Trace().clear();
    EXPECT_EQ(runner.Debug(), 1);
    EXPECT_EQ(runner.StepOver(), 1);
    EXPECT_EQ(runner.StepOver(), 1);
    EXPECT_EQ(runner.StepOver(), 1);
    EXPECT_EQ(Trace(), "abab");
    EXPECT_EQ(runner.Run(), 5);
}

TEST_F(FlatChainFixture, AScriptReadFromAnArchiveGetsItsForm)
{
    CTestRunner stored;
    stored.SetToRun(TwoSteps(), new CTestArgSet);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        stored.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    CTestRunner loaded;
    const int made = g_made;
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(g_made, made + 1);
    Trace().clear();
    EXPECT_EQ(loaded.Run(), 5);
    EXPECT_EQ(Trace(), "F");
}
