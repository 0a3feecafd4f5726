// CMezek: a threshold colour table. A value takes the colour of the band it lies in (bands
// between ascending float limits, one colour per band) or, in the gradient mode, a colour
// between two colours by its place in the value range. The range ends have no type of their
// own: the owner's value type (0 a 16-bit integer in the low half, 1 a 32-bit integer, 2 a
// float) tells how they are read, and the owner passes it to every lookup.
#pragma once

#include "korvo/objects/detail/FloatArray.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/Types.h"

// A range end read by the value type; another type reads the word as a 32-bit integer.
float RangeEndAsFloat(DWORD word, int valueType);

class CMezek : public CObject
{
    DECLARE_SERIAL(CMezek)
public:
    static constexpr BYTE kModeStep = 0;
    // Steps, with the owner painting one band per colour.
    static constexpr BYTE kModeBands = 1;
    static constexpr BYTE kModeGradient = 2;
    static constexpr int kMaxBands = 16;
    static constexpr COLORREF kDefaultColor = 0xFFFFFF;
    // The second gradient colour a table gets when it has only one.
    static constexpr COLORREF kDefaultGradientEnd = 0x0080FF;

    // Range 0 to 100, no limits, one white colour, step mode.
    CMezek();
    CMezek(const CMezek& other);
    CMezek& operator=(const CMezek&) = delete;

    void CopyFrom(const CMezek& other);

    // Step modes: the colour of the band the value lies in (a value equal to a limit belongs
    // to the band below). Gradient: each channel interpolated on its own bits between colour
    // 0 at the low end and colour 1 at the high end, extrapolated outside the range; equal
    // range ends (or a value that is no number) give colour 0. Another mode gives 0.
    COLORREF GetColor(int valueType, float value) const;

    // The range ends, the limits and the colours (word-array forms) and the mode. Files
    // before version 250 hold the two arrays as archived objects. A table read must hold 1 to
    // 16 bands with one colour more than limits (two colours in the gradient mode); anything
    // else is an archive error and the table keeps what it had.
    void Serialize(CArchive& ar) override;

    int GetBandCount() const { return m_limits.GetSize() + 1; }
    float GetLow(int valueType) const { return RangeEndAsFloat(m_rangeLow, valueType); }
    float GetHigh(int valueType) const { return RangeEndAsFloat(m_rangeHigh, valueType); }

    DWORD m_rangeHigh = 100;
    DWORD m_rangeLow = 0;
    CFloatArray m_limits;
    CDWordArray m_colors;
    BYTE m_nMode = kModeStep;
};
