// The language library's ids of the event definitions dialog. Only #define lines here,
// commented as lang/Resource.h says.
#pragma once

#define IDD_EVENT_SETTINGS 612
#define IDC_EVENT_LIST 3135
#define IDC_EVENT_VARIABLE 2379
#define IDC_EVENT_CHOOSE_VARIABLE 613
#define IDC_EVENT_MESSAGE 156
#define IDC_EVENT_EXPLANATION 2228
#define IDC_EVENT_RAISE_SOUND 346
#define IDC_EVENT_END_SOUND 347
#define IDC_EVENT_BROWSE_RAISE_SOUND 348
#define IDC_EVENT_BROWSE_END_SOUND 349
#define IDC_EVENT_PROGRAM 488
#define IDC_EVENT_BROWSE_PROGRAM 489
// The kind buttons: the kind is the button's id less IDC_EVENT_KIND_FIRST.
#define IDC_EVENT_KIND_FIRST 335
#define IDC_EVENT_KIND_LAST 342
#define IDC_EVENT_LOW_LIMIT 2139
#define IDC_EVENT_HIGH_LIMIT 2140
#define IDC_EVENT_NUMBER 3225
#define IDC_EVENT_NUMBER_LABEL 3224
#define IDC_EVENT_CLASS_1 179
#define IDC_EVENT_CLASS_2 180
#define IDC_EVENT_CLASS_3 181
#define IDC_EVENT_GROUP_LIST 2117
#define IDC_EVENT_ARCHIVE 288
#define IDC_EVENT_ACKNOWLEDGE 2390
#define IDC_EVENT_TEXT_FROM_VARIABLE 345
#define IDC_EVENT_END_IF_INVALID 3023
#define IDC_EVENT_COUNTED 3187
#define IDC_EVENT_MINIMISED 491
#define IDC_EVENT_MAXIMISED 492
#define IDC_EVENT_ALSO_SHOW 493
#define IDC_EVENT_NEW 2133
#define IDC_EVENT_RENAME 3088
#define IDC_EVENT_DELETE 2137
#define IDC_EVENT_IMPORT 2229
#define IDC_EVENT_EXPORT 2230

// Choose the variable without an event selected.
#define IDS_EVENT_NONE_SELECTED 30045
// An event name that the list already holds.
#define IDS_EVENT_NAME_TAKEN 30530
// A new event's name is a deleted event the configuration database still knows ("%1": its
// name): take it back as it was?
#define IDS_EVENT_TAKE_BACK 30531
// A new name is a deleted event the configuration database still knows ("%1": its name):
// rename anyway, taking over its number?
#define IDS_EVENT_RENAME_OVER_DELETED 30532
// The program file dialog's title and its filter.
#define IDS_EVENT_PROGRAM_TITLE 30381
#define IDS_EVENT_PROGRAM_FILTER 30382
// The title and the prompt of the name entry of New and Rename.
#define IDS_EVENT_NEW_TITLE 30861
#define IDS_EVENT_RENAME_TITLE 30862
#define IDS_EVENT_NAME_PROMPT 30863
// The message after an export or an import that worked.
#define IDS_EVENT_EXCHANGE_OK 30864
