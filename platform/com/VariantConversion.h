// Converting automation values between types, as the OPC code needs it: between the numeric
// types, currency, dates, booleans and strings. Numbers round half to even when they lose
// their fraction; a value outside the target's range is DISP_E_OVERFLOW, a text that does not
// read as the target (or a pair of types that has no conversion) DISP_E_TYPEMISMATCH.
// Texts use the system's regional format (English, United States): a decimal point,
// dates as "M/D/YYYY h:mm:ss AM".
#pragma once

#include "platform/base/LocaleIds.h"
#include "platform/com/Variant.h"

constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
// Booleans become "True"/"False" instead of "-1"/"0".
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// `destination` may be `source` (converted in place). On failure `destination` is unchanged.
// A type this layer does not know is DISP_E_BADVARTYPE.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE vt);
// The locale is not consulted: the system has one regional format.
HRESULT VariantChangeTypeEx(VARIANT* destination, const VARIANT* source, LCID locale, USHORT flags,
                            VARTYPE vt);
