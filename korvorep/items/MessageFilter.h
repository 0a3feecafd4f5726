// The filters of the message fields: a message definition's class byte against a class filter
// of three bits, and its group word against a set of message groups.
#pragma once

#include "platform/base/Types.h"

class CErrorMessage;

// A filter of 0 or 7 takes every class. Otherwise class c passes when the filter has bit c - 1;
// a class of 0 or above 32 has no bit and never passes (no shift leaves the word).
BOOL ClassFilterPasses(BYTE filter, LONG messageClass);

// The group word and class byte of a definition; 0 without one.
WORD MessageGroupWord(const CErrorMessage* definition);
LONG MessageClass(const CErrorMessage* definition);
