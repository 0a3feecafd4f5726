// The language library's ids of archiving: the archive writer, its stores, settings sheet and
// backup files. Only #define lines here, commented as lang/Resource.h says.
#pragma once

// Program log: the archive store's connection was closed after an error or at run stop (the
// data source's name is inserted).
#define IDS_ARCHIVE_CONNECTION_CLOSED 30519
