// Stored data in parts and the project's lists of bitmaps, sounds and fonts, written into the
// working version and read back on both databases.
#include "tests/korvo/repository/ConfDatabaseFixture.h"

#include <cstring>

namespace korvo::test
{
namespace
{
// Saves data and resource lists through a gateway, then checks them twice: by loading them again,
// and with plain SQL that shows the rows as text with columns joined by |. SetUp binds the gateway
// to project 1 and version 0 and reads the system table first, because the part size the
// expectations are built from is a member of the gateway. The same SQL connection also damages
// rows, so that a load has something to refuse. The failure tests compare the start of the last
// log line with the label of the step that failed.
class ConfResourcesTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        ConfDatabaseTest::SetUp();
        // A skip or a fatal failure returns only from the base SetUp, so its state has to be asked
        // for here before a gateway is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_gateway = MakeGateway();
        m_gateway->projectId = m_gateway->writeProjectId = 1;
        m_gateway->versionId = 0;
        ASSERT_TRUE(m_gateway->ReadSysTable());
    }

    std::unique_ptr<CConfDatabase> m_gateway;
};

TEST_P(ConfResourcesTest, DataAreCutIntoPartsWithAnEmptyLastPartAfterAWholeMultiple)
{
    const std::size_t part = m_gateway->rawPartSize;
    struct Case
    {
        std::size_t size;
        std::vector<std::string> parts; // part_num|raw_size
    };
    // Data that fill their last part exactly get one more part of size 0: 2 * part bytes give
    // sizes part, part and 0, while 2 * part + 5 bytes end in a part of 5 and need no empty one.
    const Case cases[] = {
        {1, {"0|1"}},
        {part - 1, {"0|" + std::to_string(part - 1)}},
        {part, {"0|" + std::to_string(part), "1|0"}},
        {2 * part, {"0|" + std::to_string(part), "1|" + std::to_string(part), "2|0"}},
        {2 * part + 5, {"0|" + std::to_string(part), "1|" + std::to_string(part), "2|5"}},
    };
    DWORD object = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        std::vector<unsigned char> data(c.size);
        // Neighbouring bytes differ by 7 modulo 256 and the start depends on the size, so data
        // shifted by one byte would not compare equal.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i * 7 + c.size);
        // The number is raised before use, so the cases take objects 11 to 15 and their rows do
        // not mix.
        ASSERT_TRUE(m_gateway->SaveData('S', ++object, data));
        EXPECT_EQ(Rows("SELECT part_num, raw_size FROM OBJ_RAW_PROP WHERE prop_num=700 AND id_object=" +
                       std::to_string(object) + " ORDER BY part_num"),
                  c.parts);
        std::vector<unsigned char> read;
        ASSERT_TRUE(m_gateway->LoadData('S', object, FALSE, read));
        EXPECT_EQ(read, data);
    }
    // A script's text under its own number; saving again replaces the parts.
    ASSERT_TRUE(m_gateway->SaveData('M', 50, std::vector<unsigned char>(part + 1, 'a')));
    ASSERT_TRUE(m_gateway->SaveData('M', 50, {'x', 'y'}));
    // The first save left parts 0 and 1. One row of two bytes shows that the old part 1 went too,
    // and that kind M is kept under 600 where S uses 700.
    EXPECT_EQ(Rows("SELECT prop_num, part_num, raw_size FROM OBJ_RAW_PROP WHERE id_object=50"),
              (std::vector<std::string>{"600|0|2"}));
}

TEST_P(ConfResourcesTest, DataWithAMissingOrWronglySizedPartFailAndNoneAtAllAreMissingInTheBin)
{
    const std::size_t part = m_gateway->rawPartSize;
    ASSERT_TRUE(m_gateway->SaveData('S', 7, std::vector<unsigned char>(2 * part + 3, 1)));
    // The data had parts 0, 1 and 2. Taking out the middle one leaves a gap between two parts that
    // are still there.
    m_admin.ExecuteSQL("DELETE FROM OBJ_RAW_PROP WHERE id_object=7 AND part_num=1");
    std::vector<unsigned char> read;
    {
        ConfLogCapture log;
        EXPECT_FALSE(m_gateway->LoadData('S', 7, FALSE, read));
        ASSERT_FALSE(log.Lines().empty());
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the line begins with this label.
        EXPECT_EQ(log.Lines().back().rfind("LoadData- Fetch2\n", 0), 0u);
    }
    ASSERT_TRUE(m_gateway->SaveData('S', 8, {1, 2, 3}));
    // The row still holds three bytes while its size column now says four.
    m_admin.ExecuteSQL("UPDATE OBJ_RAW_PROP SET raw_size=4 WHERE id_object=8");
    EXPECT_FALSE(m_gateway->LoadData('S', 8, FALSE, read));

    BOOL missing = FALSE;
    // Object 9 was never saved. With TRUE and a flag to fill, having no parts at all is a success
    // that sets the flag and gives empty data.
    ASSERT_TRUE(m_gateway->LoadData('S', 9, TRUE, read, &missing));
    EXPECT_TRUE(missing);
    EXPECT_TRUE(read.empty());
}

TEST_P(ConfResourcesTest, BitmapsKeepTheirSlotsAndSoundsStayInsideTheirList)
{
    CStringArray bitmaps;
    // Empty names lie before and between the used ones, so a load that closed the gaps would
    // return the names in the wrong slots.
    for (const char* name : {"", "pump.bmp", "", "", "valve's.bmp"})
        bitmaps.Add(name);
    ASSERT_TRUE(m_gateway->SaveBitmaps(bitmaps));
    CStringArray read;
    ASSERT_TRUE(m_gateway->LoadBitmaps(read));
    ASSERT_EQ(read.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read[i].Str(), bitmaps[i].Str()) << i;

    CStringArray sounds;
    sounds.SetSize(kConfSoundCount);
    sounds[0] = "alarm.wav";
    sounds[36] = "end.wav";
    ASSERT_TRUE(m_gateway->SaveSound(sounds));
    ASSERT_TRUE(m_gateway->LoadSound(read));
    ASSERT_EQ(read.GetSize(), kConfSoundCount);
    EXPECT_EQ(read[0].Str(), std::string("alarm.wav"));
    EXPECT_EQ(read[36].Str(), std::string("end.wav"));
    // Slot 36 was accepted above; a row for member 37 lies just past the list and fails the whole
    // load.
    m_admin.ExecuteSQL(
        "INSERT INTO COMP_STRING_PROP(id_project,id_version,id_application,id_computer,prop_num,"
        "member_num,item) VALUES(1,0,0,0,520,37,'x.wav')");
    EXPECT_FALSE(m_gateway->LoadSound(read));
    sounds.Add("extra.wav");
    ConfLogCapture log;
    EXPECT_FALSE(m_gateway->SaveSound(sounds));
}

TEST_P(ConfResourcesTest, FontsComeBackByTheirSlotsAndAStoredFontOfAnotherSizeFails)
{
    LOGFONT arial{};
    arial.lfHeight = -13;
    arial.lfWeight = 700;
    arial.lfItalic = 1;
    std::strcpy(arial.lfFaceName, "Arial");
    LOGFONT courier{};
    courier.lfHeight = 20;
    std::strcpy(courier.lfFaceName, "Courier New");
    ASSERT_TRUE(m_gateway->SaveFonts({&arial, nullptr, &courier}));
    std::vector<std::unique_ptr<LOGFONT>> read;
    ASSERT_TRUE(m_gateway->LoadFonts(read));
    ASSERT_EQ(read.size(), 3u);
    ASSERT_TRUE(read[0] && !read[1] && read[2]);
    EXPECT_EQ(read[0]->lfHeight, -13);
    EXPECT_EQ(read[0]->lfWeight, 700);
    EXPECT_EQ(read[0]->lfItalic, 1);
    EXPECT_STREQ(read[0]->lfFaceName, "Arial");
    EXPECT_STREQ(read[2]->lfFaceName, "Courier New");
    // The null slot 1 has no row, so the gap is known only from the member numbers 0 and 2.
    EXPECT_EQ(Rows("SELECT member_num, part_num, raw_size FROM COMP_RAW_PROP WHERE prop_num=702 ORDER BY "
                   "member_num"),
              (std::vector<std::string>{"0|0|60", "2|0|60"}));

    m_admin.ExecuteSQL("DELETE FROM COMP_RAW_PROP WHERE member_num=2");
    auto reader = MakeGateway();
    reader->projectId = reader->writeProjectId = 1;
    ASSERT_TRUE(reader->ReadSysTable());
    std::vector<unsigned char> shortFont(59, 0);
    ASSERT_TRUE(reader->SaveData('S', 1, shortFont)); // a way to bind the bytes: copied below
    // The size column agrees with the 59 bytes copied, so the part itself is consistent and only
    // the difference from a 60-byte font can fail the load.
    m_admin.ExecuteSQL(
        "INSERT INTO COMP_RAW_PROP(id_project,id_version,id_application,id_computer,prop_num,member_num,"
        "part_num,raw_size,item) SELECT 1,0,0,0,702,5,0,59,item FROM OBJ_RAW_PROP WHERE id_object=1");
    ConfLogCapture log;
    EXPECT_FALSE(reader->LoadFonts(read));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().rfind("LoadFonts - Fetch1\n", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Databases, ConfResourcesTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
