// Raw and physical values and percentages of a variable. Physical = Compk * raw + Compq while
// Compute is set. Differences of long values are taken exactly (in 64 bits), so a range that
// spans more than 2^31 still gives the right percentages.
#include "korvo/model/PMakerConf.h"

#include "korvo/model/RawDataType.h"

namespace
{
// The single-precision 0.01 of the percent conversions.
constexpr double kOneHundredth = static_cast<double>(0.01f);

// A double holds every float and every 32-bit integer exactly, so nothing is rounded here.
double Number(LongOrFloat value, bool isFloat)
{
    return isFloat ? static_cast<double>(value.Float()) : static_cast<double>(value.Long());
}

// a - b in the value type, as a double.
double Difference(LongOrFloat a, LongOrFloat b, bool isFloat)
{
    if (isFloat)
        return static_cast<double>(a.Float()) - static_cast<double>(b.Float());
    // 2000000000 minus -2000000000 is 4000000000, which would overflow a 32-bit subtraction.
    return static_cast<double>(static_cast<long long>(a.Long()) - static_cast<long long>(b.Long()));
}

LongOrFloat FromDouble(double value, bool isFloat)
{
    return isFloat ? LongOrFloat::FromFloat(SaturateToFloat(value))
                   : LongOrFloat::FromLong(FloatToLong(value));
}
} // namespace

int CPMakerConf::GetBitSize() const
{
    return GetRawBitSize(PMakerType);
}

// MaxEngineer and MinEngineer must be set first. For a physical range of 20 to 120 and raw values
// 0 to 400, the gain is 100 / 400 = 0.25 and the offset 120 - 400 * 0.25 = 20. Compute is never
// switched on here, so the caller has to set it.
void CPMakerConf::SetScaling(LongOrFloat rawAtMax, LongOrFloat rawAtMin, float factor, BOOL multiply)
{
    // Equal raw values would divide by zero below; Compk and Compq keep their former values.
    if (rawAtMax == rawAtMin)
    {
        Flags.Compute = 0;
        return;
    }
    const bool isFloat = IsFloatType();
    const double k = Difference(MaxEngineer, MinEngineer, isFloat) / Difference(rawAtMax, rawAtMin, isFloat);
    const double q = Number(MaxEngineer, isFloat) - Number(rawAtMax, isFloat) * k;
    Compk = SaturateToFloat(k);
    Compq = SaturateToFloat(q);
    // Clearing the flag first keeps a zero factor away from the division below.
    if (factor == 0.0f)
        Flags.AditionalCompute = 0;
    if (Flags.ComputeByRanges && Flags.AditionalCompute)
    {
        CompAditional = factor;
        Flags.AdditionalMuldiv = multiply ? 1 : 0;
        const double gain = static_cast<double>(Compk);
        // Only the gain takes the factor; the offset stays. In the example above, multiplying by 2
        // makes Compk 0.5 and leaves Compq at 20.
        Compk = SaturateToFloat(multiply ? gain * factor : gain / factor);
    }
}

// Solves the conversion for the raw value. Without conversion, raw and physical values are the
// same. The division relies on Compk not being 0 while Compute is set, which RuleLinearConversion
// ensures.
void CPMakerConf::GetEffectiveRawMax(LongOrFloat& out) const
{
    if (!Flags.Compute)
    {
        out = MaxEngineer;
        return;
    }
    const bool isFloat = IsFloatType();
    out = FromDouble((Number(MaxEngineer, isFloat) - static_cast<double>(Compq)) / static_cast<double>(Compk),
                     isFloat);
}

void CPMakerConf::GetEffectiveRawMin(LongOrFloat& out) const
{
    if (!Flags.Compute)
    {
        out = MinEngineer;
        return;
    }
    const bool isFloat = IsFloatType();
    out = FromDouble((Number(MinEngineer, isFloat) - static_cast<double>(Compq)) / static_cast<double>(Compk),
                     isFloat);
}

namespace
{
// The effective raw value with the extra factor taken out again.
void RemoveFactor(const CPMakerConf& conf, LongOrFloat& raw)
{
    if (!(conf.Flags.ComputeByRanges && conf.Flags.AditionalCompute))
        return;
    const bool isFloat = conf.IsFloatType();
    const double r = Number(raw, isFloat);
    const double f = static_cast<double>(conf.CompAditional);
    // A factor multiplied into the gain made the effective raw value smaller by that factor, so it
    // is multiplied back. With gain 0.5 and offset 20, the maximum 120 gives (120 - 20) / 0.5 =
    // 200, and 200 * 2 restores the entered 400.
    raw = FromDouble(conf.Flags.AdditionalMuldiv ? r * f : r / f, isFloat);
}
} // namespace

void CPMakerConf::GetRawMax(LongOrFloat& out) const
{
    GetEffectiveRawMax(out);
    RemoveFactor(*this, out);
}

void CPMakerConf::GetRawMin(LongOrFloat& out) const
{
    GetEffectiveRawMin(out);
    RemoveFactor(*this, out);
}

double CPMakerConf::ValueToPercent(LongOrFloat value) const
{
    if (MaxEngineer == MinEngineer)
        return 0.0;
    const bool isFloat = IsFloatType();
    // In a range of 20 to 120 the value 70 gives 50 percent. Values outside the range are not
    // clamped and give less than 0 or more than 100.
    return Difference(value, MinEngineer, isFloat) / Difference(MaxEngineer, MinEngineer, isFloat) * 100.0;
}

double CPMakerConf::ValueToPercentFromBase(LongOrFloat value) const
{
    if (!Flags.BoundsInPercent)
        return ValueToPercent(value);
    if (MaxEngineer == MinEngineer)
        return 0.0;
    const bool isFloat = IsFloatType();
    // Percentages count from the constant instead of the range minimum, still scaled by the full
    // range: with Lconst 45 in a range of 20 to 120, the value 70 gives 25 percent.
    return Difference(value, Lconst, isFloat) / Difference(MaxEngineer, MinEngineer, isFloat) * 100.0;
}

double CPMakerConf::SpanToPercent(LongOrFloat span) const
{
    if (MaxEngineer == MinEngineer)
        return 0.0;
    const bool isFloat = IsFloatType();
    // A span is a width, such as a dead band, so no base is subtracted: 50 in a range of 0 to 200
    // is 25 percent.
    return Number(span, isFloat) / Difference(MaxEngineer, MinEngineer, isFloat) * 100.0;
}

void CPMakerConf::PercentToValue(float percent, LongOrFloat& out) const
{
    if (MaxEngineer == MinEngineer)
        return;
    const bool isFloat = IsFloatType();
    const double span = Difference(MaxEngineer, MinEngineer, isFloat);
    // For 20 to 120, 50 percent comes out just under 70, because the single-precision 0.01 is
    // slightly too small; FromDouble then turns it into the value type.
    out = FromDouble(span * percent * kOneHundredth + Number(MinEngineer, isFloat), isFloat);
}

void CPMakerConf::PercentToValueFromBase(float percent, LongOrFloat& out) const
{
    if (MaxEngineer == MinEngineer)
        return;
    const bool isFloat = IsFloatType();
    const double span = Difference(MaxEngineer, MinEngineer, isFloat);
    // The base is chosen as in ValueToPercentFromBase, so that the two stay inverse to each other.
    const LongOrFloat base = Flags.BoundsInPercent ? Lconst : MinEngineer;
    out = FromDouble(span * percent * kOneHundredth + Number(base, isFloat), isFloat);
}

void CPMakerConf::PercentToSpan(float percent, LongOrFloat& out) const
{
    if (MaxEngineer == MinEngineer)
        return;
    const bool isFloat = IsFloatType();
    // No base is added, so a negative percentage gives a negative span.
    out = FromDouble(Difference(MaxEngineer, MinEngineer, isFloat) * percent * kOneHundredth, isFloat);
}
