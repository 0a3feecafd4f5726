// Operators: translation into actions with its error codes, the help fields, the control
// statement operators, and the order of the virtual operations.
#include "engine/evalcore/OperBase.h"

#include "engine/evalcore/ArgList.h"
#include "engine/evalcore/FcnBase.h"
#include "engine/evalcore/ForAction.h"
#include "engine/evalcore/IfAction.h"
#include "engine/evalcore/OperIf.h"
#include "tests/engine/evalcore/TestTypes.h"

#include <gtest/gtest.h>

using evaltest::Slot;

namespace
{
// A function of n test arguments; returns a value unless told otherwise.
class CTestFcn : public CFcnBase
{
public:
    CTestFcn(int arguments, BOOL returns = TRUE) : CFcnBase("f"), m_arguments(arguments), m_returns(returns)
    {}
    int GetNArguments() override { return m_arguments; }
    BOOL Is2ary() override { return m_arguments == 2; }
    BOOL Returns() override { return m_returns; }
    // Accepts CTestArg results and refuses a plain CArgBase, which is how a result of the wrong
    // type is provoked below.
    BOOL CheckResType(CArgBase* result) override { return dynamic_cast<CTestArg*>(result) != nullptr; }
    CArgBase* GetTempResult() override { return m_temp; }
    int m_arguments;
    BOOL m_returns;
    // Not owned. While null, a translation without a given result has nowhere to put its value.
    CArgBase* m_temp = nullptr;
};

// An operator over a list of functions; GetFcnIdx takes the first of the right arity.
class CTestOper : public COperBase
{
public:
    // Takes ownership of the functions, which the destructor deletes, so pass objects made with
    // new and don't share them between operators.
    explicit CTestOper(std::initializer_list<CTestFcn*> fcns) : COperBase("op", 10), m_fcns(fcns) {}
    ~CTestOper() override
    {
        for (CTestFcn* fcn : m_fcns)
            delete fcn;
    }
    int GetFcnCount() override { return static_cast<int>(m_fcns.size()); }
    CFcnBase* GetFcn(int index) override { return m_fcns.at(static_cast<std::size_t>(index)); }
    // Gives the index of the first function with this arity, or -1 if there is none. With arities
    // {2, 1}, Find(1) returns 1 and Find(3) returns -1.
    int Find(int arguments)
    {
        for (std::size_t i = 0; i < m_fcns.size(); ++i)
        {
            if (m_fcns[i]->m_arguments == arguments)
                return static_cast<int>(i);
        }
        return -1;
    }
    int GetFcnIdx() override { return Find(0); }
    int GetFcnIdx(CArgBase*) override { return Find(1); }
    int GetFcnIdx(CArgBase*, CArgBase*) override { return Find(2); }
    int GetFcnIdx(CArgArray* args) override { return Find(args->GetSize()); }
    // Makes a new action on every call, whatever the index, and the caller must delete it. With
    // m_noAction set it returns null, to reach the failure that comes after the function and
    // result have been accepted.
    CActionBase* GetAction(int) override { return m_noAction ? nullptr : new CTestAddAction; }
    void GetHelpString(CString& out) override { out = m_help; }

    std::vector<CTestFcn*> m_fcns;
    bool m_noAction = false;
    CString m_help;
};
} // namespace

// Pins the position of virtual functions relative to the last one of CMathObject. Inserting,
// removing or reordering a virtual in COperBase shifts the later slots and fails here. The casts
// pick one overload where a name has several.
TEST(OperBaseTest, VirtualOperationsFollowThoseOfTheBase)
{
    using O = COperBase;
    const std::ptrdiff_t first = Slot(&CMathObject::SetBrkLine) + 1;
    EXPECT_EQ(Slot(&O::SetHelpID), first);
    EXPECT_EQ(Slot(&O::Translate0ary), first + 8);
    EXPECT_EQ(Slot(static_cast<int (O::*)(CActionBase*&, CArgBase*, CArgBase*)>(&O::TranslateNary)),
              first + 11);
    EXPECT_EQ(Slot(static_cast<int (O::*)(CActionBase*&, CArgArray*, CArgBase*)>(&O::TranslateNary)),
              first + 12);
    EXPECT_EQ(Slot(static_cast<int (O::*)()>(&O::GetFcnIdx)), first + 18);
    EXPECT_EQ(Slot(&O::GetForAction), first + 21);
    EXPECT_EQ(Slot(static_cast<BOOL (O::*)(int)>(&O::IsNary)), first + 25);
    EXPECT_EQ(Slot(&O::IsFor), first + 27);
}

TEST(OperBaseTest, TranslationMakesTheActionOfTheFittingFunction)
{
    CTestArg a("a", 1), b("b", 2), result("r", 0), temp("[0]", 0);
    CTestOper oper({new CTestFcn(1), new CTestFcn(2)});
    // Given to the binary function at index 1, so finding it in the action also proves which
    // function was chosen.
    oper.m_fcns[1]->m_temp = &temp;
    EXPECT_TRUE(oper.Is1ary());
    EXPECT_TRUE(oper.Is2ary());
    EXPECT_FALSE(oper.Is0ary());
    EXPECT_TRUE(oper.IsNary(2));
    EXPECT_FALSE(oper.IsNary(3));

    CActionBase* action = nullptr;
    // An assertion that stops the test, since the lines below dereference the action.
    ASSERT_EQ(oper.Translate2ary(action, &a, &b, nullptr), 1);
    // The translated action belongs to the caller; the owner frees it on every way out of the
    // test.
    std::unique_ptr<CActionBase> owner(action);
    // The cast holds because CTestOper::GetAction creates no other class.
    auto* add = static_cast<CTestAddAction*>(action);
    EXPECT_EQ(add->m_pA, &a);
    EXPECT_EQ(add->m_pB, &b);
    // No result given: the function's temporary takes it.
    EXPECT_EQ(add->m_pResult, &temp);
    EXPECT_EQ(action->GetDescriptionText(), "op");
    EXPECT_EQ(oper.GetErrorCode(), 0);
    EXPECT_EQ(oper.GetErrorIdx(), -1);
}

TEST(OperBaseTest, TranslationFailuresGiveTheirCodeAndPlace)
{
    CTestArg a("a", 1), result("r", 0);
    CArgBase notATestArg;

    // The operator comes by reference and the translation is itself an argument, so it has
    // finished by the time the body reads the error code and index. Message numbers are 100 plus
    // the code, printed in hex: code 3 gives 103, which is 0067, and code 7 gives 107, which is
    // 006B.
    auto check = [&](const char* name, CTestOper& oper, int result_, int code, int index, const char* line) {
        SCOPED_TRACE(name);
        EXPECT_EQ(result_, 0);
        EXPECT_EQ(oper.GetErrorCode(), code);
        EXPECT_EQ(oper.GetErrorIdx(), index);
        CString text;
        oper.GetErrorMsg().GetMsg(text, 0, nullptr);
        EXPECT_EQ(text, line);
    };
    // A non-null marker that must not be dereferenced or deleted. It stays the same through all
    // the failures, which shows that a failed translation does not write to its action parameter.
    CActionBase* untouched = reinterpret_cast<CActionBase*>(&a);
    {
        CTestOper oper({new CTestFcn(2)});
        check("not unary", oper, oper.Translate1ary(untouched, &a, &result), 3, -1, "Error: C0067 Not unary");
    }
    {
        CTestOper oper({new CTestFcn(1)});
        check("not binary", oper, oper.Translate2ary(untouched, &a, &a, &result), 4, -1,
              "Error: C0068 Not binary");
    }
    {
        CTestOper oper({new CTestFcn(1)});
        check("not 0-ary", oper, oper.Translate0ary(untouched, &result), 2, -1, "Error: C0066 Not 0-ary");
    }
    {
        // Three arguments make Find(3) return -1. The list form reports this as code 6, a bad
        // argument, and not as code 5, not n-ary.
        CTestOper oper({new CTestFcn(2)});
        CArgArray three;
        three.Add(&a);
        three.Add(&a);
        three.Add(&a);
        check("no function of three", oper, oper.TranslateNary(untouched, &three, &result), 6, -1,
              "Error: C006A Bad arg");
    }
    {
        // Index -2 stands for the result as the place of the error, while -1 names no place and
        // values from 0 up name an argument.
        CTestOper oper({new CTestFcn(1, FALSE)});
        check("result for a function that returns nothing", oper, oper.Translate1ary(untouched, &a, &result),
              7, -2, "Error: C006B Bad result");
    }
    {
        CTestOper oper({new CTestFcn(1)});
        check("result of the wrong type", oper, oper.Translate1ary(untouched, &a, &notATestArg), 7, -2,
              "Error: C006B Bad result");
    }
    {
        // The function returns a value, but neither a result nor a temporary is there to take it,
        // so the code is 1 and not the 7 of an unsuitable result.
        CTestOper oper({new CTestFcn(1)});
        check("no result and no temporary", oper, oper.Translate1ary(untouched, &a, nullptr), 1, -2,
              "Error: C0065 Null");
    }
    {
        // Argument and result both fit here, so the translation gets as far as asking for the
        // action and fails on the null it receives.
        CTestOper oper({new CTestFcn(1)});
        oper.m_noAction = true;
        check("no action", oper, oper.Translate1ary(untouched, &a, &result), 8, -1,
              "Error: C006C Bad action");
    }
    EXPECT_EQ(untouched, reinterpret_cast<CActionBase*>(&a));
}

TEST(OperBaseTest, FirstErrorStaysAndTheMessagesOfEveryCode)
{
    CTestOper oper({});
    oper.SetOperError(3);
    // Ignored, because an error is already recorded: code 3 and index -1 both stay.
    oper.SetError(2, 6);
    EXPECT_EQ(oper.GetErrorCode(), 3);
    EXPECT_EQ(oper.GetErrorIdx(), -1);
    // Clearing the state is what lets the next error be recorded. Not implemented then sticks as
    // -1, and the result error after it is dropped.
    oper.SetOK();
    oper.SetNotImpl();
    oper.SetResultError(7);
    EXPECT_EQ(oper.GetErrorCode(), -1);
    oper.SetOK();
    oper.SetArgError(1, 6);
    EXPECT_EQ(oper.GetErrorIdx(), 1);

    // Codes 0 and 9 have no message of their own and fall back to the unknown error, number 1000
    // or 03E8. Code -1 takes number 100, or 0064.
    const struct
    {
        int code;
        const char* line;
    } messages[] = {
        {-1, "Error: C0064 Not implemented."},
        {0, "Error: C03E8 Unknown error"},
        {5, "Error: C0069 Not n-ary"},
        {9, "Error: C03E8 Unknown error"},
    };
    for (const auto& m : messages)
    {
        SCOPED_TRACE(m.code);
        CString line;
        COperBase::GetErrorMsgOf(m.code).GetMsg(line, 0, nullptr);
        EXPECT_EQ(line, m.line);
    }
    // The messages are shared objects.
    EXPECT_EQ(&COperBase::GetErrorMsgOf(6), &COperBase::GetErrorMsgOf(6));
    // Compared by address, so the fallback has to be the shared object itself and not an equal
    // copy.
    EXPECT_EQ(&COperBase::GetErrorMsgOf(0), &CMsgErrComp::errUnknown);
}

TEST(OperBaseTest, NaryTranslationTakesAListOrASingleArgument)
{
    CTestArg a("a", 1), b("b", 2), result("r", 0);
    // The binary function comes first, so the single argument has to be matched by arity to reach
    // index 1.
    CTestOper oper({new CTestFcn(2), new CTestFcn(1)});
    CArgList list;
    list.AddArg(&a);
    list.AddArg(&b);
    CActionBase* action = nullptr;
    ASSERT_EQ(oper.TranslateNary(action, &list, &result), 1);
    // Freed here because the next translation overwrites the pointer.
    delete action;
    ASSERT_EQ(oper.TranslateNary(action, static_cast<CArgBase*>(&a), &result), 1);
    delete action;
}

TEST(OperBaseTest, HelpFieldsAndTheHelpText)
{
    CTestOper oper({});
    // The help string is split at '#'. Here it holds the first two fields; asking for one beyond
    // the end returns 0 and empties the output.
    oper.m_help = "a#b";
    CString field;
    EXPECT_EQ(oper.GetShortDesc(field), 1);
    EXPECT_EQ(field, "a");
    EXPECT_EQ(oper.GetParamDesc(field), 1);
    EXPECT_EQ(field, "b");
    EXPECT_EQ(oper.GetLongDesc(field), 0);
    EXPECT_EQ(field, "");
    EXPECT_EQ(oper.GetValueLimits(field), 0);
    EXPECT_EQ(oper.GetExampleDesc(field), 0);

    // The fields are short description, parameters, long description, value limits and example.
    // The third is empty between the two '#' signs, so its heading is left out of the help while
    // the later fields keep their places.
    oper.m_help = "sum#x, y##any#x + y";
    CString help;
    oper.GetHelp(help);
    EXPECT_EQ(help,
              "OPERATION:  'op'\nSHORT DESC: sum\nPARAMETERS:\nx, y\nVALUE LIMITS:\nany\nEXAMPLE:\nx + y\n" +
                  std::string(39, '-') + "\n");

    COperBase plain;
    plain.GetHelpString(field);
    EXPECT_EQ(field, "");
    EXPECT_EQ(plain.GetPreferLevel(), 30000);
}

TEST(OperBaseTest, ControlStatementOperatorsMakeTheirActions)
{
    CTestArg cond("c", 1);
    const struct
    {
        std::shared_ptr<COperBase> oper;
        const char* word;
        // Type 2 operators are asked for an if action and type 3 for a for action, which the loop
        // uses to choose the call.
        int type;
        CRuntimeClass* action;
    } cases[] = {
        {std::make_shared<COperIf>(), "if", 2, RUNTIME_CLASS(CIfAction)},
        {std::make_shared<COperIfValid>(), "ifvalid", 2, RUNTIME_CLASS(CIfValidAction)},
        {std::make_shared<COperIfSetInv>(), "ifsetinv", 2, RUNTIME_CLASS(CIfSetInvAction)},
        {std::make_shared<COperFor>(), "for", 3, RUNTIME_CLASS(CForAction)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word);
        EXPECT_STREQ(c.oper->GetName(), c.word);
        EXPECT_EQ(c.oper->GetType(), c.type);
        EXPECT_EQ(c.oper->GetPreferLevel(), 30000);
        std::unique_ptr<CActionBase> action(
            c.type == 2 ? c.oper->GetIfAction(nullptr, nullptr, nullptr, &cond)
                        : c.oper->GetForAction(nullptr, nullptr, nullptr, nullptr, &cond));
        ASSERT_NE(action, nullptr);
        // Compares the exact class, since the if variants could otherwise be mistaken for one
        // another.
        EXPECT_EQ(action->GetRuntimeClass(), c.action);
        // The condition passed in last becomes the result of the action.
        EXPECT_EQ(action->GetResult(), &cond);
        // The engine's own resources hold no strings: the help text stays empty.
        c.oper->SetHelpID(64);
        CString help = "old";
        c.oper->GetHelpString(help);
        EXPECT_EQ(help, "");
    }
}
