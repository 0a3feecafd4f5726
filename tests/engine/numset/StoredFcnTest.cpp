// Functions read back with a stored script: the actions run the package's own objects (with
// the divisor guard, the element functions and the constants that storage leaves out), the
// copies read belong to the actions that read them, a constant function takes over its
// stored constant, and damaged scripts end in archive errors without leaks or double
// destruction.
#include "engine/numset/StoredFcn.h"

#include "engine/evalcore/ExecutionBudget.h"
#include "engine/numset/ActionLF.h"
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
using numtest::AppendFloat;
using numtest::AppendLong;
using numtest::AppendString;
using numtest::AppendWord;
using numtest::Chain;

namespace
{
// Two function fields read from one archive: the second a back-reference to the first.
struct TwoFields
{
    std::vector<BYTE> bytes;
    explicit TwoFields(CFcnBase* fcn)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            CStoredFcn stored;
            stored.Serialize(ar, fcn, nullptr);
            stored.Serialize(ar, fcn, nullptr);
            ar.Close();
        }
        bytes.assign(file.GetData(), file.GetData() + file.GetLength());
    }
};

std::unique_ptr<CMemFile> FileOf(const std::vector<BYTE>& bytes)
{
    auto file = std::make_unique<CMemFile>();
    file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file->SeekToBegin();
    return file;
}

std::vector<BYTE> FunctionRecord(const char* className, const char* name, DWORD attrib, const char* id)
{
    std::vector<BYTE> bytes;
    AppendClass(bytes, className);
    AppendString(bytes, name);
    AppendLong(bytes, static_cast<LONG>(attrib));
    if (id)
        AppendString(bytes, id);
    return bytes;
}

// Resolves a single function record; the copy is released at the end.
CFcnBase* ResolveRecord(const std::vector<BYTE>& bytes, const CRuntimeClass* expected, CFcnBase*& copy)
{
    auto file = FileOf(bytes);
    CArchive ar(file.get(), CArchive::load);
    CStoredFcn stored;
    CFcnBase* fcn = nullptr;
    stored.Serialize(ar, fcn, expected);
    copy = stored.GetCopy();
    CFcnBase* resolved = stored.Resolve(ar);
    if (resolved == copy)
        stored.Forget(); // the caller destroys it
    return resolved;
}

CActionLF0* Nullary(CFcn0_LongFloat* fcn, CArgBase* result)
{
    auto* action = new CActionLF0;
    action->Set(fcn);
    action->SetResult(result);
    action->SetDescription(fcn->GetFcnName());
    return action;
}

CActionLF2* Binary(CFcn2_LongFloat* fcn, CArgBase* x, CArgBase* y, CArgBase* result)
{
    auto* action = new CActionLF2;
    action->Set(x, y);
    action->Set(fcn);
    action->SetResult(result);
    action->SetDescription(fcn->GetFcnName());
    return action;
}
} // namespace

TEST(StoredFcnTest, CopiesBelongToTheFieldsThatReadThem)
{
    TwoFields stored(fcnDivideLLL);
    auto file = FileOf(stored.bytes);
    CArchive ar(file.get(), CArchive::load);
    auto first = std::make_unique<CStoredFcn>();
    auto second = std::make_unique<CStoredFcn>();
    CFcnBase* a = nullptr;
    CFcnBase* b = nullptr;
    first->Serialize(ar, a, RUNTIME_CLASS(CFcn2_LongFloat));
    second->Serialize(ar, b, RUNTIME_CLASS(CFcn2_LongFloat));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, fcnDivideLLL.Get());
    EXPECT_EQ(GetStoredFcnHolders(a), 2);
    // Both fields run the package's object, with its guard.
    EXPECT_EQ(first->Resolve(ar), fcnDivideLLL.Get());
    EXPECT_EQ(second->Resolve(ar), fcnDivideLLL.Get());
    first.reset();
    EXPECT_EQ(GetStoredFcnHolders(a), 1);
    second.reset(); // destroys the copy (the sanitizer build sees a leak or a double free)
    EXPECT_EQ(GetStoredFcnHolders(a), 0);
    EXPECT_EQ(GetStoredFcnHolders(fcnDivideLLL), 0);
}

TEST(StoredFcnTest, ACopyWithoutAPackageObjectRunsOnItsOwnOrIsRefused)
{
    struct Case
    {
        std::vector<BYTE> record;
        const CRuntimeClass* expected;
        enum
        {
            Package,
            Copy,
            Refused
        } outcome;
    } cases[] = {
        // A known name and class: the package's object.
        {FunctionRecord("CFcn1_LL", "fcnLongLL", 0, "NUMSET.DLL\\LongLL"), RUNTIME_CLASS(CFcn1_LongFloat),
         Case::Package},
        // An unknown name with a known identifier computes on its own.
        {FunctionRecord("CFcn2_LLL", "fcnOther", 0, "NUMSET.DLL\\MinusLLL"), RUNTIME_CLASS(CFcn2_LongFloat),
         Case::Copy},
        // An identifier no package knows.
        {FunctionRecord("CFcn2_LLL", "fcnOther", 0, "NUMSET.DLL\\NoSuch"), RUNTIME_CLASS(CFcn2_LongFloat),
         Case::Refused},
        // A package name with another computation.
        {FunctionRecord("CFcn2_LLL", "fcnPlusLLL", 0, "NUMSET.DLL\\MinusLLL"), RUNTIME_CLASS(CFcn2_LongFloat),
         Case::Refused},
        // An identifier whose computation the package runs only in another class: called
        // through this class, it would be passed arguments of the wrong kinds.
        {FunctionRecord("CFcn2_FLL", "fcnOther", 0, "NUMSET.DLL\\IsLessLLL"), RUNTIME_CLASS(CFcn2_LongFloat),
         Case::Refused},
        // A package name of another class is no package object.
        {FunctionRecord("CFcn2_LLL", "fcnPlusFFF", 0, "NUMSET.DLL\\PlusLLL"), RUNTIME_CLASS(CFcn2_LongFloat),
         Case::Copy},
        // A list function without its element, a constant function without its constant.
        {FunctionRecord("CFcnN_NoReturn", "other", 0, nullptr), RUNTIME_CLASS(CFcnN_NoReturn), Case::Refused},
        {FunctionRecord("CFcnN_NoReturn", "ClearN", 0, nullptr), RUNTIME_CLASS(CFcnN_NoReturn),
         Case::Package},
        {FunctionRecord("CFcn0_F", "other", 0, ""), RUNTIME_CLASS(CFcn0_LongFloat), Case::Refused},
        {FunctionRecord("CFcn0_L_GetTime", "other", 0, ""), RUNTIME_CLASS(CFcn0_LongFloat), Case::Copy},
        {FunctionRecord("CFcn0_L", "LONG_MIN", 0, ""), RUNTIME_CLASS(CFcn0_LongFloat), Case::Package},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index++);
        CFcnBase* copy = nullptr;
        if (c.outcome == Case::Refused)
        {
            EXPECT_THROW(ResolveRecord(c.record, c.expected, copy), CArchiveException);
            continue;
        }
        CFcnBase* resolved = ResolveRecord(c.record, c.expected, copy);
        if (c.outcome == Case::Package)
        {
            EXPECT_NE(resolved, copy);
            EXPECT_EQ(FindNumsetFcn(resolved->GetFcnName(), resolved->GetRuntimeClass()), resolved);
        }
        else
        {
            EXPECT_EQ(resolved, copy);
            delete copy;
        }
    }
}

TEST(StoredFcnTest, ConstantFunctionsTakeOverTheirStoredConstant)
{
    // x = pi + pi; y = LONG_MAX
    auto* set = new CArgSetLF;
    auto* sum = new CFloatTemp;
    auto* y = new CLongTemp;
    set->AddArg(sum);
    set->AddArg(y);
    CArgBase* pi = ConstPi_F->GetTempResult();
    CFcn0_LongFloat* longMax =
        static_cast<CFcn0_LongFloat*>(FindNumsetFcn("LONG_MAX", RUNTIME_CLASS(CFcn0_L)));
    ASSERT_NE(longMax, nullptr);
    CNumRunner runner;
    runner.SetToRun(Chain({Nullary(ConstPi_F, pi), Nullary(ConstPi_F, pi), Binary(fcnPlusFFF, pi, pi, sum),
                           Nullary(longMax, longMax->GetTempResult())}),
                    set);
    const std::vector<BYTE> bytes = numtest::Store(runner);

    std::vector<BYTE> expected;
    AppendClass(expected, "CActionLF0"); // class 1, object 2
    AppendClass(expected, "CFcn0_F");    // class 3, object 4
    AppendString(expected, "ConstPi_F");
    AppendLong(expected, 0);
    AppendString(expected, "");
    AppendClass(expected, "CFloatConst"); // class 5, object 6: the constant as the result
    AppendFloat(expected, 3.14159274f);
    AppendString(expected, "ConstPi_F");
    AppendWord(expected, 0x8001); // object 7: the second pi
    AppendWord(expected, 4);
    AppendWord(expected, 6);
    AppendString(expected, "ConstPi_F");
    ASSERT_GT(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(expected.size())), expected);

    {
        CNumRunner loaded;
        numtest::Load(loaded, bytes);
        auto* first = dynamic_cast<CActionLF0*>(loaded.GetFirstAction());
        ASSERT_NE(first, nullptr);
        auto* second = dynamic_cast<CActionLF0*>(first->GetNext());
        ASSERT_NE(second, nullptr);
        auto* last = dynamic_cast<CActionLF0*>(first->GetNext()->GetNext()->GetNext());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(first->GetFcn(), ConstPi_F.Get());
        EXPECT_EQ(last->GetFcn(), longMax);
        // The stored constant is one object, owned by the function copy read with it, and it
        // is in no argument set.
        EXPECT_EQ(first->GetResult(), second->GetResult());
        EXPECT_NE(first->GetResult(), pi);
        EXPECT_TRUE(IsAdoptedConstant(first->GetResult()));
        EXPECT_EQ(loaded.GetArgs()->GetIdx(first->GetResult()), -1);
        EXPECT_EQ(numtest::Store(loaded), bytes);
        EXPECT_EQ(loaded.Run(), 1);
        auto* loadedSum = static_cast<CFloatTemp*>(loaded.GetArgs()->GetArg(LONG{0}));
        EXPECT_EQ(loadedSum->GetFloat(), 2 * 3.14159274f);
        EXPECT_EQ(static_cast<CLongConst*>(last->GetResult())->GetLong(), 2147483647);
    }
    // The runner is gone with its copies and their constants; the package's are untouched.
    EXPECT_EQ(ConstPi_F->GetTempResult(), pi);
    EXPECT_FALSE(IsAdoptedConstant(pi));
}

TEST(StoredFcnTest, ASetThatListsAnAdoptedConstantIsRefused)
{
    // pi into its constant, then a set that lists that constant (object 6).
    std::vector<BYTE> bytes;
    AppendClass(bytes, "CActionLF0");
    AppendClass(bytes, "CFcn0_F");
    AppendString(bytes, "ConstPi_F");
    AppendLong(bytes, 0);
    AppendString(bytes, "");
    AppendClass(bytes, "CFloatConst");
    AppendFloat(bytes, 3.14159274f);
    AppendString(bytes, "pi");
    AppendWord(bytes, 0);
    AppendClass(bytes, "CArgSetLF", 0xFFFF);
    AppendLong(bytes, 1);
    AppendWord(bytes, 6);

    CNumRunner runner;
    CMathObjectTracker leftovers;
    try
    {
        numtest::Load(runner, bytes);
        ADD_FAILURE() << "loaded";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    EXPECT_EQ(runner.GetFirstAction(), nullptr);
    EXPECT_EQ(leftovers.GetCount(), 0u);

    // Two constant functions cannot share one stored constant.
    std::vector<BYTE> shared;
    AppendClass(shared, "CActionLF0"); // 1, 2
    AppendClass(shared, "CFcn0_F");    // 3, 4
    AppendString(shared, "ConstPi_F");
    AppendLong(shared, 0);
    AppendString(shared, "");
    AppendClass(shared, "CFloatConst"); // 5, 6
    AppendFloat(shared, 1.0f);
    AppendString(shared, "pi");
    AppendWord(shared, 0x8001); // 7
    AppendWord(shared, 0x8003); // 8: another copy
    AppendString(shared, "ConstE_F");
    AppendLong(shared, 0);
    AppendString(shared, "");
    AppendWord(shared, 6);
    AppendString(shared, "eul");
    AppendWord(shared, 0);
    AppendWord(shared, 0);
    EXPECT_THROW(numtest::Load(runner, shared), CArchiveException);
    EXPECT_EQ(leftovers.GetCount(), 0u);
}

TEST(StoredFcnTest, DamagedScriptsFailCleanlyOrRun)
{
    // A script with every kind of numeric action.
    auto* set = new CArgSetLF;
    CArgBase* five = set->AddConstArg(LONG{5}, "five");
    CArgBase* half = set->AddConstArg(0.5f, "half");
    auto* a = new CLongTemp;
    auto* b = new CFloatTemp;
    auto* c = new CLongTemp;
    set->AddArg(a);
    set->AddArg(b);
    set->AddArg(c);
    auto* isvalid = new CAction1_Return;
    isvalid->Set(five);
    isvalid->Set(static_cast<CFcnBase*>(IsValid.Get()));
    isvalid->SetResult(c);
    auto* clear = new CAction1_NoReturn;
    clear->Set(a);
    clear->Set(static_cast<CFcnBase*>(Clear.Get()));
    CArgArray list;
    list.Add(b);
    list.Add(a);
    auto* setn = new CActionN_AssignNoReturn;
    setn->Set(&list);
    auto* invalidaten = new CActionN_NoReturn;
    invalidaten->Set(&list);
    invalidaten->Set(static_cast<CFcnBase*>(SetInvalidN.Get()));
    auto* negate = new CActionLF1;
    negate->Set(five);
    negate->Set(static_cast<CFcnBase*>(fcnMinusLL.Get()));
    negate->SetResult(a);
    CNumRunner original;
    original.SetToRun(Chain({Nullary(ConstE_F, ConstE_F->GetTempResult()),
                             Binary(fcnDivideFFF, five, half, b), negate, isvalid, clear, setn, invalidaten}),
                      set);
    const std::vector<BYTE> bytes = numtest::Store(original);

    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        SCOPED_TRACE(length);
        CNumRunner runner;
        CMathObjectTracker leftovers;
        EXPECT_THROW(numtest::Load(
                         runner, std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(length))),
                     CArchiveException);
        EXPECT_EQ(runner.GetFirstAction(), nullptr);
        EXPECT_EQ(leftovers.GetCount(), 0u);
    }

    int loadedCount = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at)
    {
        for (BYTE change : {BYTE{0xFF}, BYTE{0x01}, BYTE{0x80}})
        {
            SCOPED_TRACE(std::to_string(at) + " ^ " + std::to_string(change));
            std::vector<BYTE> damaged = bytes;
            damaged[at] ^= change;
            CNumRunner runner;
            // Arguments that damaged data leaves outside the set belong to no one; this
            // tracker takes them after the run.
            CMathObjectTracker leftovers;
            try
            {
                numtest::Load(runner, damaged);
            }
            catch (const CArchiveException&)
            {
                EXPECT_EQ(runner.GetFirstAction(), nullptr);
                EXPECT_EQ(leftovers.GetCount(), 0u);
                continue;
            }
            ++loadedCount;
            CExecutionBudget::Start(100000, 0);
            runner.Run();
            CExecutionBudget::Stop();
            runner.Clear();
            leftovers.DestroyAll();
        }
    }
    EXPECT_GT(loadedCount, 0);
}
