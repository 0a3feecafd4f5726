// The identifier rule, the reserved words of the databases the system runs on, and the
// folding of names by the driver's identifier case.
#include "platform/db/SqlIdentifier.h"

#include "platform/db/Database.h"
#include "platform/db/Diagnostics.h"

#include <algorithm>
#include <iterator>

namespace
{
// Each list is sorted (ASCII) and upper case.
// clang-format off
// SQL-92 reserved words, without TIME and VALUE (see the header) and END-EXEC (never a name).
const char* const kSql92[] = {
    "ABSOLUTE", "ACTION", "ADD", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS", "ASC", "ASSERTION",
    "AT", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BIT", "BIT_LENGTH", "BOTH", "BY", "CASCADE",
    "CASCADED", "CASE", "CAST", "CATALOG", "CHAR", "CHARACTER", "CHARACTER_LENGTH", "CHAR_LENGTH", "CHECK",
    "CLOSE", "COALESCE", "COLLATE", "COLLATION", "COLUMN", "COMMIT", "CONNECT", "CONNECTION", "CONSTRAINT",
    "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING", "COUNT", "CREATE", "CROSS", "CURRENT",
    "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATE", "DAY",
    "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC",
    "DESCRIBE", "DESCRIPTOR", "DIAGNOSTICS", "DISCONNECT", "DISTINCT", "DOMAIN", "DOUBLE", "DROP", "ELSE",
    "END", "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE",
    "FETCH", "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND", "FROM", "FULL", "GET", "GLOBAL", "GO", "GOTO",
    "GRANT", "GROUP", "HAVING", "HOUR", "IDENTITY", "IMMEDIATE", "IN", "INDICATOR", "INITIALLY", "INNER",
    "INPUT", "INSENSITIVE", "INSERT", "INT", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ISOLATION",
    "JOIN", "KEY", "LANGUAGE", "LAST", "LEADING", "LEFT", "LEVEL", "LIKE", "LOCAL", "LOWER", "MATCH", "MAX",
    "MIN", "MINUTE", "MODULE", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NO", "NOT", "NULL",
    "NULLIF", "NUMERIC", "OCTET_LENGTH", "OF", "ON", "ONLY", "OPEN", "OPTION", "OR", "ORDER", "OUTER",
    "OUTPUT", "OVERLAPS", "PAD", "PARTIAL", "POSITION", "PRECISION", "PREPARE", "PRESERVE", "PRIMARY",
    "PRIOR", "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ", "REAL", "REFERENCES", "RELATIVE", "RESTRICT",
    "REVOKE", "RIGHT", "ROLLBACK", "ROWS", "SCHEMA", "SCROLL", "SECOND", "SECTION", "SELECT", "SESSION",
    "SESSION_USER", "SET", "SIZE", "SMALLINT", "SOME", "SPACE", "SQL", "SQLCODE", "SQLERROR", "SQLSTATE",
    "SUBSTRING", "SUM", "SYSTEM_USER", "TABLE", "TEMPORARY", "THEN", "TIMESTAMP", "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE", "TO", "TRAILING", "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "TRUE", "UNION",
    "UNIQUE", "UNKNOWN", "UPDATE", "UPPER", "USAGE", "USER", "USING", "VALUES", "VARCHAR", "VARYING", "VIEW",
    "WHEN", "WHENEVER", "WHERE", "WITH", "WORK", "WRITE", "YEAR", "ZONE"
};

// PostgreSQL's reserved key words (also those that may name a function or type).
const char* const kPostgreSql[] = {
    "ALL", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASYMMETRIC", "AUTHORIZATION", "BINARY",
    "BOTH", "CASE", "CAST", "CHECK", "COLLATE", "COLLATION", "COLUMN", "CONCURRENTLY", "CONSTRAINT", "CREATE",
    "CROSS", "CURRENT_CATALOG", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_SCHEMA", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT", "DEFERRABLE", "DESC", "DISTINCT", "DO", "ELSE", "END",
    "EXCEPT", "FALSE", "FETCH", "FOR", "FOREIGN", "FREEZE", "FROM", "FULL", "GRANT", "GROUP", "HAVING",
    "ILIKE", "IN", "INITIALLY", "INNER", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "LATERAL", "LEADING",
    "LEFT", "LIKE", "LIMIT", "LOCALTIME", "LOCALTIMESTAMP", "NATURAL", "NOT", "NOTNULL", "NULL", "OFFSET",
    "ON", "ONLY", "OR", "ORDER", "OUTER", "OVERLAPS", "PLACING", "PRIMARY", "REFERENCES", "RETURNING",
    "RIGHT", "SELECT", "SESSION_USER", "SIMILAR", "SOME", "SYMMETRIC", "TABLE", "TABLESAMPLE", "THEN", "TO",
    "TRAILING", "TRUE", "UNION", "UNIQUE", "USER", "USING", "VARIADIC", "VERBOSE", "WHEN", "WHERE", "WINDOW",
    "WITH"
};

// SQLite's key words (sqlite3_keyword_name). Many may be used as names in some places,
// but not in all, so none is taken.
const char* const kSqlite[] = {
    "ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ALWAYS", "ANALYZE", "AND", "AS", "ASC", "ATTACH",
    "AUTOINCREMENT", "BEFORE", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE", "CAST", "CHECK", "COLLATE",
    "COLUMN", "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATABASE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC",
    "DETACH", "DISTINCT", "DO", "DROP", "EACH", "ELSE", "END", "ESCAPE", "EXCEPT", "EXCLUDE", "EXCLUSIVE",
    "EXISTS", "EXPLAIN", "FAIL", "FILTER", "FIRST", "FOLLOWING", "FOR", "FOREIGN", "FROM", "FULL",
    "GENERATED", "GLOB", "GROUP", "GROUPS", "HAVING", "IF", "IGNORE", "IMMEDIATE", "IN", "INDEX", "INDEXED",
    "INITIALLY", "INNER", "INSERT", "INSTEAD", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "LAST",
    "LEFT", "LIKE", "LIMIT", "MATCH", "MATERIALIZED", "NATURAL", "NO", "NOT", "NOTHING", "NOTNULL", "NULL",
    "NULLS", "OF", "OFFSET", "ON", "OR", "ORDER", "OTHERS", "OUTER", "OVER", "PARTITION", "PLAN", "PRAGMA",
    "PRECEDING", "PRIMARY", "QUERY", "RAISE", "RANGE", "RECURSIVE", "REFERENCES", "REGEXP", "REINDEX",
    "RELEASE", "RENAME", "REPLACE", "RESTRICT", "RETURNING", "RIGHT", "ROLLBACK", "ROW", "ROWS", "SAVEPOINT",
    "SELECT", "SET", "TABLE", "TEMP", "TEMPORARY", "THEN", "TIES", "TO", "TRANSACTION", "TRIGGER",
    "UNBOUNDED", "UNION", "UNIQUE", "UPDATE", "USING", "VACUUM", "VALUES", "VIEW", "VIRTUAL", "WHEN", "WHERE",
    "WINDOW", "WITH", "WITHOUT"
};
// clang-format on

template <std::size_t N> bool Contains(const char* const (&list)[N], const std::string& word)
{
    // The search works only while each list stays sorted by byte value, where "_" comes after the
    // capital letters: "CHARACTER_LENGTH" stands before "CHAR_LENGTH" because "A" is less than
    // "_". A word put in the wrong place could be missed, or hide others. The comparison goes
    // through string_view because "<" on two char pointers would compare addresses, not text.
    return std::binary_search(std::begin(list), std::end(list), word, [](const auto& a, const auto& b) {
        return std::string_view(a) < std::string_view(b);
    });
}

// Plain ranges instead of isalpha, whose answer depends on the locale and which must not be given
// a negative char. The bytes of an accented UTF-8 letter are therefore not letters here.
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The name as it can stand in a log line: bytes outside printable ASCII as \xHH.
CString Printable(std::string_view name)
{
    CString result;
    // The bytes are taken as unsigned: where char is signed, 0xE9 would otherwise turn negative
    // and print as FFFFFFE9 instead of E9.
    for (unsigned char c : name)
    {
        // A line feed comes out as \x0A, so a refused name cannot break the log line in two. The
        // backslash is escaped as well, as \x5C, so that a name which really contains the four
        // characters \x0A is not mistaken for one with a line feed.
        if (c >= 0x20 && c < 0x7F && c != '\\')
            result += static_cast<char>(c);
        else
            result += FormatString("\\x%02X", static_cast<unsigned>(c));
    }
    return result;
}
} // namespace

bool IsSqlReservedWord(std::string_view word)
{
    // The lists are in upper case, so the word is raised first, ASCII letters only: "select" is
    // looked up as "SELECT".
    std::string upper(word);
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return Contains(kSql92, upper) || Contains(kPostgreSql, upper) || Contains(kSqlite, upper);
}

// The first fault found is the one reported, so the order of the tests decides the answer: "9-a"
// gives BadStart, "a-9" gives BadCharacter, and "select" with a maximum of 5 gives TooLong rather
// than ReservedWord.
SqlIdentifierFault CheckSqlIdentifier(std::string_view name, std::size_t maxLength)
{
    if (name.empty())
        return SqlIdentifierFault::Empty;
    // Reads name[0], which the test for an empty name above makes valid.
    if (!IsLetter(name[0]) && name[0] != '_')
        return SqlIdentifierFault::BadStart;
    for (char c : name)
    {
        if (!IsLetter(c) && !IsDigit(c) && c != '_')
            return SqlIdentifierFault::BadCharacter;
    }
    // By now every character is known to be ASCII, so the size in bytes is also the number of
    // characters. With a maximum of 63, a name of 63 passes and one of 64 is too long.
    if (maxLength > 0 && name.size() > maxLength)
        return SqlIdentifierFault::TooLong;
    if (IsSqlReservedWord(name))
        return SqlIdentifierFault::ReservedWord;
    return SqlIdentifierFault::None;
}

const char* DescribeSqlIdentifierFault(SqlIdentifierFault fault)
{
    // There is no default case, so a compiler can warn when a new fault is added without a text.
    // The return after the switch covers a value that is none of the enumerators.
    switch (fault)
    {
    case SqlIdentifierFault::None:
        return "valid";
    case SqlIdentifierFault::Empty:
        return "the name is empty";
    case SqlIdentifierFault::BadStart:
        return "the name must begin with a letter or \"_\"";
    case SqlIdentifierFault::BadCharacter:
        return "the name may hold only letters, digits and \"_\"";
    case SqlIdentifierFault::TooLong:
        return "the name is longer than the database allows";
    case SqlIdentifierFault::ReservedWord:
        return "the name is a reserved word of SQL";
    }
    return "invalid";
}

BOOL AcceptSqlIdentifier(HDBC hdbc, const char* name, SqlIdentifierKind kind)
{
    // A null name becomes an empty one and is refused as Empty.
    const std::string_view text = name ? name : "";
    // Starts at 0, which CheckSqlIdentifier takes as no limit, in case the query below puts
    // nothing into it. Its result is not tested, so a missing length limit does not by itself
    // refuse a name.
    SQLUSMALLINT maxLength = 0;
    GetOdbcInfoShort(
        hdbc, kind == SqlIdentifierKind::Table ? SQL_MAX_TABLE_NAME_LEN : SQL_MAX_COLUMN_NAME_LEN, maxLength);
    const SqlIdentifierFault fault = CheckSqlIdentifier(text, maxLength);
    if (fault == SqlIdentifierFault::None)
        return TRUE;
    // The name goes through Printable because it is logged exactly when it may hold unexpected
    // bytes. A table called "my-table" gives: Table name "my-table" refused: the name may hold
    // only letters, digits and "_".
    OdbcLog(FormatString("%s name \"%s\" refused: %s", kind == SqlIdentifierKind::Table ? "Table" : "Column",
                         Printable(text).GetString(), DescribeSqlIdentifierFault(fault)));
    return FALSE;
}

CString FoldSqlIdentifier(const char* name, SQLUSMALLINT identifierCase)
{
    CString result = name ? name : "";
    // Only these two cases change the name: "Archive" becomes "ARCHIVE" or "archive", and with
    // every other value it stays "Archive". A null name gives an empty string.
    if (identifierCase == SQL_IC_UPPER)
        result.MakeUpper();
    else if (identifierCase == SQL_IC_LOWER)
        result.MakeLower();
    return result;
}

CString FoldSqlIdentifier(HDBC hdbc, const char* name)
{
    // 0 is none of the SQL_IC_ values, so if the query leaves it as it is, the name is returned
    // unfolded.
    SQLUSMALLINT identifierCase = 0;
    GetOdbcInfoShort(hdbc, SQL_IDENTIFIER_CASE, identifierCase);
    return FoldSqlIdentifier(name, identifierCase);
}
