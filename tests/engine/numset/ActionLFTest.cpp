// The numeric function actions: what they do with valid, invalid and refused values, how
// they are filled and described, their tree, and their stored form in a whole script.
#include "engine/numset/ActionLF.h"

#include "engine/evalcore/CPPBase.h"
#include "engine/numset/ArgSetLF.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/LongTemp.h"
#include "platform/base/Archive.h"
#include "tests/engine/numset/NumsetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace numset;
using numtest::AppendClass;
using numtest::AppendLong;
using numtest::AppendString;
using numtest::AppendWord;
using numtest::Chain;

namespace
{
// Puts a two-operand action together: operands, function and result first, the text last, and the
// description then shows the text with the operand names, so "+" becomes "+ a b". The caller owns
// the returned action and either wraps it in a unique_ptr or links it with Chain. Operands and
// results are often stack objects of the test, so an action must not delete them.
CActionLF2* Binary(CFcn2_LongFloat* fcn, CArgBase* x, CArgBase* y, CArgBase* result, const char* text)
{
    auto* action = new CActionLF2;
    action->Set(x, y);
    action->Set(fcn);
    action->SetResult(result);
    action->SetDescription(text);
    return action;
}

// The one-operand counterpart of Binary, with the same ownership. The operand need not have the
// type of the result: one test passes a long constant to fcnMinusFF with a float result.
CActionLF1* Unary(CFcn1_LongFloat* fcn, CArgBase* x, CArgBase* result, const char* text)
{
    auto* action = new CActionLF1;
    action->Set(x);
    action->Set(fcn);
    action->SetResult(result);
    action->SetDescription(text);
    return action;
}

// With no operands to name, the description is the text plus a fixed ending, as in "pi (LF
// nulary)". The result may be a temporary of the test or the one the function offers through
// GetTempResult.
CActionLF0* Nullary(CFcn0_LongFloat* fcn, CArgBase* result, const char* text)
{
    auto* action = new CActionLF0;
    action->Set(fcn);
    action->SetResult(result);
    action->SetDescription(text);
    return action;
}
} // namespace

TEST(ActionLFTest, ValidOperandsGiveAValidResult)
{
    CLongConst a(7), b(-2);
    CLongTemp r;
    std::unique_ptr<CActionLF2> add(Binary(fcnPlusLLL, &a, &b, &r, "+"));
    CNumErrors errors;
    EXPECT_EQ(add->Execute(&errors), 1);
    EXPECT_EQ(r.GetLong(), 5);
    EXPECT_TRUE(r.IsValid());
    EXPECT_EQ(errors.GetMsgCount(), 0);

    // The long constant 7 goes into a float function here: it is read as 7.0 and the result is
    // -7.0, so the action converts between the two number types.
    CFloatTemp f;
    std::unique_ptr<CActionLF1> minus(Unary(fcnMinusFF, &a, &f, "-"));
    EXPECT_EQ(minus->Execute(&errors), 1);
    EXPECT_EQ(f.GetFloat(), -7.0f);
}

// An invalid operand is not a failed step: Execute still returns 1 and only the result carries the
// invalid state. Both operand positions are tried, because a check of the first operand alone
// would pass in one order and miss the other.
TEST(ActionLFTest, AnInvalidOperandMakesTheResultInvalidWithoutAMessage)
{
    // The second constructor argument is the valid flag: a starts invalid, b and r start valid. If
    // r did not start valid, finding it invalid afterwards would prove nothing.
    CLongTemp a(1, 0), b(2, 1), r(9, 1);
    CNumErrors errors;
    std::unique_ptr<CActionLF2> add(Binary(fcnPlusLLL, &a, &b, &r, "+"));
    EXPECT_EQ(add->Execute(&errors), 1);
    EXPECT_FALSE(r.IsValid());
    std::unique_ptr<CActionLF2> swapped(Binary(fcnPlusLLL, &b, &a, &r, "+"));
    // SetLong also makes r valid again after the first action left it invalid, so the swapped
    // order is tested on its own.
    r.SetLong(9);
    EXPECT_EQ(swapped->Execute(&errors), 1);
    EXPECT_FALSE(r.IsValid());
    // An invalid divisor is not looked at: no message either.
    CLongTemp zero(0, 0);
    // zero holds 0 but is invalid, so validity has to be tested before the divisor's value. In the
    // other order this step would report a message and return 0.
    std::unique_ptr<CActionLF2> divide(Binary(fcnDivideLLL, &b, &zero, &r, "/"));
    EXPECT_EQ(divide->Execute(&errors), 1);
    std::unique_ptr<CActionLF1> negate(Unary(fcnMinusLL, &a, &r, "-"));
    r.SetLong(1);
    EXPECT_EQ(negate->Execute(&errors), 1);
    EXPECT_FALSE(r.IsValid());
    EXPECT_EQ(errors.GetMsgCount(), 0);
}

TEST(ActionLFTest, AZeroDivisorFailsTheStepWithOneMessage)
{
    CLongConst five(5);
    // Here zero is a valid 0, which is what the division refuses. r starts valid and must turn
    // invalid; after starts invalid, and 1 + 1 would make it a valid 2 if the second action ran.
    CLongTemp zero(0, 1), r(1, 1), after(0, 0);
    CLongConst one(1);
    CActionBase* chain =
        Chain({Binary(fcnDivideLLL, &five, &zero, &r, "/"), Binary(fcnPlusLLL, &one, &one, &after, "+")});
    std::unique_ptr<CActionBase> owner(chain);
    CNumErrors errors;
    EXPECT_EQ(chain->ExecuteAll(&errors), 0);
    EXPECT_FALSE(r.IsValid());
    EXPECT_FALSE(after.IsValid()); // the rest of the chain did not run
    // An ASSERT, because the check of m_lines[0] below needs at least one line to read.
    ASSERT_EQ(errors.GetMsgCount(), 1);
    EXPECT_EQ(errors.GetErrCount(), 1);
    EXPECT_EQ(errors.m_lines[0], "Error: R0001 Inadmissible value '" + std::string(zero.GetName()) +
                                     "'=0 for function 'fcnDivideLLL'");

    // The most negative long divided by -1 does not trap: it wraps.
    CLongConst most(-2147483647 - 1), minusOne(-1);
    CLongTemp q, m;
    std::unique_ptr<CActionLF2> divide(Binary(fcnDivideLLL, &most, &minusOne, &q, "/"));
    std::unique_ptr<CActionLF2> modulo(Binary(fcnModuloLLL, &most, &minusOne, &m, "%"));
    EXPECT_EQ(divide->Execute(&errors), 1);
    EXPECT_EQ(modulo->Execute(&errors), 1);
    // The true quotient 2147483648 is one above the largest 32-bit value, so it wraps back to the
    // dividend, and the remainder is 0. The constant is written as a subtraction because the
    // literal 2147483648 does not fit an int before the minus sign is applied.
    EXPECT_EQ(q.GetLong(), -2147483647 - 1);
    EXPECT_EQ(m.GetLong(), 0);
}

TEST(ActionLFTest, NullaryActionsRunTheirFunction)
{
    CNumErrors errors;
    std::unique_ptr<CActionLF0> pi(Nullary(ConstPi_F, ConstPi_F->GetTempResult(), "pi"));
    EXPECT_EQ(pi->Execute(&errors), 1);
    EXPECT_EQ(static_cast<CArgLongFloat*>(pi->GetResult())->GetFloat(), 3.14159274f);
    CLongTemp ticks;
    std::unique_ptr<CActionLF0> count(Nullary(GetTickCountL, &ticks, "gettickcount"));
    EXPECT_EQ(count->Execute(&errors), 1);
    // The tick count differs from run to run, so only its validity can be checked.
    EXPECT_TRUE(ticks.IsValid());
}

// The casts to CFcnBase* pick the general Set, which has to find out at run time whether the
// function has the right number of operands. fcnMinusLL takes one and fcnMinusLLL two, so the
// two-operand action takes only the second. Refused functions, operands and results leave their
// field null, which is why each refusal is tried before a fitting value is set.
TEST(ActionLFTest, SetTakesOnlyWhatFitsTheAction)
{
    CLongConst a(1), b(2);
    CLongTemp r;
    // An argument that is neither a long nor a float, used to show that operands and results are
    // checked by kind too.
    class COther : public CArgBase
    {
    } other;
    CActionLF2 two;
    two.Set(static_cast<CFcnBase*>(fcnMinusLL.Get()));
    EXPECT_EQ(two.GetFcn(), nullptr);
    two.Set(static_cast<CFcnBase*>(fcnMinusLLL.Get()));
    EXPECT_EQ(two.GetFcn(), fcnMinusLLL.Get());
    CArgArray list;
    list.Add(&a);
    list.Add(&b);
    two.Set(&list);
    EXPECT_EQ(two.GetX(), &a);
    EXPECT_EQ(two.GetY(), &b);
    two.SetResult(&other);
    EXPECT_EQ(two.GetResult(), nullptr);
    two.SetResult(&r);
    EXPECT_EQ(two.GetResult(), &r);

    CActionLF1 one;
    one.Set(&other);
    EXPECT_EQ(one.GetX(), nullptr);
    one.Set(&list);
    // Given a list of two, the one-operand action takes the first element and leaves b out.
    EXPECT_EQ(one.GetX(), &a);
    one.Set(static_cast<CFcnBase*>(fcnMinusLLL.Get()));
    EXPECT_EQ(one.GetFcn(), nullptr);

    CActionLF0 zero;
    zero.Set(static_cast<CFcnBase*>(fcnMinusLL.Get()));
    EXPECT_EQ(zero.GetFcn(), nullptr);
    zero.Set(static_cast<CFcnBase*>(GetTimeL.Get()));
    EXPECT_EQ(zero.GetFcn(), GetTimeL.Get());

    // The static helpers behave like checked casts: the same object comes back when its kind fits,
    // and null when it does not.
    EXPECT_EQ(CActionLF::GetLF(&other), nullptr);
    EXPECT_EQ(CActionLF::GetLF(&a), &a);
    EXPECT_EQ(CActionLF::GetFcn1(fcnMinusLLL), nullptr);
    EXPECT_EQ(CActionLF::GetFcn2(fcnMinusLLL), fcnMinusLLL.Get());
}

TEST(ActionLFTest, DescriptionsAndTree)
{
    CLongConst a(1), b(2);
    a.SetName("a");
    b.SetName("b");
    CLongTemp r;
    std::unique_ptr<CActionLF2> add(Binary(fcnPlusLLL, &a, &b, &r, "+"));
    EXPECT_STREQ(add->GetDescription(), "+ a b");
    std::unique_ptr<CActionLF1> negate(Unary(fcnMinusLL, &a, &r, "-"));
    EXPECT_STREQ(negate->GetDescription(), "-(a) (LF)");
    std::unique_ptr<CActionLF0> pi(Nullary(ConstPi_F, ConstPi_F->GetTempResult(), "pi"));
    EXPECT_STREQ(pi->GetDescription(), "pi (LF nulary)");

    add->SetNext(negate.release());
    // release() has emptied negate, so the second action can only be reached through
    // add->GetNext() from here on.
    add->GetNext()->SetNext(pi.release());
    CNumTree tree;
    add->AddToTree(&tree, nullptr);
    const std::string temp = r.GetName();
    // The number before ">" is the parent's line, counted from 1, with 0 for the root. The
    // negation is the fifth line, so its operand and result stand under 5. One AddToTree call on
    // the first action walks the whole chain, and the nullary action lists no result of its own.
    const std::vector<std::string> expected = {
        "0>+ a b", "1>a", "1>b", "1>" + temp, "0>-(a) (LF)", "5>a", "5>" + temp, "0>pi (LF nulary)",
    };
    EXPECT_EQ(tree.m_lines, expected);
}

TEST(ActionLFTest, AStoredScriptReadsBackAndRunsAsBefore)
{
    // r = 2 + 3; q = r / 0
    auto* set = new CArgSetLF;
    // The names given here are not part of the stored form, so the loaded set knows this constant
    // as "2" and no longer as "two".
    CArgBase* two = set->AddConstArg(LONG{2}, "two");
    CArgBase* three = set->AddConstArg(LONG{3}, nullptr);
    CArgBase* zero = set->AddConstArg(LONG{0}, "zero");
    auto* r = new CLongTemp;
    auto* q = new CLongTemp;
    set->AddArg(r);
    set->AddArg(q);
    CNumRunner runner;
    runner.SetToRun(Chain({Binary(fcnPlusLLL, two, three, r, "+"), Binary(fcnDivideLLL, r, zero, q, "/")}),
                    set);
    const std::vector<BYTE> bytes = numtest::Store(runner);

    // Classes and objects share one running number. A class seen for the first time is written by
    // name, later objects of it by 0x8000 plus the class number, and an object already written by
    // its own number. An action stores function, operands, result and description, then the next
    // action inside its own record, so the argument set follows only after the whole chain.
    std::vector<BYTE> expected;
    AppendClass(expected, "CActionLF2"); // class 1, object 2
    AppendClass(expected, "CFcn2_LLL");  // class 3, object 4: the function
    AppendString(expected, "fcnPlusLLL");
    AppendLong(expected, 0);
    AppendString(expected, "NUMSET.DLL\\PlusLLL");
    AppendClass(expected, "CLongConst"); // class 5, object 6: two (the name is not stored)
    AppendLong(expected, 2);
    AppendWord(expected, 0x8005); // object 7: three
    AppendLong(expected, 3);
    AppendClass(expected, "CLongTemp"); // class 8, object 9: r
    AppendLong(expected, 0);
    AppendString(expected, "+");
    AppendWord(expected, 0x8001); // object 10: the next action
    AppendWord(expected, 0x8003); // object 11: its function
    AppendString(expected, "fcnDivideLLL");
    AppendLong(expected, 0);
    AppendString(expected, "NUMSET.DLL\\DivideLLL");
    // r was written as object 9 when it was the first action's result. As an operand here it is
    // only that number, which keeps both actions on one variable after loading.
    AppendWord(expected, 9);      // r again
    AppendWord(expected, 0x8005); // object 12: zero
    AppendLong(expected, 0);
    AppendWord(expected, 0x8008); // object 13: q
    AppendLong(expected, 0);
    AppendString(expected, "/");
    AppendWord(expected, 0);                    // no next action
    AppendClass(expected, "CArgSetLF", 0xFFFF); // class 14, object 15
    AppendLong(expected, 5);
    // The set lists its arguments in the order they were added: two, three, zero, r, q. The chain
    // had already written them all, so numbers are enough, and zero's 12 comes before r's 9.
    for (WORD index : {6, 7, 12, 9, 13})
        AppendWord(expected, index);
    EXPECT_EQ(bytes, expected);

    CNumRunner loaded;
    numtest::Load(loaded, bytes);
    ASSERT_NE(loaded.GetArgs(), nullptr);
    EXPECT_EQ(loaded.GetArgs()->GetCount(), 5);
    // Read back, a constant is named by its value.
    EXPECT_NE(loaded.GetArgs()->GetArg("2"), nullptr);
    // Stored again before the run, because a temporary is stored with its value: after the run r
    // holds 5 instead of 0 and the bytes would differ.
    EXPECT_EQ(numtest::Store(loaded), bytes);
    EXPECT_EQ(loaded.Run(), 0);
    auto* first = dynamic_cast<CActionLF2*>(loaded.GetFirstAction());
    ASSERT_NE(first, nullptr);
    auto* second = dynamic_cast<CActionLF2*>(first->GetNext());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<CLongTemp*>(first->GetResult())->GetLong(), 5);
    // Compares the pointers: the result of 2 + 3 and the dividend must be the same object, or the
    // division would not see the 5.
    EXPECT_EQ(second->GetX(), first->GetResult());
    EXPECT_FALSE(second->GetResult()->IsValid());
    // The division still refuses its zero divisor after the round trip.
    ASSERT_EQ(loaded.m_errors.GetMsgCount(), 1);
    EXPECT_NE(loaded.m_errors.m_lines[0].find("Inadmissible value"), std::string::npos);
    // The loaded action points to the package's own function object, not to a second one built
    // from the stored fields.
    EXPECT_EQ(second->GetFcn(), fcnDivideLLL.Get());
}

TEST(ActionLFTest, ActionsWithoutTheirPartsAreDamagedData)
{
    // An LF2 action whose function is null.
    std::vector<BYTE> bytes;
    AppendClass(bytes, "CActionLF2");
    AppendWord(bytes, 0); // no function
    AppendClass(bytes, "CLongConst");
    AppendLong(bytes, 1);
    // A null function takes no number, so the action is object 2 and CLongConst is class 3. The
    // second operand therefore refers to its class as 0x8003.
    AppendWord(bytes, 0x8003);
    AppendLong(bytes, 2);
    AppendClass(bytes, "CLongTemp");
    AppendLong(bytes, 0);
    AppendString(bytes, "+");
    AppendWord(bytes, 0);
    AppendWord(bytes, 0); // no set
    CNumRunner runner;
    // Set up before the load to follow the math objects made from then on. A count of 0 afterwards
    // means that the operands and the action read before the error were deleted.
    CMathObjectTracker leftovers;
    EXPECT_THROW(numtest::Load(runner, bytes), CArchiveException);
    EXPECT_EQ(runner.GetFirstAction(), nullptr);
    EXPECT_EQ(leftovers.GetCount(), 0u);

    // A function of the wrong family in the function field.
    std::vector<BYTE> wrong;
    AppendClass(wrong, "CActionLF1");
    AppendClass(wrong, "CFcn2_LLL");
    AppendString(wrong, "fcnPlusLLL");
    AppendLong(wrong, 0);
    AppendString(wrong, "NUMSET.DLL\\PlusLLL");
    // A try block rather than EXPECT_THROW, since the cause matters: the bytes end right after the
    // function, and badClass shows that the wrong family was noticed, not just the end of the
    // data.
    try
    {
        numtest::Load(runner, wrong);
        ADD_FAILURE() << "loaded";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    EXPECT_EQ(leftovers.GetCount(), 0u);
}

TEST(ActionLFTest, CppTextOfTheFunctionActions)
{
    CLongConst a(7);
    CFloatConst f(-2.5f);
    CLongTemp r1, r2;
    CFloatTemp r3;
    // Each name is copied into its own string at once, since temporaries share one buffer for
    // their names. Constants are named by value, with characters an identifier cannot hold
    // replaced: -2.5 becomes Arg__2_5.
    const std::string R1 = std::string("Arg_") + r1.GetName();
    const std::string R2 = std::string("Arg_") + r2.GetName();
    const std::string R3 = std::string("Arg_") + r3.GetName();
    // ticks; r2 = -a; (a statement without a C++ form); r3 = a + f
    std::unique_ptr<CActionBase> chain(
        Chain({Nullary(GetTickCountL, &r1, "gettickcount"), Unary(fcnMinusLL, &a, &r2, "-"), new CActionBase,
               Binary(fcnPlusFFF, &a, &f, &r3, "+")}));
    CCPPBase cpp;
    EXPECT_EQ(chain->ExecuteAllCPP(&cpp), 1);
    // The generated text follows the order of Execute: validity, then TestValues, then the call,
    // with the result set invalid if either test fails. The nullary function has nothing to test
    // and is called directly. The plain CActionBase adds no text and does not stop the chain. The
    // comparison is exact, so indentation counts.
    EXPECT_EQ(cpp.m_strCode.Str(), "  Fcn_GetTickCountL->Execute(" + R1 + "); // 0-ary:\n" +
                                       "  if (!CActionBase::TestValid(Arg_7))\n"
                                       "    " +
                                       R2 +
                                       "->SetInvalid();\n"
                                       "   else\n"
                                       "    if (!Fcn_fcnMinusLL->TestValues(pErr,Arg_7))\n"
                                       "      " +
                                       R2 +
                                       "->SetInvalid();\n"
                                       "     else\n"
                                       "      Fcn_fcnMinusLL->Execute(Arg_7," +
                                       R2 + ");\n" +
                                       "  if (!CActionBase::TestValid(Arg_7,Arg__2_5))\n"
                                       "    " +
                                       R3 +
                                       "->SetInvalid();\n"
                                       "   else\n"
                                       "    if (!Fcn_fcnPlusFFF->TestValues(pErr,Arg_7,Arg__2_5))\n"
                                       "      " +
                                       R3 +
                                       "->SetInvalid();\n"
                                       "     else\n"
                                       "      Fcn_fcnPlusFFF->Execute(Arg_7,Arg__2_5," +
                                       R3 + ");\n");
    // An action without function and operands answers 0 before it needs the output object, which
    // is null here.
    CActionLF2 empty;
    EXPECT_EQ(empty.ExecuteCPP(nullptr), 0);
}
