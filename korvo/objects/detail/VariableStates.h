// What graphic objects ask of the variables bound to their slots: a value state, the blink
// setting, the type, and whether an enable variable allows operation. A slot may hold any
// script argument; process variables answer from their configuration and quality, other
// arguments from their validity.
#pragma once

#include "platform/base/Types.h"

class CArgLFBase;

// 0 good, 1 the program-set state, 2 bad; an unbound slot (null) counts as bad.
int ValueStateOf(CArgLFBase* variable);
// The variable's blink-on-change setting; FALSE for null or an argument without one.
BOOL BlinksOnChangeOf(CArgLFBase* variable);
// TRUE for a variable of the long type (a process variable's value type, else IsLng).
BOOL IsLongVariable(CArgLFBase* variable);
// An enable variable allows operation when there is none, else only while its value is good
// and not zero (compared as a long for long variables, as a float otherwise).
BOOL IsEnabledBy(CArgLFBase* enable);
