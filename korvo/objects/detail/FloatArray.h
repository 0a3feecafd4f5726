// CFloatArray: single-precision floats kept as the bit patterns of 32-bit words, stored exactly
// as the 32-bit word array is.
#pragma once

#include "platform/base/Array.h"

#include <bit>

class CFloatArray : public CDWordArray
{
    DECLARE_SERIAL(CFloatArray)
public:
    CFloatArray() = default;

    float GetFloat(int index) const { return std::bit_cast<float>(GetAt(index)); }
    void SetFloat(int index, float value) { SetAt(index, std::bit_cast<DWORD>(value)); }
    int AddFloat(float value) { return Add(std::bit_cast<DWORD>(value)); }
};
