// The language library's ids of the main frame's commands. Only #define lines here, commented as
// lang/Resource.h says.
#pragma once

// A project file of an older format was read: save it in the present one?
#define IDP_SAVE_NEW_FORMAT 10107
// Write the data file of the process variables now?
#define IDP_WRITE_DATA_FILE 10109
// Closing the program stops run mode: go on?
#define IDP_CLOSE_IN_RUN_MODE 10152
// The scripts did not compile: the position (%1) and text (%2) of the first error.
#define IDP_SCRIPT_COMPILE_ERROR 30690
// Closing while locks of the configuration database are held: save into it first?
#define IDP_CLOSE_DATABASE_LOCKS 30691
#define ID_CLOSE_ALL_PAGES 1131
#define ID_CHECK_CONFIGURATION 1152
#define ID_LOG_WINDOW 1183
// The file dialogs of the script text's import and export: filter text and titles.
#define IDS_SCRIPT_FILE_FILTER 30383
#define IDS_SCRIPT_IMPORT_TITLE 30384
#define IDS_SCRIPT_EXPORT_TITLE 30385
#define ID_SCRIPT_IMPORT 1197
#define ID_SCRIPT_EXPORT 1198
// The file dialog that chooses the project's report document: filter text and title.
#define IDS_REPORT_DOCUMENT_FILTER 30359
#define IDS_REPORT_DOCUMENT_TITLE 10180
#define ID_CHOOSE_REPORT_DOCUMENT 1163
// The report generator's window, the system description file, the data file written without a
// question, and a project version of the configuration database.
#define ID_REPORT_WINDOW 1184
#define ID_SYSTEM_FILE_LOAD 1140
#define ID_SYSTEM_FILE_SAVE 1161
#define ID_DATA_FILE_WRITE 1162
#define ID_DATABASE_OPEN 1237
// The file dialog that chooses the graphic library file: title and filter text.
#define IDS_LIBRARY_FILE_TITLE 30348
#define IDS_LIBRARY_FILE_FILTER 30349
// The settings dialogs, the shift calendar and its templates, the lists and the engineering
// tools of the main frame, as its menus offer them.
#define ID_PROGRAM_OPTIONS 1115
#define ID_EDITOR_OPTIONS 1154
#define ID_SCRIPT_SETTINGS 1173
#define ID_DEFAULT_SOUNDS 1167
#define ID_ARCHIVE_DATABASE 1179
#define ID_BACKGROUND_BITMAPS 1200
#define ID_ASSIGN_OBJECTS 1241
#define ID_DATA_SERVERS 1153
#define ID_FOLDERS 1150
#define ID_TIME_SLICES 1151
#define ID_PROJECT_LIST 1196
#define ID_RECIPE_LIST 1141
#define ID_SHIFT_CALENDAR 1157
#define ID_SHIFT_TEMPLATES 1134
#define ID_IDENTIFIER_MANAGER 1244
#define ID_PROJECT_INFORMATION 1248
#define ID_FIND_OBJECTS 1222

// The status bar's text when a key asks for a command its rule refuses now (%s the command's
// short name, "This command" where it has none).
#define IDS_REFUSED_COMMAND 30920
#define IDS_REFUSED_NOW 30921
#define IDS_REFUSED_STARTING 30922
#define IDS_REFUSED_ACCESS_LEVEL 30923
#define IDS_REFUSED_RUN_MODE 30924
#define IDS_REFUSED_NO_PROJECT 30925
#define IDS_REFUSED_UNCHANGED 30926
