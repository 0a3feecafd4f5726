// The report generator's shell, report document and item base: frames and their menus, tool
// bar bitmaps, accelerators, dialogs and their controls, commands, status panes, messages,
// the layout checks' fault texts and the item type names. Only #define lines.
#pragma once

// ---- frames and document templates (interactive run, command-line run)

#define IDR_REP_FRAME 2        // resources: MENU ICON STRING
#define IDR_REP_REPORT 3       // resources: MENU ICON STRING
#define IDR_REP_RUN_FRAME 6    // resources: MENU ICON STRING
#define IDR_REP_RUN_REPORT 7   // resources: MENU ICON STRING
#define IDR_REP_ACCELERATORS 9 // resources: ACCELERATORS

// ---- tool bar bitmaps (16 x 15 buttons)

#define IDB_REP_TOOLBAR 2
#define IDB_REP_SECOND_BAR 4
#define IDB_REP_RUN_BAR 6

#define CUR_REP_CROSS_HAIR "KrizCursor"

// ---- dialogs and their controls

#define IDD_REP_PROGRESS 137
#define IDC_REP_PROGRESS_TEXT 2267

#define IDD_REP_ABOUT 600
#define IDC_REP_ABOUT_TEXT 1029
#define IDC_REP_ABOUT_PROGRAM 258
#define IDC_REP_ABOUT_LIBRARY 263

#define IDD_REP_CHECK 603
#define IDC_REP_CHECK_LIST 119

#define IDD_REP_LAYOUT_OPTIONS 616
#define IDC_REP_KEEP_LAYOUT 201
#define IDC_REP_UNIT_MM 2176
#define IDC_REP_UNIT_INCH 2177
#define IDC_REP_UNIT_POINT 2178

#define IDD_REP_EDITOR_OPTIONS 629
#define IDC_REP_OPTION_SWITCH 252
#define IDC_REP_OPTION_SUBSWITCH 253
#define IDC_REP_OPTION_CHOICE1 255
#define IDC_REP_OPTION_CHOICE2 256
#define IDC_REP_OPTION_CHOICE3 257

// The item chooser's list, made by the program.
#define IDC_REP_CHOOSER_LIST 2118 // resources: none

// ---- commands of the menus and tool bars (prompts: status text, then the tool tip)

#define ID_REP_SYSTEM_DESCRIPTION 617
#define ID_REP_TOOL_NONE 1101
#define ID_REP_TOOL_ORDER 1102
#define ID_REP_TOOL_LINE 1103
#define ID_REP_TOOL_ELBOW 1104
#define ID_REP_CHOOSE_DYNAMIC 1105
#define ID_REP_CHOOSE_STATIC 1106
#define ID_REP_CHOOSE_DYNAMIC_MENU 1107
#define ID_REP_CHOOSE_STATIC_MENU 1108
#define ID_REP_ALIGN_LEFT 1117
#define ID_REP_ALIGN_RIGHT 1118
#define ID_REP_ALIGN_TOP 1119
#define ID_REP_ALIGN_BOTTOM 1120
#define ID_REP_ALIGN_VERT_CENTRE 1121
#define ID_REP_ALIGN_HORZ_CENTRE 1122
#define ID_REP_SPACE_ACROSS 1123
#define ID_REP_SPACE_DOWN 1124
#define ID_REP_CENTRE_HORZ 1125
#define ID_REP_CENTRE_VERT 1126
#define ID_REP_SAME_SIZE 1127
#define ID_REP_SAME_HEIGHT 1128
#define ID_REP_SAME_WIDTH 1129
#define ID_REP_SECOND_BAR 1130
#define ID_REP_WINDOW_OPTIONS 1131
#define ID_REP_RESTORE_LAYOUT 1132
#define ID_REP_CLOSE_WINDOWS 1133
#define ID_REP_CHECK 1134
#define ID_REP_PRINTER_SETUP_ALL 1142
#define ID_REP_PRINTER_SETUP_REPORT 1143
#define ID_REP_FIX 1147
#define ID_REP_UNFIX 1148
#define ID_REP_EDITOR_OPTIONS 1149
#define ID_REP_ZOOM_IN 1150
#define ID_REP_ZOOM_OUT 1151
#define ID_REP_ARCHIVE_DATABASE 1152
#define ID_REP_VARIABLE_VALIDITY 1153
#define ID_REP_ACTIVATE_KORVO 2317

// ---- commands of the run sequence and the document, posted by the program

#define ID_REP_HIDE_BARS 197               // resources: none
#define ID_REP_OPEN_LISTED_REPORTS 198     // resources: none
#define ID_REP_CLOSE_RUN 199               // resources: none
#define ID_REP_PREPARE_EVALUATION 200      // resources: none
#define ID_REP_EVALUATION_STEP 202         // resources: none
#define ID_REP_REPEAT_EVALUATION 220       // resources: none
#define ID_REP_READ_SYSTEM_DESCRIPTION 910 // resources: none
#define ID_REP_APPLY_LAYOUT 2120           // resources: none
#define ID_REP_OFFER_SAVE_CONVERTED 2121   // resources: none
#define ID_REP_PREVIEW_PRINT 58116         // resources: none

// ---- status bar panes

#define ID_REP_INDICATOR_POSITION 500
#define ID_REP_INDICATOR_SIZE 501
#define ID_REP_INDICATOR_SHEET 503
#define ID_REP_INDICATOR_ZOOM 504

// ---- messages

#define IDP_REP_SETTINGS_MISSING 10105
#define IDP_REP_SAVE_CONVERTED 10106
#define IDP_REP_CANNOT_OPEN_REPORT 10108
#define IDP_REP_NO_REPORTS_LISTED 10111
#define IDP_REP_REPORT_NOT_FOUND 10112
#define IDP_REP_LAYOUT_CHECK_FAILED 10114
#define IDP_REP_CHECK_PASSED 10115
#define IDP_REP_NO_RIGHT 10119
#define IDP_REP_GROUP_CHECK_FAILED 10187
#define IDS_REP_PROGRESS_CAPTION 10191
#define IDP_REP_ACCELERATORS_MISSING 10192
#define IDP_REP_FILE_TOO_NEW 10194
#define IDP_REP_NO_HELP_VIEWER 30660
#define IDP_REP_NO_ENGINE 30661
#define IDS_REP_ABOUT_TEXT 30350
#define IDS_REP_KSF_TITLE 30346
#define IDS_REP_KSF_FILTER 30347

// The check's tab stop: a number, in quarters of the dialog base width.
#define IDS_REP_CHECK_TAB_STOP 10179

// ---- fault texts of the layout checks (each ends where the positions follow)

#define IDS_REP_FAULT_OUTSIDE_PAGE 10149
#define IDS_REP_FAULT_HEADER 10150
#define IDS_REP_FAULT_FOOTER 10151
#define IDS_REP_FAULT_BODY 10152
#define IDS_REP_FAULT_NO_VARIABLE 10153
#define IDS_REP_FAULT_GROUP_SETTINGS 10154
#define IDS_REP_FAULT_NO_GROUP 10156
#define IDS_REP_FAULT_PAGE_NUMBER_IN_BODY 10157
#define IDS_REP_FAULT_VALUE_IN_BAND 10158
#define IDS_REP_FAULT_GROUPS_OVERLAP 10159
#define IDS_REP_FAULT_GROUP_PAGES 10160
#define IDS_REP_FAULT_GROUP_IN_BAND 10161
#define IDS_REP_FAULT_SCAN_OPTION 10162

// ---- item type names (the type number is the id)

#define IDS_REP_TYPE_ITEM 2000
#define IDS_REP_TYPE_LINE 2001
#define IDS_REP_TYPE_BITMAP 2002
#define IDS_REP_TYPE_TEXT 2003
#define IDS_REP_TYPE_FRAME 2004
#define IDS_REP_TYPE_RECTANGLE 2005
#define IDS_REP_TYPE_PAGE_NUMBER 2006
#define IDS_REP_TYPE_VALUE 2007
#define IDS_REP_TYPE_FIRST_LAST 2008
#define IDS_REP_TYPE_MIN_MAX 2009
#define IDS_REP_TYPE_COUNTER 2010
#define IDS_REP_TYPE_ERROR_VALUE 2011
#define IDS_REP_TYPE_ERROR_COUNTER 2012
#define IDS_REP_TYPE_TIME_VALUE 2013
#define IDS_REP_TYPE_DATE 2014
#define IDS_REP_TYPE_CATCH_TIME 2015
#define IDS_REP_TYPE_TREND_GRAPH 2016
#define IDS_REP_TYPE_SCAN_VALUE 2017
#define IDS_REP_TYPE_VALUE_FOR_SCAN 2018
#define IDS_REP_TYPE_SYSTEM_VALUE 2019
#define IDS_REP_TYPE_CONTROLLED_GRAPH 2021
#define IDS_REP_TYPE_VALUE_STATE 2022
#define IDS_REP_TYPE_CATCH_MULTIPLE 2023
#define IDS_REP_TYPE_CALCULATED_VALUE 2024
