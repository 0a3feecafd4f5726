// The identity of the compiler package ("TRANSP.DLL", kind 3, version 3.0.0.3) and the entry
// points through which the package loader finds it. The package registers its compiler
// (CTranspiler) and its message list (CMathErr) with the engine's class registries.
#pragma once

#include "engine/evalcore/MathDLLs.h"

CDLL& GetTranspDLL();

// Exported under these plain names and looked up on the library's own handle; code that
// links several packages reaches a package's identity through its own accessor.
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
