// The numeric operators: function numbering, the choice of a function by the argument
// types, the actions they make, translation through the engine, help texts and the named
// constants.
#include "engine/numset/OperLF.h"

#include "engine/evalcore/DLL.h"
#include "engine/numset/ActionLF.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/LongTemp.h"
#include "engine/numset/Numset.h"
#include "engine/numset/OperSetLF.h"
#include "platform/ui/res/Resource.h"
#include "tests/engine/numset/NumsetTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

using namespace numset;

namespace
{
COperBase* Oper(const char* name)
{
    // A missing operator is reported with its name and null is returned; a fatal assertion cannot
    // be used in a function that returns a value.
    COperBase* oper = GetNumsetOperSet().GetOper(name);
    EXPECT_NE(oper, nullptr) << name;
    return oper;
}
} // namespace

TEST(OperLFTest, FunctionsAreNumberedUnaryFirst)
{
    auto* plus = static_cast<COperLF*>(Oper("+"));
    EXPECT_EQ(plus->GetFcnCount(), 4);
    // "+" has two unary and two binary functions, so the unary ones take the numbers 0 and 1 and
    // the binary ones 2 and 3. Numbers outside this range give null and not an error.
    EXPECT_EQ(plus->GetFcn(0), fcnPlusLL.Get());
    EXPECT_EQ(plus->GetFcn(1), fcnPlusFF.Get());
    EXPECT_EQ(plus->GetFcn(2), fcnPlusLLL.Get());
    EXPECT_EQ(plus->GetFcn(3), fcnPlusFFF.Get());
    EXPECT_EQ(plus->GetFcn(4), nullptr);
    EXPECT_EQ(plus->GetFcn(-1), nullptr);
    // Binary numbers are shifted by the count of unary functions: binary function 1 has the
    // overall number 1 + 2 = 3, and 3 - 2 leads back to 1. Unary numbers need no shift.
    EXPECT_EQ(plus->GetBinaryTypeA(1), 3);
    EXPECT_EQ(plus->GetBinaryIndex(3), 1);
    EXPECT_EQ(plus->GetUnaryType(1), 1);
    EXPECT_EQ(plus->GetUnaryIndex(1), 1);
    EXPECT_TRUE(plus->IsUnaryType(1));
    EXPECT_FALSE(plus->IsUnaryType(2));
    EXPECT_FALSE(plus->Is0ary());
    EXPECT_TRUE(plus->Is1ary());
    EXPECT_TRUE(plus->Is2ary());
    EXPECT_FALSE(Oper("*")->Is1ary());
    EXPECT_FALSE(Oper("sin")->Is2ary());
}

TEST(OperLFTest, TheFirstFittingFunctionIsChosen)
{
    CLongConst l(5);
    CFloatConst f(2.0f);
    // Neither long nor float, so no function of the package may accept it.
    class COther : public CArgBase
    {
    } other;
    // The index counts the unary functions first, so the same kind of function has different
    // numbers in different operators: the long "+" of two operands is 2, but the long "*" is 0
    // because "*" has no unary form. A mixed pair is refused by the long function and falls
    // through to the float one, while "%" has no float function and ends at -1.
    struct Case
    {
        const char* oper;
        CArgBase* x;
        CArgBase* y; // none: the unary form
        int index;
    } cases[] = {
        {"+", &l, &f, 3},          {"+", &l, &l, 2},           {"+", &f, &l, 3},
        {"+", &l, nullptr, 0},     {"+", &f, nullptr, 1},      {"-", &f, &f, 3},
        {"*", &l, nullptr, -1},    {"*", &l, &l, 0},           {"*", &f, &l, 1},
        {"/", &l, &l, 0},          {"/", &l, &f, 1},           {"%", &l, &f, -1},
        {"%", &l, &l, 0},          {"==", &l, &f, 1},          {"<", &l, &l, 0},
        {"&&", &f, &f, 1},         {"long", &f, nullptr, 1},   {"long", &l, nullptr, 0},
        {"float", &l, nullptr, 0}, {"rnd", &f, nullptr, 1},    {"!", &f, nullptr, 1},
        {"sin", &l, nullptr, -1},  {"sin", &f, nullptr, 0},    {"pow", &f, &l, -1},
        {"pow", &f, &f, 0},        {"shiftl", &l, nullptr, 0}, {"shiftl", &l, &l, 1},
        {"shiftl", &f, &l, -1},    {"~", &f, nullptr, -1},     {"hour", &l, nullptr, 0},
        {"hour", &f, nullptr, -1}, {"+", &other, &l, -1},      {"min", &f, &l, 1},
        {"max", &l, &l, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.oper) + (c.y ? " binary" : " unary"));
        COperBase* oper = Oper(c.oper);
        EXPECT_EQ(c.y ? oper->GetFcnIdx(c.x, c.y) : oper->GetFcnIdx(c.x), c.index);
    }
}

TEST(OperLFTest, TranslationMakesTheNumericActions)
{
    CLongConst five(5), two(2);
    CFloatConst twoF(2.0f);
    CNumErrors errors;

    // "/" on the longs 5 and 2 gives the long 2; on the long 5 and the float 2.0 the float 2.5.
    struct Case
    {
        CArgBase* y;
        CRuntimeClass* resultClass;
        float value;
    } cases[] = {{&two, RUNTIME_CLASS(CLongTemp), 2.0f}, {&twoF, RUNTIME_CLASS(CFloatTemp), 2.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resultClass->m_lpszClassName);
        CActionBase* action = nullptr;
        COperBase* divide = Oper("/");
        // The null result asks the function for a temporary of its own, whose class shows which
        // function was chosen.
        ASSERT_EQ(divide->Translate2ary(action, &five, c.y, nullptr), 1);
        std::unique_ptr<CActionBase> owner(action);
        // The test takes over the action and its result separately, so each is freed exactly once.
        std::unique_ptr<CArgBase> result(action->GetResult());
        ASSERT_EQ(action->GetRuntimeClass(), RUNTIME_CLASS(CActionLF2));
        EXPECT_EQ(result->GetRuntimeClass(), c.resultClass);
        EXPECT_EQ(action->Execute(&errors), 1);
        // GetFloatConv reads a long or a float result as a float, which lets one column of the
        // table hold both expected values: 5 / 2 is 2 in longs and 2.5 in floats.
        EXPECT_EQ(static_cast<CArgLongFloat*>(result.get())->GetFloatConv(), c.value);
        EXPECT_STREQ(action->GetDescription(), ("/ 5 " + std::string(c.y->GetName())).c_str());
    }

    // A long operand of "sin" finds no function: "Bad arg".
    CActionBase* none = nullptr;
    // A failed translation leaves the action pointer null and puts the reason into the operator's
    // error code. The same pointer can therefore be used for the refusals that follow.
    EXPECT_EQ(Oper("sin")->Translate1ary(none, &five, nullptr), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Oper("sin")->GetErrorCode(), COperBase::errBadArg);
    // "*" has no unary form: "Not unary".
    EXPECT_EQ(Oper("*")->Translate1ary(none, &five, nullptr), 0);
    EXPECT_EQ(Oper("*")->GetErrorCode(), COperBase::errNotUnary);
    // A given result is refused: the functions write into their own temporaries.
    CLongTemp given;
    EXPECT_EQ(Oper("+")->Translate2ary(none, &five, &two, &given), 0);
    EXPECT_EQ(Oper("+")->GetErrorCode(), COperBase::errBadResult);

    // "sin" of the float 30.0 gives 0.5 within float precision.
    CFloatConst thirty(30.0f);
    CActionBase* sine = nullptr;
    ASSERT_EQ(Oper("sin")->Translate1ary(sine, &thirty, nullptr), 1);
    std::unique_ptr<CActionBase> sineOwner(sine);
    std::unique_ptr<CArgBase> sineResult(sine->GetResult());
    ASSERT_EQ(sine->GetRuntimeClass(), RUNTIME_CLASS(CActionLF1));
    EXPECT_EQ(sine->Execute(&errors), 1);
    // An angle of 30 giving 0.5 means that the argument is taken in degrees. The tolerance allows
    // for the rounding of the conversion and of the sine.
    EXPECT_NEAR(static_cast<CFloatTemp*>(sineResult.get())->GetFloat(), 0.5f, 1e-6f);
    // Checks all three executions of this test at once, since they share the error list.
    EXPECT_EQ(errors.GetMsgCount(), 0);
}

// The numeric operators make their actions in one step; what they make must be what the
// base class's way makes through the virtual calls, for every operator of the set, both arities
// and every operand kind, and making it counts no chain edit.
TEST(OperLFTest, MakingInOneStepMatchesTheBaseWay)
{
    CLongConst l(5);
    CFloatConst f(2.0f);
    CLongTemp lt;
    CFloatTemp ft;
    class COther : public CArgBase
    {
    } other;
    // Constants and temporaries of both types are tried, plus one argument that no function takes.
    // With the six second operands below this makes 5 * 6 = 30 combinations for each operator.
    CArgBase* operands[] = {&l, &f, &lt, &ft, &other};
    // The second operand; none for the unary form.
    CArgBase* seconds[] = {nullptr, &l, &f, &lt, &ft, &other};

    // Owns what one translation made, so that the many combinations leave nothing behind.
    struct Made
    {
        int ok = 0;
        int error = 0;
        std::unique_ptr<CActionBase> action;
        std::unique_ptr<CArgBase> result;
        ULONGLONG edits = 0;
    };
    // Runs one translation and gathers everything to be compared. The qualified call to COperBase
    // switches off the virtual dispatch, so the base way runs on the very same operator object as
    // the fast one.
    const auto make = [](COperBase* oper, bool base, CArgBase* x, CArgBase* y) {
        Made made;
        CActionBase* action = nullptr;
        const ULONGLONG before = CActionBase::GetChainEdits();
        if (y)
            made.ok = base ? oper->COperBase::Translate2ary(action, x, y, nullptr)
                           : oper->Translate2ary(action, x, y, nullptr);
        else
            made.ok = base ? oper->COperBase::Translate1ary(action, x, nullptr)
                           : oper->Translate1ary(action, x, nullptr);
        // Taken as a difference, because the counter runs on over all actions made before.
        made.edits = CActionBase::GetChainEdits() - before;
        // Read at once, since the next translation with the same operator may overwrite it.
        made.error = oper->GetErrorCode();
        made.action.reset(action);
        if (action)
            made.result.reset(action->GetResult());
        return made;
    };

    COperSetLF& set = GetNumsetOperSet();
    int compared = 0;
    for (LONG i = 0; i < set.GetCount(); ++i)
    {
        COperBase* oper = set.GetOper(i);
        // The class must match exactly: the constant operators of the set have classes of their
        // own and take no operands.
        if (oper->GetRuntimeClass() != RUNTIME_CLASS(COperLF))
            continue;
        for (CArgBase* x : operands)
        {
            for (CArgBase* y : seconds)
            {
                SCOPED_TRACE(std::string(oper->GetName()) + " " + x->GetRuntimeClass()->m_lpszClassName +
                             " " + (y ? y->GetRuntimeClass()->m_lpszClassName : "(unary)"));
                const Made fast = make(oper, false, x, y);
                const Made base = make(oper, true, x, y);
                // Fatal, because the comparisons below rely on both ways having either made an
                // action or refused.
                ASSERT_EQ(fast.ok, base.ok);
                EXPECT_EQ(fast.error, base.error);
                // Only the fast way is held to this; the edits of the base way are gathered but
                // not compared.
                EXPECT_EQ(fast.edits, 0u);
                // Where the base way refuses, the fast way must refuse too, and there is nothing
                // further to compare.
                if (!base.action)
                {
                    EXPECT_EQ(fast.action, nullptr);
                    continue;
                }
                ++compared;
                ASSERT_NE(fast.action, nullptr);
                ASSERT_EQ(fast.action->GetRuntimeClass(), base.action->GetRuntimeClass());
                ASSERT_NE(fast.result, nullptr);
                // Results are compared by class only, since each way makes its own temporary.
                // Functions and operands are compared by address further down, because both
                // actions must refer to the same shared objects.
                EXPECT_EQ(fast.result->GetRuntimeClass(), base.result->GetRuntimeClass());
                EXPECT_EQ(fast.action->GetDescriptionText(), base.action->GetDescriptionText());
                if (auto* two = dynamic_cast<CActionLF2*>(fast.action.get()))
                {
                    // The plain cast is allowed because the classes of both actions were found
                    // equal above.
                    auto* other2 = static_cast<CActionLF2*>(base.action.get());
                    EXPECT_EQ(two->GetFcn(), other2->GetFcn());
                    EXPECT_EQ(two->GetX(), other2->GetX());
                    EXPECT_EQ(two->GetY(), other2->GetY());
                }
                else
                {
                    auto* one = static_cast<CActionLF1*>(fast.action.get());
                    auto* other1 = static_cast<CActionLF1*>(base.action.get());
                    EXPECT_EQ(one->GetFcn(), other1->GetFcn());
                    EXPECT_EQ(one->GetX(), other1->GetX());
                }
            }
        }
    }
    // Guards against a test that passes without comparing anything, for instance if no operator of
    // the set had the expected class.
    EXPECT_GT(compared, 100);
}

TEST(OperLFTest, TheFunctionChoiceAsksFunctionsOfOtherClassesThemselves)
{
    // The package's letter classes are answered from their letters; a converting one takes
    // longs and floats alike, and a function of a class of its own checks its operands
    // itself (here one accepting a long x that its float letters refuse).
    class CAnyX : public CFcn2_FFF
    {
    public:
        CAnyX()
            : CFcn2_FFF(
                  "anyx", +[](float a, float b) { return a + b; }, 0)
        {}
        // Widens only the first operand. The second is still judged by the float letters, so a
        // long x with a float y fits, but two longs do not.
        BOOL IsTypeX(CArgBase* arg) override { return IsLongArg(arg) || IsFloatArg(arg); }
    };
    // The plus sign turns the lambda into a plain function pointer, the form in which both
    // functions below take it.
    const auto add = +[](float a, float b) { return a + b; };
    CFcn2_FFF floats("floats", add, 0);
    CFcn2_FFF converting("converting", add, CFcnLongFloat::kConverting);
    CAnyX anyX;
    CLongConst l(5);
    CFloatConst f(2.0f);
    // Each row gives the two functions in the order in which they are asked. With two floats both
    // "floats" and "anyx" fit and the first one wins; with a long x "floats" refuses and the
    // search goes on to "anyx". In the last row "converting" takes the mixed pair before "anyx" is
    // asked.
    struct Case
    {
        CFcn2_LongFloat* first;
        CFcn2_LongFloat* second;
        CArgBase* x;
        CArgBase* y;
        CFcn2_LongFloat* chosen; // none: no function fits
    } cases[] = {
        {&floats, &anyX, &f, &f, &floats}, {&floats, &anyX, &l, &f, &anyX},
        {&floats, &anyX, &l, &l, nullptr}, {&floats, &converting, &l, &l, &converting},
        {&anyX, &floats, &l, &f, &anyX},   {&converting, &anyX, &f, &l, &converting},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first->GetName()) + "/" + c.second->GetName() + " " + c.x->GetName() +
                     " " + c.y->GetName());
        COperLF oper("choice", c.first, c.second, 30000);
        // Both ways must agree here too, so a shortcut by letters that ignored the overridden
        // check would show up in the second and fifth rows.
        for (bool base : {false, true})
        {
            CActionBase* action = nullptr;
            const int ok = base ? oper.COperBase::Translate2ary(action, c.x, c.y, nullptr)
                                : oper.Translate2ary(action, c.x, c.y, nullptr);
            std::unique_ptr<CActionBase> owner(action);
            // A refused translation leaves no action to ask for a result.
            std::unique_ptr<CArgBase> result(action ? action->GetResult() : nullptr);
            ASSERT_EQ(ok, c.chosen ? 1 : 0) << (base ? "base" : "one step");
            if (c.chosen)
                EXPECT_EQ(static_cast<CActionLF2*>(action)->GetFcn(), c.chosen)
                    << (base ? "base" : "one step");
            else
                EXPECT_EQ(oper.GetErrorCode(), COperBase::errBadArg);
        }
    }
}

TEST(OperLFTest, ConstantOperatorsResultInTheirOwnConstant)
{
    // isLong tells which of the two value columns counts; the other is zero. Floats are given by
    // their bits, so they can be compared exactly without rounding of a decimal text. DWORD_MAX
    // appears as -1, because its 32 set bits are read as a signed long, and LONG_MIN is written as
    // a difference because 2147483648 does not fit an int.
    struct Case
    {
        const char* name;
        bool isLong;
        LONG l;
        float f;
    } cases[] = {
        {"FLT_MAX", false, 0, std::bit_cast<float>(0x7F7FFFFFu)},
        {"FLT_MIN", false, 0, std::bit_cast<float>(0x00800000u)},
        {"INT16_MAX", true, 32767, 0.0f},
        {"INT16_MIN", true, -32768, 0.0f},
        {"LONG_MAX", true, 2147483647, 0.0f},
        {"LONG_MIN", true, -2147483647 - 1, 0.0f},
        {"CHAR_MAX", true, 127, 0.0f},
        {"CHAR_MIN", true, -128, 0.0f},
        {"BYTE_MAX", true, 255, 0.0f},
        {"WORD_MAX", true, 65535, 0.0f},
        {"DWORD_MAX", true, -1, 0.0f},
        {"pi", false, 0, std::bit_cast<float>(0x40490FDBu)},
        {"eul", false, 0, std::bit_cast<float>(0x402DF854u)},
    };
    CNumErrors errors;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        COperBase* oper = Oper(c.name);
        EXPECT_TRUE(oper->Is0ary());
        EXPECT_TRUE(oper->IsNary(0));
        EXPECT_FALSE(oper->IsNary(1));
        EXPECT_EQ(oper->GetFcnCount(), 1);
        EXPECT_EQ(oper->GetFcnIdx(), 0);
        CActionBase* action = nullptr;
        ASSERT_EQ(oper->Translate0ary(action, nullptr), 1);
        // Only the action is owned here. The result belongs to the operator's function and serves
        // later uses as well, so deleting it would break them.
        std::unique_ptr<CActionBase> owner(action);
        ASSERT_EQ(action->GetRuntimeClass(), RUNTIME_CLASS(CActionLF0));
        auto* result = static_cast<CArgLongFloat*>(action->GetResult());
        // The result is the function's constant, the same for every use.
        EXPECT_EQ(result, oper->GetFcn(0)->GetTempResult());
        EXPECT_EQ(action->Execute(&errors), 1);
        EXPECT_EQ(result->IsLong(), c.isLong);
        if (c.isLong)
        {
            EXPECT_EQ(result->GetLong(), c.l);
        }
        else
        {
            EXPECT_EQ(result->GetFloat(), c.f);
        }
        // Only the names with an underscore are compared with the function's name; "pi" and "eul"
        // are left out.
        if (std::string(c.name).find('_') != std::string::npos)
        {
            EXPECT_EQ(oper->GetFcn(0)->GetFcnName(), c.name);
        }
    }
}

TEST(OperLFTest, HelpTextsComeFromThePackagesOwnStrings)
{
    // Until the user interface installs the switch to a module's resources, help texts
    // read empty.
    CString help = "x";
    // The text starts as "x", so an empty string afterwards shows that the call clears it and does
    // not just leave it alone.
    Oper("+")->GetHelpString(help);
    EXPECT_EQ(help, "");

    CDLL::SetResourceModuleSwitch(ExchangeResourceHandle);
    // Kept to show at the end that reading help texts, which switches to the package's resources
    // for a moment, puts the former module back.
    const HINSTANCE before = AfxGetResourceHandle();
    Oper("+")->GetHelpString(help);
    EXPECT_EQ(help, "add#LL->L\nLF,FL,FF->F#adds two numbers");
    Oper("pi")->GetHelpString(help);
    EXPECT_EQ(help, "pi()#none#Ludolf's number PI=3.14159265359");
    Oper("rotl")->GetHelpString(help);
    EXPECT_EQ(help,
              "rotate left: rotl(x), rotl (x,y)#L,LL->L# rotates the argument x by 1 or y bits to the left "
              "(rotl(0x3000,4)=0x0003)");
    // The named constants have none.
    help = "x";
    Oper("FLT_MAX")->GetHelpString(help);
    EXPECT_EQ(help, "");
    CString field;
    // The help text is split at the '#' signs: the short description is the first part and the
    // parameters are the second. The calls answer 1 when they find their part and 0 when the text
    // has none, as with the value limits of "-".
    EXPECT_EQ(Oper("-")->GetShortDesc(field), 1);
    EXPECT_EQ(field, "subtract");
    EXPECT_EQ(Oper("-")->GetParamDesc(field), 1);
    EXPECT_EQ(field, "LL->L\nLF,FL,FF->F");
    EXPECT_EQ(Oper("-")->GetValueLimits(field), 0);
    // The current resource module is the one it was before.
    EXPECT_EQ(AfxGetResourceHandle(), before);
    // The switch is global, so it is removed again; the first half of this test relies on starting
    // without one.
    CDLL::SetResourceModuleSwitch(nullptr);
}

TEST(OperLFTest, OperatorsAreCreatableByName)
{
    for (const char* name : {"COperLF", "COperLF_0", "COperLF_ConstLong", "COperLF_ConstFloat"})
    {
        SCOPED_TRACE(name);
        // Looks the class up by its text name, so a class that is not registered for creation by
        // name fails here.
        CRuntimeClass* runtimeClass = CRuntimeClass::FromName(name);
        ASSERT_NE(runtimeClass, nullptr);
        EXPECT_EQ(runtimeClass->m_wSchema, 0u);
        std::unique_ptr<CObject> made(runtimeClass->CreateObject());
        auto* oper = dynamic_cast<COperBase*>(made.get());
        ASSERT_NE(oper, nullptr);
        // An operator made this way has run only its default constructor, so it has an empty name,
        // the preference level 30000 and no help text number.
        EXPECT_STREQ(oper->GetName(), "");
        EXPECT_EQ(oper->GetPreferLevel(), 30000);
        EXPECT_EQ(oper->GetHelpID(), 0u);
    }
    // A constant operator made by class name owns a constant function without a constant.
    COperLF_ConstLong empty;
    // The function is part of the operator object itself, so a pointer to it must not be used
    // after the operator is gone.
    EXPECT_EQ(empty.GetFcn(0), &empty.GetConstFcn());
    EXPECT_EQ(empty.GetConstFcn().GetConstant(), nullptr);
}
