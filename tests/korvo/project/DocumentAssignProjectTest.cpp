// A per-computer project written from a real document into a folder of the test: the project
// file and its companion files are there and read back as the selection (pages, events,
// script, stations with the remote one turned into a link, registries empty, paths relative),
// and the document is afterwards what it was, also when the write fails.
#include "korvo/project/DocumentAssignProject.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/screens/OnePage.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Each test builds the same small project in doc, wraps it in a CDocumentAssignProject and has
// CConfAssignDlg::GenerateEntry write one assignment entry below the folder "out". What was
// written is opened in a second CKorvolibDoc, while doc itself is compared through text snapshots
// from State taken before and after. BuildProject has to come first, as it sets entry and adds the
// second station that State reads. Messages to the frame are collected, and message boxes get
// their default result, so no test waits for a user. The schedules are held outside the documents,
// in the set GetPMCalendars returns, so the schedule test empties that set itself.
class AssignFrame : public ProjectFrameLink
{
public:
    AssignFrame()
    {
        // Counts from 1, so the name at index 0 is "1" and the last one is kEventGroupCount
        // itself.
        for (int i = 1; i <= kEventGroupCount; ++i)
        {
            CString name;
            name.Format("%d", i);
            m_eventGroupNames.Add(name);
        }
    }
    // Answers IDOK at once and keeps the text: successful writes print the last one when an
    // assertion fails, and the failed write counts them.
    int ShowMessage(const char* text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    std::vector<std::string> messages;
};

// Member order matters here, because members are destroyed in reverse: files outlives the seam
// that points at it, and doc is both made and destroyed while the companion files are installed.
struct DocumentAssignProjectTest : ::testing::Test
{
    std::string folder = korvo::test::NewTestFolder();
    AssignFrame frame;
    CProjectFiles files;
    CSeam<ProjectCompanionFiles>::CScoped filesInstalled{&files};
    CKorvolibDoc doc;
    // The document is made and goes with the default link; what the test does reaches frame.
    CSeam<ProjectFrameLink>::CScoped frameInstalled{&frame};
    // Null until BuildProject fills it. The same pointer is added to the document's
    // m_objectAssignments, and the tests only borrow it.
    CDbsConfObject* entry = nullptr;

    DocumentAssignProjectTest()
    {
        SetMessageBoxHook(
            [](const MessageBoxRequest& request) { return MessageBoxDefaultResult(request.type); });
    }
    // The hook is set for the whole program, so it is taken away again before the next fixture.
    ~DocumentAssignProjectTest() override { SetMessageBoxHook({}); }

    CString PathOf(const std::string& name) const { return SystemPath(folder + "/" + name); }

    // The station must already have a data block, since the variable goes into block 0. The
    // pointer is returned so that the caller can set more on it, as V1's limit is.
    static CPMaker* AddVariable(CStation& station, const char* name, DWORD id)
    {
        auto* variable = new CPMaker;
        variable->SetText(kPMakerName, name);
        variable->PMakerID = id;
        // Every variable starts as 0x81. The written project holds R1 as 127 instead, which makes
        // a type left changed in the document visible in State.
        variable->PMakerType = 0x81;
        station.GetDbs(0)->AddVariable(variable);
        return variable;
    }

    // The project PLANT: a local station with V1 (limit V2) and V3, a station at home on
    // KORVOPEER with R1; pages Main and Other; event Ev on V2; a math naming V1; the entry
    // KORVOMAIN/Plant with the page, the event, the math and R1.
    void BuildProject()
    {
        CProjectContent& c = doc.Content();
        auto* local = new CStation;
        local->StationName = "Local";
        auto* block = new CDbs;
        block->BufferName = "Block";
        local->AddDbs(block);
        c.m_stations.Add(local);
        // V1 is named by the math's text alone, and V2 by this limit and by the event. Neither is
        // in the entry directly, so both reach the written project only by following references;
        // nothing names V3, so it must stay out.
        AddVariable(*local, "V1", 1)->SetText(kHiName, "V2");
        AddVariable(*local, "V2", 2);
        AddVariable(*local, "V3", 3);
        auto* peer = new CStation;
        peer->StationName = "Peer";
        // A home other than the entry's computer KORVOMAIN is what makes this the remote station,
        // and the name comes back as the computer of the link that replaces it.
        peer->CompHome.Add("KORVOPEER");
        auto* peerBlock = new CDbs;
        peerBlock->BufferName = "Remote";
        peer->AddDbs(peerBlock);
        c.m_stations.Add(peer);
        AddVariable(*peer, "R1", 4);
        // A new document already has page 0, so it is renamed; only Other has to be added.
        c.GetPage(0)->m_strName = "Main";
        auto* other = new COnePage;
        other->m_strName = "Other";
        c.m_pages.Add(other);
        auto* event = new CErrorMessage;
        event->SetText(CErrorMessage::kTextKey, "Ev");
        event->SetText(CErrorMessage::kTextName, "V2");
        c.m_events.Add(event);
        // Must not turn up in the written project, whose script is made from the assigned math.
        c.m_scriptText = "// the project's own script\n";
        // These two calls follow the last station, page and event, because the lookups of Main, Ev
        // and R1 below find only what the registries hold by then. The math is put into its
        // registry by hand.
        c.RebuildVariableList();
        doc.SyncTypeObjects();
        auto* math = new CConfMathObject;
        math->m_strName = "Calc";
        math->m_strText = "x = V1;";
        c.m_registryM.SetAt("Calc", math);
        CObject* main = nullptr;
        CObject* ev = nullptr;
        CObject* r1 = nullptr;
        c.m_registryS.Lookup("Main", main);
        c.m_registryE.Lookup("Ev", ev);
        c.m_registryT.Lookup("R1", r1);
        entry = new CDbsConfObject;
        entry->m_strComputer = "KORVOMAIN";
        entry->m_strApplication = "Plant";
        for (CObject* object : {main, ev, static_cast<CObject*>(math), r1})
            entry->m_objects.Add(static_cast<CTypeObject*>(object));
        c.m_objectAssignments.Add(entry);
        c.m_textList.Add("KORVOMAIN");
        // The map's value is a number kept in a pointer: KORVOMAIN gives 3, which the written
        // project reads back as its ComputerId.
        c.m_nameMap.SetAt("KORVOMAIN", reinterpret_cast<void*>(INT_PTR{3}));
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("PLANT.KPR")));
        // Both flags are raised after the save, so State records them as set and a write that
        // cleared either would show.
        doc.SetModifiedFlag(TRUE);
        doc.m_settingsChanged = TRUE;
    }

    // What the document holds that a write may not change.
    std::string State()
    {
        // The result is only compared for equality with another snapshot of the same document, so
        // its fields need no names and the numbers may run together.
        CProjectContent& c = doc.Content();
        std::string text;
        for (int i = 0; i < c.m_pages.GetSize(); ++i)
            text += std::string(c.GetPage(i)->m_strName.GetString()) + ",";
        text += "|" + std::to_string(c.m_stations.GetSize()) + "|" + std::to_string(c.m_events.GetSize());
        text += "|" + std::string(c.m_scriptText.GetString()) + "|" + c.m_systemPath.GetString() + "|" +
                c.m_dataFilePath.GetString() + "|" + c.m_reportPath.GetString() + "|" +
                doc.m_projectPath.GetString() + "|" + doc.m_folder.GetString() + "|" +
                doc.m_layoutPath.GetString();
        text += "|" + std::to_string(c.m_archive.ComputerId) + std::to_string(c.m_relativePaths) +
                std::to_string(c.m_configurationForm) + std::to_string(doc.IsModified()) +
                std::to_string(doc.m_settingsChanged) + std::to_string(doc.m_writeRegistriesEmpty) +
                std::to_string(doc.m_loadedFromDatabase);
        text +=
            "|" + std::to_string(c.m_registryT.GetCount()) + std::to_string(c.m_objectAssignments.GetSize());
        // Index 1 is Peer, as BuildProject adds Local first. Its description's name and R1's type
        // differ in the written project, so these two show whether the document got its own values
        // back.
        auto* peer = static_cast<CStation*>(c.m_stations[1]);
        text += "|" + std::string(peer->GetDescription()->GetName().GetString()) +
                std::to_string(peer->GetDbs(0)->GetVariable(0)->PMakerType);
        return text;
    }
};

TEST_F(DocumentAssignProjectTest, AnEntryIsWrittenAsAProjectThatReadsBack)
{
    BuildProject();
    const std::string before = State();
    // Only "out" is made here; the folders PLANT/KORVOMAIN/Plant below it, from project, computer
    // and application, are left to the write.
    std::filesystem::create_directories(folder + "/out");
    CDocumentAssignProject project(doc);
    CConfAssignDlg dialog(project, "", nullptr);
    ASSERT_TRUE(dialog.GenerateEntry(*entry, PathOf("out")))
        << (frame.messages.empty() ? "" : frame.messages.back());
    EXPECT_EQ(State(), before);

    const std::string written = folder + "/out/PLANT/KORVOMAIN/Plant/";
    for (const char* name : {"PLANT.KPR", "PLANT.KSF", "PLANT.KDF"})
        EXPECT_TRUE(std::filesystem::exists(written + name)) << name;

    // A separate document, so that everything checked below comes from the files and not from doc.
    CKorvolibDoc read;
    ASSERT_TRUE(read.OnOpenDocument(SystemPath(written + "PLANT.KPR")))
        << (frame.messages.empty() ? "" : frame.messages.back());
    CProjectContent& c = read.Content();
    ASSERT_EQ(c.m_pages.GetSize(), 1);
    EXPECT_EQ(c.GetPage(0)->m_strName, "Main");
    ASSERT_EQ(c.m_events.GetSize(), 1);
    EXPECT_STREQ(static_cast<CErrorMessage*>(c.m_events[0])->GetText(CErrorMessage::kTextKey), "Ev");
    // The math's text with a line end added, in place of the project's own script.
    EXPECT_EQ(c.m_scriptText, "x = V1;\n");
    EXPECT_EQ(c.m_archive.ComputerId, 3);
    EXPECT_TRUE(c.m_relativePaths);
    // The path names the companion file beside the opened project, not the one beside the original
    // PLANT.KPR.
    EXPECT_EQ(c.m_systemPath, SystemPath(written + "PLANT.KSF"));
    // The registry is written empty into a per-computer project.
    EXPECT_EQ(c.m_registryS.GetCount() + c.m_registryT.GetCount() + c.m_registryM.GetCount(), 0);
    EXPECT_EQ(c.m_objectAssignments.GetSize(), 0);
    ASSERT_EQ(c.m_stations.GetSize(), 2);
    std::vector<std::string> variables;
    for (int s = 0; s < c.m_stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(c.m_stations[s]);
        for (int v = 0; v < station->GetDbs(0)->GetVariableCount(); ++v)
            variables.push_back(std::string(station->StationName.GetString()) + "." +
                                station->GetDbs(0)->BufferName.GetString() + "." +
                                station->GetDbs(0)->GetVariable(v)->GetNameText());
    }
    // Sorted so that the check does not depend on the order of stations or variables in the file.
    std::sort(variables.begin(), variables.end());
    EXPECT_EQ(variables, (std::vector<std::string>{"Local.Block.V1", "Local.Block.V2", "Peer.Remote.R1"}));
    for (int s = 0; s < c.m_stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(c.m_stations[s]);
        if (station->StationName != "Peer")
            continue;
        SysDescription* d = station->GetDescription();
        EXPECT_EQ(d->GetName(), " _OPC_Korvo");
        EXPECT_EQ(d->GetKind(), SysDescription::kOpcServer);
        // Stops the test here if there is no variant, since the checks below read variant 0.
        ASSERT_EQ(d->GetVariantCount(), 1);
        EXPECT_EQ(d->GetVariantText(SysDescription::kVariantServer, 0), "HALM.OPC_Korvo.1");
        EXPECT_EQ(d->GetVariantText(SysDescription::kVariantComputer, 0), "KORVOPEER");
        EXPECT_TRUE(d->GetVariantNet(0));
        EXPECT_EQ(station->CompHome.GetSize(), 0);
        EXPECT_EQ(station->GetDbs(0)->GetVariable(0)->PMakerType, 127);
    }
}

// The schedules are the program's, not the selection's: the project written keeps those of its
// own variables (V1) and leaves out those of variables it lacks (V3), whose unbound schedule
// would keep its run from starting; the program keeps all of them.
TEST_F(DocumentAssignProjectTest, TheProjectWrittenKeepsTheSchedulesOfItsOwnVariables)
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    // Drops whatever an earlier test may have left, so that the count of two below holds.
    schedules.DeleteAll();
    for (const char* name : {"V1", "V3"})
    {
        auto* item = new CPMCalendarItem;
        // The schedule refers to its variable by a name entry of the set, so it can be made before
        // BuildProject adds the variables.
        item->m_pName = schedules.Names().AddName(name);
        item->m_nType = CPMCalendarItem::kPeriodic;
        item->m_nHardness = CPMCalendarItem::kHardnessValues;
        item->SetBeginFlagsFromType();
        CString period = "0:15:00";
        item->Parse(period);
        item->SetValuesFromText("1/2");
        item->m_bEnable = 1;
        schedules.AddItem(item);
    }
    BuildProject();
    // A copy of the pointers: the later comparison asks for the same objects in the same order,
    // not just for equal schedules.
    const std::vector<CPMCalendarBase*> nodes = schedules.m_nodes;
    ASSERT_EQ(nodes.size(), 2u);
    std::filesystem::create_directories(folder + "/out");
    CDocumentAssignProject project(doc);
    CConfAssignDlg dialog(project, "", nullptr);
    ASSERT_TRUE(dialog.GenerateEntry(*entry, PathOf("out")))
        << (frame.messages.empty() ? "" : frame.messages.back());
    EXPECT_EQ(schedules.m_nodes, nodes);

    // Emptied before the written project is opened; otherwise V1 could be one of the schedules
    // made above and prove nothing about the file.
    schedules.DeleteAll();
    CKorvolibDoc read;
    ASSERT_TRUE(read.OnOpenDocument(SystemPath(folder + "/out/PLANT/KORVOMAIN/Plant/PLANT.KPR")))
        << (frame.messages.empty() ? "" : frame.messages.back());
    std::vector<std::string> scheduled;
    for (const CPMCalendarBase* node : GetPMCalendars().m_nodes)
        scheduled.push_back(node->m_pName ? node->m_pName->m_strName.GetString() : "?");
    EXPECT_EQ(scheduled, std::vector<std::string>{"V1"});
    // Leaves the shared set empty for the tests that follow.
    GetPMCalendars().DeleteAll();
}

TEST_F(DocumentAssignProjectTest, AFailedWriteLeavesTheDocumentAsItWas)
{
    BuildProject();
    const std::string before = State();
    // The project file's place is taken by a folder: the save fails.
    std::filesystem::create_directories(folder + "/out/PLANT/KORVOMAIN/Plant/PLANT.KPR");
    CDocumentAssignProject project(doc);
    CConfAssignDlg dialog(project, "", nullptr);
    // Messages from building the project are dropped, so the count of one belongs to the failed
    // write alone.
    frame.messages.clear();
    EXPECT_FALSE(dialog.GenerateEntry(*entry, PathOf("out")));
    EXPECT_EQ(frame.messages.size(), 1u); // the document told the user
    EXPECT_EQ(State(), before);
}
} // namespace
