// The language library's ids of the configuration repository's dialogs. Only #define lines here,
// commented as lang/Resource.h says.
#pragma once
