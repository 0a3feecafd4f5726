// The system description file: its stored form (both magics), round trips, the layouts of
// older files, where the document's writer puts the file, and damaged files that must leave
// the loaded project as it was.
#include "korvo/project/SystemDescriptionFile.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/MyDocException.h"

#include "platform/base/Path.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/korvo/project/ProjectFake.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::ProjectFake;

namespace
{
// Runs CSystemDescriptionFile on real files in a test folder and compares what it stores with
// bytes put together by hand. Write and Read work on bare arrays, and Read reports a bad file by
// throwing. Save and Load work on a document, here a ProjectFake, and report the outcome by their
// return value. A hook counts message boxes and answers OK, so a failing Load needs nobody at the
// screen. Tests that reach the file dialog install their own hook first, and TearDown takes both
// hooks away.
class SystemDescriptionFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = korvo::test::NewTestFolder();
        SetMessageBoxHook([this](const MessageBoxRequest&) {
            ++m_boxes;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The message box hook holds a pointer to this fixture and the dialog hooks refer to
        // locals of a test body, so neither may stay installed for the next test.
        SetMessageBoxHook(nullptr);
        SetFileDialogHook(nullptr);
    }

    // Host and Path name the same file. Host serves std::filesystem and the byte helpers, while
    // Path puts it through SystemPath, the form the code under test is given.
    std::string Host(const char* name) const { return m_folder + "/" + name; }
    CString Path(const char* name) const { return SystemPath(Host(name)); }

    // A project with two stations (one with two variables) and one server description.
    static void Fill(ProjectFake& project)
    {
        // AddStation hands back the new station's block, so variables can be added to it directly.
        // The block of LAB stays empty, which gives a round trip one filled and one empty block.
        CDbs* block = project.AddStation("PLANT", "B1");
        ProjectFake::AddVariable(*block, "LEVEL", kValueFloat, FALSE);
        ProjectFake::AddVariable(*block, "PUMP", kValueLong, TRUE);
        project.AddStation("LAB", "B2");
        auto* server = new SysDescription(SysDescription::kOpcServer);
        server->SetName("OPC1");
        // The project owns the description from here on and deletes it in its destructor.
        project.servers.Add(server);
    }

    std::string m_folder;
    int m_boxes = 0;
};

// Takes the six characters and the terminating zero of the literal, so "KSF337" gives seven bytes.
// The text must have exactly six characters: a shorter one would be read past its end.
Bytes Header(const char* text)
{
    return Bytes(text, text + 7);
}
} // namespace

TEST_F(SystemDescriptionFileTest, EmptyProjectHasItsStoredForm)
{
    for (BOOL configurationForm : {FALSE, TRUE})
    {
        SCOPED_TRACE(configurationForm);
        ProjectFake project;
        // Write gets the arrays and the form directly, so no document state takes part. The form
        // changes only the magic, KSF or KCF; all that follows is the same for both.
        CSystemDescriptionFile::Write(Path("empty.KSF"), project.stations, project.servers,
                                      configurationForm);
        const Bytes expected = ArchiveBytes()
                                   .Raw(Header(configurationForm ? "KCF337" : "KSF337"))
                                   .Object("CWordArray")
                                   .Count(0)
                                   .U16(1024)
                                   .Object("CObArray")
                                   .Count(0)
                                   .Object("CObArray")
                                   .Count(0)
                                   .Get();
        EXPECT_EQ(korvo::test::ReadBytes(Host("empty.KSF")), expected);
    }
}

TEST_F(SystemDescriptionFileTest, ProjectReadsBackAndWritesTheSameBytes)
{
    ProjectFake project;
    Fill(project);
    ASSERT_TRUE(CSystemDescriptionFile::Save(project, Path("plant.KPR"), FALSE));
    // Kept in memory because the second Save below overwrites this file.
    const Bytes written = korvo::test::ReadBytes(Host("plant.KSF"));

    // 250 is neither the version in the file's header, 337, nor a value Load would set by itself,
    // so finding it afterwards proves that the earlier value was put back.
    SetSystemFileVersion(250); // whatever it was, reading restores it
    ProjectFake loaded;
    ASSERT_TRUE(CSystemDescriptionFile::Load(loaded, Path("plant.KSF")));
    EXPECT_EQ(GetSystemFileVersion(), 250);
    EXPECT_EQ(loaded.systemPath, Path("plant.KSF"));
    // A successful Load rebuilds the variable list once; the failing loads in the damaged file
    // test leave this count at 0.
    EXPECT_EQ(loaded.rebuilds, 1);
    EXPECT_FALSE(loaded.configurationForm);
    ASSERT_EQ(loaded.stations.GetSize(), 2);
    EXPECT_EQ(loaded.Station(0)->StationName, "PLANT");
    EXPECT_EQ(loaded.Station(1)->StationName, "LAB");
    CDbs* block = loaded.Station(0)->GetDbs(0);
    ASSERT_EQ(block->GetVariableCount(), 2);
    EXPECT_STREQ(block->GetVariable(1)->GetNameText(), "PUMP");
    EXPECT_EQ(block->GetVariable(1)->Flags.SendToSys, 1);
    ASSERT_EQ(loaded.servers.GetSize(), 1);
    EXPECT_EQ(static_cast<SysDescription*>(loaded.servers.GetAt(0))->GetName(), "OPC1");

    // Load recorded plant.KSF as the path of this project, so Save writes to the same file again.
    // Equal bytes show that nothing stored was lost or changed, including fields not checked one
    // by one above.
    ASSERT_TRUE(CSystemDescriptionFile::Save(loaded, Path("plant.KPR"), FALSE));
    EXPECT_EQ(korvo::test::ReadBytes(Host("plant.KSF")), written);
}

TEST_F(SystemDescriptionFileTest, WriterPutsANewFileBesideTheProjectAndKeepsAPathItHas)
{
    ProjectFake project;
    // The project has no system path yet, so the name comes from the project file with its
    // extension exchanged: First.KPR gives First.KSF.
    ASSERT_TRUE(CSystemDescriptionFile::Save(project, Path("First.KPR"), FALSE));
    EXPECT_TRUE(std::filesystem::exists(Host("First.KSF")));
    EXPECT_EQ(project.systemPath, Path("First.KSF"));

    // Saved again under another project name: the file it has stays its file.
    ASSERT_TRUE(CSystemDescriptionFile::Save(project, Path("Second.KPR"), FALSE));
    EXPECT_FALSE(std::filesystem::exists(Host("Second.KSF")));
    EXPECT_EQ(project.systemPath, Path("First.KSF"));
}

TEST_F(SystemDescriptionFileTest, ConfigurationFormIsReadAndWrittenBack)
{
    ProjectFake source;
    Fill(source);
    CSystemDescriptionFile::Write(Path("conf.KCF"), source.stations, source.servers, TRUE);

    ProjectFake project;
    ASSERT_TRUE(CSystemDescriptionFile::Load(project, Path("conf.KCF")));
    EXPECT_TRUE(project.configurationForm);
    // Save has no argument for the form. It takes it from the document, where Load set it from the
    // KCF magic, and writes to conf.KCF, the path Load recorded.
    ASSERT_TRUE(CSystemDescriptionFile::Save(project, Path("conf.KPR"), FALSE));
    const Bytes bytes = korvo::test::ReadBytes(Host("conf.KCF"));
    ASSERT_GE(bytes.size(), 7u);
    // The length 7 is needed for the string to include the zero; without it the constructor would
    // stop after six characters.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), std::string("KCF337\0", 7));
}

TEST_F(SystemDescriptionFileTest, OlderLayoutsAreRead)
{
    // Before 207 no word array and no completion word; before 321 no server descriptions.
    struct Case
    {
        const char* header;
        bool wordArray;
        bool servers;
    };
    // The versions stand on both sides of each change: 206 and 207 for the word array, 320 and 321
    // for the server descriptions. A limit off by one would make the reader expect an object that
    // is not there, or leave one unread.
    const Case cases[] = {
        {"KSF050", false, false}, // below 100 counts as 100
        {"KSF206", false, false}, {"KSF207", true, false}, {"KSF320", true, false},
        {"KSF321", true, true},   {"KCF337", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.header);
        ArchiveBytes b;
        b.Raw(Header(c.header));
        // The array holds the two words 7 and 8, and the 0 after it is the completion word. With a
        // filled array, a reader must step over the elements as well as the count to reach the
        // stations.
        if (c.wordArray)
            b.Object("CWordArray").Count(2).U16(7).U16(8).U16(0);
        b.Object("CObArray").Count(0);
        if (c.servers)
            b.Object("CObArray").Count(0);
        korvo::test::WriteBytes(Host("old.KSF"), b.Get());

        ProjectFake project;
        ASSERT_TRUE(CSystemDescriptionFile::Load(project, Path("old.KSF")));
        EXPECT_EQ(project.stations.GetSize(), 0);
        EXPECT_EQ(project.servers.GetSize(), 0);
    }
}

// A description of version 205: each station's name is followed by five 16-bit values (the four
// attributes and a word no later layout keeps), the form the report generator reads too.
TEST_F(SystemDescriptionFileTest, AVersion205DescriptionKeepsItsStationsInStep)
{
    ArchiveBytes b;
    // The station array follows the header at once, as version 205 is below 207 and has no word
    // array.
    b.Raw(Header("KSF205")).Object("CObArray").Count(2);
    // 1 to 4 are the attributes and 9 is the extra word. A reader that left the 9 in the stream
    // would take it for the start of the array object that follows, and LAB would never be
    // reached.
    b.Object("CStation").Str("PLANT").U16(1).U16(2).U16(3).U16(4).U16(9).Object("CObArray").Count(0);
    b.Object("CStation").Str("LAB").U16(5).U16(6).U16(7).U16(8).U16(9).Object("CObArray").Count(0);
    korvo::test::WriteBytes(Host("205.KSF"), b.Get());

    ProjectFake project;
    ASSERT_TRUE(CSystemDescriptionFile::Load(project, Path("205.KSF")));
    ASSERT_EQ(project.stations.GetSize(), 2);
    EXPECT_EQ(project.Station(0)->StationName, "PLANT");
    EXPECT_EQ(project.Station(0)->StAttr4, 4);
    EXPECT_EQ(project.Station(1)->StationName, "LAB");
    // The second station shows that the reader kept step: its first attribute is 5 and its fourth
    // 8, with the 9 after them dropped.
    EXPECT_EQ(project.Station(1)->StAttr1, 5);
    EXPECT_EQ(project.Station(1)->StAttr4, 8);
}

TEST_F(SystemDescriptionFileTest, StationsAreReadInTheVersionOfTheFile)
{
    ProjectFake source;
    CDbs* block = source.AddStation("PLANT", "B1");
    // Four different bytes, stored lowest first as 04 03 02 01, make the end of the block easy to
    // find in the file.
    block->ExpireTime = 0x01020304;
    // The flag must not be 0, or the check below could not tell a default from a value that was
    // read.
    block->BlockFlags = CDbs::kConvert_VT_BOOL;
    CSystemDescriptionFile::Write(Path("new.KSF"), source.stations, source.servers, FALSE);

    // A data block of version 335 ends with its expiry time: the block flags byte after it
    // came with 336.
    Bytes bytes = korvo::test::ReadBytes(Host("new.KSF"));
    const Bytes newestEnd{0x04, 0x03, 0x02, 0x01, CDbs::kConvert_VT_BOOL};
    auto at = std::search(bytes.begin(), bytes.end(), newestEnd.begin(), newestEnd.end());
    ASSERT_NE(at, bytes.end());
    // The match starts at the expiry time, so the fifth byte, at offset 4, is the flags byte.
    // Taking it out leaves the block as version 335 stored it.
    bytes.erase(at + 4);
    // The version digits are bytes 3 to 5, after the three letters of the magic: KSF337 becomes
    // KSF335.
    std::copy_n("335", 3, bytes.begin() + 3);
    korvo::test::WriteBytes(Host("old.KSF"), bytes);

    ProjectFake project;
    ASSERT_TRUE(CSystemDescriptionFile::Load(project, Path("old.KSF")));
    ASSERT_EQ(project.stations.GetSize(), 1);
    CDbs* read = project.Station(0)->GetDbs(0);
    EXPECT_EQ(read->ExpireTime, 0x01020304);
    // Blocks of this version carry no flags, so the field keeps the value of a new block.
    EXPECT_EQ(read->BlockFlags, 0);
    EXPECT_EQ(GetSystemFileVersion(), kSystemFileVersion);
}

TEST_F(SystemDescriptionFileTest, ForeignOrNewerFilesAreRefused)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        int archiveCause; // -1: a newer file
    };
    // A newer file is refused on its header alone, since this one has nothing after it. In the
    // last case 0xFFFF announces a 32-bit count, here 0x7FFFFFFF with no elements behind it;
    // reading must end with endOfFile.
    const Case cases[] = {
        {"project magic", ArchiveBytes().Raw(Header("KPR337")).Object("CWordArray").Count(0).Get(),
         CArchiveException::badIndex},
        {"newer version", ArchiveBytes().Raw(Header("KSF338")).Get(), -1},
        {"other first object", ArchiveBytes().Raw(Header("KSF337")).Object("CDWordArray").Count(0).Get(),
         CArchiveException::badClass},
        {"a description where a station belongs",
         ArchiveBytes()
             .Raw(Header("KSF337"))
             .Object("CWordArray")
             .Count(0)
             .U16(1024)
             .Object("CObArray")
             .Count(1)
             .Object("SysDescription")
             .Get(),
         CArchiveException::badClass},
        {"huge station count",
         ArchiveBytes().Raw(Header("KSF206")).Object("CObArray").Count(0xFFFF).U32(0x7FFFFFFF).Get(),
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        korvo::test::WriteBytes(Host("bad.KSF"), c.bytes);
        CObArray stations;
        CObArray servers;
        BOOL configurationForm = FALSE;
        if (c.archiveCause < 0)
        {
            try
            {
                CSystemDescriptionFile::Read(Path("bad.KSF"), stations, servers, configurationForm);
                // Reached only when Read returns without throwing, which is wrong for each of
                // these files.
                ADD_FAILURE() << "read";
            }
            catch (const CMyDocException& error)
            {
                EXPECT_EQ(error.m_nKind, CMyDocException::newerVersion);
                EXPECT_EQ(error.m_strFileName, Path("bad.KSF"));
            }
        }
        else
        {
            try
            {
                CSystemDescriptionFile::Read(Path("bad.KSF"), stations, servers, configurationForm);
                ADD_FAILURE() << "read";
            }
            catch (const CArchiveException& error)
            {
                EXPECT_EQ(error.m_cause, c.archiveCause);
            }
        }
        // The caller's arrays stay empty even when the failure comes inside the station array, as
        // with the misplaced SysDescription.
        EXPECT_EQ(stations.GetSize(), 0);
        EXPECT_EQ(servers.GetSize(), 0);
    }
}

TEST_F(SystemDescriptionFileTest, DamagedFileLeavesTheProjectAsItWas)
{
    ProjectFake source;
    Fill(source);
    // Written in the configuration form, so that a Load which took over the form before it failed
    // would show in the project's flag.
    CSystemDescriptionFile::Write(Path("full.KSF"), source.stations, source.servers, TRUE);
    const Bytes full = korvo::test::ReadBytes(Host("full.KSF"));

    ProjectFake project;
    project.AddStation("KEEP", "B");
    project.systemPath = "keep.KSF";
    // The object's address is compared later, so a station deleted and replaced by an equal one
    // would also be noticed.
    CObject* kept = project.stations.GetAt(0);
    korvo::test::LogCapture log;
    // Every cut point, from an empty file to one byte short.
    for (size_t cut = 0; cut < full.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        korvo::test::WriteBytes(Host("cut.KSF"), Bytes(full.begin(), full.begin() + cut));
        EXPECT_FALSE(CSystemDescriptionFile::Load(project, Path("cut.KSF")));
        ASSERT_EQ(project.stations.GetSize(), 1);
        EXPECT_EQ(project.stations.GetAt(0), kept);
        EXPECT_EQ(project.systemPath, "keep.KSF");
        EXPECT_FALSE(project.configurationForm);
    }
    EXPECT_EQ(project.rebuilds, 0);
    // One box for each failed load: the loop runs once per byte of the full file, starting with an
    // empty one.
    EXPECT_EQ(m_boxes, static_cast<int>(full.size()));
    EXPECT_GT(log.Count(), 0);

    // A missing file is shown and logged the same way.
    korvo::test::LogCapture missingLog;
    EXPECT_FALSE(CSystemDescriptionFile::Load(project, Path("missing.KSF")));
    EXPECT_EQ(project.stations.GetAt(0), kept);
    EXPECT_EQ(m_boxes, static_cast<int>(full.size()) + 1);
    EXPECT_EQ(missingLog.Count(), 1);
}

TEST_F(SystemDescriptionFileTest, SaveAsAndAnUncreatableFileAskForThePath)
{
    int asked = 0;
    std::string answer;
    // The hook stands for the user: an empty answer means Cancel, any other is the chosen file. It
    // refers to the locals, so changing the answer below changes the next reply.
    SetFileDialogHook([&](FileDialogRequest& request) {
        ++asked;
        EXPECT_FALSE(request.open);
        if (answer.empty())
            return FALSE;
        request.chosen = {answer};
        return TRUE;
    });

    ProjectFake project;
    // The folders of this path do not exist, so the file cannot be created and Save turns to the
    // dialog although it was not called as save-as.
    project.systemPath = Path("gone/missing/plant.KSF");
    // Cancelled: nothing written, the path stays.
    EXPECT_FALSE(CSystemDescriptionFile::Save(project, Path("plant.KPR"), FALSE));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(project.systemPath, Path("gone/missing/plant.KSF"));
    // Cancelling is the user's own decision and brings up no message box.
    EXPECT_EQ(m_boxes, 0);

    answer = Host("chosen.KSF");
    // The path is still the one that cannot be created, so Save asks again, and this time it
    // writes to the chosen file and keeps its path.
    EXPECT_TRUE(CSystemDescriptionFile::Save(project, Path("plant.KPR"), FALSE));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(project.systemPath, Path("chosen.KSF"));
    EXPECT_TRUE(std::filesystem::exists(Host("chosen.KSF")));

    // Save-as asks even when the file could be written where it is.
    answer = Host("other.KSF");
    EXPECT_TRUE(CSystemDescriptionFile::Save(project, Path("plant.KPR"), TRUE));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(project.systemPath, Path("other.KSF"));
}

TEST_F(SystemDescriptionFileTest, LoadCommandAsksForAnExistingFile)
{
    ProjectFake source;
    Fill(source);
    CSystemDescriptionFile::Write(Path("other.KSF"), source.stations, source.servers, FALSE);

    std::string answer;
    FileDialogRequest asked;
    SetFileDialogHook([&](FileDialogRequest& request) {
        // The request is copied because it is checked after the call has returned.
        asked = request;
        if (answer.empty())
            return FALSE;
        request.chosen = {answer};
        return TRUE;
    });
    ProjectFake project;
    project.AddStation("KEEP", "B");
    EXPECT_FALSE(CSystemDescriptionFile::LoadWithDialog(project));
    EXPECT_TRUE(asked.open);
    // With this flag the dialog itself turns down a name that does not exist.
    EXPECT_TRUE(asked.flags & OFN_FILEMUSTEXIST);
    EXPECT_EQ(project.Station(0)->StationName, "KEEP");

    answer = Host("other.KSF");
    EXPECT_TRUE(CSystemDescriptionFile::LoadWithDialog(project));
    // Two stations and not three: the loaded ones take the place of KEEP and are not added to it.
    ASSERT_EQ(project.stations.GetSize(), 2);
    EXPECT_EQ(project.Station(0)->StationName, "PLANT");
    EXPECT_EQ(project.systemPath, Path("other.KSF"));
}
