// The report variables' dialogs: the variable selection of the item property dialogs and the
// variable validity dialog. Only #define lines.
#pragma once

#define IDD_REP_VARIABLE_SELECT 117
#define IDC_REP_VARIABLE_NAME 2224
#define IDC_REP_VARIABLE_LIST 2225

#define IDD_REP_VARIABLE_VALIDITY 641
#define IDC_REP_VALIDITY_LIST 1025
#define IDC_REP_VALIDITY_ID 1026
#define IDC_REP_VALIDITY_PERIOD 1027
