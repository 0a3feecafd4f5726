// The text of an INSERT, UPDATE or DELETE that is prepared once and executed many times, as the
// driver of the connection compiles it once.
#pragma once

#include "platform/base/String.h"
#include "platform/db/Odbc.h"

// SQLite's driver keeps the compiled form of a query only: it compiles any other statement again
// at every execution, every row of a parameter array too (for a row of a hundred values that is
// most of the row's cost). A statement that begins with a common table expression it takes for a
// query. On SQLite 3.8.5 and later (which know those expressions, as the driver checks too) the
// text returned begins with one that nothing uses, which changes nothing of what the statement
// does; on every other database, and on an older SQLite, it is the statement as given.
CString CompiledOnceText(HDBC hdbc, const CString& statement);
