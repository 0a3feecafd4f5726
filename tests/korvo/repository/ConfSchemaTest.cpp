// The project database's schema on both databases: its tables and system table, identifiers
// the database chooses for -1, unique names, and the object and property routines.
#include "korvo/repository/ConfSchema.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"

namespace korvo::test
{
namespace
{
// Looks at the schema from two sides: inserts sent straight to the tables show how identifiers are
// given, and calls through a gateway show what New_Object, insert_real and insert_string leave in
// the rows. Each test makes its own gateway, and those that call routines connect it first. The
// property routines take a fixed number of arguments, so the tests fill unused pairs with typed
// nulls. Refused calls are checked by the label in the log and by the rows that must be absent.
class ConfSchemaTest : public ConfDatabaseTest
{};

TEST_P(ConfSchemaTest, TheGatewayReadsThePartSizeAndLayoutOfTheSystemTable)
{
    auto made = MakeGateway();
    CConfDatabase& gateway = *made;
    ASSERT_TRUE(gateway.ReadSysTable());
    EXPECT_EQ(gateway.rawPartSize, kConfRawPartSize);
    EXPECT_EQ(gateway.schemaVersion, kConfSchemaVersion);

    // A missing row leaves the member as it was.
    m_admin.ExecuteSQL("DELETE FROM SYS_TABLE WHERE id_par=1");
    EXPECT_EQ(One("SELECT COUNT(*) FROM SYS_TABLE"), "1");
    // 77 is set by hand after the row is gone, so finding it again shows that the read succeeded
    // without touching the member.
    gateway.rawPartSize = 77;
    ASSERT_TRUE(gateway.ReadSysTable());
    EXPECT_EQ(gateway.rawPartSize, 77u);
}

TEST_P(ConfSchemaTest, MinusOneGetsTheNextIdentifierOfTheProject)
{
    struct Case
    {
        // A printf format: %d takes the project and %s the name, in that order, so a new case has
        // to keep both.
        const char* insert;
        const char* select;
        std::vector<std::string> expected;
    };
    // Projects 1, 1 and 2 are inserted in turn. The first row of a project gets 1 and the next
    // gets 2, while project 2 counts from 1 again. The buffers name station 1, which the station
    // case before them has made in both projects.
    const Case cases[] = {
        {"INSERT INTO STATION_LIST(id_project,id_version,id_station,station_name) VALUES(%d,0,-1,'%s')",
         "SELECT id_project, id_station FROM STATION_LIST ORDER BY id_project, id_station",
         {"1|1", "1|2", "2|1"}},
        {"INSERT INTO BUFFER_LIST(id_project,id_version,id_station,id_buffer,buffer_name) "
         "VALUES(%d,0,1,-1,'%s')",
         "SELECT id_project, id_buffer FROM BUFFER_LIST ORDER BY id_project, id_buffer",
         {"1|1", "1|2", "2|1"}},
        {"INSERT INTO COMPUTER_LIST(id_project,id_version,id_computer,computer_name) VALUES(%d,0,-1,'%s')",
         "SELECT id_project, id_computer FROM COMPUTER_LIST ORDER BY id_project, id_computer",
         {"1|1", "1|2", "2|1"}},
        {"INSERT INTO APPLICATION_LIST(id_project,id_version,id_application,application_name) "
         "VALUES(%d,0,-1,'%s')",
         "SELECT id_project, id_application FROM APPLICATION_LIST ORDER BY id_project, id_application",
         {"1|1", "1|2", "2|1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.insert);
        int n = 0;
        for (int project : {1, 1, 2})
        {
            char sql[512];
            // The names n1, n2 and n3 differ within a case, so a rule on unique names cannot be
            // what refuses a row.
            std::snprintf(sql, sizeof sql, c.insert, project, ("n" + std::to_string(++n)).c_str());
            m_admin.ExecuteSQL(sql);
        }
        EXPECT_EQ(Rows(c.select), c.expected);
    }
}

TEST_P(ConfSchemaTest, NamesAreUniquePerKindAndProject)
{
    auto made = MakeGateway();
    CConfDatabase& gateway = *made;
    ASSERT_TRUE(gateway.Connect(FALSE));
    // The arguments are the project, the name, the kind and the identifier, where -1 leaves the
    // choice to the database.
    ASSERT_TRUE(gateway.CallRoutine(
        "New_Object",
        {ConfArgument::Of(1), ConfArgument::OfText("Flow"), ConfArgument::OfText("T"), ConfArgument::Of(-1)},
        "New_Object"));
    // The same name as another kind, and in another project: allowed.
    ASSERT_TRUE(gateway.CallRoutine(
        "New_Object",
        {ConfArgument::Of(1), ConfArgument::OfText("Flow"), ConfArgument::OfText("E"), ConfArgument::Of(-1)},
        "New_Object"));
    ASSERT_TRUE(gateway.CallRoutine(
        "New_Object",
        {ConfArgument::Of(2), ConfArgument::OfText("Flow"), ConfArgument::OfText("T"), ConfArgument::Of(-1)},
        "New_Object"));
    // A kept identifier.
    ASSERT_TRUE(gateway.CallRoutine("New_Object",
                                    {ConfArgument::Of(1), ConfArgument::OfText("O'Neil"),
                                     ConfArgument::OfText("S"), ConfArgument::Of(40)},
                                    "New_Object"));
    {
        ConfLogCapture log;
        // The third argument is the label for the log. It differs from the routine's name here, so
        // the check below can tell which of the two the line starts with.
        EXPECT_FALSE(gateway.CallRoutine("New_Object",
                                         {ConfArgument::Of(1), ConfArgument::OfText("Flow"),
                                          ConfArgument::OfText("T"), ConfArgument::Of(-1)},
                                         "SaveTags - Exec1"));
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines().front().rfind("SaveTags - Exec1\n", 0), 0u);
    }
    // Identifiers run through all kinds of a project together: tag and E object took 1 and 2, the
    // given 40 stayed, and project 2 began at 1. The refused call left no row.
    EXPECT_EQ(Rows("SELECT id_project, id_object, type_object FROM OBJECT ORDER BY id_project, id_object"),
              (std::vector<std::string>{"1|1|T", "1|2|E", "1|40|S", "2|1|T"}));
    // The E object called Flow has no row here, because names are kept in a table for their kind;
    // the S object's name is looked up in SCREEN below.
    EXPECT_EQ(Rows("SELECT id_project, id_tag, tag_name FROM TAG ORDER BY id_project"),
              (std::vector<std::string>{"1|1|Flow", "2|1|Flow"}));
    EXPECT_EQ(One("SELECT screen_name FROM SCREEN WHERE id_screen=40"), "O'Neil");
    // A new object also enters version 0 at once, marked N for not deleted.
    EXPECT_EQ(Rows("SELECT id_object, object_delete FROM OBJECT_VERSION WHERE id_project=1 AND id_version=0 "
                   "ORDER BY id_object"),
              (std::vector<std::string>{"1|N", "2|N", "40|N"}));
}

TEST_P(ConfSchemaTest, APropertyCallReplacesTheRowsOfItsNumbersOnly)
{
    auto made = MakeGateway();
    CConfDatabase& gateway = *made;
    ASSERT_TRUE(gateway.Connect(FALSE));
    // Builds one call for object 9 of project 1: two leading arguments, then the pairs of number
    // and value, then nulls up to the fixed length. It must not be given more than
    // kConfPairsPerCall pairs, as nothing here cuts the list.
    auto call = [&](const char* routine, std::vector<std::pair<int, ConfArgument>> pairs) {
        std::vector<ConfArgument> args = {ConfArgument::Of(1), ConfArgument::Of(9)};
        for (auto& [number, value] : pairs)
        {
            args.push_back(ConfArgument::Of(number));
            args.push_back(value);
        }
        const bool real = std::string(routine) == "insert_real";
        // Two arguments are added at a time. With two pairs given, the list starts at 6 and still
        // ends exactly at 2 + 2 * kConfPairsPerCall.
        while (args.size() < 2 + 2 * kConfPairsPerCall)
        {
            args.push_back(ConfArgument::NullOf(SQL_INTEGER));
            // A null carries a type too, and it has to suit the routine's value: a double for
            // insert_real, text for insert_string.
            args.push_back(ConfArgument::NullOf(real ? SQL_DOUBLE : SQL_VARCHAR));
        }
        return gateway.CallRoutine(routine, args, "Save TagProperties - Exec");
    };
    ASSERT_TRUE(call("insert_real", {{5, ConfArgument::OfReal(129)}, {21, ConfArgument::OfReal(1.5)}}));
    // Only 21 is named, so 1.5 gives way to 2.25 while number 5 keeps its 129.
    ASSERT_TRUE(call("insert_real", {{21, ConfArgument::OfReal(2.25)}}));
    ASSERT_TRUE(call("insert_string", {{51, ConfArgument::OfText("it's a comment")}}));
    // One number twice in a call: the later pair holds.
    ASSERT_TRUE(call("insert_real", {{30, ConfArgument::OfReal(1)}, {31, ConfArgument::OfReal(4)},
                                     {30, ConfArgument::OfReal(2)}}));
    EXPECT_EQ(Rows("SELECT prop_num, item FROM OBJ_REAL_PROP WHERE id_object=9 ORDER BY prop_num"),
              (std::vector<std::string>{"5|129", "21|2.25", "30|2", "31|4"}));
    EXPECT_EQ(One("SELECT item FROM OBJ_STRING_PROP WHERE prop_num=51"), "it's a comment");
}

TEST_P(ConfSchemaTest, CallsSentTogetherRunOnceEachInTheirOrder)
{
    auto made = MakeGateway();
    CConfDatabase& gateway = *made;
    ASSERT_TRUE(gateway.Connect(FALSE));
    // One pair padded to the full length, so that the calls sent together all have the same number
    // of arguments.
    const auto realCall = [](long long object, int number, double value) {
        std::vector<ConfArgument> args = {ConfArgument::Of(1), ConfArgument::Of(object), ConfArgument::Of(number),
                                          ConfArgument::OfReal(value)};
        while (args.size() < 2 + 2 * kConfPairsPerCall)
        {
            args.push_back(ConfArgument::NullOf(SQL_INTEGER));
            args.push_back(ConfArgument::NullOf(SQL_DOUBLE));
        }
        return args;
    };
    // More calls than one statement carries; object 7's number 3 is written three times: twice
    // in the first statement and once more in the third, the last write holding.
    const std::size_t per = CConfDatabase::kCallsPerStatement;
    std::vector<std::vector<ConfArgument>> calls;
    // Two full statements and a third with 17 calls. Call i writes i + 0.5 for object 1000 + i,
    // which ties each row to its call.
    for (std::size_t i = 0; i < 2 * per + 17; ++i)
        calls.push_back(realCall(1000 + static_cast<long long>(i), 1, static_cast<double>(i) + 0.5));
    calls[10] = realCall(7, 3, 1.0);
    // Index per - 1 is the last call of the first statement, so the two writes to object 7 there
    // test the order within a statement, and the one at 2 * per + 3 tests it across statements.
    calls[per - 1] = realCall(7, 3, 2.0);
    calls[2 * per + 3] = realCall(7, 3, 3.0);
    ASSERT_TRUE(gateway.CallRoutineForEach("insert_real", calls, "Save TagProperties - Exec"));
    // Three calls were redirected to object 7, so three objects from 1000 up have no row.
    EXPECT_EQ(One("SELECT COUNT(*) FROM OBJ_REAL_PROP WHERE id_object>=1000"), std::to_string(calls.size() - 3));
    EXPECT_EQ(Rows("SELECT prop_num, item FROM OBJ_REAL_PROP WHERE id_object=7"),
              (std::vector<std::string>{"3|3"}));
    // The very last call, index 2 * per + 16, shows that the shorter third statement ran to its
    // end.
    EXPECT_EQ(One("SELECT item FROM OBJ_REAL_PROP WHERE id_object=" + std::to_string(1000 + 2 * per + 16)),
              std::to_string(2 * per + 16) + ".5");

    // Calls of unequal length are refused with the step's label.
    ConfLogCapture log;
    std::vector<std::vector<ConfArgument>> uneven = {realCall(8, 1, 1.0), realCall(8, 2, 2.0)};
    uneven[1].pop_back();
    EXPECT_FALSE(gateway.CallRoutineForEach("insert_real", uneven, "Save TagProperties - Exec"));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().front().rfind("Save TagProperties - Exec\n", 0), 0u);
    // The first call was well formed, yet it left no row either: a list of uneven calls is refused
    // as a whole.
    EXPECT_EQ(One("SELECT COUNT(*) FROM OBJ_REAL_PROP WHERE id_object=8"), "0");
    // No calls at all is a success, so a caller need not test for an empty list.
    EXPECT_TRUE(gateway.CallRoutineForEach("insert_string", {}, "Save TagProperties - Exec"));
}

INSTANTIATE_TEST_SUITE_P(Databases, ConfSchemaTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
