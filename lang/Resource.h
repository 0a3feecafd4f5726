// The numbers and names of the resources of the main program's language libraries: menus,
// icons, tool bar bitmaps, dialogs and their controls, cursor names, commands and message
// texts. Every language library ("KorvoENG.DLL", ...) provides each of them.
//
// The test of the English library checks every #define here by its prefix: IDS_/IDP_ a
// string, ID_ a string (the command's prompt "status text\ntool tip"), IDD_ a dialog, IDB_
// a bitmap, IDR_ a menu, IDC_ a control of some dialog, CUR_ a cursor of that name. A
// comment "resources: ..." lists other kinds (MENU ICON STRING ACCELERATORS DIALOG BITMAP
// CURSOR) or says "none" for ids that only name windows or internal commands.
// Only #define lines here: the resource compiler reads this file as well.
#pragma once

// ---- frames, document templates and their menus

#define IDR_MAINFRAME 2     // resources: MENU ICON STRING ACCELERATORS
#define IDR_PROJECTTYPE 3   // resources: MENU ICON STRING
#define IDR_SCRIPTTYPE 36   // resources: MENU STRING BITMAP ACCELERATORS
#define IDR_RUNMODE 39      // resources: MENU

// ---- bitmaps: the three tool bars (16 x 15 buttons) and the pattern brush (8 x 8)

#define IDB_STANDARD_BAR 2
#define IDB_ARRANGE_BAR 4
#define IDB_RUN_BAR 6
#define IDB_PATTERN 7

// The bars' window ids: the standard bar and the status bar are the class library's own.
#define ID_VIEW_ARRANGE_BAR 1130
#define IDW_RUN_BAR 1149 // resources: none

// ---- dialogs and their controls

#define IDD_CANCEL 137
#define IDC_CANCEL_TEXT 2210

#define IDD_ABOUTBOX 600
#define IDC_ABOUT_PROGRAM_VERSION 601
#define IDC_ABOUT_LIBRARY_VERSION 602
#define IDC_ABOUT_LANGUAGE 603

#define IDD_SELECT_VARIABLE 613
#define IDC_VARIABLE_INFO 194
#define IDC_VARIABLE_LIST 2378
#define IDC_VARIABLE_SEARCH 2379

// ---- status bar panes

#define ID_INDICATOR_POSITION 500
#define ID_INDICATOR_SIZE 501
// Who is logged in: the name of the current access level.
#define ID_INDICATOR_LEVEL 530

// ---- cursors by name

#define CUR_CROSS_HAIR "KrizCursor"
#define CUR_EMPTY_FRAME "PrazdnyKostyr"
#define CUR_FULL_FRAME "PlnyKostyr"
#define CUR_DISABLED "DisabledCursor"
#define CUR_FIND_N "FindNCursor"
#define CUR_FIND_NE "FindNECursor"
#define CUR_FIND_E "FindECursor"
#define CUR_FIND_SE "FindSECursor"
#define CUR_FIND_S "FindSCursor"
#define CUR_FIND_SW "FindSWCursor"
#define CUR_FIND_W "FindWCursor"
#define CUR_FIND_NW "FindNWCursor"
#define CUR_FOUND "FoundCursor"
#define CUR_HAND "HandCursor"
#define CUR_LR_MOVE "LRMoveCursor"
#define CUR_TB_MOVE "TBMoveCursor"
#define CUR_BOOK "BookCursor"
#define CUR_ALL_MOVE "AllMoveCursor"
#define CUR_Y_AXIS_SWITCH "YAxisSwitchCursor"
#define CUR_ZOOM_IN "ZoomInCursor"
#define CUR_ZOOM_OUT "ZoomOutCursor"

// ---- commands (the class library's own numbers are in platform/ui/StandardIds.h)

// Application.
#define ID_FILE_REOPEN 1166
#define ID_FILE_PAGE_LAYOUT 1169
#define ID_FILE_PRINTER_SETUP 1170
#define ID_HELP_TUTORIAL 2427

// Project files and the configuration database.
#define ID_FILE_SAVE_AS_ABSOLUTE 1246
#define ID_FILE_SAVE_AS_RELATIVE 1247
#define ID_DATABASE_SAVE 1238
#define ID_DATABASE_NEW_VERSION 1239
#define ID_DATABASE_NEW_PROJECT 1240
#define ID_DATABASE_RELEASE 1242
#define ID_DATA_FILE_LOAD 1160
#define ID_DATA_FILE_SAVE 1164

// Configuration and run mode.
#define ID_CONFIG_STATIONS 1112
#define ID_CONFIG_EVENTS 1113
#define ID_CONFIG_SCRIPTS 1172
#define ID_RUN_START_STOP 1110
#define ID_RECONNECT_STATIONS 1155
#define ID_LOG_IN 1116
#define ID_ACCESS_RIGHTS 1165
#define ID_OPERATOR_TEXT 1168
#define ID_ALARM_WINDOW 1142
#define ID_TREND_GRAPH 1144
#define ID_STOP_BLINKING 1171
#define ID_FULL_SCREEN 1191
#define ID_SCHEDULE_CALENDAR 2429
#define ID_INPUT_OVERVIEW 2428
#define ID_SERVER_STATUS 1180

// Reports.
#define ID_REPORT_PRINT 1158
#define ID_REPORT_PREVIEW 1159

// Page editing: tools, graphic libraries, fixing and arranging.
#define ID_TOOL_SELECT 1101
#define ID_TOOL_STACKING_ORDER 1102
#define ID_TOOL_LINE 1103
#define ID_TOOL_ELBOW_LINE 1104
#define ID_LIBRARY_INSERT_ITEM 1105
#define ID_LIBRARY_LOAD 1109
#define ID_ITEMS_FIX 1147
#define ID_ITEMS_UNFIX 1148
#define ID_ALIGN_LEFT 1117
#define ID_ALIGN_RIGHT 1118
#define ID_ALIGN_TOP 1119
#define ID_ALIGN_BOTTOM 1120
#define ID_ALIGN_CENTRES_HORZ_LINE 1121
#define ID_ALIGN_CENTRES_VERT_LINE 1122
#define ID_SPACE_ACROSS 1123
#define ID_SPACE_DOWN 1124
#define ID_CENTRE_VERT 1125
#define ID_CENTRE_HORZ 1126
#define ID_SAME_WIDTH 1127
#define ID_SAME_HEIGHT 1128
#define ID_SAME_SIZE 1129
#define ID_SELECT_ALL_ITEMS 1145
#define ID_END_SELECTION 1146
#define ID_ZOOM_TOOL 1220
#define ID_ZOOM_FIT 1221

// Commands the program posts to itself.
#define ID_OPEN_PAGE 282            // resources: none
#define ID_RUN_START_AT_LAUNCH 1181 // resources: none
#define ID_RESTORE_LAYOUT 2219      // resources: none
#define ID_RUN_CYCLE 2220           // resources: none
#define ID_ASK_SAVE_NEW_FORMAT 2221 // resources: none

// ---- messages and texts

#define IDS_BAR_STANDARD 10246
#define IDS_BAR_RUN 10247
#define IDS_BAR_ARRANGE 10248

// The built-in data sources of reports and trend history.
#define IDS_SOURCE_OWN_ARCHIVE 10295
#define IDS_SOURCE_DATABASE 10296

// Column captions of the process-variable lists.
#define IDS_VARIABLE_COLUMN_NAME 1300
#define IDS_VARIABLE_COLUMN_COMMENT 1306

#define IDP_SETTINGS_FILE_MISSING 10105
#define IDP_SETTINGS_FILE_TOO_NEW 10283
#define IDS_LEVEL_CONVERTED 10224
#define IDS_LEVEL_PREFIX 10225
#define IDS_LEVEL_18 10226
#define IDS_LEVEL_19 10227
#define IDS_LEVEL_0 30628
#define IDS_LEVEL_1 30629

#define IDP_SAVED_VALUES_MISSING 10149
#define IDP_RECIPES_NOT_CONVERTED 10178
#define IDP_PROJECT_TOO_NEW 10289
#define IDP_NOTHING_FOUND 10293
#define IDP_PROJECT_PAGES_DAMAGED 10306

// The text of a generated limit event: string IDS_EVENT_KIND_FIRST + the event kind (0-7).
#define IDS_EVENT_KIND_FIRST 10231
#define IDS_EVENT_OUT_OF_RANGE 10231
#define IDS_EVENT_CHANGED 10232
#define IDS_EVENT_ROSE 10233
#define IDS_EVENT_FELL 10234
#define IDS_EVENT_HIHI 10235
#define IDS_EVENT_HI 10236
#define IDS_EVENT_LO 10237
#define IDS_EVENT_LOLO 10238

// The display name of data type code n is string IDS_TYPE_NAME_FIRST + n; codes that are no
// data type have none.
#define IDS_TYPE_NAME_FIRST 20000
#define IDS_SERVER_STATES 20302
#define IDS_SERVER_STATE_OTHER 20303

#define IDS_SYSTEM_FILE_OPEN_TITLE 30346
#define IDS_SYSTEM_FILE_FILTER 30347
#define IDS_DATA_FILE_OPEN_TITLE 30356
#define IDS_DATA_FILE_FILTER 30357
#define IDS_BITMAP_OPEN_TITLE 30387
#define IDS_BITMAP_FILTER 30392
#define IDS_SYSTEM_FILE_SAVE_TITLE 30394
#define IDS_DATA_FILE_SAVE_TITLE 30395
#define IDP_DATA_FILE_NOT_LOADED 30396

#define IDS_LOG_DEAD_BAND_RAISED 30404
#define IDS_LOG_ARCHIVE_DEAD_BAND_RAISED 30547
#define IDS_LOG_FILE_NOT_WRITTEN 30427
#define IDS_NO_ERROR_TEXT 30517

#define IDP_DB_CONNECT_FAILED 30553
#define IDP_DB_LOAD_BITMAPS_FAILED 30554
#define IDP_DB_LOAD_SOUNDS_FAILED 30555
#define IDP_DB_LOAD_FONTS_FAILED 30556
#define IDP_DB_LOAD_SYSTEM_FAILED 30557
#define IDP_DB_OPEN_VERSION_FAILED 30558
#define IDP_DB_SYSTEM_TABLE_FAILED 30559
#define IDP_DB_LOAD_OBJECTS_FAILED 30560
#define IDP_DB_LOAD_APPLICATIONS_FAILED 30561
#define IDP_DB_SAVE_FONTS_FAILED 30562
#define IDP_DB_SAVE_BITMAPS_FAILED 30563
#define IDP_DB_SAVE_SOUNDS_FAILED 30564
#define IDP_DB_SAVE_APPLICATIONS_FAILED 30565
#define IDP_DB_SAVE_OBJECTS_FAILED 30566
#define IDP_DB_SAVE_SYSTEM_FAILED 30567
#define IDP_DB_SAVE_VERSION_FAILED 30568
#define IDP_DB_CHOOSE_VERSION_FAILED 30569
#define IDP_DB_SAVE_OBJECT_LIST_FAILED 30570
#define IDP_DB_FINISH_VERSION_FAILED 30571
#define IDP_DB_OTHER_USER 30572
#define IDS_DB_LOADING_BITMAPS 30574
#define IDS_DB_LOADING_FONTS 30575
#define IDS_DB_LOADING_SOUNDS 30576
#define IDS_DB_LOADING_APPLICATIONS 30577
#define IDS_DB_LOADING_SYSTEM 30578
#define IDS_DB_SAVING_SYSTEM 30582
#define IDS_DB_SAVING_APPLICATIONS 30583
#define IDS_DB_SAVING_BITMAPS 30584
#define IDS_DB_SAVING_SOUNDS 30585
#define IDS_DB_SAVING_FONTS 30586
#define IDS_DB_FINISHING_VERSION 30597
#define IDS_DB_SAVING_SETTINGS 30601
#define IDP_DB_SAVE_SETTINGS_FAILED 30602
#define IDS_DB_LOADING_SETTINGS 30603
#define IDP_DB_LOAD_SETTINGS_FAILED 30604
#define IDP_DB_VERSION_NOT_CONFIRMED 30605

#define IDP_OPC_SERVER_REGISTERED 30609
#define IDP_OPC_SERVER_UNREGISTERED 30610
#define IDP_SERVER_NOT_STORED 30653
#define IDS_FIELD_PICTURES 30656
#define IDP_NO_HELP_VIEWER 30660
#define IDP_COMPANION_FILES_KEPT 30661

// ---- the subsystems' own ids, one header each

#include "lang/ids/Screens.h"
#include "lang/ids/Objects.h"
#include "lang/ids/RunMode.h"
#include "lang/ids/Comm.h"
#include "lang/ids/Archive.h"
#include "lang/ids/Events.h"
#include "lang/ids/Pages.h"
#include "lang/ids/Tools.h"
#include "lang/ids/Engineering.h"
#include "lang/ids/ScriptEditor.h"
#include "lang/ids/Repository.h"
#include "lang/ids/ConfVersions.h"
#include "lang/ids/EventSettings.h"
#include "lang/ids/ConfAssign.h"
#include "lang/ids/Commands.h"
#include "lang/ids/FrameTools.h"
