// The start-up of the engine library. The objects whose creation order fixes stored numbers
// are made here, in one place and one order: the value types float 1, long 2, string 3,
// ArgList 4, then the library's identity (whose function registry is the first in the
// list of registries). The start-up runs when the library is loaded and, should anything
// need it earlier, on first use; it runs once.
#pragma once

#include "platform/base/Types.h"

class CDLL;

void EvalcoreStartup();

// The identity of this library: "EVALCORE.DLL", kind 1, version 3.0.0.3.
CDLL& GetEvalcoreDLL();

// The entry points through which the package loader asks a library who it is. The loader
// looks them up on each library's own handle. This library is no package.
extern "C" {
CDLL* GetMathDLL();
DWORD GetMathDLLVersion();
int IsMathDLL();
int IsKorvoDLL();
}
