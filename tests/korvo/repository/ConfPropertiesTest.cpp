// Variables' and events' properties written into the working version and read back on both
// databases.
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"

namespace korvo::test
{
namespace
{
// Each test gets a gateway on a database of the driver given as its parameter, writes or reads
// through it, and checks the rows themselves with plain SQL that bypasses the gateway.
class ConfPropertiesTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base only returns from that function, so it has to be
        // tested here before a gateway is made.
        ConfDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_gateway = MakeGateway();
        // Reads and writes of the working version of project 1.
        m_gateway->projectId = m_gateway->writeProjectId = 1;
        // Version 0 is the working version, which is why the SQL in the tests names id_version 0.
        m_gateway->versionId = 0;
    }

    std::unique_ptr<CConfDatabase> m_gateway;
};

TEST_P(ConfPropertiesTest, AVariableIsWrittenInCallsAndReadBack)
{
    CPMakerConf variable;
    variable.PMakerType = 0x80;
    variable.ChangeValueType(kValueFloat);
    variable.SetText(kTextComment, "the operator's flow");
    variable.SetText(kPhysicalUnit, "m3/h");
    variable.MaxEngineer.SetFloat(250.5f);
    variable.MinEngineer.SetFloat(-10.0f);
    variable.Offset = 12;
    variable.PassLevel = 4;
    variable.Flags.Store = 1;
    variable.MakeConsistent();
    ASSERT_TRUE(m_gateway->SavePMakerProp(variable, 5));
    // The same list gives the expected row count and the values to compare after reading back; its
    // entries that aren't text belong in OBJ_REAL_PROP.
    const auto stored = TagPropertiesToStore(variable);
    EXPECT_EQ(One("SELECT COUNT(*) FROM OBJ_REAL_PROP WHERE id_object=5 AND id_version=0"),
              std::to_string(std::count_if(stored.begin(), stored.end(), [](auto& r) { return !r.isText; })));
    EXPECT_EQ(One("SELECT item FROM OBJ_STRING_PROP WHERE id_object=5 AND prop_num=51"),
              "the operator's flow");
    EXPECT_EQ(One("SELECT item FROM OBJ_REAL_PROP WHERE id_object=5 AND prop_num=79"), "250.5");

    CPMakerConf read;
    ASSERT_TRUE(m_gateway->ReadTagProperties(read, 5, FALSE, 337));
    // Both objects are flattened to "number=value" strings, so the vectors match only if the
    // properties agree in number, order and value.
    std::vector<std::string> again, before;
    for (const auto& r : TagPropertiesToStore(read))
        again.push_back(std::to_string(r.number) + "=" + (r.isText ? r.text.Str() : std::to_string(r.real)));
    for (const auto& r : stored)
        before.push_back(std::to_string(r.number) + "=" + (r.isText ? r.text.Str() : std::to_string(r.real)));
    EXPECT_EQ(again, before);

    // A field back at its default loses its row on the next save.
    variable.PassLevel = 0;
    // The first save left a row numbered 49 for the pass level 4, so this save has to delete it
    // and not merely skip the default.
    ASSERT_TRUE(m_gateway->SavePMakerProp(variable, 5));
    EXPECT_EQ(One("SELECT COUNT(*) FROM OBJ_REAL_PROP WHERE id_object=5 AND prop_num=49"), "0");
}

TEST_P(ConfPropertiesTest, AnEventsFloatBoundIsStoredAsItsBitPatternAndComesBack)
{
    CErrorMessage event;
    event.m_rangeLow.SetFloat(1.5f);
    // The single quotes would end an SQL literal early if the text were put into the statement
    // unescaped.
    event.SetText(CErrorMessage::kTextMessage, "Pump 'P1' stopped");
    ASSERT_TRUE(m_gateway->SaveEventProp(event, 8));
    // 1.5f has the bits 0x3FC00000, which is 1069547520 as an integer.
    EXPECT_EQ(One("SELECT item FROM OBJ_REAL_PROP WHERE id_object=8 AND prop_num=510"), "1069547520");
    CErrorMessage read;
    ASSERT_TRUE(m_gateway->ReadEventProperties(read, 8, FALSE));
    EXPECT_EQ(read.m_rangeLow.Float(), 1.5f);
    EXPECT_EQ(std::string(read.GetText(CErrorMessage::kTextMessage)), "Pump 'P1' stopped");
}

TEST_P(ConfPropertiesTest, AnObjectOfTheBinWithoutRowsHasItsDataMissingAndAnUnknownNumberFailsTheRead)
{
    CPMakerConf variable;
    BOOL missing = FALSE;
    ASSERT_TRUE(m_gateway->ReadTagProperties(variable, 77, TRUE, 337, &missing));
    EXPECT_TRUE(missing);
    // The flag is still TRUE from the call above, so this also shows that the read resets it.
    ASSERT_TRUE(m_gateway->ReadTagProperties(variable, 77, FALSE, 337, &missing));
    EXPECT_FALSE(missing);

    m_admin.ExecuteSQL(
        "INSERT INTO OBJ_REAL_PROP(id_project,id_version,id_object,prop_num,item) VALUES(1,0,78,50,1)");
    ConfLogCapture log;
    EXPECT_FALSE(m_gateway->ReadTagProperties(variable, 78, FALSE, 337));
    ASSERT_EQ(log.Lines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(log.Lines()[0].rfind("ReadTagProperties\n", 0), 0u);
    m_admin.ExecuteSQL(
        "INSERT INTO OBJ_REAL_PROP(id_project,id_version,id_object,prop_num,item) VALUES(1,0,79,520,1)");
    CErrorMessage event;
    EXPECT_FALSE(m_gateway->ReadEventProperties(event, 79, FALSE));
}

INSTANTIATE_TEST_SUITE_P(Databases, ConfPropertiesTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
