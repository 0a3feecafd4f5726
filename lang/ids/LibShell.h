// Resource ids of the library manager's shell: its frames and menus, accelerators, bar bitmaps,
// dialogs and their controls, commands, status panes and messages. Only #define lines.
#pragma once

// ---- frames and the item window's document template

#define IDR_LIB_FRAME 2        // resources: MENU ICON STRING
#define IDR_LIB_ITEM 3         // resources: MENU ICON STRING
#define IDR_LIB_ACCELERATORS 6 // resources: ACCELERATORS

// ---- tool bar bitmaps (16 x 15 buttons)

#define IDB_LIB_TOOLBAR 2
#define IDB_LIB_OBJECT_BAR 4

// ---- dialogs and their controls

#define IDD_LIB_ABOUT 600
#define IDC_LIB_ABOUT_TEXT 3230

#define IDD_LIB_EDITOR_OPTIONS 605
#define IDC_LIB_MARKS_SOLID 203
#define IDC_LIB_MARKS_DOTTED 204
#define IDC_LIB_MARKS_THICK 205
#define IDC_LIB_SCALE_MEMBERS 206
#define IDC_LIB_RESIZABLE_GROUPS 207

#define IDD_LIB_LAYOUT_OPTION 616
#define IDC_LIB_STORE_LAYOUT 201

#define IDD_LIB_ORGANIZER 601
#define IDC_LIB_ORG_GROUPS 2101
#define IDC_LIB_ORG_NEW_GROUP 2102
#define IDC_LIB_ORG_DELETE_GROUP 2103
#define IDC_LIB_ORG_RENAME_GROUP 2106
#define IDC_LIB_ORG_ITEMS 2107
#define IDC_LIB_ORG_NEW_ITEM 2108
#define IDC_LIB_ORG_DELETE_ITEMS 2109
#define IDC_LIB_ORG_COPY 2110
#define IDC_LIB_ORG_PASTE 2111
#define IDC_LIB_ORG_PROPERTIES 2112

#define IDD_LIB_GROUP_NAME 602
#define IDC_LIB_GROUP_NAME 2113

#define IDD_LIB_ITEM_PROPERTIES 603
#define IDC_LIB_ITEM_NAME 2114
#define IDC_LIB_ITEM_WIDTH 2115
#define IDC_LIB_ITEM_HEIGHT 2116
#define IDC_LIB_ITEM_FLAG 2117

#define IDD_LIB_PASTED_NAME 604
#define IDC_LIB_PASTED_NAME 202

// The object chooser's list, made by the program.
#define IDC_LIB_CHOOSER_LIST 2118 // resources: none

// ---- commands of the menus and bars (prompts: status text, then the tool tip)

#define ID_LIB_CHOOSE_DYNAMIC 1105
#define ID_LIB_CHOOSE_STATIC 1106
#define ID_LIB_CHOOSE_DYNAMIC_MENU 1107
#define ID_LIB_CHOOSE_STATIC_MENU 1108
#define ID_LIB_OBJECT_BAR 1130
#define ID_LIB_LAYOUT_OPTION 1131
#define ID_LIB_RESTORE_LAYOUT 1132
#define ID_LIB_CLOSE_WINDOWS 1133
#define ID_LIB_EDITOR_OPTIONS 1147

// ---- commands the document posts to the main window

#define ID_LIB_APPLY_LAYOUT 2120   // resources: none
#define ID_LIB_OFFER_RESAVE 2121   // resources: none

// ---- status bar panes

#define ID_LIB_INDICATOR_POSITION 500
#define ID_LIB_INDICATOR_SIZE 501

// ---- messages and texts

#define IDP_LIB_NAME_TAKEN 10100
#define IDP_LIB_DELETE_GROUP 10101
#define IDP_LIB_DELETE_ITEMS 10102
#define IDP_LIB_SETTINGS_MISSING 10105
#define IDP_LIB_OFFER_RESAVE 10106
#define IDP_LIB_NO_ACCESS 10107
#define IDS_LIB_TOOLBAR_CAPTION 10246
#define IDS_LIB_OBJECT_BAR_CAPTION 10248
#define IDP_LIB_ACCELERATORS_MISSING 10249
#define IDS_LIB_ABOUT_TEXT 10256
