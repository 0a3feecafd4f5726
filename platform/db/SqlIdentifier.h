// The rule for table and column names that come from settings or files: such a name is
// put into SQL text unquoted, so it must be a plain identifier that every driver reads
// the same way. Also the folding of names for catalog calls by the driver's identifier case.
#pragma once

#include "platform/base/String.h"
#include "platform/db/Odbc.h"

#include <string_view>

enum class SqlIdentifierFault
{
    None,
    Empty,
    BadStart,     // the first character is not a letter or "_"
    BadCharacter, // a character other than a letter, digit or "_"
    TooLong,      // longer than the driver's maximum
    ReservedWord,
};

// A letter (A-Z, a-z) or "_", then letters, digits and "_", at most maxLength characters
// (0: no known limit), and not a reserved word.
SqlIdentifierFault CheckSqlIdentifier(std::string_view name, std::size_t maxLength);
const char* DescribeSqlIdentifierFault(SqlIdentifierFault fault);

// Reserved words of SQL-92, PostgreSQL and SQLite, in any case. TIME and VALUE, reserved
// in SQL-92 only, are allowed: both databases take them as plain names, and the archive's
// default column names use them.
bool IsSqlReservedWord(std::string_view word);

enum class SqlIdentifierKind
{
    Table,
    Column,
};

// Checks a name against the rule with the connection's maximum length for its kind
// (SQL_MAX_TABLE_NAME_LEN, SQL_MAX_COLUMN_NAME_LEN). A refused name is logged through the
// ODBC log sink with the reason; FALSE.
BOOL AcceptSqlIdentifier(HDBC hdbc, const char* name, SqlIdentifierKind kind);

// The name as the catalog stores an unquoted identifier: upper case for SQL_IC_UPPER,
// lower case for SQL_IC_LOWER, unchanged for SQL_IC_SENSITIVE and SQL_IC_MIXED.
CString FoldSqlIdentifier(const char* name, SQLUSMALLINT identifierCase);
// The same with the connection's SQL_IDENTIFIER_CASE.
CString FoldSqlIdentifier(HDBC hdbc, const char* name);
