// CArgLFWithOper: the operations of generated code. Long arithmetic wraps modulo 2^32 as
// the processor's does (it is written on unsigned values, since signed overflow is
// undefined in C++), and the one quotient that does not fit, the smallest long divided
// by -1, gives the smallest long with remainder 0 instead of trapping.
#include "engine/evalcore/ArgLFWithOper.h"

#include "engine/evalcore/LongFloat.h"
#include "engine/evalcore/LongFloatMath.h"

#include <climits>
#include <cstdint>

// Computes arithmetic, comparisons, logic and bit operations on values that are long or float, and
// answers with an invalid result when an operand is missing or invalid. The named methods hold the
// rules: the five arithmetic ones go through Arithmetic, which stays long for two longs and uses
// float otherwise, and the other binary ones go through OnLongs, which works on GetLong values.
// The binary operators are macro-made wrappers that box a plain number into a CLongFloat and call
// the named method. Only ++ and -- write to their operand.
IMPLEMENT_DYNAMIC(CArgLFWithOper, CArgLFBase)

namespace
{
using U32 = std::uint32_t;

// Takes an unsigned result back to the signed long with the same 32 bits: 2147483647 + 1 is
// 0x80000000 and becomes -2147483648.
LONG Wrap(U32 value)
{
    return static_cast<LONG>(value);
}

bool BothLong(CArgLFBase* a, CArgLFBase* b)
{
    // Calls through both pointers without a null test, so BothValid has to succeed first, as it
    // does in Arithmetic.
    return !a->IsFloat() && !b->IsFloat();
}

bool BothValid(CArgLFBase* a, CArgLFBase* b)
{
    // b is tested before any call through it; a is the object the operation runs on and is not
    // tested for null.
    return b && a->IsValid() && b->IsValid();
}

CLongFloat Long(LONG value)
{
    return CLongFloat(value, 1);
}

CLongFloat Float(float value)
{
    return CLongFloat(value, 1);
}

CLongFloat Truth(bool value)
{
    return Long(value ? 1 : 0);
}

// A binary operation on the long values of both operands.
template <class Op> CLongFloat OnLongs(CArgLFBase* a, CArgLFBase* b, Op op)
{
    // A float operand is not refused. Its GetLong value is used, so even the comparisons see what
    // GetLong makes of a float and not the float itself.
    if (!BothValid(a, b))
        return CLongFloat::Invalid();
    return op(a->GetLong(), b->GetLong());
}

// A binary arithmetic operation: long for two longs, float otherwise.
template <class LongOp, class FloatOp>
CLongFloat Arithmetic(CArgLFBase* a, CArgLFBase* b, LongOp longOp, FloatOp floatOp)
{
    if (!BothValid(a, b))
        return CLongFloat::Invalid();
    if (BothLong(a, b))
        return longOp(a->GetLong(), b->GetLong());
    // One float operand is enough to get here; the long one is then read through its own GetFloat,
    // so 7 divided by 2.0f is a float division.
    return floatOp(a->GetFloat(), b->GetFloat());
}
} // namespace

CLongFloat CArgLFWithOper::Add(CArgLFBase* other)
{
    return Arithmetic(
        this, other, [](LONG x, LONG y) { return Long(Wrap(U32(x) + U32(y))); },
        [](float x, float y) { return Float(x + y); });
}

CLongFloat CArgLFWithOper::Subtract(CArgLFBase* other)
{
    // Wraps at the lower end too: -2147483648 - 1 gives 2147483647.
    return Arithmetic(
        this, other, [](LONG x, LONG y) { return Long(Wrap(U32(x) - U32(y))); },
        [](float x, float y) { return Float(x - y); });
}

CLongFloat CArgLFWithOper::Multiply(CArgLFBase* other)
{
    // Only the low 32 bits of a long product remain: 65536 * 65536 is 2^32 and gives 0.
    return Arithmetic(
        this, other, [](LONG x, LONG y) { return Long(Wrap(U32(x) * U32(y))); },
        [](float x, float y) { return Float(x * y); });
}

CLongFloat CArgLFWithOper::Divide(CArgLFBase* other)
{
    // The float branch also treats -0.0f as zero, since it compares equal to 0.0f, so neither zero
    // yields an infinity.
    return Arithmetic(
        this, other,
        [](LONG x, LONG y) {
            // Must precede the division, which is undefined for a zero divisor; the caller gets an
            // invalid result instead.
            if (y == 0)
                return CLongFloat::Invalid();
            if (x == INT_MIN && y == -1)
                return Long(INT_MIN);
            // Rounds toward zero: -7 / 2 gives -3.
            return Long(x / y);
        },
        [](float x, float y) { return y == 0.0f ? CLongFloat::Invalid() : Float(x / y); });
}

CLongFloat CArgLFWithOper::Modulo(CArgLFBase* other)
{
    // The leading :: reaches the free Modulo functions; without it the name would find this
    // member, which takes a single pointer. Zero divisors are turned into an invalid result before
    // either function is called.
    return Arithmetic(
        this, other, [](LONG x, LONG y) { return y == 0 ? CLongFloat::Invalid() : Long(::Modulo(x, y)); },
        [](float x, float y) { return y == 0.0f ? CLongFloat::Invalid() : Float(::Modulo(x, y)); });
}

CLongFloat CArgLFWithOper::LogOr(CArgLFBase* other)
{
    // There is no short circuit: both operands are checked for validity first, so a true left side
    // with an invalid right side gives an invalid result, not 1. LogAnd behaves the same way with
    // a false left side.
    return OnLongs(this, other, [](LONG x, LONG y) { return Truth(x != 0 || y != 0); });
}

CLongFloat CArgLFWithOper::LogAnd(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Truth(x != 0 && y != 0); });
}

CLongFloat CArgLFWithOper::IsEqual(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Truth(x == y); });
}

CLongFloat CArgLFWithOper::IsDifferent(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Truth(x != y); });
}

CLongFloat CArgLFWithOper::IsLess(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Truth(x < y); });
}

CLongFloat CArgLFWithOper::IsLessEqual(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Truth(x <= y); });
}

CLongFloat CArgLFWithOper::IsGreater(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Truth(x > y); });
}

CLongFloat CArgLFWithOper::IsGreaterEqual(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Truth(x >= y); });
}

CLongFloat CArgLFWithOper::ShiftLeft(CArgLFBase* other)
{
    // The count is taken modulo 32, because C++ leaves shifts by 32 or more undefined: a count of
    // 33 shifts by 1, and -1 shifts by 31. The shift is done on unsigned bits, so 1 shifted by 31
    // gives -2147483648.
    return OnLongs(this, other, [](LONG x, LONG y) { return Long(Wrap(U32(x) << (U32(y) & 31u))); });
}

CLongFloat CArgLFWithOper::ShiftRight(CArgLFBase* other)
{
    // x stays signed here, so the sign bit is copied in from the left: -8 shifted by 1 gives -4.
    // The count is masked as in ShiftLeft.
    return OnLongs(this, other, [](LONG x, LONG y) { return Long(x >> (U32(y) & 31u)); });
}

CLongFloat CArgLFWithOper::BitwiseAnd(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Long(x & y); });
}

CLongFloat CArgLFWithOper::BitwiseXor(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Long(x ^ y); });
}

CLongFloat CArgLFWithOper::BitwiseOr(CArgLFBase* other)
{
    return OnLongs(this, other, [](LONG x, LONG y) { return Long(x | y); });
}

CLongFloat CArgLFWithOper::LogNot()
{
    // Tests the GetLong value for a float as well, in line with LogOr and LogAnd.
    return IsValid() ? Truth(GetLong() == 0) : CLongFloat::Invalid();
}

CLongFloat CArgLFWithOper::BitwiseNot()
{
    return IsValid() ? Long(~GetLong()) : CLongFloat::Invalid();
}

CLongFloat CArgLFWithOper::UnaryPlus()
{
    if (!IsValid())
        return CLongFloat::Invalid();
    // Yields a separate value of the same kind as the operand; ++ and -- use it to build their
    // result.
    return IsFloat() ? Float(GetFloat()) : Long(GetLong());
}

CLongFloat CArgLFWithOper::UnaryMinus()
{
    if (!IsValid())
        return CLongFloat::Invalid();
    // Subtracting from unsigned 0 avoids signed overflow: -2147483648 has no positive counterpart
    // and gives itself.
    return IsFloat() ? Float(-GetFloat()) : Long(Wrap(0u - U32(GetLong())));
}

// These operators are const while the named methods are not, so the call goes through Self(). The
// right side is copied or boxed into a local because the named methods take a non-const pointer;
// the local lives until the result has been returned by value.
#define KORVO_LF_BINARY_OPERATOR(op, named)                                                                  \
    CLongFloat CArgLFWithOper::operator op(const CLongFloat& other) const                                    \
    {                                                                                                        \
        CLongFloat right(other);                                                                             \
        return Self()->named(&right);                                                                        \
    }                                                                                                        \
    CLongFloat CArgLFWithOper::operator op(LONG other) const                                                 \
    {                                                                                                        \
        CLongFloat right(other, 1);                                                                          \
        return Self()->named(&right);                                                                        \
    }                                                                                                        \
    CLongFloat CArgLFWithOper::operator op(float other) const                                                \
    {                                                                                                        \
        CLongFloat right(other, 1);                                                                          \
        return Self()->named(&right);                                                                        \
    }
// Overloaded || and && evaluate both operand expressions, unlike the built-in ones, so the left
// side cannot guard a call or an increment on the right.
KORVO_LF_BINARY_OPERATOR(+, Add)
KORVO_LF_BINARY_OPERATOR(-, Subtract)
KORVO_LF_BINARY_OPERATOR(*, Multiply)
KORVO_LF_BINARY_OPERATOR(/, Divide)
KORVO_LF_BINARY_OPERATOR(%, Modulo)
KORVO_LF_BINARY_OPERATOR(||, LogOr)
KORVO_LF_BINARY_OPERATOR(&&, LogAnd)
KORVO_LF_BINARY_OPERATOR(==, IsEqual)
KORVO_LF_BINARY_OPERATOR(!=, IsDifferent)
KORVO_LF_BINARY_OPERATOR(<, IsLess)
KORVO_LF_BINARY_OPERATOR(<=, IsLessEqual)
KORVO_LF_BINARY_OPERATOR(>, IsGreater)
KORVO_LF_BINARY_OPERATOR(>=, IsGreaterEqual)
KORVO_LF_BINARY_OPERATOR(<<, ShiftLeft)
KORVO_LF_BINARY_OPERATOR(>>, ShiftRight)
KORVO_LF_BINARY_OPERATOR(&, BitwiseAnd)
KORVO_LF_BINARY_OPERATOR(^, BitwiseXor)
KORVO_LF_BINARY_OPERATOR(|, BitwiseOr)
#undef KORVO_LF_BINARY_OPERATOR

CLongFloat CArgLFWithOper::operator!() const
{
    return Self()->LogNot();
}

CLongFloat CArgLFWithOper::operator~() const
{
    return Self()->BitwiseNot();
}

CLongFloat CArgLFWithOper::operator+() const
{
    return Self()->UnaryPlus();
}

CLongFloat CArgLFWithOper::operator-() const
{
    return Self()->UnaryMinus();
}

CLongFloat CArgLFWithOper::operator++()
{
    // An invalid operand is left unwritten, so incrementing does not make it valid.
    if (!IsValid())
        return CLongFloat::Invalid();
    // The operand keeps its kind. A float of 16777216 or more may not change, since adding 1 can
    // round back to the same value; a long wraps from 2147483647 to -2147483648.
    if (IsFloat())
        SetFloat(GetFloat() + 1.0f);
    else
        SetLong(Wrap(U32(GetLong()) + 1u));
    // Reads the operand again after the write, so the result shows what the setter stored. It is a
    // copy, and changing it does not reach the operand.
    return UnaryPlus();
}

CLongFloat CArgLFWithOper::operator--()
{
    if (!IsValid())
        return CLongFloat::Invalid();
    // Mirrors operator++: a long of -2147483648 wraps to 2147483647.
    if (IsFloat())
        SetFloat(GetFloat() - 1.0f);
    else
        SetLong(Wrap(U32(GetLong()) - 1u));
    return UnaryPlus();
}

// Covers a plain number on the left. It is boxed as the left operand, so the order is kept: 10 - x
// calls Subtract on the boxed 10 with x as argument. The temporary lives until the return
// expression is done. The const_cast is needed for the non-const parameter; the named binary
// methods call no setter on it.
#define KORVO_LF_FREE_OPERATOR(op, named)                                                                    \
    CLongFloat operator op(LONG left, const CArgLFWithOper& right)                                           \
    {                                                                                                        \
        return CLongFloat(left, 1).named(const_cast<CArgLFWithOper*>(&right));                               \
    }                                                                                                        \
    CLongFloat operator op(float left, const CArgLFWithOper& right)                                          \
    {                                                                                                        \
        return CLongFloat(left, 1).named(const_cast<CArgLFWithOper*>(&right));                               \
    }
// Holds the same operators as the member list above; one added to a single list would accept a
// plain number on one side only.
KORVO_LF_FREE_OPERATOR(+, Add)
KORVO_LF_FREE_OPERATOR(-, Subtract)
KORVO_LF_FREE_OPERATOR(*, Multiply)
KORVO_LF_FREE_OPERATOR(/, Divide)
KORVO_LF_FREE_OPERATOR(%, Modulo)
KORVO_LF_FREE_OPERATOR(||, LogOr)
KORVO_LF_FREE_OPERATOR(&&, LogAnd)
KORVO_LF_FREE_OPERATOR(==, IsEqual)
KORVO_LF_FREE_OPERATOR(!=, IsDifferent)
KORVO_LF_FREE_OPERATOR(<, IsLess)
KORVO_LF_FREE_OPERATOR(<=, IsLessEqual)
KORVO_LF_FREE_OPERATOR(>, IsGreater)
KORVO_LF_FREE_OPERATOR(>=, IsGreaterEqual)
KORVO_LF_FREE_OPERATOR(<<, ShiftLeft)
KORVO_LF_FREE_OPERATOR(>>, ShiftRight)
KORVO_LF_FREE_OPERATOR(&, BitwiseAnd)
KORVO_LF_FREE_OPERATOR(^, BitwiseXor)
KORVO_LF_FREE_OPERATOR(|, BitwiseOr)
#undef KORVO_LF_FREE_OPERATOR
