// The identifier rule for names from settings and files, the reserved words, folding by
// the identifier case, and the check against each driver's own maximum length.
#include "platform/db/SqlIdentifier.h"

#include "tests/platform/db/DbTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using korvo::test::DbDriver;
using korvo::test::DbTest;

// Checks which names may be placed unquoted into SQL text, and how they are folded. The first two
// tests call the pure functions with tables of names and need no database. The last one goes
// through AcceptSqlIdentifier with a live connection handle, where the length limit depends on the
// driver and each refusal leaves a line in m_log.
TEST(SqlIdentifierTest, NamesFollowTheRule)
{
    using F = SqlIdentifierFault;
    struct Case
    {
        // A std::string and not a plain pointer, because one case holds a zero byte in the middle
        // and would otherwise end after "x".
        std::string name;
        // Zero means no limit: 300 letters pass with 0, while 64 letters fail with 63.
        std::size_t maxLength;
        F fault;
    };
    // The length cases sit on both sides of the limit, 63 and 64. The first and last words of the
    // reserved lists guard the ends of a lookup. CHARACTER sorts before CHAR_LENGTH because "A"
    // has a lower code than "_", an order that is easy to get wrong when a list is edited.
    // CHAR_LENGTHS and SELECTED show that whole words are compared, not beginnings.
    const Case cases[] = {
        {"ARCHIVE", 0, F::None},
        {"ARCHIV_S", 0, F::None},
        {"ID_PARAM", 0, F::None},
        {"_x1", 0, F::None},
        {"a", 1, F::None},
        {"TIME", 0, F::None}, // the archive's default column names
        {"VALUE", 0, F::None},
        {"TEXT", 0, F::None},
        {"TYPE", 0, F::None},
        {"STATUS", 0, F::None},
        {"", 0, F::Empty},
        {"1abc", 0, F::BadStart},
        {"$x", 0, F::BadStart},
        {"Ärger", 0, F::BadStart},
        {"a-b", 0, F::BadCharacter},
        {"a b", 0, F::BadCharacter},
        {"Kessel_Ä", 0, F::BadCharacter},
        {"x;DROP TABLE y", 0, F::BadCharacter},
        {"x\"y", 0, F::BadCharacter},
        {std::string("x\0y", 3), 0, F::BadCharacter},
        {std::string(63, 'n'), 63, F::None},
        {std::string(64, 'n'), 63, F::TooLong},
        {std::string(300, 'n'), 0, F::None},
        {"select", 0, F::ReservedWord},
        {"Select", 0, F::ReservedWord},
        {"ORDER", 0, F::ReservedWord},
        {"limit", 0, F::ReservedWord},     // PostgreSQL and SQLite
        {"ILIKE", 0, F::ReservedWord},     // PostgreSQL
        {"PRAGMA", 0, F::ReservedWord},    // SQLite
        {"WITHOUT", 0, F::ReservedWord},   // SQLite, last of its list
        {"ABORT", 0, F::ReservedWord},     // SQLite, first of its list
        {"ZONE", 0, F::ReservedWord},      // SQL-92, last of its list
        {"ABSOLUTE", 0, F::ReservedWord},  // SQL-92, first of its list
        {"CHARACTER", 0, F::ReservedWord}, // sorted before CHAR_LENGTH
        {"CHAR_LENGTH", 0, F::ReservedWord},
        {"CURRENT_USER", 0, F::ReservedWord},
        {"VERBOSE", 0, F::ReservedWord}, // PostgreSQL, last of its list
        {"CHAR_LENGTHS", 0, F::None},
        {"SELECTED", 0, F::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckSqlIdentifier(c.name, c.maxLength), c.fault) << DescribeSqlIdentifierFault(c.fault);
    }
}

TEST(SqlIdentifierTest, FoldingFollowsTheIdentifierCase)
{
    struct Case
    {
        SQLUSMALLINT identifierCase;
        const char* expected;
    };
    // Only the upper and lower settings change the name; the sensitive and mixed ones return it as
    // written.
    const Case cases[] = {
        {SQL_IC_UPPER, "ARCHIV_S1"},
        {SQL_IC_LOWER, "archiv_s1"},
        {SQL_IC_SENSITIVE, "Archiv_s1"},
        {SQL_IC_MIXED, "Archiv_s1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifierCase);
        EXPECT_EQ(FoldSqlIdentifier("Archiv_s1", c.identifierCase), c.expected);
    }
    // A null name gives an empty text instead of a failure.
    EXPECT_EQ(FoldSqlIdentifier(nullptr, SQL_IC_UPPER), "");
}

namespace
{
class SqlIdentifierDbTest : public DbTest
{};

INSTANTIATE_TEST_SUITE_P(Drivers, SqlIdentifierDbTest,
                         ::testing::Values(DbDriver::SQLite, DbDriver::PostgreSQL),
                         korvo::test::DbDriverName);
} // namespace

TEST_P(SqlIdentifierDbTest, NamesAreCheckedAgainstTheDriversMaximumAndRefusalsLogged)
{
    // One letter more than PostgreSQL's limit of 63, but well within SQLite's 255, so the same
    // name is refused on one driver and accepted on the other.
    const std::string long64(64, 'n');
    EXPECT_EQ(AcceptSqlIdentifier(m_db.m_hdbc, long64.c_str(), SqlIdentifierKind::Column), !IsPostgreSql());
    EXPECT_EQ(AcceptSqlIdentifier(m_db.m_hdbc, long64.c_str(), SqlIdentifierKind::Table), !IsPostgreSql());
    EXPECT_TRUE(AcceptSqlIdentifier(m_db.m_hdbc, "ARCHIVE", SqlIdentifierKind::Table));
    EXPECT_FALSE(AcceptSqlIdentifier(m_db.m_hdbc, "x;\nDROP", SqlIdentifierKind::Column));

    // The lines are expected in the order of the calls above. Accepted names write nothing, so on
    // SQLite only the last refusal remains.
    std::vector<std::string> expected;
    if (IsPostgreSql())
    {
        expected.push_back("Column name \"" + long64 +
                           "\" refused: the name is longer than the database allows");
        expected.push_back("Table name \"" + long64 +
                           "\" refused: the name is longer than the database allows");
    }
    // The line break inside the refused name is written as \x0A, which keeps the entry on one log
    // line; the printable semicolon stays as it is.
    expected.push_back(
        "Column name \"x;\\x0ADROP\" refused: the name may hold only letters, digits and \"_\"");
    EXPECT_EQ(m_log.Lines(), expected);

    // The longest name the rule passes is one the database takes unquoted.
    const std::string longest(m_db.GetInfoShort(SQL_MAX_COLUMN_NAME_LEN), 'c');
    EXPECT_TRUE(AcceptSqlIdentifier(m_db.m_hdbc, longest.c_str(), SqlIdentifierKind::Column));
    // Creating a real column tests the limit against the database itself, not just against the
    // number its driver reports.
    EXPECT_NO_THROW(m_db.ExecuteSQL(("CREATE TABLE t (" + longest + " INTEGER)").c_str()));
}
