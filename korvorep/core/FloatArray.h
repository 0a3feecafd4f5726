// CFloatArray: single-precision floats kept as the bit patterns of 32-bit words, stored exactly
// as the 32-bit word array is. The report generator's own class record of the name, which old
// report files hold as archived objects.
#pragma once

#include "platform/base/Array.h"

#include <bit>

class CFloatArray : public CDWordArray
{
    DECLARE_SERIAL(CFloatArray)
public:
    CFloatArray() = default;

    float GetFloat(int index) const { return std::bit_cast<float>(GetAt(index)); }
    int AddFloat(float value) { return Add(std::bit_cast<DWORD>(value)); }
};
