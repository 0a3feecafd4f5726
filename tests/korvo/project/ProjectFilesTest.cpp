// The project's companion files through the project document: a saved project has its system
// description, data and workstation layout files beside it, and an opened one gets its
// stations, values and window layout back; a missing system description leaves no stations.
#include "korvo/project/ProjectFiles.h"
#include "korvo/engineering/SystemSettingsSettings.h"

#include "korvo/model/Dbs.h"
#include "korvo/util/FileVersions.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/PMaker.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OnePage.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/Station.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestSupport.h"

#include "tests/support/KillDuringSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class ProjectFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_boxes.push_back(std::string(request.text));
            return IDOK;
        });
        m_folder = korvo::test::NewTestFolder();
    }
    void TearDown() override
    {
        GetPMCalendars().DeleteAll();
        SetMessageBoxHook(nullptr);
    }

    CString PathOf(const char* name) const { return SystemPath(m_folder + "/" + name); }
    bool Exists(const char* name) const { return std::filesystem::exists(m_folder + "/" + name); }

    // One station, one block, a variable sent to the control system with a value.
    static void Fill(CKorvolibDoc& doc)
    {
        auto* station = new CStation;
        station->StationName = "PLANT";
        auto* block = new CDbs;
        block->BufferName = "B1";
        station->AddDbs(block);
        auto* variable = new CPMaker;
        variable->PMakerType = kTypeInternal;
        variable->Flags.SendToSys = 1;
        variable->SetText(kPMakerName, "SETPOINT");
        block->AddVariable(variable);
        variable->SetLong(250);
        doc.Content().m_stations.Add(station);
        doc.RebuildPMakerList();
    }

    CProjectFiles m_files;
    CSeam<ProjectCompanionFiles>::CScoped m_filesInstalled{&m_files};
    std::string m_folder;
    std::vector<std::string> m_boxes;
};

// A schedule of the variable, once at a second of the day.
void AddSchedule(const char* variable, LONG second)
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    auto* item = new CPMCalendarItem;
    item->m_pName = schedules.m_names.AddName(variable);
    item->m_nType = CPMCalendarItem::kOnce;
    item->m_nHardness = 4;
    item->SetBeginFlagsFromType();
    item->m_nSecond = second;
    item->Normalize();
    schedules.AddItem(item);
}

CPMaker* FirstVariable(CKorvolibDoc& doc)
{
    if (doc.Content().m_stations.GetSize() == 0)
        return nullptr;
    auto* station = static_cast<CStation*>(doc.Content().m_stations.GetAt(0));
    return static_cast<CPMaker*>(station->GetDbs(0)->GetVariable(0));
}
} // namespace

TEST_F(ProjectFilesTest, SavedProjectHasItsFilesAndOpensWithThem)
{
    {
        CKorvolibDoc doc;
        Fill(doc);
        auto* placement = static_cast<CComplexWindowPos*>(doc.Content().m_pagePositions.GetAt(0));
        placement->m_zoom = 1.5f;
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("Plant.KPR")));
        EXPECT_EQ(doc.Content().m_systemPath, PathOf("Plant.KSF"));
        EXPECT_EQ(doc.Content().m_dataFilePath, PathOf("Plant.KDF"));
    }
    for (const char* name : {"Plant.KPR", "Plant.KSF", "Plant.KDF", "Plant.KWL"})
        EXPECT_TRUE(Exists(name)) << name;

    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("Plant.KPR")));
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_EQ(doc.Content().m_stations.GetSize(), 1);
    CPMaker* variable = FirstVariable(doc);
    ASSERT_NE(variable, nullptr);
    EXPECT_STREQ(variable->GetNameText(), "SETPOINT");
    EXPECT_EQ(variable->GetLong(), 250);
    EXPECT_EQ(doc.Content().m_dataFilePath, PathOf("Plant.KDF"));
    ASSERT_EQ(doc.Content().m_pagePositions.GetSize(), 1);
    EXPECT_EQ(static_cast<CComplexWindowPos*>(doc.Content().m_pagePositions.GetAt(0))->m_zoom, 1.5f);
}

// A workstation layout with fewer page records than the project has pages (as one written
// before pages were added) is completed on opening; closing the project must then write a
// layout that the next opening accepts, or the data file in use is forgotten.
TEST_F(ProjectFilesTest, ClosingAfterPagesWereAddedKeepsTheLayoutUsable)
{
    {
        CKorvolibDoc doc;
        Fill(doc);
        // Pages added behind the layout's back: the layout file keeps its single record.
        for (const char* name : {"B", "C"})
        {
            auto* page = new COnePage;
            page->m_strName = name;
            doc.Content().m_pages.Add(page);
        }
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("Plant.KPR")));
    }
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        CKorvolibDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(PathOf("Plant.KPR")));
        ASSERT_EQ(doc.Content().m_pages.GetSize(), 3);
        EXPECT_EQ(doc.Content().m_pagePositions.GetSize(), 3);
        EXPECT_EQ(doc.Content().m_dataFilePath, PathOf("Plant.KDF"));
        auto* placement = static_cast<CComplexWindowPos*>(doc.Content().m_pagePositions.GetAt(2));
        if (round == 0)
            placement->m_zoom = 2.0f;
        else
            EXPECT_EQ(placement->m_zoom, 2.0f);
        ASSERT_TRUE(doc.SaveModified()); // closing an unchanged project writes only its layout
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ProjectFilesTest, MissingSystemDescriptionOpensWithoutStations)
{
    {
        CKorvolibDoc doc;
        Fill(doc);
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("Plant.KPR")));
    }
    std::filesystem::remove(m_folder + "/Plant.KSF");
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("Plant.KPR")));
    EXPECT_EQ(doc.Content().m_stations.GetSize(), 0);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(ProjectFilesTest, SchedulesAreSavedBesideTheProjectAndReadOnOpen)
{
    AddSchedule("SETPOINT", 10);
    {
        CKorvolibDoc doc;
        Fill(doc);
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("Plant.KPR")));
    }
    EXPECT_TRUE(Exists("Plant.KTD"));
    GetPMCalendars().DeleteAll();
    {
        CKorvolibDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(PathOf("Plant.KPR")));
    }
    ASSERT_EQ(GetPMCalendars().GetNodeCount(), 1);
    EXPECT_EQ(GetPMCalendars().m_names.GetSize(), 1);
}

TEST_F(ProjectFilesTest, UnreadableScheduleFileKeepsTheSchedules)
{
    AddSchedule("SETPOINT", 10);
    {
        CKorvolibDoc doc;
        Fill(doc);
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("Plant.KPR")));
    }
    const std::string host = m_folder + "/Plant.KTD";
    const std::vector<unsigned char> written = korvo::test::ReadBytes(host);
    // A newer header, a stream cut short after the header, and one cut inside its item (its
    // name table already read).
    std::vector<unsigned char> newer = written;
    newer[5] = '1';
    const std::vector<std::vector<unsigned char>> files = {
        newer, std::vector<unsigned char>(written.begin(), written.begin() + 9),
        std::vector<unsigned char>(written.begin(), written.end() - 1)};
    for (const auto& bytes : files)
    {
        GetPMCalendars().DeleteAll();
        AddSchedule("KEPT", 20);
        korvo::test::WriteBytes(host, bytes);
        CKorvolibDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(PathOf("Plant.KPR")));
        ASSERT_EQ(GetPMCalendars().GetNodeCount(), 1);
        ASSERT_EQ(GetPMCalendars().m_names.GetSize(), 1);
        EXPECT_STREQ(GetPMCalendars().m_names.GetAt(0)->m_strName, "KEPT");
    }
}

TEST_F(ProjectFilesTest, NewProjectsCompanionFilesHaveTheirDefaultForms)
{
    {
        CKorvolibDoc doc;
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("New.KPR")));
    }
    using korvo::test::ArchiveBytes;
    using Bytes = std::vector<unsigned char>;
    auto header = [](const char* text) { return Bytes(text, text + 7); };
    const Bytes system = ArchiveBytes()
                             .Raw(header("KSF337"))
                             .Object("CWordArray")
                             .Count(0)
                             .U16(1024)
                             .Object("CObArray")
                             .Count(0)
                             .Object("CObArray")
                             .Count(0)
                             .Get();
    EXPECT_EQ(korvo::test::ReadBytes(m_folder + "/New.KSF"), system);
    EXPECT_EQ(korvo::test::ReadBytes(m_folder + "/New.KDF"),
              ArchiveBytes().Raw(header("KDF314")).U32(0).Get());
    // Stream version 1, an empty name table, no items.
    EXPECT_EQ(korvo::test::ReadBytes(m_folder + "/New.KTD"),
              ArchiveBytes().Raw(header("KTD100")).I32(1).I32(0).I32(0).Get());
    const Bytes layout = korvo::test::ReadBytes(m_folder + "/New.KWL");
    ASSERT_GE(layout.size(), 7u);
    EXPECT_EQ(Bytes(layout.begin(), layout.begin() + 7), header("KWL317"));
}

// A new project starts the workstation's tool settings from their defaults, so that a path
// chosen in the station sheet for the last project does not carry over into the new one.
TEST_F(ProjectFilesTest, NewProjectResetsTheWorkstationsToolSettings)
{
    GetSystemSettingsSettings().m_strPath = "TANKFARM\\TANKS";
    GetSystemSettingsSettings().m_nSwitches = CSystemSettingsSettings::kSortStationsByKind;
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(GetSystemSettingsSettings().m_strPath.IsEmpty());
    EXPECT_EQ(GetSystemSettingsSettings().m_nSwitches, 0);
}

// A save killed at any moment leaves a project that opens: each of its files (project, system
// description, data file) is replaced whole or not at all, so each holds one save or the other.
TEST_F(ProjectFilesTest, ASaveKilledAtRandomMomentsLeavesAProjectThatOpens)
{
    const CString path = PathOf("Plant.KPR");
    auto save = [&](const char* station, LONG value) {
        CKorvolibDoc doc;
        Fill(doc);
        static_cast<CStation*>(doc.Content().m_stations.GetAt(0))->StationName = station;
        FirstVariable(doc)->SetLong(value);
        doc.Content().m_scriptText = CString(station) + " = 1;";
        return doc.OnSaveDocument(path);
    };
    ASSERT_TRUE(save("FIRST", 1));

    korvo::test::KillDuringSave(
        {40, 2, 5000}, {[&] { return save("FIRST", 1) != FALSE; }, [&] { return save("SECOND", 2) != FALSE; }},
        [&](int) {
            CKorvolibDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(path));
            const CString script = doc.Content().m_scriptText;
            EXPECT_TRUE(script == "FIRST = 1;" || script == "SECOND = 1;") << script.GetString();
            ASSERT_EQ(doc.Content().m_stations.GetSize(), 1);
            const CString station = static_cast<CStation*>(doc.Content().m_stations.GetAt(0))->StationName;
            EXPECT_TRUE(station == "FIRST" || station == "SECOND") << station.GetString();
            // The value comes from the data file, replaced on its own: either save's.
            const LONG value = FirstVariable(doc)->GetLong();
            EXPECT_TRUE(value == 1 || value == 2) << value;
        });
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    // What the killed writers left in the folder does not hinder the next save, which clears it
    // away: only the project's own files stay.
    EXPECT_TRUE(save("THIRD", 3));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"Plant.KDF", "Plant.KPR", "Plant.KSF", "Plant.KTD", "Plant.KWL"}));
}
