// The language library's ids of the engineering dialogs: the station sheet and the script editor.
// Only #define lines here, commented as lang/Resource.h says.
#pragma once

// ---- the station sheet: caption, the tree's root, export and import

#define IDS_STATION_SHEET_CAPTION 30362
#define IDS_CONFIG_ROOT_NAME 30373
#define IDS_STATION_EXPORT_FAILED 30618
#define IDS_STATION_IMPORT_FAILED 30617

// ---- the station sheet's editing: questions and refusals

#define IDS_BLOCK_SIZE_RAISED 10229
#define IDS_SERVER_USED_BY_OTHER 10304
#define IDS_SERVER_KIND_CHANGES 30363
#define IDS_PMAKER_NAME_TAKEN 30014
#define IDS_STATION_NAME_TAKEN 30035
#define IDS_DBS_NAME_TAKEN 30037
#define IDS_NOT_IDENTIFIER 30040
#define IDS_ASK_DELETE_STATION 30041
#define IDS_ASK_DELETE_DBS 30042
#define IDS_BAD_STATION_NAME 30355
#define IDS_BROWSE_DIALOG_OPEN 30374
#define IDS_ASK_TAKE_BACK_REMOVED 30527
#define IDS_ASK_RENAME_TO_REMOVED 30528
#define IDS_ASK_KEEP_REMOVED 30529
#define IDS_ASK_CONTINUE_PASTE 30649

// ---- the configuration tree's images (18 pixels wide, magenta transparent)

#define IDB_CONFIG_TREE 4003

// ---- the station sheet's pages (each shows its object's name)

#define IDD_ST_EDIT_PAGE 667
#define IDD_STATION_PAGE 658
#define IDD_STATION_DB_PAGE 679
#define IDD_DBS_PAGE 659
#define IDD_PM_TYPE_PAGE 660
#define IDD_PM_VAL_PAGE 662
#define IDD_PM_VALIDITY_PAGE 678
#define IDD_PM_FYS_LIM_PAGE 680
#define IDD_PM_LIM_PAGE 666
#define IDD_PM_ACS_PAGE 661
#define IDD_PM_ARC_PAGE 663
#define IDD_PM_ARC_LIM_PAGE 675
#define IDD_PM_MESS_PAGE 677
#define IDC_PAGE_OBJECT_NAME 2690
#define IDC_STATION_PASTE 2691
#define IDC_DBS_PASTE 2617
#define IDC_HIHI_NAME 2553
#define IDC_HI_NAME 2555
#define IDC_LO_NAME 2557
#define IDC_LOLO_NAME 2559
#define IDC_VALID_PMAKER_NAME 2600
#define IDC_MIN_INPUT_NAME 2609
#define IDC_MAX_INPUT_NAME 2611
#define IDC_TIME_PMAKER_NAME 2653
#define IDC_MASTER_PM_NAME 2565

// ---- the configuration panel (the sheet's left part)

#define IDD_SYSTEM_SETTINGS 4000
#define IDC_CONFIG_TREE 2404
#define IDC_PAGE_PLACEHOLDER 4001
#define IDC_CONFIG_EXPORT 2603
#define IDC_CONFIG_IMPORT 2604
#define IDC_CONFIG_FIND 902

// ---- the browse dialog

#define IDD_BROWSE_VARIABLES 665
#define IDC_BROWSE_TREE 2597
#define IDC_BROWSE_CLEAR 2599

// ---- the item join dialog and the choice among objects under one point
#define IDD_JOIN_ITEM 608
#define IDD_SELECT_OBJECT 611
#define IDC_SELECT_OBJECT_LIST 2128

// ---- the variable join dialog of one object (its list and search field: IDC_VARIABLE_LIST,
// IDC_VARIABLE_SEARCH, its information button IDC_VARIABLE_INFO of lang/Resource.h)
#define IDD_JOIN_PARAM 610
#define IDC_JOIN_CONFIGURATION 196
#define IDC_JOIN_PROPERTIES 2380
#define IDC_JOIN_SLOT 2416
#define IDC_JOIN_FORMAT 2419
#define IDS_JOIN_GOTO_CONFIGURATION 1224
#define IDS_JOIN_VALUE_FORMATS 1225
