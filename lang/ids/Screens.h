// The language library's ids of the screens: pages, the page view and editor, operator input on
// objects. Only #define lines here, commented as lang/Resource.h says.
#pragma once

// ---- the line item's property dialog (its layout button and preview pane are the object
// dialogs' IDC_LAYOUT_FLAGS and IDC_PREVIEW)

#define IDD_LINE_PROPERTIES 103
#define IDC_LINE_SOLID 2100
#define IDC_LINE_DASH 2101
#define IDC_LINE_DOT 2102
#define IDC_LINE_DASH_DOT 2103
#define IDC_LINE_DASH_DOT_DOT 2104
#define IDC_LINE_TRANSPARENT_GAPS 2105
#define IDC_LINE_GAP_COLOR 2106
#define IDC_LINE_COLOR 2107
#define IDC_LINE_WIDTH 2108

// ---- operator input on objects

// The status bar's text when an operator control is pressed while operator input is switched off.
#define IDS_OPERATOR_INPUT_OFF 30787
// The same naming the project's variable that switches it (%s).
#define IDS_OPERATOR_INPUT_OFF_NAMED 30900
// A press refused by the access level's rights, or by the variable (%s its name).
#define IDS_LEVEL_MAY_NOT_CHANGE 30901
#define IDS_VARIABLE_READ_ONLY 30902
#define IDS_LEVEL_MAY_NOT_SET_VALUES 30903
#define IDS_LEVEL_MAY_NOT_OPERATE_GRAPHS 30904
#define IDS_LEVEL_MAY_NOT_SWITCH_PAGES 30905
#define IDS_VARIABLE_NOT_ACCESSIBLE 30906

// The status bar's text after a library item was inserted (%s its name, %d %d its place).
#define IDS_LIBRARY_ITEM_INSERTED 30907

// ---- the page view's zoom dialog

#define IDD_SET_ZOOM 674
#define IDC_ZOOM_ON 496
#define IDC_ZOOM_FIT_WINDOW 497
#define IDC_ZOOM_OPTION 498
#define IDC_ZOOM_FACTOR 501

// ---- commands of the page view

#define ID_ZOOM_DIALOG 1193
#define ID_ZOOM_IN 1194
#define ID_ZOOM_OUT 1195
#define ID_RECALC_VISIBLE_PARTS 2222 // resources: none

// ---- the value change dialog and the archive text dialog (the comment field is shared)

#define IDD_CHANGE_VALUE 642
#define IDD_ARCHIVE_TEXT 643
#define IDC_CHANGE_TEXT1 374
#define IDC_CHANGE_TEXT2 375
#define IDC_CHANGE_TEXT3 376
#define IDC_CHANGE_COMMENT 377

// ---- the choice of a library item (button 8 is the second way out)

#define IDD_ITEM_LIST 601
#define IDC_ITEM_LIBRARIES 2117
#define IDC_ITEM_ITEMS 2128

// ---- the program's message box: text, three buttons, four icons hidden in the template

#define IDD_MESSAGE 618
#define IDC_MESSAGE_TEXT 2236
#define IDC_MESSAGE_BUTTON1 2237
#define IDC_MESSAGE_BUTTON2 2238
#define IDC_MESSAGE_BUTTON3 2239
#define IDC_MESSAGE_ICON_WARNING 2241
#define IDC_MESSAGE_ICON_QUESTION 2242
#define IDC_MESSAGE_ICON_INFORMATION 2243
#define IDC_MESSAGE_ICON_STOP 2244
#define IDI_MESSAGE_WARNING 241     // resources: ICON
#define IDI_MESSAGE_QUESTION 242    // resources: ICON
#define IDI_MESSAGE_INFORMATION 243 // resources: ICON
#define IDI_MESSAGE_STOP 244        // resources: ICON
#define IDS_MESSAGE_OK 10140
#define IDS_MESSAGE_CANCEL 10141
#define IDS_MESSAGE_RETRY 10142
#define IDS_MESSAGE_YES 10143
#define IDS_MESSAGE_NO 10144
#define IDS_MESSAGE_ABORT 10145
#define IDS_MESSAGE_IGNORE 10146

// ---- the variable information dialog

#define IDD_VARIABLE_INFORMATION 153
#define IDC_INFO_NAME 2103
#define IDC_INFO_OFFSET 2105
#define IDC_INFO_BIT 2107
#define IDC_INFO_TYPE 2109
#define IDC_INFO_BLOCK 2374
#define IDC_INFO_ADDRESS1 2112
#define IDC_INFO_ADDRESS2 2113
#define IDC_INFO_ADDRESS3 2114
#define IDC_INFO_STATION 2373
#define IDC_INFO_SYSTEM 2101
#define IDC_INFO_BLOCK_TEXT1 1214
#define IDC_INFO_BLOCK_TEXT2 1215

// ---- the page editor

#define IDS_PASTE_NEWER_VERSION 10157

// ---- the editor options dialog

#define IDD_EDIT_OPTION 631
#define IDC_MARKS_SOLID 303
#define IDC_MARKS_DOTTED 304
#define IDC_MARKS_THICK 305
#define IDC_RESIZE_TOGETHER 306
#define IDC_SCALE_SIZES 307
