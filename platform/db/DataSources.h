// The data sources the driver manager knows (the user's and the system's), by name, in the
// driver manager's order: what a user may choose from when a connection has none named.
#pragma once

#include "platform/base/String.h"

#include <vector>

// FALSE when the driver manager cannot be asked; the names found are appended.
BOOL ListOdbcDataSourceNames(std::vector<CString>& names);

// The connect text (without "ODBC;") with the entries that make PostgreSQL's driver read a
// query's rows through a cursor, a thousand at a time, instead of the whole result before the
// first row; with `sqliteSteps` also SQLite's, whose driver then steps through the rows as they
// are fetched (holding the file's read lock until the statement ends) instead of reading them
// all first. Other drivers pass over them; a driver takes the last of a repeated entry, so
// these override the text's own. An empty text stays empty.
CString WithCursorFetch(const CString& connect, bool sqliteSteps = false);
// The completed connect text of a connection opened WithCursorFetch with those entries as the
// text it was opened with had them (left out where it had none): the text to keep is what the
// user chose, not what a bulk read needed.
CString WithoutCursorFetch(const CString& completed, const CString& opened);
