// The language library's ids of the script editor, the script module list and the identifier
// manager. Only #define lines here, commented as lang/Resource.h says.
#pragma once

// ---- the script module list and the comparison of a module met twice

#define IDD_EDIT_MATH 4034
#define IDD_CONF_TRANSP 4035
#define IDC_EDIT_MATH_LIST 3156
#define IDC_EDIT_MATH_EDIT 3157
#define IDC_TRANSP_OLD 3163
#define IDC_TRANSP_NEW 3164
#define IDS_EDITOR_NOT_CREATED 10277
#define IDS_MODULE_HEADER_CHANGED 10278
