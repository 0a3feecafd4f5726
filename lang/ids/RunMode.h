// The language library's ids of run mode: the run cycle, run start and stop. Only #define lines
// here, commented as lang/Resource.h says.
#pragma once
