// Files that take a target's place once they are written whole, named after the target so that
// what a writer killed in the middle leaves behind is known as the target's and cleared away.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// Creates, empty, private and exclusively, a new file in `target`'s folder named after it
// ("<target>.<process id>-<XXXX>.new") and gives its system path in `name`. Replacing files of
// the same target whose writers no longer run are removed first. A target whose name leaves no
// room for the ending gets a temporary file of the folder ("<prefix><XXXX>.TMP") instead.
// Returns FALSE with the reason in GetLastError().
BOOL CreateReplacingFile(const char* target, const char* prefix, CString& name);

// Removes the replacing files of `target` that writers which no longer run left behind.
void RemoveStaleReplacingFiles(const char* target);
