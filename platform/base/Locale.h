// The numeric locale of the process stays "C" for good, so that every number written as text
// (files, SQL, scripts, logs) has a decimal point whatever the user's locale is.
#pragma once

// Puts the numeric category back to "C". The user-interface layer calls it right after it
// creates the toolkit's application object, which takes the user's locale; nothing else
// changes the process locale afterwards.
void ResetNumericLocale();

// True when numbers format with a decimal point and without grouping, as in "C", both for
// the process and for a locale the calling thread may have set for itself.
bool IsNumericLocaleC();
