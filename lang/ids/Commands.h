// The language library's ids of the main frame's commands. Only #define lines here, commented as
// lang/Resource.h says.
#pragma once
