// A whole project saved into the database and loaded back on both databases, and what a save
// that fails leaves: nothing of it, in the database or in the gateway.
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/repository/detail/ConfStep.h"
#include "korvo/screens/OnePage.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"
#include "tests/support/KillDuringSave.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace korvo::test
{
namespace
{
// The array holds plain pointers and frees nothing itself, so the destructor deletes what is still
// in the list when it goes out of scope. An object must therefore stand in one such list at that
// moment: one moved to another list, or deleted by hand, has to be taken out of this one first. A
// null entry does no harm.
struct OwnedObjects : CObArray
{
    ~OwnedObjects()
    {
        for (INT_PTR i = 0; i < GetSize(); ++i)
            delete GetAt(i);
    }
};

// The same ownership for a map keyed by name. Tests that move a script out of it take the key out
// first and hand the pointer to another owner; what is still in the map is deleted here.
struct OwnedMap : CMapStringToOb
{
    ~OwnedMap()
    {
        POSITION pos = GetStartPosition();
        // The start position of an empty map is null, so the loop does not run. GetNextAssoc hands
        // back the current pair and moves the position on, to null after the last one, so the
        // object can be deleted once it has returned.
        while (pos)
        {
            CString key;
            CObject* object = nullptr;
            GetNextAssoc(pos, key, object);
            delete object;
        }
    }
};

// A small project with every kind the save writes.
struct SampleProject
{
    // Live objects and those of the recycle bin sit in separate lists, and a test puts an object
    // in the bin by moving its pointer from one to the other. The same objects go into every save,
    // so the identifiers a save writes into them are there for the next one.
    OwnedObjects stations, deletedTags, events, deletedEvents, deletedScripts, pages, deletedPages;
    OwnedMap scripts;
    CStringArray bitmaps, sounds;
    LOGFONT font{};
    ArchiveSettings archive;
    DWORD scriptOptions[6] = {1, 1, 3600, 10, 2, 0};

    // The comment marks the document: it goes into every variable, every event message, every
    // script text and the archive's data source name. A test that saves one sample as "first" and
    // another as "second" can tell from the rows alone which save they came from.
    explicit SampleProject(const char* comment)
    {
        // Both stations get a block called B1, so block names repeat between stations, while the
        // station's name in front keeps the variables apart: ST1_A, ST1_B, ST2_A, ST2_B. Variables
        // of one name would make the save refuse the project.
        for (const char* stationName : {"ST1", "ST2"})
        {
            auto* station = new CStation;
            station->StationName = stationName;
            auto* d = new SysDescription;
            d->SetKind(SysDescription::kBlockServer);
            d->SetName("VALDEX");
            station->SetDescription(d);
            auto* block = new CDbs;
            block->BufferName = "B1";
            block->Period = 500;
            station->AddDbs(block);
            for (const char* name : {"A", "B"})
            {
                auto* variable = new CPMakerConf(block);
                variable->SetText(kPMakerName, (std::string(stationName) + "_" + name).c_str());
                variable->SetText(kTextComment, comment);
                variable->MakeConsistent();
                block->AddVariable(variable);
            }
            stations.Add(station);
        }
        for (const char* name : {"E1", "E2"})
        {
            auto* event = new CErrorMessage;
            event->SetText(CErrorMessage::kTextKey, name);
            event->SetText(CErrorMessage::kTextMessage, comment);
            event->m_rangeHigh.SetLong(90);
            events.Add(event);
        }
        // The text holds quotes, a doubled quote and a line break ahead of its long tail, so it
        // comes back equal only if quoting and the joining of its parts both work. For "first" it
        // has 15 + 5 + 1 + 5000 = 5021 characters. "Old" is the script a later test moves into the
        // bin.
        for (const char* name : {"Calc", "Old"})
        {
            auto* script = new CConfMathObject;
            script->m_strName = name;
            // Longer than one stored part.
            script->m_strText =
                (std::string("x = 'it''s' -- ") + comment + "\n" + std::string(5000, ';')).c_str();
            scripts.SetAt(name, script);
        }
        for (const char* name : {"Overview", "Pumps"})
        {
            auto* page = new COnePage;
            page->m_strName = name;
            // The number is taken before the page is added, so the array's size is still the count
            // of earlier pages: Overview gets 0 + 1 = 1 and Pumps 1 + 1 = 2.
            page->m_nNumber = static_cast<LONG>(pages.GetSize() + 1);
            page->m_crBack = 0x123456;
            page->m_rcPage = {0, 0, 800, 600};
            pages.Add(page);
        }
        archive.DataSourceName = comment;
        // Added behind what a default ArchiveSettings already holds: the load test expects two
        // tables, with SECOND at index 1.
        archive.ValueTables.Add("SECOND");
        scriptOptions[5] = 4;
        // The empty first entry checks that positions survive the trip: pump.bmp has to come back
        // at index 1, not move up to 0.
        bitmaps.Add("");
        bitmaps.Add("pump.bmp");
        // The list gets its full size first, so that slot 3 exists when it is assigned; the other
        // slots stay empty. The load test looks for the sound at the same index.
        sounds.SetSize(kConfSoundCount);
        sounds[3] = "horn.wav";
        font.lfHeight = -12;
        std::strcpy(font.lfFaceName, "Arial");
    }

    // The result points into this sample and copies none of its lists, so the sample must outlive
    // it, and a change made to a list after the call is still seen by the save. Groups,
    // applications, assigned entries and registries are not set here; a test that needs them fills
    // them in on the result.
    ConfProjectData Data()
    {
        ConfProjectData data;
        data.stations = &stations;
        data.deletedTags = &deletedTags;
        data.events = &events;
        data.deletedEvents = &deletedEvents;
        data.bitmaps = &bitmaps;
        data.sounds = &sounds;
        data.scripts = &scripts;
        data.deletedScripts = &deletedScripts;
        data.pages = &pages;
        data.deletedPages = &deletedPages;
        data.archive = &archive;
        data.scriptOptions = &scriptOptions;
        data.fonts = {&font};
        return data;
    }
};

// The first column of the first row a query gives on the gateway's own connection (its
// settings and its transaction, which the admin connection does not see).
std::string GatewayOne(CConfDatabase& gateway, const char* sql)
{
    ConfStep step(gateway);
    EXPECT_TRUE(step.Alloc("ONE"));
    EXPECT_TRUE(step.Execute(sql, {}, "ONE"));
    BOOL ok = FALSE;
    CString value;
    // A query that yields no row leaves the value empty and the function returns an empty string.
    // The expectations above record a failure without stopping, so a refused query shows up both
    // there and in the caller's comparison.
    if (step.Next("ONE", &ok))
        step.Text(1, value);
    return std::string(value.Str());
}

// The tests write through a gateway and check the tables through the fixture's own admin
// connection, which sees what the gateway has committed. The driver is the test parameter, so
// every test body has to hold for both databases or skip itself.
class ConfProjectTest : public ConfDatabaseTest
{
protected:
    // Creates the project by saving it with createProject set, and returns the same gateway with
    // its work still open, so the caller can go on saving to it. Without a message pointer a
    // result other than 0 fails the test; with one the caller gets the result and judges it. In
    // tests that start here the project is number 1 and its stored version is 1.
    std::unique_ptr<CConfDatabase> NewProject(SampleProject& project, UINT* message = nullptr)
    {
        auto gateway = MakeGateway();
        gateway->createProject = TRUE;
        gateway->newProjectName = "Plant";
        auto data = project.Data();
        const UINT result = gateway->SaveProject(data);
        if (message)
            *message = result;
        else
            EXPECT_EQ(result, 0u);
        return gateway;
    }

    // A failure made in the database: it refuses event definitions of this name.
    void RefuseEventName(const std::string& name)
    {
        // The trigger looks at inserts into EVENT, so rows already there are untouched and a save
        // fails partway, at the event of that name. The name is pasted into the SQL as it is and
        // must not contain a quote. On SQLite, ABORT undoes the one statement and leaves the
        // transaction open, so ending it is up to the gateway.
        if (IsPostgreSql())
        {
            // PostgreSQL needs the check as a function, which must exist before the trigger that
            // names it. RETURN NEW lets the other rows through; a row trigger that runs before the
            // insert and returns null would silently drop them.
            m_admin.ExecuteSQL(
                ("CREATE FUNCTION refuse_event() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                 "NEW.event_name='" +
                 name + "' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$")
                    .c_str());
            m_admin.ExecuteSQL(
                "CREATE TRIGGER refuse_event BEFORE INSERT ON EVENT FOR EACH ROW EXECUTE FUNCTION "
                "refuse_event()");
        }
        else
            m_admin.ExecuteSQL(("CREATE TRIGGER refuse_event BEFORE INSERT ON EVENT WHEN NEW.event_name='" +
                                name + "' BEGIN SELECT RAISE(ABORT,'refused'); END")
                                   .c_str());
    }

    bool IsPostgreSql() const { return GetParam() == ConfDriver::PostgreSQL; }

    // The comment every variable and event of the version in work carries.
    std::vector<std::string> StoredComments(DWORD version)
    {
        // DISTINCT folds the equal texts of four variables and two events into one entry. A
        // version written by one save alone gives a single entry, a mix of two saves gives two,
        // and an empty version gives none. Version 0 is the working version, the others are stored
        // ones. There is no filter on the project, so this suits tests with a single project.
        return Rows("SELECT DISTINCT item FROM OBJ_STRING_PROP WHERE prop_num IN (51,506) AND id_version=" +
                    std::to_string(version) + " ORDER BY item");
    }
};

// One gateway saves and another, which shares no objects with it, loads, so what is compared can
// only have come through the database. The second half saves the same objects again, to show that
// rows are updated and not added.
TEST_P(ConfProjectTest, AProjectSavedAsANewProjectLoadsBackWhole)
{
    SampleProject project("first");
    auto gateway = NewProject(project);
    EXPECT_EQ(gateway->projectId, 1);
    EXPECT_FALSE(gateway->createProject);

    // The reader is told just the project and the version. It opens no work and is given no
    // rights, as loading needs neither.
    auto reader = MakeGateway();
    reader->projectId = 1;
    reader->versionId = 1;
    OwnedObjects stations, deletedTags, events, deletedEvents, pages, deletedPages;
    CStringArray bitmaps, sounds;
    ConfProjectData data;
    data.stations = &stations;
    data.deletedTags = &deletedTags;
    data.events = &events;
    data.deletedEvents = &deletedEvents;
    data.bitmaps = &bitmaps;
    data.sounds = &sounds;
    data.pages = &pages;
    data.deletedPages = &deletedPages;
    ArchiveSettings archive;
    // The same starting values as in the sample except for the last, which the sample sets to 4.
    // The 4 expected below must therefore come from the load and not from this initializer.
    DWORD scriptOptions[6] = {1, 1, 3600, 10, 2, 0};
    data.archive = &archive;
    data.scriptOptions = &scriptOptions;
    ASSERT_EQ(reader->LoadProject(data, 337), 0u);
    EXPECT_EQ(archive.DataSourceName.Str(), std::string("first"));
    ASSERT_EQ(archive.ValueTables.GetSize(), 2);
    EXPECT_EQ(archive.ValueTables[1].Str(), std::string("SECOND"));
    EXPECT_EQ(scriptOptions[5], 4u);
    ASSERT_EQ(pages.GetSize(), 2);
    auto* page = dynamic_cast<COnePage*>(pages[1]);
    EXPECT_EQ(page->m_strName.Str(), std::string("Pumps"));
    EXPECT_EQ(page->m_nNumber, 2);
    EXPECT_EQ(page->m_crBack, 0x123456u);
    EXPECT_EQ(page->m_rcPage.right, 800);
    // The save wrote the new identifier back into the page it was given, and the loaded copy
    // carries the same one.
    EXPECT_EQ(page->m_nDbId, dynamic_cast<COnePage*>(project.pages[1])->m_nDbId);
    ASSERT_EQ(stations.GetSize(), 2);
    std::vector<std::string> names;
    for (INT_PTR s = 0; s < stations.GetSize(); ++s)
    {
        auto* station = dynamic_cast<CStation*>(stations[s]);
        for (int v = 0; v < station->GetDbs(0)->GetVariableCount(); ++v)
            names.push_back(station->GetDbs(0)->GetVariable(v)->GetText(kPMakerName));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ST1_A", "ST1_B", "ST2_A", "ST2_B"}));
    ASSERT_EQ(events.GetSize(), 2);
    auto* event = dynamic_cast<CErrorMessage*>(events[1]);
    EXPECT_EQ(std::string(event->GetText(CErrorMessage::kTextKey)), "E2");
    EXPECT_EQ(std::string(event->GetText(CErrorMessage::kTextMessage)), "first");
    EXPECT_EQ(event->m_rangeHigh.Long(), 90);
    EXPECT_EQ(bitmaps[1].Str(), std::string("pump.bmp"));
    EXPECT_EQ(sounds[3].Str(), std::string("horn.wav"));
    ASSERT_EQ(data.loadedFonts.size(), 1u);
    EXPECT_STREQ(data.loadedFonts[0]->lfFaceName, "Arial");

    // A second save updates the same rows and stores over the version in work.
    auto* variable = dynamic_cast<CStation*>(project.stations[0])->GetDbs(0)->GetVariable(0);
    // Remembered before the second save, which has to recognise the variable by its identifier. A
    // save that took it for a new one would change the identifier and leave five rows in TAG where
    // four are expected.
    const DWORD id = variable->PMakerID;
    variable->SetText(kTextComment, "second");
    auto again = project.Data();
    ASSERT_EQ(gateway->SaveProject(again), 0u);
    EXPECT_EQ(variable->PMakerID, id);
    EXPECT_EQ(One("SELECT COUNT(*) FROM TAG"), "4");
    EXPECT_EQ(One("SELECT COUNT(*) FROM PROJECT_VERSION"), "2");
    // Only one variable was changed, so its "second" stands beside the "first" that the other
    // three variables and both events still carry.
    EXPECT_EQ(StoredComments(1), (std::vector<std::string>{"first", "second"}));
}

// The script and the event are moved into the bin on the writer's side and saved over version 1,
// then read back by a separate reader. The last part moves the script back and saves once more.
TEST_P(ConfProjectTest, ScriptsAndEventsOfTheRecycleBinKeepTheirDataAndComeBackThere)
{
    SampleProject project("first");
    auto gateway = NewProject(project);
    CObject* old = nullptr;
    ASSERT_TRUE(project.scripts.Lookup("Old", old));
    project.scripts.RemoveKey("Old");
    project.deletedScripts.Add(old);
    // The event is read from index 1 first and removed afterwards. For that moment both lists hold
    // the pointer; after the removal the bin is its single owner, so it is deleted once.
    project.deletedEvents.Add(project.events[1]);
    project.events.RemoveAt(1);
    auto data = project.Data();
    ASSERT_EQ(gateway->SaveProject(data), 0u);

    auto reader = MakeGateway();
    reader->projectId = 1;
    reader->versionId = 1;
    OwnedObjects events, deletedEvents, deletedScripts;
    OwnedMap scripts;
    ConfProjectData read;
    read.events = &events;
    read.deletedEvents = &deletedEvents;
    read.scripts = &scripts;
    read.deletedScripts = &deletedScripts;
    ASSERT_EQ(reader->LoadProject(read, 337), 0u);
    ASSERT_EQ(scripts.GetCount(), 1);
    CObject* calc = nullptr;
    ASSERT_TRUE(scripts.Lookup("Calc", calc));
    // The whole text is compared, so a part that was lost, doubled or put in the wrong order would
    // show even where the beginning is right.
    EXPECT_EQ(dynamic_cast<CConfMathObject*>(calc)->m_strText.Str(),
              dynamic_cast<CConfMathObject*>(project.scripts["Calc"])->m_strText.Str());
    ASSERT_EQ(deletedScripts.GetSize(), 1);
    auto* binned = dynamic_cast<CConfMathObject*>(deletedScripts[0]);
    EXPECT_EQ(binned->m_strName.Str(), std::string("Old"));
    EXPECT_FALSE(binned->IsDataMissing());
    EXPECT_EQ(binned->m_strText.Str(), dynamic_cast<CConfMathObject*>(old)->m_strText.Str());
    ASSERT_EQ(events.GetSize(), 1);
    ASSERT_EQ(deletedEvents.GetSize(), 1);
    auto* binnedEvent = dynamic_cast<CErrorMessage*>(deletedEvents[0]);
    EXPECT_EQ(std::string(binnedEvent->GetText(CErrorMessage::kTextKey)), "E2");
    EXPECT_EQ(binnedEvent->m_rangeHigh.Long(), 90);

    // Taken back out of the bin, a module is the same object again.
    const DWORD id = binned->m_nId;
    // Removed from the bin before it goes back into the map, so that two owners do not both delete
    // it at the end of the test.
    project.deletedScripts.RemoveAt(0);
    project.scripts.SetAt("Old", old);
    auto back = project.Data();
    ASSERT_EQ(gateway->SaveProject(back), 0u);
    EXPECT_EQ(dynamic_cast<CConfMathObject*>(old)->m_nId, id);
    // The mark is kept for each version and object. N shows that the save changed the existing row
    // from deleted to live, in the stored version and not just in the objects in memory.
    EXPECT_EQ(One("SELECT object_delete FROM OBJECT_VERSION WHERE id_version=1 AND id_object=" +
                  std::to_string(id)),
              "N");
}

// Groups and assignments refer to other objects through registry entries. The test saves such
// references by name, loads them into empty registries and compares names, kinds, order and, for
// one tag, the pointer itself.
TEST_P(ConfProjectTest, GroupsApplicationsAndAssignedObjectsComeBackWithTheirMembersInOrder)
{
    SampleProject project("first");
    // Registry entries name the objects; their identifiers are found by name.
    OwnedMap tags, events, screens, scripts, groups;
    // Makes a registry entry and leaves it to the registry to delete; the member lists below
    // merely point at it. The identifier passed is 0, so the save has to find the object by its
    // name. The name is set afterwards for both branches, because a CConfGroup is built without
    // one. Only entries made with kGroup may be cast to CConfGroup.
    const auto entry = [](OwnedMap& registry, const char* name, BYTE kind) {
        auto* made = kind == CTypeObject::kGroup ? new CConfGroup : new CTypeObject(name, kind, 0);
        made->m_strName = name;
        registry.SetAt(name, made);
        return made;
    };
    CTypeObject* tag = entry(tags, "ST1_A", CTypeObject::kTag);
    CTypeObject* event = entry(events, "E1", CTypeObject::kEvent);
    CTypeObject* overview = entry(screens, "Overview", CTypeObject::kScreen);
    CTypeObject* calc = entry(scripts, "Calc", CTypeObject::kMath);
    auto* g1 = static_cast<CConfGroup*>(entry(groups, "G1", CTypeObject::kGroup));
    auto* g2 = static_cast<CConfGroup*>(entry(groups, "G2", CTypeObject::kGroup));
    g1->m_members.Add(tag);
    // G1 holds a tag, then a group, then an event. The mixed order would be lost by a save or load
    // that went through the members kind by kind. G2 as a member also makes one group refer to
    // another that is saved in the same run.
    g1->m_members.Add(g2);
    g1->m_members.Add(event);
    g2->m_members.Add(calc);
    OwnedObjects applications, entries, deletedGroups;
    auto* application = new CDbsAppConfProp;
    application->m_strName = "Control";
    // The apostrophe would break a statement that had this text pasted in unquoted.
    application->m_strComment = "the operator's";
    applications.Add(application);
    auto* assigned = new CDbsConfObject;
    assigned->m_strApplication = "Control";
    assigned->m_strComputer = "PC1";
    // The screen comes before the tag, so the order expected after the load is the order of
    // assignment: Overview, then ST1_A.
    assigned->m_objects.Add(overview);
    assigned->m_objects.Add(tag);
    entries.Add(assigned);
    auto data = project.Data();
    data.groups = &groups;
    data.deletedGroups = &deletedGroups;
    data.applications = &applications;
    data.entries = &entries;
    auto gateway = MakeGateway();
    gateway->createProject = TRUE;
    gateway->newProjectName = "Plant";
    ASSERT_EQ(gateway->SaveProject(data), 0u);
    // The save gives the application and the computer their identifiers and writes them back into
    // these objects, which had none before.
    EXPECT_NE(application->m_nId, 0);
    EXPECT_NE(assigned->m_nComputerId, 0);

    auto reader = MakeGateway();
    reader->projectId = 1;
    reader->versionId = 1;
    OwnedMap readTags, readEvents, readScreens, readScripts, readGroups;
    OwnedObjects readApplications, readEntries, readDeletedGroups;
    ConfProjectData read;
    read.applications = &readApplications;
    read.entries = &readEntries;
    read.deletedGroups = &readDeletedGroups;
    // The load fills these maps with the entries it meets, and members and assignments point into
    // them. They are therefore the owners and must outlive the groups and entries read. The order
    // counts here: scripts come before screens, unlike in the declarations above.
    read.registries = {&readTags, &readEvents, &readScripts, &readScreens, &readGroups};
    ASSERT_EQ(reader->LoadProject(read, 337), 0u);
    ASSERT_EQ(readApplications.GetSize(), 1);
    EXPECT_EQ(dynamic_cast<CDbsAppConfProp*>(readApplications[0])->m_strComment.Str(),
              std::string("the operator's"));
    ASSERT_EQ(readEntries.GetSize(), 1);
    auto* readEntry = dynamic_cast<CDbsConfObject*>(readEntries[0]);
    EXPECT_EQ(readEntry->m_strComputer.Str(), std::string("PC1"));
    EXPECT_EQ(readEntry->m_strApplication.Str(), std::string("Control"));
    std::vector<std::string> objects;
    for (INT_PTR i = 0; i < readEntry->m_objects.GetSize(); ++i)
        objects.push_back(readEntry->m_objects[i]->m_strName.Str());
    EXPECT_EQ(objects, (std::vector<std::string>{"Overview", "ST1_A"}));
    CObject* readG1 = nullptr;
    ASSERT_TRUE(readGroups.Lookup("G1", readG1));
    std::vector<std::string> members;
    for (INT_PTR i = 0; i < static_cast<CConfGroup*>(readG1)->m_members.GetSize(); ++i)
    {
        const CTypeObject* member = static_cast<CConfGroup*>(readG1)->m_members[i];
        // The kind is stored as a letter, so it can be put in front of the name as a character.
        // T:ST1_A, for example, is the tag and G:G2 the nested group.
        members.push_back(std::string(1, static_cast<char>(member->m_nType)) + ":" + member->m_strName.Str());
    }
    EXPECT_EQ(members, (std::vector<std::string>{"T:ST1_A", "G:G2", "E:E1"}));
    // Every entry is registered once: the tag of the group is the tag of the assignment.
    CObject* readTag = nullptr;
    ASSERT_TRUE(readTags.Lookup("ST1_A", readTag));
    // The pointers are compared, not the names: a second entry for the same tag would have an
    // equal name and still fail here.
    EXPECT_EQ(readEntry->m_objects[1], readTag);
    CObject* readG2 = nullptr;
    ASSERT_TRUE(readGroups.Lookup("G2", readG2));
    ASSERT_EQ(static_cast<CConfGroup*>(readG2)->m_members.GetSize(), 1);
    EXPECT_EQ(static_cast<CConfGroup*>(readG2)->m_members[0]->m_strName.Str(), std::string("Calc"));
}

// The project in memory holds identifiers from project 1 together with one variable that has none
// yet. Saved as a new project with keepIds, the known objects keep their numbers and the new
// variable has to get one that collides with none of them.
TEST_P(ConfProjectTest, ANewProjectThatKeepsIdentifiersGivesTheOthersTheNextAfterTheLargest)
{
    SampleProject project("first");
    auto gateway = NewProject(project);
    auto* first = dynamic_cast<CStation*>(project.stations[0])->GetDbs(0)->GetVariable(0);
    const DWORD kept = first->PMakerID;
    auto* added = new CPMakerConf(dynamic_cast<CStation*>(project.stations[0])->GetDbs(0));
    added->SetText(kPMakerName, "NEW");
    added->MakeConsistent();
    dynamic_cast<CStation*>(project.stations[0])->GetDbs(0)->AddVariable(added);
    // Read before the second save and over objects of all kinds, since the next number must be
    // free among all of them. If the largest were 14, the added variable would have to become 15,
    // even if the largest identifier of a variable were 4.
    const auto largest =
        static_cast<DWORD>(std::stoul(One("SELECT MAX(id_object) FROM OBJECT WHERE id_project=1")));

    gateway->createProject = TRUE;
    gateway->keepIds = TRUE;
    gateway->newProjectName = "Copy";
    auto data = project.Data();
    ASSERT_EQ(gateway->SaveProject(data), 0u);
    EXPECT_EQ(gateway->projectId, 2);
    EXPECT_EQ(first->PMakerID, kept);
    EXPECT_EQ(added->PMakerID, largest + 1);
    EXPECT_EQ(One("SELECT id_tag FROM TAG WHERE id_project=2 AND tag_name='ST1_A'"), std::to_string(kept));
    EXPECT_EQ(One("SELECT id_tag FROM TAG WHERE id_project=2 AND tag_name='NEW'"),
              std::to_string(largest + 1));
    // The first project is left as it was.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TAG WHERE id_project=1"), "4");
    // Both settings hold for one save. Left standing, createProject would make the next ordinary
    // save create yet another project.
    EXPECT_FALSE(gateway->keepIds);
    EXPECT_FALSE(gateway->createProject);
}

// The save fails at an event after other changes have been prepared. Afterwards the same gateway
// and the same objects are used again, so the test covers both the rollback in the database and
// what the failed save left in memory.
TEST_P(ConfProjectTest, AFailedSaveLeavesTheWorkingAndStoredVersionsAsTheyWere)
{
    SampleProject project("first");
    auto gateway = NewProject(project);
    // The database refuses a definition of one name.
    RefuseEventName("REFUSED");
    // A change to an event that already exists. Had any part of the failed save been kept,
    // "second" would turn up in one of the two versions checked below.
    dynamic_cast<CErrorMessage*>(project.events[0])->SetText(CErrorMessage::kTextMessage, "second");
    auto* twin = new CErrorMessage;
    twin->SetText(CErrorMessage::kTextKey, "REFUSED");
    project.events.Add(twin);
    auto* station = new CStation;
    station->StationName = "ST3";
    station->SetDescription(new SysDescription(SysDescription::kProcessMemory));
    project.stations.Add(station);
    auto data = project.Data();
    ConfLogCapture log;
    EXPECT_EQ(gateway->SaveProject(data), 30566u);
    EXPECT_EQ(StoredComments(0), (std::vector<std::string>{"first"}));
    EXPECT_EQ(StoredComments(1), (std::vector<std::string>{"first"}));
    EXPECT_EQ(One("SELECT COUNT(*) FROM STATION_LIST WHERE id_version=0"), "2");
    // The work is still open with the rights it had, so the user can correct the project and save
    // again without opening it anew. Compare a failed new project, which leaves rights at 0.
    EXPECT_EQ(gateway->rights, 0xFF);

    // Mended, the next save writes everything, the new station included, though the undone
    // save had given it an identifier.
    project.events.RemoveAt(2);
    delete twin;
    auto mended = project.Data();
    ASSERT_EQ(gateway->SaveProject(mended), 0u);
    EXPECT_EQ(Rows("SELECT station_name FROM STATION_LIST WHERE id_version=1 ORDER BY station_name"),
              (std::vector<std::string>{"ST1", "ST2", "ST3"}));
    EXPECT_EQ(StoredComments(1), (std::vector<std::string>{"first", "second"}));
}

// The project row, the lock and the objects are written in one save, so a failure at an event must
// take all of them away again. The gateway must also not believe that it has a project open: no
// rights, and createdProject not set.
TEST_P(ConfProjectTest, AFailedNewProjectLeavesNoProject)
{
    SampleProject project("first");
    RefuseEventName("REFUSED");
    auto* twin = new CErrorMessage;
    twin->SetText(CErrorMessage::kTextKey, "REFUSED");
    project.events.Add(twin);
    UINT message = 0;
    ConfLogCapture log;
    auto gateway = NewProject(project, &message);
    EXPECT_EQ(message, 30566u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM PROJECT_LIST"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM LOCK_WORK"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM TAG"), "0");
    EXPECT_EQ(gateway->rights, 0);
    EXPECT_FALSE(gateway->createdProject);
}

TEST_P(ConfProjectTest, OnlyTheKindsWhoseLockTheWorkHoldsAreWritten)
{
    // Each row gives the locks held and what may then be found in the tables. The lock on groups
    // lets the stations be written but not the properties of their variables. The last row holds
    // all the locks used here together and so expects everything.
    const struct
    {
        BYTE rights;
        const char* stations;      // station rows
        const char* tagProperties; // property rows of variables
        const char* events;        // event rows
    } cases[] = {
        {CConfDatabase::kRightTags, "2", "yes", "0"},
        {CConfDatabase::kRightGroups, "2", "no", "0"},
        {CConfDatabase::kRightEvents, "0", "no", "2"},
        {CConfDatabase::kRightScreens | CConfDatabase::kRightMaths, "0", "no", "0"},
        {0x1F, "2", "yes", "2"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.rights));
        // A project of its own, made empty, then saved with the work's locks.
        auto gateway = MakeGateway();
        gateway->createProject = TRUE;
        gateway->newProjectName = ("P" + std::to_string(++n)).c_str();
        // With none of its lists set the save writes no objects, and the new project starts out
        // empty. Whatever is counted further down was therefore written by the second save.
        ConfProjectData nothing;
        ASSERT_EQ(gateway->SaveProject(nothing), 0u);
        const std::string project = std::to_string(gateway->projectId);
        // Replaces the rights the gateway received when it created the project, so that the next
        // save sees just the locks of this case.
        gateway->rights = c.rights;
        SampleProject sample("first");
        auto data = sample.Data();
        ASSERT_EQ(gateway->SaveProject(data), 0u);
        EXPECT_EQ(One("SELECT COUNT(*) FROM STATION_LIST WHERE id_version=0 AND id_project=" + project),
                  c.stations);
        // The join with TAG leaves out the properties of other kinds of object, which share the
        // table. The number of rows does not matter, just whether there are any, so the comparison
        // with 0 is checked against yes or no.
        EXPECT_EQ(One("SELECT COUNT(*) FROM OBJ_STRING_PROP P, TAG T WHERE P.id_object=T.id_tag AND "
                      "P.id_project=T.id_project AND P.id_version=0 AND P.id_project=" +
                      project) != "0",
                  std::string(c.tagProperties) == "yes");
        // This count is not limited to a version; the project's own number is enough, because each
        // case works on a project it has made for itself.
        EXPECT_EQ(One("SELECT COUNT(*) FROM EVENT WHERE id_project=" + project), c.events);
        // Bitmaps, fonts and sounds whatever the locks.
        EXPECT_EQ(
            One("SELECT COUNT(*) FROM COMP_STRING_PROP WHERE prop_num=701 AND id_version=0 AND id_project=" +
                project),
            "1");
        EXPECT_EQ(One("SELECT COUNT(*) FROM COMP_RAW_PROP WHERE id_version=0 AND id_project=" + project),
                  "1");
    }
}

TEST_P(ConfProjectTest, TwoObjectsOfOneNameAreRefusedBeforeAnythingIsWritten)
{
    SampleProject project("first");
    auto gateway = NewProject(project);
    const struct
    {
        const char* what;
        UINT message;
    } cases[] = {{"event", 30566u}, {"variable", 30567u}, {"station", 30567u}};
    // Each case builds a fresh sample with one clash in it, while the gateway stays the same. A
    // refused save must therefore leave the gateway fit for the next one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SampleProject twins("second");
        // The clashes are E2 renamed to E1, ST2_A renamed to ST1_A, and station ST2 renamed to
        // ST1. In the last case the variables keep their ST2 names, so the station's name is the
        // single thing that occurs twice.
        if (std::string(c.what) == "event")
            dynamic_cast<CErrorMessage*>(twins.events[1])->SetText(CErrorMessage::kTextKey, "E1");
        else if (std::string(c.what) == "variable")
            dynamic_cast<CStation*>(twins.stations[1])
                ->GetDbs(0)
                ->GetVariable(0)
                ->SetText(kPMakerName, "ST1_A");
        else
            dynamic_cast<CStation*>(twins.stations[1])->StationName = "ST1";
        auto data = twins.Data();
        ConfLogCapture log;
        EXPECT_EQ(gateway->SaveProject(data), c.message);
        ASSERT_FALSE(log.Lines().empty());
        // The reason is looked for in the last line logged, as a text that speaks of two objects.
        // The message number alone would not tell a repeated name from a statement the database
        // refused.
        EXPECT_NE(log.Lines().back().find("two "), std::string::npos);
        EXPECT_EQ(StoredComments(0), (std::vector<std::string>{"first"}));
    }
}

TEST_P(ConfProjectTest, ASaveWithoutThisComputersOpenWorkFails)
{
    SampleProject project("first");
    auto gateway = NewProject(project);
    // The open work is recorded under the name the computer had when the project was created.
    // Under the new name the save finds no work of its own, though gateway and project are
    // unchanged.
    SetWorkComputer("STATION-B");
    auto data = project.Data();
    ConfLogCapture log;
    EXPECT_EQ(gateway->SaveProject(data), 30571u);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().back().find("no open work"), std::string::npos);
}

TEST_P(ConfProjectTest, SavesKilledAtAnyMomentLeaveTheLastStoredVersionWhole)
{
    SampleProject first("first");
    auto creator = NewProject(first);
    // The connection is closed before the child processes start. A child inherits the parent's
    // open connection, and two processes using one connection would spoil it.
    creator->Close();
    SampleProject second("second");
    // The writer (a child process) saves the two documents in turn over the version in work.
    CConfDatabase* writer = nullptr;
    const auto save = [&](SampleProject& project) {
        if (!writer)
        {
            // Made on the first save inside the child, so that the connection belongs to the
            // process that uses it, and kept for the later saves of that child. It is released
            // from its smart pointer because the process ends by being killed and no destructor
            // would run.
            writer = MakeGateway().release();
            // The writer does not open a work. It takes up the one the creator left open in the
            // database by naming the same project, version and rights.
            writer->projectId = writer->writeProjectId = 1;
            writer->versionId = 1;
            writer->rights = 0x1F;
        }
        auto data = project.Data();
        return writer->SaveProject(data) == 0;
    };
    KillDuringSaveRounds rounds;
    // Twelve rounds, each cut off after a pause of up to 200000 microseconds, that is 0.2 seconds,
    // so that the kills fall at different points of a save.
    rounds.rounds = 12;
    rounds.maxPauseMicros = 200000;
    // The second document goes first because the database already holds the first one, so that the
    // very first save has something to change.
    KillDuringSave(rounds, {[&] { return save(second); }, [&] { return save(first); }}, [&](int) {
        // The stored and the working version are each one document whole, never a mix, and the
        // stored one loads.
        for (DWORD version : {0u, 1u})
        {
            // One entry means that all the variables and events come from the same save. Two
            // entries would be a mix and no entry a version that was emptied; both fail the check.
            const auto comments = StoredComments(version);
            EXPECT_TRUE(comments == std::vector<std::string>{"first"} ||
                        comments == std::vector<std::string>{"second"})
                << "version " << version << ": " << comments.size() << " comments";
        }
        auto reader = MakeGateway();
        reader->projectId = 1;
        reader->versionId = 1;
        OwnedObjects stations, deletedTags, events, deletedEvents;
        ConfProjectData data;
        data.stations = &stations;
        data.deletedTags = &deletedTags;
        data.events = &events;
        data.deletedEvents = &deletedEvents;
        EXPECT_EQ(reader->LoadProject(data, 337), 0u);
        EXPECT_EQ(stations.GetSize(), 2);
        EXPECT_EQ(events.GetSize(), 2);
        EXPECT_EQ(One("SELECT COUNT(*) FROM PROJECT_VERSION"), "2");
    });
}

// Runs `work` in a second process that is another computer (an installation of its own that
// names its computer) on the same project database; its result is the exit code (0: as expected).
int OnSecondComputer(const std::string& computer, const std::function<int()>& work)
{
    // Output still in the buffers is written out before the fork, because the child gets a copy of
    // the buffers and could write the same text again.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // Set in the child alone, and before the computer's name, so that the name is stored in
        // the new folder and the parent keeps its own. The child leaves through _exit, which runs
        // no destructors of the test and so does not close the connection the parent still uses.
        const std::string installation = NewTestFolder();
        ::setenv("KORVO_REGISTRY", installation.c_str(), 1);
        SetWorkComputer(computer);
        ::_exit(work());
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give -1, which none of the
    // works below returns. An expectation that fails inside the child is not counted in the
    // parent, so the work has to report through its result, which must fit an exit code of 0 to
    // 255.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_P(ConfProjectTest, TwoComputersShareTheProjectThroughTheirOpenWorks)
{
    SampleProject project("first");
    auto gateway = NewProject(project);
    ASSERT_EQ(CConfDatabase::GetWorkComputerName().Str(), std::string("STATION-A"));
    // Sets up a gateway for version 1 without opening anything; the caller does that through
    // SetVersion. It is called inside the child, so that the connection is the child's own.
    const auto open = [this](BYTE rights, BOOL lockedByOthers) {
        auto other = MakeGateway();
        other->projectId = other->writeProjectId = 1;
        other->versionId = 1;
        other->rights = rights;
        other->lockedByOthers = lockedByOthers;
        return other;
    };
    // While this computer works on everything, the other is refused the tags.
    EXPECT_EQ(OnSecondComputer("STATION-B",
                               [&] {
                                   ConfLogCapture log;
                                   // The sense is reversed here: a work that opens is the failure
                                   // and gives 10, a refusal gives 0 as expected.
                                   return open(CConfDatabase::kRightTags, TRUE)->SetVersion(TRUE) ? 10 : 0;
                               }),
              0);
    // Closed here, the other opens, loads, changes and stores a new version.
    gateway->closeWork = TRUE;
    // SetVersion with closeWork set ends the work and gives up its locks, without which the other
    // computer would be refused again.
    ASSERT_TRUE(gateway->SetVersion(FALSE));
    EXPECT_EQ(OnSecondComputer("STATION-B",
                               [&] {
                                   auto other = open(0x1F, FALSE);
                                   // Each step has its own exit code, so the number in the
                                   // parent's failure names the step: 11 for opening the work, 12
                                   // for loading, 13 for saving or for a version number other than
                                   // 2.
                                   if (!other->SetVersion(TRUE))
                                       return 11;
                                   OwnedObjects stations, deletedTags, events, deletedEvents;
                                   ConfProjectData data;
                                   data.stations = &stations;
                                   data.deletedTags = &deletedTags;
                                   data.events = &events;
                                   data.deletedEvents = &deletedEvents;
                                   if (other->LoadProject(data, 337) != 0 || stations.GetSize() != 2)
                                       return 12;
                                   for (INT_PTR i = 0; i < events.GetSize(); ++i)
                                       dynamic_cast<CErrorMessage*>(events[i])->SetText(
                                           CErrorMessage::kTextMessage, "from B");
                                   ConfProjectData save;
                                   save.stations = &stations;
                                   save.deletedTags = &deletedTags;
                                   save.events = &events;
                                   save.deletedEvents = &deletedEvents;
                                   other->newVersion = TRUE;
                                   return other->SaveProject(save) == 0 && other->versionId == 2 ? 0 : 13;
                               }),
              0);
    // The child has ended, but its work is a row in the database and stays until it is closed.
    // This computer's row is gone.
    EXPECT_EQ(Rows("SELECT computer_name FROM LOCK_WORK"), (std::vector<std::string>{"STATION-B"}));
    EXPECT_EQ(Rows("SELECT DISTINCT item FROM OBJ_STRING_PROP WHERE prop_num=506 AND id_version=2"),
              (std::vector<std::string>{"from B"}));
    // This computer reads the other's version without a work of its own.
    auto reader = MakeGateway();
    // Loading takes no lock, so version 2 can be read while STATION-B still has its work open.
    reader->projectId = 1;
    reader->versionId = 2;
    OwnedObjects stations, deletedTags, events, deletedEvents;
    ConfProjectData data;
    data.stations = &stations;
    data.deletedTags = &deletedTags;
    data.events = &events;
    data.deletedEvents = &deletedEvents;
    ASSERT_EQ(reader->LoadProject(data, 337), 0u);
    ASSERT_EQ(events.GetSize(), 2);
    EXPECT_EQ(std::string(dynamic_cast<CErrorMessage*>(events[0])->GetText(CErrorMessage::kTextMessage)),
              "from B");
    // The other closes its work: the locks are free again.
    EXPECT_EQ(OnSecondComputer("STATION-B",
                               [&] {
                                   // A new process picks up the work its predecessor left open;
                                   // the computer's name is what ties them together. It closes the
                                   // work without having called SetVersion to open it.
                                   auto other = open(0x1F, FALSE);
                                   other->closeWork = TRUE;
                                   return other->SetVersion(FALSE) ? 0 : 14;
                               }),
              0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM LOCK_WORK"), "0");
    // The other computer's name stayed in its own installation.
    EXPECT_EQ(CConfDatabase::GetWorkComputerName().Str(), std::string("STATION-A"));
}

// Objects of every kind made in a later version and made again, under the same names, in a
// version opened from an earlier one take their identifiers from the project and are part of
// the version stored.
TEST_P(ConfProjectTest, ObjectsMadeAgainUnderNamesOfAnotherVersionAreStored)
{
    // Adds one object of each kind, all without identifiers. Called on two different samples it
    // gives separate objects under equal names, which is the situation the test needs.
    const auto addExtras = [](SampleProject& project) {
        auto* page = new COnePage;
        page->m_strName = "Extra";
        project.pages.Add(page);
        auto* event = new CErrorMessage;
        event->SetText(CErrorMessage::kTextKey, "E3");
        project.events.Add(event);
        auto* script = new CConfMathObject;
        script->m_strName = "Added";
        project.scripts.SetAt("Added", script);
        auto* block = dynamic_cast<CStation*>(project.stations[0])->GetDbs(0);
        auto* variable = new CPMakerConf(block);
        variable->SetText(kPMakerName, "ST1_C");
        variable->MakeConsistent();
        block->AddVariable(variable);
    };
    SampleProject first("first");
    auto gateway = NewProject(first);
    // Added after version 1 was stored and saved as version 2, so version 1 does not know these
    // objects while the project already has them.
    addExtras(first);
    gateway->newVersion = TRUE;
    auto data = first.Data();
    ASSERT_EQ(gateway->SaveProject(data), 0u);
    ASSERT_EQ(gateway->versionId, 2u);
    gateway->closeWork = TRUE;
    ASSERT_TRUE(gateway->SetVersion(FALSE));

    // Version 1 (without the extras) opened into a work; the same objects made anew.
    auto other = MakeGateway();
    other->projectId = other->writeProjectId = 1;
    other->versionId = 1;
    other->rights = 0x1F;
    other->lockedByOthers = FALSE;
    ASSERT_TRUE(other->SetVersion(TRUE));
    // A sample built from nothing: its objects carry no identifiers, and the save has to match
    // them by name with those the project already has.
    SampleProject again("first");
    addExtras(again);
    other->newVersion = TRUE;
    auto againData = again.Data();
    ASSERT_EQ(other->SaveProject(againData), 0u);
    // Numbers go on from the newest version, not from the one that was opened: work started from
    // version 1 is stored as 3 because 2 is taken.
    ASSERT_EQ(other->versionId, 3u);
    const struct
    {
        const char* table;
        const char* id;
        const char* nameColumn;
        const char* name;
    } kinds[] = {
        {"SCREEN", "id_screen", "screen_name", "Extra"},
        {"EVENT", "id_event", "event_name", "E3"},
        {"MATH", "id_math", "math_name", "Added"},
        {"TAG", "id_tag", "tag_name", "ST1_C"},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.table);
        // Counts the objects of that name which version 3 holds as live. 0 would mean that the
        // object was left out of the version, 2 that the name was given to a second object.
        EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + kind.table + " t JOIN OBJECT_VERSION o ON " +
                      "o.id_project=t.id_project AND o.id_object=t." + kind.id +
                      " WHERE o.id_version=3 AND " + "o.object_delete='N' AND t." + kind.nameColumn + "='" +
                      kind.name + "'"),
                  "1");
    }
    auto reader = MakeGateway();
    reader->projectId = 1;
    reader->versionId = 3;
    OwnedObjects pages, deletedPages;
    ConfProjectData read;
    read.pages = &pages;
    read.deletedPages = &deletedPages;
    ASSERT_EQ(reader->LoadProject(read, 337), 0u);
    EXPECT_EQ(pages.GetSize(), 3);
}

// The properties of a loaded version (read a table at a time) against those each object's own
// queries give, on a project whose objects differ, with objects in both bins, an older version
// holding other values of the same objects and a second project.
TEST_P(ConfProjectTest, AVersionsPropertiesReadByTableEqualThoseReadObjectByObject)
{
    SampleProject project("first");
    // Counts through both stations, 0 to 3, so that no two variables are alike. Variable 1, for
    // example, is a float with the unit m3/h, an upper limit of 101 and the store flag set;
    // variable 2 is a long with no unit, a limit of 102 and the flag clear.
    int n = 0;
    for (INT_PTR s = 0; s < project.stations.GetSize(); ++s)
    {
        CDbs* block = dynamic_cast<CStation*>(project.stations[s])->GetDbs(0);
        for (int v = 0; v < block->GetVariableCount(); ++v, ++n)
        {
            CPMakerConf* variable = block->GetVariable(v);
            variable->ChangeValueType(n % 2 ? kValueFloat : kValueLong);
            variable->SetText(kPhysicalUnit, n % 2 ? "m3/h" : "");
            variable->SetText(kTextComment, ("variable " + std::to_string(n)).c_str());
            variable->MaxEngineer.SetFloat(100.0f + static_cast<float>(n));
            variable->PassLevel = static_cast<BYTE>(n);
            variable->Flags.Store = n % 2;
            variable->MakeConsistent();
        }
    }
    auto gateway = NewProject(project);
    // Version 2: a variable and an event moved into the bins, the events' bounds changed (version
    // 1 keeps the old ones under the same identifiers); then another project.
    CDbs* block = dynamic_cast<CStation*>(project.stations[1])->GetDbs(0);
    // This is ST2_B. It is taken out of its block, loses its owner and is marked as deleted before
    // it goes into the bin, so that the block and the bin do not both hold it.
    CPMakerConf* binned = block->GetVariable(1);
    block->GetVariableArray().RemoveAt(1);
    binned->SetOwner(nullptr);
    binned->m_deleted = TRUE;
    project.deletedTags.Add(binned);
    auto* binnedEvent = dynamic_cast<CErrorMessage*>(project.events[1]);
    project.events.RemoveAt(1);
    binnedEvent->m_rangeLow.SetFloat(1.5f);
    project.deletedEvents.Add(binnedEvent);
    dynamic_cast<CErrorMessage*>(project.events[0])->m_rangeHigh.SetLong(7);
    gateway->newVersion = TRUE;
    auto second = project.Data();
    ASSERT_EQ(gateway->SaveProject(second), 0u);
    ASSERT_EQ(gateway->versionId, 2u);
    {
        // The second project has objects of the same names with other values. A read by table that
        // did not keep to its project would pick some of them up.
        SampleProject other("other");
        auto made = MakeGateway();
        made->createProject = TRUE;
        made->newProjectName = "Other";
        auto data = other.Data();
        ASSERT_EQ(made->SaveProject(data), 0u);
    }

    auto reader = MakeGateway();
    reader->projectId = 1;
    reader->versionId = 2;
    OwnedObjects stations, deletedTags, events, deletedEvents;
    ConfProjectData data;
    data.stations = &stations;
    data.deletedTags = &deletedTags;
    data.events = &events;
    data.deletedEvents = &deletedEvents;
    ASSERT_EQ(reader->LoadProject(data, 337), 0u);

    // Turns the property rows into texts such as 5=1.500000, which can be compared as lists and
    // are readable when a test fails. Numbers are written with six decimals, so smaller
    // differences are not seen.
    const auto text = [](const std::vector<ConfPropRow>& rows) {
        std::vector<std::string> out;
        for (const ConfPropRow& r : rows)
            out.push_back(std::to_string(r.number) + "=" +
                          (r.isText ? r.text.Str() : std::to_string(r.real)));
        return out;
    };
    std::vector<std::pair<CPMakerConf*, BOOL>> variables;
    for (INT_PTR s = 0; s < stations.GetSize(); ++s)
    {
        CDbs* block = dynamic_cast<CStation*>(stations[s])->GetDbs(0);
        for (int v = 0; v < block->GetVariableCount(); ++v)
            variables.emplace_back(block->GetVariable(v), FALSE);
    }
    for (INT_PTR v = 0; v < deletedTags.GetSize(); ++v)
        variables.emplace_back(dynamic_cast<CPMakerConf*>(deletedTags[v]), TRUE);
    // Three variables are still in their blocks and one is in the bin. The flag beside each tells
    // the object's own query where to look.
    ASSERT_EQ(variables.size(), 4u);
    // Guards the comparison itself: if both ways of reading gave every variable the same values,
    // each pair would still match. Four different lists show that the values really belong to
    // their objects.
    std::set<std::vector<std::string>> distinct;
    for (const auto& [loaded, fromBin] : variables)
    {
        SCOPED_TRACE(loaded->GetText(kPMakerName));
        CPMakerConf alone(loaded->GetOwner());
        // Starts as TRUE, so that the check below passes only if the read has actually cleared it.
        BOOL missing = TRUE;
        ASSERT_TRUE(reader->ReadTagProperties(alone, loaded->PMakerID, fromBin, 337, &missing));
        EXPECT_FALSE(missing);
        EXPECT_EQ(text(TagPropertiesToStore(*loaded)), text(TagPropertiesToStore(alone)));
        distinct.insert(text(TagPropertiesToStore(*loaded)));
    }
    EXPECT_EQ(distinct.size(), 4u);
    ASSERT_EQ(events.GetSize(), 1);
    ASSERT_EQ(deletedEvents.GetSize(), 1);
    for (auto [list, fromBin] : {std::pair{&events, FALSE}, std::pair{&deletedEvents, TRUE}})
        for (INT_PTR e = 0; e < list->GetSize(); ++e)
        {
            auto* loaded = dynamic_cast<CErrorMessage*>(list->GetAt(e));
            CErrorMessage alone;
            ASSERT_TRUE(reader->ReadEventProperties(alone, loaded->m_variableId, fromBin));
            EXPECT_EQ(text(EventPropertiesToStore(*loaded)), text(EventPropertiesToStore(alone)));
        }
    // Version 1 holds 90 for the same event, so 7 shows that the load kept to version 2.
    EXPECT_EQ(dynamic_cast<CErrorMessage*>(events[0])->m_rangeHigh.Long(), 7);
    EXPECT_EQ(dynamic_cast<CErrorMessage*>(deletedEvents[0])->m_rangeLow.Float(), 1.5f);
}

// A save gives up its whole transaction at its first failed statement; the PostgreSQL driver
// does the same at once, rather than keeping a savepoint before every statement so as to keep
// the rest standing. The connection goes on serving the next transaction.
TEST_P(ConfProjectTest, AFailedStatementGivesUpTheWholeTransactionOnTheGatewaysConnection)
{
    if (!IsPostgreSql())
        GTEST_SKIP() << "a setting of the PostgreSQL driver";
    SampleProject project("first");
    auto gateway = NewProject(project);
    // Asked on the gateway's own connection, because the row is not committed and the admin
    // connection would not see it.
    const auto count = [&] {
        return GatewayOne(*gateway, "SELECT COUNT(*) FROM STATION_LIST WHERE station_name='ST9'");
    };
    const auto insert = [&] {
        ConfStep step(*gateway);
        return step.Alloc("INSERT") &&
               step.Execute("INSERT INTO STATION_LIST(id_project,id_version,id_station,station_name) "
                            "VALUES(1,0,900,'ST9')",
                            {}, "INSERT");
    };
    ASSERT_TRUE(gateway->BeginTrans());
    ASSERT_TRUE(insert());
    EXPECT_EQ(count(), "1");
    {
        ConfLogCapture log;
        ConfStep step(*gateway);
        ASSERT_TRUE(step.Alloc("FAIL"));
        // The difference of the two counts is 0 whatever the table holds, so the statement is
        // accepted when it is parsed and fails with a division by zero when it runs.
        EXPECT_FALSE(step.Execute("SELECT 1/(COUNT(*)-COUNT(*)) FROM STATION_LIST", {}, "FAIL - Exec1"));
        const auto lines = log.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("FAIL - Exec1", 0), 0u) << lines[0];
    }
    // Nothing of the transaction stands, and the connection answers rather than refusing every
    // statement till the end of the transaction.
    EXPECT_EQ(count(), "0");
    // The rows are already gone, but the gateway still has to end the transaction it began before
    // it can begin another.
    gateway->Rollback();
    ASSERT_TRUE(gateway->BeginTrans());
    // The same key is inserted again. Had the first row survived, this would put a second ST9
    // beside it or be refused.
    ASSERT_TRUE(insert());
    EXPECT_TRUE(gateway->CommitTrans());
    EXPECT_EQ(One("SELECT COUNT(*) FROM STATION_LIST WHERE station_name='ST9'"), "1");
}

// A data block's variables' source rows and the removal of their older property rows go out a
// statement for the block; the working version holds the rows the object-by-object writer
// leaves, a property gone back to its default and a variable moved to another block included.
TEST_P(ConfProjectTest, AVersionsRowsEqualThoseTheObjectByObjectWriterLeaves)
{
    SampleProject project("first");
    auto gateway = NewProject(project);
    auto* st1 = dynamic_cast<CStation*>(project.stations[0]);
    auto* st2 = dynamic_cast<CStation*>(project.stations[1]);
    // ST1_B goes to ST2's block, ST2_A loses its comment (its row must go), ST2_B gets another.
    CPMakerConf* moved = st1->GetDbs(0)->GetVariable(1);
    // The variable leaves the first block before the second takes it, so that it is in one block.
    // In ST2 it comes third, which leaves indexes 0 and 1 below to ST2_A and ST2_B.
    st1->GetDbs(0)->GetVariableArray().RemoveAt(1);
    st2->GetDbs(0)->AddVariable(moved);
    st2->GetDbs(0)->GetVariable(0)->SetText(kTextComment, "");
    st2->GetDbs(0)->GetVariable(1)->SetText(kTextComment, "second");
    auto data = project.Data();
    ASSERT_EQ(gateway->SaveProject(data), 0u);

    // Gives the rows of three tables as one list. The letter in the first column keeps the tables
    // apart, and sorting by identifier and property makes two lists comparable whatever order the
    // rows were written in.
    const auto working = [&] {
        std::vector<std::string> rows;
        for (const char* sql :
             {"SELECT 'R',id_object,prop_num,item FROM OBJ_REAL_PROP WHERE id_version=0 ORDER BY 2,3",
              "SELECT 'S',id_object,prop_num,item FROM OBJ_STRING_PROP WHERE id_version=0 ORDER BY 2,3",
              "SELECT 'T',id_tag,id_station,id_buffer FROM TAG_SOURCE WHERE id_version=0 ORDER BY 2"})
            for (const std::string& row : Rows(sql))
                rows.push_back(row);
        return rows;
    };
    const std::vector<std::string> saved = working();
    // The moved variable has one source row, and it names the new station. A row left over from
    // ST1 would not be counted here, but it would show in the comparison at the end.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TAG_SOURCE WHERE id_version=0 AND id_tag=" +
                  std::to_string(moved->PMakerID) + " AND id_station=" + std::to_string(st2->m_databaseId)),
              "1");

    // The object-by-object writer over the same working version.
    for (CStation* station : {st1, st2})
        for (int v = 0; v < station->GetDbs(0)->GetVariableCount(); ++v)
        {
            CPMakerConf* variable = station->GetDbs(0)->GetVariable(v);
            // Project and variable, used as the key of the delete and again as the first two
            // values of the insert.
            const std::vector<ConfArgument> key = {ConfArgument::Of(gateway->writeProjectId),
                                                   ConfArgument::Of(variable->PMakerID)};
            ConfStep step(*gateway);
            ASSERT_TRUE(step.Alloc("T"));
            ASSERT_TRUE(step.Execute(
                "DELETE FROM TAG_SOURCE WHERE id_project=? AND id_version=0 AND id_tag=?", key, "T"));
            ASSERT_TRUE(step.Execute(
                "INSERT INTO TAG_SOURCE(id_project,id_version,id_tag,id_station,id_buffer) VALUES(?,0,?,?,?)",
                {key[0], key[1], ConfArgument::Of(station->m_databaseId),
                 ConfArgument::Of(station->GetDbs(0)->m_databaseId)},
                "T"));
            ASSERT_TRUE(gateway->SavePMakerProp(*variable, variable->PMakerID));
        }
    // Writing every variable again one at a time must change nothing. A row the save forgot would
    // be added by the second writer and one it left over would be removed, and either makes the
    // lists differ.
    EXPECT_EQ(working(), saved);
}

// Rows sent as arrays: every row of every array executed, the last array partly filled, and a
// row the database refuses fails the step with its label.
TEST_P(ConfProjectTest, RowsSentAsArraysAreEachExecutedOnceAndARefusedRowFailsTheStep)
{
    auto gateway = MakeGateway();
    ASSERT_TRUE(gateway->EnsureConnected());
    m_admin.ExecuteSQL("CREATE TABLE ARRAY_ROWS(a INTEGER PRIMARY KEY, b BIGINT)");
    // Two full arrays and seven rows more, so the last array has to be sent with its real length
    // and not with rows left from the one before.
    const std::size_t total = 2 * ConfStep::kRowsPerArray + 7;
    std::vector<std::vector<long long>> rows;
    // The second column passes the 32-bit range from row 1 on (3000000000 against 2147483647), so
    // a value cut to 32 bits on the way would not equal a times 3000000000.
    for (std::size_t i = 0; i < total; ++i)
        rows.push_back({static_cast<long long>(i), static_cast<long long>(i) * 3'000'000'000LL});
    {
        ConfStep step(*gateway);
        ASSERT_TRUE(step.Alloc("ARRAY"));
        ASSERT_TRUE(step.ExecuteRows("INSERT INTO ARRAY_ROWS(a,b) VALUES(?,?)", rows, "ARRAY - Exec1"));
        // The statement executes one row again afterwards.
        ASSERT_TRUE(step.Execute("INSERT INTO ARRAY_ROWS(a,b) VALUES(?,?)",
                                 {ConfArgument::Of(-1), ConfArgument::Of(-1)}, "ARRAY - Exec2"));
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM ARRAY_ROWS"), std::to_string(total + 1));
    // The single row does not fit the rule, as -1 times 3000000000 is not -1. The count is
    // therefore one less than the one above, and every row sent as part of an array does fit.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ARRAY_ROWS WHERE b=a*3000000000"), std::to_string(total));

    // The third row repeats key 7, which is already stored, and the others are new. The refusal
    // thus comes from the middle of an array and not from its first row.
    std::vector<std::vector<long long>> refused = {{5000, 0}, {5001, 0}, {7, 0}, {5002, 0}};
    ConfLogCapture log;
    ConfStep step(*gateway);
    ASSERT_TRUE(step.Alloc("ARRAY"));
    EXPECT_FALSE(step.ExecuteRows("INSERT INTO ARRAY_ROWS(a,b) VALUES(?,?)", refused, "ARRAY - Exec3"));
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("ARRAY - Exec3", 0), 0u) << lines[0];
}

// Rows of mixed values sent as arrays: texts of differing lengths, reals and NULLs arrive as
// given, and the rows the executions changed are counted over every array, whether the driver
// counts an array at once or row by row.
TEST_P(ConfProjectTest, RowsOfMixedValuesArriveAsGivenAndTheirChangesAreCounted)
{
    auto gateway = MakeGateway();
    ASSERT_TRUE(gateway->EnsureConnected());
    m_admin.ExecuteSQL("CREATE TABLE VALUE_ROWS(a INTEGER PRIMARY KEY, t VARCHAR(40), r DOUBLE PRECISION)");
    const std::size_t total = ConfStep::kRowsPerArray + 5;
    std::vector<std::vector<ConfArgument>> rows;
    // The two NULL patterns run at different steps, 7 and 5, so NULLs and values meet in all
    // combinations. The texts are 0 to 12 letters and a quote, so their lengths change from row to
    // row inside one array.
    for (std::size_t i = 0; i < total; ++i)
        rows.push_back({ConfArgument::Of(static_cast<long long>(i)),
                        i % 7 == 3 ? ConfArgument::NullOf(SQL_VARCHAR)
                                   : ConfArgument::OfText(std::string(i % 13, 'x') + "'"),
                        i % 5 == 1 ? ConfArgument::NullOf(SQL_DOUBLE) : ConfArgument::OfReal(i + 0.25)});
    ConfStep step(*gateway);
    ASSERT_TRUE(step.Alloc("VALUES"));
    // Starts at -1, which no count can be, so a count that was not written would be noticed.
    SQLLEN changed = -1;
    ASSERT_TRUE(step.ExecuteValueRows("INSERT INTO VALUE_ROWS(a,t,r) VALUES(?,?,?)", rows, "VALUES - Exec1",
                                      &changed));
    EXPECT_EQ(changed, static_cast<SQLLEN>(total));
    EXPECT_EQ(One("SELECT t FROM VALUE_ROWS WHERE a=12"), std::string(12, 'x') + "'");
    // Rows 3, 10, 17 and so on have no text. Adding 3 before dividing rounds the last group the
    // right way: for 1005 rows, 1008 / 7 = 144, the last of them being row 1004. The reals start
    // at row 1 with a step of 5, and 1008 / 5 = 201.
    EXPECT_EQ(One("SELECT COUNT(*) FROM VALUE_ROWS WHERE t IS NULL"), std::to_string((total + 3) / 7));
    EXPECT_EQ(One("SELECT COUNT(*) FROM VALUE_ROWS WHERE r IS NULL"), std::to_string((total + 3) / 5));
    EXPECT_EQ(One("SELECT r FROM VALUE_ROWS WHERE a=1003"), "1003.25");

    // Updates of which two find no row.
    std::vector<std::vector<ConfArgument>> updates;
    // Keys 5000 and 5001 are not in the table, so five executions change three rows. The count has
    // to be of rows changed and not of rows sent.
    for (long long a : {1LL, 2LL, 5000LL, 3LL, 5001LL})
        updates.push_back({ConfArgument::OfText("new"), ConfArgument::Of(a)});
    ASSERT_TRUE(
        step.ExecuteValueRows("UPDATE VALUE_ROWS SET t=? WHERE a=?", updates, "VALUES - Exec2", &changed));
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(One("SELECT COUNT(*) FROM VALUE_ROWS WHERE t='new'"), "3");

    // A column of whole numbers and texts mixed is refused before anything is sent.
    ConfLogCapture log;
    EXPECT_FALSE(step.ExecuteValueRows(
        "UPDATE VALUE_ROWS SET t=? WHERE a=?",
        {{ConfArgument::OfText("a"), ConfArgument::Of(1)}, {ConfArgument::Of(2), ConfArgument::Of(1)}},
        "VALUES - Exec3"));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0].rfind("VALUES - Exec3", 0), 0u);
    // The first of the two rows was valid by itself and would have changed row 1, so finding no
    // such text shows that neither was sent.
    EXPECT_EQ(One("SELECT COUNT(*) FROM VALUE_ROWS WHERE t='a'"), "0");
}

// Columns sent as arrays, a statement for each thousand rows: every value arrives as it was,
// whatever its characters, the changes are counted over all statements, and the planner's
// setting is the connection's own again afterwards, after a refused statement too.
TEST_P(ConfProjectTest, ColumnsSentAsArraysArriveAsGivenAndGiveThePlannerBack)
{
    if (!IsPostgreSql())
        GTEST_SKIP() << "array parameters of PostgreSQL";
    auto gateway = MakeGateway();
    ASSERT_TRUE(gateway->EnsureConnected());
    m_admin.ExecuteSQL("CREATE TABLE ARRAY_ROWS(a BIGINT PRIMARY KEY, t VARCHAR(40))");
    // Each of these means something in the text form of a PostgreSQL array or in SQL: quotes,
    // backslash, comma, braces, the bare word NULL, the empty text. The word with two escaped
    // bytes is split in two literals because the e after them would otherwise be read as a further
    // hex digit.
    const std::vector<std::string> awkward = {"q\"uote",
                                              "back\\slash",
                                              "com,ma",
                                              "{brace}",
                                              "two  spaces",
                                              "NULL",
                                              "",
                                              "\xc4\x8c"
                                              "erpadlo",
                                              "x'y",
                                              "tab\tend"};
    const std::size_t total = 2 * ConfStep::kRowsPerArray + 7;
    ConfStep::ArrayColumn keys, texts;
    texts.text = true;
    for (std::size_t i = 0; i < total; ++i)
    {
        // Keys go up in threes, which leaves gaps that the update below can ask for in vain.
        keys.numbers.push_back(static_cast<long long>(i) * 3);
        // The first ten rows hold the texts exactly as listed; later ones get their number
        // appended, so row 12 holds com,ma12. A row that received another row's text can then be
        // told apart.
        texts.texts.push_back(awkward[i % awkward.size()] + (i < awkward.size() ? "" : std::to_string(i)));
    }
    // Read on the gateway's connection, since the setting belongs to a session and the admin
    // connection has its own. The value expected is PostgreSQL's default.
    const auto setting = [&] { return GatewayOne(*gateway, "SHOW plan_cache_mode"); };
    ConfStep step(*gateway);
    ASSERT_TRUE(step.Alloc("ARRAYS"));
    SQLLEN changed = -1;
    ASSERT_TRUE(
        step.ExecuteArrays("INSERT INTO ARRAY_ROWS(a,t) SELECT u.a,u.t FROM unnest(CAST(? AS BIGINT[]),"
                           "CAST(? AS VARCHAR[])) AS u(a,t)",
                           {keys, texts}, {}, "ARRAYS - Exec1", &changed));
    EXPECT_EQ(changed, static_cast<SQLLEN>(total));
    EXPECT_EQ(setting(), "auto");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ARRAY_ROWS"), std::to_string(total));
    // Besides some of the awkward texts this looks at the first row of the second statement and
    // the last row of the last one, where a mistake in dividing the columns would show.
    for (const std::size_t i :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{6},
          std::size_t{7}, std::size_t{9}, ConfStep::kRowsPerArray, total - 1})
        EXPECT_EQ(One("SELECT t FROM ARRAY_ROWS WHERE a=" + std::to_string(i * 3)), texts.texts[i]) << i;

    // Keys of which some find no row, with a value bound after the arrays.
    ConfStep::ArrayColumn some;
    // Keys 0, 3, 6 and 3000 are in the table, 1 and 7000 are not, as they are no multiples of
    // three. The statement also leaves out 6, so three rows change.
    for (const long long a : {0LL, 1LL, 3LL, 6LL, 3000LL, 7000LL})
        some.numbers.push_back(a);
    ASSERT_TRUE(step.ExecuteArrays("UPDATE ARRAY_ROWS SET t='new' WHERE a=ANY(CAST(? AS BIGINT[])) AND a<>?",
                                   {some}, {ConfArgument::Of(6)}, "ARRAYS - Exec3", &changed));
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ARRAY_ROWS WHERE t='new'"), "3");

    // Columns of unequal length are refused before anything is sent; a statement the database
    // refuses fails, and the setting is given back either way.
    ConfLogCapture log;
    ConfStep::ArrayColumn shorter;
    // One key against the six of the other column.
    shorter.numbers = {1};
    EXPECT_FALSE(step.ExecuteArrays("UPDATE ARRAY_ROWS SET t='x' WHERE a=ANY(CAST(? AS BIGINT[])) OR "
                                    "a=ANY(CAST(? AS BIGINT[]))",
                                    {some, shorter}, {}, "ARRAYS - Exec4"));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0].rfind("ARRAYS - Exec4", 0), 0u);
    // Keys 0, 3, 6 and 3000 are taken, so the insert breaks the primary key. Keys 1 and 7000 would
    // have been new, and the count at the end shows that they were not stored either.
    EXPECT_FALSE(
        step.ExecuteArrays("INSERT INTO ARRAY_ROWS(a,t) SELECT u.a,'dup' FROM unnest(CAST(? AS BIGINT[])) "
                           "AS u(a)",
                           {some}, {}, "ARRAYS - Exec5"));
    EXPECT_EQ(setting(), "auto");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ARRAY_ROWS WHERE t IN ('x','dup')"), "0");
}

// The load's choice of joins stays within the load: the connection plans as before afterwards,
// after a load that failed too.
TEST_P(ConfProjectTest, TheLoadGivesTheConnectionsJoinSettingBack)
{
    if (!IsPostgreSql())
        GTEST_SKIP() << "a setting of PostgreSQL's planner";
    SampleProject project("first");
    auto gateway = NewProject(project);
    const auto setting = [&] { return GatewayOne(*gateway, "SHOW enable_nestloop"); };
    // The order matters: the second round drops a table the load needs and nothing puts it back,
    // so the successful load has to come first.
    for (const bool fails : {false, true})
    {
        SCOPED_TRACE(fails);
        if (fails)
            m_admin.ExecuteSQL("DROP TABLE BUFFER_LIST");
        OwnedObjects stations, deletedTags;
        ConfProjectData data;
        data.stations = &stations;
        data.deletedTags = &deletedTags;
        EXPECT_EQ(gateway->LoadProject(data, 337), fails ? 30557u : 0u);
        EXPECT_EQ(setting(), "on");
    }
}

// A row that fails its check fails the load only when its object is read, as the object's own
// query would.
TEST_P(ConfProjectTest, APropertyRowThatFailsItsCheckFailsOnlyTheLoadOfItsObject)
{
    SampleProject project("first");
    auto gateway = NewProject(project);
    // This is ST2_B, a variable the load does read.
    const DWORD variable = dynamic_cast<CStation*>(project.stations[1])->GetDbs(0)->GetVariable(1)->PMakerID;
    struct Case
    {
        DWORD object;
        UINT message;
    };
    // The first case puts the bad row under an identifier no object of the project has, so it must
    // be passed over without even a line in the log. The second gives it to a real variable, and
    // the load must fail.
    for (const Case& c : {Case{variable + 1000, 0u}, Case{variable, 30557u}})
    {
        SCOPED_TRACE(c.object);
        // Removes the row of the round before, so that each case has just its own bad row in the
        // table.
        m_admin.ExecuteSQL("DELETE FROM OBJ_REAL_PROP WHERE prop_num<0");
        m_admin.ExecuteSQL(("INSERT INTO OBJ_REAL_PROP(id_project,id_version,id_object,prop_num,item) "
                            "VALUES(1,1," +
                            std::to_string(c.object) + ",-5,1)")
                               .c_str());
        auto reader = MakeGateway();
        reader->projectId = 1;
        reader->versionId = 1;
        OwnedObjects stations, deletedTags;
        ConfProjectData data;
        data.stations = &stations;
        data.deletedTags = &deletedTags;
        ConfLogCapture log;
        EXPECT_EQ(reader->LoadProject(data, 337), c.message);
        const auto lines = log.Lines();
        if (c.message)
        {
            ASSERT_FALSE(lines.empty());
            // The log must name the step that failed and the number of the property, so that the
            // bad row can be found in the database.
            EXPECT_NE(lines[0].find("LoadProp - Fetch1"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("-5"), std::string::npos) << lines[0];
        }
        else
            EXPECT_TRUE(lines.empty());
    }
}

// Runs every test above once for each driver. Those that concern PostgreSQL alone skip themselves
// on SQLite.
INSTANTIATE_TEST_SUITE_P(Databases, ConfProjectTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
