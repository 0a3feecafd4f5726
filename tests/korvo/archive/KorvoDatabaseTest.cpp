// The ODBC archive store's connection and table set-up: the connect string and time-outs,
// the statement texts, connecting with its messages, the set-up of present and missing
// tables (any column order and case) and its refusals, the catalog look-ups by the driver's
// identifier case, the upsert look-up, the embedded database, and the store as the writer
// makes it.
#include "korvo/archive/KorvoDatabase.h"
#include "korvo/archive/ArchiveStores.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/archive/detail/ArchiveConnection.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Registry.h"

#include "tests/support/ArchiveDatabase.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>

namespace
{
using korvo::test::ArchiveDatabaseTest;
using korvo::test::ArchiveDriver;
using korvo::test::BuildRecords;
using korvo::test::Cell;
using korvo::test::LogCapture;
using korvo::test::ValueFields;

constexpr LONGLONG kTime = 1710074096; // 2024-03-10 12:34:56

// Every column gets SQL_CHAR, so the texts expected from it can depend only on the name and the
// three strings, which a connected store would take from the data source.
std::unique_ptr<CKorvoFieldInfo> Column(const char* name, const char* typeName, const char* createParams,
                                        const char* size)
{
    auto column = std::make_unique<CKorvoFieldInfo>(SQL_CHAR, name, nullptr, nullptr);
    column->m_strTypeName = typeName;
    column->m_strCreateParams = createParams;
    column->m_strPrecision = size;
    return column;
}

TEST(KorvoDatabaseTextTest, TypeTextsFollowTheCreationParameters)
{
    // The size goes in only where there are creation parameters: "bytea" with size 4 stays as it
    // is. A type name that brings its own "()" has the size put between them and keeps what
    // follows, even a trailing space. A second parameter, the scale, becomes 0, so size 10 gives
    // "NUMERIC(10, 0)".
    const struct Case
    {
        const char* typeName;
        const char* createParams;
        const char* size;
        const char* text;
    } cases[] = {
        {"TIMESTAMP", "", "32", "TIMESTAMP"},
        {"VARCHAR", "max. length", "38", "VARCHAR(38)"},
        {"NUMERIC", "precision,scale", "10", "NUMERIC(10, 0)"},
        {"CHAR () FOR BIT DATA", "length", "4", "CHAR (4) FOR BIT DATA"},
        {"VARCHAR() ", "length", "255", "VARCHAR(255) "},
        {"bytea", "", "4", "bytea"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typeName);
        EXPECT_EQ(CKorvoDatabase::BuildTypeText(*Column("X", c.typeName, c.createParams, c.size)), c.text);
    }
}

TEST(KorvoDatabaseTextTest, StatementTextsNameTheColumnsInRoleOrder)
{
    // The position in this vector is the column's role: time first, then the key, then what the
    // kind adds. The insert text has one "?" per entry in the same order, so parameter n belongs
    // to entry n.
    std::vector<std::unique_ptr<CKorvoFieldInfo>> columns;
    columns.push_back(Column("TIME", "TIMESTAMP", "", "19"));
    columns.push_back(Column("ID_PARAM", "VARCHAR", "max. length", "38"));
    columns.push_back(Column("VALUE", "FLOAT", "", "15"));
    columns.push_back(Column("VALIDITY", "SMALLINT", "", "1"));
    EXPECT_EQ(CKorvoDatabase::BuildCreateTableText(columns),
              "CREATE TABLE %s ( TIME TIMESTAMP, ID_PARAM VARCHAR(38), VALUE FLOAT, VALIDITY SMALLINT )");
    EXPECT_EQ(CKorvoDatabase::BuildInsertText(columns),
              "INSERT INTO %s ( TIME, ID_PARAM, VALUE, VALIDITY) VALUES(?,?,?,?)");
    // The index turns the first two roles round, key before time, and leaves the rest out. Both
    // "%s" take the table's name: for ARCHIVE the index is XAK1ARCHIVE on ARCHIVE.
    EXPECT_EQ(CKorvoDatabase::BuildIndexText(columns), "CREATE INDEX XAK1%s ON %s (ID_PARAM asc, TIME asc)");
}

TEST(ArchiveConnectionTest, ValuesAreQuotedOnlyWhereTheyMustBe)
{
    // Braces are put round a value that holds a semicolon or braces, or that starts or ends with a
    // space. Inside them only the closing brace is doubled, as it would end the value: "p}w{d"
    // becomes "{p}}w{d}". Letters outside ASCII need no braces.
    const struct Case
    {
        const char* value;
        const char* quoted;
    } cases[] = {
        {"PLANT", "PLANT"},
        {"", ""},
        {"a;DSN=other", "{a;DSN=other}"},
        {"p}w{d", "{p}}w{d}"},
        {" lead", "{ lead}"},
        {"trail ", "{trail }"},
        {"Kessel-Ä", "Kessel-Ä"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(QuoteConnectValue(c.value), c.quoted);
    }
}

TEST(ArchiveConnectionTest, ConnectStringsTakeThePasswordOnlyFromTheCredentialsFile)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString archiveFolder = SystemPath(folder);
    ArchiveSettings settings;

    // No data source: the embedded database beside the day files, with the busy time-out.
    settings.DataSourceName = "";
    // The 60 is in seconds, the driver's Timeout in milliseconds: 60 becomes Timeout=60000.
    ArchiveConnection connection = BuildArchiveConnection(settings, archiveFolder, 60);
    EXPECT_TRUE(connection.embedded);
    EXPECT_EQ(connection.connect,
              ("ODBC;Driver=SQLite3;Database=" + folder + "/archive.db;Timeout=60000;").c_str());
    EXPECT_EQ(connection.name, (folder + "/archive.db").c_str());
    EXPECT_TRUE(connection.problem.IsEmpty());

    // A folder the driver could not be given is refused, never cut.
    connection = BuildArchiveConnection(settings, SystemPath(folder + "/a;b"), 60);
    // A refusal shows as an empty connect string with the reason in problem, so a caller can tell
    // it from a warning, which leaves the string usable.
    EXPECT_TRUE(connection.connect.IsEmpty());
    EXPECT_NE(connection.problem.Find("cannot be named"), -1) << connection.problem.Str();

    // A data source: its own user and password unless the settings and the credentials file
    // give them.
    settings.DataSourceName = "PLANT";
    EXPECT_EQ(BuildArchiveConnection(settings, archiveFolder, 60).connect, "ODBC;DSN=PLANT;");
    settings.UserName = "writer;x";
    EXPECT_EQ(BuildArchiveConnection(settings, archiveFolder, 60).connect, "ODBC;DSN=PLANT;UID={writer;x};");
    CCredentialsFile credentials;
    // The password is stored under the data source and the user name as they stand, without the
    // braces of the connect string. It holds "}" and ";PWD=x" on purpose: quoted it becomes
    // {s}}cret;PWD=x}, one value that cannot add a keyword of its own.
    ASSERT_EQ(credentials.Set("PLANT", "writer;x", "s}cret;PWD=x"), CredentialsStatus::ok);
    connection = BuildArchiveConnection(settings, archiveFolder, 60);
    EXPECT_EQ(connection.connect, "ODBC;DSN=PLANT;UID={writer;x};PWD={s}}cret;PWD=x};");
    EXPECT_EQ(connection.name, "PLANT");
    EXPECT_TRUE(connection.warning.IsEmpty());

    // A credentials file others may read is not used, and the reason is given.
    const std::string file = *WinToPosix(credentials.GetPath().View());
    // Mode 0644 lets the group and others read the file. The string then falls back to the one
    // without PWD and the reason goes to warning, so connecting can still be tried with the data
    // source's own password.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    connection = BuildArchiveConnection(settings, archiveFolder, 60);
    EXPECT_EQ(connection.connect, "ODBC;DSN=PLANT;UID={writer;x};");
    EXPECT_NE(connection.warning.Find("refused"), -1) << connection.warning.Str();
}

TEST(ArchiveConnectionTest, TimeoutsComeFromTheInstallation)
{
    // The defaults are read before the test writes its values, as they hold only where the
    // installation has set none.
    ArchiveTimeouts timeouts = ReadArchiveTimeouts();
    EXPECT_EQ(timeouts.login, 15u);
    EXPECT_EQ(timeouts.query, 60u);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD login = 3;
    const DWORD query = 0;
    RegSetValueEx(key, ArchiveTimeouts::kLoginValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&login), 4);
    RegSetValueEx(key, ArchiveTimeouts::kQueryValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&query), 4);
    RegCloseKey(key);
    timeouts = ReadArchiveTimeouts();
    EXPECT_EQ(timeouts.login, 3u);
    // No time-out at all would let a database that stops answering hold the writer.
    EXPECT_EQ(timeouts.query, 60u);
}

// ASSERT macros return without a value, so a helper using them must be void. A failure here ends
// just the helper, not the test that called it.
void SetTimeout(const char* value, DWORD seconds)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds), 4);
    RegCloseKey(key);
}

class KorvoDatabaseSetUpTest : public ArchiveDatabaseTest
{
protected:
    // Only the kinds a test names are enabled.
    void Enable(bool events, bool values, bool timeMarks, bool async)
    {
        m_settings.ArchiveEvents = events;
        m_settings.ArchiveValues = values;
        m_settings.ArchiveTimeMarks = timeMarks;
        m_settings.ArchiveAsyncValues = async;
    }
    // The type the data source gives names of timestamps, characters and doubles (their
    // DDL differs between the drivers).
    std::string Stamp() const { return IsPostgreSql() ? "timestamp" : "TIMESTAMP"; }
};

TEST_P(KorvoDatabaseSetUpTest, ConnectingLogsAndDescribesTablesOfAnyColumnOrderAndCase)
{
    Enable(true, true, true, true);
    // The procedure's last two letters follow the settings: keys by number give "I", by name "N";
    // times as timestamps give "D", as numbers "S". Numeric keys with timestamps therefore ask for
    // ASYN_UPSERT_DI.
    m_settings.KeyByName = 0;
    Exec("CREATE TABLE ARCHIVE (VALUE float, time " + Stamp() + ", Id_Param integer, VALIDITY smallint)");
    Exec("CREATE TABLE ARCHSYN (TIME " + Stamp() + ", ID_PARAM integer, ID_STATION integer)");
    // EXTRA stands behind the four columns the kind needs and is ignored; the edge cases below
    // refuse a foreign column among the first four.
    Exec("CREATE TABLE ARCHASYN (TIME " + Stamp() +
         ", ID_PARAM integer, VALUE float, VALIDITY smallint, EXTRA integer)");
    Exec(
        "CREATE TABLE ARCHIV_S (TIME_RISE " + Stamp() + ", TIME " + Stamp() +
        ", ID_TAG_ID_EVENT integer, TEXT varchar(300), TYPE smallint, STATUS smallint, ID_COMPUTER integer)");

    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    // No upsert procedure: the look-up says which one the settings select.
    EXPECT_EQ(m_log.Text(), "Connecting to the archive database.\n"
                            "The archive database has no procedure ASYN_UPSERT_DI.\n"
                            "Connected to the archive database " +
                                m_dsn + ".\n");
    for (int kind = 0; kind < CKorvoDatabase::kTableKindCount; ++kind)
    {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(store->IsTablePresent(kind));
        EXPECT_TRUE(store->IsSetUp(kind));
    }
    // Though the table starts with VALUE and spells its columns "time" and "Id_Param", the text
    // has the role order and the upper-case names, so the order of the parameters does not depend
    // on how a table was made.
    EXPECT_EQ(store->GetInsertText(CKorvoDatabase::kValueKind),
              "INSERT INTO %s ( TIME, ID_PARAM, VALUE, VALIDITY) VALUES(?,?,?,?)");
    EXPECT_EQ(store->GetInsertText(CKorvoDatabase::kTimeMarkKind),
              "INSERT INTO %s ( TIME, ID_PARAM, ID_STATION) VALUES(?,?,?)");
    EXPECT_EQ(store->GetInsertText(CKorvoDatabase::kEventKind),
              "INSERT INTO %s ( TIME, ID_TAG_ID_EVENT, TEXT, TYPE, STATUS, ID_COMPUTER, TIME_RISE) "
              "VALUES(?,?,?,?,?,?,?)");
    EXPECT_EQ(store->GetIndexText(), "CREATE INDEX XAK1%s ON %s (ID_PARAM asc, TIME asc)");
    // The columns' sizes come from the table; a timestamp is never bound narrower than its
    // seconds.
    const auto& events = store->GetColumns(CKorvoDatabase::kEventKind);
    // The index is the role, not the table's place: role 2 is TEXT, created with 300 characters,
    // and role 0 is TIME, where 19 is the length of "2024-03-10 12:34:56".
    EXPECT_EQ(events[2]->m_nColumnSize, 300u);
    EXPECT_GE(events[0]->m_nColumnSize, 19u);
    EXPECT_EQ(store->GetTimeType(), CKorvoDatabase::kTimeIsTimestamp);
    EXPECT_EQ(store->GetCharacterType(), SQL_CHAR);
    EXPECT_EQ(store->GetOdbcMajorVersion(), 3);
    EXPECT_EQ(store->GetIdentifierCase(), IsPostgreSql() ? SQL_IC_LOWER : SQL_IC_SENSITIVE);

    // The file store, built on this one, does not say that it connected.
    m_settings.ArchiveStore = ArchiveSettings::kFileStore;
    LogCapture log;
    auto fileStore = MakeStore();
    ASSERT_EQ(fileStore->Connect(), S_OK) << log.Text();
    EXPECT_EQ(log.Text(), "Connecting to the archive database.\n"
                          "The archive database has no procedure ASYN_UPSERT_DI.\n");
}

// One set-up case: the kinds, the settings, the tables there, and what the store makes of them.
struct SetUpCase
{
    const char* title;
    bool events, values, timeMarks, async;
    std::vector<const char*> valueTables; // empty: the default
    std::vector<std::string> tables;      // DDL, "@" standing for the timestamp type
    HRESULT connected;
    std::vector<int> setUp;   // kinds set up
    std::vector<int> present; // kinds whose table is there
    std::string log;          // "@" standing for the data source's name
    DWORD keyByName = 1;
};

TEST_P(KorvoDatabaseSetUpTest, EdgeCasesOfTheSetUp)
{
    const std::string connected = "Connecting to the archive database.\n";
    // setUp and present differ where a table is missing: ARCHSYN in the fourth row is described
    // from the settings, so its kind is set up but not present. With value tables A and B, the one
    // that exists is enough for the kind to be both. Rows that expect E_FAIL have a log ending in
    // the closed connection, and their two lists are not compared.
    const SetUpCase cases[] = {
        {"a value table with a column of another name among its first four is refused",
         false,
         true,
         false,
         false,
         {},
         {"CREATE TABLE ARCHIVE (TIME @, ID_PARAM varchar(38), COMMENT varchar(20), "
          "VALUE float, VALIDITY smallint)"},
         E_FAIL,
         {},
         {CKorvoDatabase::kValueKind},
         connected + "The value table of the archive could not be set up.\n"
                     "The connection to the archive database @ has been closed.\n"},
        {"a table without one of its kind's columns is refused with the kind's message",
         true,
         false,
         false,
         false,
         {},
         {"CREATE TABLE ARCHIV_S (TIME @, ID_TAG_ID_EVENT varchar(38), TEXT varchar(20), TYPE smallint)"},
         E_FAIL,
         {},
         {CKorvoDatabase::kEventKind},
         connected + "The event table of the archive could not be set up.\n"
                     "The connection to the archive database @ has been closed.\n"},
        {"a second value table that is missing is said once, the first is set up",
         false,
         true,
         false,
         false,
         {"A", "B"},
         {"CREATE TABLE A (TIME @, ID_PARAM varchar(38), VALUE float, VALIDITY smallint)"},
         S_OK,
         {CKorvoDatabase::kValueKind},
         {CKorvoDatabase::kValueKind},
         connected + "The archive table B does not exist.\nConnected to the archive database @.\n"},
        {"a missing table is said and described from the settings",
         false,
         true,
         true,
         false,
         {},
         {"CREATE TABLE ARCHIVE (TIME @, ID_PARAM varchar(38), VALUE float, VALIDITY smallint)"},
         S_OK,
         {CKorvoDatabase::kValueKind, CKorvoDatabase::kTimeMarkKind},
         {CKorvoDatabase::kValueKind},
         connected + "The archive table ARCHSYN does not exist.\nConnected to the archive database @.\n"},
        {"only asynchronous values: a missing procedure is said and the table is used",
         false,
         false,
         false,
         true,
         {},
         {"CREATE TABLE ARCHASYN (TIME integer, ID_PARAM integer, VALUE float, VALIDITY smallint)"},
         S_OK,
         {CKorvoDatabase::kAsyncKind},
         {CKorvoDatabase::kAsyncKind},
         connected +
             "The archive database has no procedure ASYN_UPSERT_SI.\nConnected to the archive database @.\n",
         0},
        {"a table name that is no plain SQL name is refused",
         false,
         true,
         false,
         false,
         {"ARCH;DROP"},
         {},
         E_FAIL,
         {},
         {},
         connected +
             "Archive database: the table name \"ARCH;DROP\" is refused: the name may hold only letters, "
             "digits and \"_\".\n"
             "The value table of the archive could not be set up.\n"
             "The connection to the archive database @ has been closed.\n"},
    };
    for (const SetUpCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        // The rows share one data source, so what an earlier row created has to go first; IF
        // EXISTS covers the tables it did not create.
        for (const char* table : {"ARCHIVE", "ARCHSYN", "ARCHASYN", "ARCHIV_S", "A", "B"})
            Exec(std::string("DROP TABLE IF EXISTS ") + table);
        for (std::string ddl : c.tables)
        {
            for (std::size_t at; (at = ddl.find('@')) != std::string::npos;)
                ddl.replace(at, 1, Stamp());
            Exec(ddl);
        }
        Enable(c.events, c.values, c.timeMarks, c.async);
        m_settings.KeyByName = c.keyByName;
        // One field drives both settings: 1 means keys by name and timestamps, 0 numeric keys and
        // times as numbers, which is why the last but one row expects ASYN_UPSERT_SI and has a
        // table with an integer TIME.
        m_settings.TimestampTime = c.keyByName;
        // m_settings lives through all the rows, so a name left from an earlier one would be
        // looked for again.
        m_settings.ValueTables.RemoveAll();
        for (const char* name : c.valueTables)
            m_settings.ValueTables.Add(name);
        if (c.valueTables.empty())
            m_settings.ValueTables.Add("ARCHIVE");

        LogCapture log;
        auto store = MakeStore();
        EXPECT_EQ(store->Connect(), c.connected);
        std::string expected = c.log;
        for (std::size_t at; (at = expected.find('@')) != std::string::npos;)
            expected.replace(at, 1, m_dsn);
        EXPECT_EQ(log.Text(), expected);
        // After a refusal the store has disconnected, which drops its table descriptions, so there
        // is nothing to compare.
        if (c.connected != S_OK)
            continue;
        for (int kind = 0; kind < CKorvoDatabase::kTableKindCount; ++kind)
        {
            SCOPED_TRACE(kind);
            const auto in = [kind](const std::vector<int>& kinds) {
                return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
            };
            EXPECT_EQ(store->IsSetUp(kind) != FALSE, in(c.setUp));
            EXPECT_EQ(store->IsTablePresent(kind) != FALSE, in(c.present));
        }
    }
}

TEST_P(KorvoDatabaseSetUpTest, ConnectRefusesWithoutAnythingToArchive)
{
    // The run archives nothing into the database: not even a message.
    m_frame.m_archiveRunOptions = kArchiveToDayFile;
    auto store = MakeStore();
    EXPECT_EQ(store->Connect(), E_FAIL);
    EXPECT_EQ(m_log.Text(), "");

    // The project archives nothing: said, and the data source is never opened.
    m_frame.m_archiveRunOptions = kArchiveValuesToDatabase;
    Enable(false, false, false, false);
    // Opening this source would fail with messages of its own. The exact log text below therefore
    // shows that Connect stops before opening, and before its usual first line.
    m_settings.DataSourceName = "NoSuchSource";
    EXPECT_EQ(store->Connect(), E_FAIL);
    EXPECT_EQ(m_log.Text(), "The project archives nothing into the archive database.\n");
    EXPECT_FALSE(store->IsConnected());
    // With no kind enabled there is no table that could be missing, so the answer is TRUE even
    // without a connection. With kinds enabled, a lost connection gives FALSE.
    EXPECT_TRUE(store->HasAnyTable());
}

TEST_P(KorvoDatabaseSetUpTest, AFailedOpeningIsLoggedWithTheDriversText)
{
    m_settings.DataSourceName = "NoSuchSource";
    auto store = MakeStore();
    EXPECT_EQ(store->Connect(), E_FAIL);
    const std::string text = m_log.Text();
    // rfind with position 0 matches only at the start, so this checks the first two lines and
    // leaves the text after them free. The driver manager's wording and its state IM002 are looked
    // for separately.
    EXPECT_EQ(text.rfind("Connecting to the archive database.\n"
                         "Cannot connect to the archive database 'NoSuchSource'.\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Data source name not found"), std::string::npos) << text;
    EXPECT_NE(text.find("State:IM002"), std::string::npos) << text;
    EXPECT_FALSE(store->IsConnected());
}

TEST_P(KorvoDatabaseSetUpTest, CatalogLookUpsFollowTheDriversIdentifierCase)
{
    Exec("CREATE TABLE archive (TIME integer, ID_PARAM integer, VALUE float, VALIDITY smallint)");
    // ARCHIVXS is bait: ODBC catalog functions read "_" in a name pattern as any one character, so
    // an unescaped look-up for ARCHIV_S would find this table.
    Exec("CREATE TABLE ARCHIVXS (TIME integer)");
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    // The SQLite driver says its names are case-sensitive; PostgreSQL keeps unquoted names
    // in lower case.
    EXPECT_EQ(store->TableExists("ARCHIVE"), IsPostgreSql() ? TRUE : FALSE);
    EXPECT_TRUE(store->TableExists("archive"));
    // "_" is no wildcard here.
    EXPECT_FALSE(store->TableExists("ARCHIV_S"));
    EXPECT_FALSE(store->TableExists("ARCHASYN"));
    if (IsPostgreSql())
    {
        // Another schema's table is not where the data source finds its tables.
        Exec("CREATE SCHEMA " + m_schema + "_other");
        Exec("CREATE TABLE " + m_schema + "_other.ARCHSYN (TIME integer)");
        // This function has the same unqualified name as the procedure looked for, so a look-up by
        // name alone would give a wrong TRUE; the one made later in the data source's own schema
        // must be found.
        Exec("CREATE FUNCTION " + m_schema +
             "_other.ASYN_UPSERT_SI() RETURNS integer LANGUAGE sql AS 'SELECT 1'");
        EXPECT_FALSE(store->TableExists("ARCHSYN"));
        EXPECT_FALSE(store->ProcedureExists("ASYN_UPSERT_SI"));
        Exec("CREATE FUNCTION ASYN_UPSERT_SI() RETURNS integer LANGUAGE sql AS 'SELECT 1'");
        EXPECT_TRUE(store->ProcedureExists("ASYN_UPSERT_SI"));
        EXPECT_TRUE(store->ProcedureExists("asyn_upsert_si"));
        Exec("DROP SCHEMA " + m_schema + "_other CASCADE");
    }
    else
        EXPECT_FALSE(store->ProcedureExists("ASYN_UPSERT_SI"));
}

TEST_P(KorvoDatabaseSetUpTest, HasAnyTableLooksForTheEnabledTables)
{
    Enable(true, true, true, true);
    auto store = MakeStore();
    // Connecting succeeds with no table there at all: a missing table in a data source is
    // reported, not treated as a failure.
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    // Every table missing: the database is as good as gone.
    EXPECT_FALSE(store->HasAnyTable());
    Exec("CREATE TABLE ARCHSYN (TIME integer, ID_PARAM integer, ID_STATION integer)");
    EXPECT_TRUE(store->HasAnyTable());
    store->Disconnect();
    // A lost connection finds no table.
    EXPECT_FALSE(store->HasAnyTable());
}

TEST_P(KorvoDatabaseSetUpTest, EachConnectionDescribesTheTablesAgain)
{
    Enable(false, true, false, false);
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    // "Set up" means that the columns are known, from the table or from the settings; "present"
    // means that the table was found. A missing table leaves the first TRUE and the second FALSE.
    EXPECT_TRUE(store->IsSetUp(CKorvoDatabase::kValueKind));
    EXPECT_FALSE(store->IsTablePresent(CKorvoDatabase::kValueKind));
    Exec("CREATE TABLE ARCHIVE (TIME " + Stamp() + ", ID_PARAM varchar(38), VALUE float, VALIDITY smallint)");
    // A kind already set up is not looked at again while connected.
    EXPECT_TRUE(store->CheckTables());
    EXPECT_FALSE(store->IsTablePresent(CKorvoDatabase::kValueKind));

    // Disconnecting drops the columns and the set-up flags together. That is what makes the next
    // Connect look at the database again and find the table created meanwhile.
    store->Disconnect();
    EXPECT_FALSE(store->IsConnected());
    EXPECT_FALSE(store->IsSetUp(CKorvoDatabase::kValueKind));
    EXPECT_TRUE(store->GetColumns(CKorvoDatabase::kValueKind).empty());
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    EXPECT_TRUE(store->IsTablePresent(CKorvoDatabase::kValueKind));
}

TEST_P(KorvoDatabaseSetUpTest, ThePasswordComesFromTheCredentialsFileAndIsNeverLogged)
{
    if (!IsPostgreSql())
        GTEST_SKIP() << "the SQLite driver takes no password";
    const std::string password = m_pg["pwd"];
    // A data source without a password: the credentials file gives it.
    m_dsn += "NoPassword";
    // The entry names no user and no password, so both must come from elsewhere: the user from the
    // settings, the password from the credentials file. The search path keeps the connection in
    // the test's own schema.
    WriteDsn({{"Driver", m_pg["driver"]},
              {"Servername", m_pg["server"]},
              {"Port", m_pg["port"]},
              {"Database", m_pg["database"]},
              {"ConnSettings", "SET search_path TO " + m_schema}});
    m_settings.DataSourceName = m_dsn.c_str();
    m_settings.UserName = m_pg["uid"].c_str();

    auto store = MakeStore();
    // One store tries three times: with no password, a wrong one and the right one. That the third
    // succeeds shows that each Connect reads the credentials file anew.
    EXPECT_EQ(store->Connect(), E_FAIL);
    CCredentialsFile credentials;
    ASSERT_EQ(credentials.Set(m_dsn.c_str(), m_pg["uid"].c_str(), "wrong password"), CredentialsStatus::ok);
    EXPECT_EQ(store->Connect(), E_FAIL);
    ASSERT_EQ(credentials.Set(m_dsn.c_str(), m_pg["uid"].c_str(), password.c_str()), CredentialsStatus::ok);
    EXPECT_EQ(store->Connect(), S_OK) << m_log.Text();
    const std::string text = m_log.Text();
    EXPECT_NE(text.find("password authentication failed"), std::string::npos) << text;
    EXPECT_EQ(text.find(password), std::string::npos) << text;
    EXPECT_EQ(text.find("wrong password"), std::string::npos) << text;
}

TEST_P(KorvoDatabaseSetUpTest, ADatabaseThatStopsAnsweringFailsTheWriteInsteadOfHoldingIt)
{
    SetTimeout(ArchiveTimeouts::kQueryValue, 1);
    Enable(false, true, false, false);
    // The embedded database on SQLite, whose connect string carries the busy time-out.
    if (!IsPostgreSql())
        m_settings.DataSourceName = "";
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    if (IsPostgreSql())
        Exec("CREATE TABLE ARCHIVE (TIME timestamp, ID_PARAM varchar(38), VALUE float, VALIDITY smallint)");
    // On PostgreSQL the first connection found no ARCHIVE table, and a kind already set up is not
    // looked at again. Connecting anew makes the store see the table just created; on SQLite the
    // embedded store had made it itself.
    store->Disconnect();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();

    // Another program holds the table.
    CDatabase other;
    if (IsPostgreSql())
    {
        other.OpenEx(m_adminConnect.c_str(), CDatabase::noOdbcDialog);
        // This connection does not come through the test's data source, so it needs the search
        // path before it can name ARCHIVE without a schema.
        other.ExecuteSQL(("SET search_path TO " + m_schema).c_str());
        // A table lock lasts until its transaction ends, so it is taken inside one. ACCESS
        // EXCLUSIVE blocks the store's insert until Rollback.
        ASSERT_TRUE(other.BeginTrans());
        other.ExecuteSQL("LOCK TABLE ARCHIVE IN ACCESS EXCLUSIVE MODE");
    }
    else
    {
        other.OpenEx(("Driver=SQLite3;Database=" + m_folder + "/archive.db;").c_str(),
                     CDatabase::noOdbcDialog);
        ASSERT_TRUE(other.BeginTrans());
        // SQLite has no table lock to ask for; an uncommitted insert holds the write lock of the
        // whole database file instead. The store then waits out its busy time-out of 1000 ms and
        // gets "database is locked".
        other.ExecuteSQL("INSERT INTO ARCHIVE (TIME, ID_PARAM, VALUE, VALIDITY) VALUES (NULL, 'x', 0, 0)");
    }
    const std::vector<BYTE> records =
        BuildRecords({ValueFields(ArchiveRecord::kValueBlock, kTime, 1, "P1", 1, 1.5, TRUE)});
    CArchiveTransaction transaction(records.data(), 1, ArchiveRecord::kValueBlock,
                                    ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    EXPECT_FALSE(store->WriteValues(&transaction));
    other.Rollback();
    other.Close();
    const std::string text = m_log.Text();
    EXPECT_NE(text.find(IsPostgreSql() ? "statement timeout" : "database is locked"), std::string::npos)
        << text;
    // Once the table is free again, the same transaction goes in.
    EXPECT_TRUE(store->WriteValues(&transaction));
}

TEST_P(KorvoDatabaseSetUpTest, AServerThatNeverAnswersFailsTheLoginInTime)
{
    if (!IsPostgreSql())
        GTEST_SKIP() << "the SQLite driver has no server to wait for";
    // A listening socket that never answers: the connection is taken by the system and then
    // left without a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The zeroed address leaves the port at 0, so bind takes a free one, which getsockname reads
    // back for the data source's entry.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket by itself, up to the backlog. Without
    // an accept or an answer, the driver gets past connecting and waits for the login reply.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_dsn += "Silent";
    WriteDsn({{"Driver", m_pg["driver"]},
              {"Servername", "127.0.0.1"},
              {"Port", std::to_string(ntohs(address.sin_port))},
              {"Database", m_pg["database"]},
              {"Username", m_pg["uid"]}});
    m_settings.DataSourceName = m_dsn.c_str();
    SetTimeout(ArchiveTimeouts::kLoginValue, 1);

    auto store = MakeStore();
    // The listener has to stay open until Connect returns; were it closed earlier, the connection
    // would be refused at once and no time-out would be seen.
    EXPECT_EQ(store->Connect(), E_FAIL);
    ::close(listener);
    EXPECT_NE(m_log.Text().find("timeout expired"), std::string::npos) << m_log.Text();
}

INSTANTIATE_TEST_SUITE_P(Drivers, KorvoDatabaseSetUpTest,
                         ::testing::Values(ArchiveDriver::SQLite, ArchiveDriver::PostgreSQL),
                         korvo::test::ArchiveDriverName);

// A data source whose types differ from the driver's: some types are missing, others added.
class CTypeFakeStore : public CKorvoDatabase
{
public:
    using CKorvoDatabase::CKorvoDatabase;
    // Three answers are possible for a requested type: no entry asks the real driver, an entry
    // without a row says that the data source lacks the type, and an entry with a row replaces the
    // driver's.
    std::map<SWORD, std::optional<TypeInfoRow>> types;

protected:
    // Connect and GetTypeInfo reach the data source's types through this virtual method, so a test
    // can change them while the connection itself is real. SQL_NO_DATA is what fetching gives for
    // a type the driver does not have.
    SQLRETURN FetchTypeInfo(HSTMT statement, SWORD type, TypeInfoRow& row) override
    {
        const auto it = types.find(type);
        if (it == types.end())
            return CKorvoDatabase::FetchTypeInfo(statement, type, row);
        if (!it->second)
            return SQL_NO_DATA;
        row = *it->second;
        return SQL_SUCCESS;
    }
};

class KorvoDatabaseTypeTest : public ArchiveDatabaseTest
{
protected:
    std::unique_ptr<CTypeFakeStore> MakeFakeStore()
    {
        ArchiveStoreLinks links;
        links.settings = &m_settings;
        links.frame = &m_frame;
        return std::make_unique<CTypeFakeStore>(links);
    }
};

TEST_P(KorvoDatabaseTypeTest, WithoutTimestampsTimestampTimeRefusesQuietly)
{
    auto store = MakeFakeStore();
    // Without the type the store settles for kTimeIsDate, which does not satisfy TimestampTime, so
    // Connect gives up and closes the connection.
    store->types[SQL_TYPE_TIMESTAMP] = std::nullopt;
    EXPECT_EQ(store->Connect(), E_FAIL);
    EXPECT_EQ(store->GetTimeType(), CKorvoDatabase::kTimeIsDate);
    // Nothing of the set-up's own: only the connection that is given up again.
    EXPECT_EQ(m_log.Text(), "Connecting to the archive database.\n"
                            "The connection to the archive database " +
                                m_dsn + " has been closed.\n");

    // Times as numbers need no timestamp type.
    m_settings.TimestampTime = 0;
    EXPECT_EQ(store->Connect(), S_OK) << m_log.Text();
}

TEST_P(KorvoDatabaseTypeTest, WithoutIntegersNumbersAreNumeric)
{
    m_settings.KeyByName = 0;
    m_settings.ArchiveValues = TRUE;
    auto store = MakeFakeStore();
    // This row is what the store turns to when INTEGER is missing, so it has to describe NUMERIC
    // fully: name, type code, precision and creation parameters.
    CKorvoDatabase::TypeInfoRow numeric;
    numeric.typeName = "NUMERIC";
    numeric.dataType = SQL_NUMERIC;
    numeric.precision = "28";
    numeric.createParams = "precision,scale";
    store->types[SQL_INTEGER] = std::nullopt;
    store->types[SQL_NUMERIC] = numeric;
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    const std::string stamp = IsPostgreSql() ? "timestamptz" : "timestamp";
    const std::string floating = IsPostgreSql() ? "float8" : "float";
    const std::string smallint = IsPostgreSql() ? "int2" : "smallint";
    // ID_PARAM gets ten digits, not the 28 that the type offers: ten hold any 32-bit integer, such
    // as 2147483647. The scale is 0 as the column holds whole numbers.
    EXPECT_EQ(store->GetCreateText(CKorvoDatabase::kValueKind),
              ("CREATE TABLE %s ( TIME " + stamp + ", ID_PARAM NUMERIC(10, 0), VALUE " + floating +
               ", VALIDITY " + smallint + " )")
                  .c_str());
    const auto& columns = store->GetColumns(CKorvoDatabase::kValueKind);
    EXPECT_EQ(columns[1]->m_nDataType, SQL_NUMERIC);
    // Only the database side changes to NUMERIC. The program still binds a 32-bit integer, and the
    // requested type keeps what was asked for at first.
    EXPECT_EQ(columns[1]->m_nBindingType, SQL_C_SLONG);
    EXPECT_EQ(columns[1]->m_nRequestedType, SQL_INTEGER);

    // A chain ends; a type outside both chains has none to follow.
    HSTMT statement = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, store->m_hdbc, &statement)));
    CKorvoFieldInfo column(SQL_FLOAT, "VALUE", nullptr, nullptr);
    EXPECT_TRUE(store->GetTypeInfo(statement, &column, SQL_FLOAT));
    CKorvoDatabase::TypeInfoRow real;
    real.typeName = "REAL";
    real.dataType = SQL_REAL;
    // With FLOAT and DOUBLE both missing the search goes on to REAL, and the column takes over
    // REAL's type code. Once REAL is missing too, the chain has ended and GetTypeInfo returns
    // FALSE.
    store->types[SQL_FLOAT] = std::nullopt;
    store->types[SQL_DOUBLE] = std::nullopt;
    store->types[SQL_REAL] = real;
    EXPECT_TRUE(store->GetTypeInfo(statement, &column, SQL_FLOAT));
    EXPECT_EQ(column.m_nDataType, SQL_REAL);
    store->types[SQL_REAL] = std::nullopt;
    EXPECT_FALSE(store->GetTypeInfo(statement, &column, SQL_FLOAT));
    store->types[SQL_TYPE_TIMESTAMP] = std::nullopt;
    EXPECT_FALSE(store->GetTypeInfo(statement, &column, SQL_TYPE_TIMESTAMP));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

TEST_P(KorvoDatabaseTypeTest, AStoreWithoutAWriterLearnsTheDataSourcesTypeNames)
{
    // As the configuration export uses it: opened by hand, then asked for types.
    CKorvoDatabase store;
    // Open insists on the "ODBC;" prefix, which m_adminConnect does not carry, and the empty
    // source name adds no DSN. No links are attached, so type look-ups have to work without
    // settings or a frame.
    ASSERT_TRUE(store.Open("", FALSE, FALSE, ("ODBC;" + m_adminConnect).c_str(), FALSE));
    HSTMT statement = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, store.m_hdbc, &statement)));
    CKorvoFieldInfo column(SQL_FLOAT, "VALUE", nullptr, nullptr);
    EXPECT_TRUE(store.GetTypeInfo(statement, &column, SQL_FLOAT));
    EXPECT_EQ(column.m_strTypeName, IsPostgreSql() ? "float8" : "float");
    EXPECT_EQ(column.m_nDataType, SQL_FLOAT);
    CKorvoFieldInfo text(SQL_VARCHAR, "TEXT", nullptr, nullptr);
    EXPECT_TRUE(store.GetTypeInfo(statement, &text, SQL_VARCHAR));
    EXPECT_EQ(text.m_strCreateParams, IsPostgreSql() ? "max. length" : "length");
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    EXPECT_TRUE(store.Check(SQL_SUCCESS_WITH_INFO));
    EXPECT_TRUE(store.Check(SQL_NO_DATA));
    EXPECT_FALSE(store.Check(SQL_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Drivers, KorvoDatabaseTypeTest,
                         ::testing::Values(ArchiveDriver::SQLite, ArchiveDriver::PostgreSQL),
                         korvo::test::ArchiveDriverName);

// This is a fixture of its own, since the embedded database is SQLite and the suite is therefore
// instantiated with that driver alone.
class KorvoDatabaseEmbeddedTest : public ArchiveDatabaseTest
{};

TEST_P(KorvoDatabaseEmbeddedTest, WithoutADataSourceTheArchiveFolderHoldsTheDatabaseAndItsTables)
{
    // Without a name the store uses archive.db in the archive folder and makes its own tables,
    // unlike a data source, where a missing table is only reported.
    m_settings.DataSourceName = "";
    m_settings.ArchiveEvents = TRUE;
    m_settings.ArchiveTimeMarks = TRUE;
    m_settings.ArchiveAsyncValues = TRUE;
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    const std::string file = m_folder + "/archive.db";
    EXPECT_EQ(m_log.Text(), "Connecting to the archive database.\n"
                            "The archive database has no procedure ASYN_UPSERT_DN.\n"
                            "Connected to the archive database " +
                                file + ".\n");
    for (int kind = 0; kind < CKorvoDatabase::kTableKindCount; ++kind)
    {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(store->IsTablePresent(kind));
    }

    // The tables, made by the texts of the settings' columns, and their indexes are in the file
    // beside the day files.
    CDatabase check;
    // A connection apart from the store's reads the schema, so the tables are checked as they are
    // in the file. sqlite_master keeps the text of each CREATE statement.
    check.OpenEx(("Driver=SQLite3;Database=" + file + ";").c_str(), CDatabase::noOdbcDialog);
    CStatement statement(check);
    ASSERT_TRUE(statement.Check(
        statement.ExecDirect(
            "SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'index') ORDER BY name"),
        "List"));
    std::vector<std::string> made;
    while (statement.Fetch() == SQL_SUCCESS)
    {
        CString name, sql;
        statement.GetText(1, name);
        statement.GetText(2, sql);
        made.push_back(name.Str() + ": " + sql.Str());
    }
    // The list is in SQLite's byte order, in which "_" comes after the capitals, so ARCHIV_S
    // follows ARCHIVE. The three tables with an ID_PARAM have an index on it and TIME; the event
    // table has none.
    EXPECT_EQ(
        made,
        (std::vector<std::string>{
            "ARCHASYN: CREATE TABLE ARCHASYN ( TIME timestamp, ID_PARAM char(38), VALUE float, VALIDITY "
            "smallint )",
            "ARCHIVE: CREATE TABLE ARCHIVE ( TIME timestamp, ID_PARAM char(38), VALUE float, VALIDITY "
            "smallint )",
            "ARCHIV_S: CREATE TABLE ARCHIV_S ( TIME timestamp, ID_TAG_ID_EVENT char(2049), TEXT char(255), "
            "TYPE smallint, STATUS smallint, ID_COMPUTER integer, TIME_RISE timestamp )",
            "ARCHSYN: CREATE TABLE ARCHSYN ( TIME timestamp, ID_PARAM char(38), ID_STATION integer )",
            "XAK1ARCHASYN: CREATE INDEX XAK1ARCHASYN ON ARCHASYN (ID_PARAM asc, TIME asc)",
            "XAK1ARCHIVE: CREATE INDEX XAK1ARCHIVE ON ARCHIVE (ID_PARAM asc, TIME asc)",
            "XAK1ARCHSYN: CREATE INDEX XAK1ARCHSYN ON ARCHSYN (ID_PARAM asc, TIME asc)"}));
    // The log names the database by its file throughout; a second connection finds the tables
    // and makes nothing.
    EXPECT_EQ(store->DisconnectOnError(), S_OK);
    EXPECT_NE(m_log.Text().find("The connection to the archive database " + file + " has been closed."),
              std::string::npos)
        << m_log.Text();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
}

INSTANTIATE_TEST_SUITE_P(Drivers, KorvoDatabaseEmbeddedTest, ::testing::Values(ArchiveDriver::SQLite),
                         korvo::test::ArchiveDriverName);

TEST(KorvoDatabaseWriterTest, TheProgramsWriterWritesThroughTheInstalledStore)
{
    korvo::test::LoadEnglishLanguageLibrary();
    LogCapture log;
    const std::string folder = korvo::test::NewTestFolder();
    // The frame state is shared by the whole process, and the writer is handed no other, so the
    // test sets the fields it relies on.
    CMainFrameState& frame = GetMainFrameState();
    frame.m_archiveFolder = SystemPath(folder);
    frame.m_archiveRunOptions = kArchiveValuesToDatabase | kArchiveEventsToDatabase;
    frame.m_archivedValueCount = 2;
    ArchiveSettings settings;
    settings.DataSourceName = "";
    settings.ArchiveEvents = TRUE;

    // The stores are installed before the writer is made, which takes its store from them; the
    // cast below checks that it got a CKorvoDatabase.
    InstallArchiveStores();
    HRESULT result = E_FAIL;
    // The constructor cannot return a result, so it reports through the pointer. With
    // Rounds::caller the test runs the rounds itself by ProcessQueue, which keeps the order of
    // events fixed.
    CArchiveWriter writer(settings, &result, CArchiveWriter::Rounds::caller);
    ASSERT_EQ(result, S_OK);
    ASSERT_NE(dynamic_cast<CKorvoDatabase*>(writer.GetStore()), nullptr);
    ASSERT_EQ(writer.ConnectStore(), S_OK) << log.Text();

    const std::vector<BYTE> records =
        BuildRecords({ValueFields(ArchiveRecord::kValueBlock, kTime, 1, "P1", 1, 1.5, TRUE),
                      ValueFields(ArchiveRecord::kValueBlock, kTime, 1, "P2", 2, -2.25, FALSE)});
    writer.QueueValueBlock(records.data(), 2, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    std::vector<BYTE> events;
    ArchiveEventFields entry;
    entry.loggedSeconds = entry.raisedSeconds = kTime;
    entry.name = "E1";
    entry.text = "Pump stopped";
    AppendArchiveEventEntry(events, entry);
    writer.QueueEvents(events.data(), static_cast<DWORD>(events.size()), FALSE);
    writer.ProcessQueue();

    // Each transaction was handed back and released, and its kind's indicator is clear.
    EXPECT_EQ(writer.GetOutputQueueLength(kArchiveValues), 0);
    EXPECT_EQ(writer.GetOutputQueueLength(kArchiveEvents), 0);
    EXPECT_EQ(frame.m_archiveErrorIndicator[kArchiveValues].load(), 0);
    CDatabase check;
    // A separate connection sees committed rows only, so the count shows that the writer finished
    // its transaction and did not merely insert.
    check.OpenEx(("Driver=SQLite3;Database=" + folder + "/archive.db;").c_str(), CDatabase::noOdbcDialog);
    CStatement statement(check);
    ASSERT_TRUE(statement.Check(statement.ExecDirect("SELECT COUNT(*) FROM ARCHIVE"), "Count"));
    ASSERT_EQ(statement.Fetch(), SQL_SUCCESS);
    LONG rows = 0;
    statement.GetLong(1, rows);
    EXPECT_EQ(rows, 2);
}
} // namespace

namespace
{
// The embedded store's folder goes away during a run (a file stands in its place, which no
// user may write through, root included) and comes back: the writer takes up the store again
// within its retry interval, and every value queued before, during and after the outage is
// in the database once.
TEST(KorvoDatabaseWriterTest, TheEmbeddedStoreResumesAfterItsFolderWasGone)
{
    korvo::test::LoadEnglishLanguageLibrary();
    LogCapture log;
    const std::string folder = korvo::test::NewTestFolder() + "/archive";
    std::filesystem::create_directories(folder);
    CMainFrameState& frame = GetMainFrameState();
    frame.m_archiveFolder = SystemPath(folder);
    frame.m_archiveRunOptions = kArchiveValuesToDatabase;
    frame.m_archivedValueCount = 1;
    ArchiveSettings settings;
    settings.DataSourceName = "";
    settings.BackupValues = TRUE;
    // The retry interval is 30 seconds of cycle time. After the folder is back, the queue calls
    // run from kTime + 4 to kTime + 74 in steps of 10, so more than one interval passes.
    settings.RetryInterval = 30;

    InstallArchiveStores();
    // Time in this test is the cycle time, which the test moves itself, so the retry interval
    // passes without waiting. It is set before the writer is made so that the writer starts at
    // kTime.
    SetCurrentCycleTime(static_cast<LONG>(kTime));
    HRESULT result = E_FAIL;
    CArchiveWriter writer(settings, &result, CArchiveWriter::Rounds::caller);
    ASSERT_EQ(result, S_OK);
    ASSERT_EQ(writer.ConnectStore(), S_OK) << log.Text();
    LONG number = 0;
    // Each call is one cycle: it moves the time, queues one value and runs one round. The value is
    // the running number, so the database's content tells which calls arrived: the third call
    // stores 3.
    const auto queue = [&](LONGLONG at) {
        SetCurrentCycleTime(static_cast<LONG>(at));
        ++number;
        const std::vector<BYTE> records = BuildRecords({ValueFields(
            ArchiveRecord::kValueBlock, at, 1, "P1", number, static_cast<double>(number), TRUE)});
        writer.QueueValueBlock(records.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
        writer.ProcessQueue();
    };
    queue(kTime);
    queue(kTime + 1);

    std::filesystem::rename(folder, folder + ".away");
    korvo::test::WriteText(folder, "in the way");
    queue(kTime + 2);
    queue(kTime + 3);
    // The file has to go first: a folder cannot be renamed onto an existing file.
    std::filesystem::remove(folder);
    std::filesystem::rename(folder + ".away", folder);
    // This makes eight calls, at kTime + 4, + 14 and so on up to + 74, so number ends at 2 + 2 + 8
    // = 12.
    for (LONGLONG t = kTime + 4; t < kTime + 80; t += 10)
        queue(t);
    writer.ProcessQueue();

    CDatabase check;
    check.OpenEx(("Driver=SQLite3;Database=" + folder + "/archive.db;").c_str(), CDatabase::noOdbcDialog);
    CStatement statement(check);
    // The times rise with the numbers, so ordering by TIME must give 1 to 12. A lost value leaves
    // a gap and one written twice appears twice; both make the comparison fail.
    ASSERT_TRUE(statement.Check(statement.ExecDirect("SELECT VALUE FROM ARCHIVE ORDER BY TIME"), "Values"));
    std::vector<LONG> values;
    while (statement.Fetch() == SQL_SUCCESS)
    {
        double value = 0;
        statement.GetDouble(1, value);
        values.push_back(static_cast<LONG>(value));
    }
    std::vector<LONG> expected;
    for (LONG i = 1; i <= number; ++i)
        expected.push_back(i);
    EXPECT_EQ(values, expected) << log.Text();
}
} // namespace

namespace
{
// An embedded database in which no table can be made (a database file that takes no writes,
// as on a full disk): the store says which table could not be made, with the driver's reason.
TEST(KorvoDatabaseWriterTest, AnEmbeddedStoreThatCannotMakeItsTablesSaysSo)
{
    korvo::test::LoadEnglishLanguageLibrary();
    LogCapture log;
    const std::string folder = korvo::test::NewTestFolder();
    {
        // The inner scope ends the connection before the file is read and rewritten as bytes.
        CDatabase made;
        made.OpenEx(("Driver=SQLite3;Database=" + folder + "/archive.db;").c_str(), CDatabase::noOdbcDialog);
        // SQLite writes nothing to a new file until something is created, so this table is there
        // just to get a header to change.
        made.ExecuteSQL("CREATE TABLE OTHER (A INTEGER)");
        made.Close();
    }
    // A write version above 2 in the file's header: the library opens it for reading only.
    std::vector<unsigned char> bytes = korvo::test::ReadBytes(folder + "/archive.db");
    // Bytes 18 and 19 of the header are the write and the read version. Only the first is raised,
    // so the library still opens the file for reading. The check keeps both indexes inside the
    // data.
    ASSERT_GT(bytes.size(), 19u);
    bytes[18] = 3;
    korvo::test::WriteBytes(folder + "/archive.db", bytes);

    CMainFrameState& frame = GetMainFrameState();
    frame.m_archiveFolder = SystemPath(folder);
    frame.m_archiveRunOptions = kArchiveValuesToDatabase;
    frame.m_archivedValueCount = 1;
    ArchiveSettings settings;
    settings.DataSourceName = "";
    InstallArchiveStores();
    HRESULT result = E_FAIL;
    CArchiveWriter writer(settings, &result, CArchiveWriter::Rounds::caller);
    ASSERT_EQ(result, S_OK);
    writer.ConnectStore();
    EXPECT_NE(log.Text().find("The archive table ARCHIVE could not be made"), std::string::npos)
        << log.Text();
    // This word comes from SQLite's own error text, so it shows that the driver's reason is logged
    // and not just the table's name.
    EXPECT_NE(log.Text().find("readonly"), std::string::npos) << log.Text();
}
} // namespace
