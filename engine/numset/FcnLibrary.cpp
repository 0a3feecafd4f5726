// The numeric function library: computations, registration and the package's function
// objects. Long arithmetic wraps modulo 2^32 as the processor's does; it is written on
// unsigned values, since signed overflow is undefined in C++. Float computations run in
// double precision and are rounded to float when stored.
#include "engine/numset/FcnLibrary.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/RegisterFcn.h"
#include "engine/numset/ArgLongFloat.h"
#include "engine/numset/Computations.h"
#include "engine/numset/Numset.h"
#include "engine/numset/OperLF.h"
#include "engine/numset/OperSetLF.h"
#include "platform/base/MsvcRand.h"
#include "platform/base/TimeZone.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>

namespace
{
using namespace numset_calc;

// The float constants of the computations, by their bits.
constexpr float kDegree = std::bit_cast<float>(0x3C8EFA35u);      // 0.017453292
// The float nearest to 1/32767, exactly (1 + 2^-15) / 2^15. A draw of 32767 thus scales to 1 -
// 2^-30, which Random rounds to a full 1 when it stores the float.
constexpr float kRandomScale = std::bit_cast<float>(0x38000100u); // 3.0518509e-05, about 1/32767
// One float step below the float nearest to pi/2 (1.5707963705). ArcCotgRadFF(0) returns exactly
// this value, so other bits here would change script results.
constexpr float kHalfPi = std::bit_cast<float>(0x3FC90FDAu);      // 1.5707962513
// Slightly above 1/3, as the nearest float is. The excess disappears for small arguments when the
// root is rounded: 8 to this power is about 2.00000004, stored as 2.
constexpr float kThird = std::bit_cast<float>(0x3EAAAAABu);       // 0.33333334
// Equals 90 divided by kHalfPi, hence about 0.0000028 more than 180/pi. The inverse functions in
// degrees multiply by it, so replacing it with the exact quotient would alter the last bits of
// their results.
constexpr double kToDegrees = 57.29578226691561;

// ---- Conversions, signs, random numbers ----

float Random(double x)
{
    // Each call takes one number from the generator that RndLF and RndFF share, so a call also
    // moves on what the next one gets. The result has the sign of x, and x = 0 gives 0 but still
    // uses up a draw.
    const int r = GetNumsetRandom().Next();
    return DoubleToFloat(static_cast<double>(r) * x * static_cast<double>(kRandomScale));
}

float RndLF(LONG x)
{
    // A double holds every 32-bit long exactly, so x is not rounded before the scaling; as a
    // float, 16777217 would already have become 16777216.
    return Random(static_cast<double>(x));
}

float RndFF(float x)
{
    return Random(static_cast<double>(x));
}

// ---- Arithmetic ----

// ---- Logic and bits ----

LONG ShiftLeftLL(LONG x)
{
    // The top bit drops out and the next one becomes the sign: 1073741824 gives -2147483648.
    return Wrap(static_cast<U32>(x) << 1);
}

LONG ShiftRightLL(LONG x)
{
    // The sign bit is copied in from the left, so the result rounds down: -3 gives -2, where a
    // division by 2 would give -1.
    return x >> 1;
}

LONG RotLeftLL(LONG x)
{
    // The bit pushed out on the left comes back as the lowest: -2147483648 gives 1. It works on
    // the unsigned form because std::rotl accepts unsigned types only.
    return Wrap(std::rotl(static_cast<U32>(x), 1));
}

LONG RotRightLL(LONG x)
{
    // The lowest bit comes back as the sign: 1 gives -2147483648, the reverse of RotLeftLL.
    return Wrap(std::rotr(static_cast<U32>(x), 1));
}

// Shift counts: only the low five bits count, as the processor takes them.
LONG ShiftLeftLLL(LONG x, LONG y)
{
    // The mask keeps the count within 0 to 31, since C++ leaves a shift by 32 or more undefined. A
    // count of 33 shifts by 1, 32 leaves x as it is and -1 shifts by 31.
    return Wrap(static_cast<U32>(x) << (static_cast<U32>(y) & 31u));
}

LONG ShiftRightLLL(LONG x, LONG y)
{
    // x stays signed so that the sign is copied in, while the count is masked as in ShiftLeftLLL:
    // -8 by 33 shifts once and gives -4.
    return x >> (static_cast<U32>(y) & 31u);
}

// Rotating y times by one: nothing for y <= 0, and 32 steps bring the bits back.
LONG RotLeftLLL(LONG x, LONG y)
{
    // Differs from the shifts, which take a negative count by its low five bits: here -1 rotates
    // nothing instead of 31 places.
    if (y <= 0)
        return x;
    // With y positive, y & 31 is the remainder of y by 32: 33 rotates once, 64 not at all.
    return Wrap(std::rotl(static_cast<U32>(x), static_cast<int>(y & 31)));
}

LONG RotRightLLL(LONG x, LONG y)
{
    // The same rule as in RotLeftLLL: a negative count does not turn the rotation round.
    if (y <= 0)
        return x;
    return Wrap(std::rotr(static_cast<U32>(x), static_cast<int>(y & 31)));
}

// ---- Comparisons (a NaN compares unequal and neither less nor greater) ----

// ---- Trigonometry ----

double Degrees(float x)
{
    // The product stays in double, but kDegree is a float a little below pi/180, so multiples of a
    // right angle miss their exact points: 180 gives about 3.14159263 and SinusFF(180) about
    // 2.4e-8, not 0. For 30 the difference is lost in rounding and SinusFF gives 0.5.
    return static_cast<double>(x) * static_cast<double>(kDegree);
}

float SinRadFF(float x)
{
    // x is already in radians; the functions with Rad in their name skip Degrees, and their
    // partners go through it. An infinite x gives NaN.
    return DoubleToFloat(std::sin(static_cast<double>(x)));
}

float SinusFF(float x)
{
    return DoubleToFloat(std::sin(Degrees(x)));
}

float CosRadFF(float x)
{
    return DoubleToFloat(std::cos(static_cast<double>(x)));
}

float CosinusFF(float x)
{
    return DoubleToFloat(std::cos(Degrees(x)));
}

float TgRadFF(float x)
{
    return DoubleToFloat(std::tan(static_cast<double>(x)));
}

float TangensFF(float x)
{
    return DoubleToFloat(std::tan(Degrees(x)));
}

float CotgRadFF(float x)
{
    // A zero x is not treated apart as DivideFFF treats a zero divisor: the tangent is 0 and the
    // IEEE quotient infinite, with the sign of that zero.
    return DoubleToFloat(1.0 / std::tan(static_cast<double>(x)));
}

float CotangensFF(float x)
{
    // At 90 the angle falls just short of pi/2, so the tangent is large but finite and the result
    // about 1.2e-8. At 0 it is infinite, as in CotgRadFF.
    return DoubleToFloat(1.0 / std::tan(Degrees(x)));
}

float ArcSinRadFF(float x)
{
    // Outside -1 to 1 the arc sine is NaN, which is passed on as the result; ArcSinusFF and the
    // two arc cosines do the same.
    return DoubleToFloat(std::asin(static_cast<double>(x)));
}

float ArcSinusFF(float x)
{
    // The conversion to degrees is done in double before the one rounding to float, so the radian
    // value is not rounded on its own first.
    return DoubleToFloat(std::asin(static_cast<double>(x)) * kToDegrees);
}

float ArcCosRadFF(float x)
{
    return DoubleToFloat(std::acos(static_cast<double>(x)));
}

float ArcCosinusFF(float x)
{
    return DoubleToFloat(std::acos(static_cast<double>(x)) * kToDegrees);
}

float ArcTgRadFF(float x)
{
    return DoubleToFloat(std::atan(static_cast<double>(x)));
}

float ArcTangensFF(float x)
{
    return DoubleToFloat(std::atan(static_cast<double>(x)) * kToDegrees);
}

float ArcCotgRadFF(float x)
{
    // Subtracting from pi/2 keeps the result between about 0 and pi without a jump at x = 0, and
    // needs no division: -1 gives about 2.356, where the arc tangent of 1/x would give -0.785.
    return DoubleToFloat(static_cast<double>(kHalfPi) - std::atan(static_cast<double>(x)));
}

float ArcCotangensFF(float x)
{
    // The 90 is written out, not derived from kHalfPi, so x = 0 gives exactly 90; -1 gives 135.
    return DoubleToFloat(90.0 - std::atan(static_cast<double>(x)) * kToDegrees);
}

// ---- Exponentials, logarithms, powers ----

float ExpE_FF(float x)
{
    // Both zeros compare equal to 0.0f, so each gives exactly 1 without a call to the library.
    if (x == 0.0f)
        return 1.0f;
    // The double result may lie beyond the float range and is then stored as infinity: 88 still
    // gives about 1.65e38, 89 is too large.
    return DoubleToFloat(std::exp(static_cast<double>(x)));
}

float Exp10_FF(float x)
{
    if (x == 0.0f)
        return 1.0f;
    // 38 is the largest whole exponent with a finite float result; 39 gives infinity, and -46 is
    // so small that it rounds to 0.
    return DoubleToFloat(std::pow(10.0, static_cast<double>(x)));
}

float LogE_FF(float x)
{
    // Zero gives minus infinity and a negative x NaN; neither is caught here, and the same holds
    // for Log10_FF.
    return DoubleToFloat(std::log(static_cast<double>(x)));
}

float Log10_FF(float x)
{
    return DoubleToFloat(std::log10(static_cast<double>(x)));
}

float LogBaseFFF(float x, float y)
{
    // The base comes first: x = 2, y = 8 gives 3. The logarithm of a base of 1 is 0, so the
    // quotient is infinite for y other than 1 and NaN for y = 1.
    return DoubleToFloat(std::log(static_cast<double>(y)) / std::log(static_cast<double>(x)));
}

float FloatPowerFFF(float x, float y)
{
    // Power settles its special cases in order before it calls std::pow: 0 to the power 0 gives 1,
    // and 0 to a negative power gives 0 where std::pow would give infinity. A negative x with a
    // fractional y gives NaN.
    return DoubleToFloat(Power(static_cast<double>(x), static_cast<double>(y)));
}

float FloatRoot3FF(float x)
{
    // The exponent is not a whole number, so a negative x gives NaN: -8 does not give -2. Zero is
    // answered by Power itself as 0.
    return DoubleToFloat(Power(static_cast<double>(x), static_cast<double>(kThird)));
}

float FloatPow2FF(float x)
{
    return DoubleToFloat(Power(static_cast<double>(x), 2.0));
}

float FloatPow3FF(float x)
{
    // A whole exponent keeps the sign of x, so -2 gives -8. The cube is formed in double and
    // becomes infinite only when stored beyond the float range.
    return DoubleToFloat(Power(static_cast<double>(x), 3.0));
}

// ---- Parts of a time ----

LONG LongSecLL(LONG x)
{
    // The second, minute and hour are plain remainders of x with no time zone, unlike the date
    // parts below. 90061, one day plus 3661 seconds, gives 1 for each of the three. A negative x
    // gives zero or negative parts, as C++ remainders keep its sign: -61 gives second -1 and
    // minute -1.
    return x % 60;
}

LONG LongMinLL(LONG x)
{
    return (x % 3600) / 60;
}

LONG LongHourLL(LONG x)
{
    return (x % 86400) / 3600;
}

// The local time of x through the configured zone, with the runtime's 32-bit localtime
// rules: a negative time has none.
bool LocalParts(LONG x, struct tm& out)
{
    if (x < 0)
        return false;
    // One cache for each thread, kept from call to call, so calls on different threads do not
    // share it and need no lock around it.
    thread_local DaylightCache cache;
    // The zone is held in a local for the whole conversion, so the parameters and the dates passed
    // on belong to the same configuration.
    const auto zone = GetConfiguredZone();
    return LocalTimeWith(x, zone->parameters, zone->dates, cache, out);
}

// Runs the conversion once and hands the filled structure to `part`, which is not called when
// there is no local time. The -1 returned then cannot be mistaken for a part, because the parts
// picked below start at 0 or higher.
template <class Part> LONG LocalPart(LONG x, Part part)
{
    struct tm local
    {};
    if (!LocalParts(x, local))
        return -1;
    return part(local);
}

LONG LongMDayLL(LONG x)
{
    // The C library counts days of the month from 1; one is taken off so that the first is 0, as
    // months and weekdays start at 0 too.
    return LocalPart(x, [](const tm& t) { return t.tm_mday - 1; });
}

LONG LongMonLL(LONG x)
{
    // January is 0 and December 11, as the C library has them.
    return LocalPart(x, [](const tm& t) { return t.tm_mon; });
}

LONG LongYearLL(LONG x)
{
    // Counted from 1900: a time in the year 2000 gives 100.
    return LocalPart(x, [](const tm& t) { return t.tm_year; });
}

LONG LongWDayLL(LONG x)
{
    // Sunday is 0 and Saturday 6; LongWDayCZLL gives the week that begins on Monday.
    return LocalPart(x, [](const tm& t) { return t.tm_wday; });
}

LONG LongWDayCZLL(LONG x)
{
    // Moves the start of the week to Monday: Monday is (1 + 6) % 7 = 0 and Sunday (0 + 6) % 7 = 6.
    // Adding 6 instead of taking off 1 keeps Sunday from becoming -1.
    return LocalPart(x, [](const tm& t) { return (t.tm_wday + 6) % 7; });
}

LONG LongYDayLL(LONG x)
{
    return LocalPart(x, [](const tm& t) { return t.tm_yday; });
}

// ---- Argument state ----

void SetInvalidArg(CArgBase* arg)
{
    // A plain function around the virtual call, because the registry and the function objects take
    // an ordinary function address, which a method does not have.
    arg->SetInvalid();
}

void ClearArg(CArgBase* arg)
{
    arg->Clear();
}

void IsValidArg(CArgBase* arg, CArgBase* result)
{
    // The answer goes into a second argument instead of a return value, so the signature differs
    // from SetInvalidArg and ClearArg and the object for it has a class of its own.
    result->SetTrueFalse(arg->IsValid());
}

// ---- Registration ----

template <class F> void* Ptr(F* fcn)
{
    // The cast drops the signature, so functions of every shape fit one table; whoever calls
    // through the address has to know the right type from elsewhere.
    return reinterpret_cast<void*>(fcn);
}

// N is deduced from the array, so the count passed on follows the table when a record is added or
// removed.
template <std::size_t N> void RegisterAll(CRegisterFcn& registry, SRegFcn (&records)[N])
{
    registry.RegisterArray(records, static_cast<int>(N));
}

// The package's functions by name, for functions read back with a stored script.
std::unordered_map<std::string, CFcnBase*>& Index()
{
    // Made on first use and not deleted, so it does not depend on the order in which static data
    // is set up or torn down at exit. The map does not own the functions it points to;
    // DestroyNumsetFcns empties it.
    static auto* index = new std::unordered_map<std::string, CFcnBase*>;
    return *index;
}
} // namespace

namespace numset
{
// The objects are constant-initialised, so they are ready for Build even before the dynamic
// initialisation of this file has run. In the suffixes the last letter is the result and those
// before it the arguments, L long and F float: LF makes a float of a long, FFL a long of two
// floats.
constinit CPackageObject<CFcn1_LL> fcnLongLL;
constinit CPackageObject<CFcn1_LL> fcnPlusLL;
constinit CPackageObject<CFcn1_FL> fcnLongFL;
constinit CPackageObject<CFcn1_LF> fcnFloatLF;
constinit CPackageObject<CFcn1_FF> fcnFloatFF;
constinit CPackageObject<CFcn1_FF> fcnPlusFF;
constinit CPackageObject<CFcn1_LL> fcnMinusLL;
constinit CPackageObject<CFcn1_FF> fcnMinusFF;
constinit CPackageObject<CFcn1_LF> fcnRndLF;
constinit CPackageObject<CFcn1_FF> fcnRndFF;
constinit CPackageObject<CFcn2_LLL> fcnPlusLLL;
constinit CPackageObject<CFcn2_FFF> fcnPlusFFF;
constinit CPackageObject<CFcn2_LLL> fcnMinusLLL;
constinit CPackageObject<CFcn2_FFF> fcnMinusFFF;
constinit CPackageObject<CFcn2_LLL> fcnMultiLLL;
constinit CPackageObject<CFcn2_FFF> fcnMultiFFF;
// Both divisions and the modulo have classes of their own, because their Build takes two further
// values, a divisor and a setting.
constinit CPackageObject<CFcn2_LLLnonValueY> fcnDivideLLL;
constinit CPackageObject<CFcn2_FFFnonValueY> fcnDivideFFF;
constinit CPackageObject<CFcn2_LLLnonValueY> fcnModuloLLL;
constinit CPackageObject<CFcn1_LL> fcnLogNegationLL;
constinit CPackageObject<CFcn1_FL> fcnLogNegationFL;
constinit CPackageObject<CFcn1_LL> fcnShiftLeftLL;
constinit CPackageObject<CFcn1_LL> fcnShiftRightLL;
constinit CPackageObject<CFcn1_LL> fcnRotLeftLL;
constinit CPackageObject<CFcn1_LL> fcnRotRightLL;
constinit CPackageObject<CFcn2_LLL> fcnShiftLeftLLL;
constinit CPackageObject<CFcn2_LLL> fcnRotLeftLLL;
constinit CPackageObject<CFcn2_LLL> fcnRotRightLLL;
constinit CPackageObject<CFcn2_LLL> fcnShiftRightLLL;
constinit CPackageObject<CFcn1_LL> fcnBitComplementLL;
constinit CPackageObject<CFcn2_LLL> fcnBitwiseAndLLL;
constinit CPackageObject<CFcn2_LLL> fcnBitwiseXorLLL;
constinit CPackageObject<CFcn2_LLL> fcnBitwiseOrLLL;
constinit CPackageObject<CFcn2_LLL> fcnLogicalAndLLL;
constinit CPackageObject<CFcn2_FFL> fcnLogicalAndFFL;
constinit CPackageObject<CFcn2_LLL> fcnLogicalOrLLL;
constinit CPackageObject<CFcn2_FFL> fcnLogicalOrFFL;
constinit CPackageObject<CFcn2_LLL> fcnIsEqualLLL;
constinit CPackageObject<CFcn2_FFL> fcnIsEqualFFL;
constinit CPackageObject<CFcn2_LLL> fcnIsLessLLL;
constinit CPackageObject<CFcn2_FFL> fcnIsLessFFL;
constinit CPackageObject<CFcn2_LLL> fcnIsLessEqualLLL;
constinit CPackageObject<CFcn2_FFL> fcnIsLessEqualFFL;
constinit CPackageObject<CFcn2_LLL> fcnIsGreaterLLL;
constinit CPackageObject<CFcn2_FFL> fcnIsGreaterFFL;
constinit CPackageObject<CFcn2_LLL> fcnIsGreaterEqualLLL;
constinit CPackageObject<CFcn2_FFL> fcnIsGreaterEqualFFL;
constinit CPackageObject<CFcn2_LLL> fcnIsDifferentLLL;
constinit CPackageObject<CFcn2_FFL> fcnIsDifferentFFL;
constinit CPackageObject<CFcn2_FFF> fcnMinFFF;
constinit CPackageObject<CFcn2_LLL> fcnMinLLL;
constinit CPackageObject<CFcn2_FFF> fcnMaxFFF;
constinit CPackageObject<CFcn2_LLL> fcnMaxLLL;
constinit CPackageObject<CFcn1_FF> fcnSinRadFF;
constinit CPackageObject<CFcn1_FF> fcnSinusFF;
constinit CPackageObject<CFcn1_FF> fcnCosRadFF;
constinit CPackageObject<CFcn1_FF> fcnCosinusFF;
constinit CPackageObject<CFcn1_FF> fcnTgRadFF;
constinit CPackageObject<CFcn1_FF> fcnTangensFF;
constinit CPackageObject<CFcn1_FF> fcnCotgRadFF;
constinit CPackageObject<CFcn1_FF> fcnCotangensFF;
constinit CPackageObject<CFcn1_FF> fcnArcSinRadFF;
constinit CPackageObject<CFcn1_FF> fcnArcSinusFF;
constinit CPackageObject<CFcn1_FF> fcnArcCosRadFF;
constinit CPackageObject<CFcn1_FF> fcnArcCosinusFF;
constinit CPackageObject<CFcn1_FF> fcnArcTgRadFF;
constinit CPackageObject<CFcn1_FF> fcnArcTangensFF;
constinit CPackageObject<CFcn1_FF> fcnArcCotgRadFF;
constinit CPackageObject<CFcn1_FF> fcnArcCotangensFF;
constinit CPackageObject<CFcn1_FF> fcnExpE_FF;
constinit CPackageObject<CFcn1_FF> fcnExp10_FF;
constinit CPackageObject<CFcn1_FF> fcnLogE_FF;
constinit CPackageObject<CFcn1_FF> fcnLog10_FF;
constinit CPackageObject<CFcn2_FFF> fcnLogBaseFFF;
constinit CPackageObject<CFcn2_FFF> fcnFloatPowerFFF;
constinit CPackageObject<CFcn1_FF> fcnFloatSqrtFF;
constinit CPackageObject<CFcn1_FF> fcnFloatRoot3FF;
constinit CPackageObject<CFcn1_FF> fcnFloatPow2FF;
constinit CPackageObject<CFcn1_FF> fcnFloatPow3FF;
constinit CPackageObject<CFcn1_LL> fcnLongSecLL;
constinit CPackageObject<CFcn1_LL> fcnLongMinLL;
constinit CPackageObject<CFcn1_LL> fcnLongHourLL;
constinit CPackageObject<CFcn1_LL> fcnLongMDayLL;
constinit CPackageObject<CFcn1_LL> fcnLongMonLL;
constinit CPackageObject<CFcn1_LL> fcnLongYearLL;
constinit CPackageObject<CFcn1_LL> fcnLongWDayLL;
constinit CPackageObject<CFcn1_LL> fcnLongWDayCZLL;
constinit CPackageObject<CFcn1_LL> fcnLongYDayLL;
// The pairs with and without the 1 run the same computation. The ones with the 1 are handed to
// SetInvalidN and ClearN in BuildNumsetFcns.
constinit CPackageObject<CFcn1_NoReturn> SetInvalid;
constinit CPackageObject<CFcn1_NoReturn> SetInvalid1;
constinit CPackageObject<CFcn1_NoReturn> Clear;
constinit CPackageObject<CFcn1_NoReturn> Clear1;
constinit CPackageObject<CFcn1_Return> IsValid;
constinit CPackageObject<CFcn0_F> ConstPi_F;
constinit CPackageObject<CFcn0_F> ConstE_F;
constinit CPackageObject<CFcn0_L_GetTime> GetTimeL;
constinit CPackageObject<CFcn0_L_GetTickCount> GetTickCountL;
constinit CPackageObject<CFcnN_NoReturn> SetInvalidN;
constinit CPackageObject<CFcnN_NoReturn> ClearN;
constinit CPackageObject<CFcnN_AssignNoReturn> SetN;
} // namespace numset

void RegisterNumsetFcns(CDLL& dll)
{
    // The identifiers are part of every stored script. "PlusLL" and "PlusFF" share the
    // computation of "LongLL" and "FloatFF"; registered later, they are the ones stored.
    // The tables are made here, not as data of the library: the start-up may run before this
    // file's own initialisation, and the addresses of functions are no compile-time constants.
    SRegFcn conversion[] = {
        {Ptr(LongLL), "LongLL"},
        {Ptr(LongFL), "LongFL"},
        {Ptr(FloatLF), "FloatLF"},
        {Ptr(FloatFF), "FloatFF"},
    };
    SRegFcn arithmetic[] = {
        {Ptr(LongLL), "PlusLL"},       {Ptr(FloatFF), "PlusFF"},      {Ptr(MinusLL), "MinusLL"},
        {Ptr(MinusFF), "MinusFF"},     {Ptr(RndLF), "RndLF"},         {Ptr(RndFF), "RndFF"},
        {Ptr(PlusLLL), "PlusLLL"},     {Ptr(PlusFFF), "PlusFFF"},     {Ptr(MinusLLL), "MinusLLL"},
        {Ptr(MinusFFF), "MinusFFF"},   {Ptr(MultiLLL), "MultiLLL"},   {Ptr(MultiFFF), "MultiFFF"},
        {Ptr(DivideLLL), "DivideLLL"}, {Ptr(DivideFFF), "DivideFFF"}, {Ptr(ModuloLLL), "ModuloLLL"},
    };
    SRegFcn logical[] = {
        {Ptr(LogNegationLL), "LogNegationLL"},
        {Ptr(LogNegationFL), "LogNegationFL"},
        {Ptr(ShiftLeftLL), "ShiftLeftLL"},
        {Ptr(ShiftRightLL), "ShiftRightLL"},
        {Ptr(RotLeftLL), "RotLeftLL"},
        {Ptr(RotRightLL), "RotRightLL"},
        {Ptr(ShiftLeftLLL), "ShiftLeftLLL"},
        {Ptr(RotLeftLLL), "RotLeftLLL"},
        {Ptr(RotRightLLL), "RotRightLLL"},
        {Ptr(ShiftRightLLL), "ShiftRightLLL"},
        {Ptr(BitComplementLL), "BitComplementLL"},
        {Ptr(BitwiseAndLLL), "BitwiseAndLLL"},
        {Ptr(BitwiseXorLLL), "BitwiseXorLLL"},
        {Ptr(BitwiseOrLLL), "BitwiseOrLLL"},
        {Ptr(LogicalAndLLL), "LogicalAndLLL"},
        {Ptr(LogicalAndFFL), "LogicalAndFFL"},
        {Ptr(LogicalOrLLL), "LogicalOrLLL"},
        {Ptr(LogicalOrFFL), "LogicalOrFFL"},
    };
    // Minimum and maximum stand with the comparisons they are made of. A NaN makes their test fail
    // and both float versions then answer y: a NaN in x is passed over, one in y is returned.
    SRegFcn relational[] = {
        {Ptr(IsEqualLLL), "IsEqualLLL"},
        {Ptr(IsEqualFFL), "IsEqualFFL"},
        {Ptr(IsLessLLL), "IsLessLLL"},
        {Ptr(IsLessFFL), "IsLessFFL"},
        {Ptr(IsLessEqualLLL), "IsLessEqualLLL"},
        {Ptr(IsLessEqualFFL), "IsLessEqualFFL"},
        {Ptr(IsGreaterLLL), "IsGreaterLLL"},
        {Ptr(IsGreaterFFL), "IsGreaterFFL"},
        {Ptr(IsGreaterEqualLLL), "IsGreaterEqualLLL"},
        {Ptr(IsGreaterEqualFFL), "IsGreaterEqualFFL"},
        {Ptr(IsDifferentLLL), "IsDifferentLLL"},
        {Ptr(IsDifferentFFL), "IsDifferentFFL"},
        {Ptr(MinFFF), "MinFFF"},
        {Ptr(MinLLL), "MinLLL"},
        {Ptr(MaxFFF), "MaxFFF"},
        {Ptr(MaxLLL), "MaxLLL"},
    };
    SRegFcn trigonometric[] = {
        {Ptr(SinRadFF), "SinRadFF"},         {Ptr(SinusFF), "SinusFF"},
        {Ptr(CosRadFF), "CosRadFF"},         {Ptr(CosinusFF), "CosinusFF"},
        {Ptr(TgRadFF), "TgRadFF"},           {Ptr(TangensFF), "TangensFF"},
        {Ptr(CotgRadFF), "CotgRadFF"},       {Ptr(CotangensFF), "CotangensFF"},
        {Ptr(ArcSinRadFF), "ArcSinRadFF"},   {Ptr(ArcSinusFF), "ArcSinusFF"},
        {Ptr(ArcCosRadFF), "ArcCosRadFF"},   {Ptr(ArcCosinusFF), "ArcCosinusFF"},
        {Ptr(ArcTgRadFF), "ArcTgRadFF"},     {Ptr(ArcTangensFF), "ArcTangensFF"},
        {Ptr(ArcCotgRadFF), "ArcCotgRadFF"}, {Ptr(ArcCotangensFF), "ArcCotangensFF"},
    };
    // The square root is recorded with FloatSqrtFF, the form that goes through Power; FastSqrtFF
    // has no record, so its address has no identifier here.
    SRegFcn expLog[] = {
        {Ptr(ExpE_FF), "ExpE_FF"},         {Ptr(Exp10_FF), "Exp10_FF"},
        {Ptr(LogE_FF), "LogE_FF"},         {Ptr(Log10_FF), "Log10_FF"},
        {Ptr(LogBaseFFF), "LogBaseFFF"},   {Ptr(FloatPowerFFF), "FloatPowerFFF"},
        {Ptr(FloatSqrtFF), "FloatSqrtFF"}, {Ptr(FloatRoot3FF), "FloatRoot3FF"},
        {Ptr(FloatPow2FF), "FloatPow2FF"}, {Ptr(FloatPow3FF), "FloatPow3FF"},
    };
    SRegFcn time[] = {
        {Ptr(LongSecLL), "LongSecLL"},   {Ptr(LongMinLL), "LongMinLL"},       {Ptr(LongHourLL), "LongHourLL"},
        {Ptr(LongMDayLL), "LongMDayLL"}, {Ptr(LongMonLL), "LongMonLL"},       {Ptr(LongYearLL), "LongYearLL"},
        {Ptr(LongWDayLL), "LongWDayLL"}, {Ptr(LongWDayCZLL), "LongWDayCZLL"}, {Ptr(LongYDayLL), "LongYDayLL"},
    };
    // The signatures differ although the records look alike: the first two take one argument,
    // IsValidArg also takes the result. SetInvalid1 and Clear1 need no records, as they run the
    // same addresses as SetInvalid and Clear.
    SRegFcn argState[] = {
        {Ptr(SetInvalidArg), "SetInvalid"},
        {Ptr(ClearArg), "Clear"},
        {Ptr(IsValidArg), "IsValid"},
    };

    CRegisterFcn& registry = dll.GetRegFcn();
    // Has to stay ahead of the arithmetic table: swapped, the shared computations would be stored
    // as "LongLL" and "FloatFF" instead of "PlusLL" and "PlusFF".
    RegisterAll(registry, conversion);
    RegisterAll(registry, arithmetic);
    RegisterAll(registry, logical);
    RegisterAll(registry, relational);
    RegisterAll(registry, trigonometric);
    RegisterAll(registry, expLog);
    RegisterAll(registry, time);
    RegisterAll(registry, argState);
}

namespace
{
using namespace numset;

// Given to the float forms of signs, arithmetic, logical and/or, comparisons, minimum and maximum,
// each of which has a long counterpart. Explicit conversions, random numbers, trigonometry, powers
// and LogNegationFL are built with 0.
constexpr DWORD kConv = CFcnLongFloat::kConverting;
constexpr WORD kGuardSetting = 1;

// Every package object once, for indexing and destroying.
template <class Visit> void ForEachObject(Visit visit)
{
    // The objects have different types, so they cannot be walked as one array; the visitor is a
    // generic lambda instead. A new object has to be added here as well as in BuildNumsetFcns, or
    // FindNumsetFcn will not find it and DestroyNumsetFcns will leave it standing.
    visit(fcnLongLL);
    visit(fcnPlusLL);
    visit(fcnLongFL);
    visit(fcnFloatLF);
    visit(fcnFloatFF);
    visit(fcnPlusFF);
    visit(fcnMinusLL);
    visit(fcnMinusFF);
    visit(fcnRndLF);
    visit(fcnRndFF);
    visit(fcnPlusLLL);
    visit(fcnPlusFFF);
    visit(fcnMinusLLL);
    visit(fcnMinusFFF);
    visit(fcnMultiLLL);
    visit(fcnMultiFFF);
    visit(fcnDivideLLL);
    visit(fcnDivideFFF);
    visit(fcnModuloLLL);
    visit(fcnLogNegationLL);
    visit(fcnLogNegationFL);
    visit(fcnShiftLeftLL);
    visit(fcnShiftRightLL);
    visit(fcnRotLeftLL);
    visit(fcnRotRightLL);
    visit(fcnShiftLeftLLL);
    visit(fcnRotLeftLLL);
    visit(fcnRotRightLLL);
    visit(fcnShiftRightLLL);
    visit(fcnBitComplementLL);
    visit(fcnBitwiseAndLLL);
    visit(fcnBitwiseXorLLL);
    visit(fcnBitwiseOrLLL);
    visit(fcnLogicalAndLLL);
    visit(fcnLogicalAndFFL);
    visit(fcnLogicalOrLLL);
    visit(fcnLogicalOrFFL);
    visit(fcnIsEqualLLL);
    visit(fcnIsEqualFFL);
    visit(fcnIsLessLLL);
    visit(fcnIsLessFFL);
    visit(fcnIsLessEqualLLL);
    visit(fcnIsLessEqualFFL);
    visit(fcnIsGreaterLLL);
    visit(fcnIsGreaterFFL);
    visit(fcnIsGreaterEqualLLL);
    visit(fcnIsGreaterEqualFFL);
    visit(fcnIsDifferentLLL);
    visit(fcnIsDifferentFFL);
    visit(fcnMinFFF);
    visit(fcnMinLLL);
    visit(fcnMaxFFF);
    visit(fcnMaxLLL);
    visit(fcnSinRadFF);
    visit(fcnSinusFF);
    visit(fcnCosRadFF);
    visit(fcnCosinusFF);
    visit(fcnTgRadFF);
    visit(fcnTangensFF);
    visit(fcnCotgRadFF);
    visit(fcnCotangensFF);
    visit(fcnArcSinRadFF);
    visit(fcnArcSinusFF);
    visit(fcnArcCosRadFF);
    visit(fcnArcCosinusFF);
    visit(fcnArcTgRadFF);
    visit(fcnArcTangensFF);
    visit(fcnArcCotgRadFF);
    visit(fcnArcCotangensFF);
    visit(fcnExpE_FF);
    visit(fcnExp10_FF);
    visit(fcnLogE_FF);
    visit(fcnLog10_FF);
    visit(fcnLogBaseFFF);
    visit(fcnFloatPowerFFF);
    visit(fcnFloatSqrtFF);
    visit(fcnFloatRoot3FF);
    visit(fcnFloatPow2FF);
    visit(fcnFloatPow3FF);
    visit(fcnLongSecLL);
    visit(fcnLongMinLL);
    visit(fcnLongHourLL);
    visit(fcnLongMDayLL);
    visit(fcnLongMonLL);
    visit(fcnLongYearLL);
    visit(fcnLongWDayLL);
    visit(fcnLongWDayCZLL);
    visit(fcnLongYDayLL);
    // These names mean the objects in namespace numset, reached through the using directive above,
    // not the argument methods of the same name.
    visit(SetInvalid);
    visit(SetInvalid1);
    visit(Clear);
    visit(Clear1);
    visit(IsValid);
    visit(ConstPi_F);
    visit(ConstE_F);
    visit(GetTimeL);
    visit(GetTickCountL);
    visit(SetInvalidN);
    visit(ClearN);
    visit(SetN);
}

} // namespace

// Builds the objects first and the index last, since the index takes its keys from the finished
// objects. The operator set has to hold its named constants by then: one added later is not
// indexed until the next build.
void BuildNumsetFcns(COperSetLF& operSet)
{
    // The text is the key under which FindNumsetFcn later looks the object up, so it must stay
    // unique and unchanged for scripts already stored. It is separate from the identifier of the
    // computation, which is "LongLL" here.
    fcnLongLL.Build("fcnLongLL", LongLL, 0u);
    fcnPlusLL.Build("fcnPlusLL", LongLL, 0u);
    fcnLongFL.Build("fcnLongFL", LongFL, 0u);
    fcnFloatLF.Build("fcnFloatLF", FloatLF, 0u);
    fcnFloatFF.Build("fcnFloatFF", FloatFF, 0u);
    // The same computation as fcnFloatFF but with the converting flag, which is why unary plus
    // needs an object of its own.
    fcnPlusFF.Build("fcnPlusFF", FloatFF, kConv);
    fcnMinusLL.Build("fcnMinusLL", MinusLL, 0u);
    fcnMinusFF.Build("fcnMinusFF", MinusFF, kConv);
    fcnRndLF.Build("fcnRndLF", RndLF, 0u);
    fcnRndFF.Build("fcnRndFF", RndFF, 0u);
    fcnPlusLLL.Build("fcnPlusLLL", PlusLLL, 0u);
    fcnPlusFFF.Build("fcnPlusFFF", PlusFFF, kConv);
    fcnMinusLLL.Build("fcnMinusLLL", MinusLLL, 0u);
    fcnMinusFFF.Build("fcnMinusFFF", MinusFFF, kConv);
    fcnMultiLLL.Build("fcnMultiLLL", MultiLLL, 0u);
    fcnMultiFFF.Build("fcnMultiFFF", MultiFFF, kConv);
    // The further zero has the type of the divisor, LONG{0} or 0.0f. The computations also answer
    // 0 for a zero divisor, so 7 / 0 gives 0 and does not trap even when they are called directly.
    fcnDivideLLL.Build("fcnDivideLLL", DivideLLL, 0u, LONG{0}, kGuardSetting);
    fcnDivideFFF.Build("fcnDivideFFF", DivideFFF, kConv, 0.0f, kGuardSetting);
    fcnModuloLLL.Build("fcnModuloLLL", ModuloLLL, 0u, LONG{0}, kGuardSetting);
    fcnLogNegationLL.Build("fcnLogNegationLL", LogNegationLL, 0u);
    fcnLogNegationFL.Build("fcnLogNegationFL", LogNegationFL, 0u);
    fcnShiftLeftLL.Build("fcnShiftLeftLL", ShiftLeftLL, 0u);
    fcnShiftRightLL.Build("fcnShiftRightLL", ShiftRightLL, 0u);
    fcnRotLeftLL.Build("fcnRotLeftLL", RotLeftLL, 0u);
    fcnRotRightLL.Build("fcnRotRightLL", RotRightLL, 0u);
    fcnShiftLeftLLL.Build("fcnShiftLeftLLL", ShiftLeftLLL, 0u);
    fcnRotLeftLLL.Build("fcnRotLeftLLL", RotLeftLLL, 0u);
    fcnRotRightLLL.Build("fcnRotRightLLL", RotRightLLL, 0u);
    fcnShiftRightLLL.Build("fcnShiftRightLLL", ShiftRightLLL, 0u);
    fcnBitComplementLL.Build("fcnBitComplementLL", BitComplementLL, 0u);
    fcnBitwiseAndLLL.Build("fcnBitwiseAndLLL", BitwiseAndLLL, 0u);
    fcnBitwiseXorLLL.Build("fcnBitwiseXorLLL", BitwiseXorLLL, 0u);
    fcnBitwiseOrLLL.Build("fcnBitwiseOrLLL", BitwiseOrLLL, 0u);
    fcnLogicalAndLLL.Build("fcnLogicalAndLLL", LogicalAndLLL, 0u);
    fcnLogicalAndFFL.Build("fcnLogicalAndFFL", LogicalAndFFL, kConv);
    fcnLogicalOrLLL.Build("fcnLogicalOrLLL", LogicalOrLLL, 0u);
    fcnLogicalOrFFL.Build("fcnLogicalOrFFL", LogicalOrFFL, kConv);
    fcnIsEqualLLL.Build("fcnIsEqualLLL", IsEqualLLL, 0u);
    fcnIsEqualFFL.Build("fcnIsEqualFFL", IsEqualFFL, kConv);
    fcnIsLessLLL.Build("fcnIsLessLLL", IsLessLLL, 0u);
    fcnIsLessFFL.Build("fcnIsLessFFL", IsLessFFL, kConv);
    fcnIsLessEqualLLL.Build("fcnIsLessEqualLLL", IsLessEqualLLL, 0u);
    fcnIsLessEqualFFL.Build("fcnIsLessEqualFFL", IsLessEqualFFL, kConv);
    fcnIsGreaterLLL.Build("fcnIsGreaterLLL", IsGreaterLLL, 0u);
    fcnIsGreaterFFL.Build("fcnIsGreaterFFL", IsGreaterFFL, kConv);
    fcnIsGreaterEqualLLL.Build("fcnIsGreaterEqualLLL", IsGreaterEqualLLL, 0u);
    fcnIsGreaterEqualFFL.Build("fcnIsGreaterEqualFFL", IsGreaterEqualFFL, kConv);
    fcnIsDifferentLLL.Build("fcnIsDifferentLLL", IsDifferentLLL, 0u);
    fcnIsDifferentFFL.Build("fcnIsDifferentFFL", IsDifferentFFL, kConv);
    fcnMinFFF.Build("fcnMinFFF", MinFFF, kConv);
    fcnMinLLL.Build("fcnMinLLL", MinLLL, 0u);
    fcnMaxFFF.Build("fcnMaxFFF", MaxFFF, kConv);
    fcnMaxLLL.Build("fcnMaxLLL", MaxLLL, 0u);
    fcnSinRadFF.Build("fcnSinRadFF", SinRadFF, 0u);
    fcnSinusFF.Build("fcnSinusFF", SinusFF, 0u);
    fcnCosRadFF.Build("fcnCosRadFF", CosRadFF, 0u);
    fcnCosinusFF.Build("fcnCosinusFF", CosinusFF, 0u);
    fcnTgRadFF.Build("fcnTgRadFF", TgRadFF, 0u);
    fcnTangensFF.Build("fcnTangensFF", TangensFF, 0u);
    fcnCotgRadFF.Build("fcnCotgRadFF", CotgRadFF, 0u);
    fcnCotangensFF.Build("fcnCotangensFF", CotangensFF, 0u);
    fcnArcSinRadFF.Build("fcnArcSinRadFF", ArcSinRadFF, 0u);
    fcnArcSinusFF.Build("fcnArcSinusFF", ArcSinusFF, 0u);
    fcnArcCosRadFF.Build("fcnArcCosRadFF", ArcCosRadFF, 0u);
    fcnArcCosinusFF.Build("fcnArcCosinusFF", ArcCosinusFF, 0u);
    fcnArcTgRadFF.Build("fcnArcTgRadFF", ArcTgRadFF, 0u);
    fcnArcTangensFF.Build("fcnArcTangensFF", ArcTangensFF, 0u);
    fcnArcCotgRadFF.Build("fcnArcCotgRadFF", ArcCotgRadFF, 0u);
    fcnArcCotangensFF.Build("fcnArcCotangensFF", ArcCotangensFF, 0u);
    fcnExpE_FF.Build("fcnExpE_FF", ExpE_FF, 0u);
    fcnExp10_FF.Build("fcnExp10_FF", Exp10_FF, 0u);
    fcnLogE_FF.Build("fcnLogE_FF", LogE_FF, 0u);
    fcnLog10_FF.Build("fcnLog10_FF", Log10_FF, 0u);
    fcnLogBaseFFF.Build("fcnLogBaseFFF", LogBaseFFF, 0u);
    fcnFloatPowerFFF.Build("fcnFloatPowerFFF", FloatPowerFFF, 0u);
    fcnFloatSqrtFF.Build("fcnFloatSqrtFF", FloatSqrtFF, 0u);
    fcnFloatRoot3FF.Build("fcnFloatRoot3FF", FloatRoot3FF, 0u);
    fcnFloatPow2FF.Build("fcnFloatPow2FF", FloatPow2FF, 0u);
    fcnFloatPow3FF.Build("fcnFloatPow3FF", FloatPow3FF, 0u);
    fcnLongSecLL.Build("fcnLongSecLL", LongSecLL, 0u);
    fcnLongMinLL.Build("fcnLongMinLL", LongMinLL, 0u);
    fcnLongHourLL.Build("fcnLongHourLL", LongHourLL, 0u);
    fcnLongMDayLL.Build("fcnLongMDayLL", LongMDayLL, 0u);
    fcnLongMonLL.Build("fcnLongMonLL", LongMonLL, 0u);
    fcnLongYearLL.Build("fcnLongYearLL", LongYearLL, 0u);
    fcnLongWDayLL.Build("fcnLongWDayLL", LongWDayLL, 0u);
    fcnLongWDayCZLL.Build("fcnLongWDayCZLL", LongWDayCZLL, 0u);
    fcnLongYDayLL.Build("fcnLongYDayLL", LongYDayLL, 0u);
    SetInvalid.Build("SetInvalid", SetInvalidArg);
    SetInvalid1.Build("SetInvalid1", SetInvalidArg);
    Clear.Build("Clear", ClearArg);
    Clear1.Build("Clear1", ClearArg);
    IsValid.Build("IsValid", IsValidArg);
    // The constants are built from a value, not a computation, so no registration table lists
    // them. The bits are those of the nearest float, 3.1415927; twice kHalfPi would be one float
    // step lower.
    ConstPi_F.Build("ConstPi_F", std::bit_cast<float>(0x40490FDBu), 0u);
    ConstE_F.Build("ConstE_F", std::bit_cast<float>(0x402DF854u), 0u);
    GetTimeL.Build("GetTimeL");
    GetTickCountL.Build("GetTickCountL");
    // Takes the address of an object built above, so SetInvalid1 and Clear1 must be built before
    // the two functions that use them.
    SetInvalidN.Build("SetInvalidN", SetInvalid1.Get());
    ClearN.Build("ClearN", Clear1.Get());
    SetN.Build("SetN");

    auto& index = Index();
    // A repeated build starts from an empty map, so no name keeps pointing to an object or
    // operator of the previous one.
    index.clear();
    // Assignment through [] means that of two objects with the same name the later one in
    // ForEachObject would replace the earlier without notice.
    ForEachObject([&index](auto& object) { index[object->GetFcnName().Str()] = object.Get(); });
    // The named constants' functions live in their operators.
    for (LONG i = 0; i < operSet.GetCount(); ++i)
    {
        COperBase* oper = operSet.GetOper(i);
        // emplace leaves an existing entry alone: a constant named like a package function does
        // not displace it, and of two constants with one name the first in the set stays. The
        // address points into the operator, so the operator must outlive the entry.
        if (auto* constLong = dynamic_cast<COperLF_ConstLong*>(oper))
            index.emplace(constLong->GetName(), &constLong->GetConstFcn());
        else if (auto* constFloat = dynamic_cast<COperLF_ConstFloat*>(oper))
            index.emplace(constFloat->GetName(), &constFloat->GetConstFcn());
    }
}

void DestroyNumsetFcns()
{
    // Emptied before the objects go, so that no lookup can return a destroyed function. The
    // functions of named constants just drop out here; they belong to their operators.
    Index().clear();
    ForEachObject([](auto& object) { object.Destroy(); });
}

CFcnBase* FindNumsetFcn(const char* name, const CRuntimeClass* runtimeClass)
{
    // The key type is std::string, which must not be made from a null pointer.
    if (!name)
        return nullptr;
    auto& index = Index();
    auto it = index.find(name);
    // The class has to match exactly, a base class is not enough: "fcnPlusLLL" asked for as a
    // CFcn1_LL is answered with null, just as an unknown name is.
    if (it == index.end() || it->second->GetRuntimeClass() != runtimeClass)
        return nullptr;
    // The caller borrows the function: it stays with the package or its operator and is valid
    // until DestroyNumsetFcns or the end of that operator.
    return it->second;
}

// A copy of the pointers as the index stands now, the functions of named constants included. It
// has no fixed order, because the map is unordered, and is empty before the build and after the
// destruction.
std::vector<CFcnBase*> GetNumsetFcns()
{
    std::vector<CFcnBase*> all;
    all.reserve(Index().size());
    for (const auto& entry : Index())
        all.push_back(entry.second);
    return all;
}
