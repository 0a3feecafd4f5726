// Documents: saving and opening through an archive, a failed save leaving the old file as it
// was, a damaged file reported and the document left empty, the ask-to-save question and its
// three answers, the title from the path, the recent-file list, and the views' updates.
#include "platform/ui/Document.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecentFileList.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "tests/platform/ui/FrameTestApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// Every sync of a regular file while a test watches: the file's name then and its bytes, to
// tell what reached the disk before the save's rename and how often the save waited.
struct Synced
{
    std::string name;
    std::vector<unsigned char> bytes;
};
bool g_watchSyncs = false;
std::vector<Synced> g_synced;
} // namespace

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat status;
    if (g_watchSyncs && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
    {
        Synced synced;
        char name[4096];
        const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name);
        if (length > 0)
            synced.name.assign(name, static_cast<std::size_t>(length));
        synced.bytes.resize(static_cast<std::size_t>(status.st_size));
        if (::pread(fd, synced.bytes.data(), synced.bytes.size(), 0) != static_cast<ssize_t>(synced.bytes.size()))
            synced.bytes.clear();
        g_synced.push_back(std::move(synced));
    }
    return real(fd);
}

namespace frame_test
{
namespace
{
// A writer that flushes to learn where its bytes end and patches a word in at the start after
// the rest, as the library and project writers do.
class CPatchedDoc : public CDocument
{
public:
    void Serialize(CArchive& ar) override
    {
        if (!ar.IsStoring())
            return;
        ar << LONG{0};
        ar.Flush();
        CFile* file = ar.GetFile();
        const ULONGLONG after = file->GetPosition();
        for (BYTE b = 1; b <= 6; ++b)
            ar << b;
        ar.Flush();
        const ULONGLONG end = file->GetPosition();
        const LONG length = static_cast<LONG>(end - after);
        file->Seek(0, CFile::begin);
        file->Write(&length, sizeof length);
        file->Seek(static_cast<LONGLONG>(end), CFile::begin);
        ar << BYTE{9};
    }
};

struct Asked
{
    std::string text;
    UINT type = 0;
};

class DocumentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = korvo::test::NewTestFolder();
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_asked.push_back(Asked{request.text.GetString(), request.type});
            return m_answer;
        });
        SetFileDialogHook([this](FileDialogRequest& request) {
            if (m_promptPath.IsEmpty())
                return FALSE;
            m_fileTitles.push_back(request.title);
            m_defaultExtensions.push_back(request.defaultExtension);
            request.chosen = {HostPath(m_promptPath.GetString())};
            return TRUE;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetFileDialogHook(nullptr);
    }
    CString PathOf(const char* name) { return SystemPath(m_folder + "/" + name); }

    std::string m_folder;
    std::vector<Asked> m_asked;
    int m_answer = IDYES;
    CString m_promptPath;
    std::vector<CString> m_fileTitles;
    std::vector<CString> m_defaultExtensions;
};

CView* ViewOf(CDocument* document)
{
    POSITION position = document->GetFirstViewPosition();
    return document->GetNextView(position);
}

TEST_F(DocumentTest, SavedDocumentsOpenAgainWithTheirContents)
{
    TestApplication test;
    test.app->LoadStdProfileSettings(4);
    CDrawingDoc* drawing = test.NewDrawing();
    drawing->m_circles = 5;
    drawing->m_grid = false;
    drawing->SetModifiedFlag();
    const CString path = PathOf("plan.tdr");
    ASSERT_TRUE(drawing->DoSave(path));
    EXPECT_FALSE(drawing->IsModified());
    EXPECT_EQ(drawing->GetPathName(), path);
    EXPECT_EQ(drawing->GetTitle(), "plan.tdr");
    EXPECT_EQ(korvo::test::ReadBytes(m_folder + "/plan.tdr"), (std::vector<unsigned char>{5, 0, 0, 0, 0}));
    // The file joined the recent files.
    ASSERT_NE(test.app->m_pRecentFileList, nullptr);
    EXPECT_EQ((*test.app->m_pRecentFileList)[0], path);

    // Opening the path that is open gives the same document; the file opens as a new one after
    // it was closed.
    EXPECT_EQ(test.app->OpenDocumentFile(path), drawing);
    drawing->OnCloseDocument();
    test.Settle();
    auto* again = static_cast<CDrawingDoc*>(test.app->OpenDocumentFile(path));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_circles, 5);
    EXPECT_FALSE(again->m_grid);
    EXPECT_FALSE(again->IsModified());
    EXPECT_EQ(again->GetTitle(), "plan.tdr");
}

TEST_F(DocumentTest, AFailedSaveLeavesTheFileThatWasThere)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    const CString path = PathOf("kept.tdr");
    korvo::test::WriteBytes(m_folder + "/kept.tdr", {1, 2, 3});
    drawing->m_circles = 3;
    ASSERT_TRUE(drawing->OnSaveDocument(path));
    EXPECT_EQ(korvo::test::ReadBytes(m_folder + "/kept.tdr"), (std::vector<unsigned char>{3, 0, 0, 0, 1}));
    // The archive fails half way: the save is reported, the document stays modified and the
    // file that was there stays as it was, with nothing left beside it.
    drawing->m_circles = 101;
    drawing->SetModifiedFlag();
    EXPECT_FALSE(drawing->OnSaveDocument(path));
    EXPECT_TRUE(drawing->IsModified());
    EXPECT_EQ(korvo::test::ReadBytes(m_folder + "/kept.tdr"), (std::vector<unsigned char>{3, 0, 0, 0, 1}));
    ASSERT_EQ(m_asked.size(), 1u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
    // A folder that is not there fails before anything is written.
    EXPECT_FALSE(drawing->OnSaveDocument(PathOf("missing/plan.tdr")));
    EXPECT_EQ(m_asked.size(), 2u);
}

TEST_F(DocumentTest, ASaveWhoseFileCannotTakeTheTargetsPlaceIsReportedOnce)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    // A folder stands where the file would go: the file is written whole, but cannot replace it.
    std::filesystem::create_directory(m_folder + "/taken.tdr");
    drawing->m_circles = 3;
    drawing->SetModifiedFlag();
    EXPECT_FALSE(drawing->OnSaveDocument(PathOf("taken.tdr")));
    EXPECT_TRUE(drawing->IsModified());
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(m_folder + "/taken.tdr"));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "nothing is left beside it";
}

TEST_F(DocumentTest, ASavedFileKeepsTheTargetsModeAndANewOneTheUsersDefault)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    const mode_t mask = ::umask(022);
    const struct
    {
        const char* name;
        int existingMode; // -1: no file there yet
        unsigned expected;
    } cases[] = {
        {"new.tdr", -1, 0644},
        {"private.tdr", 0600, 0600},
        {"shared.tdr", 0664, 0664},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string host = m_folder + "/" + c.name;
        if (c.existingMode >= 0)
        {
            korvo::test::WriteBytes(host, {1});
            std::filesystem::permissions(host, static_cast<std::filesystem::perms>(c.existingMode));
        }
        ASSERT_TRUE(drawing->OnSaveDocument(PathOf(c.name)));
        EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(host).permissions()), c.expected);
    }
    ::umask(mask);
}

TEST_F(DocumentTest, ASaveSyncsItsFileOnceWholeBeforeItTakesTheTargetsName)
{
    const std::string target = m_folder + "/patched.dat";
    korvo::test::WriteBytes(target, {0xEE});
    const std::vector<unsigned char> expected{6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 9};
    CPatchedDoc document;
    g_synced.clear();
    g_watchSyncs = true;
    const BOOL saved = document.OnSaveDocument(PathOf("patched.dat"));
    g_watchSyncs = false;
    ASSERT_TRUE(saved);
    EXPECT_EQ(korvo::test::ReadBytes(target), expected);
    // The writer's two flushes only push its bytes into the file: the one sync is of the whole
    // file, the patched word and the last byte included, made while it still had its own name.
    ASSERT_EQ(g_synced.size(), 1u);
    EXPECT_EQ(g_synced[0].bytes, expected);
    EXPECT_NE(g_synced[0].name, std::filesystem::canonical(target).string());
    EXPECT_FALSE(std::filesystem::exists(g_synced[0].name)) << "it was renamed";
}

TEST_F(DocumentTest, ADamagedFileIsReportedAndOpensNoDocument)
{
    TestApplication test;
    korvo::test::WriteBytes(m_folder + "/bad.tdr", {200, 0, 0, 0, 1});
    korvo::test::WriteBytes(m_folder + "/short.tdr", {2});
    EXPECT_EQ(test.app->OpenDocumentFile(PathOf("bad.tdr")), nullptr);
    EXPECT_EQ(test.app->OpenDocumentFile(PathOf("short.tdr")), nullptr);
    EXPECT_EQ(test.app->OpenDocumentFile(PathOf("missing.tdr")), nullptr);
    test.Settle();
    EXPECT_EQ(test.app->GetOpenDocumentCount(), 0);
    EXPECT_EQ(test.frame->MDIGetActive(), nullptr);
    ASSERT_EQ(m_asked.size(), 3u);
    EXPECT_NE(m_asked[2].text.find("missing.tdr"), std::string::npos);
}

TEST_F(DocumentTest, TheAskToSaveQuestionHasThreeAnswers)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    EXPECT_TRUE(drawing->SaveModified());
    EXPECT_TRUE(m_asked.empty());
    drawing->SetModifiedFlag();
    struct Case
    {
        const char* name;
        int answer;
        BOOL result;
        bool saved;
    };
    const Case cases[] = {
        {"cancel", IDCANCEL, FALSE, false}, {"no", IDNO, TRUE, false}, {"yes", IDYES, TRUE, true}};
    m_promptPath = PathOf("asked.tdr");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_asked.clear();
        m_answer = c.answer;
        EXPECT_EQ(drawing->SaveModified(), c.result);
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked[0].text, "Save changes to Drawing1?");
        EXPECT_EQ(m_asked[0].type & 0x0F, 3u); // yes, no, cancel
        EXPECT_EQ(std::filesystem::exists(m_folder + "/asked.tdr"), c.saved);
    }
    EXPECT_FALSE(drawing->IsModified());
    EXPECT_EQ(drawing->GetTitle(), "asked.tdr");
    // The name came from the save dialog with the template's extension.
    ASSERT_EQ(m_fileTitles.size(), 1u);
    EXPECT_EQ(m_fileTitles[0], "Save As");
    EXPECT_EQ(m_defaultExtensions[0], "tdr");
    // Saving a new document without a name that the prompt refuses saves nothing.
    CDrawingDoc* other = test.NewDrawing();
    other->SetModifiedFlag();
    m_promptPath.Empty();
    m_answer = IDYES;
    EXPECT_FALSE(other->SaveModified());
    EXPECT_TRUE(other->IsModified());
}

TEST_F(DocumentTest, ClosingTheLastFrameOfAModifiedDocumentAsksFirst)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    drawing->SetModifiedFlag();
    m_answer = IDCANCEL;
    ViewOf(drawing)->GetParentFrame()->SendMessage(WM_CLOSE);
    test.Settle();
    EXPECT_EQ(test.app->GetOpenDocumentCount(), 1);
    m_answer = IDNO;
    ViewOf(drawing)->GetParentFrame()->SendMessage(WM_CLOSE);
    test.Settle();
    EXPECT_EQ(test.app->GetOpenDocumentCount(), 0);
}

TEST_F(DocumentTest, UpdatesReachEveryViewButTheSender)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    CView* first = ViewOf(drawing);
    // A second window on the same document numbers both titles.
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WINDOW_NEW, 0), 0);
    test.Settle();
    ASSERT_EQ(drawing->Views().size(), 2u);
    CView* second = drawing->Views()[1];
    CString title;
    first->GetParentFrame()->GetWindowText(title);
    EXPECT_EQ(title, "Drawing1:1");
    second->GetParentFrame()->GetWindowText(title);
    EXPECT_EQ(title, "Drawing1:2");
    test.Settle();
    CRect none;
    EXPECT_FALSE(first->GetUpdateRect(&none));
    EXPECT_FALSE(second->GetUpdateRect(&none));
    drawing->UpdateAllViews(first);
    EXPECT_FALSE(first->GetUpdateRect(&none));
    EXPECT_TRUE(second->GetUpdateRect(&none));
    // Closing one window leaves the document with the other, unnumbered again.
    second->GetParentFrame()->SendMessage(WM_CLOSE);
    test.Settle();
    EXPECT_EQ(drawing->Views().size(), 1u);
    first->GetParentFrame()->GetWindowText(title);
    EXPECT_EQ(title, "Drawing1");
}
} // namespace
} // namespace frame_test
