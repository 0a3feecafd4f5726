/*
 * Asks the ODBC driver manager for its data source names over a private ODBC 3 environment, which
 * is freed before returning. Names already in the vector stay.
 */
#include "platform/db/DataSources.h"

#include "platform/db/Odbc.h"

BOOL ListOdbcDataSourceNames(std::vector<CString>& names)
{
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return FALSE;
    // The version must be set before the environment is used for anything else.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;)
    {
        SQLCHAR source[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLCHAR description[301] = {};
        SQLSMALLINT sourceLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN result = SQLDataSources(environment, direction, source, sizeof source, &sourceLength,
                                                description, sizeof description, &descriptionLength);
        if (!SQL_SUCCEEDED(result))
            break;
        // The first call starts the list; repeating SQL_FETCH_FIRST would return the same name for
        // ever.
        direction = SQL_FETCH_NEXT;
        names.emplace_back(reinterpret_cast<const char*>(source));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return TRUE;
}
