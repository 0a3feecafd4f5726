// Tables of a SQLite file written from text and dumped as text (see SqliteText.h).
#include "fuzz/SqliteText.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <vector>

namespace korvo::fuzz
{
namespace
{
// What one input may make: more would only slow the fuzzer down.
constexpr std::size_t kMaxRows = 5000;
// The limit is applied twice with different results: a header wider than this makes
// WriteSqliteTable fail, while a row wider than this is merely skipped by InsertRow.
constexpr std::size_t kMaxColumns = 500;

// One field of a line, decoded and ready to be bound to a statement. The bytes are left empty for
// Null, and a fresh Value is empty text, which is also what an empty field becomes.
struct Value
{
    enum Kind
    {
        Null,
        Text,
        Blob,
    } kind = Text;
    std::string bytes;
};

// Returns at least one part, even for empty text, so callers may use front() unchecked. Empty
// parts are kept because their position is the column: "a", tab, tab, "b" gives three parts, the
// middle one empty. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
        {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Both letter cases are accepted on reading, while DumpValue writes lower case. The -1 for any
// other character is what ends a blob in Parse.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes one field, the reverse of DumpValue's notation. NULL needs the field to be exactly "\N";
// with more behind it the field is text, so "\Nx" gives "Nx". A number stays text here and is
// converted by the column's affinity on insertion.
Value Parse(std::string_view field)
{
    Value value;
    if (field == "\\N")
    {
        value.kind = Value::Null;
        return value;
    }
    if (field.substr(0, 2) == "\\x")
    {
        value.kind = Value::Blob;
        // Digits are taken in pairs, so an odd last one is dropped: "\x4a5" gives the single byte
        // 0x4a. The first pair with a character that is no digit ends the blob and keeps the bytes
        // before it.
        for (std::size_t i = 2; i + 1 < field.size(); i += 2)
        {
            const int high = HexDigit(field[i]);
            const int low = HexDigit(field[i + 1]);
            if (high < 0 || low < 0)
                break;
            value.bytes.push_back(static_cast<char>(high * 16 + low));
        }
        return value;
    }
    for (std::size_t i = 0; i < field.size(); ++i)
    {
        // A backslash as the last character has nothing to escape and is kept. An escape other
        // than t or n stands for the character itself, which covers the double backslash.
        if (field[i] == '\\' && i + 1 < field.size())
        {
            const char next = field[++i];
            value.bytes.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next);
        }
        else
            value.bytes.push_back(field[i]);
    }
    return value;
}

// Makes a name usable as an SQL identifier whatever it contains, by doubling each quote inside it:
// a"b becomes "a""b". Table and column names cannot be bound as parameters, so they have to go
// through here.
std::string Quoted(std::string_view name)
{
    std::string quoted = "\"";
    for (const char c : name)
    {
        quoted.push_back(c);
        if (c == '"')
            quoted.push_back('"');
    }
    return quoted + "\"";
}

// A declared type as it may stand in the statement: nothing that ends or adds a column.
bool PlainType(std::string_view type)
{
    // The cast is needed because isalnum is undefined for negative char values. A comma is
    // refused, so "VARCHAR(20)" passes but "DECIMAL(10,2)" does not, and its column is then made
    // without a type.
    for (const char c : type)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '(' && c != ')')
            return false;
    return true;
}

// Keeps tabs and line breaks in a value from being taken as separators. Since the backslash is
// doubled, a text that really reads "\N" is dumped as "\\N" and Parse does not mistake it for
// NULL. The length is passed in, so zero bytes do not end the text.
void Escape(std::string& out, const unsigned char* text, int size)
{
    for (int i = 0; i < size; ++i)
    {
        const char c = static_cast<char>(text[i]);
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out.push_back(c);
    }
}

// Goes by the type the value is stored with, not by the column's declared type, as SQLite lets the
// two differ from row to row. The type is asked for first, before an access that might convert the
// value.
void DumpValue(std::string& out, sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column))
    {
    case SQLITE_NULL:
        out += "\\N";
        break;
    case SQLITE_INTEGER:
        out += std::to_string(sqlite3_column_int64(statement, column));
        break;
    case SQLITE_FLOAT: {
        char text[40];
        // Seventeen significant digits bring back the same double when read again. A whole number
        // loses its point: 2.0 is written as "2".
        std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(statement, column));
        out += text;
        break;
    }
    case SQLITE_BLOB: {
        // SQLite gives a null pointer for an empty blob. The size is then 0, the loop does not
        // touch the pointer, and "\x" alone is written, which Parse reads as an empty blob.
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        static const char digits[] = "0123456789abcdef";
        out += "\\x";
        for (int i = 0; i < size; ++i)
        {
            out.push_back(digits[bytes[i] >> 4]);
            out.push_back(digits[bytes[i] & 15]);
        }
        break;
    }
    default:
        Escape(out, sqlite3_column_text(statement, column), sqlite3_column_bytes(statement, column));
        break;
    }
}

// Owns one database handle. Opening does not throw: a Db() of null means it failed, and each user
// has to check that first.
class Connection
{
public:
    explicit Connection(const std::string& file, int flags)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK)
        {
            // A failed open usually still hands back a handle, which has to be closed or it leaks.
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        // The trigger switch belongs to this connection and is not stored in the file, so it has
        // to be set on each opening.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        // Without a journal nothing can be rolled back, so the transactions below are only ever
        // committed. In exchange no time goes into journal files or waiting for the disk.
        sqlite3_exec(m_db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    }
    // A connection with unfinalized statements refuses to close. Every Statement must therefore be
    // destroyed first, which declaring it after its Connection ensures.
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* Db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Owns one prepared statement. Get() is null when the SQL does not compile, for instance because
// the table does not exist, so it is checked before use.
class Statement
{
public:
    Statement(sqlite3* db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Inserts one line's values; a row the table does not take is left out.
void InsertRow(sqlite3* db, const std::string& table, std::string_view line)
{
    const std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.size() > kMaxColumns)
        return;
    // One placeholder is made for each field: three fields give "VALUES (?,?,?)". If the table has
    // another number of columns the statement does not prepare, and that is how a row of the wrong
    // width is left out.
    std::string sql = "INSERT INTO " + Quoted(table) + " VALUES (";
    for (std::size_t i = 0; i < fields.size(); ++i)
        sql += i ? ",?" : "?";
    sql += ")";
    Statement insert(db, sql);
    if (!insert.Get())
        return;
    std::vector<Value> values;
    values.reserve(fields.size());
    for (std::string_view field : fields)
        values.push_back(Parse(field));
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // SQLite counts parameters from 1, the vector from 0.
        const int index = static_cast<int>(i + 1);
        const Value& v = values[i];
        if (v.kind == Value::Null)
            sqlite3_bind_null(insert.Get(), index);
        else if (v.kind == Value::Blob)
            sqlite3_bind_blob(insert.Get(), index, v.bytes.data(), static_cast<int>(v.bytes.size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(insert.Get(), index, v.bytes.data(), static_cast<int>(v.bytes.size()),
                              SQLITE_TRANSIENT);
    }
    // The result is ignored on purpose: a row that breaks a constraint is undone by itself and the
    // surrounding transaction goes on with the next.
    sqlite3_step(insert.Get());
}
} // namespace

bool WriteSqliteTable(const std::string& file, const char* table, std::string_view text)
{
    // A file left by an earlier call would still hold its table and make CREATE TABLE fail.
    std::remove(file.c_str());
    const std::vector<std::string_view> lines = Split(text, '\n');
    const std::vector<std::string_view> header = Split(lines.front(), '\t');
    if (header.size() > kMaxColumns)
        return false;
    std::string create = "CREATE TABLE " + Quoted(table) + " (";
    for (std::size_t i = 0; i < header.size(); ++i)
    {
        const std::string_view column = header[i];
        // The first blank ends the name: "id INTEGER" gives the name "id" and the type "INTEGER".
        // Without a blank the whole field is the name, so a name cannot contain one.
        const std::size_t blank = column.find(' ');
        const std::string_view name = column.substr(0, blank);
        const std::string_view type =
            blank == std::string_view::npos ? std::string_view() : column.substr(blank + 1);
        create += (i ? "," : "") + Quoted(name);
        if (!type.empty() && PlainType(type))
            create += " " + std::string(type);
    }
    create += ")";
    Connection connection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!connection.Db() ||
        sqlite3_exec(connection.Db(), create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // One transaction around all rows spares SQLite a commit for each insertion.
    sqlite3_exec(connection.Db(), "BEGIN", nullptr, nullptr, nullptr);
    for (std::size_t i = 1; i < lines.size() && i <= kMaxRows; ++i)
        if (!lines[i].empty())
            InsertRow(connection.Db(), table, lines[i]);
    sqlite3_exec(connection.Db(), "COMMIT", nullptr, nullptr, nullptr);
    return true;
}

// The result is empty when the file does not open. A table that does not exist gives just a line
// break: the column query finds nothing and the row query does not prepare.
std::string DumpSqliteTable(const std::string& file, const char* table)
{
    Connection connection(file, SQLITE_OPEN_READONLY);
    std::string out;
    if (!connection.Db())
        return out;
    {
        Statement columns(connection.Db(), "SELECT name, type FROM pragma_table_info(?)");
        if (!columns.Get())
            return out;
        sqlite3_bind_text(columns.Get(), 1, table, -1, SQLITE_TRANSIENT);
        bool first = true;
        while (sqlite3_step(columns.Get()) == SQLITE_ROW)
        {
            out += first ? "" : "\t";
            first = false;
            out += reinterpret_cast<const char*>(sqlite3_column_text(columns.Get(), 0));
            const char* type = reinterpret_cast<const char*>(sqlite3_column_text(columns.Get(), 1));
            if (type && *type)
                out += std::string(" ") + type;
        }
        out += "\n";
    }
    Statement rows(connection.Db(), "SELECT * FROM " + Quoted(table));
    while (rows.Get() && sqlite3_step(rows.Get()) == SQLITE_ROW)
    {
        for (int c = 0; c < sqlite3_column_count(rows.Get()); ++c)
        {
            if (c)
                out += "\t";
            DumpValue(out, rows.Get(), c);
        }
        out += "\n";
    }
    return out;
}

// Opens without the create flag, so a missing file gives FALSE instead of a new empty database.
// All sections are applied in one transaction.
bool ReplaceSqliteRows(const std::string& file, std::string_view text)
{
    Connection connection(file, SQLITE_OPEN_READWRITE);
    if (!connection.Db())
        return false;
    // The names are collected before anything is changed, so no query is open while rows are
    // deleted. The lookup is exact: a heading that differs only in letter case matches no table.
    std::set<std::string> tables;
    {
        Statement list(connection.Db(),
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
        while (list.Get() && sqlite3_step(list.Get()) == SQLITE_ROW)
            tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(list.Get(), 0)));
    }
    sqlite3_exec(connection.Db(), "BEGIN", nullptr, nullptr, nullptr);
    // A table is emptied at its first heading only. When the same name comes again, its rows are
    // added to those of the earlier section.
    std::set<std::string> emptied;
    std::string current;
    std::size_t rows = 0;
    for (std::string_view line : Split(text, '\n'))
    {
        // Any line beginning with "@" is a heading, even where a row was expected. An unknown name
        // clears the current table, so the rows below it are skipped.
        if (!line.empty() && line.front() == '@')
        {
            current = std::string(line.substr(1));
            if (!tables.count(current))
            {
                current.clear();
                continue;
            }
            if (emptied.insert(current).second)
                sqlite3_exec(connection.Db(), ("DELETE FROM " + Quoted(current)).c_str(), nullptr, nullptr,
                             nullptr);
            continue;
        }
        // The order of the tests matters: only a nonempty row inside a known section is counted.
        // The limit covers all tables together, and headings after it still empty their tables.
        if (current.empty() || line.empty() || ++rows > kMaxRows)
            continue;
        InsertRow(connection.Db(), current, line);
    }
    sqlite3_exec(connection.Db(), "COMMIT", nullptr, nullptr, nullptr);
    return true;
}

// Tables come sorted by name, so the order does not depend on how they were created. A table
// without rows still gets its heading, and ReplaceSqliteRows given that text would empty it.
std::string DumpSqliteRows(const std::string& file)
{
    Connection connection(file, SQLITE_OPEN_READONLY);
    std::string out;
    if (!connection.Db())
        return out;
    std::vector<std::string> tables;
    {
        Statement list(connection.Db(),
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite%' ORDER BY name");
        while (list.Get() && sqlite3_step(list.Get()) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.Get(), 0)));
    }
    for (const std::string& table : tables)
    {
        out += "@" + table + "\n";
        Statement rows(connection.Db(), "SELECT * FROM " + Quoted(table));
        while (rows.Get() && sqlite3_step(rows.Get()) == SQLITE_ROW)
        {
            for (int c = 0; c < sqlite3_column_count(rows.Get()); ++c)
            {
                if (c)
                    out += "\t";
                DumpValue(out, rows.Get(), c);
            }
            out += "\n";
        }
    }
    return out;
}
} // namespace korvo::fuzz
