// The byte and DWORD arrays of the trend buffers, with range fills that work on the arrays'
// storage directly. Ring buffers split a wrapping range into two calls.
#pragma once

#include "platform/base/Array.h"

class CMyByteArray : public CByteArray
{
public:
    // Sets `count` bytes from position `start` to `value`. A range that does not lie wholly
    // within the array writes nothing (and fails a debug check).
    void FillRange(int start, BYTE value, int count);
};

class CMyDWordArray : public CDWordArray
{
public:
    // Sets `count` elements from element `start` to 0; outside the array as above.
    void ZeroRange(int start, int count);
};

// Whether [start, start + count) lies within an array of `size` elements (an empty range
// anywhere within 0..size counts).
bool RangeWithin(int start, int count, int size);
