// The ODBC archive store's writing on both drivers: every table layout the settings choose,
// with the statement texts and the rows read back byte for byte; the edge cases of writing;
// asynchronous values by update and insert and through the PostgreSQL functions; wide value
// tables; and a transaction that fails part way, which leaves none of its rows.
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/KorvoDatabase.h"

#include "platform/base/Registry.h"

#include "tests/support/ArchiveDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
using korvo::test::ArchiveDatabaseTest;
using korvo::test::ArchiveDriver;
using korvo::test::BuildRecords;
using korvo::test::Cell;
using korvo::test::ValueFields;
using Table = std::vector<std::vector<std::string>>;

// Base instant that the expected cells are worked out from by hand: plus five milliseconds it is
// 1710074096005, minus ten seconds it is 1710074086, or 65EDA8E6 in hex. Changing it means
// changing the literal stamps, second counts and hex strings in the tests below as well.
constexpr LONGLONG kTime = 1710074096; // 2024-03-10 12:34:56, 0x65EDA8F0
constexpr WORD kValueBlock = ArchiveRecord::kValueBlock;
// Holds two characters outside ASCII, so an event text that is converted or cut on its way through
// the driver no longer equals the row read back.
const std::string kText = "Kessel-Ä °C";

// Takes the table by value and sorts that copy, comparing rows as lists of strings. A SELECT
// without ORDER BY promises no order, so the tests pass both the rows read and the expected rows
// through here. Duplicate rows are kept, so a row written twice still makes the comparison fail.
Table Sorted(Table rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

class KorvoDatabaseWriteTest : public ArchiveDatabaseTest
{
protected:
    // The data source's names of the column types, which the CREATE TABLE texts hold.
    std::string Types(std::string text) const
    {
        // One entry per token, with the name depending on the driver under test. The expected
        // texts in the layout cases are written once with tokens and become, for example, "TIME
        // timestamptz" on PostgreSQL and "TIME timestamp" on the other driver.
        const std::pair<const char*, const char*> names[] = {
            {"{T}", IsPostgreSql() ? "timestamptz" : "timestamp"},
            {"{F}", IsPostgreSql() ? "float8" : "float"},
            {"{S}", IsPostgreSql() ? "int2" : "smallint"},
            {"{I}", IsPostgreSql() ? "int4" : "integer"},
            {"{B}", IsPostgreSql() ? "bytea" : "varbinary"}};
        for (const auto& [token, name] : names)
        {
            // Replaces every occurrence, since a text can name a type several times, as the event
            // table does with TIME and TIME_RISE. Each search starts from the beginning again,
            // which ends only because no type name contains its own token.
            for (std::size_t at; (at = text.find(token)) != std::string::npos;)
                text.replace(at, std::string(token).size(), name);
        }
        return text;
    }

    // Connects once, where the tables are missing, to learn the texts the settings give them;
    // makes the enabled kinds' tables with them, as the embedded database does, and connects
    // again. `created` receives the CREATE TABLE texts by kind.
    std::unique_ptr<CKorvoDatabase> StoreWithTables(std::map<int, std::string>& created)
    {
        // MakeStore comes after the caller has changed m_settings and dropped the old tables; the
        // first Connect must succeed even though the tables are missing.
        auto store = MakeStore();
        EXPECT_EQ(store->Connect(), S_OK) << m_log.Text();
        for (int kind = 0; kind < CKorvoDatabase::kTableKindCount; ++kind)
        {
            // Skips kinds the settings leave off and kinds without columns, so the map holds only
            // the tables that are really made. A test that asks the map for another kind gets an
            // empty text and fails its comparison.
            if (store->IsSetUp(kind) && !store->GetColumns(kind).empty())
            {
                created[kind] = store->GetCreateText(kind).Str();
                EXPECT_TRUE(store->CreateTable(kind)) << kind << m_log.Text();
            }
        }
        // The second Connect lets the store find the tables just made; the writes that follow go
        // through the state this connection sets up, not that of the first one.
        store->Disconnect();
        EXPECT_EQ(store->Connect(), S_OK) << m_log.Text();
        return store;
    }

    // Picks the two settings that decide how a record's bytes are laid out. Records must be built
    // with the same values the store was made with, so this is called only after m_settings has
    // its final state for the case.
    static ArchiveRecordLayout Layout(const ArchiveSettings& settings)
    {
        return {settings.BinaryRecords, settings.MillisecondTime};
    }

    // Appends the entries one behind the other in a single byte buffer. AppendArchiveEventEntry
    // returning 0 counts as a failure here, so an entry that was not added shows up at once and
    // not later as a missing row.
    static std::vector<BYTE> EventBuffer(const std::vector<ArchiveEventFields>& entries)
    {
        std::vector<BYTE> buffer;
        for (const ArchiveEventFields& entry : entries)
            EXPECT_GT(AppendArchiveEventEntry(buffer, entry), 0u);
        return buffer;
    }

    // Logged and raised times differ in both seconds and ordinal, so swapped columns are noticed:
    // in milliseconds the event reads 1710074096002 for TIME and 1710074086001 for TIME_RISE.
    // Identifier and name are both filled in, and the key setting decides which of them is stored.
    // Callers use the event within the same full expression, so a temporary text still exists
    // while its entry is built.
    static ArchiveEventFields Event(LONG identifier, const char* name, const std::string& text)
    {
        ArchiveEventFields fields;
        fields.loggedSeconds = kTime;
        fields.loggedOrdinal = 2;
        fields.raisedSeconds = kTime - 10;
        fields.raisedOrdinal = 1;
        fields.identifier = identifier;
        fields.kind = 3;
        fields.state = ArchiveEvent::kStateCleared;
        fields.computerId = 9;
        fields.name = name;
        fields.text = text.c_str();
        return fields;
    }

    // The record count comes from the byte size divided by ArchiveRecord::kSize, so `records` must
    // hold whole records; an incomplete one at the end would be dropped by the division. An empty
    // block list is passed as a null pointer with length 0. What remains of the list is saved
    // after the write and before the transaction goes out of scope, for the wide table tests to
    // check.
    BOOL WriteValues(CKorvoDatabase& store, const std::vector<BYTE>& records, WORD type, WORD subCode,
                     std::vector<BYTE> blockList = {})
    {
        CArchiveTransaction transaction(
            records.data(), static_cast<DWORD>(records.size() / ArchiveRecord::kSize), type, subCode,
            blockList.empty() ? nullptr : blockList.data(), static_cast<int>(blockList.size()), FALSE);
        const BOOL written = store.WriteValues(&transaction);
        m_blockListLeft = static_cast<int>(transaction.m_blockList.GetSize());
        return written;
    }

    // Type and sub-code are fixed to the asynchronous values, and there is no block list. The
    // count is derived from the byte size as in WriteValues.
    BOOL WriteAsync(CKorvoDatabase& store, const std::vector<BYTE>& records)
    {
        CArchiveTransaction transaction(
            records.data(), static_cast<DWORD>(records.size() / ArchiveRecord::kSize),
            ArchiveRecord::kAsyncValues, ArchiveRecord::kAsyncValueTable, nullptr, 0, FALSE);
        return store.WriteAsyncValues(&transaction);
    }

    // Events are handed over by their size in bytes, not by a count as records are. An empty
    // vector gives size 0, which one of the edge cases relies on.
    BOOL WriteEvents(CKorvoDatabase& store, const std::vector<BYTE>& buffer)
    {
        CArchiveTransactionEvent transaction(buffer.data(), static_cast<DWORD>(buffer.size()), FALSE);
        return store.WriteEvents(&transaction);
    }

    // Entries left in the block list after the latest WriteValues: 0 when the store has used it
    // up, 1 when a list of one entry was refused. Each call of WriteValues overwrites it.
    int m_blockListLeft = 0;
};

// One layout of the archive tables: the settings that choose it, the CREATE TABLE texts made
// from the data source's types ("{T}" timestamp, "{F}" float, "{S}" smallint, "{I}" integer,
// "{B}" binary), and the rows that the same records give.
struct LayoutCase
{
    const char* title;
    // With 1, ID_PARAM holds the variable's name as char(38); with 0 it holds the number. Event
    // rows switch between name and identifier in the same way.
    DWORD keyByName;
    // With 1 the time columns are timestamps. Only with 0 do the seconds or milliseconds of the
    // next member show in the column type.
    DWORD timestampTime;
    BOOL milliseconds;
    // Turns the value table's columns and the time mark table's station into byte columns, except
    // for a time kept as a timestamp and a key kept as a name. In the event table only TIME, the
    // key and TIME_RISE can change.
    BOOL binary;
    const char* valueTable;
    const char* timeMarkTable;
    const char* eventTable;
    // How each selected column is read and turned into text, in the order of the SELECT list. It
    // must have as many entries as each row of `values` has cells; the mark and event pairs below
    // work the same way.
    std::vector<Cell> valueCells;
    Table values;
    std::vector<Cell> markCells;
    Table marks;
    std::vector<Cell> eventCells;
    Table events;
};

// Each case starts from dropped tables, lets the store create its own, writes three values, two
// time marks and one event, and reads all of them back. The same records go through every layout,
// so differences between the expected rows come from the settings alone.
TEST_P(KorvoDatabaseWriteTest, EveryLayoutWritesTheRecordsExactly)
{
    const std::string stamp = "2024-03-10 12:34:56";
    const std::string raised = "2024-03-10 12:34:46";
    // The double nearest to 1e-7, printed with 17 significant digits. A value narrowed to a 4-byte
    // float on the way would print differently, so this cell shows that the float columns receive
    // the full double. In the binary layouts the value is a 4-byte float, and the same number
    // reads 33D6BF95.
    const std::string tenthMillionth = "9.9999999999999995e-08";
    // The time cells follow from kTime and the ordinal 5 given to the values. Seconds and
    // timestamps drop the ordinal; milliseconds give 1710074096 * 1000 + 5 = 1710074096005; binary
    // milliseconds put two bytes for the ordinal behind the four for the seconds, 65EDA8F0 and
    // 0005. Binary keys are four bytes, so 42 is 0000002A, and 1.0 as a float is 3F800000.
    const LayoutCase cases[] = {
        {"rows keyed by name, times as timestamps (the defaults)",
         1,
         1,
         FALSE,
         FALSE,
         "CREATE TABLE %s ( TIME {T}, ID_PARAM char(38), VALUE {F}, VALIDITY {S} )",
         "CREATE TABLE %s ( TIME {T}, ID_PARAM char(38), ID_STATION {I} )",
         "CREATE TABLE %s ( TIME {T}, ID_TAG_ID_EVENT char(2049), TEXT char(255), TYPE {S}, STATUS {S}, "
         "ID_COMPUTER {I}, TIME_RISE {T} )",
         {Cell::Stamp, Cell::Name, Cell::Double, Cell::Long},
         {{stamp, "P1", "1", "1"}, {stamp, "P2", tenthMillionth, "1"}, {stamp, "P3", "0", "0"}},
         {Cell::Stamp, Cell::Name, Cell::Long},
         {{stamp, "P1", "9"}, {stamp, "", "9"}},
         {Cell::Stamp, Cell::Name, Cell::Name, Cell::Long, Cell::Long, Cell::Long, Cell::Stamp},
         {{stamp, "EV1", kText, "3", "1", "9", raised}}},
        {"rows keyed by number, times in seconds",
         0,
         0,
         FALSE,
         FALSE,
         "CREATE TABLE %s ( TIME {I}, ID_PARAM {I}, VALUE {F}, VALIDITY {S} )",
         "CREATE TABLE %s ( TIME {I}, ID_PARAM {I}, ID_STATION {I} )",
         "CREATE TABLE %s ( TIME {I}, ID_TAG_ID_EVENT {I}, TEXT char(255), TYPE {S}, STATUS {S}, "
         "ID_COMPUTER {I}, TIME_RISE {I} )",
         {Cell::Long, Cell::Long, Cell::Double, Cell::Long},
         {{"1710074096", "42", "1", "1"},
          {"1710074096", "43", tenthMillionth, "1"},
          {"1710074096", "44", "0", "0"}},
         {Cell::Long, Cell::Long, Cell::Long},
         {{"1710074096", "42", "9"}, {"1710074096", "0", "9"}},
         {Cell::Long, Cell::Long, Cell::Name, Cell::Long, Cell::Long, Cell::Long, Cell::Long},
         {{"1710074096", "7", kText, "3", "1", "9", "1710074086"}}},
        {"rows keyed by name, times in milliseconds",
         1,
         0,
         TRUE,
         FALSE,
         "CREATE TABLE %s ( TIME {F}, ID_PARAM char(38), VALUE {F}, VALIDITY {S} )",
         "CREATE TABLE %s ( TIME {F}, ID_PARAM char(38), ID_STATION {I} )",
         "CREATE TABLE %s ( TIME {F}, ID_TAG_ID_EVENT char(2049), TEXT char(255), TYPE {S}, STATUS {S}, "
         "ID_COMPUTER {I}, TIME_RISE {F} )",
         {Cell::Double, Cell::Name, Cell::Double, Cell::Long},
         {{"1710074096005", "P1", "1", "1"},
          {"1710074096005", "P2", tenthMillionth, "1"},
          {"1710074096005", "P3", "0", "0"}},
         {Cell::Double, Cell::Name, Cell::Long},
         {{"1710074096005", "P1", "9"}, {"1710074096005", "", "9"}},
         {Cell::Double, Cell::Name, Cell::Name, Cell::Long, Cell::Long, Cell::Long, Cell::Double},
         {{"1710074096002", "EV1", kText, "3", "1", "9", "1710074086001"}}},
        {"binary records keyed by number, times in seconds",
         0,
         0,
         FALSE,
         TRUE,
         "CREATE TABLE %s ( TIME {B}, ID_PARAM {B}, VALUE {B}, VALIDITY {B} )",
         "CREATE TABLE %s ( TIME {B}, ID_PARAM {B}, ID_STATION {B} )",
         "CREATE TABLE %s ( TIME {B}, ID_TAG_ID_EVENT {B}, TEXT char(255), TYPE {S}, STATUS {S}, "
         "ID_COMPUTER {I}, TIME_RISE {B} )",
         {Cell::Bytes, Cell::Bytes, Cell::Bytes, Cell::Bytes},
         {{"65EDA8F0", "0000002A", "3F800000", "01"},
          {"65EDA8F0", "0000002B", "33D6BF95", "01"},
          {"65EDA8F0", "0000002C", "00000000", "00"}},
         {Cell::Bytes, Cell::Bytes, Cell::Bytes},
         {{"65EDA8F0", "0000002A", "00000009"}, {"65EDA8F0", "00000000", "00000009"}},
         {Cell::Bytes, Cell::Bytes, Cell::Name, Cell::Long, Cell::Long, Cell::Long, Cell::Bytes},
         {{"65EDA8F0", "00000007", kText, "3", "1", "9", "65EDA8E6"}}},
        {"binary records keyed by number, times in milliseconds",
         0,
         0,
         TRUE,
         TRUE,
         "CREATE TABLE %s ( TIME {B}, ID_PARAM {B}, VALUE {B}, VALIDITY {B} )",
         "CREATE TABLE %s ( TIME {B}, ID_PARAM {B}, ID_STATION {B} )",
         "CREATE TABLE %s ( TIME {B}, ID_TAG_ID_EVENT {B}, TEXT char(255), TYPE {S}, STATUS {S}, "
         "ID_COMPUTER {I}, TIME_RISE {B} )",
         {Cell::Bytes, Cell::Bytes, Cell::Bytes, Cell::Bytes},
         {{"65EDA8F00005", "0000002A", "3F800000", "01"},
          {"65EDA8F00005", "0000002B", "33D6BF95", "01"},
          {"65EDA8F00005", "0000002C", "00000000", "00"}},
         {Cell::Bytes, Cell::Bytes, Cell::Bytes},
         {{"65EDA8F00000", "0000002A", "00000009"}, {"65EDA8F00000", "00000000", "00000009"}},
         {Cell::Bytes, Cell::Bytes, Cell::Name, Cell::Long, Cell::Long, Cell::Long, Cell::Bytes},
         {{"65EDA8F00002", "00000007", kText, "3", "1", "9", "65EDA8E60001"}}},
        {"binary records keyed by name, times as timestamps",
         1,
         1,
         FALSE,
         TRUE,
         "CREATE TABLE %s ( TIME {T}, ID_PARAM char(38), VALUE {B}, VALIDITY {B} )",
         "CREATE TABLE %s ( TIME {T}, ID_PARAM char(38), ID_STATION {B} )",
         "CREATE TABLE %s ( TIME {T}, ID_TAG_ID_EVENT char(2049), TEXT char(255), TYPE {S}, STATUS {S}, "
         "ID_COMPUTER {I}, TIME_RISE {T} )",
         {Cell::Stamp, Cell::Name, Cell::Bytes, Cell::Bytes},
         {{stamp, "P1", "3F800000", "01"}, {stamp, "P2", "33D6BF95", "01"}, {stamp, "P3", "00000000", "00"}},
         {Cell::Stamp, Cell::Name, Cell::Bytes},
         {{stamp, "P1", "00000009"}, {stamp, "", "00000009"}},
         {Cell::Stamp, Cell::Name, Cell::Name, Cell::Long, Cell::Long, Cell::Long, Cell::Stamp},
         {{stamp, "EV1", kText, "3", "1", "9", raised}}},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Without this the tables of the previous case would still be there with other column
        // types, and the first Connect would have nothing to create.
        for (const char* table : {"ARCHIVE", "ARCHSYN", "ARCHIV_S"})
            Exec(std::string("DROP TABLE IF EXISTS ") + table);
        // All the settings that affect the layout are assigned in each case, because m_settings
        // lives on from one case to the next. Time marks and events are switched on so that their
        // kinds are set up and get tables too.
        m_settings.KeyByName = c.keyByName;
        m_settings.TimestampTime = c.timestampTime;
        m_settings.MillisecondTime = c.milliseconds;
        m_settings.BinaryRecords = c.binary;
        m_settings.ArchiveTimeMarks = TRUE;
        m_settings.ArchiveEvents = TRUE;

        std::map<int, std::string> created;
        auto store = StoreWithTables(created);
        // The texts are compared with "%s" still in them, so the check covers the layout without
        // depending on a table name.
        EXPECT_EQ(created[CKorvoDatabase::kValueKind], Types(c.valueTable));
        EXPECT_EQ(created[CKorvoDatabase::kTimeMarkKind], Types(c.timeMarkTable));
        EXPECT_EQ(created[CKorvoDatabase::kEventKind], Types(c.eventTable));
        // These statements are the same for every case: the settings change the column types and
        // the form of the bound data, but neither the names nor the order of the columns.
        EXPECT_EQ(store->GetInsertText(CKorvoDatabase::kValueKind),
                  "INSERT INTO %s ( TIME, ID_PARAM, VALUE, VALIDITY) VALUES(?,?,?,?)");
        EXPECT_EQ(store->GetInsertText(CKorvoDatabase::kTimeMarkKind),
                  "INSERT INTO %s ( TIME, ID_PARAM, ID_STATION) VALUES(?,?,?)");
        // The first "%s" is part of the index name and the second is the table. ID_PARAM comes
        // before TIME, the same order as the primary keys in the edge cases.
        EXPECT_EQ(store->GetIndexText(), "CREATE INDEX XAK1%s ON %s (ID_PARAM asc, TIME asc)");

        const ArchiveRecordLayout layout = Layout(m_settings);
        // Every record carries both a name and a number, such as "P1" and 42, and the key setting
        // decides which one reaches the row. The third value is 0.0 and invalid, so the validity
        // column is seen with both of its states.
        EXPECT_TRUE(WriteValues(*store,
                                BuildRecords({ValueFields(kValueBlock, kTime, 5, "P1", 42, 1.0, TRUE),
                                              ValueFields(kValueBlock, kTime, 5, "P2", 43, 1e-7, TRUE),
                                              ValueFields(kValueBlock, kTime, 5, "P3", 44, 0.0, FALSE)},
                                             layout),
                                kValueBlock, ArchiveRecord::kValueTables));
        // A mark that belongs to a variable keeps its key, while the one written after it has an
        // empty name and number 0. Both carry station 9 and land in ARCHSYN. In the binary
        // millisecond layout their time is expected as 65EDA8F00000, with ordinal bytes of zero
        // although the records are built with ordinal 5; in the float layout the 5 is kept.
        EXPECT_TRUE(WriteValues(
            *store,
            BuildRecords({ValueFields(ArchiveRecord::kTimeMarkSet, kTime, 5, "P1", 42, 0.0, TRUE, 9)},
                         layout),
            ArchiveRecord::kTimeMarkSet, ArchiveRecord::kTimeMarkTable));
        EXPECT_TRUE(WriteValues(
            *store,
            BuildRecords({ValueFields(ArchiveRecord::kTimeMark, kTime, 5, "", 0, 0.0, TRUE, 9)}, layout),
            ArchiveRecord::kTimeMark, ArchiveRecord::kTimeMarkTable));
        EXPECT_TRUE(WriteEvents(*store, EventBuffer({Event(7, "EV1", kText)})));

        // The columns are named in the SELECT instead of using "*", so the cells line up with
        // valueCells whatever the order inside the table.
        EXPECT_EQ(Sorted(Rows("SELECT TIME, ID_PARAM, VALUE, VALIDITY FROM ARCHIVE", c.valueCells)),
                  Sorted(c.values));
        EXPECT_EQ(Sorted(Rows("SELECT TIME, ID_PARAM, ID_STATION FROM ARCHSYN", c.markCells)),
                  Sorted(c.marks));
        // Only one event was written, so the rows need no sorting.
        EXPECT_EQ(
            Rows("SELECT TIME, ID_TAG_ID_EVENT, TEXT, TYPE, STATUS, ID_COMPUTER, TIME_RISE FROM ARCHIV_S",
                 c.eventCells),
            c.events);
        // No write of the case may have raised the values' error indicator; the time marks go
        // through the same WriteValues.
        EXPECT_EQ(m_frame.m_archiveErrorIndicator[kArchiveValues].load(), 0);
    }
}

// One edge case of writing: its tables and settings, and what it checks.
struct WriteCase
{
    const char* title;
    std::vector<const char*> tables; // DDL, "@" for the timestamp type
    // May be null, in which case the case runs with default settings. It is applied before the
    // store is made.
    std::function<void(ArchiveSettings&)> settings;
    // Receives a store that is already connected to the tables of the case, and does the writing
    // and all the checks itself.
    std::function<void(CKorvoDatabase&)> check;
};

// The tables are written out here and not taken from the store, so a case can add keys and
// constraints or leave a table out. Each case gets fresh tables, fresh settings and a store of its
// own.
TEST_P(KorvoDatabaseWriteTest, EdgeCasesOfWriting)
{
    // Has no primary key, so nothing in this table refuses a repeated row. Cases that need rows
    // refused bring their own DDL.
    const char* valueTable =
        "CREATE TABLE ARCHIVE (TIME @, ID_PARAM varchar(38), VALUE float, VALIDITY smallint)";
    // Builds one valid record per name, all with the same time and the value 1.5, and with numbers
    // counted up from 1. The names must differ for the rows to have different keys, as in
    // block({"P1", "P4"}).
    const auto block = [](std::initializer_list<const char*> names, LONGLONG seconds = kTime) {
        std::vector<ArchiveValueFields> fields;
        LONG number = 1;
        for (const char* name : names)
            fields.push_back(ValueFields(kValueBlock, seconds, 1, name, number++, 1.5, TRUE));
        return BuildRecords(fields);
    };
    // The lambdas refer to `block` and the fixture by reference, which holds because they run
    // inside this function, in the loop at its end.
    const WriteCase cases[] = {
        {"a transaction of no records writes nothing and clears the indicator",
         {valueTable},
         nullptr,
         [&, this](CKorvoDatabase& store) {
             // Set to 1 beforehand, since an indicator that was 0 all along would not show that
             // the empty transaction clears it.
             this->m_frame.m_archiveErrorIndicator[kArchiveValues] = 1;
             EXPECT_TRUE(this->WriteValues(store, {}, kValueBlock, ArchiveRecord::kValueTables));
             EXPECT_EQ(this->m_frame.m_archiveErrorIndicator[kArchiveValues].load(), 0);
             EXPECT_EQ(this->Count("ARCHIVE"), 0);
         }},
        {"a transaction written twice leaves one row per record and says each row once",
         {"CREATE TABLE ARCHIVE (TIME @, ID_PARAM varchar(38), VALUE float, VALIDITY smallint, "
          "PRIMARY KEY (ID_PARAM, TIME))"},
         nullptr,
         [&, this](CKorvoDatabase& store) {
             // The second write meets the primary key for all three rows. It still counts as
             // written, and the log grows by one entry per refused row, 3 here, which is why the
             // count is taken between the two writes.
             const std::vector<BYTE> records = block({"P1", "P2", "P3"});
             EXPECT_TRUE(this->WriteValues(store, records, kValueBlock, ArchiveRecord::kValueTables));
             const int before = this->m_log.Count();
             EXPECT_TRUE(this->WriteValues(store, records, kValueBlock, ArchiveRecord::kValueTables));
             EXPECT_EQ(this->Count("ARCHIVE"), 3);
             EXPECT_EQ(this->m_log.Count() - before, 3) << this->m_log.Text();
             // A transaction of which only some rows are there writes the others.
             EXPECT_TRUE(
                 this->WriteValues(store, block({"P1", "P4"}), kValueBlock, ArchiveRecord::kValueTables));
             // P1 was there already and only P4 is new, so 3 rows become 4; a duplicate must not
             // take the other rows of its transaction with it.
             EXPECT_EQ(this->Count("ARCHIVE"), 4);
         }},
        {"a row the table refuses otherwise fails the transaction, and none of its rows stays",
         {"CREATE TABLE ARCHIVE (TIME @, ID_PARAM varchar(38) NOT NULL, VALUE float CHECK (VALUE < 100), "
          "VALIDITY smallint)"},
         nullptr,
         [&, this](CKorvoDatabase& store) {
             // The second record is overwritten in place at offset kSize, which works because both
             // buffers are built with the same default layout. Its value 500 breaks CHECK (VALUE <
             // 100), while P1 before it and P3 behind it are acceptable. An empty table afterwards
             // therefore means that P1 was rolled back and P3 was not written on its own.
             std::vector<BYTE> records = block({"P1", "P2", "P3"});
             std::vector<BYTE> high =
                 BuildRecords({ValueFields(kValueBlock, kTime, 1, "P2", 2, 500.0, TRUE)});
             std::copy(high.begin(), high.end(), records.begin() + ArchiveRecord::kSize);
             this->m_frame.m_archiveErrorIndicator[kArchiveValues] = 0;
             EXPECT_FALSE(this->WriteValues(store, records, kValueBlock, ArchiveRecord::kValueTables));
             EXPECT_EQ(this->Count("ARCHIVE"), 0);
             const std::string text = this->m_log.Text();
             EXPECT_NE(text.find("ODBC Error, "), std::string::npos) << text;
             // The two databases word the refusal differently, so each driver's own phrase is
             // looked for. Finding it shows that the database's message reaches the log, not just
             // the store's prefix.
             EXPECT_NE(text.find(this->IsPostgreSql() ? "check constraint" : "CHECK constraint failed"),
                       std::string::npos)
                 << text;
             // The insert's failure leaves the indicator to the writer's backup.
             EXPECT_EQ(this->m_frame.m_archiveErrorIndicator[kArchiveValues].load(), 0);
         }},
        {"with time marks on and their table missing, values are refused too",
         {valueTable},
         [](ArchiveSettings& s) { s.ArchiveTimeMarks = TRUE; },
         [&, this](CKorvoDatabase& store) {
             // ARCHIVE itself exists and could take the row, but the write is refused as a whole
             // and the indicator goes to 1. This differs from the failed insert above, which
             // leaves the indicator alone.
             EXPECT_FALSE(this->WriteValues(store, block({"P1"}), kValueBlock, ArchiveRecord::kValueTables));
             EXPECT_EQ(this->m_frame.m_archiveErrorIndicator[kArchiveValues].load(), 1);
             EXPECT_EQ(this->Count("ARCHIVE"), 0);
         }},
        {"a second value table missing without wide tables leaves the first in use",
         {"CREATE TABLE A (TIME @, ID_PARAM varchar(38), VALUE float, VALIDITY smallint)"},
         [](ArchiveSettings& s) {
             // The default list is emptied first, so that only A and B are configured; B is never
             // created. With wide tables a missing table refuses the values instead, which
             // AMissingWideTableRefusesTheValues checks.
             s.ValueTables.RemoveAll();
             s.ValueTables.Add("A");
             s.ValueTables.Add("B");
         },
         [&, this](CKorvoDatabase& store) {
             EXPECT_TRUE(this->WriteValues(store, block({"P1"}), kValueBlock, ArchiveRecord::kValueTables));
             EXPECT_EQ(this->Count("A"), 1);
         }},
        {"more records than one batch holds",
         {valueTable},
         [](ArchiveSettings& s) { s.ValuesPerTransaction = 7; },
         [&, this](CKorvoDatabase& store) {
             // 150 is 21 times 7 with 3 over, so the last part is shorter than the setting of 7. A
             // store that wrote only full parts would leave 147 rows.
             std::vector<ArchiveValueFields> fields;
             for (int i = 0; i < 150; ++i)
                 fields.push_back(ValueFields(ArchiveRecord::kTimeMarkSet, kTime, 1,
                                              ("V" + std::to_string(i)).c_str(), i, 0.0, TRUE));
             EXPECT_TRUE(
                 this->WriteValues(store, BuildRecords(fields), kValueBlock, ArchiveRecord::kValueTables));
             EXPECT_EQ(this->Count("ARCHIVE"), 150);
         }},
        {"transactions of every size around the statements' row counts write each row once, in place",
         {"CREATE TABLE ARCHIVE (TIME @, ID_PARAM varchar(38), VALUE float, VALIDITY smallint, "
          "PRIMARY KEY (ID_PARAM, TIME))"},
         [](ArchiveSettings& s) { s.ValuesPerTransaction = 600; },
         [&, this](CKorvoDatabase& store) {
             // The sizes lie on both sides of 256 and just above twice that, 513, where an error
             // in splitting the rows would lose or repeat some. 1100 is also more than the 600 set
             // for one transaction.
             for (const int count : {1, 2, 3, 7, 255, 256, 257, 300, 513, 1100})
             {
                 SCOPED_TRACE(count);
                 // The rows of a smaller count come up again in the larger ones. If they stayed,
                 // they could stand in for rows that this round failed to write.
                 this->Exec("DELETE FROM ARCHIVE");
                 std::vector<ArchiveValueFields> fields;
                 Table expected;
                 for (int i = 0; i < count; ++i)
                 {
                     const std::string name = "V" + std::to_string(i);
                     // Value and validity both depend on i, so data bound to the wrong row is
                     // noticed. For i = 7 the row is V7 with 1.75 and valid; for i = 10 it is V10
                     // with 2.5 and invalid, since 10 is a multiple of 5. The time cycles over
                     // three seconds.
                     fields.push_back(
                         ValueFields(kValueBlock, kTime + i % 3, 1, name.c_str(), i, i * 0.25, i % 5 != 0));
                     char value[32];
                     // Multiples of 0.25 are exact in binary, so 17 digits print them without
                     // rounding noise: i = 7 gives "1.75", the same text the double cell gives
                     // when read back.
                     std::snprintf(value, sizeof value, "%.17g", i * 0.25);
                     expected.push_back({name, value, i % 5 != 0 ? "1" : "0"});
                 }
                 EXPECT_TRUE(
                     this->WriteValues(store, BuildRecords(fields), kValueBlock, ArchiveRecord::kValueTables))
                     << this->m_log.Text();
                 Table rows = this->Rows("SELECT ID_PARAM, VALUE, VALIDITY FROM ARCHIVE",
                                         {Cell::Text, Cell::Double, Cell::Long});
                 EXPECT_EQ(Sorted(rows), Sorted(expected));
             }
         }},
        {"rows already there anywhere in a large transaction are said once each; the rest is written",
         {"CREATE TABLE ARCHIVE (TIME @, ID_PARAM varchar(38), VALUE float, VALIDITY smallint, "
          "PRIMARY KEY (ID_PARAM, TIME))"},
         [](ArchiveSettings& s) { s.ValuesPerTransaction = 600; },
         [&, this](CKorvoDatabase& store) {
             // Covers the numbers from `first` up to but not including `last`, all with one time,
             // so equal numbers in two calls give the same key.
             const auto records = [](int first, int last) {
                 std::vector<ArchiveValueFields> fields;
                 for (int i = first; i < last; ++i)
                     fields.push_back(
                         ValueFields(kValueBlock, kTime, 1, ("V" + std::to_string(i)).c_str(), i, 1.0, TRUE));
                 return BuildRecords(fields);
             };
             // Puts V290, V291 and V292 in place first. The large write then has 400 rows, of
             // which 397 are new and 3 collide well inside the transaction. The total must be 400
             // and the log must grow by exactly 3, so finding the duplicates must not report or
             // lose their neighbours.
             EXPECT_TRUE(this->WriteValues(store, records(290, 293), kValueBlock, ArchiveRecord::kValueTables));
             const int before = this->m_log.Count();
             EXPECT_TRUE(this->WriteValues(store, records(0, 400), kValueBlock, ArchiveRecord::kValueTables));
             EXPECT_EQ(this->Count("ARCHIVE"), 400);
             EXPECT_EQ(this->m_log.Count() - before, 3) << this->m_log.Text();
         }},
        {"an event buffer of no bytes writes nothing",
         {"CREATE TABLE ARCHIV_S (TIME @, ID_TAG_ID_EVENT varchar(2049), TEXT varchar(2049), TYPE smallint, "
          "STATUS smallint, ID_COMPUTER integer, TIME_RISE @)"},
         [](ArchiveSettings& s) {
             // Values are switched off because this case creates no ARCHIVE table.
             s.ArchiveValues = FALSE;
             s.ArchiveEvents = TRUE;
         },
         [&, this](CKorvoDatabase& store) {
             // Raised beforehand for the same reason as in the case without records: the empty
             // buffer must clear it, and the events have an indicator of their own.
             this->m_frame.m_archiveErrorIndicator[kArchiveEvents] = 1;
             EXPECT_TRUE(this->WriteEvents(store, {}));
             EXPECT_EQ(this->m_frame.m_archiveErrorIndicator[kArchiveEvents].load(), 0);
             EXPECT_EQ(this->Count("ARCHIV_S"), 0);
         }},
        {"an event without a name is keyed by an empty text; long texts stay whole",
         {"CREATE TABLE ARCHIV_S (TIME @, ID_TAG_ID_EVENT varchar(2049), TEXT varchar(2049), TYPE smallint, "
          "STATUS smallint, ID_COMPUTER integer, TIME_RISE @)"},
         [](ArchiveSettings& s) {
             s.ArchiveValues = FALSE;
             s.ArchiveEvents = TRUE;
         },
         [&, this](CKorvoDatabase& store) {
             // Longer than the char(255) of the store's own event table but within the
             // varchar(2049) of this one, so any shortening would come from the writing and not
             // from the column.
             const std::string longText(1500, 'x');
             EXPECT_TRUE(
                 this->WriteEvents(store, EventBuffer({Event(1, "", "short"), Event(2, "E2", longText)})));
             EXPECT_EQ(
                 Sorted(this->Rows("SELECT ID_TAG_ID_EVENT, TEXT FROM ARCHIV_S", {Cell::Text, Cell::Text})),
                 Sorted({{"", "short"}, {"E2", longText}}));
         }},
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Drops every table that any of the cases can have made, including A and B, because a
        // leftover table would turn a case about a missing one into a different test.
        for (const char* table : {"ARCHIVE", "ARCHSYN", "ARCHIV_S", "A", "B"})
            Exec(std::string("DROP TABLE IF EXISTS ") + table);
        // The loop variable is a std::string copied from the literal, so the placeholders can be
        // replaced in it. The inner loop ends because the replacement contains no "@".
        for (std::string ddl : c.tables)
        {
            for (std::size_t at; (at = ddl.find('@')) != std::string::npos;)
                ddl.replace(at, 1, IsPostgreSql() ? "timestamp" : "TIMESTAMP");
            Exec(ddl);
        }
        // Starting from defaults keeps one case's changes away from the next. It also clears the
        // data source name, which must be set again before the store is made.
        m_settings = ArchiveSettings();
        m_settings.DataSourceName = m_dsn.c_str();
        // Calling an empty std::function would throw, and several cases pass nullptr.
        if (c.settings)
            c.settings(m_settings);
        auto store = MakeStore();
        // A failed connection ends the whole test here and the cases after it do not run, since no
        // check would mean anything without a connection.
        ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
        c.check(*store);
    }
}

// ---- Asynchronous values

class KorvoDatabaseAsyncTest : public KorvoDatabaseWriteTest
{
protected:
    // Each tuple is name, number, seconds, value and validity; the ordinal is 0 throughout. The
    // layout is taken from m_settings at the time of the call, so a test must finish its settings
    // before building records.
    std::vector<BYTE>
    Async(std::initializer_list<std::tuple<const char*, LONG, LONGLONG, double, BOOL>> values)
    {
        std::vector<ArchiveValueFields> fields;
        for (const auto& [name, number, seconds, value, valid] : values)
            fields.push_back(
                ValueFields(ArchiveRecord::kAsyncValues, seconds, 0, name, number, value, valid));
        return BuildRecords(fields, Layout(m_settings));
    }
    // Without values there is no need for an ARCHIVE table, so these tests create ARCHASYN alone.
    void OnlyAsync()
    {
        m_settings.ArchiveValues = FALSE;
        m_settings.ArchiveAsyncValues = TRUE;
    }
};

TEST_P(KorvoDatabaseAsyncTest, WithoutItsProcedureAValueUpdatesItsRowOrAddsOne)
{
    OnlyAsync();
    // Keyed by name with timestamps: ASYN_UPSERT_DN is looked up, never called.
    Exec(std::string("CREATE TABLE ARCHASYN (TIME ") + (IsPostgreSql() ? "timestamp" : "TIMESTAMP") +
         ", ID_PARAM varchar(38), VALUE float, VALIDITY smallint)");
    // The missing procedure does not make Connect fail. It is noted in the log, and the settings
    // still select kUpsertDN, so the selection by itself does not tell whether the procedure
    // exists.
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    EXPECT_NE(m_log.Text().find("no procedure ASYN_UPSERT_DN"), std::string::npos);
    EXPECT_EQ(store->GetSelectedUpsert(), CKorvoDatabase::kUpsertDN);
    // The parameters come as value, validity, time and key, unlike the insert, which starts with
    // the time. Binding has to follow this order.
    EXPECT_EQ(store->GetAsyncUpdateText(),
              "update ARCHASYN set VALUE= ? , VALIDITY=? where TIME=?  and ID_PARAM= ?");

    // Both rows are new, so their updates find nothing and they are inserted. The second
    // transaction mixes the two ways: P1 has the same time and name and is changed to 3.5 and
    // invalid, while P3 is added. Three rows must remain, not four.
    EXPECT_TRUE(WriteAsync(*store, Async({{"P1", 1, kTime, 1.5, TRUE}, {"P2", 2, kTime, 2.5, TRUE}})));
    EXPECT_TRUE(WriteAsync(*store, Async({{"P1", 1, kTime, 3.5, FALSE}, {"P3", 3, kTime + 1, 4.5, TRUE}})));
    EXPECT_EQ(Sorted(Rows("SELECT TIME, ID_PARAM, VALUE, VALIDITY FROM ARCHASYN",
                          {Cell::Stamp, Cell::Text, Cell::Double, Cell::Long})),
              Sorted({{"2024-03-10 12:34:56", "P1", "3.5", "0"},
                      {"2024-03-10 12:34:56", "P2", "2.5", "1"},
                      {"2024-03-10 12:34:57", "P3", "4.5", "1"}}));
    EXPECT_EQ(m_frame.m_archiveErrorIndicator[kArchiveAsyncValues].load(), 0);
}

// The update looks for its row by comparing a floating-point TIME for equality. Whole milliseconds
// such as 1710074096000 are far below 2 to the power of 53 and therefore exact in a double, so the
// match works as long as insert and update compute the time alike. A mismatch would show as a
// second row.
TEST_P(KorvoDatabaseAsyncTest, InMillisecondsTheUpdateFindsTheRowTheInsertMade)
{
    OnlyAsync();
    m_settings.KeyByName = 0;
    m_settings.TimestampTime = 0;
    m_settings.MillisecondTime = TRUE;
    Exec("CREATE TABLE ARCHASYN (TIME float, ID_PARAM integer, VALUE float, VALIDITY smallint)");
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    EXPECT_TRUE(WriteAsync(*store, Async({{"P1", 7, kTime, 1.25, TRUE}})));
    EXPECT_TRUE(WriteAsync(*store, Async({{"P1", 7, kTime, 2.25, TRUE}})));
    EXPECT_EQ(Rows("SELECT TIME, ID_PARAM, VALUE FROM ARCHASYN", {Cell::Double, Cell::Long, Cell::Double}),
              (Table{{"1710074096000", "7", "2.25"}}));
}

// Keyed by number with timestamps: ASYN_UPSERT_DI where the database has it (the PostgreSQL
// function the scripts install), the update and insert of the store where not (SQLite).
// Both give the same rows.
TEST_P(KorvoDatabaseAsyncTest, TheProcedureAndTheStoresOwnUpsertGiveTheSameRows)
{
    OnlyAsync();
    m_settings.KeyByName = 0;
    // The installation brings the functions and an ARCHASYN table of its own. That table is
    // dropped so that the one made below, with the column types this test needs, can take its
    // place.
    if (IsPostgreSql())
    {
        InstallPostgreSqlArchive();
        Exec("DROP TABLE ARCHASYN");
    }
    Exec(std::string("CREATE TABLE ARCHASYN (TIME ") + (IsPostgreSql() ? "timestamp" : "TIMESTAMP") +
         ", ID_PARAM integer, VALUE float, VALIDITY smallint)");
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    EXPECT_EQ(store->GetSelectedUpsert(), CKorvoDatabase::kUpsertDI);
    // The selection is the same for both drivers and only the presence differs, which decides the
    // way the values take. The comparison with FALSE turns the BOOL into a bool to match
    // IsPostgreSql().
    EXPECT_EQ(store->IsUpsertPresent(CKorvoDatabase::kUpsertDI) != FALSE, IsPostgreSql());

    EXPECT_TRUE(WriteAsync(*store, Async({{"P1", 42, kTime, 1.5, TRUE}, {"P2", 43, kTime, 1e-7, TRUE}})));
    // The first record has the time and number of an existing row and replaces its value. The
    // second has the same number one second later, so it is a new row: time and number form the
    // key together. The result is three rows.
    EXPECT_TRUE(
        WriteAsync(*store, Async({{"P1", 42, kTime, -3.75, FALSE}, {"P1", 42, kTime + 1, 5.0, TRUE}})));
    EXPECT_EQ(Sorted(Rows("SELECT TIME, ID_PARAM, VALUE, VALIDITY FROM ARCHASYN",
                          {Cell::Stamp, Cell::Long, Cell::Double, Cell::Long})),
              Sorted({{"2024-03-10 12:34:56", "42", "-3.75", "0"},
                      {"2024-03-10 12:34:56", "43", "9.9999999999999995e-08", "1"},
                      {"2024-03-10 12:34:57", "42", "5", "1"}}));
}

// Unlike the other layouts, binary records have no update and insert to fall back on, so the
// outcome depends on the driver: refused on SQLite, written through the function on PostgreSQL.
TEST_P(KorvoDatabaseAsyncTest, BinaryRecordsNeedTheirProcedure)
{
    OnlyAsync();
    m_settings.KeyByName = 0;
    m_settings.TimestampTime = 0;
    m_settings.BinaryRecords = TRUE;
    if (IsPostgreSql())
    {
        InstallPostgreSqlArchive();
        Exec("DROP TABLE ARCHASYN");
    }
    // All four columns are bytes, VALIDITY included, as in the store's own binary layout with keys
    // by number.
    Exec(std::string("CREATE TABLE ARCHASYN (TIME ") + (IsPostgreSql() ? "bytea" : "varbinary") +
         ", ID_PARAM " + (IsPostgreSql() ? "bytea" : "varbinary") + ", VALUE " +
         (IsPostgreSql() ? "bytea" : "varbinary") + ", VALIDITY " + (IsPostgreSql() ? "bytea" : "varbinary") +
         ")");
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    EXPECT_EQ(store->GetSelectedUpsert(), CKorvoDatabase::kUpsertH);
    // Same time and number with another value, so the second write must change the row of the
    // first.
    const std::vector<BYTE> first = Async({{"P1", 42, kTime, 1.0, TRUE}});
    const std::vector<BYTE> second = Async({{"P1", 42, kTime, 2.5, TRUE}});
    if (!IsPostgreSql())
    {
        // Every transaction says why it cannot be written.
        EXPECT_FALSE(WriteAsync(*store, first));
        // Repeated to show that the reason is logged for each transaction and not only for the
        // first. The second search below starts one character past the first hit, so it succeeds
        // only if the message is there twice.
        EXPECT_FALSE(WriteAsync(*store, second));
        const std::string text = m_log.Text();
        const std::string message =
            "Asynchronous values were not written: the procedure ASYN_UPSERT_H is missing.";
        EXPECT_NE(text.find(message), std::string::npos) << text;
        EXPECT_NE(text.find(message, text.find(message) + 1), std::string::npos) << text;
        EXPECT_EQ(m_frame.m_archiveErrorIndicator[kArchiveAsyncValues].load(), 1);
        EXPECT_EQ(Count("ARCHASYN"), 0);
        return;
    }
    EXPECT_TRUE(WriteAsync(*store, first));
    EXPECT_EQ(Rows("SELECT TIME, ID_PARAM, VALUE, VALIDITY FROM ARCHASYN",
                   {Cell::Bytes, Cell::Bytes, Cell::Bytes, Cell::Bytes}),
              (Table{{"65EDA8F0", "0000002A", "3F800000", "01"}}));
    // Still a single row afterwards, now with 40200000, which is 2.5 as a 4-byte float. A second
    // row would mean that the function had inserted where it should have updated.
    EXPECT_TRUE(WriteAsync(*store, second));
    EXPECT_EQ(Rows("SELECT VALUE FROM ARCHASYN", {Cell::Bytes}), (Table{{"40200000"}}));
}

// ---- Wide value tables

class KorvoDatabaseWideTest : public KorvoDatabaseWriteTest
{
protected:
    void SetUp() override
    {
        KorvoDatabaseWriteTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before the fixture is used further.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_settings.WideValueTables = TRUE;
        // The order matters: the position in ValueTables is the index that m_wideTables and the
        // block lists use, so 0 is ARCHIVE and 1 is WIDE2.
        m_settings.ValueTables.RemoveAll();
        m_settings.ValueTables.Add("ARCHIVE");
        m_settings.ValueTables.Add("WIDE2");
        // Lists each table's variables in the order their records take in a group. "BAD-NAME"
        // contains a hyphen and cannot be a plain column name, yet it belongs to table 0, so a
        // full group for that table has three records.
        m_frame.m_wideTables = {{{"P1", 1}, {"P2", 2}, {"BAD-NAME", 3}}, {{"P3", 4}}};
    }

    // A group's records, one per variable of the table, with the group's time.
    static std::vector<ArchiveValueFields> Group(LONGLONG seconds, WORD ordinal,
                                                 std::initializer_list<std::pair<const char*, double>> values)
    {
        // The validity follows from the sign, so -1 makes an invalid record and 0 a valid one. The
        // number is 0 throughout, and the names must come in the order of the table's variables.
        std::vector<ArchiveValueFields> fields;
        for (const auto& [name, value] : values)
            fields.push_back(ValueFields(kValueBlock, seconds, ordinal, name, 0, value, value >= 0));
        return fields;
    }
};

// The block list says which table each group belongs to, and the table's variable list says how
// many records the group takes. With {0, 1, 0} the seven records split into 3, 1 and 3.
TEST_P(KorvoDatabaseWideTest, EachGroupIsARowOfItsTable)
{
    const char* time = IsPostgreSql() ? "timestamp" : "TIMESTAMP";
    Exec(std::string("CREATE TABLE ARCHIVE (TIME ") + time + ", P1 float, P2 float)");
    Exec(std::string("CREATE TABLE WIDE2 (TIME ") + time + ", P3 float)");
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();

    // Groups of tables 0, 1 and 0 again; a negative value here stands for an invalid one.
    std::vector<ArchiveValueFields> fields = Group(kTime, 3, {{"P1", 1.5}, {"P2", -1}, {"BAD-NAME", 7}});
    // The groups are appended in the order of the block list. The BAD-NAME records must be there
    // although they are not stored; without them the second group would start one record too
    // early.
    for (const auto& more :
         {Group(kTime, 3, {{"P3", 2.5}}), Group(kTime + 1, 1, {{"P1", 3}, {"P2", 1e-7}, {"BAD-NAME", 8}})})
        fields.insert(fields.end(), more.begin(), more.end());
    const std::vector<BYTE> records = BuildRecords(fields);
    EXPECT_TRUE(WriteValues(*store, records, kValueBlock, ArchiveRecord::kValueTables, {0, 1, 0}));
    EXPECT_EQ(m_blockListLeft, 0);
    // The column lists come from the variables that are usable as names, so BAD-NAME is missing
    // and table 0 has three parameters instead of four.
    EXPECT_EQ(store->GetWideInsertText(0), "INSERT INTO ARCHIVE (TIME,P1,P2) VALUES(?,?,?)");
    EXPECT_EQ(store->GetWideInsertText(1), "INSERT INTO WIDE2 (TIME,P3) VALUES(?,?)");
    // A wide row has no validity column, so the invalid P2 of the first group reads back as NULL
    // instead of -1.
    EXPECT_EQ(Sorted(Rows("SELECT TIME, P1, P2 FROM ARCHIVE", {Cell::Stamp, Cell::Double, Cell::Double})),
              Sorted({{"2024-03-10 12:34:56", "1.5", "NULL"},
                      {"2024-03-10 12:34:57", "3", "9.9999999999999995e-08"}}));
    EXPECT_EQ(Rows("SELECT TIME, P3 FROM WIDE2", {Cell::Stamp, Cell::Double}),
              (Table{{"2024-03-10 12:34:56", "2.5"}}));

    // The variable whose name is no plain SQL name was left out, said once in the run.
    EXPECT_TRUE(WriteValues(*store, records, kValueBlock, ArchiveRecord::kValueTables, {0, 1, 0}));
    // Read after the second write of the same records, so a message repeated per transaction would
    // be in it. The second search starts at the end of the line with the first message and must
    // find the name nowhere after it.
    const std::string text = m_log.Text();
    const std::size_t said =
        text.find("the variable \"BAD-NAME\" is left out of the wide value table ARCHIVE");
    EXPECT_NE(said, std::string::npos) << text;
    EXPECT_EQ(text.find("BAD-NAME", text.find('\n', said)), std::string::npos) << text;

    // No block list: nothing to write, and written. A block list longer than the records
    // stops at the last record.
    EXPECT_TRUE(WriteValues(*store, records, kValueBlock, ArchiveRecord::kValueTables, {}));
    // Only one record is given where table 0 has three variables. Its row is still written, with
    // what is there, and the other two entries of the list find no records left.
    EXPECT_TRUE(WriteValues(*store, BuildRecords(Group(kTime + 2, 0, {{"P1", 9}})), kValueBlock,
                            ArchiveRecord::kValueTables, {0, 1, 0}));
    // ARCHIVE has two rows from each of the two full writes and one from the short group, 2 + 2 +
    // 1 = 5; WIDE2 has one from each full write. The tables have no key, so the repeated rows are
    // kept.
    EXPECT_EQ(Count("ARCHIVE"), 5);
    EXPECT_EQ(Count("WIDE2"), 2);
}

TEST_P(KorvoDatabaseWideTest, TimesInMillisecondsAreTheFirstRecordsOfTheGroup)
{
    m_settings.TimestampTime = 0;
    m_settings.MillisecondTime = TRUE;
    Exec("CREATE TABLE ARCHIVE (TIME float, P1 float, P2 float)");
    Exec("CREATE TABLE WIDE2 (TIME float, P3 float)");
    // Replaces the fixture's lists with ones without BAD-NAME, so a full group for table 0 has two
    // records here.
    m_frame.m_wideTables = {{{"P1", 1}, {"P2", 2}}, {{"P3", 4}}};
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    std::vector<ArchiveValueFields> fields = Group(kTime, 4, {{"P1", 1}});
    // The second record has ordinal 6 and the first has 4. The row's time must end in 004, so the
    // ordinals of later records in the group do not count.
    fields.push_back(ValueFields(kValueBlock, kTime, 6, "P2", 0, 2, TRUE));
    EXPECT_TRUE(WriteValues(*store, BuildRecords(fields), kValueBlock, ArchiveRecord::kValueTables, {0}));
    EXPECT_EQ(Rows("SELECT TIME, P1, P2 FROM ARCHIVE", {Cell::Double, Cell::Double, Cell::Double}),
              (Table{{"1710074096004", "1", "2"}}));
}

TEST_P(KorvoDatabaseWideTest, AMissingWideTableRefusesTheValues)
{
    Exec(std::string("CREATE TABLE ARCHIVE (TIME ") + (IsPostgreSql() ? "timestamp" : "TIMESTAMP") +
         ", P1 float, P2 float)");
    // Connecting succeeds with WIDE2 missing and only logs it; the refusal comes when values are
    // written.
    auto store = MakeStore();
    ASSERT_EQ(store->Connect(), S_OK) << m_log.Text();
    EXPECT_NE(m_log.Text().find("The archive table WIDE2 does not exist."), std::string::npos)
        << m_log.Text();
    // The block list names table 0 only, and that table exists, but the values are refused all the
    // same. The indicator goes to 1 and the list keeps its one entry, so the refusal comes before
    // any of the list is used up.
    EXPECT_FALSE(WriteValues(*store, BuildRecords(Group(kTime, 0, {{"P1", 1}, {"P2", 2}, {"BAD-NAME", 3}})),
                             kValueBlock, ArchiveRecord::kValueTables, {0}));
    EXPECT_EQ(m_frame.m_archiveErrorIndicator[kArchiveValues].load(), 1);
    EXPECT_EQ(m_blockListLeft, 1);
}

// Runs each test of this suite once per driver, with the driver's name as part of the test's name.
INSTANTIATE_TEST_SUITE_P(Drivers, KorvoDatabaseWriteTest,
                         ::testing::Values(ArchiveDriver::SQLite, ArchiveDriver::PostgreSQL),
                         korvo::test::ArchiveDriverName);
// A derived fixture forms a suite of its own. It does not repeat the tests of its base, and its
// own tests would not run without being instantiated here.
INSTANTIATE_TEST_SUITE_P(Drivers, KorvoDatabaseAsyncTest,
                         ::testing::Values(ArchiveDriver::SQLite, ArchiveDriver::PostgreSQL),
                         korvo::test::ArchiveDriverName);
INSTANTIATE_TEST_SUITE_P(Drivers, KorvoDatabaseWideTest,
                         ::testing::Values(ArchiveDriver::SQLite, ArchiveDriver::PostgreSQL),
                         korvo::test::ArchiveDriverName);
} // namespace
