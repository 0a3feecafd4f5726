// The actions of the argument-state functions: "invalidate", "clear", "isvalid",
// "invalidaten", "clearn" and "setn", their descriptions, trees and stored forms.
#include "engine/numset/ActionNoReturn.h"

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
// Stands for an argument that is not a number. Its Clear only records the call, so a test can see
// that an action reached it through the virtual method.
class CTextArg : public CArgBase
{
public:
    const char* GetName() override { return "text"; }
    void Clear() override { m_cleared = TRUE; }
    BOOL m_cleared = FALSE;
};

// Builds an action of class A from a list of arguments. The list is local and gone on return, so
// Set has to take the pointers out of it. A null function or result is left unset, as for setn,
// which works without a function. The text comes last, and the caller owns the action.
template <class A>
A* Make(CFcnBase* fcn, std::initializer_list<CArgBase*> args, const char* text, CArgBase* result = nullptr)
{
    auto* action = new A;
    CArgArray list;
    for (CArgBase* arg : args)
        list.Add(arg);
    action->Set(&list);
    if (fcn)
        action->Set(fcn);
    if (result)
        action->SetResult(result);
    action->SetDescription(text);
    return action;
}
} // namespace

TEST(ActionNoReturnTest, InvalidateAndClearActOnTheirArgument)
{
    CFloatTemp x(2.5f, 1);
    CTextArg text;
    CNumErrors errors;
    std::unique_ptr<CAction1_NoReturn> invalidate(Make<CAction1_NoReturn>(SetInvalid, {&x}, "invalidate"));
    EXPECT_EQ(invalidate->Execute(&errors), 1);
    EXPECT_FALSE(x.IsValid());
    // Invalidating changes only the flag; the number 2.5 stays in place.
    EXPECT_EQ(x.GetFloat(), 2.5f);
    std::unique_ptr<CAction1_NoReturn> clear(Make<CAction1_NoReturn>(Clear, {&text}, "clear"));
    EXPECT_EQ(clear->Execute(&errors), 1);
    EXPECT_TRUE(text.m_cleared);
    EXPECT_STREQ(clear->GetDescription(), "clear(text)");
    // Only the matching function class is taken.
    CAction1_NoReturn empty;
    // IsValid is a function that returns a value, so the action without a result refuses it and
    // its function stays null.
    empty.Set(static_cast<CFcnBase*>(IsValid.Get()));
    EXPECT_EQ(empty.GetFcn(), nullptr);
}

// Unlike arithmetic, isvalid does not pass an invalid operand on: the answer 0 is itself a valid
// result. After SetLong makes x valid, the same action answers 1, so nothing is kept from the
// first run.
TEST(ActionNoReturnTest, IsValidOfAnInvalidArgumentIsAValidZero)
{
    CLongTemp x(4, 0);
    CLongTemp result;
    CNumErrors errors;
    std::unique_ptr<CAction1_Return> action(Make<CAction1_Return>(IsValid, {&x}, "isvalid", &result));
    EXPECT_EQ(action->Execute(&errors), 1);
    EXPECT_EQ(result.GetLong(), 0);
    EXPECT_TRUE(result.IsValid());
    x.SetLong(4);
    EXPECT_EQ(action->Execute(&errors), 1);
    EXPECT_EQ(result.GetLong(), 1);
    EXPECT_EQ(action->GetResult(), &result);
    EXPECT_EQ(errors.GetMsgCount(), 0);
}

TEST(ActionNoReturnTest, ListActionsRunOverEveryArgument)
{
    CLongTemp a(1, 1);
    CFloatTemp b(2.0f, 1);
    CTextArg text;
    CNumErrors errors;
    // One list may mix kinds: the long becomes 0, the float 0.0, and the text argument gets its
    // own Clear call.
    std::unique_ptr<CActionN_NoReturn> clearn(Make<CActionN_NoReturn>(ClearN, {&a, &b, &text}, "clearn"));
    EXPECT_EQ(clearn->Execute(&errors), 1);
    EXPECT_EQ(a.GetLong(), 0);
    EXPECT_EQ(b.GetFloat(), 0.0f);
    EXPECT_TRUE(text.m_cleared);
    // Temporaries show their numbers (one shared name buffer: read one after the other).
    std::string expected = "clearn(" + std::string(a.GetName());
    expected += std::string(",") + b.GetName();
    expected += ",text)";
    EXPECT_EQ(std::string(clearn->GetDescription()), expected);

    std::unique_ptr<CActionN_NoReturn> invalidaten(Make<CActionN_NoReturn>(SetInvalidN, {&a}, "invalidaten"));
    CArgArray more;
    more.Add(&b);
    // Set with an array adds to the list, so a and b make two elements, while Set with a single
    // argument replaces the list and leaves one. Setting an array twice on the same action would
    // therefore run over its arguments twice.
    invalidaten->Set(&more); // appended
    EXPECT_EQ(invalidaten->GetArgs().GetSize(), 2);
    EXPECT_EQ(invalidaten->Execute(&errors), 1);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    invalidaten->Set(&text); // the list is this argument alone
    EXPECT_EQ(invalidaten->GetArgs().GetSize(), 1);
    EXPECT_EQ(invalidaten->GetArgs().GetAt(0), &text);
}

TEST(ActionNoReturnTest, SetnCopiesAValidSourceAndInvalidatesOnAnInvalidOne)
{
    CFloatTemp x(-2.5f, 1);
    CLongTemp a(7, 1);
    CFloatTemp b(8.0f, 1);
    CNumErrors errors;
    std::unique_ptr<CActionN_AssignNoReturn> setn(
        Make<CActionN_AssignNoReturn>(nullptr, {&x, &a, &b}, "setn"));
    // The first element is the source and the others are the targets.
    EXPECT_EQ(setn->GetSource(), &x);
    EXPECT_EQ(setn->Execute(&errors), 1);
    // Storing -2.5 in a long cuts off the fraction towards zero, giving -2 and not -3; the float
    // target keeps -2.5.
    EXPECT_EQ(a.GetLong(), -2);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(b.GetFloat(), -2.5f);
    EXPECT_EQ(x.GetFloat(), -2.5f); // the source is the first element, assigned to nothing

    // a gets 7 again so that the next run can show that an invalid source changes only the flags:
    // a still holds 7 and b the -2.5 of the first run. The action returns 1 all the same.
    a.SetLong(7);
    x.SetInvalid();
    EXPECT_EQ(setn->Execute(&errors), 1);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(a.GetLong(), 7);
    EXPECT_EQ(b.GetFloat(), -2.5f);
    std::string names = x.GetName();
    names += std::string(",") + a.GetName();
    names += std::string(",") + b.GetName();
    EXPECT_EQ(std::string(setn->GetDescription()), "setn(" + names + ")");

    // One element is no list for setn: no source, and the action fails.
    std::unique_ptr<CActionN_AssignNoReturn> single(Make<CActionN_AssignNoReturn>(nullptr, {&x}, "setn"));
    EXPECT_EQ(single->GetSource(), nullptr);
    EXPECT_EQ(single->Execute(&errors), 0);
}

TEST(ActionNoReturnTest, Trees)
{
    CLongConst a(1), b(2);
    CLongTemp r;
    CActionBase* chain = Chain({Make<CAction1_Return>(IsValid, {&a}, "isvalid", &r),
                                Make<CActionN_NoReturn>(ClearN, {&a, &b}, "clearn")});
    std::unique_ptr<CActionBase> owner(chain);
    CNumTree tree;
    chain->AddToTree(&tree, nullptr);
    const std::vector<std::string> expected = {"0>isvalid(1)",  "1>1", "1>" + std::string(r.GetName()),
                                               "0>clearn(1,2)", "4>1", "4>2"};
    EXPECT_EQ(tree.m_lines, expected);
}

TEST(ActionNoReturnTest, StoredFormsReadBackAndRun)
{
    // isvalid(x) into r; clear(y); setn(x, y, z); invalidaten(x, z)
    auto* set = new CArgSetLF;
    CArgBase* x = set->AddConstArg(LONG{4}, nullptr);
    auto* y = new CFloatTemp(1.0f, 1);
    auto* z = new CLongTemp(2, 1);
    auto* r = new CLongTemp;
    set->AddArg(y);
    set->AddArg(z);
    set->AddArg(r);
    CNumRunner runner;
    // Traced through: isvalid(x) puts 1 in r, clear sets y to 0, setn copies 4 into y and z, and
    // invalidaten marks z invalid. The order matters, since clear after setn would leave y at 0.
    runner.SetToRun(Chain({Make<CAction1_Return>(IsValid, {x}, "isvalid", r),
                           Make<CAction1_NoReturn>(Clear, {y}, "clear"),
                           Make<CActionN_AssignNoReturn>(SetN, {x, y, z}, "setn"),
                           Make<CActionN_NoReturn>(SetInvalidN, {z}, "invalidaten")}),
                    set);
    const std::vector<BYTE> bytes = numtest::Store(runner);

    std::vector<BYTE> expected;
    AppendClass(expected, "CAction1_Return"); // class 1, object 2
    AppendClass(expected, "CFcn1_Return");    // class 3, object 4
    AppendString(expected, "IsValid");
    AppendLong(expected, 0);
    AppendString(expected, "NUMSET.DLL\\IsValid");
    AppendClass(expected, "CLongConst"); // class 5, object 6: x
    AppendLong(expected, 4);
    AppendClass(expected, "CLongTemp"); // class 7, object 8: r
    AppendLong(expected, 0);
    AppendString(expected, "isvalid");
    AppendClass(expected, "CAction1_NoReturn"); // class 9, object 10
    AppendClass(expected, "CFcn1_NoReturn");    // class 11, object 12
    AppendString(expected, "Clear");
    AppendLong(expected, 0);
    AppendString(expected, "NUMSET.DLL\\Clear");
    AppendClass(expected, "CFloatTemp"); // class 13, object 14: y
    numtest::AppendFloat(expected, 1.0f);
    AppendString(expected, "clear");
    // A setn action stores no function, even though SetN was passed in. Its record is the source,
    // the count 3 and then all three elements, so x appears twice as number 6.
    AppendClass(expected, "CActionN_AssignNoReturn"); // class 15, object 16
    AppendWord(expected, 6);                          // the source x
    AppendLong(expected, 3);
    AppendWord(expected, 6);
    AppendWord(expected, 14);
    AppendWord(expected, 0x8007); // object 17: z
    AppendLong(expected, 2);
    AppendString(expected, "setn");
    AppendClass(expected, "CActionN_NoReturn"); // class 18, object 19
    // The list function is stored with its name and a number but without the library string that
    // the one-argument functions have. The 1 after it is already the length of the list.
    AppendClass(expected, "CFcnN_NoReturn");    // class 20, object 21
    AppendString(expected, "SetInvalidN");
    AppendLong(expected, 0);
    AppendLong(expected, 1);
    AppendWord(expected, 17);
    AppendString(expected, "invalidaten");
    AppendWord(expected, 0); // the end of the chain
    AppendClass(expected, "CArgSetLF", 0xFFFF);
    AppendLong(expected, 4);
    for (WORD index : {6, 14, 17, 8})
        AppendWord(expected, index);
    EXPECT_EQ(bytes, expected);

    CNumRunner loaded;
    numtest::Load(loaded, bytes);
    EXPECT_EQ(numtest::Store(loaded), bytes);
    // Run answers 1 because no step fails; the invalid z at the end does not count as a failure.
    ASSERT_EQ(loaded.Run(), 1);
    CArgSetBase* args = loaded.GetArgs();
    // Positions follow the order in which the set was filled: x is 0, y 1, z 2 and r 3. The casts
    // rely on that order.
    auto* loadedY = static_cast<CFloatTemp*>(args->GetArg(1));
    auto* loadedZ = static_cast<CLongTemp*>(args->GetArg(2));
    auto* loadedR = static_cast<CLongTemp*>(args->GetArg(3));
    EXPECT_EQ(loadedR->GetLong(), 1);
    EXPECT_EQ(loadedY->GetFloat(), 4.0f);
    EXPECT_TRUE(loadedY->IsValid());
    EXPECT_EQ(loadedZ->GetLong(), 4);
    EXPECT_FALSE(loadedZ->IsValid());
    // The list function runs the package's own object, with its element function.
    auto* last = dynamic_cast<CActionN_NoReturn*>(loaded.GetFirstAction()->GetNext()->GetNext()->GetNext());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetFcn(), SetInvalidN.Get());
}

TEST(ActionNoReturnTest, DamagedListsAreArchiveErrors)
{
    // Builds a setn record that breaks off right after the element count, with a complete source
    // object before it.
    auto withCount = [](LONG count) {
        std::vector<BYTE> bytes;
        AppendClass(bytes, "CActionN_AssignNoReturn");
        AppendClass(bytes, "CLongConst");
        AppendLong(bytes, 1);
        AppendLong(bytes, count);
        return bytes;
    };
    // The counts are negative, far larger than the data, and believable but with no elements
    // following. Each must end in an archive exception, and the source constant already read must
    // be deleted, so every round starts with its own runner and tracker.
    for (LONG count : {-1, 1000000, 2})
    {
        SCOPED_TRACE(count);
        CNumRunner runner;
        CMathObjectTracker leftovers;
        EXPECT_THROW(numtest::Load(runner, withCount(count)), CArchiveException);
        EXPECT_EQ(leftovers.GetCount(), 0u);
    }
}
