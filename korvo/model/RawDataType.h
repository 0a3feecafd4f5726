// The raw forms of process variables by their data type code: how wide a raw value is, how it
// decodes into a number and how a number is encoded back into it (the byte-swapped integers
// and floats of controllers, their own floating-point formats, BCD counters and timers).
//
// A raw value is four bytes; byte i is the byte at Offset + i of the data block (a bit field
// holds its field value, already shifted down). Here it is a DWORD whose byte i is
// (raw >> 8 * i) & 0xFF.
#pragma once

#include "platform/base/Types.h"

// Data type codes with a meaning of their own.
constexpr BYTE kTypeOpcItem = 127;
constexpr BYTE kTypeDdeItem = 128;
constexpr BYTE kTypeInternal = 129;
constexpr BYTE kFirstSystemType = 213;
constexpr BYTE kLastSystemType = 254;

inline bool IsDeviceType(BYTE code)
{
    return code <= 18;
}
inline bool IsItemType(BYTE code)
{
    return code >= kTypeOpcItem && code <= kTypeInternal;
}
inline bool IsSystemType(BYTE code)
{
    return code >= kFirstSystemType && code <= kLastSystemType;
}

// Width of the raw value in bytes: 1, 2 or 4; 0 for a code that is no data type.
int GetRawWidth(BYTE code);
// Width in bits: 1, 2 and 4 for the bit fields, otherwise 8 times the byte width.
int GetRawBitSize(BYTE code);
// The bits of the data block that a raw value of this code occupies at its offset, as a raw
// value (bit fields only their bits at propBit); 0 for codes that live outside data blocks.
DWORD GetRawMask(BYTE code, BYTE propBit);

// Float to long: at or below -2^31 gives -2147483648, at or above 2^31 2147483647 (also when
// rounding reaches it), otherwise 0.49 is added to a positive value and subtracted from zero
// or a negative one and the result cut toward zero. NaN gives 0.
LONG FloatToLong(double value);
// Cut toward zero with the same clamps, without the 0.49 (value type changes).
LONG TruncateToLong(double value);
// A double as a float: finite values beyond the float range become the largest float of
// their sign; infinities and NaN stay what they are.
float SaturateToFloat(double value);

// True where a value is kept as the variable's own long, float or text rather than in a device
// form: the item codes 127 to 129, the clock 254 and the writable forms of code 214.
bool IsItemEncoded(BYTE code, BYTE propBit, WORD offset);

// The number a raw value stands for. Codes 127 to 129 and 214 decode as a long for the long
// value type and as an IEEE single otherwise; the other system codes by their width (1 and 2
// bytes unsigned, 4 bytes signed); codes without a raw form give 0.
double DecodeRaw(DWORD raw, BYTE code, int valueType);

// The raw value that stands for `value`. `raw` is the current raw value, which codes that
// cannot be written keep. propBit and offset choose the timer's smallest time base and the
// writable forms of code 214. For the text value type the item codes keep their raw value:
// a text variable keeps its value as text.
DWORD EncodeRaw(double value, DWORD raw, BYTE code, BYTE propBit, WORD offset, int valueType);
