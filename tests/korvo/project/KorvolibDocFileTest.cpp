// The project file: the exact bytes of a new project, a filled project that reads back and
// writes the same bytes again, the lower-case header with relative paths, older versions
// built by hand from their layouts, and files that are refused (newer, damaged, cut,
// hostile) while the open project stays as it was.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/util/FileVersions.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/util/MyDocException.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/model/PMaker.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/model/Station.h"
#include "korvo/model/TypeObject.h"
#include "tests/support/ArchiveBytes.h"

#include "platform/base/Clock.h"
#include "platform/base/File.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/db/Credentials.h"
#include "platform/ui/PrinterSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>

namespace docfile_test
{
class TestFrame : public ProjectFrameLink
{
public:
    TestFrame()
    {
        for (int i = 1; i <= kEventGroupCount; ++i)
        {
            CString name;
            name.Format("%d", i);
            m_eventGroupNames.Add(name);
        }
    }
    int ShowMessage(const char* text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    void PostCommand(UINT id) override { posted.push_back(id); }
    std::vector<std::string> messages;
    std::vector<UINT> posted;
};

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

const CString& PageName(const CKorvolibDoc& doc, int i)
{
    return doc.Content().GetPage(i)->m_strName;
}

struct KorvolibDocFileTest : ::testing::Test
{
    std::string folder = korvo::test::NewTestFolder();
    TestFrame frame;
    CSeam<ProjectFrameLink>::CScoped frameInstalled{&frame};
    ManualClock clock{0, 1000}; // every seed is 1000

    KorvolibDocFileTest() { SetClock(&clock); }
    ~KorvolibDocFileTest() override
    {
        SetClock(nullptr);
    }

    CString PathOf(const std::string& name) const { return SystemPath(folder + "/" + name); }
    Bytes ReadFile(const std::string& name) const { return korvo::test::ReadBytes(folder + "/" + name); }
    void WriteFile(const std::string& name, const Bytes& bytes) const
    {
        korvo::test::WriteBytes(folder + "/" + name, bytes);
    }
};

// The header and page-count block of a version 338 file with seed 1000 and no fonts, no bitmaps.
ArchiveBytes Header338(const char* magic, unsigned pages)
{
    ArchiveBytes b;
    for (const char* c = magic; *c; ++c)
        b.U8(static_cast<unsigned char>(*c));
    b.U8('3').U8('3').U8('8').U8(0);
    // The seed, the 20 plain bytes (zeros; page count at 16) scrambled with it, their sum.
    static const BYTE scrambledZeros[20] = {0x19, 0x40, 0xD1, 0x6D, 0x0B, 0x31, 0x3D, 0xA6, 0x36, 0x4F,
                                            0xAA, 0x33, 0xA8, 0xF6, 0xE0, 0x9A, 0xB1, 0x18, 0xF5, 0x5D};
    b.U16(1000);
    for (int i = 0; i < 20; ++i)
        b.U8(i == 16 ? (scrambledZeros[i] ^ pages) : scrambledZeros[i]);
    b.U32(pages);
    return b;
}

void DefaultArchiveSettings(ArchiveBytes& b)
{
    b.U16(1000).Str("").Str("").Str("");  // seed, data source, user, password
    b.U32(0).U32(1).U32(0).U32(0).U32(0); // settings words 1, 2, 4, 3, 5
    b.U16(60);                            // half-word 1
    b.Count(1).Str("ARCHIVE");            // table names
    b.Str("ARCHIV_S").U32(0).U16(60).Str("ARCHASYN").U32(0).U16(60);
    b.U32(1).U32(1);         // script options 1, 2
    b.U32(0).U32(0).U32(0);  // store words 2, 1, 3
    b.U32(0).U32(1).U32(1);  // store words 4, 5, 6
    b.Str("ARCHSYN").U32(0); // synchronous table, store word 7
    for (const char* column : {"TIME", "ID_PARAM", "VALUE", "VALIDITY", "ID_STATION"})
        b.Str(column);
    b.U32(0).U32(0);  // store words 8, 9
    b.Str("").U32(1); // event source
    for (const char* column :
         {"TIME", "ID_TAG_ID_EVENT", "TEXT", "TYPE", "STATUS", "ID_COMPUTER", "TIME_RISE"})
        b.Str(column);
    b.U32(0);
    b.U32(3600).U32(10).U32(2).U32(0); // script options 3 to 6
}

TEST_F(KorvolibDocFileTest, NewProjectIsStoredByteForByte)
{
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(PathOf("NEW.KPR")));

    ArchiveBytes main = Header338("KPR", 1);
    main.Str("").Str("");             // report and system description paths
    main.U32(0).U32(1024);            // saved values, completion word
    main.Object("CObArray").Count(0); // event definitions
    for (int i = 0; i < 8; ++i)
        main.Count(0); // five registries, text list, two assignment arrays
    main.Count(16);
    for (int i = 1; i <= 16; ++i)
        main.Str(std::to_string(i));
    main.Object("CStringArray").Count(37);
    for (int i = 0; i < 37; ++i)
        main.Str("");
    DefaultArchiveSettings(main);
    main.U32(0).U32(0); // no print setup
    ArchiveBytes page;
    page.U32(1024).Object("CObArray").Count(0);           // completion word, spare array
    page.Str("PAGE").I32(0).I32(0).I32(620).I32(360);     // name, page rectangle
    page.Object("CObArray").Count(0);                     // items
    page.U8(0).U32(0).U32(0).U32(1).U32(0xC0C0C0).U32(0); // flags, parameters, template, number, colour, id
    page.Count(0);                                        // parameter names
    ArchiveBytes tail;
    tail.U32(0).U16(1000); // empty script text
    tail.Object("CObArray").Count(0).Object("CObArray").Count(0);
    tail.Object("CCaraGl").Str("Line");              // default lines: a line item
    tail.U16(0).U16(0).U16(20).U16(20);              // design rectangle
    tail.I32(0).I32(0).I32(20).I32(20).U8(0).Null(); // screen rectangle, flags, no objects
    tail.U32(0x81000000).U32(0x00FFFFFF);            // line colour and width, gap colour and style

    Bytes expected = main.Get();
    Bytes pageBytes = page.Get();
    Bytes tailBytes = tail.Get();
    expected.insert(expected.end(), pageBytes.begin(), pageBytes.end());
    expected.insert(expected.end(), tailBytes.begin(), tailBytes.end());
    EXPECT_EQ(ReadFile("NEW.KPR"), expected);
}

TEST_F(KorvolibDocFileTest, APagesSpareArrayOwnsTheObjectsReadIntoIt)
{
    // The array before each page is read and dropped: an element that refers back to another
    // is damage (dropping both freed one object twice), and an array cut short leaves
    // nothing behind.
    {
        CKorvolibDoc doc;
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("NEW.KPR")));
    }
    const Bytes whole = ReadFile("NEW.KPR");
    ArchiveBytes pageStart;
    pageStart.U32(1024).Object("CObArray").Count(0).Str("PAGE");
    const Bytes marker = pageStart.Get();
    const auto at = std::search(whole.begin(), whole.end(), marker.begin(), marker.end());
    ASSERT_NE(at, whole.end());
    const Bytes before(whole.begin(), at);

    ArchiveBytes backReference;
    backReference.U32(1024).Object("CObArray").Count(2).Object("CStringArray").Count(0).BackReference(4);
    ArchiveBytes cutShort;
    cutShort.U32(1024).Object("CObArray").Count(2).Object("CStringArray").Count(1).Str("x");
    for (const ArchiveBytes* page : {&backReference, &cutShort})
    {
        Bytes damaged = before;
        const Bytes tail = page->Get();
        damaged.insert(damaged.end(), tail.begin(), tail.end());
        WriteFile("DAMAGED.KPR", damaged);
        CKorvolibDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(PathOf("DAMAGED.KPR")));
    }
}

TEST_F(KorvolibDocFileTest, RegistryEntriesAreOwnedOnceWhateverTheFileSays)
{
    // A group member that no registry holds is dropped when the project is read.
    {
        CKorvolibDoc doc;
        auto* group = new CConfGroup;
        group->m_strName = "g";
        auto* stray = new CTypeObject("stray", CTypeObject::kTag, 1);
        group->m_members.Add(stray);
        doc.Content().m_registryG.SetAt("g", group);
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("STRAY.KPR")));
        group->m_members.RemoveAll();
        delete stray;
    }
    {
        CKorvolibDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(PathOf("STRAY.KPR")));
        CObject* group = nullptr;
        ASSERT_TRUE(doc.Content().m_registryG.Lookup("g", group));
        EXPECT_EQ(static_cast<CConfGroup*>(group)->m_members.GetSize(), 0);
    }
    // One object in two registries: the file is refused, and nothing is deleted twice.
    {
        CKorvolibDoc doc;
        auto* shared = new CTypeObject("s", CTypeObject::kTag, 1);
        doc.Content().m_registryE.SetAt("s", shared);
        doc.Content().m_registryT.SetAt("s", shared);
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("SHARED.KPR")));
    }
    {
        CKorvolibDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(PathOf("SHARED.KPR")));
        EXPECT_EQ(frame.messages.size(), 1u);
        EXPECT_EQ(doc.Content().m_registryT.GetCount(), 0);
    }
}

// The code that walks a registry casts an object by its type letter: a letter that does not fit
// the object's class or the registry it is read into makes the file damaged, and the project
// that was open stays as it was.
TEST_F(KorvolibDocFileTest, ATypeLetterThatDoesNotFitItsClassOrRegistryIsRefused)
{
    const struct
    {
        const char* name;
        std::function<void(CProjectContent&)> fill;
    } cases[] = {
        {"plain object as group",
         [](CProjectContent& c) { c.m_registryG.SetAt("g", new CTypeObject("g", CTypeObject::kGroup, 1)); }},
        {"plain object as script module",
         [](CProjectContent& c) { c.m_registryM.SetAt("m", new CTypeObject("m", CTypeObject::kMath, 1)); }},
        {"group as tag",
         [](CProjectContent& c) {
             auto* group = new CConfGroup;
             group->m_strName = "t";
             group->m_nType = CTypeObject::kTag;
             c.m_registryT.SetAt("t", group);
         }},
        {"tag in the events' registry",
         [](CProjectContent& c) { c.m_registryE.SetAt("e", new CTypeObject("e", CTypeObject::kTag, 1)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            CKorvolibDoc doc;
            c.fill(doc.Content());
            ASSERT_TRUE(doc.OnSaveDocument(PathOf("LETTER.KPR")));
        }
        frame.messages.clear();
        CKorvolibDoc doc;
        doc.Content().GetPage(0)->m_strName = "Kept";
        EXPECT_FALSE(doc.OnOpenDocument(PathOf("LETTER.KPR")));
        EXPECT_EQ(frame.messages.size(), 1u);
        EXPECT_EQ(doc.Content().GetPage(0)->m_strName, "Kept");
        for (CMapStringToOb* registry :
             {&doc.Content().m_registryE, &doc.Content().m_registryT, &doc.Content().m_registryM,
              &doc.Content().m_registryG, &doc.Content().m_registryS})
            EXPECT_EQ(registry->GetCount(), 0);
    }
}

// A project with something in every part the file holds.
void FillProject(CKorvolibDoc& doc)
{
    CProjectContent& c = doc.Content();
    c.GetPage(0)->m_strName = "Overview";
    auto* second = new COnePage;
    second->m_strName = "Boiler";
    second->m_nDbId = 12;
    c.m_pages.Add(second);
    c.m_reportPath = "\\data\\shift.KRP";
    c.m_systemPath = "\\data\\plant.KSF";
    auto* event = new CErrorMessage;
    event->SetText(CErrorMessage::kTextKey, "E1");
    event->m_variableId = 77;
    c.m_events.Add(event);
    // A group of a page and a tag; the page's entry is stored inside the group first, as the
    // groups' registry comes before the pages'.
    auto* screen = new CTypeObject("Overview", CTypeObject::kScreen, 5);
    auto* tag = new CTypeObject("T1", CTypeObject::kTag, 9);
    auto* group = new CConfGroup;
    group->m_strName = "grp";
    group->m_members.Add(screen);
    group->m_members.Add(tag);
    c.m_registryS.SetAt("Overview", screen);
    c.m_registryT.SetAt("T1", tag);
    c.m_registryG.SetAt("grp", group);
    c.m_textList.Add("text one");
    auto* application = new CDbsAppConfProp;
    application->m_strName = "HMI";
    c.m_appAssignments.Add(application);
    auto* assignment = new CDbsConfObject;
    assignment->m_strComputer = "PC1";
    assignment->m_objects.Add(group);
    c.m_objectAssignments.Add(assignment);
    c.m_alarmTexts[0] = "Alarm";
    c.m_alarmTexts[36] = "Last";
    c.m_archive.DataSourceName = "ARCHDB";
    c.m_archive.UserName = "writer";
    c.m_archive.BackupAsyncValues = 10;
    c.m_archive.WideValueTables = 13;
    c.m_archive.ArchiveAsyncValues = 16;
    c.m_archive.AsyncValuesPerTransaction = 120;
    c.m_archive.ArchiveTimeMarks = 3;
    c.m_archive.SaveLastBlockTime = 9;
    c.m_archive.ValueTables.Add("ARCHIVE2");
    c.m_archive.ArchiveFolder = "EVENTS";
    c.m_archive.EventColumns[6] = "RISE";
    c.m_scriptOptions[5] = 4;
    c.m_scriptText = "a = b + 1;\r\nc = 2;";
    c.m_dbObjects2.Add(new CTypeObject("db", 'M', 3));
    c.m_pDefaultLines->m_crLine = 99;
    PrinterSetup setup;
    setup.printer = "PDF";
    HGLOBAL mode = korvo::ui::CreateDevModeBlock(setup);
    HGLOBAL names = korvo::ui::CreateDevNamesBlock(setup);
    doc.SetDevMode(GlobalLock(mode), GlobalSize(mode));
    doc.SetDevNames(GlobalLock(names), GlobalSize(names));
    GlobalUnlock(mode);
    GlobalUnlock(names);
    GlobalFree(mode);
    GlobalFree(names);
}

TEST_F(KorvolibDocFileTest, FilledProjectReadsBackAndStoresTheSameBytes)
{
    const CString path = PathOf("FULL.KPR");
    {
        CKorvolibDoc doc;
        FillProject(doc);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    const Bytes first = ReadFile("FULL.KPR");

    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << (frame.messages.empty() ? "" : frame.messages[0]);
    const CProjectContent& c = doc.Content();
    ASSERT_EQ(c.m_pages.GetSize(), 2);
    EXPECT_EQ(PageName(doc, 0), "Overview");
    EXPECT_EQ(PageName(doc, 1), "Boiler");
    EXPECT_EQ(c.m_pagePositions.GetSize(), 2); // one placement per page
    EXPECT_EQ(c.m_reportPath, "\\data\\shift.KRP");
    EXPECT_EQ(c.m_systemPath, "\\data\\plant.KSF");
    ASSERT_EQ(c.m_events.GetSize(), 1);
    EXPECT_STREQ(static_cast<CErrorMessage*>(c.m_events[0])->GetText(0), "E1");
    CObject* screen = nullptr;
    CObject* tag = nullptr;
    CObject* group = nullptr;
    ASSERT_TRUE(c.m_registryS.Lookup("Overview", screen));
    ASSERT_TRUE(c.m_registryT.Lookup("T1", tag));
    ASSERT_TRUE(c.m_registryG.Lookup("grp", group));
    EXPECT_EQ(static_cast<CTypeObject*>(screen)->m_nId, 5u);
    EXPECT_EQ(static_cast<CTypeObject*>(screen)->m_nType, CTypeObject::kScreen);
    // The group's members are the registries' own entries again.
    auto* members = &static_cast<CConfGroup*>(group)->m_members;
    ASSERT_EQ(members->GetSize(), 2);
    EXPECT_EQ(members->GetAt(0), screen);
    EXPECT_EQ(members->GetAt(1), tag);
    ASSERT_EQ(c.m_objectAssignments.GetSize(), 1);
    EXPECT_EQ(static_cast<CDbsConfObject*>(c.m_objectAssignments[0])->m_objects.GetAt(0), group);
    EXPECT_EQ(static_cast<CDbsAppConfProp*>(c.m_appAssignments[0])->m_strName, "HMI");
    EXPECT_EQ(c.m_alarmTexts.GetSize(), 37);
    EXPECT_EQ(c.m_alarmTexts[36], "Last");
    EXPECT_EQ(c.m_archive.DataSourceName, "ARCHDB");
    EXPECT_EQ(c.m_archive.UserName, "writer");
    EXPECT_EQ(c.m_archive.WideValueTables, 13);
    EXPECT_EQ(c.m_archive.AsyncValuesPerTransaction, 120);
    EXPECT_EQ(c.m_archive.SaveLastBlockTime, 9);
    EXPECT_EQ(c.m_archive.ValueTables.GetSize(), 2);
    EXPECT_EQ(c.m_archive.EventColumns[6], "RISE");
    EXPECT_EQ(c.m_scriptOptions[5], 4u);
    EXPECT_EQ(c.m_scriptText, "a = b + 1;\r\nc = 2;");
    EXPECT_EQ(c.m_dbObjects2.GetSize(), 1);
    EXPECT_EQ(c.m_pDefaultLines->m_crLine, 99u);
    EXPECT_EQ(c.GetPage(1)->m_nDbId, 12);
    PrinterSetup setup;
    EXPECT_TRUE(korvo::ui::ReadDevNamesBlock(c.m_hDevNames, setup));
    EXPECT_EQ(setup.printer, "PDF");
    EXPECT_EQ(doc.m_projectPath, path);
    EXPECT_EQ(doc.m_layoutPath, PathOf("FULL.KWL"));
    EXPECT_EQ(doc.m_schedulePath, PathOf("FULL.KTD"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(frame.posted, std::vector<UINT>{CKorvolibDoc::kCmdProjectRead});

    ASSERT_TRUE(doc.OnSaveDocument(PathOf("AGAIN.KPR")));
    EXPECT_EQ(ReadFile("AGAIN.KPR"), first);
}

TEST_F(KorvolibDocFileTest, EveryArchiveSettingSurvivesSaveAndReopen)
{
    ArchiveSettings set;
    set.ArchiveStore = ArchiveSettings::kServerStore;
    set.DataSourceName = "ARCHDB";
    set.UserName = "writer";
    set.ArchiveFolder = "\\srv\\files";
    set.ArchiveValues = FALSE;
    set.ArchiveAsyncValues = TRUE;
    set.ArchiveEvents = TRUE;
    set.WideValueTables = TRUE;
    set.ValueTableOption = TRUE;
    set.ArchiveTimeMarks = TRUE;
    set.TimeMarkOption = TRUE;
    set.SaveLastBlockTime = TRUE;
    set.ComputerId = 77;
    set.ValueTables.SetAt(0, "WIDE1");
    set.ValueTables.Add("WIDE2");
    set.TimeMarkTable = "MARKS";
    set.EventTable = "EVENTS";
    set.AsyncValueTable = "CHANGES";
    set.KeyByName = 0;
    set.TimestampTime = 0;
    set.MillisecondTime = TRUE;
    set.BinaryRecords = TRUE;
    for (int i = 0; i < 5; ++i)
        set.ValueColumns[i] = "V" + std::to_string(i);
    for (int i = 0; i < 7; ++i)
        set.EventColumns[i] = "E" + std::to_string(i);
    set.ValuesPerTransaction = 500;
    set.AsyncValuesPerTransaction = 1;
    set.RetryInterval = 3600;
    set.BackupValues = TRUE;
    set.BackupAsyncValues = TRUE;
    set.BackupEvents = TRUE;
    {
        CKorvolibDoc doc;
        doc.Content().m_archive = set;
        ASSERT_TRUE(doc.OnSaveDocument(PathOf("ARCH.KPR")));
    }
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("ARCH.KPR")));
    const ArchiveSettings& a = doc.Content().m_archive;
    EXPECT_EQ(a.ArchiveStore, set.ArchiveStore);
    EXPECT_EQ(a.DataSourceName, set.DataSourceName);
    EXPECT_EQ(a.UserName, set.UserName);
    EXPECT_EQ(a.ArchiveFolder, set.ArchiveFolder);
    const BOOL ArchiveSettings::*flags[] = {
        &ArchiveSettings::ArchiveValues,    &ArchiveSettings::ArchiveAsyncValues,
        &ArchiveSettings::ArchiveEvents,    &ArchiveSettings::WideValueTables,
        &ArchiveSettings::ValueTableOption, &ArchiveSettings::ArchiveTimeMarks,
        &ArchiveSettings::TimeMarkOption,   &ArchiveSettings::SaveLastBlockTime,
        &ArchiveSettings::MillisecondTime,  &ArchiveSettings::BinaryRecords,
        &ArchiveSettings::BackupValues,     &ArchiveSettings::BackupAsyncValues,
        &ArchiveSettings::BackupEvents};
    for (std::size_t i = 0; i < std::size(flags); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.*flags[i], set.*flags[i]);
    }
    EXPECT_EQ(a.ComputerId, 77);
    ASSERT_EQ(a.ValueTables.GetSize(), 2);
    EXPECT_EQ(a.ValueTables[0], "WIDE1");
    EXPECT_EQ(a.ValueTables[1], "WIDE2");
    EXPECT_EQ(a.TimeMarkTable, "MARKS");
    EXPECT_EQ(a.EventTable, "EVENTS");
    EXPECT_EQ(a.AsyncValueTable, "CHANGES");
    EXPECT_EQ(a.KeyByName, 0u);
    EXPECT_EQ(a.TimestampTime, 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.ValueColumns[i], set.ValueColumns[i]);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(a.EventColumns[i], set.EventColumns[i]);
    EXPECT_EQ(a.ValuesPerTransaction, 500);
    EXPECT_EQ(a.AsyncValuesPerTransaction, 1);
    EXPECT_EQ(a.RetryInterval, 3600);
}

TEST_F(KorvolibDocFileTest, CompletionWordsReadCompleteInAWholeFile)
{
    CKorvolibDoc doc;
    FillProject(doc);
    ASSERT_TRUE(doc.OnSaveDocument(PathOf("P.KPR")));
    const Bytes bytes = ReadFile("P.KPR");
    // Main section: header 7, page-count block 26, two paths, saved-value count, completion.
    const std::size_t at = 7 + 26 + 1 + 15 + 1 + 15 + 4;
    EXPECT_EQ(bytes[at], 0x00);
    EXPECT_EQ(bytes[at + 1], 0x04);
}

TEST_F(KorvolibDocFileTest, ZeroPagesSaveAndReopenWithZeroPages)
{
    const CString path = PathOf("EMPTY.KPR");
    {
        CKorvolibDoc doc;
        CProjectContent::DeleteObjects(doc.Content().m_pages);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.Content().m_pages.GetSize(), 0);
    EXPECT_EQ(doc.Content().m_pagePositions.GetSize(), 0);
}

TEST_F(KorvolibDocFileTest, LowerCaseHeaderKeepsPathsRelativeToTheProjectFolder)
{
    const std::string sub = "moved";
    ASSERT_EQ(::mkdir((folder + "/a").c_str(), 0700), 0);
    const CString path = PathOf("a/R.KPR");
    {
        CKorvolibDoc doc;
        doc.m_folder = PathOf("a/");
        doc.Content().m_relativePaths = TRUE;
        doc.Content().m_systemPath = PathOf("a/plant.KSF");
        doc.Content().m_reportPath = "\\elsewhere\\r.KRP";
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    Bytes bytes = ReadFile("a/R.KPR");
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "kpr");
    // The stored system description path is the bare name.
    const std::string stored(bytes.begin() + 7 + 26, bytes.begin() + 7 + 26 + 1 + 16 + 1 + 9);
    EXPECT_EQ(stored.substr(18), "plant.KSF");

    // The folder moves: the paths follow it.
    ASSERT_EQ(::rename((folder + "/a").c_str(), (folder + "/" + sub).c_str()), 0);
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathOf(sub + "/R.KPR")));
    EXPECT_TRUE(doc.Content().m_relativePaths);
    EXPECT_EQ(doc.Content().m_systemPath, PathOf(sub + "/plant.KSF"));
    EXPECT_EQ(doc.Content().m_reportPath, "\\elsewhere\\r.KRP");
    ASSERT_TRUE(doc.OnSaveDocument(PathOf(sub + "/R.KPR")));
    bytes = ReadFile(sub + "/R.KPR");
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "kpr");
}

// The project that stands open while refused files are tried.
void ExpectOpenProjectKept(const CKorvolibDoc& doc, const CString& path)
{
    ASSERT_EQ(doc.Content().m_pages.GetSize(), 2);
    EXPECT_EQ(PageName(doc, 1), "Boiler");
    EXPECT_EQ(doc.Content().m_scriptText, "a = b + 1;\r\nc = 2;");
    EXPECT_EQ(doc.m_projectPath, path);
}

TEST_F(KorvolibDocFileTest, NewerOrDamagedFilesAreRefusedWithTheirTexts)
{
    const CString good = PathOf("GOOD.KPR");
    CKorvolibDoc doc;
    FillProject(doc);
    ASSERT_TRUE(doc.OnSaveDocument(good));
    const Bytes bytes = ReadFile("GOOD.KPR");

    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> damage;
        CString expected;
    };
    const CString newer = PathOf("NEWER.KPR");
    const CString damaged = PathOf("DAMAGED.KPR");
    std::vector<Case> cases = {
        {"NEWER.KPR", [](Bytes& b) { b[5] = '9'; },
         CMyDocException(CMyDocException::newerVersion, newer).GetErrorText()},
        {"DAMAGED.KPR", [](Bytes& b) { b[7 + 2 + 16] ^= 0x01; },
         CMyDocException(CMyDocException::damagedPageCounts, damaged).GetErrorText()},
        {"MAGIC.KPR", [](Bytes& b) { b[0] = 'X'; },
         CArchiveException(CArchiveException::badIndex, PathOf("MAGIC.KPR")).GetErrorText()},
        {"OLD.KPR",
         [](Bytes& b) {
             b[3] = '2';
             b[4] = '3';
             b[5] = '2';
         },
         CArchiveException(CArchiveException::none, PathOf("OLD.KPR")).GetErrorText()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes copy = bytes;
        c.damage(copy);
        WriteFile(c.name, copy);
        frame.messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(PathOf(c.name)));
        ASSERT_EQ(frame.messages.size(), 1u);
        EXPECT_EQ(frame.messages[0], std::string(c.expected));
        ExpectOpenProjectKept(doc, good);
    }
}

TEST_F(KorvolibDocFileTest, CutFilesAreRefusedAndTheOpenProjectStays)
{
    const CString good = PathOf("GOOD.KPR");
    CKorvolibDoc doc;
    FillProject(doc);
    ASSERT_TRUE(doc.OnSaveDocument(good));
    const Bytes bytes = ReadFile("GOOD.KPR");
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{6}, std::size_t{7}, std::size_t{20},
                            std::size_t{33}, std::size_t{60}, bytes.size() / 4, bytes.size() / 2,
                            bytes.size() * 3 / 4, bytes.size() - 3, bytes.size() - 1})
    {
        SCOPED_TRACE(cut);
        WriteFile("CUT.KPR", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        frame.messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(PathOf("CUT.KPR")));
        EXPECT_EQ(frame.messages.size(), 1u);
        ExpectOpenProjectKept(doc, good);
    }
    // And the whole file still opens.
    EXPECT_TRUE(doc.OnOpenDocument(good));
}

TEST_F(KorvolibDocFileTest, EveryCutIsRefusedWithNothingLeftBehind)
{
    CKorvolibDoc doc;
    FillProject(doc);
    ASSERT_TRUE(doc.OnSaveDocument(PathOf("GOOD.KPR")));
    const Bytes bytes = ReadFile("GOOD.KPR");
    // Every cut: through the registries, groups and assignments, the settings, the pages and
    // the tail.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        WriteFile("CUT.KPR", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        ASSERT_FALSE(doc.OnOpenDocument(PathOf("CUT.KPR")));
    }
    EXPECT_EQ(doc.Content().GetPage(1)->m_strName, "Boiler");
}

TEST_F(KorvolibDocFileTest, HostileCountsAreRefusedBeforeAnythingIsAllocated)
{
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(PathOf("BASE.KPR")));
    const Bytes bytes = ReadFile("BASE.KPR");
    const std::size_t savedCountAt = 7 + 26 + 2;
    struct Case
    {
        const char* name;
        std::size_t at;
        std::vector<BYTE> value;
    } cases[] = {
        {"saved values", savedCountAt, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"event array class", savedCountAt + 8 + 6, {'X'}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes copy = bytes;
        std::copy(c.value.begin(), c.value.end(), copy.begin() + static_cast<long>(c.at));
        WriteFile("HOSTILE.KPR", copy);
        EXPECT_FALSE(doc.OnOpenDocument(PathOf("HOSTILE.KPR")));
        EXPECT_EQ(doc.Content().m_pages.GetSize(), 1);
    }

    // Counts in the page-count block, scrambled and summed as a writer would.
    struct BlockCase
    {
        const char* name;
        unsigned bitmaps;
        unsigned fonts;
        unsigned pages;
    } blockCases[] = {
        {"fonts", 0, 0x7FFFFFFF, 1},
        {"bitmaps", 0xFFFFFFFF, 0, 1},
        {"pages", 0, 0, 0xFFFF},
    };
    for (const BlockCase& c : blockCases)
    {
        SCOPED_TRACE(c.name);
        unsigned char plain[20] = {};
        for (int i = 0; i < 4; ++i)
        {
            plain[8 + i] = static_cast<unsigned char>(c.bitmaps >> (8 * i));
            plain[12 + i] = static_cast<unsigned char>(c.fonts >> (8 * i));
            plain[16 + i] = static_cast<unsigned char>(c.pages >> (8 * i));
        }
        unsigned sum = 0;
        for (unsigned char b : plain)
            sum += b;
        Bytes copy = bytes;
        unsigned x = 1000;
        for (int i = 0; i < 20; ++i)
        {
            x = x * 214013u + 2531011u;
            copy[9 + i] = static_cast<BYTE>(plain[i] ^ (((x >> 16) & 0x7FFF) / 128));
        }
        for (int i = 0; i < 4; ++i)
            copy[29 + i] = static_cast<BYTE>(sum >> (8 * i));
        WriteFile("HOSTILE.KPR", copy);
        frame.messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(PathOf("HOSTILE.KPR")));
        ASSERT_EQ(frame.messages.size(), 1u);
        // Counts of table entries are measured against the file before anything is read; the
        // pages run into the tail's bytes and fail there.
        if (c.pages == 1)
        {
            EXPECT_EQ(
                frame.messages[0],
                std::string(
                    CArchiveException(CArchiveException::endOfFile, PathOf("HOSTILE.KPR")).GetErrorText()));
        }
        EXPECT_EQ(doc.Content().m_pages.GetSize(), 1);
    }
}

TEST_F(KorvolibDocFileTest, UnopenableFileKeepsTheProjectAndSaveFailureKeepsTheOldFile)
{
    CKorvolibDoc doc;
    FillProject(doc);
    const CString path = PathOf("KEEP.KPR");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.OnOpenDocument(PathOf("MISSING.KPR")));
    EXPECT_EQ(frame.messages.size(), 1u);
    ExpectOpenProjectKept(doc, path);

    EXPECT_FALSE(doc.OnSaveDocument(PathOf("no/such/folder/X.KPR")));
    EXPECT_EQ(frame.messages.size(), 2u);
    EXPECT_EQ(doc.m_projectPath, path);

    // A project file that may not be written keeps its old contents, and no temporary file
    // stays beside it.
    const Bytes before = ReadFile("KEEP.KPR");
    ASSERT_EQ(::chmod((folder + "/KEEP.KPR").c_str(), 0444), 0);
    doc.Content().m_scriptText = "changed";
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(frame.messages.size(), 3u);
    EXPECT_EQ(ReadFile("KEEP.KPR"), before);
    EXPECT_EQ(doc.m_folder, PathOf(""));
    int others = 0;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (dirent* entry = ::readdir(dir))
            others += std::string(entry->d_name).find(".TMP") != std::string::npos;
        ::closedir(dir);
    }
    EXPECT_EQ(others, 0);
}

TEST_F(KorvolibDocFileTest, StoredPasswordMovesToTheCredentialsFileAndIsNeverWritten)
{
    // A version 338 file whose password field holds "pw", as older programs wrote it.
    ArchiveBytes b = Header338("KPR", 0);
    b.Str("").Str("").U32(0).U32(1024).Object("CObArray").Count(0);
    for (int i = 0; i < 8; ++i)
        b.Count(0);
    b.Count(0); // no event group names
    b.Object("CStringArray").Count(0);
    {
        // Seed 1000: the generator's bytes continue over data source, user and password.
        std::vector<std::string> fields = {"DSN", "me", "pw"};
        unsigned x = 1000;
        b.U16(1000);
        for (std::string& field : fields)
        {
            for (char& ch : field)
            {
                x = x * 214013u + 2531011u;
                ch = static_cast<char>(ch ^ (((x >> 16) & 0x7FFF) / 128));
            }
            b.Str(field);
        }
    }
    ArchiveBytes rest;
    DefaultArchiveSettings(rest);
    Bytes restBytes = rest.Get();
    restBytes.erase(restBytes.begin(), restBytes.begin() + 5); // its seed and three empty strings
    b.Raw(restBytes).U32(0).U32(0);
    ArchiveBytes tail;
    tail.U32(0).U16(0).Object("CObArray").Count(0).Object("CObArray").Count(0).Object("CCaraGl").Str("L");
    tail.U16(0).U16(0).U16(0).U16(0).I32(0).I32(0).I32(0).I32(0).U8(0).Null().U32(0).U32(0);
    Bytes file = b.Get();
    file.insert(file.end(), tail.Get().begin(), tail.Get().end());
    WriteFile("PW.KPR", file);

    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("PW.KPR"))) << (frame.messages.empty() ? "" : frame.messages[0]);
    EXPECT_EQ(doc.Content().m_archive.DataSourceName, "DSN");
    EXPECT_EQ(doc.Content().m_archive.UserName, "me");
    EXPECT_EQ(doc.GetArchivePassword(), "pw");
    CString stored;
    EXPECT_EQ(CCredentialsFile().Get("DSN", "me", stored), CredentialsStatus::ok);
    EXPECT_EQ(stored, "pw");
    // The file on disk still holds the password: the project counts as changed until saved.
    EXPECT_TRUE(doc.m_settingsChanged);

    ASSERT_TRUE(doc.OnSaveDocument(PathOf("PW2.KPR")));
    EXPECT_FALSE(doc.m_settingsChanged);
    CKorvolibDoc again;
    ASSERT_TRUE(again.OnOpenDocument(PathOf("PW2.KPR")));
    EXPECT_EQ(again.Content().m_archive.DataSourceName, "DSN");
    EXPECT_TRUE(again.Content().m_legacyArchivePassword.IsEmpty());
    EXPECT_FALSE(again.m_settingsChanged);
    // The same document reading the old file again: nothing of the project before carries
    // over, the moved password counts once more.
    again.m_settingsChanged = FALSE;
    ASSERT_TRUE(again.OnOpenDocument(PathOf("PW.KPR")));
    EXPECT_TRUE(again.m_settingsChanged);
    again.m_settingsChanged = TRUE;
    ASSERT_TRUE(again.OnOpenDocument(PathOf("PW2.KPR")));
    EXPECT_FALSE(again.m_settingsChanged);
}
// Variables flagged for saved values keep their conversion factors in the project file as
// well; the records are matched by name when the project is read.
void AddFlaggedVariables(CKorvolibDoc& doc, std::initializer_list<const char*> names)
{
    auto* station = new CStation;
    station->StationName = "ST";
    auto* block = new CDbs;
    station->AddDbs(block);
    float k = 2.0f;
    for (const char* name : names)
    {
        auto* variable = new CPMaker;
        variable->SetText(kPMakerName, name);
        variable->Flags.Byte3Low = 1;
        variable->Compk = k;
        variable->Compq = -k;
        k += 1.0f;
        block->AddVariable(variable);
    }
    doc.Content().m_stations.Add(station);
    doc.RebuildPMakerList();
}

TEST_F(KorvolibDocFileTest, SavedValuesFollowTheirVariablesAndMissingOnesAreToldOnce)
{
    const CSeam<ProjectCompanionFiles>::CScoped filesInstalled(&GetProjectFiles());
    {
        CKorvolibDoc first;
        AddFlaggedVariables(first, {"A", "B"});
        ASSERT_TRUE(first.OnSaveDocument(PathOf("P1.KPR")));
    }
    // The stored records: count 2, the completion word, then name, factor and offset.
    const Bytes bytes = ReadFile("P1.KPR");
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find(std::string("\x01"
                                                 "A",
                                                 2));
    ASSERT_NE(at, std::string::npos);
    ArchiveBytes records;
    records.U32(2).U32(1024).Str("A").F32(2.0f).F32(-2.0f).Str("B").F32(3.0f).F32(-3.0f);
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<long>(at) - 8, bytes.begin() + static_cast<long>(at) + 20),
              records.Get());

    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("P1.KPR"))) << (frame.messages.empty() ? "" : frame.messages[0]);
    EXPECT_TRUE(frame.messages.empty());
    ASSERT_EQ(doc.GetStationCount(), 1);
    EXPECT_EQ(doc.Content().m_allVariables.GetSize(), 2);

    // The system description now names other variables: none finds its record, one message.
    {
        CKorvolibDoc other;
        AddFlaggedVariables(other, {"C", "D", "E"});
        ASSERT_TRUE(other.OnSaveDocument(PathOf("P2.KPR")));
    }
    WriteFile("P1.KSF", ReadFile("P2.KSF"));
    frame.messages.clear();
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("P1.KPR")));
    EXPECT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(doc.Content().m_allVariables.GetSize(), 3);
}
} // namespace docfile_test

// ---------------------------------------------------------------------------------------
// Older versions

namespace docfile_old_test
{
using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

class OldFrame : public ProjectFrameLink
{
public:
    int ShowMessage(const char* text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    void PostCommand(UINT id) override { posted.push_back(id); }
    std::vector<std::string> messages;
    std::vector<UINT> posted;
};

// The generator's bytes from a seed, as the scrambled fields use them.
class Scrambler
{
public:
    explicit Scrambler(unsigned seed) : m_x(seed) {}
    std::string Apply(std::string text)
    {
        for (char& c : text)
        {
            m_x = m_x * 214013u + 2531011u;
            c = static_cast<char>(c ^ (((m_x >> 16) & 0x7FFF) / 128));
        }
        return text;
    }

private:
    unsigned m_x;
};

// What a file of a given version holds; the builder writes it in that version's layout.
struct OldProject
{
    int version;
    std::string dataSource = "DSN";
    unsigned storeWord1 = 5;
    std::string script = "x = 1;";
    bool wideFonts = false;
    bool wideScript = false;
};

void OldPlacement(ArchiveBytes& b, int v, unsigned flags, unsigned show, int left, int top, int right,
                  int bottom)
{
    const int values[11] = {
        44, static_cast<int>(flags), static_cast<int>(show), 0, 0, 0, 0, left, top, right, bottom};
    for (int value : values)
    {
        if (v < 250)
            b.U16(static_cast<unsigned>(value) & 0xFFFF);
        else
            b.I32(value);
    }
}

void Font(ArchiveBytes& b, int v, bool wide, const char* face, int height)
{
    const int numbers[5] = {height, 0, 0, 0, 400};
    for (int n : numbers)
    {
        if (v < 250)
            b.U16(static_cast<unsigned>(n) & 0xFFFF);
        else
            b.I32(n);
    }
    for (int i = 0; i < 8; ++i)
        b.U8(i == 7 ? 0x22 : 0);
    const std::size_t len = std::strlen(face);
    for (int i = 0; i < 32; ++i)
    {
        const unsigned c = i < static_cast<int>(len) ? static_cast<unsigned char>(face[i]) : 0;
        if (wide)
            b.U16(c);
        else
            b.U8(c);
    }
}

void Page(ArchiveBytes& b, int v, const std::string& name)
{
    b.Str(name);
    for (int value : {0, 0, 640, 480})
    {
        if (v < 250)
            b.U16(static_cast<unsigned>(value));
        else
            b.I32(value);
    }
    b.Object("CObArray").Count(0);
    if (v >= 307)
        b.U8(0).U32(0);
    if (v >= 308)
        b.U32(0);
    if (v >= 337)
        b.U32(1);
    if (v >= 312)
    {
        b.U32(0xC0C0C0);
        if (v >= 321)
            b.U32(0);
        b.Count(0);
    }
}

void Lines(ArchiveBytes& b, int v)
{
    b.Object("CCaraGl").Str("Line");
    for (int i = 0; i < 4; ++i)
    {
        if (v >= 250 && v < 306)
            b.I32(i < 2 ? 0 : 20);
        else
            b.U16(i < 2 ? 0 : 20);
    }
    for (int i = 0; i < 4; ++i)
    {
        if (v < 250)
            b.U16(i < 2 ? 0 : 20);
        else
            b.I32(i < 2 ? 0 : 20);
    }
    b.U8(0).Null().U32(0x81000000).U32(0x00FFFFFF);
}

Bytes Build(const OldProject& p)
{
    const int v = p.version;
    const unsigned pages = 2;
    ArchiveBytes main;
    char header[8];
    std::snprintf(header, sizeof header, "KPR%03d", v);
    for (int i = 0; i < 7; ++i)
        main.U8(static_cast<unsigned char>(header[i]));
    if (v >= 336)
    {
        // Plain bytes: reserved, bitmaps 2, fonts 2, pages 2.
        unsigned char plain[20] = {};
        plain[8] = 2;
        plain[12] = 2;
        plain[16] = pages;
        unsigned sum = 0;
        for (unsigned char c : plain)
            sum += c;
        Scrambler s(777);
        const std::string scrambled = s.Apply(std::string(reinterpret_cast<char*>(plain), 20));
        main.U16(777);
        for (char c : scrambled)
            main.U8(static_cast<unsigned char>(c));
        main.U32(sum);
    }
    if (v <= 308)
    {
        auto word = [&](int value) {
            if (v < 250)
                main.U16(static_cast<unsigned>(value) & 0xFFFF);
            else
                main.I32(value);
        };
        word(1);                                       // old layout value
        OldPlacement(main, v, 1, 1, 10, 20, 310, 220); // main window
        word(1);                                       // one open window
        for (int i = 0; i < 8; ++i)
            OldPlacement(main, v, i == 0 ? 1 : 0, i == 0 ? 1 : 0, 5, 6, 105, 106);
        for (int i = 0; i < 8; ++i)
            word(i == 0 ? 1 : 0); // the open window shows page 1
        for (int i = 0; i < 8; ++i)
        {
            word(i == 0 ? -3 : 0);
            word(i == 0 ? 4 : 0);
        }
        word(0);
        word(1);
        word(0);
        std::string path = "\\data\\old.KDF";
        path.resize(256, '\0');
        for (char c : path)
            main.U8(static_cast<unsigned char>(c));
    }
    main.Str("\\r.KRP").Str("");
    if (v < 250)
        main.U16(0);
    if (v <= 308)
        main.Object("CWordArray").Count(0);
    if (v >= 250)
        main.U32(0).U32(1024);
    else
        main.U16(0).U16(1024);
    main.Object("CObArray").Count(0);
    if (v >= 324)
        for (int i = 0; i < 8; ++i)
            main.Count(0);
    if (v >= 320)
    {
        main.Count(16);
        for (int i = 1; i <= 16; ++i)
            main.Str("g" + std::to_string(i));
    }
    // Fonts: an absent slot (from 248) and "Old".
    const bool presence = v >= 248;
    if (v < 336)
    {
        const unsigned count = presence ? 2 : 1;
        if (v < 250)
            main.U16(count);
        else
            main.U32(count | (p.wideFonts ? 0x80000000u : 0));
    }
    if (presence)
        main.U8(0).U8(1);
    Font(main, v, p.wideFonts && v >= 250, "Old", -17);
    if (v < 336)
    {
        const unsigned count = presence ? 2 : 1;
        if (v < 250)
            main.U16(count);
        else
            main.U32(count);
    }
    if (presence)
        main.U8(0).U8(1);
    main.Str("\\img\\old.bmp");
    if (v < 336)
        main.U16(pages);
    if (v >= 235)
    {
        const int texts = v < 325 ? 34 : 37;
        main.Object("CStringArray").Count(texts);
        for (int i = 0; i < texts; ++i)
            main.Str(i == 0 ? "alarm" : "");
    }
    if (v >= 256)
    {
        std::string fields[3] = {p.dataSource, "user", ""};
        if (v >= 260)
        {
            main.U16(4242);
            Scrambler s(4242);
            for (std::string& f : fields)
                f = s.Apply(f);
        }
        for (const std::string& f : fields)
            main.Str(f);
        main.U32(11).U32(12).U32(14); // settings words 1, 2, 4
        if (v <= 260)
            main.U16(0xAAAA).U16(0xBBBB);
        if (v >= 318)
            main.U32(13);
        main.U32(15);
        main.U16(61);
        if (v >= 319)
            main.Count(2).Str("T1").Str("T2");
        else
            main.Str("T1");
        main.Str("SECOND");
        if (v >= 264)
            main.U32(16).U16(62).Str("ASYNC").U32(10);
        main.U16(63);
        main.U32(0).U32(1);             // script options 1, 2
        main.U32(22).U32(p.storeWord1); // store words 2, 1
        if (v >= 318)
            main.U32(33);
        if (v >= 326)
            main.U32(44);
        main.U32(55).U32(66);
        main.Str("SYNC").U32(77);
        if (v >= 261)
            for (const char* c : {"a", "b", "c", "d", "e"})
                main.Str(c);
        if (v >= 263)
            main.U32(88);
        if (v >= 332)
            main.U32(99);
        if (v >= 314)
            main.Str("EVSRC").U32(0);
        if (v >= 331)
        {
            for (const char* c : {"1", "2", "3", "4", "5", "6", "7"})
                main.Str(c);
            main.U32(1);
        }
        if (v >= 258)
            main.U32(100).U32(20).U32(3);
        if (v >= 265)
            main.U32(7);
    }
    if (v >= 235)
        main.U32(0x10006).U32(4).Raw({1, 2, 3, 4, 5, 6}).Raw({9, 8, 7, 6}); // sizes keep their low 16 bits

    Bytes file = main.Get();
    for (unsigned i = 0; i < pages; ++i)
    {
        ArchiveBytes page;
        if (v < 250)
            page.U16(1024);
        else
            page.U32(1024);
        page.Object("CObArray").Count(0);
        Page(page, v, "page" + std::to_string(i));
        file.insert(file.end(), page.Get().begin(), page.Get().end());
    }
    ArchiveBytes tail;
    if (v >= 260)
    {
        std::string stored = p.script;
        if (p.wideScript)
        {
            // 16-bit characters: the text given is already UTF-16LE bytes.
            tail.U32(static_cast<unsigned>(stored.size()) | 0x80000000u).U16(99);
        }
        else
            tail.U32(static_cast<unsigned>(stored.size())).U16(99);
        Scrambler s(99);
        for (char c : s.Apply(stored))
            tail.U8(static_cast<unsigned char>(c));
    }
    if (v >= 321)
        tail.Object("CObArray").Count(0).Object("CObArray").Count(0);
    Lines(tail, v);
    file.insert(file.end(), tail.Get().begin(), tail.Get().end());
    return file;
}

struct KorvolibDocFileOldFilesTest : ::testing::Test
{
    std::string folder = korvo::test::NewTestFolder();
    CFontBitmapTables tables;
    OldFrame frame;
    CSeam<CFontBitmapTables>::CScoped tablesInstalled{&tables};
    CSeam<ProjectFrameLink>::CScoped frameInstalled{&frame};

    KorvolibDocFileOldFilesTest() { tables.AddDefaultFontAndBitmap(); }

    bool Open(CKorvolibDoc& doc, const OldProject& project)
    {
        const std::string name = "V" + std::to_string(project.version) + ".KPR";
        korvo::test::WriteBytes(folder + "/" + name, Build(project));
        frame.messages.clear();
        frame.posted.clear();
        return doc.OnOpenDocument(SystemPath(folder + "/" + name));
    }
};

TEST_F(KorvolibDocFileOldFilesTest, EveryListedVersionReadsWithItsFields)
{
    for (int v : {233, 234, 235, 247, 248, 249, 250, 255, 256, 258, 260, 261, 263, 264, 265, 300,
                  308, 309, 314, 318, 319, 320, 321, 324, 325, 326, 331, 332, 335, 336, 337, 338})
    {
        SCOPED_TRACE(v);
        CKorvolibDoc doc;
        ASSERT_TRUE(Open(doc, OldProject{v})) << (frame.messages.empty() ? "" : frame.messages[0]);
        const CProjectContent& c = doc.Content();
        EXPECT_EQ(doc.GetLoadedFileVersion(), v);
        ASSERT_EQ(c.m_pages.GetSize(), 2);
        EXPECT_EQ(c.GetPage(1)->m_strName, "page1");
        EXPECT_EQ(c.m_reportPath, "\\r.KRP");
        EXPECT_EQ(c.m_pDefaultLines->m_strName, "Line");
        EXPECT_EQ(c.m_alarmTexts.GetSize(), 37);
        EXPECT_EQ(c.m_alarmTexts[0], v >= 235 ? "alarm" : "");
        const CStringArray& groups = CSeam<ProjectFrameLink>::Get()->GetEventGroupNames();
        ASSERT_EQ(groups.GetSize(), 16);
        EXPECT_EQ(groups[15], v >= 320 ? "g16" : "16");

        // Stored values come back by their meaning, numbers outside their ranges clamped.
        const ArchiveSettings& a = c.m_archive;
        EXPECT_EQ(a.DataSourceName, v >= 256 ? "DSN" : "");
        EXPECT_EQ(a.UserName, v >= 256 ? "user" : "");
        EXPECT_EQ(a.BackupValues, v >= 256 ? 11 : 0);
        EXPECT_EQ(a.WideValueTables, v >= 318 ? 13 : 0);
        EXPECT_EQ(a.BackupEvents, v >= 256 ? 15 : 0);
        EXPECT_EQ(a.ArchiveAsyncValues, v >= 264 ? 16 : 0);
        EXPECT_EQ(a.BackupAsyncValues, v >= 264 ? 10 : 0);
        EXPECT_EQ(a.ValuesPerTransaction, v >= 256 ? 61 : 60);
        EXPECT_EQ(a.AsyncValuesPerTransaction, v >= 264 ? 62 : 60);
        EXPECT_EQ(a.RetryInterval, v >= 256 ? 63 : 60);
        EXPECT_EQ(a.ValueTables.GetSize(), v >= 319 ? 2 : 1);
        EXPECT_EQ(a.ValueTables[0], v >= 256 ? "T1" : "ARCHIVE");
        EXPECT_EQ(a.EventTable, v >= 256 ? "SECOND" : "ARCHIV_S");
        EXPECT_EQ(a.AsyncValueTable, v >= 264 ? "ASYNC" : "ARCHASYN");
        EXPECT_EQ(a.TimeMarkOption, v >= 256 ? 22 : 0);
        EXPECT_EQ(a.ComputerId, v >= 256 ? 5 : 0);
        EXPECT_EQ(a.ArchiveTimeMarks, v >= 318 ? 33 : (v >= 256 ? 1 : 0));
        EXPECT_EQ(a.MillisecondTime, v >= 326 ? 44 : 0);
        EXPECT_EQ(a.KeyByName, 1u);
        EXPECT_EQ(a.TimestampTime, 1u);
        EXPECT_EQ(a.TimeMarkTable, v >= 256 ? "SYNC" : "ARCHSYN");
        EXPECT_EQ(a.BinaryRecords, v >= 256 ? 77 : 0);
        EXPECT_EQ(a.ValueTableOption, v >= 263 ? 88 : 0);
        EXPECT_EQ(a.SaveLastBlockTime, v >= 332 ? 99 : 0);
        EXPECT_EQ(a.ValueColumns[4], v >= 261 ? "e" : "ID_STATION");
        EXPECT_EQ(a.ArchiveFolder, v >= 314 ? "EVSRC" : "");
        EXPECT_EQ(a.EventColumns[6], v >= 331 ? "7" : "TIME_RISE");
        EXPECT_EQ(c.m_scriptOptions[2], v >= 258 ? 100u : 3600u);
        EXPECT_EQ(c.m_scriptOptions[5], v >= 265 ? 7u : 0u);
        EXPECT_EQ(c.m_scriptText, v >= 260 ? "x = 1;" : "");

        // Print setup: the low 16 bits of each size; old printer settings blocks are at
        // least 156 bytes, zeros after what was stored.
        if (v >= 235)
        {
            ASSERT_NE(c.m_hDevMode, nullptr);
            EXPECT_EQ(GlobalSize(c.m_hDevMode), v < 250 ? 156u : 6u);
            EXPECT_EQ(static_cast<const BYTE*>(GlobalLock(c.m_hDevMode))[5], 6);
            GlobalUnlock(c.m_hDevMode);
            EXPECT_EQ(GlobalSize(c.m_hDevNames), 4u);
        }
        else
            EXPECT_EQ(c.m_hDevMode, nullptr);

        // Older layouts: the open window's placement goes to the page it showed.
        if (v <= 308)
        {
            ASSERT_EQ(c.m_pagePositions.GetSize(), 2);
            auto* shown = static_cast<CComplexWindowPos*>(c.m_pagePositions[1]);
            EXPECT_EQ(shown->m_rect.left, 5);
            EXPECT_EQ(shown->m_rect.bottom, 106);
            EXPECT_EQ(shown->m_showState, 1);
            EXPECT_EQ(shown->m_scroll.x, -3);
            EXPECT_EQ(shown->m_scroll.y, 4);
            EXPECT_TRUE(shown->m_flags & CComplexWindowPos::kRectValid);
            EXPECT_EQ(c.m_mainWindowPos.m_rect.right, 310);
            EXPECT_EQ(c.m_dataFilePath, "\\data\\old.KDF");
            EXPECT_EQ(c.m_layoutSwitches[1], 1);
        }
        const std::vector<UINT> posted =
            v == 338 ? std::vector<UINT>{CKorvolibDoc::kCmdProjectRead}
                     : std::vector<UINT>{CKorvolibDoc::kCmdProjectRead, CKorvolibDoc::kCmdOlderProjectRead};
        EXPECT_EQ(frame.posted, posted);
    }
}

TEST_F(KorvolibDocFileOldFilesTest, FontsOfEveryFormReachTheTable)
{
    struct Case
    {
        int version;
        bool wide;
    } cases[] = {{233, false}, {249, false}, {250, false}, {300, true}, {335, true}, {338, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.version);
        OldProject project{k.version};
        project.wideFonts = k.wide;
        korvo::test::WriteBytes(folder + "/F.KPR", Build(project));
        // Read the main section alone, before any purge, to see the numbering.
        CKorvolibDoc doc;
        CFile file;
        ASSERT_TRUE(file.Open(SystemPath(folder + "/F.KPR"), CFile::modeRead));
        char header[7];
        ASSERT_EQ(file.Read(header, 7), 7u);
        CProjectFileVersionScope scope(k.version);
        CArchive ar(&file, CArchive::load);
        doc.SerializeProject(ar, "F.KPR");
        const CProjectContent& c = doc.Content();
        const int last = c.m_fontIndexMap.GetSize() - 1;
        ASSERT_GE(last, 0);
        const WORD slot = c.m_fontIndexMap[last];
        ASSERT_NE(tables.GetFontLog(slot), nullptr);
        EXPECT_STREQ(tables.GetFontLog(slot)->lfFaceName, "Old");
        EXPECT_EQ(tables.GetFontLog(slot)->lfHeight, -17);
        if (k.version >= 248)
        {
            EXPECT_EQ(c.m_fontIndexMap[0], CProjectContent::kAbsentNumber);
        }
        EXPECT_EQ(tables.GetBitmapName(c.m_bitmapIndexMap[c.m_bitmapIndexMap.GetSize() - 1]),
                  "\\img\\old.bmp");
    }
}

TEST_F(KorvolibDocFileOldFilesTest, PrinterSettingsOfAnotherLayoutAreKeptAsTheyAre)
{
    CKorvolibDoc doc;
    ASSERT_TRUE(Open(doc, OldProject{338}));
    ASSERT_TRUE(doc.OnSaveDocument(SystemPath(folder + "/AGAIN.KPR")));
    CKorvolibDoc again;
    ASSERT_TRUE(again.OnOpenDocument(SystemPath(folder + "/AGAIN.KPR")));
    const CProjectContent& c = again.Content();
    ASSERT_EQ(GlobalSize(c.m_hDevMode), 6u);
    ASSERT_EQ(GlobalSize(c.m_hDevNames), 4u);
    const Bytes mode(static_cast<const BYTE*>(GlobalLock(c.m_hDevMode)),
                     static_cast<const BYTE*>(GlobalLock(c.m_hDevMode)) + 6);
    const Bytes names(static_cast<const BYTE*>(GlobalLock(c.m_hDevNames)),
                      static_cast<const BYTE*>(GlobalLock(c.m_hDevNames)) + 4);
    GlobalUnlock(c.m_hDevMode);
    GlobalUnlock(c.m_hDevMode);
    GlobalUnlock(c.m_hDevNames);
    GlobalUnlock(c.m_hDevNames);
    EXPECT_EQ(mode, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(names, (Bytes{9, 8, 7, 6}));
}

TEST_F(KorvolibDocFileOldFilesTest, ScriptTextIn16BitCharactersBecomesUtf8)
{
    OldProject project{338};
    project.wideScript = true;
    // "x=Ž;" then a terminating zero and a rest that is not read.
    project.script = std::string("x\0=\0\x7D\x01;\0\0\0y\0", 12);
    CKorvolibDoc doc;
    ASSERT_TRUE(Open(doc, project)) << (frame.messages.empty() ? "" : frame.messages[0]);
    EXPECT_EQ(doc.Content().m_scriptText, "x=\xC5\xBD;");
}

TEST_F(KorvolibDocFileOldFilesTest, OldRulesOfTheArchiveSettings)
{
    struct Case
    {
        int version;
        std::string dataSource;
        unsigned storeWord1;
        const char* expectedSource;
        const char* expectedEventSource;
        unsigned expectedEventSwitch;
        unsigned expectedStore1;
        unsigned expectedStore3;
    } cases[] = {
        // Before 314 a data source beginning with "3" names the event source.
        {313, "3EVENTS", 5, "", "EVENTS", 0, 5, 1},
        {313, "DSN", 5, "DSN", "", 1, 5, 1},
        {314, "3EVENTS", 5, "3EVENTS", "EVSRC", 0, 5, 1},
        // Before 318 a computer id of -1 means no time marks and becomes 0; from 318 on the
        // time-mark switch is stored, and a negative computer id is brought to 0.
        {317, "DSN", 0xFFFFFFFF, "DSN", "EVSRC", 0, 0, 0},
        {318, "DSN", 0xFFFFFFFF, "DSN", "EVSRC", 0, 0, 33},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.version) + " " + k.dataSource);
        OldProject project{k.version};
        project.dataSource = k.dataSource;
        project.storeWord1 = k.storeWord1;
        CKorvolibDoc doc;
        ASSERT_TRUE(Open(doc, project)) << (frame.messages.empty() ? "" : frame.messages[0]);
        const ArchiveSettings& a = doc.Content().m_archive;
        EXPECT_EQ(a.DataSourceName, k.expectedSource);
        EXPECT_EQ(a.ArchiveFolder, k.expectedEventSource);
        EXPECT_EQ(a.ArchiveStore, k.expectedEventSwitch);
        EXPECT_EQ(a.ComputerId, static_cast<LONG>(k.expectedStore1));
        EXPECT_EQ(a.ArchiveTimeMarks, static_cast<BOOL>(k.expectedStore3));
    }
}
} // namespace docfile_old_test
