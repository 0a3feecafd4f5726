// The language library's ids of the project database's project and version dialogs: the
// choice of a project version, the new project and the new version. Only #define lines here,
// commented as lang/Resource.h says.
#pragma once

// ---- the choice of a project version: the projects with their versions, a version's texts
// and the kinds of objects to lock for editing

#define IDD_CONF_DATABASE 318
#define IDC_CONFDB_TREE 3049
#define IDC_CONFDB_PROGRAM_VERSION 3052
#define IDC_CONFDB_COMMENT 2536
#define IDC_CONFDB_CREATED 3060
#define IDC_CONFDB_MODIFIED 3073
#define IDC_CONFDB_LOCK_TAGS 3136
#define IDC_CONFDB_LOCK_EVENTS 3137
#define IDC_CONFDB_LOCK_MATHS 3138
#define IDC_CONFDB_LOCK_SCREENS 3139
#define IDC_CONFDB_LOCK_GROUPS 3140
#define IDP_CONFDB_OLD_FORMAT_LOCKED 1392

// ---- a new project and a new version in the project database

#define IDD_CONFDB_NEW_PROJECT 4032
#define IDC_CONFDB_PROJECT_NAME 3152
#define IDC_CONFDB_PROJECT_COMMENT 3153
#define IDC_CONFDB_VERSION_COMMENT 3154
#define IDC_CONFDB_KEEP_IDS 3166
#define IDD_CONFDB_NEW_VERSION 4033
#define IDC_CONFDB_NEW_VERSION_COMMENT 3155
#define IDP_CONFDB_TEXT_MISSING 30598

// ---- the main window's command that opens a project version

#define IDP_CONFDB_PROJECT_LIST_FAILED 30624
