// The computations of the numeric package that scripts use most, shared by the package's
// function objects and the flat form of chains (FlatChainLF), so that both compute exactly
// the same values. Long arithmetic wraps modulo 2^32 as the processor's does; it is written
// on unsigned values, since signed overflow is undefined in C++. Float computations run in
// double precision and are rounded to float when stored.
#pragma once

#include "engine/numset/ArgLongFloat.h"

#include <cmath>
#include <cstdint>

namespace numset_calc
{
using U32 = std::uint32_t;

constexpr LONG Wrap(U32 value)
{
    return static_cast<LONG>(value);
}

inline LONG LongLL(LONG x)
{
    return x;
}

inline LONG LongFL(float x)
{
    return FloatToLong(x);
}

inline float FloatLF(LONG x)
{
    return LongToFloat(x);
}

inline float FloatFF(float x)
{
    return x;
}

inline LONG MinusLL(LONG x)
{
    return Wrap(0u - static_cast<U32>(x));
}

inline float MinusFF(float x)
{
    return -x;
}

inline LONG PlusLLL(LONG x, LONG y)
{
    return Wrap(static_cast<U32>(x) + static_cast<U32>(y));
}

inline float PlusFFF(float x, float y)
{
    return DoubleToFloat(static_cast<double>(x) + static_cast<double>(y));
}

inline LONG MinusLLL(LONG x, LONG y)
{
    return Wrap(static_cast<U32>(x) - static_cast<U32>(y));
}

inline float MinusFFF(float x, float y)
{
    return DoubleToFloat(static_cast<double>(x) - static_cast<double>(y));
}

inline LONG MultiLLL(LONG x, LONG y)
{
    return Wrap(static_cast<U32>(x) * static_cast<U32>(y));
}

inline float MultiFFF(float x, float y)
{
    return DoubleToFloat(static_cast<double>(x) * static_cast<double>(y));
}

// -2147483648 / -1 traps on the processor; its quotient wraps to -2147483648.
inline LONG DivideLLL(LONG x, LONG y)
{
    if (y == 0)
        return 0;
    if (y == -1)
        return MinusLL(x);
    return x / y;
}

inline float DivideFFF(float x, float y)
{
    if (y == 0.0f)
        return 0.0f;
    return DoubleToFloat(static_cast<double>(x) / static_cast<double>(y));
}

inline LONG ModuloLLL(LONG x, LONG y)
{
    if (y == 0 || y == -1)
        return 0;
    return x % y;
}

inline LONG LogNegationLL(LONG x)
{
    return x == 0 ? 1 : 0;
}

inline LONG LogNegationFL(float x)
{
    return x == 0.0f ? 1 : 0;
}

inline LONG BitComplementLL(LONG x)
{
    return ~x;
}

inline LONG BitwiseAndLLL(LONG x, LONG y)
{
    return x & y;
}

inline LONG BitwiseXorLLL(LONG x, LONG y)
{
    return x ^ y;
}

inline LONG BitwiseOrLLL(LONG x, LONG y)
{
    return x | y;
}

inline LONG LogicalAndLLL(LONG x, LONG y)
{
    return x != 0 && y != 0 ? 1 : 0;
}

inline LONG LogicalAndFFL(float x, float y)
{
    return x != 0.0f && y != 0.0f ? 1 : 0;
}

inline LONG LogicalOrLLL(LONG x, LONG y)
{
    return x != 0 || y != 0 ? 1 : 0;
}

inline LONG LogicalOrFFL(float x, float y)
{
    return x != 0.0f || y != 0.0f ? 1 : 0;
}

inline LONG IsEqualLLL(LONG x, LONG y)
{
    return x == y ? 1 : 0;
}

inline LONG IsEqualFFL(float x, float y)
{
    return x == y ? 1 : 0;
}

inline LONG IsLessLLL(LONG x, LONG y)
{
    return x < y ? 1 : 0;
}

inline LONG IsLessFFL(float x, float y)
{
    return x < y ? 1 : 0;
}

inline LONG IsLessEqualLLL(LONG x, LONG y)
{
    return x <= y ? 1 : 0;
}

inline LONG IsLessEqualFFL(float x, float y)
{
    return x <= y ? 1 : 0;
}

inline LONG IsGreaterLLL(LONG x, LONG y)
{
    return x > y ? 1 : 0;
}

inline LONG IsGreaterFFL(float x, float y)
{
    return x > y ? 1 : 0;
}

inline LONG IsGreaterEqualLLL(LONG x, LONG y)
{
    return x >= y ? 1 : 0;
}

inline LONG IsGreaterEqualFFL(float x, float y)
{
    return x >= y ? 1 : 0;
}

inline LONG IsDifferentLLL(LONG x, LONG y)
{
    return x != y ? 1 : 0;
}

inline LONG IsDifferentFFL(float x, float y)
{
    return x != y ? 1 : 0;
}

inline float MinFFF(float x, float y)
{
    return x <= y ? x : y;
}

inline LONG MinLLL(LONG x, LONG y)
{
    return x < y ? x : y;
}

inline float MaxFFF(float x, float y)
{
    return x >= y ? x : y;
}

inline LONG MaxLLL(LONG x, LONG y)
{
    return x < y ? y : x;
}

inline double Power(double x, double y)
{
    if (x == 1.0)
        return 1.0;
    if (y == 0.0)
        return 1.0;
    if (x == 0.0)
        return 0.0;
    return std::pow(x, y);
}

inline float FloatSqrtFF(float x)
{
    return DoubleToFloat(Power(static_cast<double>(x), 0.5));
}

// FloatSqrtFF computed with the square root where that gives the same float: for a
// positive float x the root's double lies at least four units of the last place of a double
// away from the middle between two floats (x has 24 significant bits, the middle 25, so x
// is never the middle's square and differs from it by at least 2^-48 x), while the power
// function is off by less than one such unit; both round to the same float. Zero, negative
// numbers, infinities of either sign and NaN go through the power function as before. The
// float square root is the double one rounded to float (a double holds more than twice a
// float's bits, so rounding twice rounds as once), and takes the processor less time.
inline float FastSqrtFF(float x)
{
    if (x > 0.0f && x != HUGE_VALF) [[likely]]
        return std::sqrt(x);
    return FloatSqrtFF(x);
}
} // namespace numset_calc
