// Data files: the stored form, values given to the variables sent to the control system,
// the records of variables the project no longer has, older layouts, and damaged files that
// must change no value.
#include "korvo/project/DataFile.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Path.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/korvo/project/ProjectFake.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::ProjectFake;

namespace
{
// The project has two stations: L and F in the first, T and P in the second. The first three are
// created with TRUE and are the ones a save writes; P is created with FALSE, and its 42 shows
// whether a load touches variables that are not sent.
class DataFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = korvo::test::NewTestFolder();
        CDbs* block = m_project.AddStation("PLANT", "B1");
        m_long = ProjectFake::AddVariable(*block, "L", kValueLong, TRUE);
        m_float = ProjectFake::AddVariable(*block, "F", kValueFloat, TRUE);
        CDbs* second = m_project.AddStation("LAB", "B2");
        m_text = ProjectFake::AddVariable(*second, "T", kValueText, TRUE);
        m_plain = ProjectFake::AddVariable(*second, "P", kValueLong, FALSE);
        m_long->SetLong(-5);
        m_float->SetFloat(1.5f);
        m_text->SetValueText("open");
        m_plain->SetLong(42);
    }

    std::string Host(const char* name) const { return m_folder + "/" + name; }
    CString Path(const char* name) const { return SystemPath(Host(name)); }

    // Seven bytes are the six characters of the text and its closing zero, so the text passed in
    // must be exactly six characters long.
    static Bytes Header(const char* text) { return Bytes(text, text + 7); }
    // The records of the project's three sent variables as the setup gives them.
    static ArchiveBytes ProjectRecords(const char* header)
    {
        // A record is the name, a four-byte value, the type byte and a text. Numbers carry an
        // empty text; the text variable carries 0 as its value and its content in the last string.
        // The order is that of the stations and, within them, of the variables, so a change in
        // SetUp has to be followed here.
        return ArchiveBytes()
            .Raw(Header(header))
            .U32(3)
            .Str("L")
            .I32(-5)
            .U8(kValueLong)
            .Str("")
            .Str("F")
            .F32(1.5f)
            .U8(kValueFloat)
            .Str("")
            .Str("T")
            .I32(0)
            .U8(kValueText)
            .Str("open");
    }

    std::string m_folder;
    ProjectFake m_project;
    // These point at the variables made through m_project in SetUp; the fixture does not delete
    // them.
    CPMaker* m_long = nullptr;
    CPMaker* m_float = nullptr;
    CPMaker* m_text = nullptr;
    CPMaker* m_plain = nullptr;
};
} // namespace

TEST_F(DataFileTest, SentVariablesAreWrittenInProjectOrder)
{
    ASSERT_TRUE(CDataFile::Save(m_project, Path("values.KDF"), FALSE));
    EXPECT_EQ(korvo::test::ReadBytes(Host("values.KDF")), ProjectRecords("KDF314").Get());
    EXPECT_EQ(m_project.dataPath, Path("values.KDF"));
    EXPECT_EQ(m_project.dataSaves, 1);
}

TEST_F(DataFileTest, LoadGivesValuesAndZeroToSentVariablesWithoutRecord)
{
    // The file has no record for L, so its -5 must become 0, while P has a record with 7 that must
    // be ignored. A load therefore resets the sent variables as well as filling them.
    korvo::test::WriteBytes(Host("values.KDF"), ArchiveBytes()
                                                    .Raw(Header("KDF314"))
                                                    .U32(3)
                                                    .Str("F")
                                                    .F32(-2.25f)
                                                    .U8(kValueFloat)
                                                    .Str("")
                                                    .Str("P") // not sent: stays 42
                                                    .I32(7)
                                                    .U8(kValueLong)
                                                    .Str("")
                                                    .Str("T")
                                                    .I32(0)
                                                    .U8(kValueText)
                                                    .Str("closed")
                                                    .Get());
    ASSERT_TRUE(CDataFile::Load(m_project, Path("values.KDF"), FALSE));
    EXPECT_EQ(m_long->GetLong(), 0);
    EXPECT_EQ(m_float->GetFloat(), -2.25f);
    EXPECT_EQ(m_text->GetValueText(), "closed");
    EXPECT_EQ(m_plain->GetLong(), 42);
    EXPECT_EQ(m_project.dataPath, Path("values.KDF"));
    EXPECT_EQ(m_project.dataLoads, 1);
}

TEST_F(DataFileTest, RoundTripRestoresTheValues)
{
    ASSERT_TRUE(CDataFile::Save(m_project, Path("values.KDF"), FALSE));
    // Values other than the saved ones are set first, so the checks below can only pass if the
    // load really wrote them back.
    m_long->SetLong(1);
    m_float->SetFloat(2.0f);
    m_text->SetValueText("x");
    ASSERT_TRUE(CDataFile::Load(m_project, Path("values.KDF"), FALSE));
    EXPECT_EQ(m_long->GetLong(), -5);
    EXPECT_EQ(m_float->GetFloat(), 1.5f);
    EXPECT_EQ(m_text->GetValueText(), "open");
}

TEST_F(DataFileTest, RecordsOfVariablesTheProjectNoLongerHasAreKeptOnlyWhenAsked)
{
    // GONE is unknown to the project. L is known, so its old 100 must give way to the project's -5
    // and must not turn up as a second record.
    const Bytes old = ArchiveBytes()
                          .Raw(Header("KDF314"))
                          .U32(2)
                          .Str("GONE")
                          .I32(9)
                          .U8(kValueLong)
                          .Str("")
                          .Str("L")
                          .I32(100)
                          .U8(kValueLong)
                          .Str("")
                          .Get();
    for (BOOL keep : {FALSE, TRUE})
    {
        SCOPED_TRACE(keep);
        // The save replaces this file, so the old records have to be put back before the second
        // pass.
        korvo::test::WriteBytes(Host("values.KDF"), old);
        ASSERT_TRUE(CDataFile::Save(m_project, Path("values.KDF"), keep));
        ArchiveBytes expected = ProjectRecords("KDF314");
        Bytes bytes = expected.Get();
        if (keep)
        {
            bytes = ArchiveBytes(expected).Str("GONE").I32(9).U8(kValueLong).Str("").Get();
            // The count starts right behind the seven header bytes with its low byte first. Three
            // project records and the kept one make 4; the upper three bytes stay 0.
            bytes[7] = 4; // the count
        }
        EXPECT_EQ(korvo::test::ReadBytes(Host("values.KDF")), bytes);
    }
}

TEST_F(DataFileTest, OlderLayoutsAreRead)
{
    // Below 250 a 16-bit count, below 234 16-bit values, up to 313 no text.
    struct Case
    {
        const char* header;
        Bytes bytes;
        LONG value;
    };
    // The same 16 bits 0xFFFE read as -2 with type byte 0 and as 65534 with type byte 1, so the
    // type decides whether a short value is sign-extended. From 234 on the value has 32 bits and
    // -70000 fits. Neighbouring cases expect different values, so one left over from the case
    // before cannot pass.
    const Case cases[] = {
        {"KDF050", ArchiveBytes().U16(1).Str("L").U16(0xFFFE).U8(0).Get(), -2},
        {"KDF233", ArchiveBytes().U16(1).Str("L").U16(0xFFFE).U8(1).Get(), 0xFFFE},
        {"KDF249", ArchiveBytes().U16(1).Str("L").I32(-70000).U8(1).Get(), -70000},
        {"KDF313", ArchiveBytes().U32(1).Str("L").I32(12).U8(1).Get(), 12},
        {"KDF314", ArchiveBytes().U32(1).Str("L").I32(13).U8(1).Str("").Get(), 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.header);
        korvo::test::WriteBytes(Host("old.KDF"), ArchiveBytes().Raw(Header(c.header)).Raw(c.bytes).Get());
        ASSERT_TRUE(CDataFile::Load(m_project, Path("old.KDF"), FALSE));
        EXPECT_EQ(m_long->GetLong(), c.value);
        // The file version is shared state outside the project. After reading an older layout it
        // must stand at the current version again, or later reads would take the wrong layout.
        EXPECT_EQ(GetSystemFileVersion(), kSystemFileVersion);
    }
}

TEST_F(DataFileTest, DamagedFilesChangeNoValue)
{
    ASSERT_TRUE(CDataFile::Save(m_project, Path("full.KDF"), FALSE));
    const Bytes full = korvo::test::ReadBytes(Host("full.KDF"));
    // The full file holds -5 for L. With 77 in the variable, a load that applied even the first
    // record of a damaged file would show.
    m_long->SetLong(77);
    m_project.dataPath = "before.KDF";

    struct Case
    {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"project magic", ArchiveBytes().Raw(Header("KPR314")).U32(0).Get()},
        {"newer version", ArchiveBytes().Raw(Header("KDF315")).U32(0).Get()},
        {"value type 4", ArchiveBytes().Raw(Header("KDF314")).U32(1).Str("L").I32(1).U8(4).Str("").Get()},
        {"huge count", ArchiveBytes().Raw(Header("KDF314")).U32(0xFFFFFFFF).Get()},
    };
    // L's record comes first, so the later cuts contain it whole and still must not change L. The
    // values may be given out only once the entire file has been read.
    for (size_t cut = 0; cut < full.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), Bytes(full.begin(), full.begin() + cut)});

    korvo::test::LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        korvo::test::WriteBytes(Host("bad.KDF"), c.bytes);
        EXPECT_FALSE(CDataFile::Load(m_project, Path("bad.KDF"), FALSE));
        EXPECT_EQ(m_long->GetLong(), 77);
        EXPECT_EQ(m_float->GetFloat(), 1.5f);
        EXPECT_EQ(m_project.dataPath, "before.KDF");
    }
    EXPECT_EQ(m_project.dataLoads, 0);
    // The capture spans the whole loop, so the total must equal the number of cases: one entry for
    // each refused file.
    EXPECT_EQ(log.Count(), static_cast<int>(cases.size()));

    // A missing file is only logged.
    EXPECT_FALSE(CDataFile::Load(m_project, Path("missing.KDF"), FALSE));
    EXPECT_EQ(log.Count(), static_cast<int>(cases.size()) + 1);
}

TEST_F(DataFileTest, FailedSaveKeepsTheOldFileAndThePath)
{
    korvo::test::LogCapture log;
    m_project.dataPath = "before.KDF";
    // The folders in this path are not created by the test, so the save fails. The project's data
    // path and its save counter may move only after a file has been written.
    EXPECT_FALSE(CDataFile::Save(m_project, Path("no/such/folder/values.KDF"), FALSE));
    EXPECT_EQ(m_project.dataPath, "before.KDF");
    EXPECT_EQ(m_project.dataSaves, 0);
    EXPECT_EQ(log.Count(), 1);
}

TEST_F(DataFileTest, BlocksApplyTheirConstantsWhenAsked)
{
    // The constant goes into the first station's block and is not a sent variable, so neither a
    // record nor the reset to 0 gives it a value.
    CPMaker* constant = ProjectFake::AddVariable(*m_project.Station(0)->GetDbs(0), "C", kValueLong, FALSE);
    constant->Flags.Const = 1;
    constant->Lconst.SetLong(31);
    // A file with a count of 0 is valid. As it holds no values, the 31 can only come from Lconst.
    korvo::test::WriteBytes(Host("values.KDF"), ArchiveBytes().Raw(Header("KDF314")).U32(0).Get());
    for (BOOL apply : {FALSE, TRUE})
    {
        SCOPED_TRACE(apply);
        // Resetting to 0 makes each pass stand alone, whatever the one before left in the
        // variable.
        constant->SetLong(0);
        ASSERT_TRUE(CDataFile::Load(m_project, Path("values.KDF"), apply));
        EXPECT_EQ(constant->GetLong(), apply ? 31 : 0);
    }
}

TEST_F(DataFileTest, FileModeCommandsAskForTheFile)
{
    std::vector<FileDialogRequest> asked;
    std::string answer;
    // The hook stands in for the user: an empty answer plays Cancel, any other is returned as the
    // chosen file. Requests are recorded as copies before the answer is filled in. The lambda
    // refers to locals of this test, which is why the hooks are taken off at the end.
    SetFileDialogHook([&](FileDialogRequest& request) {
        asked.push_back(request);
        if (answer.empty())
            return FALSE;
        request.chosen = {answer};
        return TRUE;
    });
    int boxes = 0;
    // Counting the boxes and answering IDOK keeps the test from waiting for a user.
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        ++boxes;
        return IDOK;
    });

    // Saving: the dialog starts beside the project; Cancel writes nothing.
    EXPECT_FALSE(CDataFile::SaveWithDialog(m_project, Path("Plant.KPR"), FALSE));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].open);
    // The proposed name is the project's file name with the extension changed: Plant.KPR gives
    // Plant.KDF.
    EXPECT_EQ(asked[0].initialName, "Plant.KDF");
    EXPECT_EQ(m_project.dataSaves, 0);
    answer = Host("night.KDF");
    EXPECT_TRUE(CDataFile::SaveWithDialog(m_project, Path("Plant.KPR"), FALSE));
    EXPECT_EQ(m_project.dataPath, Path("night.KDF"));

    // Loading: the chosen file's values, or a message when it cannot be read.
    m_long->SetLong(3);
    EXPECT_TRUE(CDataFile::LoadWithDialog(m_project, FALSE));
    EXPECT_TRUE(asked.back().open);
    // Loading proposes the name of the current data file, which the save above set to night.KDF.
    EXPECT_EQ(asked.back().initialName, "night.KDF");
    EXPECT_EQ(m_long->GetLong(), -5);
    EXPECT_EQ(boxes, 0);
    // Three bytes are shorter than the seven-byte header, so the load fails, one box appears and
    // the data path stays at the last good file.
    korvo::test::WriteBytes(Host("bad.KDF"), Bytes{'K', 'P', 'R'});
    answer = Host("bad.KDF");
    EXPECT_FALSE(CDataFile::LoadWithDialog(m_project, FALSE));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(m_project.dataPath, Path("night.KDF"));

    SetFileDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
}
