// The language library's ids of events, alarms, access levels, log-in and schedules. Only #define
// lines here, commented as lang/Resource.h says.
#pragma once

// The number of right flags the access rights dialog lists (a decimal number as text), and the
// name of each flag: IDS_RIGHT_NAME_FIRST + the flag number.
#define IDS_RIGHT_COUNT 10182
#define IDS_RIGHT_NAME_FIRST 10183
#define IDS_RIGHT_NAME_OPEN_PROJECT 10183
#define IDS_RIGHT_NAME_SAVE_PROJECT 10184
#define IDS_RIGHT_NAME_SAVE_PROJECT_AS 10185
#define IDS_RIGHT_NAME_LOAD_RECIPE 10186
#define IDS_RIGHT_NAME_SAVE_RECIPE_ASKED 10187
#define IDS_RIGHT_NAME_SAVE_RECIPE 10188
#define IDS_RIGHT_NAME_CHOOSE_RECIPE_FILE 10189
#define IDS_RIGHT_NAME_VALUES_IN_PAGES 10190
#define IDS_RIGHT_NAME_VALUES_IN_LISTS 10191
#define IDS_RIGHT_NAME_SHIFT_CALENDAR 10192
#define IDS_RIGHT_NAME_PRINT_REPORTS 10193
#define IDS_RIGHT_NAME_CLOSE_PROGRAM 10194
#define IDS_RIGHT_NAME_START_STOP_RUN 10195
#define IDS_RIGHT_NAME_AUTO_OPTIONS 10196
#define IDS_RIGHT_NAME_DISK_OPTIONS 10197
#define IDS_RIGHT_NAME_ARCHIVE_OPTIONS 10198
#define IDS_RIGHT_NAME_WARNING_OPTIONS 10199
#define IDS_RIGHT_NAME_WINDOW_OPTIONS 10200
#define IDS_RIGHT_NAME_ARRANGE_PAGES 10201
#define IDS_RIGHT_NAME_NAVIGATE_PAGES 10202
#define IDS_RIGHT_NAME_ALARMS 10203
#define IDS_RIGHT_NAME_TREND_GRAPHS 10204
#define IDS_RIGHT_NAME_GRAPH_OBJECTS 10205
#define IDS_RIGHT_NAME_BARS 10206
#define IDS_RIGHT_NAME_ACCESS_RIGHTS 10207
#define IDS_RIGHT_NAME_ARRANGE_MAIN_WINDOW 10208
#define IDS_RIGHT_NAME_SWITCH_GROUPS 10209
#define IDS_RIGHT_NAME_OPERATOR_TEXT 10210
#define IDS_RIGHT_NAME_ONLINE_PRINT_OPTIONS 10211
#define IDS_RIGHT_NAME_EVENT_OPTIONS 10212
#define IDS_RIGHT_NAME_PREVIEW_REPORTS 10213
#define IDS_RIGHT_NAME_OWN_PASSWORD 10214
#define IDS_RIGHT_NAME_SCHEDULES 10215
#define IDS_RIGHT_NAME_LANGUAGE_OPTIONS 10216
#define IDS_RIGHT_NAME_LOG_OPTIONS 10217

// The type column of the event log's event lines, and the word of its value change lines.
#define IDS_EVENT_LINE_RAISED 10241
#define IDS_EVENT_LINE_ENDED 10242
#define IDS_EVENT_LINE_ACKNOWLEDGED 10243
#define IDS_EVENT_LINE_MOMENTARY 10244
#define IDS_EVENT_LINE_VALUE_CHANGED 10245

// Schedules: the captions of the schedule list's columns (also the text form's caption line).
#define IDS_SCHEDULE_COLUMN_NAME 1400
#define IDS_SCHEDULE_COLUMN_COMMENT 1401
#define IDS_SCHEDULE_COLUMN_BEGIN_OFFSET 1402
#define IDS_SCHEDULE_COLUMN_REPETITION 1403
#define IDS_SCHEDULE_COLUMN_ENABLE 1404
#define IDS_SCHEDULE_COLUMN_TYPE 1405
#define IDS_SCHEDULE_COLUMN_TIME_PERIOD 1406
#define IDS_SCHEDULE_COLUMN_VALUE 1407
#define IDS_SCHEDULE_COLUMN_END 1408
#define IDS_SCHEDULE_COLUMN_HARDNESS 1409
#define IDS_SCHEDULE_COLUMN_START 1410
#define IDS_SCHEDULE_COLUMN_REPEAT_COUNT 1483
// The no and yes choices of the enable and start cells.
#define IDS_SCHEDULE_CHOICE_NO 1420
#define IDS_SCHEDULE_CHOICE_YES 1421
// The captions of the values dialog's list: number, time since the occurrence, value.
#define IDS_SCHEDULE_VALUES_INDEX 1480
#define IDS_SCHEDULE_VALUES_TIME 1481
#define IDS_SCHEDULE_VALUES_VALUE 1482
// The schedule lists' pop-up menu: refill the list, and day names written in full.
#define IDS_SCHEDULE_MENU_REFRESH 1509
#define IDS_SCHEDULE_MENU_FULL_DAY_NAMES 1510
// The values dialog of a periodic schedule item: its list of values against their times, the
// item's variable, comment, window begin and repetition and period, the value count and the
// button that applies a typed count; the question before rows go (with the first row's time).
#define IDD_SCHEDULE_VALUES 4029
#define IDC_SCHEDULE_VALUES_LIST 3061
#define IDC_SCHEDULE_VALUES_APPLY_COUNT 3056
#define IDC_SCHEDULE_VALUES_COMMENT 3141
#define IDC_SCHEDULE_VALUES_BEGIN 3143
#define IDC_SCHEDULE_VALUES_REPETITION 3144
#define IDC_SCHEDULE_VALUES_COUNT 3145
#define IDC_SCHEDULE_VALUES_VARIABLE 3146
#define IDC_SCHEDULE_VALUES_PERIOD 3147
#define IDC_SCHEDULE_VALUES_COUNT_LABEL 3148
#define IDS_SCHEDULE_VALUES_DELETE_FROM 1515
// The test run of the schedules: from, to, step, append to the file, the result box, run into
// a file; the messages of texts that cannot be read, of an empty span and of a file that
// cannot be opened (with its path), and the save dialog's default name and filter.
#define IDD_SCHEDULE_TEST 4036
#define IDC_SCHEDULE_TEST_FROM 3244
#define IDC_SCHEDULE_TEST_TO 3245
#define IDC_SCHEDULE_TEST_STEP 3142
#define IDC_SCHEDULE_TEST_APPEND 3199
#define IDC_SCHEDULE_TEST_RESULT 3246
#define IDC_SCHEDULE_TEST_TO_FILE 3058
#define IDS_SCHEDULE_TEST_BAD_STEP 1511
#define IDS_SCHEDULE_TEST_BAD_FROM 1512
#define IDS_SCHEDULE_TEST_BAD_TO 1513
#define IDS_SCHEDULE_TEST_EMPTY_SPAN 1514
#define IDS_SCHEDULE_TEST_CANNOT_OPEN 1299
#define IDS_SCHEDULE_TEST_FILE_NAME 1380
#define IDS_SCHEDULE_TEST_FILE_FILTER 1381
// The type words (periodic, once) and their aliases ("word=type word|..."), the hardness words
// (1, 2, 4) and their aliases.
#define IDS_SCHEDULE_TYPE_PERIODIC 1422
#define IDS_SCHEDULE_TYPE_ONCE 1423
#define IDS_SCHEDULE_TYPE_ALIASES 1426
#define IDS_SCHEDULE_HARDNESS_FIXED 1427
#define IDS_SCHEDULE_HARDNESS_VALUES 1428
#define IDS_SCHEDULE_HARDNESS_FREE 1429
#define IDS_SCHEDULE_HARDNESS_ALIASES 1430
// The text form's reader: why a line could not be read (1440 with the variable's name), and
// the line's number after it (1447 with the number); the export's file name and the titles of
// the export and import.
#define IDS_SCHEDULE_TEXT_NO_ENTRY 1440
#define IDS_SCHEDULE_TEXT_BAD_ENABLE 1442
#define IDS_SCHEDULE_TEXT_BAD_TYPE 1443
#define IDS_SCHEDULE_TEXT_BAD_BEGIN 1444
#define IDS_SCHEDULE_TEXT_BAD_VALUES 1445
#define IDS_SCHEDULE_TEXT_MISSING_SEPARATOR 1446
#define IDS_SCHEDULE_TEXT_LINE_NUMBER 1447
#define IDS_SCHEDULE_EXPORT_FILE_NAME 1448
#define IDS_SCHEDULE_EXPORT_TITLE 1449
#define IDS_SCHEDULE_IMPORT_TITLE 1450
#define IDS_SCHEDULE_TEXT_EMPTY_NAME 1451
#define IDS_SCHEDULE_TEXT_BAD_OFFSET 1452
#define IDS_SCHEDULE_TEXT_BAD_REPETITION 1453
#define IDS_SCHEDULE_TEXT_BAD_REPEAT_COUNT 1454
#define IDS_SCHEDULE_TEXT_BAD_END 1455
#define IDS_SCHEDULE_TEXT_BAD_HARDNESS 1456
#define IDS_SCHEDULE_TEXT_BAD_START 1457
// The configuration check: a missing variable (its name), a variable without operator
// schedules (its name), and the counts beyond five of each.
#define IDS_SCHEDULE_CHECK_MISSING 1484
#define IDS_SCHEDULE_CHECK_NOT_SCHEDULABLE 1485
#define IDS_SCHEDULE_CHECK_MISSING_COUNT 1486
#define IDS_SCHEDULE_CHECK_NOT_SCHEDULABLE_COUNT 1487
// The scheduling dialog: the clock, the variable list with its search box, the filter, the
// item list and the row of the item being prepared, the commands, automatic apply, and the
// unused check box 3166; the change button's nine choices ('|' between them), the questions
// before a delete and before Cancel drops pending edits, the messages of no selected row and
// of no current variable, and the refusals of rights.
#define IDD_SCHEDULE_CALENDAR 4024
#define IDC_SCHEDULE_CLOCK 3103
#define IDC_SCHEDULE_VARIABLES 3168
#define IDC_SCHEDULE_VARIABLE_SEARCH 3171
#define IDC_SCHEDULE_FILTER 3178
#define IDC_SCHEDULE_ITEMS 3094
#define IDC_SCHEDULE_EDIT_ROW 3176
#define IDC_SCHEDULE_NEW 3078
#define IDC_SCHEDULE_COPY_TO_VARIABLE 3173
#define IDC_SCHEDULE_TAKE_OVER 3177
#define IDC_SCHEDULE_CHANGE 3175
#define IDC_SCHEDULE_ENABLE 3054
#define IDC_SCHEDULE_DISABLE 3062
#define IDC_SCHEDULE_DELETE 3077
#define IDC_SCHEDULE_MOVE_UP 3072
#define IDC_SCHEDULE_MOVE_DOWN 3075
#define IDC_SCHEDULE_EDIT_VALUES 3114
#define IDC_SCHEDULE_APPLY 3081
#define IDC_SCHEDULE_DISCARD 3082
#define IDC_SCHEDULE_IMPORT 3106
#define IDC_SCHEDULE_EXPORT 3108
#define IDC_SCHEDULE_TEST 3113
#define IDC_SCHEDULE_AUTO_APPLY 3203
#define IDC_SCHEDULE_UNUSED 3166
#define IDS_SCHEDULE_CHANGE_CHOICES 1461
#define IDS_SCHEDULE_DELETE_QUESTION 1470
#define IDS_SCHEDULE_NO_SELECTION 1502
#define IDS_SCHEDULE_NO_VARIABLE 1503
#define IDS_SCHEDULE_CANCEL_QUESTION 1505
#define IDS_SCHEDULE_REFUSED_VARIABLE 1516
#define IDS_SCHEDULE_REFUSED_ALL 1517
#define IDS_SCHEDULE_REFUSED_SOME 1518
#define IDS_SCHEDULE_NOT_IN_RUN_MODE 1519
#define IDS_SCHEDULE_APPLY_REFUSED 1520
// Day words: ten names each, '|' between them: Monday to Sunday, the next working day, the
// second special day, the last day of the month. The first list names days in the text form.
#define IDS_SCHEDULE_DAYS_SHORT 1506
#define IDS_SCHEDULE_DAYS_ENGLISH 1500
#define IDS_SCHEDULE_DAYS_GERMAN 1507
#define IDS_SCHEDULE_DAYS_CZECH 1501
#define IDS_SCHEDULE_DAYS_FRENCH 1508
#define IDS_SCHEDULE_DAYS_SPANISH 1504

// ---- the one-line text entry

#define IDD_ENTER_STRING 604
#define IDC_ENTER_STRING_TEXT 2102
#define IDC_ENTER_STRING_PROMPT 2372

// ---- the alarm window and its dialogs

#define IDD_ALARMS 614
#define IDC_ALARM_LIST 178
#define IDC_ALARM_CLASS_1 179
#define IDC_ALARM_CLASS_2 180
#define IDC_ALARM_CLASS_3 181
#define IDC_ALARM_ACKNOWLEDGE 379
#define IDC_ALARM_REMOVE_FINISHED 380
#define IDC_ALARM_SILENCE 381
#define IDC_ALARM_SELECT_NEWEST 382
#define IDC_ALARM_HIDE 383
#define IDC_ALARM_RAISE_TIME 384
#define IDC_ALARM_END_TIME 385
#define IDC_ALARM_ACKNOWLEDGE_TIME 386
#define IDC_ALARM_GROUPS 648
#define IDC_ALARM_ACKNOWLEDGE_ALL 651
#define IDC_ALARM_RAISE_DATE 654
#define IDC_ALARM_END_DATE 655
#define IDC_ALARM_ACKNOWLEDGE_DATE 656
#define IDC_ALARM_EXPLAIN 2223
#define IDC_ALARM_EXPLANATION 2228
// The caption's addition while events removed above the hard limit before they were finished
// are not yet acknowledged away ("%d" is their number).
#define IDS_ALARM_REMOVED_UNFINISHED 30680

// The comment of an acknowledgement.
#define IDD_EVENT_COMMENT 644
#define IDC_EVENT_COMMENT_EVENT 378
#define IDC_EVENT_COMMENT_TEXT 2389

// The event groups the alarm window shows.
#define IDD_EVENT_GROUPS 649
#define IDC_EVENT_GROUPS_LIST 650
#define IDC_EVENT_GROUPS_ALL 652
#define IDC_EVENT_GROUPS_NONE 653

// The explanation of an event.
#define IDD_EXPLANATION 2227
#define IDC_EXPLANATION_TEXT 2228

// ---- the joined errors window: the configuration check's errors or the program log

#define IDD_ERROR_JOIN 615
#define IDC_ERROR_JOIN_LIST 178
#define IDS_ERROR_JOIN_ERRORS_TITLE 30379
#define IDS_ERROR_JOIN_LOG_TITLE 30380

// ---- Log-in and access rights

// The log-in dialog: a radio button per level category, the password of each level, a new
// password of each level, and the list of the sixteen groups.
#define IDD_PASSWORD 617
#define IDC_PASSWORD_LEVEL0 204
#define IDC_PASSWORD_LEVEL1 205
#define IDC_PASSWORD_GROUP 206
#define IDC_PASSWORD_LEVEL18 207
#define IDC_PASSWORD_LEVEL19 208
#define IDC_PASSWORD_ENTER0 212
#define IDC_PASSWORD_ENTER1 213
#define IDC_PASSWORD_ENTER_GROUP 214
#define IDC_PASSWORD_ENTER18 215
#define IDC_PASSWORD_NEW0 220
#define IDC_PASSWORD_NEW1 221
#define IDC_PASSWORD_NEW_GROUP 222
#define IDC_PASSWORD_NEW18 223
#define IDC_PASSWORD_GROUPS 316
// What the last password did: wrong, or the fields locked and for how long yet.
#define IDC_PASSWORD_STATUS 224
#define IDS_LOGIN_WRONG_PASSWORD 30681
#define IDS_LOGIN_LOCKED 30682

// The new password typed a second time.
#define IDD_PASS_CHECK 640
#define IDC_PASS_CHECK_AGAIN 317

// The access rights dialog: the levels, the rights of the shown level and its name.
#define IDD_ACCESS_RIGHTS 639
#define IDC_RIGHTS_LEVELS 313
#define IDC_RIGHTS_FLAGS 314
#define IDC_RIGHTS_NAME 315

// The second typing of a new password differed, or it was cancelled.
#define IDP_PASSWORDS_DIFFER 10228

// The shift calendar: the year, the twelve month cells, the 42 day cells (row by row), the
// weekday header, the day plan's fields (count; starts, lengths and ends of shifts 1-4), the
// fill from the week templates and the moves by year, month and day. The week templates share
// the day plan's fields; their weekday radio buttons take the header's ids.
#define IDD_SHIFT_CALENDAR 619
#define IDD_SHIFT_TEMPLATE 620
#define IDC_SHIFT_YEAR 2245
#define IDC_SHIFT_MONTH_FIRST 2250
#define IDC_SHIFT_MONTH_LAST 2261
#define IDC_SHIFT_DAY_FIRST 2271
#define IDC_SHIFT_DAY_LAST 2312
#define IDC_SHIFT_WEEKDAY_FIRST 2313
#define IDC_SHIFT_WEEKDAY_LAST 2319
#define IDC_SHIFT_COUNT 2320
#define IDC_SHIFT_START_FIRST 2326
#define IDC_SHIFT_LENGTH_FIRST 2330
#define IDC_SHIFT_END_FIRST 2334
#define IDC_SHIFT_FILL 292
#define IDC_SHIFT_NEXT_YEAR 2396
#define IDC_SHIFT_PREVIOUS_YEAR 2397
#define IDC_SHIFT_NEXT_MONTH 2398
#define IDC_SHIFT_PREVIOUS_MONTH 2399
#define IDC_SHIFT_NEXT_DAY 2400
#define IDC_SHIFT_PREVIOUS_DAY 2401
// No calendar yet: make one from the week templates? The calendar is not of this year.
#define IDP_SHIFT_CALENDAR_MISSING 10133
#define IDP_SHIFT_CALENDAR_OLD 10103

// The recipe catalogue: the project list, the recipe list with the selected recipe's
// variants, the recipe name and the properties of a project entry or a variant.
#define IDD_PROJECT_LIST 703
#define IDD_RECIPE_LIST 625
#define IDD_RECIPE_NAME 623
#define IDD_RECIPE_ENTRY 624
#define IDC_RECIPE_LIST 2117
#define IDC_RECIPE_VARIANTS 2128
#define IDC_RECIPE_NEW 2122
#define IDC_RECIPE_DELETE 2123
#define IDC_RECIPE_PROPERTIES 2127
#define IDC_RECIPE_NEW_VARIANT 2129
#define IDC_RECIPE_DELETE_VARIANT 2130
#define IDC_RECIPE_VARIANT_PROPERTIES 2134
#define IDC_RECIPE_CHOOSE_VARIANT 312
#define IDC_RECIPE_ENTRY_NAME 279
#define IDC_RECIPE_ENTRY_PATH 277
#define IDC_RECIPE_ENTRY_BROWSE 194
#define IDP_RECIPE_NAME_TAKEN 10100
#define IDP_RECIPE_DELETE 10150
#define IDP_RECIPE_DELETE_VARIANT 10151
#define IDS_RECIPE_BROWSE_TITLE 10170
#define IDS_RECIPE_VARIANT_TITLE 10177
#define IDS_RECIPE_PROJECT_TITLE 10272
#define IDP_RECIPE_DELETE_PROJECT 10273
#define IDS_PROJECT_FILE_FILTER 30358
#define IDP_RECIPE_DELETE_DATA_FILES 30397
// Every automatic data file name of the folder is taken.
#define IDP_RECIPE_NO_FREE_NAME 10101
#define IDS_RECIPE_RECEIPT_KEPT 10102
