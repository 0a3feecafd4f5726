// The threshold colour table: lookups by step and by gradient, copies and the stored form.
#include "korvo/objects/Mezek.h"

#include "korvo/objects/ObjectArchive.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"

#include <bit>
#include <climits>
#include <cmath>

// Turns a value into a colour, either by finding its band between ascending limits or by blending
// two colours. GetColor reads the range ends through RangeEndAsFloat, as their type is known to
// the caller alone, and blends with Channel. Serialize reads into locals and lets IsValidShape
// judge them before the table changes.
IMPLEMENT_SERIAL_EXPLICIT(CMezek, CObject, 0)

namespace
{
constexpr int kFirstPlainArraysVersion = 250;

// A channel's value cut toward zero to 32 bits; what lies beyond them (or is no number) gives
// the processor's integer indefinite, so that the masks see the same bits every time.
LONG TruncateChannel(double value)
{
    // The test is negated so that NaN, which fails both comparisons, also ends here. The lower
    // bound is one below the smallest LONG because -2147483648.5 still cuts to a value that fits.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT_MIN;
    return static_cast<LONG>(value);
}

COLORREF Channel(COLORREF c0, COLORREF c1, DWORD mask, double t)
{
    // The channel keeps its place in the word. Green from 0 to 0x00FF00 at t = 0.5 gives 32640,
    // which is 0x7F80, and the mask leaves 0x7F00. Beyond the range the mask wraps: red from 0 to
    // 255 at t = 1.5 gives 382, stored as 126.
    const double start = static_cast<double>(c0 & mask);
    const double end = static_cast<double>(c1 & mask);
    return static_cast<COLORREF>(TruncateChannel((end - start) * t + start)) & mask;
}

bool IsValidShape(const CFloatArray& limits, const CDWordArray& colours, BYTE mode)
{
    if (mode == CMezek::kModeGradient)
        return colours.GetSize() == 2 && limits.GetSize() < CMezek::kMaxBands;
    // A mode above the gradient also passes with this shape; GetColor then gives 0 for it.
    return colours.GetSize() >= 1 && colours.GetSize() <= CMezek::kMaxBands &&
           limits.GetSize() == colours.GetSize() - 1;
}
} // namespace

float RangeEndAsFloat(DWORD word, int valueType)
{
    switch (valueType)
    {
    case 0:
        // The low half is signed: 0xFFFF reads as -1.
        return static_cast<float>(static_cast<SHORT>(LOWORD(word)));
    case 2:
        return std::bit_cast<float>(word);
    default:
        return static_cast<float>(static_cast<LONG>(word));
    }
}

CMezek::CMezek()
{
    // One colour and no limits keep the rule of one colour more than limits.
    m_colors.Add(kDefaultColor);
}

CMezek::CMezek(const CMezek& other) : CObject()
{
    CopyFrom(other);
}

void CMezek::CopyFrom(const CMezek& other)
{
    if (&other == this)
        return;
    m_limits.Copy(other.m_limits);
    m_colors.Copy(other.m_colors);
    m_rangeHigh = other.m_rangeHigh;
    m_rangeLow = other.m_rangeLow;
    m_nMode = other.m_nMode;
}

COLORREF CMezek::GetColor(int valueType, float value) const
{
    const int colourCount = m_colors.GetSize();
    const DWORD* colours = m_colors.GetData();
    if (m_nMode == kModeStep || m_nMode == kModeBands)
    {
        const DWORD* limits = m_limits.GetData();
        int band = 0;
        for (int i = m_limits.GetSize() - 1; i >= 0; --i)
        {
            // Searching from the top finds the highest limit below the value. With limits 10, 20
            // and 30, a value of 20 passes only the 10 and gets band 1. NaN passes none and gets
            // band 0.
            if (value > std::bit_cast<float>(limits[i]))
            {
                band = i + 1;
                break;
            }
        }
        return band < colourCount ? colours[band] : 0;
    }
    if (m_nMode != kModeGradient || colourCount < 2)
        return 0;
    // With a value type outside 0 to 2 the value itself is the fraction, so 0.5 lies halfway
    // between the colours.
    double t = value;
    if (valueType >= 0 && valueType <= 2)
    {
        const double low = GetLow(valueType);
        const double high = GetHigh(valueType);
        t = high != low ? (static_cast<double>(value) - low) / (high - low) : 0.0;
    }
    if (!std::isfinite(t))
        t = 0.0;
    const COLORREF c0 = colours[0];
    const COLORREF c1 = colours[1];
    return Channel(c0, c1, 0x0000FF, t) | Channel(c0, c1, 0x00FF00, t) | Channel(c0, c1, 0xFF0000, t);
}

void CMezek::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_rangeHigh << m_rangeLow;
        m_limits.Serialize(ar);
        m_colors.Serialize(ar);
        ar << m_nMode;
        return;
    }
    DWORD high = 0;
    DWORD low = 0;
    ar >> high >> low;
    CFloatArray limits;
    CDWordArray colours;
    if (GetProjectFileVersion() >= kFirstPlainArraysVersion)
    {
        limits.Serialize(ar);
        colours.Serialize(ar);
    }
    else
    {
        const ArchivedTemporary storedLimits = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
        const ArchivedTemporary storedColours = ReadArchivedTemporary(ar, RUNTIME_CLASS(CDWordArray));
        limits.Copy(*static_cast<const CDWordArray*>(storedLimits.get()));
        colours.Copy(*static_cast<const CDWordArray*>(storedColours.get()));
    }
    BYTE mode = 0;
    ar >> mode;
    if (!IsValidShape(limits, colours, mode))
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    // Nothing is assigned until the reads and the shape check have succeeded, so an exception
    // leaves these fields as they were.
    m_rangeHigh = high;
    m_rangeLow = low;
    m_limits.Copy(limits);
    m_colors.Copy(colours);
    m_nMode = mode;
}
