// The argument-state functions: which arguments they accept, what they do to them, how many
// arguments the list functions take, and their stored forms.
#include "engine/numset/FcnNoReturn.h"

#include "engine/numset/ActionNoReturn.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/LongTemp.h"
#include "tests/engine/numset/NumsetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using numtest::Slot;

namespace
{
// A non-numeric argument that records what is done to it.
class CTextArg : public CArgBase
{
public:
    BOOL IsValid() override { return m_valid; }
    void SetInvalid() override { m_valid = FALSE; }
    void Clear() override { m_cleared = TRUE; }
    BOOL m_valid = TRUE;
    BOOL m_cleared = FALSE;
};

// Refills the caller's array instead of making a new one, so a single array can serve several
// checks in a row. It holds bare pointers to the test's local arguments, and the returned pointer
// is the array passed in.
CArgArray* ArrayOf(CArgArray& array, std::initializer_list<CArgBase*> args)
{
    array.RemoveAll();
    for (CArgBase* arg : args)
        array.Add(arg);
    return &array;
}
} // namespace

TEST(FcnNoReturnTest, OperationsFollowThoseOfTheFunctionBase)
{
    // GetFromFcnID is taken as the last virtual operation of CFcnBase, so the first one added by a
    // derived class sits one slot later. Adding a virtual after it in the base, or reordering
    // those of the derived classes, shifts these numbers. ExecuteOne and ExecuteAllArgs share a
    // number because they stand in the tables of two separate classes.
    const std::ptrdiff_t first = Slot(&CFcnBase::GetFromFcnID) + 1;
    EXPECT_EQ(Slot(&CFcn1_NoReturn::ExecuteOne), first);
    EXPECT_EQ(Slot(&CFcnN_NoReturn::ExecuteAllArgs), first);
    EXPECT_EQ(Slot(&CFcnN_NoReturn::CheckAllArgs), first + 1);
    EXPECT_EQ(Slot(&CFcnN_NoReturn::TestAllArgs), first + 2);
}

TEST(FcnNoReturnTest, OneArgumentFunctionsActOnAnyArgument)
{
    using namespace numset;
    CTextArg text;
    CFloatTemp number(2.5f, 1);
    EXPECT_TRUE(Clear->CheckY(&text));
    EXPECT_TRUE(SetInvalid->CheckY(&number));
    EXPECT_FALSE(Clear->Returns());
    EXPECT_TRUE(Clear->Is1ary());
    EXPECT_FALSE(Clear->Is0ary());
    EXPECT_EQ(Clear->GetNArguments(), 1);
    EXPECT_EQ(Clear->TestValues(nullptr, &text), 1);
    EXPECT_EQ(Clear->GetAcnRuntimeClass(), RUNTIME_CLASS(CAction1_NoReturn));

    Clear->ExecuteOne(&text);
    EXPECT_TRUE(text.m_cleared);
    // On a numeric argument clearing writes zero: 2.5 becomes 0.0. The text argument only sets its
    // flag, so both effects can be told apart.
    Clear->ExecuteOne(&number);
    EXPECT_EQ(number.GetFloat(), 0.0f);
    SetInvalid->ExecuteOne(&number);
    EXPECT_FALSE(number.IsValid());

    // The LF form narrows the accepted arguments to numeric ones. Its computation may be null here
    // because only the type checks are called, not an execution.
    CFcn1_NoReturnLF numericOnly("n", nullptr);
    EXPECT_FALSE(numericOnly.CheckY(&text));
    EXPECT_TRUE(numericOnly.CheckY(&number));
}

TEST(FcnNoReturnTest, IsValidGivesAValidLongOneOrZero)
{
    using namespace numset;
    EXPECT_TRUE(IsValid->Returns());
    EXPECT_TRUE(IsValid->CheckResType(nullptr));
    EXPECT_EQ(IsValid->GetAcnRuntimeClass(), RUNTIME_CLASS(CAction1_Return));
    // This function hands out a new long temporary, which the test owns and reuses as the target
    // of both executions below.
    std::unique_ptr<CArgBase> result(IsValid->GetTempResult());
    ASSERT_EQ(result->GetRuntimeClass(), RUNTIME_CLASS(CLongTemp));
    auto* flag = static_cast<CLongTemp*>(result.get());

    // The value 9 with validity 0 shows that the answer comes from the validity and not from the
    // value. The answer itself is a valid long even when it is 0.
    CLongTemp invalid(9, 0);
    IsValid->Execute(&invalid, flag);
    EXPECT_EQ(flag->GetLong(), 0);
    EXPECT_TRUE(flag->IsValid());
    CTextArg text;
    IsValid->Execute(&text, flag);
    EXPECT_EQ(flag->GetLong(), 1);

    // The result check of the LF form does look at the type, whereas the plain function above
    // accepted even a null result.
    CFcn1_ReturnLF numericResult("r", nullptr);
    CTextArg other;
    EXPECT_FALSE(numericResult.CheckZ(&other));
    EXPECT_TRUE(numericResult.CheckZ(flag));
}

TEST(FcnNoReturnTest, ListFunctionsRunTheirElementOnEveryArgument)
{
    using namespace numset;
    EXPECT_TRUE(SetInvalidN->Is1ary());
    // The element takes one argument, so the list needs at least one and has no upper limit among
    // the counts tried here.
    EXPECT_FALSE(SetInvalidN->IsNary(0));
    EXPECT_TRUE(SetInvalidN->IsNary(1));
    EXPECT_TRUE(SetInvalidN->IsNary(5));
    EXPECT_FALSE(SetInvalidN->Returns());
    EXPECT_EQ(SetInvalidN->GetAcnRuntimeClass(), RUNTIME_CLASS(CActionN_NoReturn));

    CTextArg text;
    CLongTemp a(1, 1);
    CFloatTemp b(2.0f, 1);
    CArgArray args;
    EXPECT_TRUE(SetInvalidN->CheckY(&text));
    // An empty list passes although IsNary(0) is false: this check judges only the arguments
    // present, and their number is a separate question.
    EXPECT_EQ(SetInvalidN->CheckAllArgs(ArrayOf(args, {})), 1);
    EXPECT_EQ(SetInvalidN->CheckAllArgs(ArrayOf(args, {&text, &a, &b})), 1);
    // args still holds the three arguments put in by the line before, and the same list is used by
    // both executions below.
    EXPECT_EQ(SetInvalidN->TestAllArgs(nullptr, &args), 1);
    SetInvalidN->ExecuteAllArgs(&args);
    EXPECT_FALSE(text.m_valid);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());

    // Runs after the invalidation on purpose: a was invalid with the value 1, so a valid 0
    // afterwards proves that clearing writes the value and thereby restores the validity.
    ClearN->ExecuteAllArgs(&args);
    EXPECT_TRUE(text.m_cleared);
    EXPECT_EQ(a.GetLong(), 0);
    EXPECT_TRUE(a.IsValid());

    // Without an element function nothing is accepted.
    CFcnN_NoReturn empty("empty", nullptr);
    EXPECT_FALSE(empty.CheckY(&a));
    EXPECT_EQ(empty.CheckAllArgs(&args), 0);
}

TEST(FcnNoReturnTest, SetnNeedsASourceAndPlainlyAssignableTargets)
{
    using namespace numset;
    // The source x is valid and the targets start invalid, so an assignment to a would show in its
    // validity.
    CLongTemp x(3, 1), a(0, 0);
    CFloatTemp b(0.0f, 0);
    CTextArg text;
    CArgArray args;
    EXPECT_FALSE(SetN->Is1ary());
    EXPECT_FALSE(SetN->IsNary(1));
    EXPECT_TRUE(SetN->IsNary(2));
    // A single argument is refused even though x is a proper long, since SetN judges its arguments
    // only as a whole list.
    EXPECT_FALSE(SetN->CheckY(&x));
    EXPECT_EQ(SetN->GetAcnRuntimeClass(), RUNTIME_CLASS(CActionN_AssignNoReturn));
    EXPECT_EQ(SetN->CheckAllArgs(ArrayOf(args, {&x})), 0);
    // The first entry is the source and the rest are targets. A long source may go to a float
    // target, but one non-numeric entry at either end of the assignment refuses the whole list.
    EXPECT_EQ(SetN->CheckAllArgs(ArrayOf(args, {&x, &a, &b})), 1);
    EXPECT_EQ(SetN->CheckAllArgs(ArrayOf(args, {&x, &a, &text})), 0);
    EXPECT_EQ(SetN->CheckAllArgs(ArrayOf(args, {&text, &a})), 0);
    // Refills args with x and a, the list that the execution below runs on. The test answers 0,
    // and executing the function directly leaves a invalid.
    EXPECT_EQ(SetN->TestAllArgs(nullptr, ArrayOf(args, {&x, &a})), 0);
    SetN->ExecuteAllArgs(&args);
    EXPECT_FALSE(a.IsValid());
}

TEST(FcnNoReturnTest, StoredForms)
{
    using namespace numset;
    std::vector<BYTE> expected;
    numtest::AppendClass(expected, "CFcn1_NoReturn");
    numtest::AppendString(expected, "SetInvalid1");
    numtest::AppendLong(expected, 0);
    numtest::AppendString(expected, "NUMSET.DLL\\SetInvalid");
    EXPECT_EQ(numtest::StoreObject(SetInvalid1), expected);
    std::unique_ptr<CObject> loaded(numtest::LoadObject(expected, RUNTIME_CLASS(CFcn1_NoReturn)));
    // The computation is found again through the stored identifier, so the function read back must
    // hold the same pointer as the original.
    EXPECT_EQ(static_cast<CFcn1_NoReturn*>(loaded.get())->GetComputation(), SetInvalid1->GetComputation());

    // A list function uses no identifier; its element is not stored.
    expected.clear();
    numtest::AppendClass(expected, "CFcnN_AssignNoReturn");
    numtest::AppendString(expected, "SetN");
    numtest::AppendLong(expected, 0);
    EXPECT_EQ(numtest::StoreObject(SetN), expected);
}
