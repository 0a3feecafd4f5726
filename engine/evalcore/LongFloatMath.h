// The trigonometric and modulo helpers of generated code. The *FF functions compute in
// place and answer 0 where the function is undefined; the value forms give a float result,
// invalid where the function is undefined or the argument is invalid.
#pragma once

#include "engine/evalcore/ExeArg.h"

// Tangent of radians; undefined where the cosine's magnitude is below 1e-20.
int TgRadFF(float& x);
// Tangent of degrees.
int TangensFF(float& x);
// Cotangent of radians; undefined where the angle is a multiple of the half turn (within
// 1e-20) or the tangent is within 1e-20 of zero.
int CotgRadFF(float& x);
// Cotangent of degrees; the same with the half turn of 180 degrees.
int CotangensFF(float& x);

// The remainder of x / y with the quotient cut toward zero; 0 for a zero divisor (and for
// the smallest long divided by -1, whose quotient does not fit).
LONG Modulo(LONG x, LONG y);
// x - y * (x / y cut toward zero); 0.0 for a zero divisor.
float Modulo(float x, float y);

CLongFloat sinrad(const CLongFloat& x);
CLongFloat sinrad(const CExeArg& x);
CLongFloat cosrad(const CLongFloat& x);
CLongFloat cosrad(const CExeArg& x);
CLongFloat arctg(const CLongFloat& x);
CLongFloat arctg(const CExeArg& x);
CLongFloat tgrad(const CLongFloat& x);
CLongFloat tgrad(const CExeArg& x);
CLongFloat cotgrad(const CLongFloat& x);
CLongFloat cotgrad(const CExeArg& x);
CLongFloat tg(const CLongFloat& x);
CLongFloat tg(const CExeArg& x);
CLongFloat cotg(const CLongFloat& x);
CLongFloat cotg(const CExeArg& x);
