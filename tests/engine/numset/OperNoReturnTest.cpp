// The operators of the argument-state functions: what they accept, the actions their
// translation makes, and the list operators.
#include "engine/numset/OperNoReturn.h"

#include "engine/numset/ActionNoReturn.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/LongTemp.h"
#include "engine/numset/Numset.h"
#include "engine/numset/OperSetLF.h"
#include "tests/engine/numset/NumsetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace numset;

namespace
{
// Looks the operator up in the package's shared set, so the pointer is borrowed and a test must
// not delete it.
COperBase* Oper(const char* name)
{
    COperBase* oper = GetNumsetOperSet().GetOper(name);
    EXPECT_NE(oper, nullptr) << name;
    return oper;
}

// Derives straight from CArgBase and adds only a name, so it stands for an argument that is none
// of the numeric kinds. Operators that accept it place no demand on the argument's class.
class CTextArg : public CArgBase
{
public:
    const char* GetName() override { return "text"; }
};
} // namespace

TEST(OperNoReturnTest, ClearAcceptsAnyArgumentAndReturnsNothing)
{
    CTextArg text;
    CLongTemp number(3, 1);
    COperBase* clear = Oper("clear");
    EXPECT_TRUE(clear->Is1ary());
    EXPECT_TRUE(clear->IsNary(1));
    EXPECT_FALSE(clear->IsNary(2));
    EXPECT_FALSE(clear->Returns());
    // GetFcnIdx answers with the index of the bound function that fits the argument, here the
    // first, or -1 when none fits.
    EXPECT_EQ(clear->GetFcnIdx(&text), 0);
    // The cast selects the overload for a single argument, because GetFcnIdx is also called with
    // an argument list.
    EXPECT_EQ(clear->GetFcnIdx(static_cast<CArgBase*>(nullptr)), -1);

    CActionBase* action = nullptr;
    // A return of 1 means that an action was created and handed back through the first parameter.
    // The caller owns it, hence the unique_ptr right after.
    ASSERT_EQ(clear->Translate1ary(action, &number, nullptr), 1);
    std::unique_ptr<CActionBase> owner(action);
    auto* one = dynamic_cast<CAction1_NoReturn*>(action);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetFcn(), Clear.Get());
    EXPECT_EQ(one->GetArg(), &number);
    // The action holds a pointer to number and not a copy, so running it changes the local from 3
    // to 0.
    EXPECT_EQ(action->Execute(nullptr), 1);
    EXPECT_EQ(number.GetLong(), 0);

    // A result for a function that returns nothing is refused at the result.
    CActionBase* refused = nullptr;
    EXPECT_EQ(clear->Translate1ary(refused, &number, &number), 0);
    EXPECT_EQ(clear->GetErrorCode(), COperBase::errBadResult);
    // The index -2 stands for the result, which sets it apart from the position of an argument.
    EXPECT_EQ(clear->GetErrorIdx(), -2);
}

TEST(OperNoReturnTest, IsValidTranslatesIntoALongTemporary)
{
    CTextArg text;
    COperBase* isvalid = Oper("isvalid");
    EXPECT_TRUE(isvalid->Returns());
    CActionBase* action = nullptr;
    // No result is passed although the function returns one, so the translation supplies a
    // temporary itself. The test takes ownership of that temporary separately from the action.
    ASSERT_EQ(isvalid->Translate1ary(action, &text, nullptr), 1);
    std::unique_ptr<CActionBase> owner(action);
    std::unique_ptr<CArgBase> result(action->GetResult());
    ASSERT_NE(dynamic_cast<CAction1_Return*>(action), nullptr);
    // The exact class is asserted first because the static_cast below relies on it.
    ASSERT_EQ(result->GetRuntimeClass(), RUNTIME_CLASS(CLongTemp));
    EXPECT_EQ(action->Execute(nullptr), 1);
    EXPECT_EQ(static_cast<CLongTemp*>(result.get())->GetLong(), 1);
}

TEST(OperNoReturnTest, ListOperatorsTakeArgumentLists)
{
    CLongTemp a(1, 1), b(2, 1);
    CTextArg text;
    CArgArray list;
    list.Add(&a);
    // A non-numeric argument sits between the two numbers, so the list is accepted only if each
    // element may be of any class.
    list.Add(&text);
    list.Add(&b);

    COperBase* invalidaten = Oper("invalidaten");
    EXPECT_TRUE(invalidaten->IsNary(1));
    EXPECT_FALSE(invalidaten->IsNary(0));
    EXPECT_EQ(invalidaten->GetFcnIdx(&list), 0);
    CActionBase* action = nullptr;
    ASSERT_EQ(invalidaten->TranslateNary(action, &list, nullptr), 1);
    std::unique_ptr<CActionBase> owner(action);
    auto* n = dynamic_cast<CActionN_NoReturn*>(action);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetArgs().GetSize(), 3);
    EXPECT_EQ(action->Execute(nullptr), 1);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());

    // One argument on its own makes a one-element list.
    CActionBase* single = nullptr;
    ASSERT_EQ(Oper("clearn")->Translate1ary(single, &a, nullptr), 1);
    std::unique_ptr<CActionBase> singleOwner(single);
    // The static_cast relies on the list operator building its list action even when it is
    // translated through the one-argument call.
    EXPECT_EQ(static_cast<CActionN_NoReturn*>(single)->GetArgs().GetSize(), 1);
}

// The first argument is the source and the others are targets: the float 1.5 is written to both
// longs, where it arrives as 1.
TEST(OperNoReturnTest, SetnNeedsTwoArgumentsOrMore)
{
    CFloatTemp x(1.5f, 1);
    CLongTemp a(0, 0), b(0, 0);
    COperBase* setn = Oper("setn");
    CArgArray one;
    one.Add(&x);
    CActionBase* action = nullptr;
    // A list with only the source has no target, so it is refused as a bad argument and the same
    // action pointer can be used again below.
    EXPECT_EQ(setn->TranslateNary(action, &one, nullptr), 0);
    EXPECT_EQ(setn->GetErrorCode(), COperBase::errBadArg);
    EXPECT_EQ(setn->GetFcnIdx(&x), -1);

    CArgArray three;
    three.Add(&x);
    three.Add(&a);
    three.Add(&b);
    ASSERT_EQ(setn->TranslateNary(action, &three, nullptr), 1);
    std::unique_ptr<CActionBase> owner(action);
    // setn gets an action class of its own, unlike invalidaten, which runs through
    // CActionN_NoReturn.
    ASSERT_EQ(action->GetRuntimeClass(), RUNTIME_CLASS(CActionN_AssignNoReturn));
    EXPECT_EQ(action->Execute(nullptr), 1);
    EXPECT_EQ(a.GetLong(), 1);
    EXPECT_EQ(b.GetLong(), 1);
}

TEST(OperNoReturnTest, NaryOperatorsWithAResult)
{
    CLongTemp a(1, 1);
    CArgArray list;
    // Built by hand around a one-argument function, with 30000 as the preference level. An empty
    // list finds no function (-1), while a list of one element matches index 0.
    COperN_Return oper("sum", IsValid, 30000);
    EXPECT_TRUE(oper.Returns());
    EXPECT_EQ(oper.GetFcn(0), IsValid.Get());
    EXPECT_EQ(oper.GetFcnIdx(&list), -1);
    list.Add(&a);
    EXPECT_EQ(oper.GetFcnIdx(&list), 0);
    std::unique_ptr<CActionBase> action(oper.GetAction(0));
    ASSERT_NE(action, nullptr);
    // The class of the action follows the bound function, not the operator: IsValid takes one
    // argument, so even the list operator yields CAction1_Return.
    EXPECT_EQ(action->GetRuntimeClass(), RUNTIME_CLASS(CAction1_Return));
    COperN_Return none;
    // A default-constructed operator has no functions, so there is nothing to build an action
    // from.
    EXPECT_EQ(none.GetAction(0), nullptr);
}

TEST(OperNoReturnTest, OperatorsAreCreatableByName)
{
    // These names are looked up at run time, so renaming a class or dropping its registration
    // breaks this test and not the build.
    for (const char* name : {"COper1_NoReturn", "COper1_Return", "COperN_NoReturn", "COperN_Return"})
    {
        SCOPED_TRACE(name);
        CRuntimeClass* runtimeClass = CRuntimeClass::FromName(name);
        ASSERT_NE(runtimeClass, nullptr);
        EXPECT_EQ(runtimeClass->m_wSchema, 0u);
        std::unique_ptr<CObject> made(runtimeClass->CreateObject());
        auto* oper = dynamic_cast<COperBase*>(made.get());
        ASSERT_NE(oper, nullptr);
        // An operator made this way starts with the default level and without functions; both must
        // be set before it can translate anything.
        EXPECT_EQ(oper->GetPreferLevel(), 30000);
        EXPECT_EQ(oper->GetFcn(0), nullptr);
    }
}
