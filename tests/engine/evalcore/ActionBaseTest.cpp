// Actions and chains: the order of the virtual operations, chain execution, descriptions,
// debugger marks and activation, tree display, destruction of long chains, and the rule
// that a loaded action field owns a new action.
#include "engine/evalcore/ActionBase.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/CPPBase.h"
#include "platform/base/Archive.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

using evaltest::Chain;
using evaltest::Slot;
using evaltest::Trace;

// Pins the position of each virtual function that CActionBase adds. The positions must run on
// without a gap from the last one of CMathObject, so a virtual that is inserted, removed or moved
// among them fails here.
TEST(ActionBaseTest, VirtualOperationsFollowThoseOfTheBase)
{
    using A = CActionBase;
    // The casts pick one overload each, since the address of an overloaded name is ambiguous
    // without them. The order of this list is the order being checked.
    const std::ptrdiff_t slots[] = {
        Slot(&A::Execute),
        Slot(&A::ExecuteCPP),
        Slot(&A::ExecuteAll),
        Slot(&A::ExecuteAllCPP),
        Slot(&A::SetResult),
        Slot(&A::GetResult),
        Slot(static_cast<BOOL (A::*)(CArgBase*, CArgBase*)>(&A::TestValid)),
        Slot(static_cast<BOOL (A::*)(CArgBase*)>(&A::TestValid)),
        Slot(static_cast<void (A::*)(CArgArray*)>(&A::Set)),
        Slot(static_cast<void (A::*)(CArgBase*, CArgBase*)>(&A::Set)),
        Slot(static_cast<void (A::*)(CArgBase*)>(&A::Set)),
        Slot(static_cast<void (A::*)(CFcnBase*)>(&A::Set)),
        Slot(&A::NullPointers),
        Slot(static_cast<void (A::*)()>(&A::SetInvalid)),
        Slot(static_cast<void (A::*)(CString&, CArgArray*)>(&A::AddDescription)),
        Slot(static_cast<void (A::*)(CString&, CArgBase*, CArgBase*, CArgBase*, CArgBase*)>(
            &A::AddDescription)),
        Slot(static_cast<void (A::*)(CString&, CArgBase*, CArgBase*, CArgBase*)>(&A::AddDescription)),
        Slot(static_cast<void (A::*)(CString&, CArgBase*, CArgBase*)>(&A::AddDescription)),
        Slot(static_cast<void (A::*)(CString&, CArgBase*)>(&A::AddDescription)),
        Slot(static_cast<MathTreeItem (A::*)(CMathTreeBase*, MathTreeItem, CArgBase*, CArgBase*, CArgBase*,
                                             CArgBase*)>(&A::AddToTree)),
        Slot(static_cast<MathTreeItem (A::*)(CMathTreeBase*, MathTreeItem, CArgArray*, CArgBase*)>(
            &A::AddToTree)),
        Slot(static_cast<MathTreeItem (A::*)(CMathTreeBase*, MathTreeItem, CArgBase*, CArgBase*, CArgBase*)>(
            &A::AddToTree)),
        Slot(static_cast<MathTreeItem (A::*)(CMathTreeBase*, MathTreeItem, CArgBase*, CArgBase*)>(
            &A::AddToTree)),
        Slot(static_cast<MathTreeItem (A::*)(CMathTreeBase*, MathTreeItem, CArgBase*)>(&A::AddToTree)),
        Slot(&A::SetActive),
        Slot(&A::StepOverTraceInto),
        Slot(&A::GetActiveSubAction),
    };
    // SetBrkLine is taken as the last virtual of the base, so Execute must sit directly after it.
    const std::ptrdiff_t first = Slot(&CMathObject::SetBrkLine) + 1;
    for (std::size_t i = 0; i < std::size(slots); ++i)
    {
        // Counted from 1, so a failure names the entry by its place in the list.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i));
    }
    // The 27 entries above fill first to first + 26, which makes ConditionOK the first virtual
    // that CComposedAction adds. The 27 must change together with the list.
    EXPECT_EQ(Slot(&CComposedAction::ConditionOK), first + 27);
}

TEST(ActionBaseTest, ChainRunsUntilAnActionFails)
{
    // A result of 0 stops the chain: {1, 0, 1} runs a and b, never c, and answers 0. A single
    // action's result is passed on as it is, so {5} answers 5, while a longer chain that runs to
    // its end answers 1, as {5, 7} shows.
    const struct
    {
        std::vector<int> results;
        int expected;
        const char* trace;
    } cases[] = {
        {{1, 1, 1}, 1, "abc"}, {{1, 0, 1}, 0, "ab"}, {{0, 1}, 0, "a"}, {{5}, 5, "a"}, {{5, 7}, 1, "ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.trace);
        Trace().clear();
        CActionBase* first = nullptr;
        CActionBase* last = nullptr;
        // One letter and its terminator, advanced for each step. The buffer is reused, so the
        // trace "abc" can only come out if each step keeps its own copy of the tag.
        char tag[2] = "a";
        for (int result : c.results)
        {
            auto* step = new CTestStep(tag, result);
            ++tag[0];
            if (last)
                last->SetNext(step);
            else
                first = step;
            last = step;
        }
        // Owning the head is enough, because deleting an action also deletes those linked behind
        // it.
        std::unique_ptr<CActionBase> chain(first);
        EXPECT_EQ(chain->ExecuteAll(nullptr), c.expected);
        EXPECT_EQ(Trace(), c.trace);
    }
    // The base class answers 0 for both forms, which a chain takes as a failure.
    CActionBase plain;
    EXPECT_EQ(plain.Execute(nullptr), 0);
    EXPECT_EQ(plain.ExecuteCPP(nullptr), 0);
}

TEST(ActionBaseTest, DescriptionsMarksAndActivation)
{
    CTestArg a("a", 1), b("b", 2);
    CActionBase action;
    // The description read back is the given text followed by the class name.
    action.SetDescription("sum");
    EXPECT_STREQ(action.GetDescription(), "sum CActionBase");
    CString text = "f";
    action.AddDescription(text, &a, &b);
    EXPECT_EQ(text, "f(a,b)");
    // AddDescription appends to the text it is given, so the text is emptied before the next
    // check.
    text.Empty();
    // The cast selects the array overload; a null array still writes its empty brackets.
    action.AddDescription(text, static_cast<CArgArray*>(nullptr));
    EXPECT_EQ(text, "()");
    CArgArray args;
    args.Add(&b);
    args.Add(&a);
    args.Add(&b);
    // The text is not emptied this time, so "()" stays in front. The arguments follow in array
    // order, with the repeated b written twice.
    action.AddDescription(text, &args);
    EXPECT_EQ(text, "()(b,a,b)");

    action.SetBrkPoint();
    EXPECT_TRUE(action.IsBrkPoint());
    // SetBrkPoint toggles, so the second call takes the mark away; SetBrkLine below only sets, and
    // calling it twice leaves the mark in place.
    action.SetBrkPoint();
    EXPECT_FALSE(action.IsBrkPoint());
    action.SetBrkLine();
    action.SetBrkLine();
    EXPECT_TRUE(action.IsBrkLine());

    std::unique_ptr<CActionBase> chain(Chain({new CTestStep("x"), new CTestStep("y"), new CTestStep("z")}));
    // The later steps are activated first to show that activating the head leaves them active,
    // whereas deactivating the head clears the flag along the whole chain.
    chain->GetNext()->SetActive(1);
    chain->GetNext()->GetNext()->SetActive(1);
    chain->SetActive(1);
    EXPECT_TRUE(chain->IsActive());
    EXPECT_TRUE(chain->GetNext()->IsActive());
    chain->SetActive(0);
    EXPECT_FALSE(chain->GetNext()->IsActive());
    EXPECT_FALSE(chain->GetNext()->GetNext()->IsActive());

    // A plain step clears its own flag, is done, and executes.
    Trace().clear();
    chain->SetActive(1);
    int done = 0;
    // Only x appears in the trace: the call handles this one step and does not go on to y and z.
    EXPECT_EQ(chain->StepOverTraceInto(nullptr, 0, done), 1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(chain->IsActive());
    EXPECT_EQ(Trace(), "x");
    EXPECT_EQ(chain->GetActiveSubAction(), chain.get());
}

TEST(ActionBaseTest, TreeShowsTheChainWithItsArguments)
{
    CTestArg a("a", 1), b("b", 2), r("r", 0);
    std::unique_ptr<CActionBase> chain(Chain({new CTestStep("x"), new CTestStep("y")}));
    CTestTree tree;
    MathTreeItem item = chain->AddToTree(&tree, nullptr, &a, &b);
    EXPECT_NE(item, nullptr);
    // The number is the depth. Arguments stand one level below the action they were passed for,
    // and y, which follows in the chain, is listed without any.
    EXPECT_EQ(tree.m_lines, (std::vector<std::string>{"0>x", "1>a", "1>b", "0>y"}));

    CTestTree arrayTree;
    CArgArray args;
    args.Add(&a);
    // Starting at y leaves x out; the single argument r comes after the elements of the array.
    chain->GetNext()->AddToTree(&arrayTree, nullptr, &args, &r);
    EXPECT_EQ(arrayTree.m_lines, (std::vector<std::string>{"0>y", "1>a", "1>r"}));
    EXPECT_EQ(chain->AddToTree(nullptr, nullptr), nullptr);
}

// With 200001 linked steps, a destructor that called itself for each next action would need that
// many nested calls and could exhaust the stack.
TEST(ActionBaseTest, LongChainsAreDestroyedWithoutRecursion)
{
    CActionBase* first = new CTestStep("s");
    CActionBase* last = first;
    for (int i = 0; i < 200000; ++i)
    {
        auto* next = new CTestStep("s");
        last->SetNext(next);
        last = next;
    }
    CActionBase::Delete(first);
    EXPECT_EQ(first, nullptr);
}

TEST(ActionBaseTest, LoadedActionFieldsOwnNewActionsOnly)
{
    // Two chains that share their second action, and a chain that runs into itself: both
    // can be written, and neither may be read back as it stands.
    auto* shared = new CTestStep("shared");
    auto* a = new CTestStep("a");
    auto* c = new CTestStep("c");
    a->SetNext(shared);
    c->SetNext(shared);
    auto* loop = new CTestStep("loop");
    // The smallest cycle: the action is its own successor.
    loop->SetNext(loop);

    CMemFile sharing, cycle;
    {
        CArchive ar(&sharing, CArchive::store);
        ar << static_cast<CObject*>(a) << static_cast<CObject*>(c);
        ar.Close();
        CArchive ar2(&cycle, CArchive::store);
        ar2 << static_cast<CObject*>(loop);
        ar2.Close();
    }
    // The extra links are cut before anything is deleted. Deleting a already frees the shared
    // step, so c would free it a second time, and loop would delete itself.
    c->SetNext(nullptr);
    loop->SetNext(nullptr);
    delete a;
    delete c;
    delete loop;

    sharing.SeekToBegin();
    CArchive in(&sharing, CArchive::load);
    CActionBase* first = nullptr;
    CMathObject::SerializePtr(in, first);
    // The first chain is owned before the second load, so it is freed however the test ends.
    std::unique_ptr<CActionBase> owner(first);
    ASSERT_NE(first, nullptr);
    CActionBase* second = nullptr;
    try
    {
        // The second head is new, but its next action was already loaded as part of the first
        // chain. Taking it would give one action two owners, so the load throws and the pointer
        // stays null.
        CMathObject::SerializePtr(in, second);
        FAIL() << "a shared action was taken twice";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    EXPECT_EQ(second, nullptr);

    cycle.SeekToBegin();
    CArchive inCycle(&cycle, CArchive::load);
    CActionBase* looped = nullptr;
    // Here the successor read back is the very action being loaded, which is refused in the same
    // way.
    EXPECT_THROW(CMathObject::SerializePtr(inCycle, looped), CArchiveException);
    EXPECT_EQ(looped, nullptr);
}

TEST(ActionBaseTest, CppTextOfAChainComesFromEveryActionOnceInOrder)
{
    CTestArg x("x", 1), y("y", 2);
    const std::string yx = evaltest::AssignCPP(1, "y", "x"), xy = evaltest::AssignCPP(1, "x", "y");
    {
        SCOPED_TRACE("an action without a C++ form writes nothing and answers 0; the rest is written");
        std::unique_ptr<CActionBase> chain(Chain({new CTestStep("a"), new CAssignAction(&y, &x, nullptr),
                                                  new CTestStep("b"), new CAssignAction(&x, &y, nullptr)}));
        CCPPBase cpp;
        // The answer is 0 because the first action has no C++ form, yet the walk goes on and
        // writes both assignments. This differs from ExecuteAll, which stops at a 0.
        EXPECT_EQ(chain->ExecuteAllCPP(&cpp), 0);
        EXPECT_EQ(cpp.m_strCode.Str(), yx + xy);
        // The emitter counts the actions that are missing from the text.
        EXPECT_EQ(cpp.m_nLeftOut, 2);
    }
    {
        SCOPED_TRACE("the answer is the first action's");
        std::unique_ptr<CActionBase> chain(Chain({new CAssignAction(&y, &x, nullptr), new CTestStep("a")}));
        CCPPBase cpp;
        EXPECT_EQ(chain->ExecuteAllCPP(&cpp), 1);
        EXPECT_EQ(cpp.m_strCode.Str(), yx);
        EXPECT_EQ(cpp.m_nLeftOut, 1);
    }
    CActionBase plain;
    // Without an emitter the call is still allowed and answers 0.
    EXPECT_EQ(plain.ExecuteAllCPP(nullptr), 0);
    CCPPBase cpp;
    EXPECT_EQ(plain.ExecuteAllCPP(&cpp), 0);
    EXPECT_STREQ(cpp.m_strCode, "");
}

TEST(ActionBaseTest, LongChainsAreWrittenWithoutRecursion)
{
    CTestArg x("x", 1), y("y", 2);
    constexpr int kCount = 100000;
    CActionBase* first = new CAssignAction(&y, &x, nullptr);
    CActionBase* last = first;
    for (int i = 1; i < kCount; ++i)
    {
        // Even places hold assignments and odd ones steps without a C++ form. The cast gives both
        // branches of the conditional a common type.
        CActionBase* next =
            i % 2 ? static_cast<CActionBase*>(new CTestStep("s")) : new CAssignAction(&y, &x, nullptr);
        last->SetNext(next);
        last = next;
    }
    std::unique_ptr<CActionBase> chain(first);
    const std::string text = evaltest::EmitCPP(chain.get());
    const std::string block = evaltest::AssignCPP(1, "y", "x");
    // Half of the 100000 actions write a block, the first at place 0. This is an ASSERT because
    // the size subtraction below would wrap around if the text were shorter than one block.
    ASSERT_EQ(text.size(), block.size() * (kCount / 2));
    EXPECT_EQ(text.substr(0, block.size()), block);
    EXPECT_EQ(text.substr(text.size() - block.size()), block);
}
