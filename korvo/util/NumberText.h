// Numbers of the four numeric value types as text in dialog items and between the types,
// a multiply-divide without overflow, and fields of "|"-separated resource strings.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// The numeric value types of dialog items (0 and 1 are also the types of process variables).
enum NumericValueType : int
{
    valueShort = 0,         // signed 16-bit, "%d"
    valueLong = 1,          // signed 32-bit, "%ld"
    valueFloat = 2,         // 32-bit float, written "%g", read "%f"
    valueUnsignedShort = 3, // unsigned 16-bit, "%u"
};

// Field n (from 0) of string `id` of the current resource module between separators; the
// last field when the string has fewer. A missing string gives "".
CString LoadStringField(UINT id, int n, char separator);

// Converts the value in place between the types 0 to 2; equal types and other pairs leave
// it unchanged. Values out of the target's range take its nearest end; a float that is not
// a number becomes 0. The value must have room for the larger of the two types.
void ConvertValueType(int from, int to, void* value);

// a * b / c with a 64-bit product; a zero divisor or a quotient beyond 32 bits gives
// 0xFFFFFFFF.
unsigned MulDivUnsigned(unsigned a, unsigned b, unsigned c);

// The text of a value of the given type as a dialog item shows it; a float uses the user's
// decimal separator when the regional numbers are switched on.
CString FormatItemValue(const void* value, int type);
// Reads one number of the type from the start of the text (leading blanks allowed, the rest
// ignored, as scanf does); FALSE, with the value unchanged, when there is none or it does
// not fit the 32-bit temporary it is read into. 16-bit types keep the low 16 bits.
BOOL ParseItemValue(const char* text, void* value, int type);

// The dialog item helpers work on any window class that offers SetDlgItemText(int, const
// char*) and GetDlgItemText(int, CString&).
template <class Dialog> void SetDlgItemValue(Dialog* dialog, int item, const void* value, int type)
{
    dialog->SetDlgItemText(item, FormatItemValue(value, type));
}

// Reads the item's text into the value; FALSE, with the value and the item as they were, when
// the text holds no number of the type.
template <class Dialog> BOOL ReadDlgItemValue(Dialog* dialog, int item, void* value, int type)
{
    CString text;
    dialog->GetDlgItemText(item, text);
    return ParseItemValue(text, value, type);
}

// As ReadDlgItemValue; on failure the old value is written back into the item.
template <class Dialog> BOOL GetDlgItemValue(Dialog* dialog, int item, void* value, int type)
{
    if (ReadDlgItemValue(dialog, item, value, type))
        return TRUE;
    SetDlgItemValue(dialog, item, value, type);
    return FALSE;
}

template <class Dialog> void SetDlgItemFloat(Dialog* dialog, int item, float value)
{
    SetDlgItemValue(dialog, item, &value, valueFloat);
}

template <class Dialog> BOOL GetDlgItemFloat(Dialog* dialog, int item, float* value)
{
    return GetDlgItemValue(dialog, item, value, valueFloat);
}
