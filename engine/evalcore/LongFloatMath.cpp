// Trigonometry and modulo of generated code, in float precision.
#include "engine/evalcore/LongFloatMath.h"

#include <climits>
#include <cmath>

namespace
{
constexpr float kDegree = 0.017453292f;
constexpr float kHalfTurn = 3.1415925f;
constexpr float kTiny = 1e-20f;

using FloatFunction = float (*)(float);
using PartialFunction = int (*)(float&);

// A function defined everywhere; an invalid argument gives an invalid result.
CLongFloat Total(CLongFloat x, FloatFunction f)
{
    if (!x.IsValid())
        return CLongFloat::Invalid();
    // The result is a float even for a long argument: a long 0 gives a cosine of 1.0f.
    return CLongFloat(f(x.GetFloat()), 1);
}

CLongFloat Partial(CLongFloat x, PartialFunction f)
{
    // Works on a copy converted to float; f runs only for a valid argument, and its 0 becomes the
    // shared invalid value.
    float value = x.GetFloat();
    if (!x.IsValid() || !f(value))
        return CLongFloat::Invalid();
    return CLongFloat(value, 1);
}

float Sin(float x)
{
    return std::sin(x);
}

float Cos(float x)
{
    return std::cos(x);
}

float Atan(float x)
{
    return std::atan(x);
}
} // namespace

int TgRadFF(float& x)
{
    // Tested before x is written, so a failing call leaves the caller's number as it was.
    if (std::fabs(std::cos(x)) < kTiny)
        return 0;
    x = std::tan(x);
    return 1;
}

int TangensFF(float& x)
{
    // 45 degrees become about 0.785 radians, whose tangent is about 1. The local copy keeps x in
    // degrees when the tangent is undefined.
    float radians = x * kDegree;
    if (!TgRadFF(radians))
        return 0;
    x = radians;
    return 1;
}

namespace
{
// halfTurn and tangent must use the same angle unit as x: 180 goes with TangensFF, kHalfTurn with
// TgRadFF.
int Cotangent(float& x, float halfTurn, PartialFunction tangent)
{
    // Catches 0, 180 or 360 degrees by the angle itself. Rounding can leave the tangent there
    // small but well above kTiny, and the division below would then give a huge number instead of
    // failing.
    if (std::fabs(std::fmod(x, halfTurn)) < kTiny)
        return 0;
    float t = x;
    if (!tangent(t) || std::fabs(t) < kTiny)
        return 0;
    x = 1.0f / t;
    return 1;
}
} // namespace

int CotgRadFF(float& x)
{
    return Cotangent(x, kHalfTurn, TgRadFF);
}

int CotangensFF(float& x)
{
    return Cotangent(x, 180.0f, TangensFF);
}

LONG Modulo(LONG x, LONG y)
{
    // Both cases are undefined for the built-in %, so they are answered before it runs. Otherwise
    // the sign follows x: -7 and 3 give -1.
    if (y == 0 || (x == INT_MIN && y == -1))
        return 0;
    return x % y;
}

float Modulo(float x, float y)
{
    if (y == 0.0f)
        return 0.0f;
    // For -7.5 and 2 the quotient -3.75 is cut to -3, which leaves -1.5.
    return x - y * std::trunc(x / y);
}

CLongFloat sinrad(const CLongFloat& x)
{
    return Total(x, Sin);
}

CLongFloat sinrad(const CExeArg& x)
{
    return Total(x.GetLF(), Sin);
}

CLongFloat cosrad(const CLongFloat& x)
{
    return Total(x, Cos);
}

CLongFloat cosrad(const CExeArg& x)
{
    return Total(x.GetLF(), Cos);
}

// The angle comes back in radians: 1 gives about 0.785.
CLongFloat arctg(const CLongFloat& x)
{
    return Total(x, Atan);
}

CLongFloat arctg(const CExeArg& x)
{
    return Total(x.GetLF(), Atan);
}

CLongFloat tgrad(const CLongFloat& x)
{
    return Partial(x, TgRadFF);
}

CLongFloat tgrad(const CExeArg& x)
{
    return Partial(x.GetLF(), TgRadFF);
}

CLongFloat cotgrad(const CLongFloat& x)
{
    return Partial(x, CotgRadFF);
}

CLongFloat cotgrad(const CExeArg& x)
{
    return Partial(x.GetLF(), CotgRadFF);
}

CLongFloat tg(const CLongFloat& x)
{
    return Partial(x, TangensFF);
}

CLongFloat tg(const CExeArg& x)
{
    return Partial(x.GetLF(), TangensFF);
}

CLongFloat cotg(const CLongFloat& x)
{
    return Partial(x, CotangensFF);
}

CLongFloat cotg(const CExeArg& x)
{
    return Partial(x.GetLF(), CotangensFF);
}
