// Conditionals: which branch runs for a true, false or invalid condition in the three kinds,
// invalidation, stepping, the tree display and the stored record.
#include "engine/evalcore/IfAction.h"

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
// Checks the three kinds of conditional: which branch runs, what is invalidated, and how stepping,
// tree, record and C++ text look. Conditional builds one of the kinds with a letter step in each
// part, so the shared trace shows the path taken, while the validity of y and z shows whether a
// branch was invalidated. The condition chain runs first; the argument c is looked at afterwards,
// its validity as well as its value. All kinds are handled through the base CIfAction, and the
// differences come from the class that was created.
enum Kind
{
    kIf,
    kIfValid,
    kIfSetInv
};

// if (c) { "T"; y = one } else { "E"; z = one }
struct Conditional
{
    // y and z belong to one branch each. Their start values differ from the 1 that the branches
    // assign.
    CTestArg c{"c", 0}, y{"y", 7}, z{"z", 8}, one{"one", 1};
    std::unique_ptr<CIfAction> action;

    Conditional(Kind kind, LONG value, bool valid)
    {
        // Value and validity are set separately, so a case can have a true value that is not
        // valid.
        c.m_value = value;
        c.m_valid = valid;
        // The letter comes first and the assignment second, which gives stepping two actions to
        // stop at in each branch.
        CActionBase* thenChain = Chain({new CTestStep("T"), new CAssignAction(&y, &one, nullptr)});
        CActionBase* elseChain = Chain({new CTestStep("E"), new CAssignAction(&z, &one, nullptr)});
        // This chain never writes c, so the value and validity set above are what the branch
        // decision sees.
        CActionBase* condition = new CTestStep("C");
        switch (kind)
        {
        case kIf:
            action = std::make_unique<CIfAction>(condition, thenChain, elseChain, &c);
            break;
        case kIfValid:
            action = std::make_unique<CIfValidAction>(condition, thenChain, elseChain, &c);
            break;
        case kIfSetInv:
            action = std::make_unique<CIfSetInvAction>(condition, thenChain, elseChain, &c);
            break;
        }
    }
};
} // namespace

TEST(IfActionTest, BranchesByConditionValueAndValidity)
{
    // Two cases keep validity and value apart. An invalid c with value 1 runs neither branch of a
    // plain "if", so the value does not count without validity. A valid c with value 0 still runs
    // the then branch of "ifvalid", which asks about validity alone.
    const struct
    {
        const char* name;
        Kind kind;
        LONG value;
        bool valid;
        const char* trace;
        bool yValid, zValid;
    } cases[] = {
        {"if true", kIf, 1, true, "CT", true, true},
        {"if false", kIf, 0, true, "CE", true, true},
        {"if invalid runs neither branch", kIf, 1, false, "C", true, true},
        {"ifvalid valid runs then, whatever the value", kIfValid, 0, true, "CT", true, true},
        {"ifvalid invalid runs else", kIfValid, 1, false, "CE", true, true},
        {"ifsetinv true", kIfSetInv, 1, true, "CT", true, true},
        {"ifsetinv invalid invalidates both branches", kIfSetInv, 1, false, "C", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Conditional cond(c.kind, c.value, c.valid);
        Trace().clear();
        // The answer is 1 in all cases, also where neither branch ran: an invalid condition is no
        // failure.
        EXPECT_EQ(cond.action->Execute(nullptr), 1);
        EXPECT_EQ(Trace(), c.trace);
        // IsValid returns an integer flag; the comparison makes it a bool that can be set against
        // the table.
        EXPECT_EQ(cond.y.IsValid() != 0, c.yValid);
        EXPECT_EQ(cond.z.IsValid() != 0, c.zValid);
    }
}

TEST(IfActionTest, FailingConditionChainFailsAndMissingBranchesSucceed)
{
    CTestArg c("c", 1);
    Trace().clear();
    // The argument is 1 here, so "T" would appear in the trace if the failing condition chain did
    // not end the action.
    CIfAction failing(new CTestStep("C", 0), new CTestStep("T"), nullptr, &c);
    EXPECT_EQ(failing.Execute(nullptr), 0);
    EXPECT_EQ(Trace(), "C");

    c.m_value = 0;
    // A false condition with no else branch leaves nothing to do, which counts as success.
    CIfAction noBranches(nullptr, new CTestStep("T"), nullptr, &c);
    EXPECT_EQ(noBranches.Execute(nullptr), 1);
    // A failing branch fails the conditional.
    c.m_value = 1;
    CIfAction failingBranch(nullptr, new CTestStep("T", 0), nullptr, &c);
    EXPECT_EQ(failingBranch.Execute(nullptr), 0);

    EXPECT_EQ(failing.GetResult(), &c);
    EXPECT_EQ(failing.GetDescriptionText(), "if");
    EXPECT_EQ(CIfValidAction().GetDescriptionText(), "ifvalid");
    EXPECT_EQ(CIfSetInvAction().GetDescriptionText(), "ifsetinv");
}

TEST(IfActionTest, InvalidationVisitsBothBranchesButNotTheCondition)
{
    CTestArg c("c", 1), y("y", 1), z("z", 1), w("w", 1), one("one", 1);
    // The condition chain writes to w for this test only, so that a visit to that chain would
    // show.
    auto* action = new CIfAction(new CAssignAction(&w, &one, nullptr), new CAssignAction(&y, &one, nullptr),
                                 new CAssignAction(&z, &one, nullptr), &c);
    CTestArg after("after", 1);
    action->SetNext(new CAssignAction(&after, &one, nullptr));
    std::unique_ptr<CActionBase> owner(action);
    // One call on the first action also reaches the one behind it, as the check of "after" shows.
    owner->SetInvalid();
    EXPECT_FALSE(y.IsValid());
    EXPECT_FALSE(z.IsValid());
    EXPECT_FALSE(after.IsValid());
    // w is written by the condition chain and c is the condition argument; neither belongs to what
    // the branches produce, and both keep their validity.
    EXPECT_TRUE(w.IsValid());
    EXPECT_TRUE(c.IsValid());
}

TEST(IfActionTest, SteppingRunsConditionThenBranchOneActionAtATime)
{
    Conditional cond(kIf, 1, true);
    Trace().clear();
    int done = 0;
    cond.action->StepOverTraceInto(nullptr, 0, done); // stands on the condition chain
    EXPECT_EQ(Trace(), "");
    // The active sub-action is the one the next step will run, not the one that has just run.
    EXPECT_STREQ(cond.action->GetActiveSubAction()->GetName(), "C");
    // Running the last action of the condition chain and choosing the branch happen in the same
    // step, so the position moves straight to "T".
    cond.action->StepOverTraceInto(nullptr, 0, done); // condition, then stands on "T"
    EXPECT_EQ(Trace(), "C");
    EXPECT_STREQ(cond.action->GetActiveSubAction()->GetName(), "T");
    EXPECT_EQ(done, 0);
    cond.action->StepOverTraceInto(nullptr, 0, done); // "T", stands on the assignment
    EXPECT_EQ(Trace(), "CT");
    EXPECT_EQ(done, 0);
    // The assignment leaves no mark in the trace, so y is cleared here to make its effect visible.
    cond.y.m_value = 0;
    cond.action->StepOverTraceInto(nullptr, 0, done); // the assignment; done
    EXPECT_EQ(done, 1);
    EXPECT_EQ(cond.y.m_value, 1);

    // ifsetinv in step mode: an invalid condition invalidates both branches and finishes.
    Conditional setInv(kIfSetInv, 1, false);
    setInv.action->StepOverTraceInto(nullptr, 0, done);
    // The first step took up position on "C". This one runs it, finds c invalid and ends without
    // standing on any branch action.
    setInv.action->StepOverTraceInto(nullptr, 0, done);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(setInv.y.IsValid());
    EXPECT_FALSE(setInv.z.IsValid());

    // Stepping over the whole conditional in one step.
    Conditional over(kIfValid, 0, false);
    Trace().clear();
    // The 1 runs condition and branch together. With c invalid, "ifvalid" takes the else branch,
    // hence "CE".
    over.action->StepOverTraceInto(nullptr, 1, done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Trace(), "CE");
}

TEST(IfActionTest, TreeShowsTheLabelledParts)
{
    Conditional cond(kIf, 1, true);
    CTestTree tree;
    cond.action->AddToTree(&tree, nullptr);
    EXPECT_EQ(tree.m_lines,
              (std::vector<std::string>{"0>???", "1>Cond", "2>C", "1>Yes", "4>T", "4>???", "6>y", "6>one",
                                        "1>No", "9>E", "9>???", "11>z", "11>one", "1>CondArg", "14>c"}));
}

TEST(IfActionTest, RecordIsConditionThenElseArgumentNext)
{
    CTestArg c("c", 1);
    // Condition and else are left out on purpose, to show how missing parts appear in the record.
    CIfValidAction action(nullptr, new CTestStep("T"), nullptr, &c);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<CObject*>(&action);
        ar.Close();
    }
    // A class new to the archive: the marker 0xFFFF, schema 0 and the name's length, 0x0E for 14
    // letters.
    std::vector<BYTE> expected = {0xFF, 0xFF, 0x00, 0x00, 0x0E, 0x00};
    for (char ch : std::string("CIfValidAction"))
        expected.push_back(static_cast<BYTE>(ch));
    // The first two zero bytes are the missing condition chain. A missing part still takes up its
    // place, since the reader tells the parts apart by order alone.
    expected.insert(expected.end(), {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00});
    for (char ch : std::string("CTestStep"))
        expected.push_back(static_cast<BYTE>(ch));
    // After the step's text and its answer come two empty references: the step's own next action
    // and then the missing else branch.
    expected.insert(expected.end(), {0x01, 'T', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    expected.insert(expected.end(), {0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00});
    for (char ch : std::string("CTestArg"))
        expected.push_back(static_cast<BYTE>(ch));
    // The argument's name, validity and value, followed by the empty reference to the
    // conditional's next action.
    expected.insert(expected.end(), {0x01, 'c', 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(Bytes(file), expected);

    // Loading starts from the fixed bytes, so an error made alike in storing and loading cannot
    // hide.
    auto in = FileOf(expected);
    CArchive ar(in.get(), CArchive::load);
    CObject* object = nullptr;
    ar >> object;
    std::unique_ptr<CObject> loaded(object);
    auto* copy = dynamic_cast<CIfValidAction*>(object);
    ASSERT_NE(copy, nullptr);
    // The conditional leaves its argument to others to delete, so the loaded one is taken over
    // here.
    std::unique_ptr<CArgBase> arg(copy->GetConditionArg());
    EXPECT_STREQ(arg->GetName(), "c");
    EXPECT_STREQ(copy->GetThen()->GetName(), "T");
    EXPECT_EQ(copy->GetCondition(), nullptr);

    // Without its condition argument the record is damaged.
    std::vector<BYTE> damaged(expected.begin(), expected.begin() + 6 + 14);
    // The 6 + 14 bytes kept above are the class header and name. The ten zeros are five empty
    // references: condition, then, else, argument and next. The first three and the last may be
    // empty, but the argument may not.
    damaged.insert(damaged.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    auto bad = FileOf(damaged);
    CArchive badAr(bad.get(), CArchive::load);
    CObject* none = nullptr;
    EXPECT_THROW(badAr >> none, CArchiveException);
}

TEST(IfActionTest, CppTextOfTheThreeKinds)
{
    using evaltest::AssignCPP;
    // The validity test encloses the value test in the text. The block before an "else" closes
    // with a plain brace, and the semicolon follows only the last block, as it would otherwise cut
    // the "else" off from its "if".
    const struct
    {
        const char* name;
        bool condition, thenChain, elseChain;
        std::string text;
    } cases[] = {
        {"all parts", true, true, true,
         "  //( $IF:\n"
         "    // $IF_COND:\n" +
             AssignCPP(3, "c", "one") +
             "    // $END_IF_COND:\n"
             "  if (Arg_c->IsValid())\n"
             "    { if (Arg_c->ConditionOK()) // yes:\n"
             "      {\n" +
             AssignCPP(4, "y", "one") +
             "      }\n"
             "     else // no:\n"
             "      {\n" +
             AssignCPP(4, "z", "one") +
             "      };\n"
             "    };  //) $END_IF:\n"},
        {"without else the then block closes with a semicolon", false, true, false,
         "  //( $IF:\n"
         "  if (Arg_c->IsValid())\n"
         "    { if (Arg_c->ConditionOK()) // yes:\n"
         "      {\n" +
             AssignCPP(4, "y", "one") +
             "      };\n"
             "    };  //) $END_IF:\n"},
        {"with neither branch", false, false, false,
         "  //( $IF:\n"
         "  if (Arg_c->IsValid())\n"
         "    { if (Arg_c->ConditionOK()) // yes:\n"
         "      { };\n"
         "    };  //) $END_IF:\n"},
        {"only an else branch", false, false, true,
         "  //( $IF:\n"
         "  if (Arg_c->IsValid())\n"
         "    { if (Arg_c->ConditionOK()) // yes:\n"
         "      { }\n"
         "     else // no:\n"
         "      {\n" +
             AssignCPP(4, "z", "one") +
             "      };\n"
             "    };  //) $END_IF:\n"},
    };
    for (const auto& c : cases)
    {
        // One expected text serves all three kinds, so the emitted C++ does not show which kind of
        // conditional it came from.
        for (Kind kind : {kIf, kIfValid, kIfSetInv})
        {
            SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
            // The variable is called cond because c is the table entry here, but the argument's
            // own name is "c", which gives Arg_c in the text.
            CTestArg cond("c", 1), y("y", 0), z("z", 0), one("one", 1);
            // A part the case leaves out is passed as null. The parts are made anew for each kind,
            // since each action gets its own chains.
            CActionBase* condition = c.condition ? new CAssignAction(&cond, &one, nullptr) : nullptr;
            CActionBase* thenChain = c.thenChain ? new CAssignAction(&y, &one, nullptr) : nullptr;
            CActionBase* elseChain = c.elseChain ? new CAssignAction(&z, &one, nullptr) : nullptr;
            std::unique_ptr<CIfAction> action;
            if (kind == kIf)
                action = std::make_unique<CIfAction>(condition, thenChain, elseChain, &cond);
            else if (kind == kIfValid)
                action = std::make_unique<CIfValidAction>(condition, thenChain, elseChain, &cond);
            else
                action = std::make_unique<CIfSetInvAction>(condition, thenChain, elseChain, &cond);
            // Set to 0 for each kind, so an answer left by the previous one cannot satisfy the
            // check.
            int answer = 0;
            EXPECT_EQ(evaltest::EmitCPP(action.get(), &answer), c.text);
            EXPECT_EQ(answer, 1);
        }
    }
}
