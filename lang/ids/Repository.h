// The language library's ids of the configuration repository's dialogs. Only #define lines here,
// commented as lang/Resource.h says.
#pragma once

// ---- the export and import of the station tree and the event definitions

#define IDS_EXCHANGE_STATION_TAKEN 30012
#define IDS_EXCHANGE_BLOCK_TAKEN 30013
#define IDS_EXCHANGE_PROGRESS 30341
#define IDS_EXCHANGE_NOT_PLACED 30612
#define IDS_EXCHANGE_NO_STATION 30616
#define IDS_EXCHANGE_NO_MARKER 30619
#define IDS_EXCHANGE_BAD_TABLE_NAME 30621
#define IDS_EXCHANGE_NO_SERVER 30637
#define IDS_EXCHANGE_IMPORT_STATIONS_TITLE 30340
#define IDS_EXCHANGE_IMPORT_EVENTS_TITLE 30343
#define IDS_EXCHANGE_EXPORT_EVENTS_TITLE 30344
#define IDS_EXCHANGE_REPLACE_TABLE 30611

// ---- the export and import dialog: the data source and the table

#define IDD_EXPIMP 4038
#define IDC_EXPIMP_CHOOSE 2224
#define IDC_EXPIMP_SOURCE 3206
#define IDC_EXPIMP_TABLE 3207
#define IDC_EXPIMP_STRICT 3208
