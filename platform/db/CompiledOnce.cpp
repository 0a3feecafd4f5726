// The statement text that SQLite's driver compiles once.
#include "platform/db/CompiledOnce.h"

#include "platform/db/Database.h"

#include <cstdio>

namespace
{
// Common table expressions came with SQLite 3.8.3; its driver takes a statement that begins
// with one for a query from 3.8.5.
bool KnowsTableExpressions(const CString& version)
{
    int major = 0, minor = 0, patch = 0;
    if (std::sscanf(version.GetString(), "%d.%d.%d", &major, &minor, &patch) < 2)
        return false;
    return major > 3 || (major == 3 && (minor > 8 || (minor == 8 && patch >= 5)));
}
} // namespace

CString CompiledOnceText(HDBC hdbc, const CString& statement)
{
    CString dbms, version;
    GetOdbcInfoText(hdbc, SQL_DBMS_NAME, dbms);
    if (dbms.CompareNoCase("SQLite") != 0)
        return statement;
    GetOdbcInfoText(hdbc, SQL_DBMS_VER, version);
    if (!KnowsTableExpressions(version))
        return statement;
    return "WITH korvo_compiled_once(unused) AS (SELECT 1) " + statement;
}
