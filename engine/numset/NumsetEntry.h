// The entry points through which the package loader finds the numeric package: its identity
// ("NUMSET.DLL", kind 2, version 3.0.0.3), that it is a package without runnable scripts,
// the registration of its operator set class, and the one object it offers, its operator
// set "OperSetLF".
#pragma once

#include "engine/evalcore/MathDLLs.h"

// Exported under these plain names and looked up on the library's own handle; code that
// links several packages reaches this package through GetNumsetDLL and GetNumsetOperSet.
extern "C" {
CDLL* GetMathDLL();
DWORD GetMathDLLVersion();
int IsMathDLL();
int IsKorvoDLL();
int IsRunDLL();
int RegisterClasses();
CRuntimeClassArray* GetRuntimeClassArray();
CMathObjectArray* GetMathObjectArray();
}
