// The shared variable class of the script engine's whole-system tests.
#include "tests/engine/integration/ScriptSupport.h"

IMPLEMENT_SERIAL(CScriptVar, CArgLongFloat, 0)
