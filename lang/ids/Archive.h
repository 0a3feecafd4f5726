// The language library's ids of archiving: the archive writer, its stores, settings sheet and
// backup files. Only #define lines here, commented as lang/Resource.h says.
#pragma once

// Program log: the archive store's connection was closed after an error or at run stop (the
// data source's name is inserted).
#define IDS_ARCHIVE_CONNECTION_CLOSED 30519

// Program log of the archive database store. 30401 is followed by the data source's name and
// "'."; 30402 and 30405 insert a name; the others stand alone.
#define IDS_ARCHIVE_CONNECT_FAILED 30401
#define IDS_ARCHIVE_CONNECTED 30402
#define IDS_ARCHIVE_TABLE_MISSING 30405
#define IDS_ARCHIVE_VALUE_TABLE_FAILED 30406
#define IDS_ARCHIVE_TIME_MARK_TABLE_FAILED 30407
#define IDS_ARCHIVE_ASYNC_TABLE_FAILED 30408
#define IDS_ARCHIVE_UPSERT_H_MISSING 30409
#define IDS_ARCHIVE_UPSERT_DN_MISSING 30410
#define IDS_ARCHIVE_UPSERT_DI_MISSING 30411
#define IDS_ARCHIVE_UPSERT_XSN_MISSING 30412
#define IDS_ARCHIVE_UPSERT_XSI_MISSING 30413
#define IDS_ARCHIVE_UPSERT_SN_MISSING 30414
#define IDS_ARCHIVE_UPSERT_SI_MISSING 30415
#define IDS_ARCHIVE_UPSERT_H_NOT_WRITTEN 30416
#define IDS_ARCHIVE_NOTHING_ENABLED 30485
#define IDS_ARCHIVE_CONNECTING 30486
#define IDS_ARCHIVE_EVENT_TABLE_FAILED 30600

// Program log of the day archive file: the buffer could not be written; the file could not be
// opened for the shift start, created (the system's text follows), opened for the
// file-opened record, for the run mark, or for the access level. (30475, no shift, and 30478,
// low disk space, are the run cycle's.)
#define IDS_DAYFILE_BUFFER_STUCK 30479
#define IDS_DAYFILE_SHIFT_START_FAILED 30480
#define IDS_DAYFILE_CREATE_FAILED 30481
#define IDS_DAYFILE_OPEN_FAILED 30482
#define IDS_DAYFILE_RUN_MARK_FAILED 30483
#define IDS_DAYFILE_ACCESS_LEVEL_FAILED 30484
