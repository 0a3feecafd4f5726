// The condition that the minimum/maximum, counter and calculated value fields test on one
// variable's value at every record: inside (or, with the limits crossed, outside) a band between
// two limits, or a change, rise or fall since the previous valid record. The limits are kept as
// 32-bit patterns: whole numbers or floats by the value type.
#pragma once

#include "platform/base/Types.h"

#include <bit>

class CPMaker;

struct ItemCondition
{
    static constexpr WORD kBand = 0;
    static constexpr WORD kChange = 1;
    static constexpr WORD kRise = 2;
    static constexpr WORD kFall = 3;
    static constexpr LONG kLong = 1;
    static constexpr LONG kFloat = 2;

    WORD condition = kBand;
    LONG valueType = kLong;
    DWORD limitA = 100;
    DWORD limitB = 0;
    // State: the next valid record only takes the reference value.
    LONG firstRecord = 1;
    LONG referenceLong = 0;
    float referenceFloat = 0.0f;

    // The condition on the variable's current value; the value becomes the reference.
    BOOL Test(CPMaker& variable);
    BOOL TestLong(LONG value);
    BOOL TestFloat(float value);
    // Same value type and equal limits, compared in the value type.
    BOOL SameBand(const ItemCondition& other) const;
    // The limits follow a switch of the value type: floats truncated toward zero to whole
    // numbers, whole numbers to floats.
    void SetValueType(LONG type);
    // A value type of 0 (files from before value types): whole numbers, each limit the low 16
    // bits of its stored pattern widened with its sign.
    void ReadOldLimits();

    LONG LongA() const { return static_cast<LONG>(limitA); }
    LONG LongB() const { return static_cast<LONG>(limitB); }
    float FloatA() const { return std::bit_cast<float>(limitA); }
    float FloatB() const { return std::bit_cast<float>(limitB); }
};

// A float toward zero as a whole number, held to the 32-bit range (NaN gives 0).
LONG FloatToLongTruncated(double value);
