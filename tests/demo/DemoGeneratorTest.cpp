// The demo project that the build writes: a copy of it opens in the project document with its
// stations (the tank farm, the utilities, the plant, the system values and the two peer
// stations), their variables with limits and limit messages, the script and the three pages.
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/TypeObject.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/NewBar.h"
#include "korvo/project/GraphicLibraryFile.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/ProjectPath.h"
#include "korvo/util/ReportGroups.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(DemoGeneratorTest, DemoProjectOpensWhole)
{
    // A copy, so that opening it can change nothing of the build's files.
    const std::string folder = korvo::test::NewTestFolder();
    for (const char* name : {"Demo.KPR", "Demo.KSF", "Demo.KDF", "Demo.KWL", "Demo.KTD", "Demo.KRP"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(std::string(KORVO_DEMO_DIR) + "/" + name));
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    }
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.push_back(std::string(request.text));
        return IDOK;
    });
    CProjectFiles files;
    const CSeam<ProjectCompanionFiles>::CScoped filesInstalled(&files);

    {
        CKorvolibDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(SystemPath(folder + "/Demo.KPR")));
        const CProjectContent& content = doc.Content();
        // Its paths are relative: the copy reads its own files.
        EXPECT_TRUE(content.m_relativePaths);
        EXPECT_EQ(content.m_systemPath, SystemPath(folder + "/Demo.KSF"));
        EXPECT_EQ(content.m_dataFilePath, SystemPath(folder + "/Demo.KDF"));
        // The report document beside it, whose reports the print and preview sheets offer.
        std::vector<CString> groups;
        std::vector<WORD> enabled;
        EXPECT_TRUE(ReadReportGroups(MakeAbsolutePath(SystemPath(folder), content.m_reportPath), groups, enabled))
            << content.m_reportPath.GetString();
        EXPECT_GE(groups.size(), 4u);
        ASSERT_EQ(content.m_stations.GetSize(), 6);
        auto* tanks = static_cast<CStation*>(content.m_stations.GetAt(0));
        auto* utilities = static_cast<CStation*>(content.m_stations.GetAt(1));
        EXPECT_EQ(tanks->StationName, "TANKFARM");
        EXPECT_EQ(utilities->StationName, "UTILITIES");
        EXPECT_EQ(utilities->GetDbsCount(), 2);
        EXPECT_GE(content.m_allVariables.GetSize(), 24);
        EXPECT_LE(content.m_allVariables.GetSize(), 60);

        CPMaker* level = static_cast<CPMaker*>(tanks->GetDbs(0)->GetVariable(0));
        EXPECT_STREQ(level->GetNameText(), "TANK1_LEVEL");
        EXPECT_EQ(level->Hi.Float(), 8.0f);
        EXPECT_EQ(level->Flags.CritMessHi, 1);
        // Run start makes the limit messages from the limits; the project stores none.
        for (int i = 0; i < content.m_events.GetSize(); ++i)
            EXPECT_NE(CString(static_cast<CErrorMessage*>(content.m_events.GetAt(i))->GetText(CErrorMessage::kTextKey)),
                      CString("TANK1_LEVEL"));

        CPMaker* setpoint = static_cast<CPMaker*>(utilities->GetDbs(1)->GetVariable(0));
        EXPECT_STREQ(setpoint->GetNameText(), "SP_LEVEL");
        EXPECT_EQ(setpoint->GetFloat(), 5.0f);

        EXPECT_NE(content.m_scriptText.Find("SP_FLOW"), -1);
        ASSERT_EQ(content.m_pages.GetSize(), 8);
    }
    EXPECT_TRUE(boxes.empty());
    SetMessageBoxHook(nullptr);
}

// Another user makes an installation from the build's demo (scratch.sh): the report is as
// readable as the project beside it.
TEST(DemoGeneratorTest, TheBuiltReportIsAsReadableAsTheProject)
{
    const std::string folder = KORVO_DEMO_DIR;
    const auto project = std::filesystem::status(folder + "/Demo.KPR").permissions();
    for (const char* name : {"Demo.KRP", "Demo.KSF", "Demo.KDF"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::filesystem::status(folder + "/" + name).permissions(), project);
    }
}

// The demo's graphic library reads as the main window reads it: the group "Plant" with the tank
// (a level bar over its value text), the pump and the valve, in fonts of the tables.
TEST(DemoGeneratorTest, TheDemoLibraryHoldsTheTankThePumpAndTheValve)
{
    CFontBitmapTables tables;
    tables.AddDefaultFontAndBitmap();
    CObArray libraries;
    {
        CFile file;
        ASSERT_TRUE(file.Open(SystemPath(std::string(KORVO_DEMO_DIR) + "/Demo.klb"), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        EXPECT_EQ(ReadGraphicLibrary(ar, libraries, &tables), kGraphicLibraryVersion);
    }
    ASSERT_EQ(libraries.GetSize(), 1);
    const auto* plant = static_cast<COneLib*>(libraries[0]);
    EXPECT_EQ(plant->m_strName, "Plant");
    ASSERT_EQ(plant->GetItemCount(), 3);
    EXPECT_EQ(plant->GetItem(0)->m_strName, "Tank");
    EXPECT_EQ(plant->GetItem(1)->m_strName, "Pump");
    EXPECT_EQ(plant->GetItem(2)->m_strName, "Valve");
    COneItem* tank = plant->GetItem(0);
    ASSERT_EQ(tank->GetObjectCount(), 2);
    EXPECT_NE(dynamic_cast<CVerticalBarNew*>(tank->GetObject(0)), nullptr);
    auto* value = dynamic_cast<CDynText*>(tank->GetObject(1));
    ASSERT_NE(value, nullptr);
    ASSERT_NE(tables.GetFontLog(value->m_nFont), nullptr);
    EXPECT_STREQ(tables.GetFontLog(value->m_nFont)->lfFaceName, "Arial");
    for (int i = 0; i < libraries.GetSize(); ++i)
        delete libraries[i];
    tables.DeleteAll();
}

// The demo's computers: KORVOMAIN, home of the plant's stations, and KORVOPEER, each running the
// application "Plant" with its objects and groups.
TEST(DemoGeneratorTest, TheDemoAssignsThePlantToItsTwoComputers)
{
    const std::string folder = korvo::test::NewTestFolder();
    for (const char* name : {"Demo.KPR", "Demo.KSF", "Demo.KDF", "Demo.KWL", "Demo.KTD", "Demo.KRP"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    CProjectFiles files;
    const CSeam<ProjectCompanionFiles>::CScoped filesInstalled(&files);
    {
        CKorvolibDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(SystemPath(folder + "/Demo.KPR")));
        const CProjectContent& content = doc.Content();
        ASSERT_EQ(content.m_textList.GetSize(), 2);
        EXPECT_EQ(content.m_textList[0], "KORVOMAIN");
        EXPECT_EQ(content.m_textList[1], "KORVOPEER");
        ASSERT_EQ(content.m_objectAssignments.GetSize(), 2);
        const auto* peer = static_cast<CDbsConfObject*>(content.m_objectAssignments[1]);
        EXPECT_EQ(peer->m_strComputer, "KORVOPEER");
        EXPECT_EQ(peer->m_strApplication, "Plant");
        ASSERT_EQ(peer->m_objects.GetSize(), 2);
        EXPECT_EQ(peer->m_objects[0]->m_strName, "Tanks");
        EXPECT_EQ(peer->m_objects[1]->m_strName, "LEVEL");
        ASSERT_EQ(content.m_appAssignments.GetSize(), 1);
        EXPECT_EQ(content.m_registryG.GetCount(), 2);
        const auto* plant = static_cast<CStation*>(content.m_stations[2]);
        ASSERT_EQ(plant->CompHome.GetSize(), 1);
        EXPECT_EQ(plant->CompHome[0], "KORVOMAIN");
    }
    SetMessageBoxHook(nullptr);
}
