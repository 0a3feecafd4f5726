// The condition test shared by the condition fields of the report.
#include "korvorep/items/ItemCondition.h"

#include "korvorep/core/PMaker.h"

#include <cmath>

namespace
{
// Both limits are excluded. With a = 0 and b = 100, 50 meets the condition; with a = 100 and b =
// 0, 101 and -1 do, but 50 does not. Equal limits accept every number except the limit itself.
template <typename T> BOOL InBand(T v, T a, T b)
{
    if (b > a)
        return a < v && v < b;
    return v > a || v < b;
}
} // namespace

LONG FloatToLongTruncated(double value)
{
    if (std::isnan(value))
        return 0;
    // The range is checked before the cast because converting an out-of-range floating value to an
    // integer is undefined. -3.9 gives -3.
    const double truncated = std::trunc(value);
    if (truncated >= 2147483647.0)
        return 2147483647;
    if (truncated <= -2147483648.0)
        return static_cast<LONG>(-2147483647 - 1);
    return static_cast<LONG>(truncated);
}

BOOL ItemCondition::Test(CPMaker& variable)
{
    if (valueType == kFloat)
        return TestFloat(variable.GetScaledFloat());
    return TestLong(variable.GetScaledLong());
}

// A band is tested from the very first record and leaves firstRecord alone; the other conditions
// spend that record on the reference. For a rise, the values 5, 7, 7, 3 give FALSE, TRUE, FALSE,
// FALSE.
BOOL ItemCondition::TestLong(LONG value)
{
    BOOL met = FALSE;
    if (condition == kBand)
        met = InBand(value, LongA(), LongB());
    else if (firstRecord)
    {
        referenceLong = value;
        firstRecord = 0;
        return FALSE;
    }
    else if (condition == kChange)
        met = value != referenceLong;
    else if (condition == kRise)
        met = value > referenceLong;
    else if (condition == kFall)
        met = value < referenceLong;
    referenceLong = value;
    return met;
}

BOOL ItemCondition::TestFloat(float value)
{
    BOOL met = FALSE;
    if (condition == kBand)
        met = InBand(value, FloatA(), FloatB());
    else if (firstRecord)
    {
        referenceFloat = value;
        firstRecord = 0;
        return FALSE;
    }
    else if (condition == kChange)
        met = value != referenceFloat;
    else if (condition == kRise)
        met = value > referenceFloat;
    else if (condition == kFall)
        met = value < referenceFloat;
    referenceFloat = value;
    return met;
}

BOOL ItemCondition::SameBand(const ItemCondition& other) const
{
    if (valueType != other.valueType)
        return FALSE;
    // Floats are compared as numbers because equal ones can differ in bits, as 0.0 and -0.0 do.
    if (valueType == kFloat)
        return FloatA() == other.FloatA() && FloatB() == other.FloatB();
    return limitA == other.limitA && limitB == other.limitB;
}

void ItemCondition::SetValueType(LONG type)
{
    // The stored bits are re-encoded, not just relabelled: a whole 100 becomes the pattern of
    // 100.0f, 0x42C80000. Setting the same type again leaves the limits unchanged.
    if (type == kLong && valueType == kFloat)
    {
        limitA = static_cast<DWORD>(FloatToLongTruncated(FloatA()));
        limitB = static_cast<DWORD>(FloatToLongTruncated(FloatB()));
    }
    else if (type == kFloat && valueType == kLong)
    {
        limitA = std::bit_cast<DWORD>(static_cast<float>(LongA()));
        limitB = std::bit_cast<DWORD>(static_cast<float>(LongB()));
    }
    valueType = type;
}

void ItemCondition::ReadOldLimits()
{
    valueType = kLong;
    // The cast through SHORT carries the sign: 0xFF9C becomes -100.
    limitA = static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(limitA & 0xFFFF)));
    limitB = static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(limitB & 0xFFFF)));
}
