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

// The low bits of the two option words that the counter and the minimum/maximum field store
// alike; each field packs its own options into the bits above them (the calculated value lays
// its words out otherwise and does not use these).
inline constexpr DWORD kConditionTransparentBit = 0x10000000u;
inline constexpr DWORD kConditionAltFormatBit = 0x20000000u;

template <class Field> DWORD FirstConditionWord(const Field& field)
{
    return (field.m_textColour & 0xFFFFFF) | (static_cast<DWORD>(field.m_cond.valueType & 3) << 24) |
           (static_cast<DWORD>(field.m_cond.condition & 3) << 26) |
           (field.m_transparent ? kConditionTransparentBit : 0) |
           (field.m_altFormat ? kConditionAltFormatBit : 0);
}

template <class Field> DWORD SecondConditionWord(const Field& field)
{
    return (field.m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(field.m_hAlign & 3) << 24) |
           (static_cast<DWORD>(field.m_vAlign & 3) << 26);
}

template <class Field> void ReadConditionWords(Field& field, DWORD first, DWORD second)
{
    field.m_textColour = first & 0xFFFFFF;
    field.m_cond.valueType = static_cast<LONG>((first >> 24) & 3);
    field.m_cond.condition = static_cast<WORD>((first >> 26) & 3);
    field.m_transparent = (first & kConditionTransparentBit) ? 1 : 0;
    field.m_altFormat = (first & kConditionAltFormatBit) ? 1 : 0;
    field.m_bkColour = second & 0xFFFFFF;
    field.m_hAlign = static_cast<WORD>((second >> 24) & 3);
    field.m_vAlign = static_cast<WORD>((second >> 26) & 3);
}
