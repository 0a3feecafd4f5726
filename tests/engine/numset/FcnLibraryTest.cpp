// The numeric function library: every registered computation, reached by its stored
// identifier, with the edge cases of division, remainders, shifts, rotations, conversions,
// powers, trigonometry and time parts; the registration itself; and the package's function
// objects with their names, classes, attributes and stored identifiers.
#include "engine/numset/FcnLibrary.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/RegisterFcn.h"
#include "engine/numset/LongConst.h"
#include "engine/numset/Numset.h"
#include "platform/base/MsvcRand.h"
#include "platform/base/TimeZone.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace
{
// The minimum is built as -2147483647 - 1 because the literal 2147483648 does not fit a 32-bit
// long, so a minus sign written in front of it would not give a LONG constant.
constexpr LONG kMin = -2147483647 - 1;
constexpr LONG kMax = 2147483647;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using LL = LONG (*)(LONG);
using FL = LONG (*)(float);
using LF = float (*)(LONG);
using FF = float (*)(float);
using LLL = LONG (*)(LONG, LONG);
using FFF = float (*)(float, float);
using FFL = LONG (*)(float, float);

// Looks a computation up by its bare identifier and casts the untyped pointer to F. The cast
// cannot be checked, so F has to match the signature registered under that identifier; the letters
// at the end of the name give it, arguments first and result last. A missing identifier is
// reported with EXPECT because the ASSERT macros need a function that returns void.
template <class F> F Computation(const char* id)
{
    // The global lookup wants the package name, one backslash and the identifier, for example
    // NUMSET.DLL\LongLL.
    const std::string composite = std::string("NUMSET.DLL\\") + id;
    void* pointer = CRegisterFcn::GetRegFcn(composite.c_str());
    EXPECT_NE(pointer, nullptr) << id;
    return reinterpret_cast<F>(pointer);
}

// Exact where the library gives an exact value; NaN matches NaN.
void ExpectFloat(float actual, float expected, float tolerance = 0.0f)
{
    // NaN must be tested first because it is unequal to itself, so neither comparison below could
    // accept it. Infinity goes through equality, since the difference of two infinities is NaN and
    // no tolerance covers that. Equality also takes -0.0 for 0.0, so a row that expects zero does
    // not pin its sign.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else if (std::isinf(expected) || tolerance == 0.0f)
        EXPECT_EQ(actual, expected);
    else
        EXPECT_NEAR(actual, expected, tolerance);
}

// One row for a computation that takes one LONG and returns a LONG. The id is written without the
// package prefix, which Computation adds.
struct LongCase1
{
    const char* id;
    LONG x;
    LONG expected;
};

struct LongCase2
{
    const char* id;
    LONG x;
    LONG y;
    LONG expected;
};

// One row for a float computation. The tolerance is an absolute distance, and 0 asks for exact
// equality, so a result that depends on rounding in the runtime needs a tolerance above 0.
struct FloatCase1
{
    const char* id;
    float x;
    float expected;
    float tolerance;
};

struct FloatCase2
{
    const char* id;
    float x;
    float y;
    float expected;
    float tolerance;
};

// Runs each row through a fresh lookup, so a row tests the registration as well as the arithmetic.
// The trace puts the identifier and argument into a failure message, because the failing line is
// the same for all rows.
void RunLL(std::initializer_list<LongCase1> cases)
{
    for (const LongCase1& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + "(" + std::to_string(c.x) + ")");
        EXPECT_EQ(Computation<LL>(c.id)(c.x), c.expected);
    }
}

// Works like RunLL for two arguments, which are passed in the order x, y. The identifiers in the
// list must belong to LONG computations with two LONG arguments, as the cast goes to LLL.
void RunLLL(std::initializer_list<LongCase2> cases)
{
    for (const LongCase2& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        EXPECT_EQ(Computation<LLL>(c.id)(c.x, c.y), c.expected);
    }
}

void RunFF(std::initializer_list<FloatCase1> cases)
{
    for (const FloatCase1& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + "(" + std::to_string(c.x) + ")");
        ExpectFloat(Computation<FF>(c.id)(c.x), c.expected, c.tolerance);
    }
}

// The row's x is the first argument of the computation and y the second. That order matters for
// rows such as LogBaseFFF, where x is the base.
void RunFFF(std::initializer_list<FloatCase2> cases)
{
    for (const FloatCase2& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        ExpectFloat(Computation<FFF>(c.id)(c.x, c.y), c.expected, c.tolerance);
    }
}

// Sets the configured zone by its offset in seconds. The sign runs from local to universal time,
// so -3600 means one hour east. The setting outlives the calling test, which therefore has to put
// the default zone back.
void SetZoneOffset(LONG seconds)
{
    TimeZone zone;
    zone.parameters.offset = seconds;
    SetConfiguredZone(zone);
}
} // namespace

TEST(FcnLibraryTest, ConversionsAndSigns)
{
    // Negating kMin gives kMin again, because +2147483648 has no LONG value and the result wraps.
    // kMax has a negative counterpart and negates normally.
    RunLL({
        {"LongLL", -5, -5},
        {"PlusLL", kMin, kMin},
        {"MinusLL", 5, -5},
        {"MinusLL", kMin, kMin},
        {"MinusLL", kMax, -kMax},
    });
    RunFF({
        {"FloatFF", -1.5f, -1.5f, 0.0f},
        {"PlusFF", kNaN, kNaN, 0.0f},
        {"MinusFF", 2.5f, -2.5f, 0.0f},
        {"MinusFF", 0.0f, -0.0f, 0.0f},
    });
    // Float to long cuts toward zero, so -2.7 becomes -2 and not -3. A value beyond the LONG range
    // keeps its low 32 bits: 3000000000 - 4294967296 = -1294967296. NaN, infinity and 1.0e19,
    // which lies above 2^63 and so has no 64-bit integer either, give 0.
    struct
    {
        float x;
        LONG expected;
    } toLong[] = {{-2.7f, -2}, {2.99f, 2}, {3.0e9f, -1294967296}, {kNaN, 0}, {kInf, 0}, {1.0e19f, 0}};
    for (const auto& c : toLong)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Computation<FL>("LongFL")(c.x), c.expected);
    }
    // 16777217 is 2^24 + 1 and needs 25 significant bits where a float has 24. It lies halfway
    // between two floats and rounds to the even one, 16777216.
    EXPECT_EQ(Computation<LF>("FloatLF")(16777217), 16777216.0f);
    // kMin is a power of two apart from its sign, so it converts exactly although it has the
    // largest magnitude of all LONG values.
    EXPECT_EQ(Computation<LF>("FloatLF")(kMin), -2147483648.0f);
}

TEST(FcnLibraryTest, LongArithmeticWrapsAndDividesTowardZero)
{
    // Sums and products keep the low 32 bits: 123456789 * 1000 = 123456789000, less 29 *
    // 4294967296, is -1097262584. Quotients are cut toward zero and a remainder takes the sign of
    // the dividend, so -7 and 2 give -3 and -1. A zero divisor gives 0, and kMin with -1 gives
    // kMin and remainder 0; the plain C++ operators leave both cases undefined, so the
    // computations must handle them before dividing.
    RunLLL({
        {"PlusLLL", kMax, 1, kMin},
        {"PlusLLL", kMin, -1, kMax},
        {"MinusLLL", kMin, 1, kMax},
        {"MinusLLL", 0, kMin, kMin},
        {"MultiLLL", 65536, 65536, 0},
        {"MultiLLL", kMin, -1, kMin},
        {"MultiLLL", 123456789, 1000, -1097262584},
        {"MultiLLL", -3, 7, -21},
        {"DivideLLL", -7, 2, -3},
        {"DivideLLL", 7, -2, -3},
        {"DivideLLL", 5, 2, 2},
        {"DivideLLL", 5, 0, 0},
        {"DivideLLL", kMin, -1, kMin},
        {"DivideLLL", kMin, 1, kMin},
        {"DivideLLL", kMin, 2, -1073741824},
        {"DivideLLL", kMax, -1, -kMax},
        {"ModuloLLL", -7, 2, -1},
        {"ModuloLLL", 7, -2, 1},
        {"ModuloLLL", 7, 0, 0},
        {"ModuloLLL", kMin, -1, 0},
        {"ModuloLLL", kMin, 3, -2},
        {"ModuloLLL", kMax, kMin, kMax},
    });
}

TEST(FcnLibraryTest, FloatArithmetic)
{
    // Sums and products overflow to infinity, but a divisor of 0.0 or -0.0 gives 0 and not the
    // infinity of IEEE division. The last row can ask for exact equality because its expected
    // value is the same single-precision division.
    RunFFF({
        {"PlusFFF", 0.1f, 0.2f, 0.3f, 1e-7f},
        {"PlusFFF", 3.4e38f, 3.4e38f, kInf, 0.0f},
        {"MinusFFF", 1.0f, 3.0f, -2.0f, 0.0f},
        {"MultiFFF", 1.5f, -4.0f, -6.0f, 0.0f},
        {"MultiFFF", 1e30f, 1e30f, kInf, 0.0f},
        {"DivideFFF", 5.0f, 2.0f, 2.5f, 0.0f},
        {"DivideFFF", 1.0f, 0.0f, 0.0f, 0.0f},
        {"DivideFFF", 1.0f, -0.0f, 0.0f, 0.0f},
        {"DivideFFF", 1.0f, 3.0f, 1.0f / 3.0f, 0.0f},
    });
}

TEST(FcnLibraryTest, RandomNumbersFollowTheRuntimesSequenceFromSeedOne)
{
    // The generator is shared by the whole library and each call below draws one number from it.
    // Seeding first makes the sequence independent of earlier tests; adding, removing or
    // reordering a call shifts the numbers for those that follow.
    GetNumsetRandom().Seed(1);
    // k scales a drawn number before it is multiplied by the argument. With the first number, 41,
    // and the argument 100 the result is 41 * 100 * k, about 0.1251.
    const float k = std::bit_cast<float>(0x38000100u);
    // The runtime's first three numbers for seed 1: 41, 18467, 6334.
    ExpectFloat(Computation<LF>("RndLF")(100), 0.12512589f, 1e-7f);
    // The second draw, with the argument 1.0, so the expected value is the drawn number times k,
    // about 0.5636.
    ExpectFloat(Computation<FF>("RndFF")(1.0f), 18467 * k, 1e-7f);
    // A negative range gives a negative result: the third number yields about -1.933. The
    // tolerance is wider than above because the magnitude is larger.
    ExpectFloat(Computation<LF>("RndLF")(-10), -6334 * 10 * k, 1e-6f);
    // A large range multiplies in floating point (no 32-bit overflow).
    GetNumsetRandom().Seed(1);
    EXPECT_GT(Computation<LF>("RndLF")(kMax), 0.0f);
    // Scrambling stored data has its own generator: this one goes on where it was.
    MsvcRand other(1);
    // A separate generator seeded with 1 starts at 41, whatever the shared one has already drawn.
    EXPECT_EQ(other.Next(), 41);
    // The shared generator was reseeded above and the call with kMax used up 41, so its next
    // number is the second of the sequence. Getting 41 here would mean that the two generators
    // share their state.
    EXPECT_EQ(GetNumsetRandom().Next(), 18467);
}

TEST(FcnLibraryTest, LogicAndBits)
{
    // The one-argument shifts and rotations move by one bit. A left shift loses the sign bit, so
    // kMin becomes 0, while a rotation brings it round to bit 0 and gives 1. The right shift
    // copies the sign bit, so -1 stays -1 and kMin becomes -1073741824. Logical negation gives 1
    // for 0 and 0 for the nonzero row, and the complement of x is -x - 1.
    RunLL({
        {"LogNegationLL", 0, 1},
        {"LogNegationLL", -5, 0},
        {"ShiftLeftLL", kMin, 0},
        {"ShiftLeftLL", 0x40000000, kMin},
        {"ShiftLeftLL", -3, -6},
        {"ShiftRightLL", -2, -1},
        {"ShiftRightLL", -1, -1},
        {"ShiftRightLL", 5, 2},
        {"ShiftRightLL", kMin, -1073741824},
        {"RotLeftLL", kMin, 1},
        {"RotLeftLL", 0x40000001, kMin + 2},
        {"RotRightLL", 1, kMin},
        {"RotRightLL", 2, 1},
        {"BitComplementLL", 0, -1},
        {"BitComplementLL", 0x6C, -0x6D},
    });
    // Shifts use the low five bits of the count: 33 shifts by 1, 32 by 0, and -1 and kMax both by
    // 31. Rotations agree for positive counts but leave the value alone when the count is
    // negative, so -5 must not be masked to 27. Rotating left by kMax is 31 steps, the same as one
    // step right: 0x12345678 becomes 0x091A2B3C. The logical operations give 0 or 1, not one of
    // their operands.
    RunLLL({
        {"ShiftLeftLLL", 1, 31, kMin},
        {"ShiftLeftLLL", 1, 33, 2},
        {"ShiftLeftLLL", 1, 32, 1},
        {"ShiftLeftLLL", 1, -1, kMin},
        {"ShiftLeftLLL", 3, kMax, kMin},
        {"ShiftLeftLLL", -1, 4, -16},
        {"ShiftRightLLL", -8, 1, -4},
        {"ShiftRightLLL", kMin, 31, -1},
        {"ShiftRightLLL", 16, 36, 1},
        {"ShiftRightLLL", 16, kMin, 16},
        {"RotLeftLLL", 12288, 4, 196608},
        {"RotLeftLLL", kMin + 1, 33, 3},
        {"RotLeftLLL", 0x12345678, 32, 0x12345678},
        {"RotLeftLLL", 0x12345678, 0, 0x12345678},
        {"RotLeftLLL", 0x12345678, -5, 0x12345678},
        {"RotLeftLLL", 0x12345678, kMin, 0x12345678},
        {"RotLeftLLL", 0x12345678, kMax, 0x091A2B3C},
        {"RotRightLLL", 3, 4, 0x30000000},
        {"RotRightLLL", 0x12345678, -5, 0x12345678},
        {"RotRightLLL", 1, 33, kMin},
        {"BitwiseAndLLL", 0x0F0F, 0x00FF, 0x000F},
        {"BitwiseXorLLL", -1, 0x0F, -16},
        {"BitwiseOrLLL", kMin, 1, kMin + 1},
        {"LogicalAndLLL", 2, 3, 1},
        {"LogicalAndLLL", 0, 3, 0},
        {"LogicalOrLLL", 0, 0, 0},
        {"LogicalOrLLL", 0, -9, 1},
    });
    // RotLeftLLL(x, 33) is one step to the left.
    EXPECT_EQ(Computation<LLL>("RotLeftLLL")(kMin + 5, 33), Computation<LL>("RotLeftLL")(kMin + 5));
    // A float counts as true when it differs from zero. NaN is therefore true, and so is 1e-30
    // although it would become 0 as a long, while -0.0 is false. Testing the values after a
    // conversion to long would break the 0.5 and 1e-30 rows.
    struct
    {
        const char* id;
        float x;
        float y;
        LONG expected;
    } floats[] = {
        {"LogicalAndFFL", 0.5f, 0.0f, 0}, {"LogicalAndFFL", 0.5f, -1.0f, 1}, {"LogicalAndFFL", kNaN, 1.0f, 1},
        {"LogicalOrFFL", 0.0f, -0.0f, 0}, {"LogicalOrFFL", 0.0f, 1e-30f, 1},
    };
    for (const auto& c : floats)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Computation<FFL>(c.id)(c.x, c.y), c.expected);
    }
    // Logical negation uses the same test for truth: both zeros give 1, and 0.5 and NaN give 0.
    EXPECT_EQ(Computation<FL>("LogNegationFL")(0.0f), 1);
    EXPECT_EQ(Computation<FL>("LogNegationFL")(-0.0f), 1);
    EXPECT_EQ(Computation<FL>("LogNegationFL")(0.5f), 0);
    EXPECT_EQ(Computation<FL>("LogNegationFL")(kNaN), 0);
}

TEST(FcnLibraryTest, ComparisonsMinimaAndMaxima)
{
    // Comparisons are signed and give 0 or 1. Subtracting the operands and looking at the sign
    // would fail for kMin < kMax, as the difference wraps.
    RunLLL({
        {"IsEqualLLL", 3, 3, 1},
        {"IsEqualLLL", 3, -3, 0},
        {"IsDifferentLLL", 3, -3, 1},
        {"IsLessLLL", kMin, kMax, 1},
        {"IsLessLLL", 2, 2, 0},
        {"IsLessEqualLLL", 2, 2, 1},
        {"IsGreaterLLL", -1, kMin, 1},
        {"IsGreaterEqualLLL", -1, -1, 1},
        {"IsGreaterEqualLLL", -2, -1, 0},
        {"MinLLL", 3, 3, 3},
        {"MinLLL", -3, 3, -3},
        {"MaxLLL", 3, 3, 3},
        {"MaxLLL", kMin, kMax, kMax},
    });
    // A comparison with NaN is false, with one exception: NaN is different from itself. So
    // IsLessFFL and IsGreaterFFL cannot be written as the negation of the opposite comparison. The
    // two zeros are equal.
    struct
    {
        const char* id;
        float x;
        float y;
        LONG expected;
    } floats[] = {
        {"IsEqualFFL", 0.0f, -0.0f, 1},       {"IsEqualFFL", kNaN, kNaN, 0},
        {"IsDifferentFFL", kNaN, kNaN, 1},    {"IsLessFFL", kNaN, 1.0f, 0},
        {"IsLessFFL", -kInf, 1.0f, 1},        {"IsLessEqualFFL", 1.0f, 1.0f, 1},
        {"IsGreaterFFL", 1.0f, kNaN, 0},      {"IsGreaterFFL", 2.0f, 1.0f, 1},
        {"IsGreaterEqualFFL", 1.0f, 2.0f, 0}, {"IsGreaterEqualFFL", 2.0f, 2.0f, 1},
    };
    for (const auto& c : floats)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Computation<FFL>(c.id)(c.x, c.y), c.expected);
    }
    // The minimum behaves as x < y ? x : y. With NaN on either side the comparison fails and y
    // comes back, so (NaN, 1) gives 1 but (1, NaN) gives NaN. Swapping the operands inside the
    // computation would change these results.
    RunFFF({
        {"MinFFF", 1.0f, 2.0f, 1.0f, 0.0f},
        {"MinFFF", kNaN, 1.0f, 1.0f, 0.0f},
        {"MinFFF", 1.0f, kNaN, kNaN, 0.0f},
        {"MaxFFF", -1.0f, 2.0f, 2.0f, 0.0f},
        {"MaxFFF", 2.0f, 2.0f, 2.0f, 0.0f},
    });
}

TEST(FcnLibraryTest, Trigonometry)
{
    // The radian rows use this single-precision value, so their arguments are already rounded and
    // most results need a tolerance.
    const float pi = std::bit_cast<float>(0x40490FDBu);
    // Names with Rad work in radians and the others in degrees, for arguments of the direct
    // functions and results of the inverse ones. The cotangent of 0 is infinity and an arc sine
    // outside -1 to 1 is NaN. The exact pattern expected from ArcCotgRadFF(0) is one step below
    // the float pi / 2, so it cannot be replaced by that expression at zero tolerance. The arc
    // sine and arc cosine rows in degrees allow more, as a rounding error grows about 57 times
    // with the unit.
    RunFF({
        {"SinusFF", 30.0f, 0.5f, 1e-6f},
        {"SinusFF", 90.0f, 1.0f, 1e-6f},
        {"SinRadFF", pi / 2, 1.0f, 1e-6f},
        {"SinRadFF", 0.0f, 0.0f, 0.0f},
        {"CosinusFF", 60.0f, 0.5f, 1e-6f},
        {"CosRadFF", 0.0f, 1.0f, 0.0f},
        {"TangensFF", 45.0f, 1.0f, 1e-6f},
        {"TgRadFF", pi / 4, 1.0f, 1e-6f},
        {"CotangensFF", 45.0f, 1.0f, 1e-6f},
        {"CotgRadFF", 0.0f, kInf, 0.0f},
        {"CotgRadFF", pi / 4, 1.0f, 1e-6f},
        {"ArcSinRadFF", 1.0f, pi / 2, 1e-6f},
        {"ArcSinRadFF", 2.0f, kNaN, 0.0f},
        {"ArcSinusFF", 1.0f, 90.0f, 2e-5f},
        {"ArcCosRadFF", 1.0f, 0.0f, 0.0f},
        {"ArcCosinusFF", 0.0f, 90.0f, 2e-5f},
        {"ArcTgRadFF", 1.0f, pi / 4, 1e-6f},
        {"ArcTangensFF", 1.0f, 45.0f, 1e-5f},
        {"ArcCotgRadFF", 0.0f, std::bit_cast<float>(0x3FC90FDAu), 0.0f},
        {"ArcCotangensFF", 0.0f, 90.0f, 0.0f},
        {"ArcCotangensFF", 1.0f, 45.0f, 1e-5f},
    });
}

TEST(FcnLibraryTest, ExponentialsLogarithmsAndPowers)
{
    // e^100 is about 2.7e43, beyond the float range, and so becomes infinity. The logarithm of 0
    // is minus infinity and that of a negative number NaN. The cube root refuses negative numbers
    // too: -8 gives NaN although the cube of -2 is -8.
    RunFF({
        {"ExpE_FF", 0.0f, 1.0f, 0.0f},        {"ExpE_FF", -0.0f, 1.0f, 0.0f},
        {"ExpE_FF", 1.0f, 2.7182817f, 1e-6f}, {"ExpE_FF", 100.0f, kInf, 0.0f},
        {"Exp10_FF", 0.0f, 1.0f, 0.0f},       {"Exp10_FF", 2.0f, 100.0f, 0.0f},
        {"LogE_FF", 2.7182817f, 1.0f, 1e-6f}, {"LogE_FF", 0.0f, -kInf, 0.0f},
        {"LogE_FF", -1.0f, kNaN, 0.0f},       {"Log10_FF", 1000.0f, 3.0f, 0.0f},
        {"FloatSqrtFF", 0.0f, 0.0f, 0.0f},    {"FloatSqrtFF", 16.0f, 4.0f, 0.0f},
        {"FloatSqrtFF", -4.0f, kNaN, 0.0f},   {"FloatRoot3FF", 27.0f, 3.0f, 1e-6f},
        {"FloatRoot3FF", -8.0f, kNaN, 0.0f},  {"FloatRoot3FF", 1.0f, 1.0f, 0.0f},
        {"FloatPow2FF", -3.0f, 9.0f, 0.0f},   {"FloatPow3FF", -2.0f, -8.0f, 0.0f},
        {"FloatPow3FF", 0.0f, 0.0f, 0.0f},
    });
    // LogBaseFFF takes the base first, so (2, 8) gives 3; base 1 divides by a logarithm of 0 and
    // gives infinity. For powers, base 1 gives 1 even with a NaN exponent and an exponent of 0
    // gives 1 even for base 0, but 0 to the power -1 is 0 and not infinity. A negative base with a
    // fractional exponent is NaN.
    RunFFF({
        {"LogBaseFFF", 2.0f, 8.0f, 3.0f, 1e-6f},
        {"LogBaseFFF", 10.0f, 0.001f, -3.0f, 1e-5f},
        {"LogBaseFFF", 1.0f, 5.0f, kInf, 0.0f},
        {"FloatPowerFFF", 1.0f, 7.0f, 1.0f, 0.0f},
        {"FloatPowerFFF", 1.0f, kNaN, 1.0f, 0.0f},
        {"FloatPowerFFF", 0.0f, -1.0f, 0.0f, 0.0f},
        {"FloatPowerFFF", 2.0f, 0.0f, 1.0f, 0.0f},
        {"FloatPowerFFF", 0.0f, 0.0f, 1.0f, 0.0f},
        {"FloatPowerFFF", 2.0f, 10.0f, 1024.0f, 0.0f},
        {"FloatPowerFFF", -8.0f, 1.0f / 3.0f, kNaN, 0.0f},
        {"FloatPowerFFF", 2.0f, -1.0f, 0.5f, 0.0f},
    });
}

TEST(FcnLibraryTest, TimePartsOfUniversalAndLocalTime)
{
    // The date rows depend on the configured zone, so the test starts from the default one and not
    // from whatever an earlier test left.
    SetConfiguredZone(TimeZone{});
    // Seconds, minutes and hours are plain quotients and remainders that keep the sign: 3725 s is
    // 62 whole minutes, and 62 modulo 60 is 2. The date parts count from 0, except that years
    // count from 1900, so 29 February 2000 gives day 28, month 1, year 100 and day of the year 31
    // + 28 = 59. LongWDayLL starts the week with Sunday as 0, LongWDayCZLL with Monday as 0. Date
    // parts of a negative time are -1, which no real date part can be.
    RunLL({
        {"LongSecLL", -1, -1},
        {"LongSecLL", 125, 5},
        {"LongMinLL", 3725, 2},
        {"LongMinLL", -3725, -2},
        {"LongHourLL", 86399, 23},
        {"LongHourLL", 90000, 1},
        // 2000-02-29 12:00:00, a Tuesday.
        {"LongMDayLL", 951825600, 28},
        {"LongMonLL", 951825600, 1},
        {"LongYearLL", 951825600, 100},
        {"LongWDayLL", 951825600, 2},
        {"LongWDayCZLL", 951825600, 1},
        {"LongYDayLL", 951825600, 59},
        // 2038-01-19 03:14:07, the last second a long holds.
        {"LongMDayLL", kMax, 18},
        {"LongYearLL", kMax, 138},
        {"LongYDayLL", kMax, 18},
        // 1970-01-01 was a Thursday; Sunday is 6 in the Czech count.
        {"LongMDayLL", 0, 0},
        {"LongWDayLL", 0, 4},
        {"LongWDayCZLL", 3 * 86400, 6},
        // A negative time has no local time.
        {"LongMDayLL", -1, -1},
        {"LongMonLL", kMin, -1},
        {"LongYearLL", -86400, -1},
        {"LongWDayLL", -1, -1},
        {"LongWDayCZLL", -1, -1},
        {"LongYDayLL", -1, -1},
    });

    // East of universal time the first second of 1970 is still 1 January.
    SetZoneOffset(-3600);
    // The local time is 01:00, still the first day. Applying the offset with the wrong sign would
    // give a negative local time and the answer -1.
    EXPECT_EQ(Computation<LL>("LongMDayLL")(0), 0);
    EXPECT_EQ(Computation<LL>("LongHourLL")(0), 0); // the universal hour
    // 23:30 universal time is the next day an hour east.
    EXPECT_EQ(Computation<LL>("LongMDayLL")(951867000), 0);
    // 00:30 local time on 1 March: month 2 counting from 0, and day of the year 31 + 29 = 60
    // because 2000 is a leap year.
    EXPECT_EQ(Computation<LL>("LongMonLL")(951867000), 2);
    EXPECT_EQ(Computation<LL>("LongYDayLL")(951867000), 60);
    // Puts the default zone back, as the configured zone would otherwise carry over into tests
    // that run later in the same process.
    SetConfiguredZone(TimeZone{});
}

TEST(FcnLibraryTest, RegistrationHasEightArraysOf91Entries)
{
    CRegisterFcn& registry = GetNumsetDLL().GetRegFcn();
    EXPECT_EQ(registry.GetPackageName(), "NUMSET.DLL");
    // The count includes aliases: the two identities are registered under two identifiers each and
    // count twice.
    EXPECT_EQ(registry.GetRegCount(), 91u);

    const char* ids[] = {
        "LongLL",
        "LongFL",
        "FloatLF",
        "FloatFF",
        "PlusLL",
        "PlusFF",
        "MinusLL",
        "MinusFF",
        "RndLF",
        "RndFF",
        "PlusLLL",
        "PlusFFF",
        "MinusLLL",
        "MinusFFF",
        "MultiLLL",
        "MultiFFF",
        "DivideLLL",
        "DivideFFF",
        "ModuloLLL",
        "LogNegationLL",
        "LogNegationFL",
        "ShiftLeftLL",
        "ShiftRightLL",
        "RotLeftLL",
        "RotRightLL",
        "ShiftLeftLLL",
        "RotLeftLLL",
        "RotRightLLL",
        "ShiftRightLLL",
        "BitComplementLL",
        "BitwiseAndLLL",
        "BitwiseXorLLL",
        "BitwiseOrLLL",
        "LogicalAndLLL",
        "LogicalAndFFL",
        "LogicalOrLLL",
        "LogicalOrFFL",
        "IsEqualLLL",
        "IsEqualFFL",
        "IsLessLLL",
        "IsLessFFL",
        "IsLessEqualLLL",
        "IsLessEqualFFL",
        "IsGreaterLLL",
        "IsGreaterFFL",
        "IsGreaterEqualLLL",
        "IsGreaterEqualFFL",
        "IsDifferentLLL",
        "IsDifferentFFL",
        "MinFFF",
        "MinLLL",
        "MaxFFF",
        "MaxLLL",
        "SinRadFF",
        "SinusFF",
        "CosRadFF",
        "CosinusFF",
        "TgRadFF",
        "TangensFF",
        "CotgRadFF",
        "CotangensFF",
        "ArcSinRadFF",
        "ArcSinusFF",
        "ArcCosRadFF",
        "ArcCosinusFF",
        "ArcTgRadFF",
        "ArcTangensFF",
        "ArcCotgRadFF",
        "ArcCotangensFF",
        "ExpE_FF",
        "Exp10_FF",
        "LogE_FF",
        "Log10_FF",
        "LogBaseFFF",
        "FloatPowerFFF",
        "FloatSqrtFF",
        "FloatRoot3FF",
        "FloatPow2FF",
        "FloatPow3FF",
        "LongSecLL",
        "LongMinLL",
        "LongHourLL",
        "LongMDayLL",
        "LongMonLL",
        "LongYearLL",
        "LongWDayLL",
        "LongWDayCZLL",
        "LongYDayLL",
        "SetInvalid",
        "Clear",
        "IsValid",
    };
    // Together with the registered count above, this makes the list complete: 91 different
    // identifiers that are all found must be the whole registry. A new registration has to be
    // added here and to both counts.
    ASSERT_EQ(std::size(ids), 91u);
    for (const char* id : ids)
    {
        SCOPED_TRACE(id);
        // The package's own registry takes the bare identifier, unlike the global lookup, which
        // needs the package prefix.
        void* pointer = registry.GetFcn(id);
        ASSERT_NE(pointer, nullptr);
        // Every computation is stored under its own identifier, except the two identities,
        // which are stored under the identifier registered last.
        CString stored;
        // The reverse lookup goes from the address to an identifier and can return just one name
        // per address. That is the name a function object is stored under.
        ASSERT_EQ(CRegisterFcn::GetRegID(pointer, stored), 1);
        std::string expected = std::string("NUMSET.DLL\\") + id;
        // LongLL and PlusLL share one address, so looking up either pointer leads to PlusLL. The
        // same holds for FloatFF and PlusFF below.
        if (std::string(id) == "LongLL")
            expected = "NUMSET.DLL\\PlusLL";
        if (std::string(id) == "FloatFF")
            expected = "NUMSET.DLL\\PlusFF";
        EXPECT_EQ(stored.Str(), expected);
    }
    // The aliases must be the same address, not merely two functions that behave alike; the
    // expected identifiers in the loop above rest on this.
    EXPECT_EQ(registry.GetFcn("LongLL"), registry.GetFcn("PlusLL"));
    EXPECT_EQ(registry.GetFcn("FloatFF"), registry.GetFcn("PlusFF"));
}

TEST(FcnLibraryTest, PackageObjectsCarryTheirNamesClassesAttributesAndIdentifiers)
{
    using namespace numset;
    // One row for a package object. The id is the one found from the computation's address, which
    // is why fcnLongLL is listed with PlusLL.
    struct Case
    {
        CFcnBase* fcn;
        const char* name;
        CRuntimeClass* runtimeClass;
        // The value 1 marks a converting function, which accepts both long and float arguments; 0
        // marks one that accepts just the types in its name.
        DWORD attrib;
        const char* id;
    } cases[] = {
        {fcnLongLL, "fcnLongLL", RUNTIME_CLASS(CFcn1_LL), 0, "PlusLL"},
        {fcnPlusLL, "fcnPlusLL", RUNTIME_CLASS(CFcn1_LL), 0, "PlusLL"},
        {fcnLongFL, "fcnLongFL", RUNTIME_CLASS(CFcn1_FL), 0, "LongFL"},
        {fcnFloatLF, "fcnFloatLF", RUNTIME_CLASS(CFcn1_LF), 0, "FloatLF"},
        {fcnFloatFF, "fcnFloatFF", RUNTIME_CLASS(CFcn1_FF), 0, "PlusFF"},
        {fcnPlusFF, "fcnPlusFF", RUNTIME_CLASS(CFcn1_FF), 1, "PlusFF"},
        {fcnMinusFF, "fcnMinusFF", RUNTIME_CLASS(CFcn1_FF), 1, "MinusFF"},
        {fcnRndLF, "fcnRndLF", RUNTIME_CLASS(CFcn1_LF), 0, "RndLF"},
        {fcnPlusFFF, "fcnPlusFFF", RUNTIME_CLASS(CFcn2_FFF), 1, "PlusFFF"},
        {fcnDivideLLL, "fcnDivideLLL", RUNTIME_CLASS(CFcn2_LLL), 0, "DivideLLL"},
        {fcnDivideFFF, "fcnDivideFFF", RUNTIME_CLASS(CFcn2_FFF), 1, "DivideFFF"},
        {fcnModuloLLL, "fcnModuloLLL", RUNTIME_CLASS(CFcn2_LLL), 0, "ModuloLLL"},
        {fcnLogNegationFL, "fcnLogNegationFL", RUNTIME_CLASS(CFcn1_FL), 0, "LogNegationFL"},
        {fcnLogicalAndFFL, "fcnLogicalAndFFL", RUNTIME_CLASS(CFcn2_FFL), 1, "LogicalAndFFL"},
        {fcnIsDifferentFFL, "fcnIsDifferentFFL", RUNTIME_CLASS(CFcn2_FFL), 1, "IsDifferentFFL"},
        {fcnMinFFF, "fcnMinFFF", RUNTIME_CLASS(CFcn2_FFF), 1, "MinFFF"},
        {fcnMaxLLL, "fcnMaxLLL", RUNTIME_CLASS(CFcn2_LLL), 0, "MaxLLL"},
        {fcnSinusFF, "fcnSinusFF", RUNTIME_CLASS(CFcn1_FF), 0, "SinusFF"},
        {fcnLogBaseFFF, "fcnLogBaseFFF", RUNTIME_CLASS(CFcn2_FFF), 0, "LogBaseFFF"},
        {fcnLongYDayLL, "fcnLongYDayLL", RUNTIME_CLASS(CFcn1_LL), 0, "LongYDayLL"},
        {SetInvalid, "SetInvalid", RUNTIME_CLASS(CFcn1_NoReturn), 0, "SetInvalid"},
        {SetInvalid1, "SetInvalid1", RUNTIME_CLASS(CFcn1_NoReturn), 0, "SetInvalid"},
        {Clear1, "Clear1", RUNTIME_CLASS(CFcn1_NoReturn), 0, "Clear"},
        {IsValid, "IsValid", RUNTIME_CLASS(CFcn1_Return), 0, "IsValid"},
        {ConstPi_F, "ConstPi_F", RUNTIME_CLASS(CFcn0_F), 0, ""},
        {GetTimeL, "GetTimeL", RUNTIME_CLASS(CFcn0_L_GetTime), 0, ""},
        {GetTickCountL, "GetTickCountL", RUNTIME_CLASS(CFcn0_L_GetTickCount), 0, ""},
        {SetInvalidN, "SetInvalidN", RUNTIME_CLASS(CFcnN_NoReturn), 0, ""},
        {ClearN, "ClearN", RUNTIME_CLASS(CFcnN_NoReturn), 0, ""},
        {SetN, "SetN", RUNTIME_CLASS(CFcnN_AssignNoReturn), 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fcn->GetFcnName(), c.name);
        EXPECT_EQ(c.fcn->GetRuntimeClass(), c.runtimeClass);
        EXPECT_EQ(c.fcn->GetAttrib(), c.attrib);
        // A row without an identifier expects an empty text, not a package prefix with nothing
        // after it. These are the functions without arguments and those with a variable number of
        // them.
        const std::string id = *c.id ? std::string("NUMSET.DLL\\") + c.id : std::string();
        EXPECT_EQ(c.fcn->GetFcnID().Str(), id);
        // The index is searched by name and class together and must return the very same object,
        // not an equal copy.
        EXPECT_EQ(FindNumsetFcn(c.name, c.runtimeClass), c.fcn);
    }
    // The functions for a variable number of arguments refer to a one-argument function as their
    // element, and it must be the package's own object.
    EXPECT_EQ(SetInvalidN->GetElement(), SetInvalid1.Get());
    EXPECT_EQ(ClearN->GetElement(), Clear1.Get());
    // The forbidden value is the divisor that the object refuses before execution. The computation
    // behind it would still return 0 for such a divisor.
    EXPECT_EQ(fcnDivideLLL->GetForbiddenValue(), 0);
    EXPECT_EQ(fcnDivideFFF->GetForbiddenValue(), 0.0f);
    EXPECT_EQ(static_cast<CFloatConst*>(ConstPi_F->GetConstant())->GetFloat(),
              std::bit_cast<float>(0x40490FDBu));
    EXPECT_EQ(static_cast<CFloatConst*>(ConstE_F->GetConstant())->GetFloat(),
              std::bit_cast<float>(0x402DF854u));
    // The time is read anew at each execution, so there is no constant to hand out, unlike
    // ConstPi_F and ConstE_F.
    EXPECT_EQ(GetTimeL->GetConstant(), nullptr);
    // The index knows the named constants of the operator set and nothing of another class.
    EXPECT_NE(FindNumsetFcn("DWORD_MAX", RUNTIME_CLASS(CFcn0_L)), nullptr);
    EXPECT_NE(FindNumsetFcn("FLT_MIN", RUNTIME_CLASS(CFcn0_F)), nullptr);
    // The name exists, but for a class with long arguments, so the search must fail and not return
    // an object the caller would cast wrongly.
    EXPECT_EQ(FindNumsetFcn("fcnPlusLLL", RUNTIME_CLASS(CFcn2_FFF)), nullptr);
    EXPECT_EQ(FindNumsetFcn("fcnNoSuch", RUNTIME_CLASS(CFcn2_LLL)), nullptr);
}
