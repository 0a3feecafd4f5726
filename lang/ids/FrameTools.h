// The language library's ids of the main window's tools over the project's pages: the object
// search, the project information and the frame's title. Only #define lines here, commented as
// lang/Resource.h says.
#pragma once

// The object search: whole name, case, the text, the first of the five kinds and the Find button.
#define IDD_FIND_OBJECTS 311
#define IDC_FIND_WHOLE 3029
#define IDC_FIND_CASE 3030
#define IDC_FIND_KIND 3032
#define IDC_FIND_KIND_ITEMS 3033
#define IDC_FIND_KIND_ENABLE 3034
#define IDC_FIND_KIND_ENABLE_ITEMS 3035
#define IDC_FIND_KIND_NAMES 3036
#define IDC_FIND_TEXT 3037
#define IDC_FIND_START 902
// The walk through the hits reached the end of the pages: go on from the other end?
#define IDP_SEARCH_WRAP 10292

// The project information: the four files and the six counts.
#define IDD_PROJECT_INFO 4045
#define IDC_INFO_PROJECT_FILE 3233
#define IDC_INFO_DESCRIPTION_FILE 3234
#define IDC_INFO_DATA_FILE 3243
#define IDC_INFO_LAYOUT_FILE 3236
#define IDC_INFO_STATIONS 3237
#define IDC_INFO_VARIABLES 3238
#define IDC_INFO_MESSAGES 3239
#define IDC_INFO_PAGES 3240
#define IDC_INFO_ITEMS 3241
#define IDC_INFO_OBJECTS 3242

// The title's mark of a project bound to the configuration database.
#define IDS_TITLE_DATABASE 30573
