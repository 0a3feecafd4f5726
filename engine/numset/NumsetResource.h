// The resource numbers of the numeric package's own module (libnumset.res): the value dialog
// and its controls. Only #define lines, so that the resource compiler reads them too.
#pragma once

#define IDD_EDIT_ARGUMENT 130
#define IDC_ARG_TYPE 1000
#define IDC_ARG_VALID 1001
#define IDC_ARG_NAME 1012
#define IDC_ARG_VALUE 1013
