// Raw and physical scaling: gain and offset from the raw values of the physical range, the raw
// values back with and without the extra factor, and the percent conversions with their
// single-precision 0.01 and the 0.49 rounding of long variables.
#include "korvo/model/PMakerConf.h"

#include <gtest/gtest.h>

namespace
{
// Sets the physical range as longs, which fits only while ConstType has its default; the float
// cases set the flag and both bounds themselves.
void SetLongRange(CPMakerConf& conf, LONG min, LONG max)
{
    conf.MinEngineer.SetLong(min);
    conf.MaxEngineer.SetLong(max);
}
} // namespace

TEST(PMakerScalingTest, RawValuesOfTheRangeGiveGainAndOffset)
{
    CPMakerConf conf;
    conf.MinEngineer.SetLong(0);
    conf.MaxEngineer.SetLong(100);
    conf.Flags.Compute = 1;
    // The raw maximum comes before the raw minimum. The gain is the physical span over the raw
    // span, 100 / 4000 = 0.025, and the offset is what remains at the raw minimum, here 0.
    conf.SetScaling(LongOrFloat::FromLong(4000), LongOrFloat::FromLong(0), 1.0f, FALSE);
    EXPECT_FLOAT_EQ(conf.Compk, 0.025f);
    EXPECT_EQ(conf.Compq, 0.0f);
    LongOrFloat raw;
    conf.GetEffectiveRawMax(raw);
    EXPECT_EQ(raw.Long(), 4000);
    conf.GetEffectiveRawMin(raw);
    EXPECT_EQ(raw.Long(), 0);
    // No extra factor is active, so this agrees with the effective value above: 100 / 0.025 =
    // 4000.
    conf.GetRawMax(raw);
    EXPECT_EQ(raw.Long(), 4000);

    CPMakerConf floats;
    floats.Flags.ConstType = kValueFloat;
    floats.Flags.Compute = 1;
    floats.MinEngineer.SetFloat(-50.0f);
    floats.MaxEngineer.SetFloat(150.0f);
    // With a raw range not starting at zero the offset matters: gain 200 / 16 = 12.5, offset -50 -
    // 4 * 12.5 = -100. Going back, (-50 + 100) / 12.5 gives the raw minimum 4.
    floats.SetScaling(LongOrFloat::FromFloat(20.0f), LongOrFloat::FromFloat(4.0f), 1.0f, FALSE);
    EXPECT_EQ(floats.Compk, 12.5f);
    EXPECT_EQ(floats.Compq, -100.0f);
    floats.GetEffectiveRawMin(raw);
    EXPECT_EQ(raw.Float(), 4.0f);
}

TEST(PMakerScalingTest, EqualRawValuesSwitchTheConversionOff)
{
    CPMakerConf conf;
    SetLongRange(conf, 0, 100);
    conf.Flags.Compute = 1;
    // Gain and offset get recognisable values first, to show that a refused scaling leaves them as
    // they were.
    conf.Compk = 3.0f;
    conf.Compq = 7.0f;
    // Equal raw values would mean dividing by a span of 0, so the Compute flag is cleared and no
    // gain is calculated.
    conf.SetScaling(LongOrFloat::FromLong(5), LongOrFloat::FromLong(5), 1.0f, FALSE);
    EXPECT_EQ(conf.Flags.Compute, 0);
    EXPECT_EQ(conf.Compk, 3.0f);
    EXPECT_EQ(conf.Compq, 7.0f);
    LongOrFloat raw;
    conf.GetEffectiveRawMax(raw);
    EXPECT_EQ(raw.Long(), 100); // without the conversion the raw value is the physical one
}

TEST(PMakerScalingTest, TheExtraFactorMultipliesOrDividesTheGainAndComesOutAgain)
{
    for (BOOL multiply : {TRUE, FALSE})
    {
        SCOPED_TRACE(multiply);
        CPMakerConf conf;
        SetLongRange(conf, 0, 100);
        conf.Flags.Compute = 1;
        conf.Flags.ComputeByRanges = 1;
        conf.Flags.AditionalCompute = 1;
        // The base gain is 0.025. Multiplying by 2 gives 0.05 and an effective raw maximum of 100
        // / 0.05 = 2000; dividing gives 0.0125 and 8000.
        conf.SetScaling(LongOrFloat::FromLong(4000), LongOrFloat::FromLong(0), 2.0f, multiply);
        EXPECT_EQ(conf.CompAditional, 2.0f);
        EXPECT_EQ(conf.Flags.AdditionalMuldiv, multiply ? 1 : 0);
        EXPECT_FLOAT_EQ(conf.Compk, multiply ? 0.05f : 0.0125f);
        LongOrFloat raw;
        conf.GetEffectiveRawMax(raw);
        EXPECT_EQ(raw.Long(), multiply ? 2000 : 8000);
        // GetRawMax takes the factor out again, so both directions return the 4000 that was passed
        // in. The effective value is the one that includes the factor.
        conf.GetRawMax(raw);
        EXPECT_EQ(raw.Long(), 4000);
    }
    CPMakerConf conf;
    SetLongRange(conf, 0, 100);
    conf.Flags.ComputeByRanges = 1;
    conf.Flags.AditionalCompute = 1;
    // A factor of 0 would make the gain 0 and the way back a division by zero. The factor's flag
    // is cleared instead and the plain gain 100 / 10 = 10 stays.
    conf.SetScaling(LongOrFloat::FromLong(10), LongOrFloat::FromLong(0), 0.0f, TRUE);
    EXPECT_EQ(conf.Flags.AditionalCompute, 0);
    EXPECT_FLOAT_EQ(conf.Compk, 10.0f);
}

TEST(PMakerScalingTest, LongRawValuesRoundByTheRule)
{
    CPMakerConf conf;
    SetLongRange(conf, 0, 7);
    conf.Flags.Compute = 1;
    conf.Compk = 2.0f;
    LongOrFloat raw;
    // 7 / 2 = 3.5, and 3.5 + 0.49 = 3.99 is cut to 3: an exact half goes towards zero, for
    // negative values too.
    conf.GetEffectiveRawMax(raw); // 3.5
    EXPECT_EQ(raw.Long(), 3);
    conf.MaxEngineer.SetLong(-7);
    conf.GetEffectiveRawMax(raw); // -3.5
    EXPECT_EQ(raw.Long(), -3);
    conf.MaxEngineer.SetLong(8);
    // The offset comes off before the division: (8 - 0.8) / 2 = 3.6, and with 0.49 added this
    // passes 4.
    conf.Compq = 0.8f;
    conf.GetEffectiveRawMax(raw); // 3.6
    EXPECT_EQ(raw.Long(), 4);
}

TEST(PMakerScalingTest, PercentConversions)
{
    CPMakerConf conf;
    SetLongRange(conf, 0, 7);
    LongOrFloat out = LongOrFloat::FromLong(-1);
    conf.PercentToValue(50.0f, out); // 7 * 50 * 0.01f is just below 3.5
    EXPECT_EQ(out.Long(), 3);

    SetLongRange(conf, 0, 200);
    // Value and span percentages agree here only because the minimum is 0: 50 / 200 is 25 percent
    // either way. A span is a difference, so it doesn't involve the minimum.
    EXPECT_DOUBLE_EQ(conf.ValueToPercent(LongOrFloat::FromLong(50)), 25.0);
    EXPECT_DOUBLE_EQ(conf.SpanToPercent(LongOrFloat::FromLong(50)), 25.0);
    conf.PercentToSpan(25.0f, out);
    EXPECT_EQ(out.Long(), 50);
    // Lconst has no effect until BoundsInPercent is set. Before that the base is the minimum, so
    // 150 is 150 / 200 = 75 percent; afterwards the base is 100 and (150 - 100) / 200 gives 25
    // percent. The way back moves in step, from 50 to 100 + 50 = 150.
    conf.Lconst.SetLong(100);
    EXPECT_DOUBLE_EQ(conf.ValueToPercentFromBase(LongOrFloat::FromLong(150)), 75.0);
    conf.PercentToValueFromBase(25.0f, out);
    EXPECT_EQ(out.Long(), 50);
    conf.Flags.BoundsInPercent = 1;
    EXPECT_DOUBLE_EQ(conf.ValueToPercentFromBase(LongOrFloat::FromLong(150)), 25.0);
    conf.PercentToValueFromBase(25.0f, out);
    EXPECT_EQ(out.Long(), 150);

    CPMakerConf floats;
    floats.Flags.ConstType = kValueFloat;
    floats.MinEngineer.SetFloat(-10.0f);
    floats.MaxEngineer.SetFloat(10.0f);
    // The minimum is subtracted first: (5 + 10) / 20 = 75 percent. The way back is compared with a
    // tolerance because of the single-precision 0.01.
    EXPECT_DOUBLE_EQ(floats.ValueToPercent(LongOrFloat::FromFloat(5.0f)), 75.0);
    floats.PercentToValue(75.0f, out);
    EXPECT_NEAR(out.Float(), 5.0f, 1e-5);
}

TEST(PMakerScalingTest, AnEmptyRangeGivesZeroAndLeavesOutputsAlone)
{
    CPMakerConf conf;
    // Minimum and maximum are equal, so a percentage would divide by zero. Functions that return a
    // value give 0, and those with an output parameter don't write it, so callers must set the
    // output beforehand.
    SetLongRange(conf, 5, 5);
    EXPECT_EQ(conf.ValueToPercent(LongOrFloat::FromLong(9)), 0.0);
    EXPECT_EQ(conf.ValueToPercentFromBase(LongOrFloat::FromLong(9)), 0.0);
    EXPECT_EQ(conf.SpanToPercent(LongOrFloat::FromLong(9)), 0.0);
    LongOrFloat out = LongOrFloat::FromLong(1234);
    conf.PercentToValue(50.0f, out);
    conf.PercentToValueFromBase(50.0f, out);
    conf.PercentToSpan(50.0f, out);
    EXPECT_EQ(out.Long(), 1234);
}

TEST(PMakerScalingTest, RangesWiderThanThirtyTwoBitsStillConvert)
{
    // Differences of long values are taken without wrapping.
    CPMakerConf conf;
    // The span is 4000000000, more than a 32-bit long can hold; a wrapped difference would give a
    // wrong, negative span.
    SetLongRange(conf, -2000000000, 2000000000);
    EXPECT_DOUBLE_EQ(conf.ValueToPercent(LongOrFloat::FromLong(0)), 50.0);
    LongOrFloat out;
    conf.PercentToValue(100.0f, out); // 0.01 in single precision is slightly below 0.01
    // The slightly small factor costs about 89 units on a span this wide, which the tolerance of
    // 100 covers.
    EXPECT_NEAR(out.Long(), 2000000000, 100);
    // -2000000000 + 8000000000 is past the largest long, so the result stops there instead of
    // wrapping to a negative number.
    conf.PercentToValue(200.0f, out);
    EXPECT_EQ(out.Long(), 2147483647);
}

TEST(PMakerScalingTest, BitSizeFollowsTheDataType)
{
    CPMakerConf conf;
    EXPECT_EQ(conf.GetBitSize(), 32); // 0x81
    conf.PMakerType = 7;
    EXPECT_EQ(conf.GetBitSize(), 2);
    conf.PMakerType = 17;
    EXPECT_EQ(conf.GetBitSize(), 16);
    // A type number without a known size gives 0, so callers have to expect 0 before dividing by
    // the size or stepping by it.
    conf.PMakerType = 100;
    EXPECT_EQ(conf.GetBitSize(), 0);
}
