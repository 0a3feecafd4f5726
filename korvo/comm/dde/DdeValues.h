// How values travel in the program's conversations: the value text (CF_TEXT) written and
// read by the server and the clients, the conversions between the kinds of a value and the
// value types of variables, and the two value records of the program's own formats
// "KORVO - OpcParameter" (quality, kind, value) and "KORVO - OpcParameterFull" (the same
// with the value's time after the kind), little-endian and byte-packed.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

namespace korvo::comm
{
// The kinds of a value in a record: the value type of the variable that sent it.
constexpr BYTE kKindLong = 1;
constexpr BYTE kKindFloat = 2;
constexpr BYTE kKindText = 3;

// Only the low 9 bits of a quality travel.
constexpr WORD kQualityMask = 0x1FF;

inline bool IsGoodQuality(WORD quality)
{
    return (quality & 0xC0) == 0xC0;
}

// A value with its kind, as it is sent or as it was received.
struct DdeValue
{
    BYTE kind = kKindLong;
    LONG longValue = 0;
    float floatValue = 0.0f;
    CString text;
};

// The value text of a long, float or text value: "%d", "%g" of the value as a double, the
// text; "X 0" for a number whose quality is not good, an empty text for such a text.
CString FormatValueText(const DdeValue& value, bool good);
// The text with its terminating zero, as CF_TEXT data carries it.
std::vector<BYTE> TextData(const CString& text);
// The text of received CF_TEXT data: up to its first zero byte or its end (a peer's data need
// not end in one).
CString ReadTextData(const BYTE* data, std::size_t size);

// One number read from received text: a text beginning with "X" or "x" carries none; else
// the first "." or "," is the decimal point and the number is read from the start (leading
// blanks allowed, what follows it ignored). False when there is no number.
bool ReadNumber(const CString& text, double& number);
// A number for a long variable: within -2147483648.0 and 2147483647.0, rounded by adding 0.49
// above zero and subtracting it otherwise, cut toward zero.
bool NumberToLong(double number, LONG& value);
// A number for a float variable: within the float range, in single precision.
bool NumberToFloat(double number, float& value);
// A float value for a long variable: within -2147483648.0 and 2147483648.0, rounded as above;
// a rounded value outside 32 bits (2147483648.0 itself) is refused too.
bool FloatValueToLong(float number, LONG& value);

// Converts a received value of one kind into a variable of a value type (kValueLong,
// kValueFloat, kValueText): long, float or text into `out`; false when it cannot (text into a
// number, a number out of range), which makes the value invalid.
bool ConvertToType(const DdeValue& value, int valueType, DdeValue& out);

// A value record: `full` puts the time (calendar seconds, -1 unknown) after the kind. The
// value is 0 or an empty text when the quality is not good.
std::vector<BYTE> BuildValueRecord(bool full, WORD quality, const DdeValue& value, LONG time);

struct ValueRecord
{
    WORD quality = 0;
    BYTE kind = 0;
    LONG time = -1;
    DdeValue value;
};
// Reads a record of a peer: false when it is shorter than its kind needs. A kind other than
// 1 to 3 reads (with its quality and kind) but carries no value.
bool ReadValueRecord(const BYTE* data, std::size_t size, bool full, ValueRecord& record);
} // namespace korvo::comm
