#include "platform/db/DataSources.h"

#include "platform/db/Odbc.h"

#include <string>
#include <vector>

namespace
{
const char* const kCursorEntries[] = {"UseDeclareFetch", "Fetch", "StepAPI"};

CString WithoutOdbcPrefix(const CString& connect)
{
    return connect.Left(5).CompareNoCase("ODBC;") == 0 ? connect.Mid(5) : connect;
}

// The text's entries, each "KEY=value" (a value in braces may hold ";").
std::vector<CString> SplitEntries(const CString& text)
{
    std::vector<CString> entries;
    int start = 0;
    while (start < text.GetLength())
    {
        int end = text.Find(';', start);
        const int equals = text.Find('=', start);
        if (equals >= 0 && (end < 0 || equals < end) && equals + 1 < text.GetLength() &&
            text[equals + 1] == '{')
        {
            const int close = text.Find('}', equals);
            end = close < 0 ? -1 : text.Find(';', close);
        }
        if (end < 0)
            end = text.GetLength();
        if (end > start)
            entries.push_back(text.Mid(start, end - start));
        start = end + 1;
    }
    return entries;
}

bool IsCursorEntry(const CString& entry)
{
    CString key = entry.SpanExcluding("=");
    key.Trim();
    for (const char* name : kCursorEntries)
        if (key.CompareNoCase(name) == 0)
            return true;
    return false;
}
} // namespace

CString WithCursorFetch(const CString& connect, bool sqliteSteps)
{
    CString text = WithoutOdbcPrefix(connect);
    if (text.IsEmpty())
        return text; // names nothing: opening it fails as it did
    if (text.Right(1) != ";")
        text += ";";
    return text + (sqliteSteps ? "UseDeclareFetch=1;Fetch=1000;StepAPI=1;" : "UseDeclareFetch=1;Fetch=1000;");
}

CString WithoutCursorFetch(const CString& completed, const CString& opened)
{
    CString text;
    for (const CString& entry : SplitEntries(WithoutOdbcPrefix(completed)))
        if (!IsCursorEntry(entry))
            text += entry + ";";
    for (const CString& entry : SplitEntries(WithoutOdbcPrefix(opened)))
        if (IsCursorEntry(entry))
            text += entry + ";";
    return text;
}

BOOL ListOdbcDataSourceNames(std::vector<CString>& names)
{
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return FALSE;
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
        direction = SQL_FETCH_NEXT;
        names.emplace_back(reinterpret_cast<const char*>(source));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return TRUE;
}
