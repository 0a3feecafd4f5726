// Assignments: how an invalid source propagates, else-assignments, invalidation, stepping,
// the archive assignment and the stored record.
#include "engine/evalcore/AssignAction.h"

#include "engine/evalcore/ValueType.h"
#include "platform/base/Archive.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

using evaltest::Bytes;
using evaltest::Chain;
using evaltest::FileOf;
using evaltest::Trace;

namespace
{
// Runs assignment actions on small test arguments and checks their effect on the target, the
// stepping order, the stored bytes, the tree lines and the emitted C++ text. An assignment first
// runs its part chain, which can change or invalidate the source, then copies the source into the
// target. If the source is invalid, it runs the else-assignment or, without one, invalidates the
// target. The actions own the parts, the else-assignment and the next action linked to them, but
// not the arguments, so the arguments must outlive them. The trace of executed steps is shared
// between tests and has to be cleared before use.
struct Args
{
    CTestArg x{"x", 0}, y{"y", 5}, z{"z", 9}, w{"w", 4};
};
} // namespace

// Execute answers 1 in these rows, even when the source is invalid or the part chain fails: an
// invalid value is a result to pass on, not an error that stops the script.
TEST(AssignActionTest, ValidSourcesAreAssignedAndInvalidOnesPropagate)
{
    // x = y, with the else-assignment z = w where there is one.
    const struct
    {
        const char* name;
        // These four flags set up the row; the fields after them are what x and z must hold once
        // the assignment has run.
        bool sourceValid, partFails, withElse, elseSourceValid;
        LONG x;
        bool xValid;
        LONG z;
        bool zValid;
    } cases[] = {
        {"valid source", true, false, false, false, 5, true, 9, true},
        {"invalid source without else", false, false, false, false, 0, false, 9, true},
        {"failing part chain invalidates the source", true, true, false, false, 0, false, 9, true},
        {"invalid source runs the else-assignment", false, false, true, true, 0, true, 4, true},
        {"else-assignment with an invalid source", false, false, true, false, 0, true, 9, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh set per row is needed because an assignment changes values and validity, which
        // would leak into the next row.
        Args a;
        a.y.m_valid = c.sourceValid;
        a.w.m_valid = c.elseSourceValid;
        // A step built with 0 reports failure. In that row y starts valid with 5, yet x ends
        // invalid, because the failed chain invalidates the source before it is read.
        CAssignAction assign(&a.x, &a.y, c.partFails ? new CTestStep("p", 0) : nullptr);
        // With an else-assignment the target x is left alone: it keeps its valid 0, while z takes
        // 4 from w or becomes invalid when w is.
        if (c.withElse)
            assign.SetElseAssign(new CAssignAction(&a.z, &a.w, nullptr));
        EXPECT_EQ(assign.Execute(nullptr), 1);
        EXPECT_EQ(a.x.IsValid() != 0, c.xValid);
        // An invalid argument has no meaningful number, so the value column counts only in rows
        // that expect a valid result.
        if (c.xValid)
        {
            EXPECT_EQ(a.x.m_value, c.x);
        }
        EXPECT_EQ(a.z.IsValid() != 0, c.zValid);
        if (c.zValid)
        {
            EXPECT_EQ(a.z.m_value, c.z);
        }
    }
}

// The part chain must finish before the source is read. Here it computes y = z + w = 9 + 4 = 13,
// so x receives 13; reading y first would have given 5.
TEST(AssignActionTest, ChainAndDescription)
{
    Args a;
    Trace().clear();
    auto* part = Chain({new CTestStep("p"), new CTestAddAction(&a.y, &a.z, &a.w)});
    CAssignAction assign(&a.x, &a.y, part);
    EXPECT_EQ(assign.ExecuteAll(nullptr), 1);
    // The step leaves its name and the addition a plus sign, so the text proves both that the two
    // parts ran and in which order.
    EXPECT_EQ(Trace(), "p+");
    EXPECT_EQ(a.x.m_value, 13);
    EXPECT_STREQ(assign.GetDescription(), "x = y");
    EXPECT_EQ(assign.GetResult(), &a.x);
    EXPECT_TRUE(assign.IsAction());
    EXPECT_EQ(assign.GetType(), 1);
}

// Invalidating an action chain stands for not having run it, so the targets along the next links
// lose their values. The first action is x = y, followed by y = z, which makes x and y invalid.
// The part's target z and the else-assignment's target w stay valid, since neither the part chain
// nor the else branch is entered.
TEST(AssignActionTest, InvalidationReachesTargetsOfTheChainButNotPartsOrElse)
{
    Args a;
    auto* elseAssign = new CAssignAction(&a.w, &a.y, nullptr);
    auto* first = new CAssignAction(&a.x, &a.y, new CTestAddAction(&a.z, &a.y, &a.y));
    first->SetElseAssign(elseAssign);
    first->SetNext(new CAssignAction(&a.y, &a.z, nullptr));
    // Declared after the arguments, the owner is destroyed before them and takes the part, the
    // else-assignment and the next action with it.
    std::unique_ptr<CActionBase> chain(first);
    chain->SetInvalid();
    EXPECT_FALSE(a.x.IsValid());
    EXPECT_FALSE(a.y.IsValid());
    EXPECT_TRUE(a.z.IsValid());
    EXPECT_TRUE(a.w.IsValid());
}

// NullPointers cuts the links without deleting what they point to. The caller then has to delete
// the part, the else-assignment and the next action itself.
TEST(AssignActionTest, NullPointersLeavesNothingToDestroy)
{
    Args a;
    auto* part = new CTestStep("p");
    auto* elseAssign = new CAssignAction(&a.w, &a.y, nullptr);
    auto* next = new CTestStep("n");
    {
        CAssignAction assign(&a.x, &a.y, part);
        assign.SetElseAssign(elseAssign);
        assign.SetNext(next);
        // This must come before the end of the block: otherwise the destructor would delete the
        // three linked actions, and the deletes below would free them a second time.
        assign.NullPointers();
        EXPECT_EQ(assign.GetTarget(), nullptr);
        EXPECT_EQ(assign.GetChain(), nullptr);
        EXPECT_EQ(assign.GetElseAssign(), nullptr);
        EXPECT_EQ(assign.GetNext(), nullptr);
    }
    delete part;
    delete elseAssign;
    delete next;
}

// The second argument picks the mode: 0 traces into the parts, 1 steps over. The flag passed last
// turns 1 only when the whole assignment is finished, so a caller repeats the call until then.
TEST(AssignActionTest, SteppingVisitsThePartChainThenAssigns)
{
    Args a;
    Trace().clear();
    CAssignAction assign(&a.x, &a.y, Chain({new CTestStep("p"), new CTestStep("q")}));
    int done = 0;
    // Tracing into: stand on the first part, run each part, then assign with the last.
    EXPECT_EQ(assign.StepOverTraceInto(nullptr, 0, done), 1);
    // The first call only positions: p becomes the active sub-action, and nothing has run yet, as
    // the empty trace shows.
    EXPECT_EQ(done, 0);
    EXPECT_STREQ(assign.GetActiveSubAction()->GetName(), "p");
    EXPECT_TRUE(assign.GetActiveSubAction()->IsActive());
    EXPECT_EQ(Trace(), "");
    assign.StepOverTraceInto(nullptr, 0, done);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(Trace(), "p");
    EXPECT_STREQ(assign.GetActiveSubAction()->GetName(), "q");
    // Running p is not enough to assign: x keeps 0 until q, the last part, has run as well.
    EXPECT_EQ(a.x.m_value, 0);
    assign.StepOverTraceInto(nullptr, 0, done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Trace(), "pq");
    EXPECT_EQ(a.x.m_value, 5);
    // A finished assignment returns to state 0, so that the next call starts from the beginning,
    // as the stepping over below relies on.
    EXPECT_EQ(assign.GetStepState(), 0);

    // Stepping over in the first step executes the whole assignment.
    Trace().clear();
    // A new source value tells a second assignment apart from the 5 left in x by the first run.
    a.y.Set(6);
    EXPECT_EQ(assign.StepOverTraceInto(nullptr, 1, done), 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Trace(), "pq");
    EXPECT_EQ(a.x.m_value, 6);
}

// With an invalid source and no part chain, the first step only moves onto the else-assignment,
// giving step state 2. The second step runs it, and x takes 4 from w.
TEST(AssignActionTest, SteppingIntoTheElseAssignment)
{
    Args a;
    a.y.SetInvalid();
    CAssignAction assign(&a.x, &a.y, nullptr);
    assign.SetElseAssign(new CAssignAction(&a.x, &a.w, nullptr));
    int done = 0;
    assign.StepOverTraceInto(nullptr, 0, done);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(assign.GetActiveSubAction(), assign.GetElseAssign());
    EXPECT_EQ(assign.GetStepState(), 2);
    assign.StepOverTraceInto(nullptr, 0, done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(a.x.m_value, 4);

    // Without an else-assignment the target becomes invalid in the one step.
    CAssignAction plain(&a.z, &a.y, nullptr);
    plain.StepOverTraceInto(nullptr, 0, done);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(a.z.IsValid());
}

namespace
{
// A string-valued argument: its record is one the long arguments do not take.
class CTextArg : public CArgBase
{
public:
    using CArgBase::SerializeValue;
    CValueType* GetValueType() override { return CValueType::m_tString; }
    // Declaring this override would hide the base overloads of the same name, so the using
    // declaration above is needed for the three-argument call. The text and its validity are
    // locals handed to that overload, hence nothing is kept in the object.
    int SerializeValue(CArchive& ar) override
    {
        CString text = "text";
        int valid = 1;
        return SerializeValue(ar, text, valid);
    }
};
} // namespace

// The source and the target are different classes, so the value travels as a serialized record
// instead of a direct copy. CheckAssignType names the action class to create for such a pair.
TEST(AssignActionTest, ArchiveAssignmentCopiesThroughTheValueRecords)
{
    CTestOtherArg source("s", 42, TRUE);
    // The target starts invalid with 0, so both its final value and its validity must have come
    // from the record.
    CTestArg target("t", 0, FALSE);
    EXPECT_EQ(target.CheckAssignType(&source), RUNTIME_CLASS(CAssignActionArchive));
    CAssignActionArchive assign(&target, &source, nullptr);
    EXPECT_EQ(assign.Execute(nullptr), 1);
    EXPECT_EQ(target.m_value, 42);
    EXPECT_TRUE(target.IsValid());

    // A value the target does not take leaves it as it was, and the assignment succeeds.
    CTextArg text;
    CAssignActionArchive refused(&target, &text, nullptr);
    // The result is 1 although nothing was copied, so a caller can't learn of the refusal from it;
    // the target still holds the 42 of the first assignment.
    EXPECT_EQ(refused.Execute(nullptr), 1);
    EXPECT_EQ(target.m_value, 42);
}

namespace
{
// Taking int lets one list mix byte constants, characters and computed lengths without narrowing
// errors. Values are cut to their low byte.
void Append(std::vector<BYTE>& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<BYTE>(b));
}

// Writes the archive's form of a class seen for the first time: the new-class mark, schema 0, the
// name's length in two bytes and the name without a terminator. CTestArg gives FF FF 00 00 08 00
// and eight characters. The length's high byte is fixed at 0, so names must stay under 256
// characters.
void AppendClass(std::vector<BYTE>& out, const char* name)
{
    Append(out, {0xFF, 0xFF, 0x00, 0x00, static_cast<int>(std::strlen(name)), 0x00});
    out.insert(out.end(), name, name + std::strlen(name));
}

// Builds the ten bytes of a test argument with a one-letter name. For y with 5 they are 01 'y' 05
// 00 00 00 01 00 00 00. Only the lowest byte of the value is variable, so it must lie between 0
// and 255.
void AppendTestArg(std::vector<BYTE>& out, char name, int value)
{
    Append(out, {0x01, name, value, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
}
} // namespace

// The order of the record is fixed by stored scripts, so the test compares exact bytes and then
// loads those same bytes back. Sharing x as target of both assignments also checks that an object
// already written is stored as a reference.
TEST(AssignActionTest, RecordIsPartChainTargetSourceElseNext)
{
    Args a;
    auto* assign = new CAssignAction(&a.x, &a.y, new CTestStep("p"));
    assign->SetElseAssign(new CAssignAction(&a.x, &a.z, nullptr));
    assign->SetNext(new CTestStep("n"));
    std::unique_ptr<CActionBase> owner(assign);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<CObject*>(assign);
        // Closing flushes the archive's buffer into the file; the bytes are read only after that.
        ar.Close();
    }
    std::vector<BYTE> expected;
    // Classes and objects share one running number, starting at 1 because 0 is the null pointer. A
    // later object of a known class starts with that class number plus 0x8000, low byte first:
    // class 5 becomes 05 80. A repeated object is just its number, as in 06 00.
    AppendClass(expected, "CAssignAction"); // class 1, object 2
    AppendClass(expected, "CTestStep");     // class 3, object 4: the part chain
    Append(expected, {0x01, 'p', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    AppendClass(expected, "CTestArg"); // class 5, object 6: the target
    AppendTestArg(expected, 'x', 0);
    Append(expected, {0x05, 0x80}); // object 7: the source
    AppendTestArg(expected, 'y', 5);
    Append(expected, {0x01, 0x80});             // object 8: the else-assignment
    Append(expected, {0x00, 0x00, 0x06, 0x00}); //   no part chain, target is object 6
    Append(expected, {0x05, 0x80});             //   object 9: its source
    AppendTestArg(expected, 'z', 9);
    Append(expected, {0x00, 0x00, 0x00, 0x00}); //   no else, no next
    Append(expected, {0x03, 0x80});             // object 10: the next action
    Append(expected, {0x01, 'n', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(Bytes(file), expected);

    auto in = FileOf(expected);
    CArchive ar(in.get(), CArchive::load);
    CObject* object = nullptr;
    ar >> object;
    std::unique_ptr<CObject> loaded(object);
    auto* copy = dynamic_cast<CAssignAction*>(object);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetElseAssign(), nullptr);
    // The back reference must yield the very same object, not an equal copy, or the two
    // assignments would write to different targets.
    EXPECT_EQ(copy->GetElseAssign()->GetTarget(), copy->GetTarget());
    EXPECT_STREQ(copy->GetChain()->GetName(), "p");
    EXPECT_STREQ(copy->GetNext()->GetName(), "n");
    // Loaded arguments aren't deleted by the actions, so the test takes them over. The shared
    // target gets a single owner here; wrapping the else-assignment's target too would delete it
    // twice.
    std::unique_ptr<CArgBase> x(copy->GetTarget()), y(copy->GetSource()),
        z(copy->GetElseAssign()->GetSource());
    EXPECT_STREQ(copy->GetDescription(), "x = y");
}

// Five null pointers follow the class: part chain, target, source, else and next. Three of them
// may be null, but an assignment without target and source cannot be used, so loading throws and
// the caller's pointer stays null.
TEST(AssignActionTest, RecordWithoutItsArgumentsIsDamaged)
{
    std::vector<BYTE> record;
    AppendClass(record, "CAssignAction");
    Append(record, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    auto in = FileOf(record);
    CArchive ar(in.get(), CArchive::load);
    CObject* object = nullptr;
    EXPECT_THROW(ar >> object, CArchiveException);
    EXPECT_EQ(object, nullptr);
}

TEST(AssignActionTest, TreeShowsPartsArgumentsAndElse)
{
    Args a;
    CAssignAction assign(&a.x, &a.y, new CTestStep("p"));
    assign.SetElseAssign(new CAssignAction(&a.x, &a.z, nullptr));
    assign.SetNext(new CTestStep("n"));
    CTestTree tree;
    assign.AddToTree(&tree, nullptr);
    EXPECT_EQ(tree.m_lines,
              (std::vector<std::string>{"0>???", "1>p", "1>x", "1>y", "1>#", "5>???", "6>x", "6>z", "0>n"}));
}

TEST(AssignActionTest, CppTextOfAssignments)
{
    // Exact spacing counts: markers are indented by 2, the condition by 4, the calls by 6 and else
    // by 5.
    const std::string yx = "  //( $ASSIGN: y=x;\n"
                           "    if (Arg_x->IsValid())\n"
                           "      Arg_y->Assign(Arg_x);\n"
                           "     else\n"
                           "      Arg_y->SetInvalid();\n"
                           "  //) $END_ASSIGN\n";
    CTestArg x("x", 1), y("y", 2), z("z", 3), w("w", 4), t("t", 5), a("a", 6);
    {
        SCOPED_TRACE("plain and through the archive");
        CAssignAction plain(&y, &x, nullptr);
        CAssignActionArchive archive(&y, &x, nullptr);
        int answer = 0;
        // Both classes must emit identical text, since the generated code assigns through Assign
        // whichever way the interpreter copies the value.
        EXPECT_EQ(evaltest::EmitCPP(&plain, &answer), yx);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(evaltest::EmitCPP(&archive), yx);
    }
    {
        SCOPED_TRACE("a chain of three assignments emits three blocks in order, each once");
        std::unique_ptr<CActionBase> chain(
            Chain({new CAssignAction(&y, &x, nullptr), new CAssignAction(&z, &w, nullptr),
                   new CAssignAction(&y, &x, nullptr)}));
        const std::string zw = "  //( $ASSIGN: z=w;\n"
                               "    if (Arg_w->IsValid())\n"
                               "      Arg_z->Assign(Arg_w);\n"
                               "     else\n"
                               "      Arg_z->SetInvalid();\n"
                               "  //) $END_ASSIGN\n";
        EXPECT_EQ(evaltest::EmitCPP(chain.get()), yx + zw + yx);
    }
    {
        SCOPED_TRACE("a part chain is written one level deeper before the assignment");
        CAssignAction assign(&x, &y, new CAssignAction(&t, &a, nullptr));
        EXPECT_EQ(evaltest::EmitCPP(&assign), "  //( $ASSIGN: x=y;\n"
                                              "    // Actions:\n"
                                              "      //( $ASSIGN: t=a;\n"
                                              "        if (Arg_a->IsValid())\n"
                                              "          Arg_t->Assign(Arg_a);\n"
                                              "         else\n"
                                              "          Arg_t->SetInvalid();\n"
                                              "      //) $END_ASSIGN\n"
                                              "    // Assignment:\n"
                                              "    if (Arg_y->IsValid())\n"
                                              "      Arg_x->Assign(Arg_y);\n"
                                              "     else\n"
                                              "      Arg_x->SetInvalid();\n"
                                              "  //) $END_ASSIGN\n");
    }
    {
        SCOPED_TRACE("a part chain without a C++ form invalidates the source");
        // The test step offers no C++ text, so the emitter writes the invalidation of y in its
        // place. The generated code then takes its else branch and invalidates x, just as a
        // failing part chain does in Execute.
        CAssignAction assign(&x, &y, new CTestStep("p"));
        EXPECT_EQ(evaltest::EmitCPP(&assign), "  //( $ASSIGN: x=y;\n"
                                              "    // Actions:\n"
                                              "    Arg_y->SetInvalid();\n"
                                              "    // Assignment:\n"
                                              "    if (Arg_y->IsValid())\n"
                                              "      Arg_x->Assign(Arg_y);\n"
                                              "     else\n"
                                              "      Arg_x->SetInvalid();\n"
                                              "  //) $END_ASSIGN\n");
    }
    {
        SCOPED_TRACE("the else-assignment is written in braces, without what follows it");
        CAssignAction assign(&x, &y, nullptr);
        auto* elseAssign = new CAssignAction(&z, &w, nullptr);
        // The action t=a hangs behind the else-assignment and must be absent from the text: only
        // the else-assignment itself belongs to the branch.
        elseAssign->SetNext(new CAssignAction(&t, &a, nullptr));
        assign.SetElseAssign(elseAssign);
        EXPECT_EQ(evaltest::EmitCPP(&assign), "  //( $ASSIGN: x=y;\n"
                                              "    if (Arg_y->IsValid())\n"
                                              "      Arg_x->Assign(Arg_y);\n"
                                              "     else\n"
                                              "      {\n"
                                              "        //( $ASSIGN: z=w;\n"
                                              "          if (Arg_w->IsValid())\n"
                                              "            Arg_z->Assign(Arg_w);\n"
                                              "           else\n"
                                              "            Arg_z->SetInvalid();\n"
                                              "        //) $END_ASSIGN\n"
                                              "      };\n"
                                              "  //) $END_ASSIGN\n");
    }
    CAssignAction assign(&y, &x, nullptr);
    EXPECT_EQ(assign.ExecuteCPP(nullptr), 0);
}
