// The connection's prepared statements on both databases: steps of one text each keep their own
// cursor, a closed connection takes its statements with it, and a text that failed to prepare
// is prepared again once it can be.
#include "korvo/repository/detail/ConfStep.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"

namespace korvo::test
{
namespace
{
class ConfStatementCacheTest : public ConfDatabaseTest
{
protected:
    static constexpr const char* kFrom = "SELECT id_par FROM SYS_TABLE WHERE id_par>=? ORDER BY id_par";

    // The identifiers the query gives from `first` on.
    static std::vector<long long> Read(ConfStep& step, long long first)
    {
        std::vector<long long> ids;
        EXPECT_TRUE(step.Execute(kFrom, {ConfArgument::Of(first)}, "Read"));
        BOOL ok = FALSE;
        while (step.Next("Read", &ok))
        {
            long long id = 0;
            EXPECT_TRUE(step.Whole(1, 0, 0xFFFF, id, "Read"));
            ids.push_back(id);
        }
        EXPECT_TRUE(ok);
        return ids;
    }
};

TEST_P(ConfStatementCacheTest, NestedStepsOfOneTextKeepTheirOwnCursors)
{
    auto gateway = MakeGateway();
    ASSERT_TRUE(gateway->EnsureConnected());
    ConfStep outer(*gateway);
    ASSERT_TRUE(outer.Alloc("outer"));
    ASSERT_TRUE(outer.Execute(kFrom, {ConfArgument::Of(0)}, "outer"));
    std::vector<long long> seen, inner;
    BOOL ok = FALSE;
    while (outer.Next("outer", &ok))
    {
        long long id = 0;
        ASSERT_TRUE(outer.Whole(1, 0, 0xFFFF, id, "outer"));
        seen.push_back(id);
        // The same text with another value while the outer cursor is open.
        ConfStep step(*gateway);
        ASSERT_TRUE(step.Alloc("inner"));
        const auto rows = Read(step, 2);
        inner.insert(inner.end(), rows.begin(), rows.end());
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, (std::vector<long long>{1, 2}));
    EXPECT_EQ(inner, (std::vector<long long>{2, 2}));

    // Given back, the statement serves the next step with its new value.
    ConfStep again(*gateway);
    ASSERT_TRUE(again.Alloc("again"));
    EXPECT_EQ(Read(again, 1), (std::vector<long long>{1, 2}));
    EXPECT_EQ(Read(again, 3), (std::vector<long long>{}));
}

TEST_P(ConfStatementCacheTest, AReconnectedGatewayPreparesItsStatementsAgain)
{
    auto gateway = MakeGateway();
    ASSERT_TRUE(gateway->EnsureConnected());
    ConfStep kept(*gateway);
    ASSERT_TRUE(kept.Alloc("kept"));
    EXPECT_EQ(Read(kept, 0), (std::vector<long long>{1, 2}));

    // A step still holding its statement when the connection closes, then the connection
    // opened again (the cached text of the first connection).
    gateway->Close();
    ConfStep closed(*gateway);
    ConfLogCapture log;
    EXPECT_FALSE(closed.Alloc("closed"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("closed"), std::string::npos);
    ASSERT_TRUE(gateway->EnsureConnected());
    EXPECT_EQ(Read(kept, 2), (std::vector<long long>{2}));
    ConfStep fresh(*gateway);
    ASSERT_TRUE(fresh.Alloc("fresh"));
    EXPECT_EQ(Read(fresh, 1), (std::vector<long long>{1, 2}));
    // The routines, called through the cache too, reach the new connection.
    EXPECT_TRUE(gateway->CallRoutine("Close_Work", {ConfArgument::Of(1), ConfArgument::OfText("STATION-A")},
                                     "Close_Work"));
}

TEST_P(ConfStatementCacheTest, ATextThatFailedIsPreparedAgainOnceItCanBe)
{
    auto gateway = MakeGateway();
    ASSERT_TRUE(gateway->EnsureConnected());
    const char* sql = "SELECT note FROM LATER_TABLE WHERE id=?";
    {
        ConfLogCapture log;
        ConfStep step(*gateway);
        ASSERT_TRUE(step.Alloc("missing"));
        EXPECT_FALSE(step.Execute(sql, {ConfArgument::Of(1)}, "missing"));
        EXPECT_FALSE(log.Lines().empty());
    }
    // The table made afterwards is reached by the same text.
    m_admin.ExecuteSQL("CREATE TABLE LATER_TABLE(id INTEGER, note VARCHAR(20))");
    m_admin.ExecuteSQL("INSERT INTO LATER_TABLE VALUES(1, 'made later')");
    ConfStep step(*gateway);
    ASSERT_TRUE(step.Alloc("present"));
    ASSERT_TRUE(step.Execute(sql, {ConfArgument::Of(1)}, "present"));
    BOOL ok = FALSE;
    ASSERT_TRUE(step.Next("present", &ok));
    CString note;
    ASSERT_TRUE(step.Text(1, note));
    EXPECT_EQ(std::string(note.Str()), "made later");
}

INSTANTIATE_TEST_SUITE_P(Databases, ConfStatementCacheTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
