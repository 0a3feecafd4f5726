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
#define IDS_EXCHANGE_BAD_TABLE_NAME 30620
