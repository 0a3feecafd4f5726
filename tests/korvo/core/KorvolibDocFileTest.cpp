// The project file: the exact bytes of a new project, a filled project that reads back and
// writes the same bytes again, the older layouts built by hand, the lower-case header with
// relative paths, and files that are refused (newer, damaged, cut, hostile) while the open
// project stays as it was.
#include "korvo/core/KorvolibDoc.h"

#include "korvo/core/ConfGroup.h"
#include "korvo/core/Dbs.h"
#include "korvo/core/DbsAppConfProp.h"
#include "korvo/core/DbsConfObject.h"
#include "korvo/core/ErrorMessage.h"
#include "korvo/core/OneItem.h"
#include "korvo/core/OnePage.h"
#include "korvo/core/PMaker.h"
#include "korvo/core/ProjectFiles.h"
#include "korvo/core/Station.h"
#include "korvo/core/TypeObject.h"
#include "korvo/core/FileVersions.h"
#include "korvo/core/MainFrameState.h"
#include "korvo/core/MyDocException.h"
#include "korvo/core/ProjectDocumentLinks.h"
#include "korvo/core/ProjectDocumentState.h"
#include "tests/korvo/core/ArchiveBytes.h"

#include "platform/base/Clock.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/db/Credentials.h"
#include "platform/ui/PrinterSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace docfile_test
{
// Takes the main frame's place for the document under test. Messages are collected and answered
// with IDOK at once, so a refused file can be checked by the text it would have shown; posted
// commands are collected and not carried out. The event group names "1", "2" and so on also matter
// for the bytes, because a saved project contains them.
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

// Gives each test a new folder and fresh process-wide state. The links are reset before the frame
// is entered, so that the entry is made on clean links. The fixed clock makes the scrambling seed
// the same on every save, without which no test could compare whole files byte for byte.
struct DocFileFixture : ::testing::Test
{
    std::string folder = korvo::test::NewTestFolder();
    TestFrame frame;
    ManualClock clock{0, 1000}; // every seed is 1000

    DocFileFixture()
    {
        ResetFileVersions();
        ResetMainFrameState();
        ResetProjectDocumentState();
        ResetProjectDocumentLinks();
        GetProjectDocumentLinks().frame = &frame;
        SetClock(&clock);
    }
    ~DocFileFixture() override
    {
        // Clock and frame are members of the fixture and end after this body, so the global
        // pointers to them have to be dropped here first.
        SetClock(nullptr);
        ResetProjectDocumentLinks();
    }

    // The document gets its paths through SystemPath, while ReadFile and WriteFile join folder and
    // name directly. Both forms name the same file.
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
    // Three letters, three digits and a zero byte make the 7-byte header that the offsets in the
    // later tests start with.
    b.U8('3').U8('3').U8('8').U8(0);
    // The seed, the 20 plain bytes (zeros; page count at 16) scrambled with it, their sum.
    static const BYTE scrambledZeros[20] = {0x19, 0x40, 0xD1, 0x6D, 0x0B, 0x31, 0x3D, 0xA6, 0x36, 0x4F,
                                            0xAA, 0x33, 0xA8, 0xF6, 0xE0, 0x9A, 0xB1, 0x18, 0xF5, 0x5D};
    b.U16(1000);
    // Scrambling is an exclusive or, so the page count can be put straight into the scrambled
    // byte: for one page, 0xB1 becomes 0xB0. Only the lowest byte of the count is covered, so
    // pages must stay below 256.
    for (int i = 0; i < 20; ++i)
        b.U8(i == 16 ? (scrambledZeros[i] ^ pages) : scrambledZeros[i]);
    // All other plain bytes are zero, so their sum equals the page count. Seed, block and sum take
    // 2 + 20 + 4 = 26 bytes, the second number in the later offsets.
    b.U32(pages);
    return b;
}

void DefaultArchiveSettings(ArchiveBytes& b)
{
    // These are 5 bytes: two for the seed and one length byte for each empty string. The test of
    // the stored password cuts off exactly this many to put its own fields in their place, so both
    // must change together.
    b.U16(1000).Str("").Str("").Str("");                  // seed, data source, user, password
    b.U32(0).U32(1).U32(0).U32(0).U32(0);                 // settings words 1, 2, 4, 3, 5
    b.U16(60);                                            // half-word 1
    b.Count(1).Str("ARCHIVE");                            // table names
    b.Str("ARCHIV_S").U32(0).U16(60).Str("ARCHASYN").U32(0).U16(60);
    b.U32(1).U32(1);                                      // script options 1, 2
    b.U32(0).U32(0).U32(0);                               // store words 2, 1, 3
    b.U32(0).U32(1).U32(1);                               // store words 4, 5, 6
    b.Str("ARCHSYN").U32(0);                              // synchronous table, store word 7
    for (const char* column : {"TIME", "ID_PARAM", "VALUE", "VALIDITY", "ID_STATION"})
        b.Str(column);
    b.U32(0).U32(0);                                      // store words 8, 9
    b.Str("").U32(1);                                     // event source
    for (const char* column : {"TIME", "ID_TAG_ID_EVENT", "TEXT", "TYPE", "STATUS", "ID_COMPUTER", "TIME_RISE"})
        b.Str(column);
    b.U32(0);
    b.U32(3600).U32(10).U32(2).U32(0);                    // script options 3 to 6
}

// Builds the expected file by hand from the main section, the one page of a new project and the
// closing section, then compares it as a whole. A change of order, width or default value in any
// of them fails here, even if reading and writing still agree with each other.
TEST_F(DocFileFixture, NewProjectIsStoredByteForByte)
{
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(PathOf("NEW.KPR")));

    ArchiveBytes main = Header338("KPR", 1);
    main.Str("").Str("");                                 // report and system description paths
    main.U32(0).U32(1024);                                // saved values, completion word
    main.Object("CObArray").Count(0);                     // event definitions
    for (int i = 0; i < 8; ++i)
        main.Count(0);                                    // five registries, text list, two assignment arrays
    main.Count(16);
    for (int i = 1; i <= 16; ++i)
        main.Str(std::to_string(i));
    main.Object("CStringArray").Count(37);
    for (int i = 0; i < 37; ++i)
        main.Str("");
    DefaultArchiveSettings(main);
    main.U32(0).U32(0);                                   // no print setup
    ArchiveBytes page;
    page.U32(1024).Object("CObArray").Count(0);           // completion word, spare array
    page.Str("PAGE").I32(0).I32(0).I32(620).I32(360);     // name, page rectangle
    page.Object("CObArray").Count(0);                     // items
    page.U8(0).U32(0).U32(0).U32(1).U32(0xC0C0C0).U32(0); // flags, parameters, template, number, colour, id
    page.Count(0);                                        // parameter names
    ArchiveBytes tail;
    tail.U32(0).U16(1000);                                // empty script text
    tail.Object("CObArray").Count(0).Object("CObArray").Count(0);
    tail.Object("CCaraGl").Str("Line");                   // default lines: a line item
    tail.U16(0).U16(0).U16(20).U16(20);                   // design rectangle
    tail.I32(0).I32(0).I32(20).I32(20).U8(0).Null();      // screen rectangle, flags, no objects
    tail.U32(0x81000000).U32(0x00FFFFFF);                 // line colour and width, gap colour and style

    Bytes expected = main.Get();
    Bytes pageBytes = page.Get();
    // The sections lie one after another without a separator; a project with more pages would have
    // one page section for each between main and tail.
    Bytes tailBytes = tail.Get();
    expected.insert(expected.end(), pageBytes.begin(), pageBytes.end());
    expected.insert(expected.end(), tailBytes.begin(), tailBytes.end());
    EXPECT_EQ(ReadFile("NEW.KPR"), expected);
}

// A project with something in every part the file holds.
void FillProject(CKorvolibDoc& doc)
{
    CProjectContent& c = doc.Content();
    // A new document already has one page, which is renamed here; with the one added below there
    // are two, the count that ExpectOpenProjectKept relies on.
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
    // The registries hold the same objects as the group, not equal copies, and the assignment
    // below holds the same group. The file therefore has to keep identity as well as content,
    // which the round trip checks by comparing pointers.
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
    c.m_archive.dataSource = "ARCHDB";
    c.m_archive.user = "writer";
    c.m_archive.settingsWord[0] = 10;
    // The file holds word 4 before word 3, so a reader that took the words in plain order would
    // put this 13 into word 4.
    c.m_archive.settingsWord[3] = 13;
    c.m_archive.settingsWord[6] = 16;
    c.m_archive.settingsHalf[1] = 120;
    c.m_archive.storeWord[2] = 3;
    c.m_archive.storeWord[8] = 9;
    c.m_archive.tableNames.Add("ARCHIVE2");
    c.m_archive.eventSource = "EVENTS";
    c.m_archive.eventColumns[6] = "RISE";
    c.m_scriptOptions[5] = 4;
    c.m_scriptText = "a = b + 1;\r\nc = 2;";
    c.m_dbObjects2.Add(new CTypeObject("db", 'M', 3));
    c.m_pDefaultLines->m_crLine = 99;
    PrinterSetup setup;
    setup.printer = "PDF";
    HGLOBAL mode = korvo::ui::CreateDevModeBlock(setup);
    HGLOBAL names = korvo::ui::CreateDevNamesBlock(setup);
    // Both blocks are unlocked and freed before the document is saved, so SetDevMode and
    // SetDevNames have to take over the bytes and not the pointers.
    doc.SetDevMode(GlobalLock(mode), GlobalSize(mode));
    doc.SetDevNames(GlobalLock(names), GlobalSize(names));
    GlobalUnlock(mode);
    GlobalUnlock(names);
    GlobalFree(mode);
    GlobalFree(names);
}

// Checks the file in two ways. The single expectations show that values reach the right members
// after reading; the second save then has to give the same bytes, which also catches a loss in
// parts that no expectation names. The first document ends before the file is opened, so the
// second one can get its content from the file alone.
TEST_F(DocFileFixture, FilledProjectReadsBackAndStoresTheSameBytes)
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
    // Compares pointers on purpose: a reader that made a second object with equal content would
    // pass a check of names but break the link between group and registry.
    EXPECT_EQ(members->GetAt(0), screen);
    EXPECT_EQ(members->GetAt(1), tag);
    ASSERT_EQ(c.m_objectAssignments.GetSize(), 1);
    EXPECT_EQ(static_cast<CDbsConfObject*>(c.m_objectAssignments[0])->m_objects.GetAt(0), group);
    EXPECT_EQ(static_cast<CDbsAppConfProp*>(c.m_appAssignments[0])->m_strName, "HMI");
    EXPECT_EQ(c.m_alarmTexts.GetSize(), 37);
    EXPECT_EQ(c.m_alarmTexts[36], "Last");
    EXPECT_EQ(c.m_archive.dataSource, "ARCHDB");
    EXPECT_EQ(c.m_archive.user, "writer");
    EXPECT_EQ(c.m_archive.settingsWord[3], 13u);
    EXPECT_EQ(c.m_archive.settingsHalf[1], 120);
    EXPECT_EQ(c.m_archive.storeWord[8], 9u);
    EXPECT_EQ(c.m_archive.tableNames.GetSize(), 2);
    EXPECT_EQ(c.m_archive.eventColumns[6], "RISE");
    EXPECT_EQ(c.m_scriptOptions[5], 4u);
    EXPECT_EQ(c.m_scriptText, "a = b + 1;\r\nc = 2;");
    EXPECT_EQ(c.m_dbObjects2.GetSize(), 1);
    EXPECT_EQ(c.m_pDefaultLines->m_crLine, 99u);
    EXPECT_EQ(c.GetPage(1)->m_nDbId, 12);
    PrinterSetup setup;
    EXPECT_TRUE(korvo::ui::ReadDevNamesBlock(c.m_hDevNames, setup));
    EXPECT_EQ(setup.printer, "PDF");
    EXPECT_EQ(doc.m_projectPath, path);
    // The paths of the companion files follow from the project's path by a change of extension:
    // FULL.KPR gives FULL.KWL and FULL.KTD.
    EXPECT_EQ(doc.m_layoutPath, PathOf("FULL.KWL"));
    EXPECT_EQ(doc.m_schedulePath, PathOf("FULL.KTD"));
    EXPECT_FALSE(doc.IsModified());
    // Exactly one command is expected after a successful open, so a second post would fail as
    // well.
    EXPECT_EQ(frame.posted, std::vector<UINT>{CKorvolibDoc::kCmdProjectRead});

    ASSERT_TRUE(doc.OnSaveDocument(PathOf("AGAIN.KPR")));
    EXPECT_EQ(ReadFile("AGAIN.KPR"), first);
}

TEST_F(DocFileFixture, CompletionWordsReadCompleteInAWholeFile)
{
    CKorvolibDoc doc;
    FillProject(doc);
    ASSERT_TRUE(doc.OnSaveDocument(PathOf("P.KPR")));
    const Bytes bytes = ReadFile("P.KPR");
    // Main section: header 7, page-count block 26, two paths, saved-value count, completion.
    const std::size_t at = 7 + 26 + 1 + 15 + 1 + 15 + 4;
    // Each 15-character path has one length byte before it, so at is 69. The low byte comes first:
    // 0x00, 0x04 is 0x0400, or 1024, the word for a complete section. Other path lengths in
    // FillProject would move this offset.
    EXPECT_EQ(bytes[at], 0x00);
    EXPECT_EQ(bytes[at + 1], 0x04);
}

TEST_F(DocFileFixture, ZeroPagesSaveAndReopenWithZeroPages)
{
    const CString path = PathOf("EMPTY.KPR");
    {
        CKorvolibDoc doc;
        // Removes the page that a new document brings along. Reopening must then give none, rather
        // than the new document's single page.
        CProjectContent::DeleteObjects(doc.Content().m_pages);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.Content().m_pages.GetSize(), 0);
    EXPECT_EQ(doc.Content().m_pagePositions.GetSize(), 0);
}

TEST_F(DocFileFixture, LowerCaseHeaderKeepsPathsRelativeToTheProjectFolder)
{
    const std::string sub = "moved";
    ASSERT_EQ(::mkdir((folder + "/a").c_str(), 0700), 0);
    const CString path = PathOf("a/R.KPR");
    {
        CKorvolibDoc doc;
        doc.m_folder = PathOf("a/");
        // This flag selects the lower-case letters in the header when saving, and reading the
        // letters sets it again. That is why the second save, after the move, must still begin
        // with "kpr".
        doc.Content().m_relativePaths = TRUE;
        doc.Content().m_systemPath = PathOf("a/plant.KSF");
        // Lies outside the project folder and so must be stored and read back unchanged, in
        // contrast to the system description path beside the project.
        doc.Content().m_reportPath = "\\elsewhere\\r.KRP";
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    Bytes bytes = ReadFile("a/R.KPR");
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "kpr");
    // The stored system description path is the bare name.
    const std::string stored(bytes.begin() + 7 + 26, bytes.begin() + 7 + 26 + 1 + 16 + 1 + 9);
    // The cut begins after header and page-count block, at byte 33. It holds a length byte, the 16
    // characters of the report path, another length byte and 9 characters, so the bare name starts
    // at 1 + 16 + 1 = 18.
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
    // The assertion keeps PageName from asking for a page that is not there. It leaves only this
    // helper, so the calling test goes on with its next case.
    ASSERT_EQ(doc.Content().m_pages.GetSize(), 2);
    EXPECT_EQ(PageName(doc, 1), "Boiler");
    EXPECT_EQ(doc.Content().m_scriptText, "a = b + 1;\r\nc = 2;");
    EXPECT_EQ(doc.m_projectPath, path);
}

// One document stays open through all cases, so a refused file that altered it shows up in the
// case that caused it. The expected texts come from the exception classes themselves, which keeps
// the test independent of their wording while still telling one reason from another.
TEST_F(DocFileFixture, NewerOrDamagedFilesAreRefusedWithTheirTexts)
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
    // Byte 5 is the last digit of the version, so 338 becomes 339, one above the current one. Byte
    // 25 = 7 + 2 + 16 is the scrambled page count: flipping its lowest bit turns 2 pages into 3
    // while the stored sum remains 2. The last case makes the version 232, which is refused as too
    // old with the text of the cause none.
    std::vector<Case> cases = {
        {"NEWER.KPR", [](Bytes& b) { b[5] = '9'; }, CMyDocException(CMyDocException::newerVersion, newer).GetErrorText()},
        {"DAMAGED.KPR", [](Bytes& b) { b[7 + 2 + 16] ^= 0x01; },
         CMyDocException(CMyDocException::damagedPageCounts, damaged).GetErrorText()},
        {"MAGIC.KPR", [](Bytes& b) { b[0] = 'X'; }, CArchiveException(CArchiveException::badIndex, PathOf("MAGIC.KPR")).GetErrorText()},
        {"OLD.KPR", [](Bytes& b) { b[3] = '2'; b[4] = '3'; b[5] = '2'; },
         CArchiveException(CArchiveException::none, PathOf("OLD.KPR")).GetErrorText()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes copy = bytes;
        c.damage(copy);
        WriteFile(c.name, copy);
        // Cleared for each case, so that the count of one below means one message per refused
        // file.
        frame.messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(PathOf(c.name)));
        ASSERT_EQ(frame.messages.size(), 1u);
        EXPECT_EQ(frame.messages[0], std::string(c.expected));
        ExpectOpenProjectKept(doc, good);
    }
}

TEST_F(DocFileFixture, CutFilesAreRefusedAndTheOpenProjectStays)
{
    const CString good = PathOf("GOOD.KPR");
    CKorvolibDoc doc;
    FillProject(doc);
    ASSERT_TRUE(doc.OnSaveDocument(good));
    const Bytes bytes = ReadFile("GOOD.KPR");
    // The lengths end in different places: an empty file, after the letters, inside the version,
    // after the 7-byte header, inside the scrambled block, after the page-count block at 7 + 26 =
    // 33, and inside the second path at 60. The fractions reach later parts whatever the file's
    // size, and the last two cut only the closing bytes, when nearly everything has been read.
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

TEST_F(DocFileFixture, HostileCountsAreRefusedBeforeAnythingIsAllocated)
{
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(PathOf("BASE.KPR")));
    const Bytes bytes = ReadFile("BASE.KPR");
    // Two empty paths take one length byte each, so the count of saved values stands at byte 35.
    const std::size_t savedCountAt = 7 + 26 + 2;
    // The first case sets the count to 0x7FFFFFFF, far more records than the file has bytes. The
    // second skips the count and the completion word, 8 bytes, and the 6 bytes before a new
    // class's name (tag, schema, name length); at byte 49 it turns "CObArray" into "XObArray", a
    // class that is not known.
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
        // The document still has the single page it was created with.
        EXPECT_EQ(doc.Content().m_pages.GetSize(), 1);
    }
}

TEST_F(DocFileFixture, UnopenableFileKeepsTheProjectAndSaveFailureKeepsTheOldFile)
{
    CKorvolibDoc doc;
    FillProject(doc);
    const CString path = PathOf("KEEP.KPR");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.OnOpenDocument(PathOf("MISSING.KPR")));
    // The messages are not cleared in this test, so the count goes from 1 after the failed open to
    // 2 after the failed save.
    EXPECT_EQ(frame.messages.size(), 1u);
    ExpectOpenProjectKept(doc, path);

    EXPECT_FALSE(doc.OnSaveDocument(PathOf("no/such/folder/X.KPR")));
    EXPECT_EQ(frame.messages.size(), 2u);
    // A failed save must not make the new path the project's own; a later save would otherwise go
    // to a folder that does not exist.
    EXPECT_EQ(doc.m_projectPath, path);
}

TEST_F(DocFileFixture, StoredPasswordMovesToTheCredentialsFileAndIsNeverWritten)
{
    // A version 338 file whose password field holds "pw", as older programs wrote it.
    ArchiveBytes b = Header338("KPR", 0);
    b.Str("").Str("").U32(0).U32(1024).Object("CObArray").Count(0);
    for (int i = 0; i < 8; ++i)
        b.Count(0);
    // A new project stores 16 names here; none at all has to be accepted too.
    b.Count(0); // no event group names
    b.Object("CStringArray").Count(0);
    {
        // Seed 1000: the generator's bytes continue over data source, user and password.
        std::vector<std::string> fields = {"DSN", "me", "pw"};
        // The generator runs on across the three fields and must not be restarted between them.
        // From 1000 the first step gives 216544011; shifted by 16 bits that is 3304, and divided
        // by 128 it is 25, or 0x19, so 'D' (0x44) is stored as 0x5D. The same sequence produced
        // the table in Header338, whose first byte is also 0x19. The length bytes stay plain.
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
    // The header announced no pages, so the closing section follows the main section directly.
    tail.U32(0).U16(0).Object("CObArray").Count(0).Object("CObArray").Count(0).Object("CCaraGl").Str("L");
    tail.U16(0).U16(0).U16(0).U16(0).I32(0).I32(0).I32(0).I32(0).U8(0).Null().U32(0).U32(0);
    Bytes file = b.Get();
    file.insert(file.end(), tail.Get().begin(), tail.Get().end());
    WriteFile("PW.KPR", file);

    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("PW.KPR"))) << (frame.messages.empty() ? "" : frame.messages[0]);
    EXPECT_EQ(doc.Content().m_archive.dataSource, "DSN");
    EXPECT_EQ(doc.Content().m_archive.user, "me");
    EXPECT_EQ(doc.GetArchivePassword(), "pw");
    CString stored;
    // The entry is found by data source and user together, so both must have been unscrambled
    // correctly before the password was stored under them.
    EXPECT_EQ(CCredentialsFile().Get("DSN", "me", stored), CredentialsStatus::ok);
    EXPECT_EQ(stored, "pw");

    ASSERT_TRUE(doc.OnSaveDocument(PathOf("PW2.KPR")));
    CKorvolibDoc again;
    ASSERT_TRUE(again.OnOpenDocument(PathOf("PW2.KPR")));
    EXPECT_EQ(again.Content().m_archive.dataSource, "DSN");
    // Opening the saved file shows what it contains: the data source is still there, but its
    // password field gave nothing to take over.
    EXPECT_TRUE(again.Content().m_legacyArchivePassword.IsEmpty());
}
// Variables flagged for saved values keep their conversion factors in the project file as
// well; the records are matched by name when the project is read.
void AddFlaggedVariables(CKorvolibDoc& doc, std::initializer_list<const char*> names)
{
    auto* station = new CStation;
    station->StationName = "ST";
    auto* block = new CDbs;
    station->AddDbs(block);
    // Each variable gets factors of its own, 2 and -2 for the first, 3 and -3 for the second, so
    // that exchanged records or exchanged fields show in the bytes.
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
    // Runs last, when the station with all its variables already belongs to the document.
    doc.RebuildPMakerList();
}

TEST_F(DocFileFixture, SavedValuesFollowTheirVariablesAndMissingOnesAreToldOnce)
{
    // With this link, saving a project also writes its system description beside it, such as
    // P1.KSF for P1.KPR. The stations come back from that file, so the rest of this test depends
    // on it.
    GetProjectDocumentLinks().files = &GetProjectFiles();
    {
        CKorvolibDoc first;
        AddFlaggedVariables(first, {"A", "B"});
        ASSERT_TRUE(first.OnSaveDocument(PathOf("P1.KPR")));
    }
    // The stored records: count 2, the completion word, then name, factor and offset.
    const Bytes bytes = ReadFile("P1.KPR");
    const std::string text(bytes.begin(), bytes.end());
    // Searching for the length byte together with the name avoids other letters A in the file. The
    // literal is split because "\x01A" would be read as the single character 0x1A.
    const std::size_t at = text.find(std::string("\x01" "A", 2));
    ASSERT_NE(at, std::string::npos);
    ArchiveBytes records;
    records.U32(2).U32(1024).Str("A").F32(2.0f).F32(-2.0f).Str("B").F32(3.0f).F32(-3.0f);
    // Starts 8 bytes before the first name, at the count and the completion word, and ends after
    // two records of 2 + 4 + 4 = 10 bytes each: 28 bytes in all.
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
    // P1.KPR keeps its records for A and B, while the system description beside it now has C, D
    // and E.
    WriteFile("P1.KSF", ReadFile("P2.KSF"));
    frame.messages.clear();
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("P1.KPR")));
    // One message covers all the variables without a record, and the project opens nevertheless,
    // with the three variables of the new description.
    EXPECT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(doc.Content().m_allVariables.GetSize(), 3);
}
} // namespace docfile_test
