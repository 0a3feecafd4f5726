// The project document's own state: a new project's defaults, the paths of its files, the
// print setup copies, and the archive password that lives in the credentials file.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/TypeObject.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/MemFile.h"
#include "platform/base/Path.h"
#include "platform/db/Credentials.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>
#include <vector>

namespace
{
// The fixture holds no document. Each test builds its own on the stack, because constructing one
// already makes it the current document.
struct KorvolibDocTest : ::testing::Test
{
};
} // namespace

TEST_F(KorvolibDocTest, NewProjectHasItsDefaultsAndIsTheCurrentDocument)
{
    // Nothing but the constructor runs here, so every value checked below is one that it sets by
    // itself.
    CKorvolibDoc doc;
    EXPECT_EQ(CKorvolibDoc::GetCurrent(), &doc);
    EXPECT_EQ(GetProjectDocumentState().m_pStations, &doc);
    const CProjectContent& c = doc.Content();
    // The size is asserted, not just expected, because the next lines dereference element 0.
    ASSERT_EQ(c.m_pages.GetSize(), 1);
    EXPECT_EQ(c.GetPage(0)->m_strName, "PAGE");
    EXPECT_EQ(c.GetPage(0)->m_nNumber, 1);
    ASSERT_EQ(c.m_pagePositions.GetSize(), 1);
    const auto* position = static_cast<const CComplexWindowPos*>(c.m_pagePositions[0]);
    EXPECT_EQ(position->m_zoom, 1.0f);
    EXPECT_EQ(position->m_showState, CComplexWindowPos::showMaximized);
    EXPECT_EQ(position->m_flags, 0);
    EXPECT_EQ(c.m_alarmTexts.GetSize(), 37);
    ASSERT_NE(c.m_pDefaultLines, nullptr);
    EXPECT_FALSE(c.m_relativePaths);
    const DWORD options[] = {1, 1, 3600, 10, 2, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c.m_scriptOptions[i], options[i]) << i;
    EXPECT_EQ(c.m_archive.ValueTables[0], "ARCHIVE");
    EXPECT_EQ(c.m_archive.ArchiveValues, TRUE);
    EXPECT_EQ(c.m_archive.KeyByName, 1u);
    EXPECT_EQ(c.m_layoutSwitches[2], 1);
    EXPECT_EQ(c.m_oldLayoutValue, 1);
    EXPECT_FALSE(doc.m_layoutFileBlocked);
    EXPECT_FALSE(doc.m_settingsChanged);
    EXPECT_EQ(doc.GetStationCount(), 0);
    // With no stations, index 0 is already out of range. The lookup answers null, so callers can
    // test the result instead of checking the count first.
    EXPECT_EQ(doc.GetStation(0), nullptr);
}

// A project takes the document's place under the value mutex: a thread that reads the values
// never sees it half built. Checked from inside the step, where another thread cannot get in.
TEST_F(KorvolibDocTest, AProjectTakesItsPlaceWhileOtherThreadsAreKeptOut)
{
    class WatchingLink : public ProjectFrameLink
    {
    public:
        void SetChangeFlags() override
        {
            // The base step still runs, so the document goes through its normal sequence while
            // being watched.
            ProjectFrameLink::SetChangeFlags();
            bool got = false;
            // The probe needs a thread of its own, since a mutex that its owner may enter again
            // would let the calling thread in and prove nothing. The zero timeout matters too: the
            // caller waits in join, so a reader that waited for the mutex the caller holds would
            // never end.
            std::thread reader([&] {
                CSingleLock lock(&GetMainFrameState().m_valueMutex);
                got = lock.Lock(0) != FALSE;
            });
            reader.join();
            // Reading the flag is free of a race only after the join.
            readerGotIn.push_back(got);
        }
        std::vector<bool> readerGotIn;
    } link;
    // The link goes in before the document is built, because the constructor's own step must be
    // recorded as well. Being declared earlier, it also outlives the document.
    const CSeam<ProjectFrameLink>::CScoped linkInstalled(&link);
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const CString path = SystemPath(korvo::test::NewTestFolder() + "/Locked.KPR");
    // Saving adds no entry to the list: the three expected at the end come from the constructor,
    // the new command and the open.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The constructor's and the new command's defaults steps, and the open.
    EXPECT_EQ(link.readerGotIn, std::vector<bool>(3, false));
}

TEST_F(KorvolibDocTest, NewCommandClosesTheProjectWindowsAndStartsAfresh)
{
    class Frame : public ProjectFrameLink
    {
    public:
        // Only the argument is recorded. The single TRUE expected below also shows that the
        // constructor, which runs with this link installed, does not ask for windows to be closed.
        void CloseProjectWindows(BOOL emptySchedules) override { closed.push_back(emptySchedules); }
        std::vector<BOOL> closed;
    } frame;
    const CSeam<ProjectFrameLink>::CScoped frameInstalled(&frame);
    CKorvolibDoc doc;
    doc.SetProjectPaths("\\p\\X.KPR");
    doc.Content().m_scriptText = "old";
    doc.Content().m_relativePaths = TRUE;
    // The test keeps no pointer to this entry or to the page below, so cleaning them up is left to
    // the document.
    doc.Content().m_registryT.SetAt("t", new CTypeObject("t", CTypeObject::kTag, 1));
    doc.Content().m_pages.Add(new COnePage);
    doc.m_settingsChanged = TRUE;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(frame.closed, std::vector<BOOL>{TRUE});
    // There were two pages before the command, the default one and the added one. A count of 1
    // means both went and a fresh default came.
    EXPECT_EQ(doc.Content().m_pages.GetSize(), 1);
    EXPECT_EQ(doc.Content().m_scriptText, "");
    EXPECT_FALSE(doc.Content().m_relativePaths);
    EXPECT_EQ(doc.Content().m_registryT.GetCount(), 0);
    EXPECT_EQ(doc.m_projectPath, "");
    EXPECT_EQ(doc.m_layoutPath, "");
    EXPECT_FALSE(doc.m_settingsChanged);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(KorvolibDocTest, PathsOfTheProjectFiles)
{
    CKorvolibDoc doc;
    doc.SetProjectPaths("\\proj\\Plant.KPR");
    EXPECT_EQ(doc.m_folder, "\\proj\\");
    EXPECT_EQ(doc.m_layoutPath, "\\proj\\Plant.KWL");
    EXPECT_EQ(doc.m_schedulePath, "\\proj\\Plant.KTD");
    // The flag decides whether the closing backslash is kept.
    EXPECT_EQ(doc.GetPathFolder(TRUE), "\\proj\\");
    EXPECT_EQ(doc.GetPathFolder(FALSE), "\\proj");

    // The last column judges the text as given: "a.bmp" resolves into the folder yet counts as
    // FALSE, because it doesn't start with "\proj\". An empty text stays empty and does not turn
    // into the folder itself.
    struct Case
    {
        const char* text;
        const char* absolute;
        const char* relative;
        BOOL inFolder;
    } cases[] = {
        {"a.bmp", "\\proj\\a.bmp", "a.bmp", FALSE},
        {"\\proj\\a.bmp", "\\proj\\a.bmp", "a.bmp", TRUE},
        {"\\proj\\sub\\a.bmp", "\\proj\\sub\\a.bmp", "sub\\a.bmp", TRUE},
        {"\\other\\a.bmp", "\\other\\a.bmp", "\\other\\a.bmp", FALSE},
        {"\\projX\\a.bmp", "\\projX\\a.bmp", "\\projX\\a.bmp", FALSE}, // a whole folder only
        {"c:\\x.bmp", "c:\\x.bmp", "c:\\x.bmp", FALSE},
        {"", "", "", FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(doc.MakeAbsolutePath(c.text), c.absolute);
        EXPECT_EQ(doc.MakeRelativePath(c.text), c.relative);
        EXPECT_EQ(doc.IsInProjectFolder(c.text), c.inFolder);
    }

    // A name without an extension still gets its companions beside it.
    doc.SetProjectPaths("\\proj.d\\Plant");
    // The dot in the folder name is the trap. A search for the extension that ran past the last
    // backslash would cut there and give "\proj.KTD".
    EXPECT_EQ(doc.m_schedulePath, "\\proj.d\\Plant.KTD");
}

TEST_F(KorvolibDocTest, PrintSetupIsAnOwnCopyOfTheBlocks)
{
    CKorvolibDoc doc;
    BYTE mode[10] = {1, 2, 3};
    doc.SetDevMode(mode, sizeof mode);
    // Changing the source after the call tells a copy from a kept pointer: the block must still
    // start with 1.
    mode[0] = 99;
    ASSERT_NE(doc.Content().m_hDevMode, nullptr);
    EXPECT_EQ(GlobalSize(doc.Content().m_hDevMode), 10u);
    EXPECT_EQ(static_cast<const BYTE*>(GlobalLock(doc.Content().m_hDevMode))[0], 1);
    GlobalUnlock(doc.Content().m_hDevMode);
    // A null block of size zero removes the stored copy and leaves a null handle.
    doc.SetDevMode(nullptr, 0);
    EXPECT_EQ(doc.Content().m_hDevMode, nullptr);
}

TEST_F(KorvolibDocTest, ArchivePasswordLivesInTheCredentialsFile)
{
    CKorvolibDoc doc;
    EXPECT_FALSE(doc.SetArchivePassword("x")); // no data source yet
    doc.Content().m_archive.DataSourceName = "ARCH";
    doc.Content().m_archive.UserName = "w";
    // A missing entry reads as an empty string, so the result alone can't tell "none stored" from
    // "stored empty". The check relies on the file having no entry for this pair beforehand.
    EXPECT_EQ(doc.GetArchivePassword(), "");
    ASSERT_TRUE(doc.SetArchivePassword("secret"));
    EXPECT_EQ(doc.GetArchivePassword(), "secret");
    CCredentialsFile file;
    struct stat st;
    ASSERT_EQ(::stat(HostPath(static_cast<const char*>(file.GetPath())).c_str(), &st), 0);
    // The mask drops the file type bits, so a regular file's 0100600 becomes 0600: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Another user of the same data source has an entry of its own.
    doc.Content().m_archive.UserName = "r";
    EXPECT_EQ(doc.GetArchivePassword(), "");
}

TEST_F(KorvolibDocTest, ThePlatformsArchivePathIsRefused)
{
    CKorvolibDoc doc;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    try
    {
        // Serialize has to throw. If it returns, FAIL records the failure and leaves the test.
        doc.Serialize(ar);
        FAIL() << "the document's own archive path must be refused";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::none);
    }
    // Abort detaches the archive from the file without flushing, so its destructor writes nothing
    // after the refused store.
    ar.Abort();
}
