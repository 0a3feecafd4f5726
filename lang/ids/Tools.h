// The language library's ids of the operator tools, the shared dialogs and the common controls.
// Only #define lines here, commented as lang/Resource.h says.
#pragma once

// ---- progress of long operations (one bar, or phases and their items)

#define IDD_PROGRESS 148
#define IDD_PROGRESS2 149
#define IDC_PROGRESS_BAR 1037
#define IDC_PROGRESS_TEXT 1038
#define IDC_PROGRESS_DETAIL 1039

// ---- date picker

// The caption of the month sheet's today button.
#define IDS_CALENDAR_TODAY 10294

// ---- program option sheet

#define IDS_MAIN_OPTIONS 10175
// After OK, when projects are no longer chosen through ordinary file dialogs.
#define IDS_MAIN_OPTIONS_CATALOGUE 10181
// The ten user-interface languages, separated by '|'.
#define IDS_MAIN_OPTIONS_LANGUAGES 30655
#define IDD_MAIN_LANGUAGE_PAGE 682
#define IDD_MAIN_AUTO_PAGE 633
#define IDD_MAIN_DISK_PAGE 634
#define IDD_MAIN_ARCHIVE_PAGE 635
#define IDD_MAIN_WARNING_PAGE 637
#define IDD_MAIN_WINDOW_PAGE 638
#define IDD_MAIN_ONLINE_PRINT_PAGE 645
#define IDD_MAIN_EVENTS_PAGE 646
#define IDD_MAIN_EVENT_GROUP_PAGE 647
#define IDD_MAIN_LOG_PAGE 681
#define IDC_OPT_LANGUAGE 4014
#define IDC_OPT_WORK_LIST 201
#define IDC_OPT_DDE_CLIENTS 202
#define IDC_OPT_AUTO_PRINT 318
#define IDC_OPT_AUTO_REPORT 319
#define IDC_OPT_DATA_FILE_PERIOD 494
#define IDC_OPT_CATALOGUE 279
#define IDC_OPT_FREE_CHOICE 280
#define IDC_OPT_AUTO_DATA_NAMES 504
#define IDC_OPT_KEEP_FOREIGN 505
#define IDC_OPT_DAY_FILE 253
#define IDC_OPT_FULL_IMAGE 4064
#define IDC_OPT_TABLE_IN_HEADER 255
#define IDC_OPT_ARCHIVE_FIRST 254
#define IDC_OPT_ARCHIVE_SECOND 483
#define IDC_OPT_ARCHIVE_EVENTS 3185
#define IDC_OPT_ARCHIVE_COMMENTS 3186
#define IDC_OPT_READ_BACK 293
#define IDC_OPT_READ_DATABASE 294
#define IDC_OPT_DELETE_OLD 310
#define IDC_OPT_KEPT_DAYS 309
#define IDC_OPT_DISK_FIRST 283
#define IDC_OPT_DISK_SECOND 284
#define IDC_OPT_DISK_THIRD 484
#define IDC_OPT_DISK_FOURTH 485
#define IDC_OPT_DISK_FIFTH 486
#define IDC_OPT_DDE_BEEP 320
#define IDC_OPT_MAX_PAGES 290
#define IDC_OPT_FLASH 291
#define IDC_OPT_DESCRIBE_POINTER 502
#define IDC_OPT_DESCRIBE_SELECTED 503
#define IDC_OPT_EVENT_PRINT 501
#define IDC_OPT_EVENT_FILE 502
#define IDC_OPT_EVENT_LINES 391
#define IDC_OPT_VALUE_LINES 392
#define IDC_OPT_VALUE_COMMENT 401
#define IDC_OPT_OPERATOR_TEXT 393
#define IDC_OPT_GROUPS 400
#define IDC_OPT_GROUP_RENAME 3088
#define IDC_OPT_ACKNOWLEDGE 395
#define IDC_OPT_EXPLANATION 2228
#define IDC_OPT_SOUNDS 398
#define IDC_OPT_REMIND_GENERAL 708
#define IDC_OPT_REMIND_CLASS1 709
#define IDC_OPT_REMIND_CLASS2 710
#define IDC_OPT_REMIND_CLASS3 711
#define IDC_OPT_REMIND_PERIOD 399
#define IDC_OPT_NORMAL_LIMIT 396
#define IDC_OPT_HARD_LIMIT 397
#define IDC_OPT_DDE_POKE 4068
#define IDC_OPT_DDE_ATOMS 4067
#define IDC_OPT_DDE_ERRORS 4066
#define IDC_OPT_OPC_ERRORS 4069
#define IDC_OPT_OPC_SINK 4073
#define IDC_OPT_OPC_CLIENT 4070
#define IDC_OPT_OPC_SERVER 4072
#define IDC_OPT_OPC_SERVER_EXT 4071
#define IDC_OPT_MAX_LOG 4074
#define IDC_OPT_NORM_LOG 4075

// ---- report print sheet

#define IDS_PROTOKOL_PRINT 10147
#define IDS_PROTOKOL_PREVIEW 10148
#define IDS_PROTOKOL_CAPTION 10297
#define IDS_PROTOKOL_BROWSE 10298
// The report generator did not start: the reason follows.
#define IDS_PROTOKOL_START_FAILED 10299
#define IDD_PROTOKOL_PAGE 4004
#define IDD_PROTOKOL_TYPE_PAGE 4008
#define IDD_PROTOKOL_DBS_PAGE 4009
#define IDC_PROTOKOL_REPORTS 4005
#define IDC_PROTOKOL_SOURCE 4006
#define IDC_PROTOKOL_BROWSE 4007
#define IDC_PROTOKOL_TYPE_SHIFT 262
#define IDC_PROTOKOL_TYPE_FILE 263
#define IDC_PROTOKOL_TYPE_RANGE 264
#define IDC_PROTOKOL_TYPE_RANGE2 265
#define IDC_PROTOKOL_TYPE_ALL 266
#define IDC_PROTOKOL_TYPE_AFTER 267
#define IDC_PROTOKOL_TYPE_NTH 268
#define IDC_PROTOKOL_CATCH_COUNT 281
#define IDC_PROTOKOL_OFFSET 271
#define IDC_PROTOKOL_CLOCK 276
#define IDC_PROTOKOL_TRIGGER 272
#define IDC_PROTOKOL_OFFSET_PICTURE 2421
#define IDC_PROTOKOL_CLOCK_PICTURE 2422
#define IDC_PROTOKOL_FROM_DATE 4010
#define IDC_PROTOKOL_FROM_TIME 4011
#define IDC_PROTOKOL_TO_DATE 4012
#define IDC_PROTOKOL_TO_TIME 4013
#define IDC_PROTOKOL_SHIFT_GROUP 4014
#define IDC_PROTOKOL_TO_LABEL 4015
#define IDC_PROTOKOL_SHIFT_LABEL 4016
#define IDC_PROTOKOL_LENGTH_LABEL 4017
#define IDC_PROTOKOL_SHIFT1 256
#define IDC_PROTOKOL_SHIFT_START1 2326
#define IDC_PROTOKOL_SHIFT_LENGTH1 2330
#define IDC_PROTOKOL_REMEMBER_DATE 4022

// ---- program folders and time slices

#define IDD_DIR_SETUP 227
#define IDC_DIR_PROGRAM 1201
#define IDC_DIR_ARCHIVE 1202
#define IDC_DIR_DEARCHIVE 1218
#define IDC_DIR_DATA 1219
#define IDC_DIR_PROGRAM_BROWSE 194
#define IDC_DIR_ARCHIVE_BROWSE 4018
#define IDC_DIR_DEARCHIVE_BROWSE 4019
#define IDC_DIR_DATA_BROWSE 4020
// A folder this system cannot open (%s: as typed).
#define IDS_DIR_SETUP_BAD_FOLDER 30788
#define IDD_TIME_SHARE 630
#define IDC_TIME_SHARE_IDLE 1203
#define IDC_TIME_SHARE_SLEEP 4076
#define IDC_TIME_SHARE_REPORT 1204

// ---- default sounds of the event classes

#define IDD_DEFAULT_SOUND 641
// Radios of classes 1 to 3.
#define IDC_SOUND_CLASS_FIRST 388
// Edits of the class's eleven sounds (350 to 360), the general sound, the class's further one.
#define IDC_SOUND_FIRST 350
#define IDC_SOUND_GENERAL 361
#define IDC_SOUND_CLASS_EXTRA 1005
// Their browse buttons: 362 to 372, 373, 1006.
#define IDC_SOUND_BROWSE_FIRST 362
#define IDC_SOUND_GENERAL_BROWSE 373
#define IDC_SOUND_CLASS_EXTRA_BROWSE 1006
#define IDS_SOUND_FILTER 30360
#define IDS_SOUND_OPEN_TITLE 30361

// ---- read-back and cycle-raster options

#define IDD_MATH_OPTION 668
#define IDC_MATH_READ_BACK 442
#define IDC_MATH_KEEP_STATE 443
#define IDC_MATH_REACH 444
#define IDC_MATH_CHOICE_FIRST 445
#define IDC_MATH_SECONDS 452
#define IDC_MATH_RASTER 487
#define IDC_MATH_DURATION_PICTURE 2423

// ---- folders of the bitmap files

#define IDD_BMP_SETUP 3013
#define IDC_BMP_MESSAGE 506
#define IDC_BMP_FOLDER 507
#define IDC_BMP_ITEM_FOLDER 508
#define IDC_BMP_LIST 509
#define IDC_BMP_BROWSE 510
#define IDC_BMP_APPLY 511
#define IDC_BMP_CLEAR 512
#define IDS_BMP_NO_FOLDER 10279
#define IDS_BMP_BROWSE 30393

// ---- the extended print dialog

// The pictures of the two paper orientations.
#define IDR_PRINT_LANDSCAPE 4027 // resources: ICON
#define IDR_PRINT_PORTRAIT 4028  // resources: ICON
// Controls the dialog adds below the print dialog's own.
#define IDC_PRINT_PORTRAIT 1777       // resources: none
#define IDC_PRINT_LANDSCAPE 1778      // resources: none
#define IDC_PRINT_PORTRAIT_ICON 1779  // resources: none
#define IDC_PRINT_LANDSCAPE_ICON 1780 // resources: none

// ---- process-variable columns and sort orders of the input overview
// (the name and comment captions, 1300 and 1306, are in lang/Resource.h)

#define IDS_VARIABLE_COLUMN_VALUE 1301
#define IDS_VARIABLE_COLUMN_TYPE 1302
#define IDS_VARIABLE_COLUMN_STATION 1303
#define IDS_VARIABLE_COLUMN_BUFFER 1304
#define IDS_VARIABLE_COLUMN_ITEM 1305
#define IDS_VARIABLE_COLUMN_UNIT 1307
#define IDS_VARIABLE_COLUMN_QUALITY 1309
#define IDS_VARIABLE_COLUMN_OFFSET 1310
#define IDS_VARIABLE_COLUMN_BIT 1311
#define IDS_VARIABLE_COLUMN_TIME 1312
#define IDS_VARIABLE_COLUMN_DATE 1313
#define IDS_VARIABLE_SORT_NAME 1350
#define IDS_VARIABLE_SORT_COMMENT 1351
#define IDS_VARIABLE_SORT_COORD_NAME 1352
#define IDS_VARIABLE_SORT_COORD_COMMENT 1353
#define IDS_VARIABLE_SORT_NAME_DESC 1354
#define IDS_VARIABLE_SORT_COMMENT_DESC 1355
#define IDS_VARIABLE_SORT_COORD_NAME_DESC 1356
#define IDS_VARIABLE_SORT_COORD_COMMENT_DESC 1357

// ---- input overview

#define IDD_INPUT_OVERVIEW 4023
#define IDC_INPOVER_COLUMNS 3053
#define IDC_INPOVER_LIST 3061
#define IDC_INPOVER_PERIOD 3066
#define IDC_INPOVER_SORT 3067
#define IDC_INPOVER_PERIOD_LABEL 3068
#define IDC_INPOVER_SORT_LABEL 3069
#define IDC_INPOVER_OUTPUT 3074
#define IDC_INPOVER_SCOPE 3076
#define IDC_INPOVER_AT_ONCE 3079
#define IDC_INPOVER_APPLY 3081
#define IDC_INPOVER_DISCARD 3082
#define IDC_INPOVER_COLUMNS_LABEL 3084
#define IDC_INPOVER_SCOPE_LABEL 3086
#define IDC_INPOVER_OUTPUT_LABEL 3089
// The scopes of the output: all, selected and visible rows.
#define IDS_INPOVER_SCOPE_ALL 1370
#define IDS_INPOVER_SCOPE_SELECTED 1371
#define IDS_INPOVER_SCOPE_VISIBLE 1372
// The output choices, separated by '|': clipboard, file, printer.
#define IDS_INPOVER_OUTPUT_CHOICES 1390
// Asked before a long sort; %s is the order's name.
#define IDS_INPOVER_SORT_QUESTION 1391
// Lists the variables whose queued values were refused or not taken; %s is the list.
#define IDS_INPOVER_APPLY_FAILED 1392

// ---- the input overview's columns dialog

#define IDD_INPUT_OVERVIEW_COLUMNS 4026
#define IDC_INPCOL_HIDDEN 3070
#define IDC_INPCOL_SHOWN 3071
#define IDC_INPCOL_ADD 3055
#define IDC_INPCOL_REMOVE 3063
#define IDC_INPCOL_UP 3072
#define IDC_INPCOL_DOWN 3075

// ---- the input overview's sort dialog

#define IDD_INPUT_OVERVIEW_SORT 4037
#define IDC_INPSORT_TEXT 3161
// The output file: its initial name (the extension and the filter are the schedule test's,
// 1380 and 1381) and the save dialog's title; 1299 tells of a file that cannot be opened.
#define IDS_INPOVER_FILE_NAME 1382
#define IDS_INPOVER_FILE_TITLE 1383

// ---- the trend graph window and its settings sheet
#define IDS_GRAPH_WINDOW_CAPTION 30650 // followed by the window's number
#define IDS_VARIABLE_COLUMN_PHYSICAL_UNIT 1308
#define IDS_GRAPH_SHEET_CAPTION 30390
