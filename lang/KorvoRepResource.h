// The numbers and names of the resources of the report generator's language libraries
// ("KorvoRepENG.DLL", ...): each of its subsystems keeps its ids in a header of its own,
// included here. The test of the English library checks every #define by its prefix (IDS_/
// IDP_/ID_ a string, IDD_ a dialog, IDB_ a bitmap, IDR_ a menu, IDC_ a control of some dialog,
// CUR_ a cursor) or by its "resources:" comment.
// Only #define lines here: the resource compiler reads this file as well.
#pragma once

#include "lang/ids/RepArchive.h"
#include "lang/ids/RepEngine.h"
#include "lang/ids/RepReports.h"
#include "lang/ids/RepItems.h"
#include "lang/ids/RepShell.h"
#include "lang/ids/RepVariables.h"
#include "lang/ids/RepView.h"
