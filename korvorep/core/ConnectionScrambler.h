// The scrambling of a report document's connection texts (data source, user, password): each
// byte, in that order of the texts, is combined by exclusive or with the next number of the
// C runtime's pseudo-random sequence (seeded with the stored seed) divided by 128. A private
// generator draws the numbers, so no other user of random numbers can disturb them. The
// operation is its own inverse.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

void ScrambleConnectionTexts(WORD seed, CString& dataSource, CString& user, CString& password);
// The seed of a document written now: the tick count modulo 60376.
WORD MakeScrambleSeed();
