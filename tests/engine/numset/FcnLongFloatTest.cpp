// The numeric function classes: their table order, argument and result tests by letters,
// converting functions, temporaries, execution, the zero-divisor guard, the functions
// without arguments and the stored form of a function.
#include "engine/numset/FcnLongFloat.h"

#include "engine/numset/ActionLF.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/LongTemp.h"
#include "platform/base/Clock.h"
#include "tests/engine/numset/NumsetTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

using numtest::Slot;

namespace
{
// An argument that is neither long nor float, used to show that the type tests refuse foreign
// classes even when a function converts.
class COtherArg : public CArgBase
{};

// IsTypeX, IsTypeY, IsTypeZ and CheckX, CheckY, CheckZ by position.
bool TypeTest(CFcnLongFloat* fcn, int position, CArgBase* arg)
{
    switch (position)
    {
    case 0:
        return fcn->IsTypeX(arg);
    case 1:
        return fcn->IsTypeY(arg);
    default:
        return fcn->IsTypeZ(arg);
    }
}

// Same positions as TypeTest, but through the Check methods, which also take the converting
// attribute into account.
bool Check(CFcnLongFloat* fcn, int position, CArgBase* arg)
{
    switch (position)
    {
    case 0:
        return fcn->CheckX(arg);
    case 1:
        return fcn->CheckY(arg);
    default:
        return fcn->CheckZ(arg);
    }
}
} // namespace

TEST(FcnLongFloatTest, OperationsFollowThoseOfTheFunctionBase)
{
    using F = CFcnLongFloat;
    // Counting starts right after GetFromFcnID, so the test also requires it to be the last
    // virtual operation of the function base.
    const std::ptrdiff_t first = Slot(&CFcnBase::GetFromFcnID) + 1;
    // The order of this list is the required order of declaration. Execute2 comes before Execute1
    // and Execute0, and TestValues2 before TestValues1; a virtual method inserted between them
    // would move every later slot.
    const std::ptrdiff_t slots[] = {
        Slot(&F::IsConverting), Slot(&F::NewLongTemp), Slot(&F::NewFloatTemp), Slot(&F::IsTypeX),
        Slot(&F::IsTypeY),      Slot(&F::IsTypeZ),     Slot(&F::Execute2),     Slot(&F::Execute1),
        Slot(&F::Execute0),     Slot(&F::TestValues2), Slot(&F::TestValues1),
    };
    for (std::size_t i = 0; i < std::size(slots); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i));
    }
}

TEST(FcnLongFloatTest, LettersNameTheArgumentAndResultTypes)
{
    // The letters give the types for x, y and z. A one-argument function takes its argument as y
    // and answers for x as if it were float, so CFcn1_LL has the letters FLL.
    struct Case
    {
        CFcnLongFloat* fcn;
        const char* letters; // X, Y, Z: 'L', 'F'
    } cases[] = {
        {new CFcn1_LL, "FLL"},  {new CFcn1_LF, "FLF"},  {new CFcn1_FL, "FFL"},  {new CFcn1_FF, "FFF"},
        {new CFcn2_LLL, "LLL"}, {new CFcn2_LLF, "LLF"}, {new CFcn2_LFL, "LFL"}, {new CFcn2_LFF, "LFF"},
        {new CFcn2_FLL, "FLL"}, {new CFcn2_FLF, "FLF"}, {new CFcn2_FFL, "FFL"}, {new CFcn2_FFF, "FFF"},
    };
    CLongConst l(1);
    CFloatConst f(1.0f);
    COtherArg other;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fcn->GetRuntimeClass()->m_lpszClassName);
        for (int i = 0; i < 3; ++i)
        {
            const bool isLong = c.letters[i] == 'L';
            EXPECT_EQ(TypeTest(c.fcn, i, &l), isLong) << i;
            EXPECT_EQ(TypeTest(c.fcn, i, &f), !isLong) << i;
            // A function made without attributes does not convert, so its Check methods accept the
            // same type as its type tests. A foreign argument and a null pointer are refused
            // without a failure.
            EXPECT_EQ(Check(c.fcn, i, &l), isLong) << i;
            EXPECT_FALSE(Check(c.fcn, i, &other)) << i;
            EXPECT_FALSE(Check(c.fcn, i, nullptr)) << i;
        }
        const bool longResult = c.letters[2] == 'L';
        EXPECT_EQ(c.fcn->GetTmpRuntimeClass(),
                  longResult ? RUNTIME_CLASS(CLongTemp) : RUNTIME_CLASS(CFloatTemp));
        // For these classes each call makes a new temporary that belongs to the caller, hence the
        // unique_ptr. It starts out invalid and becomes valid when a result is written.
        std::unique_ptr<CArgBase> temp(c.fcn->GetTempResult());
        ASSERT_NE(temp, nullptr);
        EXPECT_EQ(temp->GetRuntimeClass(), c.fcn->GetTmpRuntimeClass());
        EXPECT_FALSE(temp->IsValid());
        // The functions with arguments answer false here even for their own temporary. The
        // functions without arguments do judge the type, as a later test shows.
        EXPECT_FALSE(c.fcn->CheckResType(temp.get()));
        EXPECT_TRUE(c.fcn->UseFcnID());
        // The table creates its functions with new, so the loop deletes each one after its checks.
        delete c.fcn;
    }
}

TEST(FcnLongFloatTest, ConvertingFunctionsAcceptBothTypes)
{
    using namespace numset;
    CLongConst l(1);
    CFloatConst f(1.0f);
    COtherArg other;
    EXPECT_TRUE(fcnPlusFF->CheckY(&l));
    EXPECT_TRUE(fcnPlusFF->CheckY(&f));
    EXPECT_FALSE(fcnPlusFF->CheckY(&other));
    EXPECT_TRUE(fcnPlusFFF->CheckX(&l));
    // Conversion covers the result as well as the arguments, so a float function may write into a
    // long.
    EXPECT_TRUE(fcnPlusFFF->CheckZ(&l));
    EXPECT_FALSE(fcnSinusFF->CheckY(&l));
    EXPECT_TRUE(fcnSinusFF->CheckY(&f));
    EXPECT_TRUE(fcnPlusFF->IsConverting());
    EXPECT_FALSE(fcnSinusFF->IsConverting());
    // A converting function's temporary still follows its result letter.
    std::unique_ptr<CArgBase> temp(fcnIsEqualFFL->GetTempResult());
    // Although IsEqualFFL converts, its last letter is L, so the temporary is long and the 0 or 1
    // is kept as an integer.
    EXPECT_EQ(temp->GetRuntimeClass(), RUNTIME_CLASS(CLongTemp));
}

TEST(FcnLongFloatTest, ArityOfTheFunctionFamilies)
{
    using namespace numset;
    // Exactly one of the three arity flags is true in each row, and it decides which action class
    // carries the function out.
    struct Case
    {
        CFcnBase* fcn;
        BOOL zero, one, two;
        CRuntimeClass* action;
    } cases[] = {
        {ConstPi_F, TRUE, FALSE, FALSE, RUNTIME_CLASS(CActionLF0)},
        {GetTimeL, TRUE, FALSE, FALSE, RUNTIME_CLASS(CActionLF0)},
        {fcnMinusLL, FALSE, TRUE, FALSE, RUNTIME_CLASS(CActionLF1)},
        {fcnMinusLLL, FALSE, FALSE, TRUE, RUNTIME_CLASS(CActionLF2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fcn->GetFcnName().GetString());
        EXPECT_EQ(c.fcn->Is0ary(), c.zero);
        EXPECT_EQ(c.fcn->Is1ary(), c.one);
        EXPECT_EQ(c.fcn->Is2ary(), c.two);
        // IsNary with 0 has to agree with Is0ary, so it is true for the constant and time
        // functions and false for the others.
        EXPECT_EQ(c.fcn->IsNary(0), c.zero);
        EXPECT_EQ(c.fcn->GetAcnRuntimeClass(), c.action);
    }
}

TEST(FcnLongFloatTest, ExecutionReadsAndWritesByTheConvertingAttribute)
{
    using namespace numset;
    CLongConst two(2);
    CFloatConst half(0.5f);
    CFloatTemp floatResult;
    // The long 2 is read as 2.0 and added to 0.5. Writing the result also makes the temporary
    // valid.
    fcnPlusFFF->Execute2(&two, &half, &floatResult);
    EXPECT_EQ(floatResult.GetFloat(), 2.5f);
    EXPECT_TRUE(floatResult.IsValid());

    // A converting function writes a long result through the conversion.
    CLongTemp longResult;
    // The sum is again 2.5, and storing it in a long cuts it to 2.
    fcnPlusFFF->Execute2(&two, &half, &longResult);
    EXPECT_EQ(longResult.GetLong(), 2);

    // A function that does not convert reads only its own type: a float reads as 0.
    CLongTemp sum;
    fcnPlusLLL->Execute2(&two, &half, &sum);
    EXPECT_EQ(sum.GetLong(), 2);

    CLongTemp negated;
    fcnMinusLL->Execute1(&two, &negated);
    EXPECT_EQ(negated.GetLong(), -2);
    CFloatTemp converted;
    fcnFloatLF->Execute1(&two, &converted);
    EXPECT_EQ(converted.GetFloat(), 2.0f);

    // A function without a computation computes nothing.
    CFcn2_LLL empty;
    // Starts as a valid 7, so that the checks below can tell a changed value from a changed
    // validity.
    CLongTemp untouched(7, 1);
    empty.Execute2(&two, &two, &untouched);
    // Without a computation the result loses its validity but keeps its old value, so a caller has
    // to ask IsValid before using the number.
    EXPECT_FALSE(untouched.IsValid());
    EXPECT_EQ(untouched.GetLong(), 7);
}

TEST(FcnLongFloatTest, AForbiddenDivisorIsReportedOnce)
{
    using namespace numset;
    CLongConst a(5);
    CLongTemp zero(0, 1);
    // Negative zero equals zero in a float comparison, so the guard must refuse it too, although
    // the message shows it with its sign.
    CFloatTemp floatZero(-0.0f, 1);
    CLongTemp three(3, 1);
    CNumErrors errors;

    // TestValues2 returns 1 when the values may be used and leaves the error list alone.
    EXPECT_EQ(fcnDivideLLL->TestValues2(&errors, &a, &three), 1);
    EXPECT_EQ(errors.GetMsgCount(), 0);

    struct Case
    {
        CFcnLongFloat* fcn;
        CArgLongFloat* y;
        const char* value;
    } cases[] = {
        {fcnDivideLLL, &zero, "0"},
        {fcnModuloLLL, &zero, "0"},
        {fcnDivideFFF, &floatZero, "-0.0"},
        {fcnDivideFFF, &zero, "0"}, // the converting guard reads a long divisor too
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fcn->GetFcnName().GetString());
        // The list is emptied for each row so that a count of 1 proves that this one call reported
        // exactly once.
        errors.ClearAllErrors();
        EXPECT_EQ(c.fcn->TestValues2(&errors, &a, c.y), 0);
        ASSERT_EQ(errors.GetMsgCount(), 1);
        // The message names the divisor argument, its value as text and the function, for example
        // a value of 0 for function 'fcnDivideLLL'.
        const std::string expected = std::string("Error: R0001 Inadmissible value '") + c.y->GetName() +
                                     "'=" + c.value + " for function '" + c.fcn->GetFcnName().GetString() +
                                     "'";
        EXPECT_EQ(errors.m_lines[0], expected);
        EXPECT_EQ(errors.m_positions[0], -1);
    }
    // Without an error list the value is refused all the same.
    EXPECT_EQ(fcnDivideLLL->TestValues2(nullptr, &a, &zero), 0);
    // The guard is only on y.
    EXPECT_EQ(fcnDivideLLL->TestValues2(&errors, &zero, &three), 1);
    // The guarded classes are stored as their base.
    EXPECT_EQ(fcnDivideLLL->GetRuntimeClass(), RUNTIME_CLASS(CFcn2_LLL));
    EXPECT_EQ(fcnDivideFFF->GetRuntimeClass(), RUNTIME_CLASS(CFcn2_FFF));
}

TEST(FcnLongFloatTest, ConstantFunctionsResultInTheirOwnConstant)
{
    using namespace numset;
    // A constant function hands out its own constant, the same pointer at each call. The caller
    // does not own it, so unlike the other temporaries here it must not go into a unique_ptr.
    CArgBase* pi = ConstPi_F->GetTempResult();
    EXPECT_EQ(ConstPi_F->GetTempResult(), pi);
    EXPECT_EQ(pi, ConstPi_F->GetConstant());
    // Execution with the function's own constant as the result must leave the value as it was.
    ConstPi_F->Execute0(static_cast<CArgLongFloat*>(pi));
    EXPECT_EQ(static_cast<CArgLongFloat*>(pi)->GetFloat(), std::bit_cast<float>(0x40490FDBu));

    CLongTemp l;
    CFloatTemp f;
    // The result type must match the letter exactly: a float constant refuses a long result, and
    // the time functions refuse a float.
    EXPECT_TRUE(ConstPi_F->CheckResType(&f));
    EXPECT_FALSE(ConstPi_F->CheckResType(&l));
    EXPECT_TRUE(GetTimeL->CheckResType(&l));
    EXPECT_FALSE(GetTimeL->CheckResType(&f));
    EXPECT_EQ(GetTimeL->GetTmpRuntimeClass(), RUNTIME_CLASS(CLongTemp));

    CFcn0_L constant("SEVEN", 7, 0);
    EXPECT_EQ(static_cast<CLongConst*>(constant.GetTempResult())->GetLong(), 7);
    EXPECT_EQ(constant.GetFcnID(), "");
}

TEST(FcnLongFloatTest, TimeAndTickCountComeFromTheClock)
{
    using namespace numset;
    // The first number is the time in milliseconds since 1970, the second the tick count in
    // milliseconds. GetTimeL gives whole seconds, so the last 123 ms are dropped.
    ManualClock clock(1700000000123LL, 5000);
    SetClock(&clock);
    std::unique_ptr<CArgBase> time(GetTimeL->GetTempResult());
    std::unique_ptr<CArgBase> ticks(GetTickCountL->GetTempResult());
    // Each use of a time function gets a temporary of its own.
    std::unique_ptr<CArgBase> again(GetTimeL->GetTempResult());
    EXPECT_NE(again.get(), time.get());
    auto* t = static_cast<CLongTemp*>(time.get());
    auto* k = static_cast<CLongTemp*>(ticks.get());
    GetTimeL->Execute0(t);
    GetTickCountL->Execute0(k);
    EXPECT_EQ(t->GetLong(), 1700000000);
    EXPECT_TRUE(t->IsValid());
    EXPECT_EQ(k->GetLong(), 5000);

    // After 2^31 ms the tick count reads negative; after 2038 the time has no long value.
    clock.Set(2147483648000LL, 0x80000005u);
    GetTimeL->Execute0(t);
    GetTickCountL->Execute0(k);
    // 2147483648000 ms is 2^31 seconds, one more than a LONG can hold, and gives -1 instead of a
    // wrapped negative time.
    EXPECT_EQ(t->GetLong(), -1);
    // The tick count does wrap: 0x80000005 is 2147483653, and less 4294967296 that is -2147483643.
    EXPECT_EQ(k->GetLong(), -2147483643);
    // One millisecond earlier the time still fits: 2147483647.999 s is cut to 2147483647, the
    // largest LONG.
    clock.Set(2147483647999LL, 0);
    GetTimeL->Execute0(t);
    EXPECT_EQ(t->GetLong(), 2147483647);
    // The clock is a local variable of this test, so the registered pointer must be replaced
    // before the test returns and the object is gone.
    SetClock(nullptr);
}

TEST(FcnLongFloatTest, AFunctionIsStoredByNameAttributeAndIdentifier)
{
    using namespace numset;
    // The expected bytes are built by hand in stored order: class, name, attribute, identifier.
    // Changing the order or adding a field would make functions that are already stored
    // unreadable.
    std::vector<BYTE> expected;
    numtest::AppendClass(expected, "CFcn2_FFF");
    numtest::AppendString(expected, "fcnDivideFFF");
    numtest::AppendLong(expected, 1);
    numtest::AppendString(expected, "NUMSET.DLL\\DivideFFF");
    const std::vector<BYTE> bytes = numtest::StoreObject(fcnDivideFFF);
    EXPECT_EQ(bytes, expected);

    // The object is requested by its base class, and the class name in the data decides that a
    // CFcn2_FFF is created.
    std::unique_ptr<CObject> loaded(numtest::LoadObject(bytes, RUNTIME_CLASS(CFcn2_LongFloat)));
    auto* copy = dynamic_cast<CFcn2_FFF*>(loaded.get());
    ASSERT_NE(copy, nullptr);
    // The address of a computation is not part of the stored bytes; it is found again through the
    // identifier when the function is read.
    EXPECT_EQ(copy->GetComputation(), fcnDivideFFF->GetComputation());
    EXPECT_EQ(copy->GetAttrib(), 1u);
    // The copy has no guard of its own (a stored function keeps only these fields).
    CFloatConst one(1.0f), zero(0.0f);
    EXPECT_EQ(copy->TestValues2(nullptr, &one, &zero), 1);

    // Both identifiers of the long identity read back.
    for (const char* id : {"NUMSET.DLL\\LongLL", "NUMSET.DLL\\PlusLL"})
    {
        SCOPED_TRACE(id);
        std::vector<BYTE> identity;
        numtest::AppendClass(identity, "CFcn1_LL");
        numtest::AppendString(identity, "fcnLongLL");
        numtest::AppendLong(identity, 0);
        numtest::AppendString(identity, id);
        std::unique_ptr<CObject> read(numtest::LoadObject(identity, RUNTIME_CLASS(CFcn1_LongFloat)));
        // Each of the two identifiers must lead to the address that the package's own identity
        // function uses, so data stored under either name still works.
        EXPECT_EQ(static_cast<CFcn1_LL*>(read.get())->GetComputation(), fcnLongLL->GetComputation());
    }
}
