// The numbers and names of the resources of the library manager's language libraries
// ("KorvoLibENG.DLL", ...): the graphic object classes' own (shared with the main program's
// library) and the library manager's subsystems', each in a header of its own, included here.
// Only #define lines here: the resource compiler reads this file as well.
#pragma once

// The object classes' dialogs share control ids with the main program's other subsystems, so
// the main program's ids come in whole (ids only: the library holds none of their resources).
#include "lang/Resource.h"
#include "lang/ids/LibCore.h"
#include "lang/ids/LibView.h"
#include "lang/ids/LibShell.h"
