// The float array's class record: its stored form is the 32-bit word array's.
#include "korvo/objects/detail/FloatArray.h"

IMPLEMENT_SERIAL_EXPLICIT(CFloatArray, CDWordArray, 0)
