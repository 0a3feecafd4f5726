// The operations of generated code: long and float arithmetic, zero divisors, comparisons
// and logic on the long values, shifts modulo 32, invalid operands, the unary operations,
// increments, and the operator forms with a number on either side.
#include "engine/evalcore/ArgLFWithOper.h"

#include "engine/evalcore/LongFloat.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace
{
// Runs the arithmetic, comparison, logic and shift operations on long/float values, first by their
// named methods, then as operators. L and F build valid operands, and Check compares a result with
// an Expect made by Long, Float or kInvalid. Results are long when both operands are long;
// arithmetic with a float gives a float, while comparisons, logic, shifts and bit operations work
// on the long values and give a long.
CLongFloat L(LONG value)
{
    return CLongFloat(value, 1);
}

CLongFloat F(float value)
{
    return CLongFloat(value, 1);
}

// A double holds each 32-bit long and each float exactly, so one field serves both kinds of
// result.
struct Expect
{
    bool valid;
    bool isLong;
    double value;
};

// The result type is checked before the value, so a float 3 does not pass for a long 3. For an
// expected invalid result only the validity is compared; the type and value in kInvalid are not
// looked at.
void Check(CLongFloat result, Expect expected)
{
    EXPECT_EQ(result.IsValid() != 0, expected.valid);
    if (!expected.valid)
        return;
    EXPECT_EQ(result.IsLng() != 0, expected.isLong);
    if (expected.isLong)
        EXPECT_EQ(result.GetLong(), static_cast<LONG>(expected.value));
    else
        EXPECT_FLOAT_EQ(result.GetFloat(), static_cast<float>(expected.value));
}

const Expect kInvalid{false, true, 0};
Expect Long(double value)
{
    return {true, true, value};
}
Expect Float(double value)
{
    return {true, false, value};
}

using Named = CLongFloat (CArgLFWithOper::*)(CArgLFBase*);
} // namespace

TEST(ArgLFWithOperTest, BinaryOperationsByTheTypesOfTheirOperands)
{
    // Comparisons and logic first cut floats to longs: 1.5 and 1.7 both become 1 and are equal,
    // and -2.5 becomes -2. Shift counts use their low five bits: 33 gives 1, -1 gives 31 and 36
    // gives 4. The smallest long divided by -1 needs its own handling, because the quotient does
    // not fit and the plain C++ division is undefined.
    const struct
    {
        const char* name;
        Named op;
        CLongFloat x, y;
        Expect expected;
    } cases[] = {
        {"7 / 2 is the long 3", &CArgLFWithOper::Divide, L(7), L(2), Long(3)},
        {"7 / 2.0 is the float 3.5", &CArgLFWithOper::Divide, L(7), F(2.0f), Float(3.5)},
        {"-7 / 2 cuts toward zero", &CArgLFWithOper::Divide, L(-7), L(2), Long(-3)},
        {"long / 0", &CArgLFWithOper::Divide, L(7), L(0), kInvalid},
        {"float / 0.0", &CArgLFWithOper::Divide, F(7.5f), F(0.0f), kInvalid},
        {"float / -0.0", &CArgLFWithOper::Divide, F(7.5f), F(-0.0f), kInvalid},
        {"float / long 0", &CArgLFWithOper::Divide, F(7.5f), L(0), kInvalid},
        {"the smallest long / -1 does not trap", &CArgLFWithOper::Divide, L(INT_MIN), L(-1), Long(INT_MIN)},
        {"7 + 2", &CArgLFWithOper::Add, L(7), L(2), Long(9)},
        {"long + float", &CArgLFWithOper::Add, L(7), F(0.5f), Float(7.5)},
        {"long overflow wraps", &CArgLFWithOper::Add, L(INT_MAX), L(1), Long(INT_MIN)},
        {"7 - 2.5", &CArgLFWithOper::Subtract, L(7), F(2.5f), Float(4.5)},
        {"-3 * 4", &CArgLFWithOper::Multiply, L(-3), L(4), Long(-12)},
        {"1.5 * 1.5", &CArgLFWithOper::Multiply, F(1.5f), F(1.5f), Float(2.25)},
        {"17 % 5", &CArgLFWithOper::Modulo, L(17), L(5), Long(2)},
        {"-17 % 5 keeps the sign of the dividend", &CArgLFWithOper::Modulo, L(-17), L(5), Long(-2)},
        {"7.5 % 2.0", &CArgLFWithOper::Modulo, F(7.5f), F(2.0f), Float(1.5)},
        {"7.5 % 0.0", &CArgLFWithOper::Modulo, F(7.5f), F(0.0f), kInvalid},
        {"7 % 0", &CArgLFWithOper::Modulo, L(7), L(0), kInvalid},
        {"the smallest long % -1", &CArgLFWithOper::Modulo, L(INT_MIN), L(-1), Long(0)},
        {"1.5 == 1.7 compares the long values", &CArgLFWithOper::IsEqual, F(1.5f), F(1.7f), Long(1)},
        {"2 == 2.9", &CArgLFWithOper::IsEqual, L(2), F(2.9f), Long(1)},
        {"1.5 != 1.7", &CArgLFWithOper::IsDifferent, F(1.5f), F(1.7f), Long(0)},
        {"1.2 < 1.9", &CArgLFWithOper::IsLess, F(1.2f), F(1.9f), Long(0)},
        {"1 < 2", &CArgLFWithOper::IsLess, L(1), L(2), Long(1)},
        {"2 <= 2", &CArgLFWithOper::IsLessEqual, L(2), L(2), Long(1)},
        {"3 > 2", &CArgLFWithOper::IsGreater, L(3), L(2), Long(1)},
        {"-2.5 >= -2", &CArgLFWithOper::IsGreaterEqual, F(-2.5f), L(-2), Long(1)},
        {"0.5 || 0 is false: 0.5 is the long 0", &CArgLFWithOper::LogOr, F(0.5f), L(0), Long(0)},
        {"5 || 0", &CArgLFWithOper::LogOr, L(5), L(0), Long(1)},
        {"5 && -1", &CArgLFWithOper::LogAnd, L(5), L(-1), Long(1)},
        {"5 && 0", &CArgLFWithOper::LogAnd, L(5), L(0), Long(0)},
        {"1 << 4", &CArgLFWithOper::ShiftLeft, L(1), L(4), Long(16)},
        {"1 << 33 shifts by 1", &CArgLFWithOper::ShiftLeft, L(1), L(33), Long(2)},
        {"1 << -1 shifts by 31", &CArgLFWithOper::ShiftLeft, L(1), L(-1), Long(INT_MIN)},
        {"-16 >> 2 keeps the sign", &CArgLFWithOper::ShiftRight, L(-16), L(2), Long(-4)},
        {"256 >> 36 shifts by 4", &CArgLFWithOper::ShiftRight, L(256), L(36), Long(16)},
        {"12.9 & 10", &CArgLFWithOper::BitwiseAnd, F(12.9f), L(10), Long(8)},
        {"12 ^ 10", &CArgLFWithOper::BitwiseXor, L(12), L(10), Long(6)},
        {"12 | 3", &CArgLFWithOper::BitwiseOr, L(12), L(3), Long(15)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The operations are called through non-const member pointers and take a non-const
        // operand, so they need copies of the const table entries.
        CLongFloat x(c.x), y(c.y);
        Check((x.*c.op)(&y), c.expected);
    }
}

TEST(ArgLFWithOperTest, AnInvalidOperandMakesEveryResultInvalid)
{
    // The list has to be extended by hand when a binary operation is added; nothing else here
    // would notice one that ignores validity.
    const Named binary[] = {&CArgLFWithOper::Add,
                            &CArgLFWithOper::Subtract,
                            &CArgLFWithOper::Multiply,
                            &CArgLFWithOper::Divide,
                            &CArgLFWithOper::Modulo,
                            &CArgLFWithOper::LogOr,
                            &CArgLFWithOper::LogAnd,
                            &CArgLFWithOper::IsEqual,
                            &CArgLFWithOper::IsDifferent,
                            &CArgLFWithOper::IsLess,
                            &CArgLFWithOper::IsLessEqual,
                            &CArgLFWithOper::IsGreater,
                            &CArgLFWithOper::IsGreaterEqual,
                            &CArgLFWithOper::ShiftLeft,
                            &CArgLFWithOper::ShiftRight,
                            &CArgLFWithOper::BitwiseAnd,
                            &CArgLFWithOper::BitwiseXor,
                            &CArgLFWithOper::BitwiseOr};
    for (std::size_t i = 0; i < std::size(binary); ++i)
    {
        SCOPED_TRACE(i);
        // The invalid operands hold 3 and 2.0, not 0, so an invalid quotient can come only from
        // the validity flag and not from the zero divisor rule.
        CLongFloat valid(LONG{3}, 1), invalid(LONG{3}, 0), invalidFloat(2.0f, 0);
        Check((valid.*binary[i])(&invalid), kInvalid);
        Check((invalid.*binary[i])(&valid), kInvalid);
        Check((invalidFloat.*binary[i])(&invalidFloat), kInvalid);
        // A null operand counts as an invalid one and must not be dereferenced.
        Check((valid.*binary[i])(nullptr), kInvalid);
    }
    CLongFloat invalid(2.5f, 0);
    Check(invalid.LogNot(), kInvalid);
    Check(invalid.BitwiseNot(), kInvalid);
    Check(invalid.UnaryPlus(), kInvalid);
    Check(invalid.UnaryMinus(), kInvalid);
    // The invalid result is the one invalid value: an invalid long 0.
    const CLongFloat result = invalid.UnaryMinus();
    // The operand was an invalid float 2.5, yet the result is a long 0: neither the type nor the
    // value of the operand is carried over.
    CLongFloat copy(result);
    EXPECT_EQ(copy.IsLng(), 1);
    EXPECT_EQ(copy.GetLong(), 0);
}

TEST(ArgLFWithOperTest, UnaryOperationsAndIncrements)
{
    Check(L(0).LogNot(), Long(1));
    // The test for zero is made on the long value, and 0.5 cut to a long is 0.
    Check(F(0.5f).LogNot(), Long(1));
    Check(L(-3).LogNot(), Long(0));
    Check(L(0).BitwiseNot(), Long(-1));
    Check(F(2.5f).UnaryPlus(), Float(2.5));
    Check(F(2.5f).UnaryMinus(), Float(-2.5));
    // The negated smallest long does not fit into a long, so it wraps back to itself.
    Check(L(INT_MIN).UnaryMinus(), Long(INT_MIN));
    Check(-L(4), Long(-4));
    Check(+F(1.25f), Float(1.25));
    Check(!L(4), Long(0));
    Check(~L(5), Long(-6));

    // Prefix increments store the new value in the value's own type and give it back.
    CLongFloat n(LONG{41}, 1), f(0.5f, 1), top(LONG{INT_MAX}, 1), gone(LONG{7}, 0);
    // Each increment is checked twice, once for the value it gives back and once for the value
    // left in the object.
    Check(++n, Long(42));
    Check(n, Long(42));
    Check(--f, Float(-0.5));
    Check(f, Float(-0.5));
    Check(++top, Long(INT_MIN));
    // An invalid value stays as it was.
    Check(++gone, kInvalid);
    EXPECT_EQ(gone.IsValid(), 0);
    // The returned value is invalid, but the object keeps its 7 and is not replaced by the invalid
    // long 0.
    EXPECT_EQ(gone.GetLong(), 7);
}

TEST(ArgLFWithOperTest, OperatorFormsTakeAValueOrANumberOnEitherSide)
{
    // The operands are const, so these lines also require that the operator forms leave them
    // unchanged and accept const values.
    const CLongFloat seven(LONG{7}, 1), half(0.5f, 1), invalid(LONG{1}, 0);
    Check(seven / 2, Long(3));
    // The C++ type of the number decides the kind of operation: 2 keeps the division long and
    // gives 3, while 2.0f makes it a float division and gives 3.5.
    Check(seven / 2.0f, Float(3.5));
    Check(seven / half, Float(14));
    Check(seven / 0, kInvalid);
    Check(seven % 4, Long(3));
    Check(seven == 7.9f, Long(1));
    Check(seven != 7, Long(0));
    Check(seven < 8, Long(1));
    // 6.5 is cut to 6 before the comparison, and 7 <= 6 is false.
    Check(seven <= 6.5f, Long(0));
    Check(seven > half, Long(1));
    Check(seven >= 7, Long(1));
    Check(seven << 1, Long(14));
    Check(seven >> 1, Long(3));
    // The parentheses keep the steps apart: 7 & 3 is 3, and 3 | 8 is 11.
    Check((seven & 3) | 8, Long(11));
    Check(seven ^ 1, Long(6));
    // Overloaded || and && evaluate both operands, unlike the built-in ones, so the right side is
    // not skipped when the left already decides.
    Check(seven || 0, Long(1));
    Check(seven && 0, Long(0));
    Check(seven + invalid, kInvalid);
    Check(seven - 10, Long(-3));
    Check(half * 4, Float(2));

    // A number on the left.
    Check(7 / CLongFloat(LONG{2}, 1), Long(3));
    Check(7.0f / CLongFloat(LONG{2}, 1), Float(3.5));
    Check(1 - half, Float(0.5));
    Check(3 * seven, Long(21));
    Check(15 % seven, Long(1));
    Check(1.5f == CLongFloat(1.7f, 1), Long(1));
    Check(2 != seven, Long(1));
    Check(2 < seven, Long(1));
    Check(8 <= seven, Long(0));
    Check(8 > seven, Long(1));
    Check(7 >= seven, Long(1));
    // The number on the left is the one shifted: 1 << 7 is 128, and below, 1024 >> 7 is 8.
    Check(1 << seven, Long(128));
    Check(1024 >> seven, Long(8));
    Check(6 & seven, Long(6));
    Check(6 ^ seven, Long(1));
    Check(8 | seven, Long(15));
    Check(0 || seven, Long(1));
    Check(0 && seven, Long(0));
    Check(1 + invalid, kInvalid);
    // The zero divisor rule also holds for a number on the left, here with a float zero.
    Check(5 / CLongFloat(0.0f, 1), kInvalid);
}
