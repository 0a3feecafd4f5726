// The start-up of the numeric package. Its objects are made here, in one place and in the
// order the package keeps: the operator set first (it only keeps references to the
// function objects), then the package identity "NUMSET.DLL" with its function registry,
// then the run error of the zero-divisor guard, then the function objects, each of which
// looks up its registered identifier. The start-up runs when the library is loaded (and, if
// anything needs it earlier, on first use), once; unloading destroys the objects again.
#pragma once

#include "platform/base/Types.h"

class CDLL;
class CMsgErrRun;
class COperSetLF;
class MsvcRand;

void NumsetStartup();

// The identity of this package: "NUMSET.DLL", kind 2, version 3.0.0.3.
CDLL& GetNumsetDLL();
// The package's one operator set, "OperSetLF".
COperSetLF& GetNumsetOperSet();
// The run error "Inadmissible value" (code 1) of the zero-divisor guard.
CMsgErrRun& GetInadmissibleValueMsg();
// The generator of rnd: the Windows runtime's sequence, started with seed 1, used by
// nothing else. Scripts run on the main thread.
MsvcRand& GetNumsetRandom();

constexpr WORD kNumsetKind = 2;
constexpr DWORD kNumsetVersion = 0x03000003;
