// A 32-bit number of the process model whose meaning follows the variable's value type: a
// signed long for long variables, an IEEE single for float variables. The bits are stored as
// they are, so the stored form is the same four bytes either way.
#pragma once

#include "platform/base/Types.h"

#include <bit>
#include <cstdint>

// The value types of process variables (bits 6 and 7 of the second flag byte). Old files may
// hold type 0, a 16-bit integer, which is widened when they are read.
enum PMValueType : int
{
    kValueShort = 0,
    kValueLong = 1,
    kValueFloat = 2,
    kValueText = 3
};

struct LongOrFloat
{
    DWORD bits = 0;

    static LongOrFloat FromLong(LONG value) { return LongOrFloat{static_cast<DWORD>(value)}; }
    static LongOrFloat FromFloat(float value) { return LongOrFloat{std::bit_cast<DWORD>(value)}; }

    LONG Long() const { return static_cast<LONG>(bits); }
    float Float() const { return std::bit_cast<float>(bits); }
    void SetLong(LONG value) { bits = static_cast<DWORD>(value); }
    void SetFloat(float value) { bits = std::bit_cast<DWORD>(value); }

    // The number as a double, read by the value type (a text type reads as long).
    double AsDouble(int valueType) const
    {
        return valueType == kValueFloat ? static_cast<double>(Float()) : static_cast<double>(Long());
    }
    // Zero of the value type: 0 or 0.0 (and -0.0).
    bool IsZero(int valueType) const { return valueType == kValueFloat ? Float() == 0.0f : bits == 0; }

    friend bool operator==(LongOrFloat a, LongOrFloat b) { return a.bits == b.bits; }
    friend bool operator!=(LongOrFloat a, LongOrFloat b) { return a.bits != b.bits; }
};
