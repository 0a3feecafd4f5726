// The operator table of the numeric package: 90 operators in 11 groups, in their order,
// with their classes, priorities, help numbers and bound functions.
#include "engine/numset/OperSetLF.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/OperIf.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/Numset.h"
#include "engine/numset/OperLF.h"
#include "engine/numset/OperNoReturn.h"

#include "platform/ui/res/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One expected operator. A row's position in the table is also the operator's index in the set, so
// rows cannot be reordered freely.
struct Row
{
    // Neighbouring rows with the same group name form one group, and the place within that run is
    // the index inside the group.
    const char* group;
    const char* name;
    // Compared with the exact runtime class name, so a derived class would not pass for its base.
    const char* className;
    // Not unique: "shiftl" and "<<" both use 10, and "clearn" and "setn" both use 71. Zero means
    // that the operator has no help text.
    UINT help;
};

// clang-format off
const Row kTable[] = {
    {"Conversion", "long", "COperLF", 49}, {"Conversion", "float", "COperLF", 50},
    {"Arithmetic", "+", "COperLF", 2}, {"Arithmetic", "-", "COperLF", 3}, {"Arithmetic", "*", "COperLF", 4},
    {"Arithmetic", "/", "COperLF", 5}, {"Arithmetic", "%", "COperLF", 6}, {"Arithmetic", "rnd", "COperLF", 75},
    {"Logical", "!", "COperLF", 7}, {"Logical", "&&", "COperLF", 8}, {"Logical", "||", "COperLF", 9},
    {"Bitwise", "shiftl", "COperLF", 10}, {"Bitwise", "shiftr", "COperLF", 11}, {"Bitwise", "rotl", "COperLF", 73},
    {"Bitwise", "rotr", "COperLF", 74}, {"Bitwise", "<<", "COperLF", 10}, {"Bitwise", ">>", "COperLF", 11},
    {"Bitwise", "~", "COperLF", 76}, {"Bitwise", "&", "COperLF", 12}, {"Bitwise", "^", "COperLF", 13},
    {"Bitwise", "|", "COperLF", 14},
    {"Relational", "==", "COperLF", 15}, {"Relational", "!=", "COperLF", 16}, {"Relational", "<", "COperLF", 17},
    {"Relational", "<=", "COperLF", 18}, {"Relational", ">", "COperLF", 19}, {"Relational", ">=", "COperLF", 20},
    {"Relational", "min", "COperLF", 21}, {"Relational", "max", "COperLF", 22},
    {"Gomiometric", "sin", "COperLF", 23}, {"Gomiometric", "sinrad", "COperLF", 24},
    {"Gomiometric", "cos", "COperLF", 25}, {"Gomiometric", "cosrad", "COperLF", 26},
    {"Gomiometric", "tg", "COperLF", 27}, {"Gomiometric", "tgrad", "COperLF", 28},
    {"Gomiometric", "cotg", "COperLF", 29}, {"Gomiometric", "cotgrad", "COperLF", 30},
    {"Cyclometric", "arcsin", "COperLF", 31}, {"Cyclometric", "arcsinrad", "COperLF", 32},
    {"Cyclometric", "arccos", "COperLF", 33}, {"Cyclometric", "arccosrad", "COperLF", 34},
    {"Cyclometric", "arctg", "COperLF", 35}, {"Cyclometric", "arctgrad", "COperLF", 36},
    {"Cyclometric", "arccotg", "COperLF", 37}, {"Cyclometric", "arccotgrad", "COperLF", 38},
    {"ExpLog", "exp", "COperLF", 39}, {"ExpLog", "exp10", "COperLF", 40}, {"ExpLog", "ln", "COperLF", 41},
    {"ExpLog", "log", "COperLF", 42}, {"ExpLog", "log10", "COperLF", 42}, {"ExpLog", "logbase", "COperLF", 43},
    {"ExpLog", "pow", "COperLF", 44}, {"ExpLog", "sqrt", "COperLF", 45}, {"ExpLog", "root3", "COperLF", 46},
    {"ExpLog", "pow2", "COperLF", 47}, {"ExpLog", "pow3", "COperLF", 48},
    {"Constants", "pi", "COperLF_0", 51}, {"Constants", "eul", "COperLF_0", 52},
    {"Constants", "FLT_MAX", "COperLF_ConstFloat", 0}, {"Constants", "FLT_MIN", "COperLF_ConstFloat", 0},
    {"Constants", "INT16_MAX", "COperLF_ConstLong", 0}, {"Constants", "INT16_MIN", "COperLF_ConstLong", 0},
    {"Constants", "LONG_MAX", "COperLF_ConstLong", 0}, {"Constants", "LONG_MIN", "COperLF_ConstLong", 0},
    {"Constants", "CHAR_MAX", "COperLF_ConstLong", 0}, {"Constants", "CHAR_MIN", "COperLF_ConstLong", 0},
    {"Constants", "BYTE_MAX", "COperLF_ConstLong", 0}, {"Constants", "WORD_MAX", "COperLF_ConstLong", 0},
    {"Constants", "DWORD_MAX", "COperLF_ConstLong", 0},
    {"Time", "gettime", "COperLF_0", 53}, {"Time", "gettickcount", "COperLF_0", 54},
    {"Time", "second", "COperLF", 55}, {"Time", "minute", "COperLF", 56}, {"Time", "hour", "COperLF", 57},
    {"Time", "mday", "COperLF", 58}, {"Time", "month", "COperLF", 59}, {"Time", "year", "COperLF", 60},
    {"Time", "wday", "COperLF", 61}, {"Time", "wdaycz", "COperLF", 62}, {"Time", "yday", "COperLF", 63},
    {"Special", "if", "COperIf", 64}, {"Special", "ifvalid", "COperIfValid", 65},
    {"Special", "ifsetinv", "COperIfSetInv", 66}, {"Special", "for", "COperFor", 67},
    {"Special", "invalidate", "COper1_NoReturn", 68}, {"Special", "invalidaten", "COperN_NoReturn", 69},
    {"Special", "clear", "COper1_NoReturn", 70}, {"Special", "clearn", "COperN_NoReturn", 71},
    {"Special", "setn", "COperN_NoReturn", 71}, {"Special", "isvalid", "COper1_Return", 72},
};
// clang-format on
} // namespace

// Walks the set and the table together and derives the groups from changes of the group name. A
// new operator therefore needs a row at the matching position as well as new totals here.
TEST(OperSetLFTest, NinetyOperatorsInElevenGroupsInTheirOrder)
{
    COperSetLF& set = GetNumsetOperSet();
    EXPECT_STREQ(set.GetName(), "OperSetLF");
    // This call only queries a setting: the set still holds its 90 operators on the next line.
    EXPECT_EQ(set.DeleteMembers(), 1);
    ASSERT_EQ(set.GetCount(), 90);
    // Both sizes are asserted before the loop, because the set's count is used to index the table.
    ASSERT_EQ(std::size(kTable), 90u);

    ASSERT_EQ(set.GetGroupCount(), 11);
    int group = -1;
    int inGroup = 0;
    for (LONG i = 0; i < set.GetCount(); ++i)
    {
        const Row& row = kTable[i];
        SCOPED_TRACE(std::to_string(i + 1) + " " + row.name);
        // A changed name closes the current group and opens the next. Rows 0 and 1 are
        // "Conversion"; row 2 is "Arithmetic", so group 0 must have size 2, group becomes 1 and
        // inGroup restarts at 0.
        if (group < 0 || std::string(set.GetGroupName(group)) != row.group)
        {
            if (group >= 0)
            {
                EXPECT_EQ(set.GetGroup(group)->GetSize(), inGroup);
            }
            ++group;
            inGroup = 0;
            // Stops the test before an index past the last group is used to fetch a name.
            ASSERT_LT(group, set.GetGroupCount());
            EXPECT_STREQ(set.GetGroupName(group), row.group);
        }
        COperBase* oper = set.GetOper(i);
        // The group and the flat list must hold the same operator object, not two equal ones.
        EXPECT_EQ(set.GetGroup(group)->GetAt(inGroup), oper);
        ++inGroup;
        EXPECT_STREQ(oper->GetName(), row.name);
        EXPECT_STREQ(oper->GetRuntimeClass()->m_lpszClassName, row.className);
        EXPECT_EQ(oper->GetHelpID(), row.help);
        const std::string name = row.name;
        // Only "*" and "/" have the level 20; the other operators keep 30000.
        EXPECT_EQ(oper->GetPreferLevel(), name == "*" || name == "/" ? 20 : 30000);
        // Looking the name up must lead back to the same index. This also proves the names unique,
        // since a name used twice would give one index for two rows.
        EXPECT_EQ(set.GetIdx(row.name), i);
    }
    // The last group has no following row to close it, so its size is checked after the loop.
    // Index 10 is the eleventh group.
    EXPECT_EQ(group, 10);
    EXPECT_EQ(set.GetGroup(group)->GetSize(), inGroup);
}

TEST(OperSetLFTest, OperatorsBindTheLibrarysFunctions)
{
    using namespace numset;
    COperSetLF& set = GetNumsetOperSet();
    // Pairs an operator with its functions in index order. The order matters because GetFcn and
    // GetFcnIdx identify a function by its position.
    struct Case
    {
        const char* oper;
        // Entries are compared by address, so the operator has to bind the library's own object.
        // An empty list states that the operator has no functions.
        std::vector<CFcnBase*> fcns;
    } cases[] = {
        {"long", {fcnLongLL, fcnLongFL}},
        {"float", {fcnFloatLF, fcnFloatFF}},
        {"+", {fcnPlusLL, fcnPlusFF, fcnPlusLLL, fcnPlusFFF}},
        {"-", {fcnMinusLL, fcnMinusFF, fcnMinusLLL, fcnMinusFFF}},
        {"*", {fcnMultiLLL, fcnMultiFFF}},
        {"/", {fcnDivideLLL, fcnDivideFFF}},
        {"%", {fcnModuloLLL}},
        {"rnd", {fcnRndLF, fcnRndFF}},
        {"!", {fcnLogNegationLL, fcnLogNegationFL}},
        {"||", {fcnLogicalOrLLL, fcnLogicalOrFFL}},
        {"shiftl", {fcnShiftLeftLL, fcnShiftLeftLLL}},
        {"rotr", {fcnRotRightLL, fcnRotRightLLL}},
        {"<<", {fcnShiftLeftLLL}},
        {">>", {fcnShiftRightLLL}},
        {"~", {fcnBitComplementLL}},
        {"^", {fcnBitwiseXorLLL}},
        {"!=", {fcnIsDifferentLLL, fcnIsDifferentFFL}},
        {">=", {fcnIsGreaterEqualLLL, fcnIsGreaterEqualFFL}},
        {"min", {fcnMinLLL, fcnMinFFF}},
        {"cotg", {fcnCotangensFF}},
        {"arccotgrad", {fcnArcCotgRadFF}},
        {"log", {fcnLog10_FF}},
        {"log10", {fcnLog10_FF}},
        {"logbase", {fcnLogBaseFFF}},
        {"pow", {fcnFloatPowerFFF}},
        {"root3", {fcnFloatRoot3FF}},
        {"pi", {ConstPi_F}},
        {"eul", {ConstE_F}},
        {"gettime", {GetTimeL}},
        {"gettickcount", {GetTickCountL}},
        {"wdaycz", {fcnLongWDayCZLL}},
        {"invalidate", {SetInvalid}},
        {"invalidaten", {SetInvalidN}},
        {"clear", {Clear}},
        {"clearn", {ClearN}},
        {"setn", {SetN}},
        {"isvalid", {IsValid}},
        {"if", {}},
        {"for", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.oper);
        COperBase* oper = set.GetOper(c.oper);
        ASSERT_NE(oper, nullptr);
        // Equal counts are required before the loop, so that a surplus function is noticed and
        // GetFcn is not asked for an index past the end.
        ASSERT_EQ(oper->GetFcnCount(), static_cast<int>(c.fcns.size()));
        for (std::size_t i = 0; i < c.fcns.size(); ++i)
            EXPECT_EQ(oper->GetFcn(static_cast<int>(i)), c.fcns[i]) << i;
    }
    // The statement operators have no functions to compare, so they are told apart by their type
    // number: 2 for "if" and 3 for "for".
    EXPECT_TRUE(set.GetOper("if")->IsOper());
    EXPECT_EQ(set.GetOper("if")->GetType(), 2);
    EXPECT_EQ(set.GetOper("for")->GetType(), 3);
}

TEST(OperSetLFTest, EveryHelpNumberHasItsText)
{
    COperSetLF& set = GetNumsetOperSet();
    // The switch is set through a static call and outlives this block, so it is set back to null
    // at the end of the test. Without that, later tests in the same process would run with it
    // still in place.
    CDLL::SetResourceModuleSwitch(ExchangeResourceHandle);
    for (LONG i = 0; i < set.GetCount(); ++i)
    {
        COperBase* oper = set.GetOper(i);
        SCOPED_TRACE(oper->GetName());
        // A fresh string for each operator keeps the previous help text from being taken for this
        // one's.
        CString help;
        oper->GetHelpString(help);
        // The statement operators read theirs from the engine's module, which has none.
        const bool own = oper->GetHelpID() != 0 && !oper->IsKindOf(RUNTIME_CLASS(COperIf)) &&
                         !oper->IsKindOf(RUNTIME_CLASS(COperFor));
        // Checks both directions: an operator that should have a text must deliver one, and an
        // operator with help number 0 or a statement operator must leave the string empty.
        EXPECT_EQ(!help.IsEmpty(), own);
    }
    // "setn" shows the help text of "clearn"; "log" and "log10" share theirs.
    CString setn, clearn;
    set.GetOper("setn")->GetHelpString(setn);
    set.GetOper("clearn")->GetHelpString(clearn);
    EXPECT_EQ(setn, clearn);
    // The 13 characters cover the name, the bracket and the first two parameters with their
    // commas, which shows whose text the two operators share.
    EXPECT_EQ(clearn.Left(13), "clearn(x1,x2,");
    CString all;
    set.GetAllHelps(all);
    // Find returns -1 when the text is absent. The expected block fixes the layout of an entry:
    // operator name, short description, then the parameter kinds with the result after the arrow.
    EXPECT_NE(all.Find("OPERATION:  'isvalid'\nSHORT DESC: isvalid(x)\nPARAMETERS:\nL,F->L\n"), -1);
    CDLL::SetResourceModuleSwitch(nullptr);
}

TEST(OperSetLFTest, AnotherSetHasItsOwnOperatorsAndDestroysThem)
{
    // Creating the set by class name already fills it with its 90 operators; no further call is
    // needed.
    auto* set = static_cast<COperSetLF*>(CRuntimeClass::CreateObject("COperSetLF"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetCount(), 90);
    // Operators belong to one set each, so deleting this set must leave those of the shared set
    // alone.
    EXPECT_NE(set->GetOper("+"), GetNumsetOperSet().GetOper("+"));
    // The named constants' functions are the set's own; the library's functions are shared.
    EXPECT_NE(set->GetOper("LONG_MAX")->GetFcn(0), GetNumsetOperSet().GetOper("LONG_MAX")->GetFcn(0));
    // Index 2 of "+" is fcnPlusLLL. Both sets point to that one object, so a set must not destroy
    // the library functions bound to its operators.
    EXPECT_EQ(set->GetOper("+")->GetFcn(2), GetNumsetOperSet().GetOper("+")->GetFcn(2));
    delete set; // the sanitizer build reports operators left behind
}
