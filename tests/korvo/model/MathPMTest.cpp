// The script binding of process variables: scripts name variables directly, every compilation
// rebuilds the arguments from the variables as they are, reads follow the variables' value
// state and writes go through the variables' own write rules; a failed compilation reports its
// first message and leaves nothing to run; a script that does not end is stopped; a variable's
// one-call read and write answer as its separate operations.
#include "korvo/model/MathPM.h"

#include "korvo/model/ArgPM.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/ProgramLog.h"

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/FlatChain.h"
#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/OperSetBase.h"
#include "engine/numset/LongTemp.h"

#include "platform/base/Path.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class MathPMTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The two script packages alone: the program folder of the tests holds other programs'
        // libraries as well.
        for (const char* name : {"/libnumset.so", "/libtransp.so"})
            m_packages.ReadMathDLL(SystemPath(std::string(KORVO_BIN_DIR) + name));
        for (int i = 0; i < m_packages.m_aOperSets.GetSize(); ++i)
        {
            CMathObject* set = m_packages.m_aOperSets.GetAt(i);
            if (std::string(set->GetRuntimeClass()->m_lpszClassName) == "COperSetLF")
                m_runner.SetOperatorSet(static_cast<COperSetBase*>(set));
        }
        ASSERT_NE(m_runner.GetOperatorSet(), nullptr);
        m_block.BufferSize = 8;
        m_block.AllocateBuffers();
    }
    void TearDown() override
    {
        m_runner.Reset();
        m_packages.ExitMathInstance();
    }

    // An internal variable with a good value, listed for the scripts.
    CPMaker* Variable(const char* name, int valueType, double value)
    {
        auto* variable = new CPMaker;
        variable->PMakerType = 0x81;
        variable->Flags.ConstType = valueType;
        variable->SetText(kPMakerName, name);
        m_block.AddVariable(variable);
        if (valueType == kValueLong)
            variable->SetLong(static_cast<LONG>(value));
        else
            variable->SetFloat(static_cast<float>(value));
        variable->SendValue(CPMaker::kQualityGood);
        m_variables.Add(variable);
        return variable;
    }

    BOOL Compile(const char* text)
    {
        m_text = text;
        m_errorPos = -1;
        m_errorText.Empty();
        return m_runner.Compile(m_variables, m_text, m_compiled, m_needCompile, m_errorPos, m_errorText);
    }

    CMathDLLs m_packages;
    CMathPM m_runner;
    CDbs m_block;
    CPSortObArray m_variables;
    CString m_text;
    LONG m_compiled = 0;
    BOOL m_needCompile = TRUE;
    int m_errorPos = -1;
    CString m_errorText;
};
} // namespace

TEST_F(MathPMTest, AScriptNamesVariablesAndCountsOncePerRun)
{
    CPMaker* level = Variable("Level", kValueLong, 5);
    CPMaker* ratio = Variable("Ratio", kValueFloat, 0.5);
    ASSERT_TRUE(Compile("Level = Level + 1;\nRatio = Ratio * 2;"));
    EXPECT_EQ(m_compiled, 1);
    EXPECT_FALSE(m_needCompile);
    for (int run = 1; run <= 3; ++run)
    {
        EXPECT_TRUE(m_runner.RunOnce());
        EXPECT_EQ(level->GetLong(), 5 + run);
    }
    EXPECT_FLOAT_EQ(ratio->GetFloat(), 4.0f);
}

TEST_F(MathPMTest, AScriptWithoutVariablesCompiles)
{
    ASSERT_TRUE(Compile("/* no variables */ // yet\n"));
    EXPECT_TRUE(m_runner.RunOnce());
    EXPECT_EQ(m_runner.GetArguments().GetCount(), 0);
}

TEST_F(MathPMTest, EveryCompilationRebuildsTheArgumentsFromTheVariablesAsTheyAre)
{
    Variable("A", kValueLong, 1);
    ASSERT_TRUE(Compile("A = 2;"));
    EXPECT_EQ(m_runner.GetArguments().GetCount(), 1);
    CPMaker* added = Variable("B", kValueLong, 0);
    // The previous compilation did not know B: a local name, the variable stays.
    ASSERT_TRUE(Compile("B = A + 10;"));
    EXPECT_EQ(m_runner.GetArguments().GetCount(), 2);
    EXPECT_TRUE(m_runner.RunOnce());
    EXPECT_EQ(added->GetLong(), 11);
}

TEST_F(MathPMTest, ReadsFollowTheValueStateAndWritesTheVariablesRules)
{
    CPMaker* bad = Variable("Bad", kValueLong, 4);
    bad->SendValue(CPMaker::kQualityBad);
    CPMaker* flag = Variable("Flag", kValueLong, 0);
    CPMaker* fixed = Variable("Fixed", kValueLong, 9);
    fixed->Flags.Readonly = 1;
    CPMaker* spoiled = Variable("Spoiled", kValueFloat, 1.5);
    ASSERT_TRUE(Compile("Flag = isvalid(Bad) + 2;\nFixed = 100;\ninvalidate(Spoiled);"));

    CArgPM* argument = static_cast<CArgPM*>(m_runner.GetArguments().GetArg("Bad"));
    ASSERT_NE(argument, nullptr);
    EXPECT_FALSE(argument->IsValid());
    EXPECT_TRUE(argument->IsLong());
    EXPECT_TRUE(static_cast<CArgPM*>(m_runner.GetArguments().GetArg("Spoiled"))->IsFloat());
    m_runner.RunOnce();
    EXPECT_EQ(flag->GetLong(), 2);
    EXPECT_EQ(fixed->GetLong(), 9);
    EXPECT_NE(spoiled->GetValueState(), CPMaker::kStateValid);
}

TEST_F(MathPMTest, AFailedCompilationReportsItsFirstMessageAndLeavesNothingToRun)
{
    CPMaker* level = Variable("Level", kValueLong, 1);
    ASSERT_TRUE(Compile("Level = 7;"));
    EXPECT_FALSE(Compile("Level = ;\nLevel = (;"));
    EXPECT_EQ(m_compiled, 0);
    EXPECT_GE(m_errorPos, 0);
    EXPECT_FALSE(m_errorText.IsEmpty());
    EXPECT_NE(std::string(m_errorText.GetString()), CMathPM::kNoMessageText);
    EXPECT_EQ(m_runner.GetArguments().GetCount(), 0);
    EXPECT_TRUE(m_runner.RunOnce()); // nothing runs
    EXPECT_EQ(level->GetLong(), 1);
}

// The first message names an unknown name without the blanks or line end after it.
TEST_F(MathPMTest, AnUnknownNameIsNamedWithoutTheBlanksAfterIt)
{
    Variable("Level", kValueLong, 1);
    const struct
    {
        const char* text;
        const char* named;
    } cases[] = {
        {"Level = LEVEL_PCT ;", "'LEVEL_PCT'"},
        {"Level = LEVEL_PCT\t\n+ 1;", "'LEVEL_PCT'"},
        {"Level = LEVEL_PCT;", "'LEVEL_PCT'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Compile(c.text));
        EXPECT_EQ(m_errorPos, 8);
        EXPECT_NE(std::string(m_errorText.GetString()).find(c.named), std::string::npos)
            << m_errorText.GetString();
    }
}

TEST_F(MathPMTest, AScriptThatDoesNotEndIsStoppedWithALogLine)
{
    CLogErrorArray log;
    CLogErrorArray* previous = GetProgramLog();
    SetProgramLog(&log);
    CPMaker* counter = Variable("Counter", kValueLong, 0);
    Variable("I", kValueLong, 0);
    ASSERT_TRUE(Compile("for (I = 0; I >= 0; I = 0) Counter = Counter + 1;"));
    EXPECT_FALSE(m_runner.RunOnce());
    EXPECT_GT(counter->GetLong(), 0);
    ASSERT_GE(log.GetSize(), 1);
    SetProgramLog(previous);
}

// A variable's one-call read answers what IsValid, IsLong and GetLong or GetFloat answer, and
// its one-call write does what an assignment from a temporary of that value does, through the
// variable's own write rules (a read-only variable keeps its value).
TEST_F(MathPMTest, OneCallReadsAndWritesAnswerAsTheSeparateOperations)
{
    struct Case
    {
        const char* name;
        int type;
        double value;
        bool bad;
        bool readonly;
    };
    const Case cases[] = {
        {"L", kValueLong, -7, false, false},     {"F", kValueFloat, 2.75, false, false},
        {"T", kValueText, 0, false, false},      {"BadL", kValueLong, 4, true, false},
        {"BadF", kValueFloat, 1.5, true, false}, {"RoL", kValueLong, 9, false, true},
        {"RoF", kValueFloat, 0.5, false, true},
    };
    LongFloatValue values[3];
    values[0].kind = LongFloatValue::kLong;
    values[0].l = -123;
    values[1].kind = LongFloatValue::kFloat;
    values[1].f = -3.9f;
    values[2].kind = LongFloatValue::kFloat;
    values[2].f = 3.0e9f;
    for (const Case& c : cases)
    {
        // Both variables take the same writes one after the other.
        CPMaker* written = Variable((std::string(c.name) + "W").c_str(), c.type, c.value);
        CPMaker* assigned = Variable((std::string(c.name) + "A").c_str(), c.type, c.value);
        for (CPMaker* variable : {written, assigned})
        {
            if (c.bad)
                variable->SendValue(CPMaker::kQualityBad);
            variable->Flags.Readonly = c.readonly ? 1 : 0;
        }
        CArgPM byCall(written);
        CArgPM byAssign(assigned);
        for (const LongFloatValue& value : values)
        {
            SCOPED_TRACE(testing::Message() << c.name << " " << value.kind);

            const LongFloatValue read = byCall.ReadValue();
            if (!byCall.IsValid())
            {
                EXPECT_EQ(read.kind, LongFloatValue::kInvalid);
            }
            else if (byCall.IsLong())
            {
                EXPECT_EQ(read.kind, LongFloatValue::kLong);
                EXPECT_EQ(read.l, byCall.GetLong());
            }
            else
            {
                EXPECT_EQ(read.kind, LongFloatValue::kFloat);
                EXPECT_EQ(read.f, byCall.GetFloat());
            }

            byCall.WriteValue(value);
            if (value.kind == LongFloatValue::kLong)
            {
                CLongTemp source(value.l, 1);
                EXPECT_EQ(byAssign.Assign(&source), 1);
            }
            else
            {
                CFloatTemp source(value.f, 1);
                EXPECT_EQ(byAssign.Assign(&source), 1);
            }
            EXPECT_EQ(written->GetLong(), assigned->GetLong());
            EXPECT_EQ(written->GetFloat(), assigned->GetFloat());
            EXPECT_EQ(written->GetValueState(), assigned->GetValueState());
        }
    }
    CArgPM none;
    EXPECT_EQ(none.ReadValue().kind, LongFloatValue::kInvalid);
    none.WriteValue(values[0]);
}

// A script's loop holds the values of the internal variables that read back what they are
// written, and only of those: the variables end with the values, validity and change times
// that the writes one by one give them (a value changed and brought back within the run is a
// change at the run's time; writes that leave a value as it is change no time), as the same
// script walked action by action leaves them.
TEST_F(MathPMTest, ALoopHoldsOnlyVariablesThatReadBackTheirWritesAndEndsAsTheChain)
{
    struct Setting
    {
        const char* name;
        int type;
        void (*set)(CPMaker&);
        bool holds;
    };
    const Setting settings[] = {
        {"long", kValueLong, [](CPMaker&) {}, true},
        {"float", kValueFloat, [](CPMaker&) {}, true},
        {"invalid", kValueLong, [](CPMaker& v) { v.SendValue(CPMaker::kQualityBad); }, true},
        {"text", kValueText, [](CPMaker&) {}, false},
        {"read-only", kValueLong, [](CPMaker& v) { v.Flags.Readonly = 1; }, false},
        {"scaled", kValueFloat, [](CPMaker& v) { v.Flags.Compute = 1; }, false},
        {"limited", kValueLong, [](CPMaker& v) { v.Flags.FitValueHi = 1; }, false},
        {"checked", kValueFloat, [](CPMaker& v) { v.Flags.CheckValid = 1; }, false},
        {"dead band", kValueFloat, [](CPMaker& v) { v.DeadBand.SetFloat(0.5f); }, false},
        {"device", kValueLong, [](CPMaker& v) { v.PMakerType = 4; }, false},
    };
    for (const Setting& setting : settings)
    {
        CPMaker* variable = Variable(setting.name, setting.type, 1);
        setting.set(*variable);
        EXPECT_EQ(CArgPM(variable).HoldsWrites() != 0, setting.holds) << setting.name;
    }

    const char* const text =
        "for (I = 0; I < 100; I = I + 1) { Sum = Sum + I; Back = Back + 1; Back = Back - 1;"
        " Same = 3; if (I == 50) Gone = Mended; if (I == 99) Mended = 4; }";
    struct End
    {
        LONG i;
        float sum;
        LONG back;
        LONG backTime;
        LONG sameTime;
        int goneState;
        LONG goneTime;
        LONG mended;
        int mendedState;
    };
    const auto run = [&](bool flat) {
        SetCurrentCycleTime(1000);
        m_variables.RemoveAll();
        CPMaker* i = Variable("I", kValueLong, 0);
        CPMaker* sum = Variable("Sum", kValueFloat, 0.5);
        CPMaker* back = Variable("Back", kValueLong, 7);
        CPMaker* same = Variable("Same", kValueLong, 3);
        CPMaker* gone = Variable("Gone", kValueLong, 2);
        CPMaker* mended = Variable("Mended", kValueLong, 0);
        mended->SendValue(CPMaker::kQualityBad);
        EXPECT_TRUE(Compile(text));
        EXPECT_TRUE(m_runner.GetFlatChain() && m_runner.GetFlatChain()->HoldsValues());
        SetCurrentCycleTime(2000);
        if (flat)
            EXPECT_TRUE(m_runner.RunOnce());
        else
            EXPECT_EQ(m_runner.GetFirstAction()->ExecuteAll(m_runner.GetErrors()), 1);
        return End{i->GetLong(),         sum->GetFloat(),      back->GetLong(),
                   back->GetValueTime(), same->GetValueTime(), gone->GetValueState(),
                   gone->GetValueTime(), mended->GetLong(),    mended->GetValueState()};
    };
    const End chain = run(false);
    const End flat = run(true);
    EXPECT_EQ(flat.i, 100);
    EXPECT_EQ(flat.sum, 4950.5f);
    EXPECT_EQ(flat.back, 7);
    EXPECT_EQ(flat.backTime, 2000);
    EXPECT_EQ(flat.sameTime, 1000);
    EXPECT_EQ(flat.mended, 4);
    EXPECT_EQ(flat.mendedState, CPMaker::kStateValid);
    EXPECT_NE(flat.goneState, CPMaker::kStateValid);
    EXPECT_EQ(flat.i, chain.i);
    EXPECT_EQ(flat.sum, chain.sum);
    EXPECT_EQ(flat.back, chain.back);
    EXPECT_EQ(flat.backTime, chain.backTime);
    EXPECT_EQ(flat.sameTime, chain.sameTime);
    EXPECT_EQ(flat.goneState, chain.goneState);
    EXPECT_EQ(flat.goneTime, chain.goneTime);
    EXPECT_EQ(flat.mended, chain.mended);
    EXPECT_EQ(flat.mendedState, chain.mendedState);
}
