// The language library's ids of archiving: the archive writer, its stores, settings sheet and
// backup files. Only #define lines here, commented as lang/Resource.h says.
#pragma once
