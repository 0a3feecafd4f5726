// Trigonometry and modulo of generated code: where tangent and cotangent are undefined, the
// degree forms, the two modulo functions, and validity of the value forms.
#include "engine/evalcore/LongFloatMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

// Checks the trigonometry and modulo functions in three forms: functions that change a float in
// place and return whether the result is defined, value forms that take a CLongFloat, and forms
// that take a CExeArg bound to one. A cotangent at a multiple of the half turn counts as
// undefined, while a tangent close to a right angle stays defined and merely becomes huge. The
// in-place form reports an undefined case through its return value, the value forms through
// IsValid.
TEST(LongFloatMathTest, InPlaceTangentsAndCotangents)
{
    // Each row gives the input x, the expected return value and the expected x after the call. For
    // the undefined rows the expected x is the input itself. The half-turn rows use 3.1415925f,
    // whose tangent is about -1.5e-7 and not exactly zero, so a test for an exact zero would not
    // be enough to make them undefined.
    const struct
    {
        const char* name;
        int (*f)(float&);
        float x;
        int defined;
        float result;
    } cases[] = {
        {"tan 0", TgRadFF, 0.0f, 1, 0.0f},
        {"tan 1", TgRadFF, 1.0f, 1, std::tan(1.0f)},
        // The float nearest a right angle has a cosine of about -4.4e-8: defined, and huge.
        {"tan of the float nearest pi/2", TgRadFF, 1.5707964f, 1, std::tan(1.5707964f)},
        {"tan 45 degrees", TangensFF, 45.0f, 1, 1.0f},
        {"tan 90 degrees is huge but defined", TangensFF, 90.0f, 1, std::tan(90.0f * 0.017453292f)},
        {"cot 0", CotgRadFF, 0.0f, 0, 0.0f},
        {"cot of the half turn", CotgRadFF, 3.1415925f, 0, 3.1415925f},
        {"cot of minus the half turn", CotgRadFF, -3.1415925f, 0, -3.1415925f},
        {"cot 1", CotgRadFF, 1.0f, 1, 1.0f / std::tan(1.0f)},
        {"cot 0 degrees", CotangensFF, 0.0f, 0, 0.0f},
        {"cot 180 degrees", CotangensFF, 180.0f, 0, 180.0f},
        {"cot 360 degrees", CotangensFF, 360.0f, 0, 360.0f},
        {"cot 45 degrees", CotangensFF, 45.0f, 1, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        float x = c.x;
        // The call overwrites x, so it has to come before the comparison. The tolerance there is
        // absolute up to 1 and relative beyond it: for a tangent of about -2.29e7 it allows a
        // difference of about 229.
        EXPECT_EQ(c.f(x), c.defined);
        // An undefined value is left as it was.
        EXPECT_NEAR(x, c.result, 1e-5f * std::max(1.0f, std::fabs(c.result)));
    }
}

TEST(LongFloatMathTest, ModuloFunctions)
{
    // The remainder takes the sign of the dividend, so -17 by 5 gives -2 and not 3. The float form
    // does the same: -7.5 is -3 times 2 with -1.5 left over. A zero divisor gives 0 in both forms.
    EXPECT_EQ(Modulo(LONG{17}, LONG{5}), 2);
    EXPECT_EQ(Modulo(LONG{-17}, LONG{5}), -2);
    EXPECT_EQ(Modulo(LONG{17}, LONG{0}), 0);
    // In plain C++ this remainder is undefined, because the quotient 2147483648 does not fit an
    // int, so the function has to handle a divisor of -1 separately.
    EXPECT_EQ(Modulo(LONG{INT_MIN}, LONG{-1}), 0);
    EXPECT_EQ(Modulo(7.5f, 2.0f), 1.5f);
    EXPECT_EQ(Modulo(-7.5f, 2.0f), -1.5f);
    EXPECT_EQ(Modulo(7.5f, 0.0f), 0.0f);
}

TEST(LongFloatMathTest, ValueFormsAreValidFloatsWhereDefined)
{
    // The second argument is the validity flag. The invalid value still holds 0.5, an angle with a
    // proper sine and cotangent, so only the flag can make the results below invalid.
    const CLongFloat zero(LONG{0}, 1), half(0.5f, 1), straight(LONG{180}, 1), invalid(0.5f, 0);
    CLongFloat s = sinrad(half);
    EXPECT_EQ(s.IsValid(), 1);
    EXPECT_EQ(s.IsLng(), 0);
    EXPECT_FLOAT_EQ(s.GetFloat(), std::sin(0.5f));
    EXPECT_FLOAT_EQ(CLongFloat(cosrad(zero)).GetFloat(), 1.0f);
    EXPECT_FLOAT_EQ(CLongFloat(arctg(CLongFloat(LONG{1}, 1))).GetFloat(), std::atan(1.0f));
    EXPECT_FLOAT_EQ(CLongFloat(tgrad(half)).GetFloat(), std::tan(0.5f));
    EXPECT_EQ(CLongFloat(tgrad(CLongFloat(1.5707964f, 1))).IsValid(), 1);
    EXPECT_FLOAT_EQ(CLongFloat(tg(CLongFloat(LONG{45}, 1))).GetFloat(), 1.0f);
    EXPECT_EQ(CLongFloat(cotgrad(zero)).IsValid(), 0);
    EXPECT_EQ(CLongFloat(cotg(straight)).IsValid(), 0);
    EXPECT_FLOAT_EQ(CLongFloat(cotg(CLongFloat(LONG{45}, 1))).GetFloat(), 1.0f);
    // An invalid angle gives an invalid result.
    for (CLongFloat result : {sinrad(invalid), cosrad(invalid), arctg(invalid), tgrad(invalid),
                              cotgrad(invalid), tg(invalid), cotg(invalid)})
        EXPECT_EQ(result.IsValid(), 0);

    // The forms for arguments read the bound value.
    CLongFloat angle(LONG{180}, 1);
    CExeArg arg;
    arg.SetArg(&angle);
    EXPECT_EQ(CLongFloat(cotg(arg)).IsValid(), 0);
    // The bound value is the same 180, but here it is read as radians: the sine is about -0.80,
    // whereas the degree cotangent above was undefined.
    EXPECT_FLOAT_EQ(CLongFloat(sinrad(arg)).GetFloat(), std::sin(180.0f));
    EXPECT_FLOAT_EQ(CLongFloat(cosrad(arg)).GetFloat(), std::cos(180.0f));
    EXPECT_FLOAT_EQ(CLongFloat(arctg(arg)).GetFloat(), std::atan(180.0f));
    EXPECT_FLOAT_EQ(CLongFloat(tgrad(arg)).GetFloat(), std::tan(180.0f));
    EXPECT_FLOAT_EQ(CLongFloat(cotgrad(arg)).GetFloat(), 1.0f / std::tan(180.0f));
    EXPECT_EQ(CLongFloat(tg(arg)).IsValid(), 1);
    // An argument with nothing bound to it gives an invalid result.
    EXPECT_EQ(CLongFloat(tgrad(CExeArg())).IsValid(), 0);
}
