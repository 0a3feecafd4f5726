// The project database's tables are described once, as data, and the statements of both
// databases are written from that description, so that the routines that copy a version (which
// name every column of every versioned table) can never fall out of step with the tables.
#include "korvo/repository/ConfSchema.h"

#include "platform/db/Database.h"

#include <algorithm>
#include <stdexcept>

namespace
{
// TypeName turns each value into a column type of the chosen database. Id16, Id32 and Int are all
// INTEGER on SQLite; on PostgreSQL Id16 stays INTEGER while the other two become BIGINT. Real also
// changes how ReadVersionIntoWork compares a column there.
enum class ColumnType
{
    Id16,
    Id32,
    Int,
    Real,
    Text,
    Char,
    Binary,
};

// The name goes into the SQL text as it stands, without quotes, so it must be a plain identifier
// that both databases accept.
struct Column
{
    const char* name;
    ColumnType type;
};

// Key lists are written with commas and no blanks, because Split does not trim: "id_project,
// id_tag" would give " id_tag", which equals no column name, and that column would lose its NOT
// NULL. A table with an id_version column must have a key, since ReadVersionIntoWork splits it
// without testing for null.
struct Table
{
    const char* name;
    std::vector<Column> columns;
    const char* key;    // the primary key's columns, or nullptr
    const char* unique; // a second unique key, or nullptr
};

constexpr ColumnType I16 = ColumnType::Id16;
constexpr ColumnType I32 = ColumnType::Id32;
constexpr ColumnType INT = ColumnType::Int;
constexpr ColumnType REAL = ColumnType::Real;
constexpr ColumnType TEXT = ColumnType::Text;
constexpr ColumnType CHR = ColumnType::Char;
constexpr ColumnType BIN = ColumnType::Binary;

const std::vector<Table>& Tables()
{
    // Built at the first call and kept until the program ends, so references into it, such as
    // those FindTable returns, stay valid. An entry with an id_version column is picked up by
    // Read_Version and Write_Version through ConfVersionedTables, with no further registration.
    // Entries without that column, such as TAG or OBJECT, hold rows shared by all versions of a
    // project.
    static const std::vector<Table> tables = {
        {"PROJECT_LIST",
         {{"id_project", I16}, {"project_name", TEXT}, {"project_comment", TEXT}},
         "id_project",
         "project_name"},
        {"PROJECT_VERSION",
         {{"id_project", I16},
          {"id_version", I32},
          {"korvo_version", TEXT},
          {"create_date", TEXT},
          {"modify_date", TEXT},
          {"version_comment", TEXT},
          {"ksf_version", TEXT},
          {"kpr_version", TEXT},
          {"id_v_actual", I16},
          {"version_rights", TEXT}},
         "id_project,id_version",
         nullptr},
        {"LOCK_WORK",
         {{"id_project", I16},
          {"computer_name", TEXT},
          {"group_right", I16},
          {"math_right", I16},
          {"tag_right", I16},
          {"event_right", I16},
          {"screen_right", I16}},
         "id_project,computer_name",
         nullptr},
        {"SYS_TABLE", {{"id_par", INT}, {"value_N", I32}}, "id_par", nullptr},
        {"OBJECT",
         {{"id_project", I16}, {"id_object", I32}, {"type_object", CHR}},
         "id_project,id_object",
         nullptr},
        {"OBJECT_VERSION",
         {{"id_project", I16}, {"id_version", I32}, {"id_object", I32}, {"object_delete", CHR}},
         "id_project,id_version,id_object",
         nullptr},
        {"TAG",
         {{"id_project", I16}, {"id_tag", I32}, {"tag_name", TEXT}},
         "id_project,id_tag",
         "id_project,tag_name"},
        {"EVENT",
         {{"id_project", I16}, {"id_event", I32}, {"event_name", TEXT}},
         "id_project,id_event",
         "id_project,event_name"},
        {"MATH",
         {{"id_project", I16}, {"id_math", I32}, {"math_name", TEXT}},
         "id_project,id_math",
         "id_project,math_name"},
        {"SCREEN",
         {{"id_project", I16}, {"id_screen", I32}, {"screen_name", TEXT}},
         "id_project,id_screen",
         "id_project,screen_name"},
        {"GROUP_DEF",
         {{"id_project", I16}, {"id_group", I32}, {"group_name", TEXT}},
         "id_project,id_group",
         "id_project,group_name"},
        {"GROUP_CONTENT",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_group", I32},
          {"group_num", INT},
          {"id_object", I32},
          {"type_object", CHR}},
         "id_project,id_version,id_group,group_num",
         nullptr},
        {"APPLICATION_LIST",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_application", I16},
          {"application_name", TEXT},
          {"application_comment", TEXT}},
         "id_project,id_version,id_application",
         "id_project,id_version,application_name"},
        {"COMPUTER_LIST",
         {{"id_project", I16}, {"id_version", I32}, {"id_computer", I32}, {"computer_name", TEXT}},
         "id_project,id_version,id_computer",
         "id_project,id_version,computer_name"},
        {"OBJECT_LIST",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_application", I16},
          {"id_computer", I32},
          {"object_list_num", INT},
          {"id_object", I32}},
         "id_project,id_version,id_application,id_computer,object_list_num",
         nullptr},
        {"SERVER_DESCRIPTION",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_server", I16},
          {"server_name", TEXT},
          {"serv_type", CHR},
          {"name1", TEXT},
          {"name2", TEXT},
          {"name3", TEXT},
          {"name4", TEXT},
          {"nameb1", TEXT},
          {"nameb2", TEXT}},
         "id_project,id_version,id_server",
         "id_project,id_version,server_name"},
        {"SERVER_VARIANT",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_server", I16},
          {"server_num", INT},
          {"variant_name", TEXT},
          {"application", TEXT},
          {"exe_path", TEXT},
          {"share_name", TEXT},
          {"topic", TEXT},
          {"net_restriction", CHR},
          {"clsid", TEXT}},
         "id_project,id_version,id_server,server_num",
         nullptr},
        {"STATION_LIST",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_station", I32},
          {"station_name", TEXT},
          {"type_communication", INT},
          {"attrib1", I16},
          {"attrib2", I16},
          {"attrib3", I16},
          {"attrib4", I16},
          {"id_computer_bridge", I32},
          {"switch_auto", INT},
          {"switch_auto_srv", INT},
          {"id_computer_home", I32}},
         "id_project,id_version,id_station",
         "id_project,id_version,station_name"},
        {"STATION_SERVER",
         {{"id_project", I16}, {"id_version", I32}, {"id_station", I32}, {"id_server", I16}},
         "id_project,id_version,id_station",
         nullptr},
        {"STATION_VARIANT",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_station", I32},
          {"id_server", I16},
          {"server_num", INT},
          {"network", CHR},
          {"id_computer_source", I32}},
         "id_project,id_version,id_station,server_num",
         nullptr},
        {"COMPUTER_HOME",
         {{"id_project", I16}, {"id_version", I32}, {"id_station", I32}, {"id_computer_home", I32}},
         "id_project,id_version,id_station,id_computer_home",
         nullptr},
        {"BUFFER_LIST",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_station", I32},
          {"id_buffer", I32},
          {"buffer_name", TEXT},
          {"buffer_size", I16},
          {"period", I32},
          {"hysterezis", REAL},
          {"expire_time", I32},
          {"attrib1", I16},
          {"attrib2", I16}},
         "id_project,id_version,id_buffer",
         "id_project,id_version,id_station,buffer_name"},
        {"TAG_SOURCE",
         {{"id_project", I16}, {"id_version", I32}, {"id_tag", I32}, {"id_station", I32}, {"id_buffer", I32}},
         "id_project,id_version,id_tag",
         nullptr},
        {"OBJ_REAL_PROP",
         {{"id_project", I16}, {"id_version", I32}, {"id_object", I32}, {"prop_num", I16}, {"item", REAL}},
         "id_project,id_version,id_object,prop_num",
         nullptr},
        {"OBJ_STRING_PROP",
         {{"id_project", I16}, {"id_version", I32}, {"id_object", I32}, {"prop_num", I16}, {"item", TEXT}},
         "id_project,id_version,id_object,prop_num",
         nullptr},
        {"OBJ_RAW_PROP",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_object", I32},
          {"prop_num", I16},
          {"part_num", I32},
          {"raw_size", I32},
          {"item", BIN}},
         "id_project,id_version,id_object,prop_num,part_num",
         nullptr},
        {"TAG_ARRAY_PROP",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_tag", I32},
          {"prop_num", I16},
          {"member_num", INT},
          {"item", TEXT}},
         "id_project,id_version,id_tag,prop_num,member_num",
         nullptr},
        {"COMP_STRING_PROP",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_application", I16},
          {"id_computer", I32},
          {"prop_num", I16},
          {"member_num", INT},
          {"item", TEXT}},
         "id_project,id_version,id_application,id_computer,prop_num,member_num",
         nullptr},
        {"COMP_REAL_PROP",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_application", I16},
          {"id_computer", I32},
          {"prop_num", I16},
          {"member_num", INT},
          {"item", INT}},
         "id_project,id_version,id_application,id_computer,prop_num,member_num",
         nullptr},
        {"COMP_RAW_PROP",
         {{"id_project", I16},
          {"id_version", I32},
          {"id_application", I16},
          {"id_computer", I32},
          {"prop_num", I16},
          {"member_num", INT},
          {"part_num", INT},
          {"raw_size", INT},
          {"item", BIN}},
         "id_project,id_version,id_application,id_computer,prop_num,member_num,part_num",
         nullptr},
    };
    return tables;
}

// The columns whose -1 the database replaces by the next identifier of its scope.
struct GeneratedId
{
    const char* table;
    const char* column;
    // A comma-separated list in the form Split expects. Both trigger builders turn it into
    // equality tests against the new row, so every name in it must be a column of the table.
    const char* scope; // the columns the identifier is unique within
};

const std::vector<GeneratedId>& GeneratedIds()
{
    // Five of the scopes leave out id_version, so a number is counted over the working version and
    // every saved one. If the working version's highest station is 4 and version 3 holds station
    // 7, the next new station gets 8, and a saved version's station 7 is not confused with it.
    // SERVER_VARIANT instead counts afresh within each server of each version.
    static const std::vector<GeneratedId> ids = {
        {"STATION_LIST", "id_station", "id_project"},
        {"BUFFER_LIST", "id_buffer", "id_project"},
        {"APPLICATION_LIST", "id_application", "id_project"},
        {"SERVER_DESCRIPTION", "id_server", "id_project"},
        {"COMPUTER_LIST", "id_computer", "id_project"},
        {"SERVER_VARIANT", "server_num", "id_project,id_version,id_server"},
    };
    return ids;
}

// Text is limited to 255 characters on PostgreSQL, which refuses a longer value, while SQLite's
// TEXT sets no such limit. A value stored in one database may therefore fail in the other. The
// switch names every enumerator; the return after it is reached only by a value outside the
// enumeration.
const char* TypeName(ColumnType type, ConfDialect dialect)
{
    const bool pg = dialect == ConfDialect::PostgreSQL;
    switch (type)
    {
    case ColumnType::Id16:
        return "INTEGER";
    case ColumnType::Id32:
    case ColumnType::Int:
        return pg ? "BIGINT" : "INTEGER";
    case ColumnType::Real:
        return pg ? "DOUBLE PRECISION" : "REAL";
    case ColumnType::Text:
        return pg ? "VARCHAR(255)" : "TEXT";
    case ColumnType::Char:
        return pg ? "CHAR(1)" : "TEXT";
    case ColumnType::Binary:
        return pg ? "BYTEA" : "BLOB";
    }
    return "TEXT";
}

// A linear search that hands back a reference into the static list, not a copy. Names from
// ConfVersionedTables are always found, as they come from the same list; any other unknown name is
// a programming error and throws.
const Table& FindTable(const std::string& name)
{
    for (const Table& table : Tables())
        if (name == table.name)
            return table;
    throw std::logic_error("no table " + name);
}

// Cuts at each comma and nowhere else: "id_project,id_tag" gives "id_project" and "id_tag". The
// last part has no comma after it, so it is added after the loop, and an empty list gives one
// empty part. The pointer must not be null.
std::vector<std::string> Split(const char* list)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = list; *p; ++p)
    {
        if (*p == ',')
        {
            parts.push_back(current);
            current.clear();
        }
        else
            current += *p;
    }
    parts.push_back(current);
    return parts;
}

// SYS_TABLE on SQLite, for example, becomes CREATE TABLE SYS_TABLE (id_par INTEGER NOT NULL,
// value_N INTEGER, PRIMARY KEY (id_par)). The explicit NOT NULL matters there, because SQLite
// otherwise lets nulls into the columns of a composite primary key. The tables must keep their
// rowid, so WITHOUT ROWID cannot be added: the SQLite triggers find new rows by it.
std::string CreateTable(const Table& table, ConfDialect dialect)
{
    std::string sql = std::string("CREATE TABLE ") + table.name + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
    {
        if (i)
            sql += ", ";
        sql += table.columns[i].name;
        sql += ' ';
        sql += TypeName(table.columns[i].type, dialect);
        // The key columns may never be empty.
        if (table.key)
            for (const std::string& key : Split(table.key))
                if (key == table.columns[i].name)
                    sql += " NOT NULL";
    }
    if (table.key)
        sql += std::string(", PRIMARY KEY (") + table.key + ")";
    if (table.unique)
        sql += std::string(", UNIQUE (") + table.unique + ")";
    sql += ")";
    return sql;
}

// "SELECT a, b, <version>, c FROM": the columns of a table with id_version replaced.
std::string ColumnList(const Table& table)
{
    // The names come in declaration order. The select lists built in ReadVersionIntoWork and
    // SelectWithVersion walk the same vector, so the value at each position lands in the column of
    // the same position.
    std::string list;
    for (const Column& column : table.columns)
    {
        if (!list.empty())
            list += ",";
        list += column.name;
    }
    return list;
}

// Reading version `version` of a project (`project`) into its working version (0), for one
// table: the working rows that some row of the version equals, column for column, stay where
// they are; the others go, and the version's rows the working version then lacks are copied.
// The working version ends holding the version's rows, as after removing all and copying all,
// but a working version that already holds them (the version it was saved as, say) is left
// untouched instead of being written twice over. Version 0 itself leaves nothing.
// `outer` names the working row in the removal: the table's own name in a trigger, where
// statements take no alias.
std::string ReadVersionIntoWork(const Table& table, const std::string& project, const std::string& version,
                                bool pg)
{
    const std::string name = table.name;
    const std::string outer = pg ? "w" : name;
    // The key decides which columns identify a row and which are its content. Only the content may
    // differ between two versions of the same row.
    std::vector<std::string> key = Split(table.key);
    // Two conditions are gathered, each part starting with " AND ". Key columns are never null and
    // use plain equality; the others need a comparison that treats two nulls as equal, or an
    // unchanged row with a null in it would look changed. For TAG_SOURCE on SQLite, sameKey is "
    // AND s.id_tag=TAG_SOURCE.id_tag", and same compares id_station and id_buffer with IS.
    std::string same, sameKey;
    for (const Column& column : table.columns)
    {
        const std::string c = column.name;
        if (c == "id_project" || c == "id_version")
            continue;
        const bool inKey = std::find(key.begin(), key.end(), c) != key.end();
        if (inKey)
            sameKey += " AND s." + c + "=" + outer + "." + c;
        else if (pg && column.type == ColumnType::Real)
            // By the number's bits: equal reals of other bits (0 and -0) are not the same row.
            same += " AND float8send(s." + c + ") IS NOT DISTINCT FROM float8send(" + outer + "." + c + ")";
        else
            same += " AND s." + c + (pg ? " IS NOT DISTINCT FROM " : " IS ") + outer + "." + c;
    }
    // The select list of the copy, with the working version's number put in place of id_version.
    // For TAG_SOURCE it is s.id_project,0,s.id_tag,s.id_station,s.id_buffer.
    std::string copied;
    for (const Column& column : table.columns)
    {
        if (!copied.empty())
            copied += ",";
        copied += std::string(column.name) == "id_version" ? std::string("0") : "s." + std::string(column.name);
    }
    // The copy looks for a missing row by key alone. That is enough because the removal runs
    // first: a working row still there under that key already equals the version's row in every
    // column. firstKey is the first key column after the project and version, id_tag for
    // TAG_SOURCE, and serves below to tell an unmatched side of the join.
    std::string lacking, firstKey;
    for (const std::string& c : key)
        if (c != "id_project" && c != "id_version")
        {
            lacking += " AND w." + c + "=s." + c;
            if (firstKey.empty())
                firstKey = c;
        }
    // On PostgreSQL the removal and the copy run only after a join found the versions differ
    // (below), which makes the copy's count guard moot.
    const bool checked = pg && !firstKey.empty();
    // The test against 0 makes the source empty when version 0 is asked for. No working row then
    // has an equal, so the removal takes them all and the copy finds nothing to insert.
    const std::string ofVersion = "s.id_project=" + project + " AND s.id_version=" + version + " AND " + version + "<>0";
    // What the removal leaves are rows of the version, each under its own key: as many as the
    // version holds, they are the version, and the copy has nothing to look for (counting both
    // is far cheaper than looking up each of the version's rows).
    const std::string unequalCounts =
        table.key ? " AND (SELECT COUNT(*) FROM " + name + " c WHERE c.id_project=" + project +
                        " AND c.id_version=0)<>(SELECT COUNT(*) FROM " + name + " c WHERE c.id_project=" +
                        project + " AND c.id_version=" + version + ")"
                  : std::string();
    // The removal must come before the copy. A row changed under the same key would otherwise
    // count as present and keep its old content, and a row whose unique name now belongs to
    // another identifier would make the insert fail.
    const std::string remove = "DELETE FROM " + name + (pg ? " w" : "") + " WHERE " + outer + ".id_project=" +
                               project + " AND " + outer + ".id_version=0 AND NOT EXISTS (SELECT 1 FROM " + name +
                               " s WHERE " + ofVersion + sameKey + same + "); ";
    // On SQLite the counts are compared here, after the removal has run. Say both versions hold 5
    // rows and one differs: the removal leaves 4, 4<>5 holds, and the missing row is copied.
    // Counted before the removal, 5 against 5 would have skipped the copy.
    const std::string copy = "INSERT INTO " + name + "(" + ColumnList(table) + ") SELECT " + copied + " FROM " +
                             name + " s WHERE " + ofVersion + (checked ? std::string() : unequalCounts) +
                             " AND NOT EXISTS (SELECT 1 FROM " + name + " w WHERE w.id_project=" + project +
                             " AND w.id_version=0" + lacking + "); ";
    if (!checked)
        return remove + copy;
    // One join of the two versions tells whether they differ at all: the usual open (the working
    // version already is the version) then writes nothing and skips the removal's and the copy's
    // look-ups, which on the largest tables cost twice the join.
    const std::string on = sameKey.substr(std::string(" AND ").size());
    // Key columns are never empty: an empty one is a row that one side lacks.
    std::string differ = "w." + firstKey + " IS NULL OR s." + firstKey + " IS NULL";
    // A table whose columns all belong to the key, such as COMPUTER_HOME, has no content to
    // compare, and then only a row missing on one side counts as a difference. The negation is
    // never null, because its comparisons always give true or false.
    if (!same.empty())
        differ += " OR NOT (" + same.substr(std::string(" AND ").size()) + ")";
    // The project and version are filtered inside the two subqueries, before the join. Tested
    // after it, they would throw away the unmatched rows, whose columns on the other side are
    // null, and those are the differences looked for.
    return "IF EXISTS (SELECT 1 FROM (SELECT * FROM " + name + " WHERE id_project=" + project +
           " AND id_version=0) w FULL JOIN (SELECT * FROM " + name + " s WHERE " + ofVersion + ") s ON " + on +
           " WHERE " + differ + ") THEN " + remove + copy + "END IF; ";
}

std::string SelectWithVersion(const Table& table, const std::string& version)
{
    // Here the version is any SQL expression, not just a number: Write_Version passes a subquery
    // on SQLite and the variable target on PostgreSQL. With target, TAG_SOURCE gives
    // id_project,target,id_tag,id_station,id_buffer.
    std::string list;
    for (const Column& column : table.columns)
    {
        if (!list.empty())
            list += ",";
        list += std::string(column.name) == "id_version" ? version : std::string(column.name);
    }
    return list;
}

// ---- SQLite: identifiers and routines as triggers ----

std::string SqliteIdTrigger(const GeneratedId& id)
{
    // Each scope column becomes a test against the inserted row, so the maximum is taken only
    // among rows that share the new row's scope.
    std::string scope;
    for (const std::string& column : Split(id.scope))
        scope += " AND " + column + "=NEW." + column;
    // A SQLite trigger cannot assign to NEW, so the row goes in with -1 and is renumbered
    // afterwards through its rowid. The test for values above 0 keeps the row itself out of the
    // maximum. With 1, 2 and 5 in use the new number is 6; with none it is 1, through COALESCE.
    // Rows inserted with any other number, as when versions are copied, keep it.
    return std::string("CREATE TRIGGER ") + id.table + "_new_id AFTER INSERT ON " + id.table + " WHEN NEW." +
           id.column + "=-1 BEGIN UPDATE " + id.table + " SET " + id.column + "=(SELECT COALESCE(MAX(" +
           id.column + "),0)+1 FROM " + id.table + " WHERE " + id.column + ">0" + scope +
           ") WHERE rowid=NEW.rowid; END";
}

// A view with the routine's arguments as columns (no rows) and its INSTEAD OF trigger.
void SqliteRoutine(std::vector<std::string>& out, const std::string& name,
                   const std::vector<std::string>& args, const std::string& body)
{
    // SQLite has no stored procedures, so a call is an INSERT into the view, whose columns are the
    // arguments; an argument left out of the insert arrives as null. The body's last statement
    // must end with a semicolon, because END follows directly. When RAISE(ABORT) fires, everything
    // the call has done so far is undone.
    std::string view = "CREATE VIEW " + name + " AS SELECT ";
    for (std::size_t i = 0; i < args.size(); ++i)
        view += (i ? ", NULL AS " : "NULL AS ") + args[i];
    view += " WHERE 0";
    out.push_back(view);
    out.push_back("CREATE TRIGGER " + name + "_call INSTEAD OF INSERT ON " + name + " BEGIN " + body +
                  " END");
}

// An SQL expression, not a value: the time is taken when the routine runs. PgNow produces the same
// layout, year first and with fixed widths, so stored dates read alike in both databases and sort
// correctly as text.
std::string SqliteNow()
{
    return "strftime('%Y-%m-%d %H:%M:%S','now','localtime')";
}

// The kinds of objects and their name tables.
struct ObjectKind
{
    // The value stored in type_object, and also the letter looked for in a rights string.
    char letter;
    const char* table;
    const char* idColumn;
    const char* nameColumn;
};
// The letters must differ from one another, since New_Object relies on at most one name table
// matching. They are repeated in the checks for an unknown kind, in LockConflict, in LockValues
// and in the rights given by Create_project, so a new kind has to be added there too.
constexpr ObjectKind kObjectKinds[] = {
    {'T', "TAG", "id_tag", "tag_name"},           {'E', "EVENT", "id_event", "event_name"},
    {'M', "MATH", "id_math", "math_name"},        {'S', "SCREEN", "id_screen", "screen_name"},
    {'G', "GROUP_DEF", "id_group", "group_name"},
};

// The conflict rule of open work: a lock held by another work of the project, or the system
// description's two writers (tags and groups) at once, refuses the opening. `has(letter)` and
// the column prefix are the dialect's.
template <typename Has> std::string LockConflict(Has has)
{
    // has returns SQL text, not a truth value, and the column names refer to the LOCK_WORK row
    // being examined. If another computer holds only group_right, asking for T is refused, because
    // tags and groups exclude each other; asking for E is allowed.
    return "((tag_right<>0 AND (" + has('T') + " OR " + has('G') + ")) OR (event_right<>0 AND " + has('E') +
           ") OR (screen_right<>0 AND " + has('S') + ") OR (math_right<>0 AND " + has('M') +
           ") OR (group_right<>0 AND (" + has('G') + " OR " + has('T') + ")))";
}

// The order must follow the column list of the inserts in Open_Work: group, math, tag, event,
// screen. The rights "TE" give 0,0,1,1,0. A swapped pair would raise no error but would record the
// wrong lock.
template <typename Has> std::string LockValues(Has has)
{
    auto flag = [&](char letter) { return "CASE WHEN " + has(letter) + " THEN 1 ELSE 0 END"; };
    return flag('G') + "," + flag('M') + "," + flag('T') + "," + flag('E') + "," + flag('S');
}

void SqliteRoutines(std::vector<std::string>& out)
{
    // New_Object: the object, its working-version row and its name row, chained through the
    // rowid of the row just inserted (the identifier may be the database's choice).
    {
        // Tags, events, maths, screens and groups draw from one series per project: if the highest
        // object is 12, the next one is 13 whatever its kind. An identifier other than -1 is used
        // as given, and one already taken fails on the primary key. An unknown kind is refused
        // after the first insert, but the abort takes that row back.
        std::string body = "INSERT INTO OBJECT(id_project,id_object,type_object) VALUES(NEW.p, CASE WHEN "
                           "NEW.id=-1 THEN (SELECT COALESCE(MAX(id_object),0)+1 FROM OBJECT WHERE "
                           "id_project=NEW.p) ELSE NEW.id END, NEW.kind); "
                           "SELECT RAISE(ABORT,'New_Object: unknown object kind') WHERE NEW.kind NOT IN "
                           "('T','E','M','S','G'); "
                           "INSERT INTO OBJECT_VERSION(id_project,id_version,id_object,object_delete) SELECT "
                           "id_project,0,id_object,'N' FROM OBJECT WHERE rowid=last_insert_rowid(); ";
        // Each insert reads the identifier from the OBJECT_VERSION row, which is still the last
        // one inserted. An insert whose kind does not match adds no row and leaves
        // last_insert_rowid() alone, so the matching one finds it unchanged. An insert into
        // another table placed between these steps would break the chain.
        for (const ObjectKind& kind : kObjectKinds)
            body += std::string("INSERT INTO ") + kind.table + "(id_project," + kind.idColumn + "," +
                    kind.nameColumn +
                    ") SELECT NEW.p,(SELECT id_object FROM OBJECT_VERSION WHERE "
                    "rowid=last_insert_rowid()),NEW.name WHERE NEW.kind='" +
                    kind.letter + "'; ";
        SqliteRoutine(out, "New_Object", {"p", "name", "kind", "id"}, body);
    }
    // insert_real, insert_string: up to eleven pairs, each replacing its property's row.
    for (const char* table : {"OBJ_REAL_PROP", "OBJ_STRING_PROP"})
    {
        std::vector<std::string> args = {"p", "o"};
        std::string body;
        // The pairs run in order, so when one number occurs twice in a call the later value
        // replaces the earlier. An unused pair has a null number: the delete then matches nothing
        // and the insert is held back by its condition. A number with a null value still replaces
        // the old row, leaving an empty item.
        for (int i = 1; i <= kConfPairsPerCall; ++i)
        {
            const std::string n = "n" + std::to_string(i), v = "v" + std::to_string(i);
            args.push_back(n);
            args.push_back(v);
            body += std::string("DELETE FROM ") + table +
                    " WHERE id_project=NEW.p AND id_version=0 AND id_object=NEW.o AND prop_num=NEW." + n +
                    "; INSERT INTO " + table +
                    "(id_project,id_version,id_object,prop_num,item) SELECT NEW.p,0,NEW.o,NEW." + n +
                    ",NEW." + v + " WHERE NEW." + n + " IS NOT NULL; ";
        }
        SqliteRoutine(out, std::string(table) == "OBJ_REAL_PROP" ? "insert_real" : "insert_string", args,
                      body);
    }
    auto has = [](char letter) { return std::string("instr(NEW.rights,'") + letter + "')>0"; };
    // Only rows of other computers can conflict. The caller's own row is replaced, not added to:
    // opening with "T" and later with "E" leaves only the event lock. As the check comes first, a
    // refused call keeps the lock the caller already had.
    SqliteRoutine(
        out, "Open_Work", {"p", "rights", "computer"},
        "SELECT RAISE(ABORT,'Open_Work: a lock asked for is held by another open work') WHERE "
        "EXISTS (SELECT 1 FROM LOCK_WORK WHERE id_project=NEW.p AND computer_name<>NEW.computer AND " +
            LockConflict(has) +
            "); DELETE FROM LOCK_WORK WHERE id_project=NEW.p AND computer_name=NEW.computer; "
            "INSERT INTO LOCK_WORK(id_project,computer_name,group_right,math_right,tag_right,"
            "event_right,screen_right) VALUES(NEW.p,NEW.computer," +
            LockValues(has) + ");");
    SqliteRoutine(out, "Close_Work", {"p", "computer"},
                  "DELETE FROM LOCK_WORK WHERE id_project=NEW.p AND computer_name=NEW.computer;");
    {
        // A trigger has no variables, so the new project is found again by name. This gives one
        // row because project_name is a unique key; a name already in use fails at the first
        // insert, before this lookup runs.
        const std::string newId = "(SELECT id_project FROM PROJECT_LIST WHERE project_name=NEW.name)";
        std::string body = "INSERT INTO PROJECT_LIST(id_project,project_name,project_comment) SELECT "
                           "COALESCE(MAX(id_project),0)+1,NEW.name,NEW.comment FROM PROJECT_LIST; ";
        // The project starts with its working version 0 and a saved version 1. Both rows have
        // id_v_actual 1, so a first Write_Version without mode 'N' writes into version 1 and makes
        // no new one.
        for (const char* version : {"0", "1"})
            body += "INSERT INTO PROJECT_VERSION(id_project,id_version,korvo_version,create_date,modify_date,"
                    "version_comment,ksf_version,kpr_version,id_v_actual,version_rights) VALUES(" +
                    newId + "," + version + ",NEW.korvo," + SqliteNow() + "," + SqliteNow() +
                    ",NEW.vcomment,NEW.ksf,NEW.kpr,1,'TEMSG'); ";
        // The creating computer holds all five locks from the start, as if it had opened the
        // project with every right, until Close_Work or another Open_Work from it.
        body += "INSERT INTO LOCK_WORK(id_project,computer_name,group_right,math_right,tag_right,event_right,"
                "screen_right) VALUES(" +
                newId + ",NEW.computer,1,1,1,1,1);";
        SqliteRoutine(out, "Create_project",
                      {"name", "comment", "vcomment", "korvo", "ksf", "kpr", "computer"}, body);
    }
    {
        std::string body =
            "SELECT RAISE(ABORT,'Read_Version: no such version') WHERE NOT EXISTS (SELECT 1 FROM "
            "PROJECT_VERSION WHERE id_project=NEW.p AND id_version=NEW.v); ";
        for (const std::string& name : ConfVersionedTables())
            body += ReadVersionIntoWork(FindTable(name), "NEW.p", "NEW.v", false);
        // Write_Version later takes its target from this value. Reading version 0 stores 0 here,
        // which the next write treats as nothing in work and so makes a new version.
        body += "UPDATE PROJECT_VERSION SET id_v_actual=NEW.v WHERE id_project=NEW.p;";
        SqliteRoutine(out, "Read_Version", {"p", "v", "computer"}, body);
    }
    {
        // A new version when asked, or when nothing is in work yet; the target is then the
        // version in work of the working version's row.
        const std::string inWork =
            "(SELECT id_v_actual FROM PROJECT_VERSION WHERE id_project=NEW.p AND id_version=0)";
        const std::string asNew = "(NEW.mode='N' OR COALESCE(" + inWork + ",0)=0)";
        // With versions 0, 1 and 2 and mode 'N', the insert adds version 3 and the update sets
        // id_v_actual to 3, so every later use of inWork means 3. In any other mode with 2 in
        // work, both steps do nothing and 2 is overwritten. GROUP BY is needed: without it MAX
        // returns one row even when no row qualifies, and a version with a null number would be
        // inserted.
        std::string body =
            "SELECT RAISE(ABORT,'Write_Version: no working version') WHERE NOT EXISTS (SELECT 1 FROM "
            "PROJECT_VERSION WHERE id_project=NEW.p AND id_version=0); "
            "INSERT INTO PROJECT_VERSION(id_project,id_version,korvo_version,create_date,modify_date,"
            "version_comment,ksf_version,kpr_version,id_v_actual,version_rights) SELECT NEW.p,"
            "MAX(id_version)+1,NEW.korvo," +
            SqliteNow() + "," + SqliteNow() +
            ",NEW.vcomment,NEW.ksf,NEW.kpr,0,NEW.rights FROM PROJECT_VERSION WHERE id_project=NEW.p "
            "AND " +
            asNew +
            " GROUP BY id_project; UPDATE PROJECT_VERSION SET id_v_actual=(SELECT MAX(id_version) FROM "
            "PROJECT_VERSION "
            "WHERE id_project=NEW.p) WHERE id_project=NEW.p AND " +
            asNew + "; ";
        // Runs for a new version as well as for an existing one. create_date is left out, so
        // saving again into a version moves only its modification date.
        body +=
            "UPDATE PROJECT_VERSION SET korvo_version=NEW.korvo,modify_date=" + SqliteNow() +
            ",version_comment=NEW.vcomment,ksf_version=NEW.ksf,kpr_version=NEW.kpr,version_rights=NEW.rights "
            "WHERE id_project=NEW.p AND id_version=" +
            inWork + "; ";
        for (const std::string& name : ConfVersionedTables())
        {
            const Table& table = FindTable(name);
            // Here the target is replaced whole, not compared row by row as in Read_Version. The
            // delete must come first, or the copied rows would meet their own keys; for a version
            // just created it finds nothing.
            body += "DELETE FROM " + name + " WHERE id_project=NEW.p AND id_version=" + inWork + "; ";
            body += "INSERT INTO " + name + "(" + ColumnList(table) + ") SELECT " +
                    SelectWithVersion(table, inWork) + " FROM " + name +
                    " WHERE id_project=NEW.p AND id_version=0; ";
        }
        SqliteRoutine(out, "Write_Version", {"p", "mode", "vcomment", "rights", "korvo", "ksf", "kpr"}, body);
    }
}

// ---- PostgreSQL: identifiers and routines as PL/pgSQL functions ----

std::string PgIdTrigger(const GeneratedId& id, std::vector<std::string>& out)
{
    std::string scope;
    for (const std::string& column : Split(id.scope))
        scope += " AND " + column + "=NEW." + column;
    const std::string function = std::string(id.table) + "_new_id";
    // A BEFORE trigger may change NEW, so the number is settled before the row reaches the table
    // and -1 is never stored. The numbering rule is the same as in SqliteIdTrigger: the highest
    // positive number in the scope plus one, or 1 when there is none.
    out.push_back("CREATE FUNCTION " + function + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW." +
                  id.column + "=-1 THEN SELECT COALESCE(MAX(" + id.column + "),0)+1 INTO NEW." + id.column +
                  " FROM " + id.table + " WHERE " + id.column + ">0" + scope +
                  "; END IF; RETURN NEW; END $$");
    // Returned, not appended, so that the caller adds it after the function pushed above.
    // PostgreSQL refuses a trigger whose function does not exist yet.
    return "CREATE TRIGGER " + function + " BEFORE INSERT ON " + id.table +
           " FOR EACH ROW EXECUTE FUNCTION " + function + "()";
}

std::string PgNow()
{
    return "to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')";
}

// declare holds complete declarations with their semicolons, and settings must end with a blank
// because AS follows directly. The body must end its last statement with a semicolon and may not
// contain $$, which closes the function text. A setting given here applies only while the function
// runs.
void PgRoutine(std::vector<std::string>& out, const std::string& name, const std::string& args,
               const std::string& declare, const std::string& body, const std::string& settings = "")
{
    out.push_back("CREATE FUNCTION " + name + "(" + args + ") RETURNS integer LANGUAGE plpgsql " + settings +
                  "AS $$ " +
                  (declare.empty() ? "" : "DECLARE " + declare + " ") + "BEGIN " + body +
                  " RETURN 0; END $$");
}

// The routines and their effects match those of SqliteRoutines, so a change to one set belongs in
// the other too. Arguments that would share a name with a column carry the prefix a_, because
// PL/pgSQL rejects a name that could mean either a variable or a column.
void PgRoutines(std::vector<std::string>& out)
{
    {
        // Identifiers are handed out under a lock, so that two works adding objects to one
        // project never take the same number.
        std::string body =
            "LOCK TABLE OBJECT IN SHARE ROW EXCLUSIVE MODE; IF a_kind NOT IN ('T','E','M','S','G') "
            "THEN RAISE EXCEPTION 'New_Object: unknown object kind %', a_kind; END IF; "
            "IF n=-1 THEN SELECT COALESCE(MAX(id_object),0)+1 INTO n FROM OBJECT WHERE "
            "id_project=a_p; END IF; INSERT INTO OBJECT(id_project,id_object,type_object) "
            "VALUES(a_p,n,a_kind); INSERT INTO OBJECT_VERSION(id_project,id_version,id_object,"
            "object_delete) VALUES(a_p,0,n,'N'); ";
        for (const ObjectKind& kind : kObjectKinds)
            body += std::string("IF a_kind='") + kind.letter + "' THEN INSERT INTO " + kind.table +
                    "(id_project," + kind.idColumn + "," + kind.nameColumn +
                    ") VALUES(a_p,n,a_name); END IF; ";
        PgRoutine(out, "New_Object", "a_p integer, a_name varchar, a_kind varchar, a_id bigint",
                  "n bigint := a_id;", body);
    }
    for (const char* table : {"OBJ_REAL_PROP", "OBJ_STRING_PROP"})
    {
        const bool real = std::string(table) == "OBJ_REAL_PROP";
        // Two statements for the eleven pairs (a statement's start costs more than its row); of
        // two pairs of one number the later holds, as when each pair replaced the row in turn.
        std::string args = "a_p integer, a_o bigint";
        // With two pairs, numbers would be n1,n2 and pairs (1,n1,v1),(2,n2,v2). The leading
        // position records the order of the arguments, which the insert needs to choose between
        // duplicates.
        std::string numbers, pairs;
        for (int i = 1; i <= kConfPairsPerCall; ++i)
        {
            const std::string n = "n" + std::to_string(i), v = "v" + std::to_string(i);
            args += ", " + n + " integer DEFAULT NULL, " + v + (real ? " double precision" : " varchar") +
                    " DEFAULT NULL";
            numbers += (i > 1 ? "," : "") + n;
            pairs += (i > 1 ? ",(" : "(") + std::to_string(i) + "," + n + "," + v + ")";
        }
        // For the pairs (5,a) and (5,b), DISTINCT ON keeps the first row in the order by c.i
        // descending, so b at position 2 is stored; without it both rows would collide on the
        // primary key. Unused pairs are null, which match nothing in the IN list and are filtered
        // out of the insert.
        const std::string body = std::string("DELETE FROM ") + table +
                                 " WHERE id_project=a_p AND id_version=0 AND id_object=a_o AND prop_num IN (" +
                                 numbers + "); INSERT INTO " + table +
                                 "(id_project,id_version,id_object,prop_num,item) SELECT DISTINCT ON (c.n) "
                                 "a_p,0,a_o,c.n,c.v FROM (VALUES " +
                                 pairs + ") AS c(i,n,v) WHERE c.n IS NOT NULL ORDER BY c.n, c.i DESC;";
        PgRoutine(out, real ? "insert_real" : "insert_string", args, "", body);
    }
    auto has = [](char letter) { return std::string("strpos(a_rights,'") + letter + "')>0"; };
    // The lock on LOCK_WORK makes the check and the insert one step for all sessions. Without it,
    // two computers asking for the same right at once could both find no conflict and both be let
    // in.
    PgRoutine(
        out, "Open_Work", "a_p integer, a_rights varchar, a_computer varchar", "",
        "LOCK TABLE LOCK_WORK IN SHARE ROW EXCLUSIVE MODE; IF EXISTS (SELECT 1 FROM LOCK_WORK WHERE "
        "id_project=a_p AND computer_name<>a_computer AND " +
            LockConflict(has) +
            ") THEN RAISE EXCEPTION 'Open_Work: a lock asked for is held by another open work'; END IF; "
            "DELETE FROM LOCK_WORK WHERE id_project=a_p AND computer_name=a_computer; INSERT INTO "
            "LOCK_WORK(id_project,computer_name,group_right,math_right,tag_right,event_right,screen_right) "
            "VALUES(a_p,a_computer," +
            LockValues(has) + ");");
    PgRoutine(out, "Close_Work", "a_p integer, a_computer varchar", "",
              "DELETE FROM LOCK_WORK WHERE id_project=a_p AND computer_name=a_computer;");
    {
        // The lock on PROJECT_LIST keeps two simultaneous creations from computing the same
        // number. MAX over an empty table is null, so the first project gets 1.
        std::string body =
            "LOCK TABLE PROJECT_LIST IN SHARE ROW EXCLUSIVE MODE; SELECT COALESCE(MAX(id_project),0)+1 "
            "INTO n FROM PROJECT_LIST; INSERT INTO PROJECT_LIST(id_project,project_name,"
            "project_comment) VALUES(n,a_name,a_comment); ";
        for (const char* version : {"0", "1"})
            body +=
                std::string("INSERT INTO PROJECT_VERSION(id_project,id_version,korvo_version,create_date,"
                            "modify_date,version_comment,ksf_version,kpr_version,id_v_actual,version_rights) "
                            "VALUES(n,") +
                version + ",a_korvo," + PgNow() + "," + PgNow() + ",a_vcomment,a_ksf,a_kpr,1,'TEMSG'); ";
        body += "INSERT INTO LOCK_WORK(id_project,computer_name,group_right,math_right,tag_right,event_right,"
                "screen_right) VALUES(n,a_computer,1,1,1,1,1);";
        PgRoutine(out, "Create_project",
                  "a_name varchar, a_comment varchar, a_vcomment varchar, a_korvo varchar, a_ksf varchar, "
                  "a_kpr varchar, a_computer varchar",
                  "n integer;", body);
    }
    {
        std::string body =
            "IF NOT EXISTS (SELECT 1 FROM PROJECT_VERSION WHERE id_project=a_p AND id_version=a_v) "
            "THEN RAISE EXCEPTION 'Read_Version: no such version'; END IF; ";
        for (const std::string& name : ConfVersionedTables())
            body += ReadVersionIntoWork(FindTable(name), "a_p", "a_v", true);
        body += "UPDATE PROJECT_VERSION SET id_v_actual=a_v WHERE id_project=a_p;";
        // The comparisons go through whole versions: hash joins whatever the tables' statistics
        // (a table just filled looks empty to the planner, which then loops over it per row).
        PgRoutine(out, "Read_Version", "a_p integer, a_v bigint, a_computer varchar", "", body,
                  "SET enable_nestloop TO off SET enable_mergejoin TO off ");
    }
    {
        // target first takes the version in work. For mode 'N', or when that is null or 0, it
        // becomes the highest version plus one: with versions 0 to 2 it is 3. The new row is
        // inserted with only its key and creation date, and the common update after END IF fills
        // in the rest for new and existing versions alike.
        std::string body =
            "SELECT id_v_actual INTO target FROM PROJECT_VERSION WHERE id_project=a_p AND "
            "id_version=0; IF NOT FOUND THEN RAISE EXCEPTION 'Write_Version: no working version'; "
            "END IF; IF a_mode='N' OR COALESCE(target,0)=0 THEN SELECT MAX(id_version)+1 INTO target "
            "FROM PROJECT_VERSION WHERE id_project=a_p; INSERT INTO PROJECT_VERSION(id_project,"
            "id_version,create_date) VALUES(a_p,target," +
            PgNow() +
            "); UPDATE PROJECT_VERSION SET id_v_actual=target WHERE id_project=a_p; END IF; "
            "UPDATE PROJECT_VERSION SET korvo_version=a_korvo,modify_date=" +
            PgNow() +
            ",version_comment=a_vcomment,ksf_version=a_ksf,kpr_version=a_kpr,version_rights=a_rights,"
            "id_v_actual=target WHERE id_project=a_p AND id_version=target; ";
        // The working version is only read here, so work can go on in it after the save. Every
        // table is written out, including those with no change since the last save.
        for (const std::string& name : ConfVersionedTables())
        {
            const Table& table = FindTable(name);
            body += "DELETE FROM " + name + " WHERE id_project=a_p AND id_version=target; ";
            body += "INSERT INTO " + name + "(" + ColumnList(table) + ") SELECT " +
                    SelectWithVersion(table, "target") + " FROM " + name +
                    " WHERE id_project=a_p AND id_version=0; ";
        }
        PgRoutine(out, "Write_Version",
                  "a_p integer, a_mode varchar, a_vcomment varchar, a_rights varchar, a_korvo varchar, a_ksf "
                  "varchar, a_kpr varchar",
                  "target bigint;", body);
    }
}
} // namespace

const std::vector<std::string>& ConfVersionedTables()
{
    // PROJECT_VERSION has an id_version too but is left out: its rows describe the versions
    // themselves, and the routines maintain them with statements of their own. Copying it like the
    // others would overwrite the dates, comment and rights of the target. The list is computed
    // once and keeps the order of Tables.
    static const std::vector<std::string> tables = [] {
        std::vector<std::string> names;
        for (const Table& table : Tables())
        {
            if (std::string(table.name) == "PROJECT_VERSION")
                continue;
            for (const Column& column : table.columns)
                if (std::string(column.name) == "id_version")
                    names.push_back(table.name);
        }
        return names;
    }();
    return tables;
}

// The order of the statements matters: the tables come first, because the rows and triggers that
// follow refer to them by name. Several statements hold semicolons within a trigger or function
// body, so each string must be executed whole and not cut at semicolons.
std::vector<std::string> ConfSchemaStatements(ConfDialect dialect)
{
    std::vector<std::string> out;
    for (const Table& table : Tables())
        out.push_back(CreateTable(table, dialect));
    // This row and the next are written once, at creation. A later change of either constant does
    // not reach a database that already exists.
    out.push_back("INSERT INTO SYS_TABLE(id_par,value_N) VALUES(1," + std::to_string(kConfRawPartSize + 10) +
                  ")");
    out.push_back("INSERT INTO SYS_TABLE(id_par,value_N) VALUES(2," + std::to_string(kConfSchemaVersion) +
                  ")");
    for (const GeneratedId& id : GeneratedIds())
    {
        // In the PostgreSQL case the argument is evaluated before the outer push_back, so the
        // function is already in the list when its trigger is appended.
        if (dialect == ConfDialect::SQLite)
            out.push_back(SqliteIdTrigger(id));
        else
            out.push_back(PgIdTrigger(id, out));
    }
    if (dialect == ConfDialect::SQLite)
        SqliteRoutines(out);
    else
        PgRoutines(out);
    return out;
}

void CreateConfSchema(CDatabase& database, ConfDialect dialect)
{
    // A zero result means no transaction was started. The statements then run without one, and
    // neither the rollback nor the commit below is called.
    const BOOL transaction = database.BeginTrans();
    try
    {
        for (const std::string& statement : ConfSchemaStatements(dialect))
            database.ExecuteSQL(statement.c_str());
    }
    catch (...)
    {
        // The statements done so far are undone before the error goes on to the caller unchanged,
        // so within a transaction the schema is created whole or not at all.
        if (transaction)
            database.Rollback();
        throw;
    }
    if (transaction)
        database.CommitTrans();
}
