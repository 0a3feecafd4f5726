// Parameters and limits of a process variable: constants of the variable's own value type or
// references to other variables, the constant mask, the conversions of constants, and the
// strict limit check with its evaluated bits.
#include "korvo/model/PMaker.h"

#include "korvo/model/RunCycleState.h"

#include <gtest/gtest.h>

namespace
{
// Value and quality are set together because a referenced limit with quality 0x00 counts as not
// valid; 0xC0 is the OPC code for good. Without the second call, a check could be testing the
// quality instead of the number.
void Hold(CPMaker& variable, LONG value)
{
    variable.SetLong(value);
    variable.SetStoredQuality(0xC0);
}

// Float twin of Hold, used for checked variables as well as for the variables that others refer to
// as their limit.
void HoldFloat(CPMaker& variable, float value)
{
    variable.SetFloat(value);
    variable.SetStoredQuality(0xC0);
}
} // namespace

TEST(PMakerLimitsTest, ConstantMaskFollowsTheParameterNames)
{
    CPMaker variable;
    EXPECT_EQ(variable.GetConstantMask(), 0xFF);
    // A name that isn't empty marks its parameter as a reference and clears its mask bit: the Lo
    // name clears 0x02 and the MaxInput name 0x20, so 0xFF becomes 0xDD. The empty Hi name leaves
    // its bit set.
    variable.SetText(kLoName, "LIMIT_LO");
    variable.SetText(kMaxInputName, "TOP");
    variable.SetText(kHiName, "");
    variable.BuildConstantMask();
    EXPECT_EQ(variable.GetConstantMask(), 0xFF & ~(0x02 | 0x20));
    // Emptying the name brings 0x02 back while 0x20 stays clear, giving 0xDF. The mask therefore
    // has to be rebuilt from the current names, not merely have bits removed from it.
    variable.SetText(kLoName, "");
    variable.BuildConstantMask();
    EXPECT_EQ(variable.GetConstantMask(), 0xFF & ~0x20);
}

TEST(PMakerLimitsTest, ConstantParametersConvertByTheValueType)
{
    // The two long conversions part ways below zero. For -2.6 the first computes -2.6 - 0.49 =
    // -3.09 and cuts to -3, the second -2.6 + 0.49 = -2.11 and cuts to -2. An exact half goes
    // down, as 2.5 + 0.49 = 2.99 gives 2. Values outside the 32-bit range stop at its ends instead
    // of wrapping.
    struct Case
    {
        int valueType;
        float constant;
        LONG paramLong;
        LONG constToLong;
    };
    // GetParamLong rounds away from zero by 0.49; ConstToLong adds 0.49 whatever the sign.
    const Case cases[] = {
        {kValueFloat, 2.5f, 2, 2},
        {kValueFloat, 2.6f, 3, 3},
        {kValueFloat, -2.6f, -3, -2},
        {kValueFloat, -2.4f, -2, -1},
        {kValueFloat, 3e10f, INT32_MAX, INT32_MAX},
        {kValueFloat, -3e10f, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.constant);
        CPMaker variable;
        // ConstType decides whether the constant's bits are read as a float or a long, so it has
        // to match the setter used on Hi.
        variable.Flags.ConstType = static_cast<BYTE>(c.valueType);
        variable.Hi.SetFloat(c.constant);
        EXPECT_EQ(variable.GetParamLong(CPMaker::kParamHi), c.paramLong);
        EXPECT_EQ(variable.ConstToLong(variable.Hi), c.constToLong);
        EXPECT_EQ(variable.GetParamFloat(CPMaker::kParamHi), c.constant);
    }
    // ConstType is left at its default here, which reads constants as longs; -7 then converts to
    // -7.0f without loss.
    CPMaker longVariable;
    longVariable.PMakerType = 0x81;
    longVariable.MinInput.SetLong(-7);
    EXPECT_EQ(longVariable.GetParamLong(CPMaker::kParamMinInput), -7);
    EXPECT_EQ(longVariable.GetParamFloat(CPMaker::kParamMinInput), -7.0f);
    EXPECT_EQ(longVariable.ConstToFloat(longVariable.MinInput), -7.0f);
    // For a text variable a numeric constant has no meaning: the stored 9 is ignored and both
    // readings give 0.
    CPMaker text;
    text.Flags.ConstType = kValueText;
    text.MaxInput.SetLong(9);
    EXPECT_EQ(text.GetParamLong(CPMaker::kParamMaxInput), 0);
    EXPECT_EQ(text.GetParamFloat(CPMaker::kParamMaxInput), 0.0f);
    EXPECT_EQ(text.GetParamLong(6), 0);
}

TEST(PMakerLimitsTest, ReferencedParametersAndTheirValidity)
{
    CPMaker variable;
    variable.PMakerType = 0x81;
    variable.SetText(kLoName, "LIMIT");
    variable.BuildConstantMask();
    // The starting value 99 shows whether a failed read touches its output. Callers can keep an
    // earlier value in the output when the function returns FALSE.
    LONG out = 99;
    // Unresolved: no value and not valid.
    EXPECT_EQ(variable.GetParamLong(CPMaker::kParamLo), 0);
    EXPECT_FALSE(variable.GetParamLongIfValid(CPMaker::kParamLo, out));
    EXPECT_EQ(out, 99);

    // The referenced variable is a float one while the referring variable is long, so the limit is
    // read by its own type and then rounded: 12.75 + 0.49 = 13.24 becomes 13.
    CPMaker limit;
    limit.PMakerType = 0x81;
    limit.Flags.ConstType = kValueFloat;
    HoldFloat(limit, 12.75f);
    variable.SetParameterVariable(CPMaker::kParamLo, &limit);
    EXPECT_EQ(variable.GetParamLong(CPMaker::kParamLo), 13);
    EXPECT_TRUE(variable.GetParamLongIfValid(CPMaker::kParamLo, out));
    EXPECT_EQ(out, 13);
    float outFloat = 0.0f;
    EXPECT_TRUE(variable.GetParamFloatIfValid(CPMaker::kParamLo, outFloat));
    EXPECT_EQ(outFloat, 12.75f);
    // The variable reads the quality from the attached object at the time of the call, so this
    // change takes effect without attaching it again. The output keeps its -1.
    limit.SetStoredQuality(0x00);
    outFloat = -1.0f;
    EXPECT_FALSE(variable.GetParamFloatIfValid(CPMaker::kParamLo, outFloat));
    EXPECT_EQ(outFloat, -1.0f);
    // The constant parameters stay constants.
    variable.Hi.SetLong(4);
    // Hi has no name, so its mask bit is still set and the constant is used; the bad quality of
    // the variable behind Lo has no effect on it.
    EXPECT_TRUE(variable.GetParamLongIfValid(CPMaker::kParamHi, out));
    EXPECT_EQ(out, 4);
}

TEST(PMakerLimitsTest, LimitsAreStrict)
{
    // The bounds themselves are allowed: 100 against a Hi of 100 is no violation, 100.0001 is. The
    // low side mirrors this, with 0 allowed and -0.0001 violating a Lo of 0.
    struct Case
    {
        int limit;
        float bound;
        float value;
        bool violated;
    };
    const Case cases[] = {
        {CPMaker::kParamHi, 100.0f, 100.0f, false},  {CPMaker::kParamHi, 100.0f, 100.0001f, true},
        {CPMaker::kParamHiHi, 100.0f, 99.9f, false}, {CPMaker::kParamLo, 0.0f, 0.0f, false},
        {CPMaker::kParamLo, 0.0f, -0.0001f, true},   {CPMaker::kParamLoLo, -5.0f, -5.5f, true},
        {CPMaker::kParamLoLo, -5.0f, 7.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " value " << c.value);
        CPMaker variable;
        variable.PMakerType = 0x81;
        variable.Flags.ConstType = kValueFloat;
        // The three limits not under test sit at plus or minus 1e30, far from the values used, so
        // a violation can come only from the bound of the case.
        variable.LoLo.SetFloat(c.limit == CPMaker::kParamLoLo ? c.bound : -1e30f);
        variable.Lo.SetFloat(c.limit == CPMaker::kParamLo ? c.bound : -1e30f);
        variable.Hi.SetFloat(c.limit == CPMaker::kParamHi ? c.bound : 1e30f);
        variable.HiHi.SetFloat(c.limit == CPMaker::kParamHiHi ? c.bound : 1e30f);
        HoldFloat(variable, c.value);
        variable.CheckLimit(c.limit);
        // The limit number is also the bit number in both masks; Hi is number 2, thus 0x04. The
        // exact comparison of the evaluated bits also proves that checking one limit doesn't mark
        // the others.
        EXPECT_EQ((variable.GetLimitViolationBits() >> c.limit) & 1, c.violated ? 1 : 0);
        EXPECT_EQ(variable.GetLimitEvaluatedBits(), 1 << c.limit);
    }

    CPMaker counts;
    counts.PMakerType = 0x81;
    counts.Hi.SetLong(100);
    // Going back to 100 after 101 matters: the violation bit has to be cleared by a later check,
    // not only set. Hold drops the evaluated bit between rounds, so the new value is really
    // compared.
    for (LONG value : {100, 101, 100})
    {
        Hold(counts, value);
        counts.CheckLimit(CPMaker::kParamHi);
        EXPECT_EQ((counts.GetLimitViolationBits() >> 2) & 1, value > 100 ? 1 : 0) << value;
    }
    // A new value clears the evaluated bits; numbers other than 0 to 3 do nothing.
    Hold(counts, 5);
    EXPECT_EQ(counts.GetLimitEvaluatedBits(), 0);
    counts.CheckLimit(4);
    counts.CheckLimit(-1);
    EXPECT_EQ(counts.GetLimitEvaluatedBits(), 0);
}

TEST(PMakerLimitsTest, ReferencedLimitsKeepTheirStateWhileInvalid)
{
    CPMaker variable;
    variable.PMakerType = 0x81;
    variable.SetText(kLoName, "LIMIT");
    variable.BuildConstantMask();
    CPMaker limit;
    limit.PMakerType = 0x81;
    limit.Flags.ConstType = kValueFloat;
    variable.SetParameterVariable(CPMaker::kParamLo, &limit);

    HoldFloat(limit, 10.6f); // read as a long for a long variable: 11
    Hold(variable, 10);
    // 10 lies below the rounded limit 11, so bit 1 is set. Cutting 10.6 to 10 would have given no
    // violation.
    variable.CheckLimit(CPMaker::kParamLo);
    EXPECT_EQ(variable.GetLimitViolationBits(), 0x02);
    EXPECT_EQ(variable.GetLimitEvaluatedBits(), 0); // a reference is never cached

    limit.SetStoredQuality(0x00);
    // 50 would clear the violation if the limit were usable. With a bad quality there is nothing
    // to compare with, so the last known state stays.
    Hold(variable, 50);
    variable.CheckLimit(CPMaker::kParamLo);
    EXPECT_EQ(variable.GetLimitViolationBits(), 0x02);
    limit.SetStoredQuality(0xC0);
    // No new value is written before this check. It still compares again, because a referenced
    // limit leaves no evaluated bit behind, and 50 against 11 now clears the violation.
    variable.CheckLimit(CPMaker::kParamLo);
    EXPECT_EQ(variable.GetLimitViolationBits(), 0x00);
}

TEST(PMakerLimitsTest, TextVariablesNeverViolate)
{
    CPMaker text;
    text.PMakerType = 0x81;
    text.Flags.ConstType = kValueText;
    // Hi becomes a reference with nothing attached while LoLo stays a constant. Neither violates,
    // but only the constant one is marked as evaluated, hence 0x01.
    text.SetText(kHiName, "LIMIT");
    text.BuildConstantMask();
    text.CheckLimit(CPMaker::kParamHi);
    text.CheckLimit(CPMaker::kParamLoLo);
    EXPECT_EQ(text.GetLimitViolationBits(), 0);
    EXPECT_EQ(text.GetLimitEvaluatedBits(), 0x01);
}
