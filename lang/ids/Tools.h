// The language library's ids of the operator tools, the shared dialogs and the common controls.
// Only #define lines here, commented as lang/Resource.h says.
#pragma once
