// The named-object registries: brought in line with pages, event definitions and variables,
// references to objects that left the project dropped from assignments and (nested) groups,
// and cleared with every entry deleted once, the recycle bins of groups and script modules included.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/Station.h"
#include "korvo/model/TypeObject.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/screens/OnePage.h"

#include <gtest/gtest.h>

namespace
{
struct KorvolibDocTypeObjectsTest : ::testing::Test
{

    CKorvolibDoc doc;

    CTypeObject* Entry(BYTE type, const char* name)
    {
        CObject* entry = nullptr;
        return doc.GetRegistry(type)->Lookup(name, entry) ? static_cast<CTypeObject*>(entry) : nullptr;
    }
    CTypeObject* Register(BYTE type, const char* name, DWORD id)
    {
        auto* entry = new CTypeObject(name, type, id);
        doc.GetRegistry(type)->SetAt(name, entry);
        return entry;
    }
    CConfGroup* RegisterGroup(const char* name)
    {
        auto* group = new CConfGroup;
        group->m_strName = name;
        doc.GetRegistry(CTypeObject::kGroup)->SetAt(name, group);
        return group;
    }
    void AddVariable(const char* name, DWORD id)
    {
        CProjectContent& c = doc.Content();
        if (c.m_stations.GetSize() == 0)
        {
            auto* station = new CStation;
            station->AddDbs(new CDbs);
            c.m_stations.Add(station);
        }
        auto* variable = new CPMaker;
        variable->SetText(kPMakerName, name);
        variable->PMakerID = id;
        static_cast<CStation*>(c.m_stations[0])->GetDbs(0)->AddVariable(variable);
    }
};
} // namespace

TEST_F(KorvolibDocTypeObjectsTest, RegistriesFollowPagesEventsAndVariables)
{
    CProjectContent& c = doc.Content();
    c.GetPage(0)->m_strName = "Main";
    c.GetPage(0)->m_nDbId = 4;
    Register(CTypeObject::kScreen, "Main", 1); // takes the page's id
    Register(CTypeObject::kScreen, "Gone", 2); // no such page any more
    auto* event = new CErrorMessage;
    event->SetText(CErrorMessage::kTextKey, "Ev");
    event->m_variableId = 30;
    c.m_events.Add(event);
    c.m_events.Add(new CErrorMessage); // no texts: the empty name
    AddVariable("Temp", 70);
    Register(CTypeObject::kTag, "Old", 71);
    Register(CTypeObject::kMath, "Script", 5); // scripts are not followed

    // The page is renamed before the save: its old entry goes, a new one comes.
    c.GetPage(0)->m_strName = "Overview";
    doc.SyncTypeObjects();

    struct Expect
    {
        BYTE type;
        const char* name;
        bool present;
        DWORD id;
    } cases[] = {
        {CTypeObject::kScreen, "Overview", true, 4}, {CTypeObject::kScreen, "Main", false, 0},
        {CTypeObject::kScreen, "Gone", false, 0},    {CTypeObject::kEvent, "Ev", true, 30},
        {CTypeObject::kEvent, "", true, 0},          {CTypeObject::kTag, "Temp", true, 70},
        {CTypeObject::kTag, "Old", false, 0},        {CTypeObject::kMath, "Script", true, 5},
    };
    for (const Expect& e : cases)
    {
        SCOPED_TRACE(std::string(1, static_cast<char>(e.type)) + ":" + e.name);
        CTypeObject* entry = Entry(e.type, e.name);
        ASSERT_EQ(entry != nullptr, e.present);
        if (entry)
        {
            EXPECT_EQ(entry->m_nId, e.id);
            EXPECT_EQ(entry->m_nType, e.type);
            EXPECT_EQ(entry->m_strName, e.name);
        }
    }
}

TEST_F(KorvolibDocTypeObjectsTest, ReferencesToObjectsThatLeftTheProjectAreDroppedAtEveryDepth)
{
    doc.Content().GetPage(0)->m_strName = "P";
    AddVariable("Kept", 1);
    CTypeObject* page = Register(CTypeObject::kScreen, "P", 0);
    CTypeObject* kept = Register(CTypeObject::kTag, "Kept", 1);
    CTypeObject* deleted = Register(CTypeObject::kTag, "Deleted", 2); // its variable is gone
    CConfGroup* outer = RegisterGroup("outer");
    CConfGroup* inner = RegisterGroup("inner");
    CConfGroup* loose = RegisterGroup("loose"); // no assignment refers to it
    inner->m_members.Add(deleted);
    inner->m_members.Add(kept);
    inner->m_members.Add(deleted);
    outer->m_members.Add(deleted);
    outer->m_members.Add(inner);
    outer->m_members.Add(outer); // a group that contains itself is pruned once
    loose->m_members.Add(deleted);
    auto* assignment = new CDbsConfObject;
    assignment->m_objects.Add(page);
    assignment->m_objects.Add(deleted);
    assignment->m_objects.Add(outer);
    doc.Content().m_objectAssignments.Add(assignment);

    doc.SyncTypeObjects();

    EXPECT_EQ(Entry(CTypeObject::kTag, "Deleted"), nullptr);
    ASSERT_EQ(assignment->m_objects.GetSize(), 2);
    EXPECT_EQ(assignment->m_objects.GetAt(0), page);
    EXPECT_EQ(assignment->m_objects.GetAt(1), outer);
    ASSERT_EQ(outer->m_members.GetSize(), 2);
    EXPECT_EQ(outer->m_members.GetAt(0), inner);
    ASSERT_EQ(inner->m_members.GetSize(), 1);
    EXPECT_EQ(inner->m_members.GetAt(0), kept);
    EXPECT_EQ(loose->m_members.GetSize(), 0);
}

TEST_F(KorvolibDocTypeObjectsTest, PruningLooksMembersUpByTheirOwnType)
{
    CConfGroup* group = RegisterGroup("g");
    CTypeObject* script = Register(CTypeObject::kMath, "m", 1);
    CTypeObject stranger("m", CTypeObject::kEvent, 1); // the name is there, but under M only
    CTypeObject untyped("m", CTypeObject::kNoType, 1);
    group->m_members.Add(&stranger);
    group->m_members.Add(script);
    group->m_members.Add(&untyped);
    doc.PruneGroupTypeObjects(*group);
    ASSERT_EQ(group->m_members.GetSize(), 1);
    EXPECT_EQ(group->m_members.GetAt(0), script);
}

TEST_F(KorvolibDocTypeObjectsTest, ClearDeletesEveryEntryOnceTheRecycleBinsIncluded)
{
    // The two named-object lists are the recycle bins of groups and script modules and own
    // their entries; an entry reached twice (two registries, both bins, a bin and a registry)
    // is deleted once (the sanitizer sees a second delete or a leak).
    CTypeObject* shared = Register(CTypeObject::kTag, "t", 1);
    doc.GetRegistry(CTypeObject::kEvent)->SetAt("same object twice", shared);
    auto* binned = new CTypeObject("o", CTypeObject::kTag, 2);
    doc.Content().m_namedList1.Add(binned);
    doc.Content().m_namedList2.Add(binned);
    doc.Content().m_namedList1.Add(shared);
    doc.ClearTypeObjects();
    for (BYTE type : {CTypeObject::kEvent, CTypeObject::kGroup, CTypeObject::kMath, CTypeObject::kScreen,
                      CTypeObject::kTag})
        EXPECT_EQ(doc.GetRegistry(type)->GetCount(), 0);
    EXPECT_EQ(doc.Content().m_namedList1.GetSize(), 0);
    EXPECT_EQ(doc.Content().m_namedList2.GetSize(), 0);
    EXPECT_EQ(doc.GetRegistry('X'), nullptr);
}
