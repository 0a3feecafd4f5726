// The language library's ids of the engineering dialogs: the station sheet and the script editor.
// Only #define lines here, commented as lang/Resource.h says.
#pragma once
