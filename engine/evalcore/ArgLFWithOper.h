// CArgLFWithOper: the operators of generated code on long/float values with a validity flag.
// Every operation gives a new CLongFloat: long when both operands are long, float otherwise
// for the arithmetic; long 1 or 0 from the long values for the logical operations and the
// comparisons (so the floats 1.5 and 1.7 compare equal); invalid when an operand is invalid
// or a divisor is zero.
#pragma once

#include "engine/evalcore/ArgLFBase.h"

class CLongFloat;

class CArgLFWithOper : public CArgLFBase
{
    DECLARE_DYNAMIC(CArgLFWithOper)
public:
    CLongFloat Add(CArgLFBase* other);
    CLongFloat Subtract(CArgLFBase* other);
    CLongFloat Multiply(CArgLFBase* other);
    CLongFloat Divide(CArgLFBase* other);
    CLongFloat Modulo(CArgLFBase* other);
    CLongFloat LogOr(CArgLFBase* other);
    CLongFloat LogAnd(CArgLFBase* other);
    CLongFloat IsEqual(CArgLFBase* other);
    CLongFloat IsDifferent(CArgLFBase* other);
    CLongFloat IsLess(CArgLFBase* other);
    CLongFloat IsLessEqual(CArgLFBase* other);
    CLongFloat IsGreater(CArgLFBase* other);
    CLongFloat IsGreaterEqual(CArgLFBase* other);
    // The shift count is the other's long value modulo 32; the right shift keeps the sign.
    CLongFloat ShiftLeft(CArgLFBase* other);
    CLongFloat ShiftRight(CArgLFBase* other);
    CLongFloat BitwiseAnd(CArgLFBase* other);
    CLongFloat BitwiseXor(CArgLFBase* other);
    CLongFloat BitwiseOr(CArgLFBase* other);
    CLongFloat LogNot();
    CLongFloat BitwiseNot();
    CLongFloat UnaryPlus();
    CLongFloat UnaryMinus();

    // The operator forms; the right operand is a value, a valid long or a valid float.
#define KORVO_LF_BINARY_OPERATOR(op)                                                                         \
    CLongFloat operator op(const CLongFloat& other) const;                                                   \
    CLongFloat operator op(LONG other) const;                                                                \
    CLongFloat operator op(float other) const;
    KORVO_LF_BINARY_OPERATOR(+)
    KORVO_LF_BINARY_OPERATOR(-)
    KORVO_LF_BINARY_OPERATOR(*)
    KORVO_LF_BINARY_OPERATOR(/)
    KORVO_LF_BINARY_OPERATOR(%)
    KORVO_LF_BINARY_OPERATOR(||)
    KORVO_LF_BINARY_OPERATOR(&&)
    KORVO_LF_BINARY_OPERATOR(==)
    KORVO_LF_BINARY_OPERATOR(!=)
    KORVO_LF_BINARY_OPERATOR(<)
    KORVO_LF_BINARY_OPERATOR(<=)
    KORVO_LF_BINARY_OPERATOR(>)
    KORVO_LF_BINARY_OPERATOR(>=)
    KORVO_LF_BINARY_OPERATOR(<<)
    KORVO_LF_BINARY_OPERATOR(>>)
    KORVO_LF_BINARY_OPERATOR(&)
    KORVO_LF_BINARY_OPERATOR(^)
    KORVO_LF_BINARY_OPERATOR(|)
#undef KORVO_LF_BINARY_OPERATOR
    CLongFloat operator!() const;
    CLongFloat operator~() const;
    CLongFloat operator+() const;
    CLongFloat operator-() const;
    // Adds or subtracts 1 in the value's own type, stores it and gives the new value; an
    // invalid value stays as it is and gives an invalid result.
    CLongFloat operator++();
    CLongFloat operator--();

protected:
    CArgLFWithOper() = default;
    CArgLFWithOper(const CArgLFWithOper&) = default;
    CArgLFWithOper& operator=(const CArgLFWithOper&) = default;

private:
    CArgLFWithOper* Self() const
    {
        return const_cast<CArgLFWithOper*>(this);
    }
};

// The operators with a long or a float on the left and a value or an argument on the right.
// (The right operand is taken as the common base, so that C++'s reversed comparisons never
// fit better than these.)
#define KORVO_LF_FREE_OPERATOR(op)                                                                           \
    CLongFloat operator op(LONG left, const CArgLFWithOper& right);                                          \
    CLongFloat operator op(float left, const CArgLFWithOper& right);
KORVO_LF_FREE_OPERATOR(+)
KORVO_LF_FREE_OPERATOR(-)
KORVO_LF_FREE_OPERATOR(*)
KORVO_LF_FREE_OPERATOR(/)
KORVO_LF_FREE_OPERATOR(%)
KORVO_LF_FREE_OPERATOR(||)
KORVO_LF_FREE_OPERATOR(&&)
KORVO_LF_FREE_OPERATOR(==)
KORVO_LF_FREE_OPERATOR(!=)
KORVO_LF_FREE_OPERATOR(<)
KORVO_LF_FREE_OPERATOR(<=)
KORVO_LF_FREE_OPERATOR(>)
KORVO_LF_FREE_OPERATOR(>=)
KORVO_LF_FREE_OPERATOR(<<)
KORVO_LF_FREE_OPERATOR(>>)
KORVO_LF_FREE_OPERATOR(&)
KORVO_LF_FREE_OPERATOR(^)
KORVO_LF_FREE_OPERATOR(|)
#undef KORVO_LF_FREE_OPERATOR
