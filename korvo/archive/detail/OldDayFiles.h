// Removing the day archive files that are older than the kept number of days.
#pragma once

#include "platform/base/Types.h"

// Deletes every day archive file ("YYYYMMDD.N") of the folder whose name sorts before the
// one of the first shift `keepDays` days before `now` ("%d%02d%02d.1", byte-wise), except
// folders and files that are read-only (no write bit) or system files. Returns the number of
// files deleted.
int DeleteOldDayFiles(const char* archiveFolder, LONGLONG now, int keepDays);

// A name of the day archive file form: eight digits, a point, a number.
bool IsDayFileName(const char* name);
