// The language that resources looked up without one come in first: the user's interface
// language, as the window layer tells it when it is loaded.
#pragma once

#include "platform/base/Types.h"

// Where the user's interface language comes from. A look-up without a language (FindResource
// and everything built on it) then takes that language first, its exact form before another of
// the same primary language, then neutral, then English, then the first found. Without one,
// or for an English user, the order starts with neutral.
using ResourceLanguageQuery = WORD (*)();
void SetResourceLanguageQuery(ResourceLanguageQuery query);
